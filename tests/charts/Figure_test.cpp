/*
 * Tests the chart Figure: how Initialize lays its graphs out in a near-square grid over the
 * control's area, how Draw and Event_Paint paint fill, frame, backdrop and graphs, how pointer
 * events pass from traces to box, graph and figure handlers, and how a Trace decides whether a
 * pixel hits it. The pointer tests draw once first, because margins and the value-to-pixel mapping
 * are set by drawing. EventLog records each handler call in order and answers from a table, so a
 * test can make one handler claim an event and see where the handling stops.
 */
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include "ChartCanvas.h"
#include "QtPrinters.h"
#include "charts/Figure.h"
#include "charts/Graph.h"
#include "charts/Trace.h"

namespace {

// ---- grid and layout

TEST(FigureTest, GridOfNGraphsIsNearSquare)
{
    struct Case
    {
        int graphs;
        int rows;
        int columns;
    };

    // Expected grid per graph count: columns are the square root rounded up and rows the count
    // divided by columns rounded up, for example 5 graphs give 2 rows of 3 and 10 give 3 rows of
    // 4.
    const QVector<Case> cases{{1, 1, 1},
                              {2, 1, 2},
                              {3, 2, 2},
                              {4, 2, 2},
                              {5, 2, 3},
                              {6, 2, 3},
                              {7, 3, 3},
                              {9, 3, 3},
                              {10, 3, 4},
                              {12, 3, 4},
                              {13, 4, 4},
                              {16, 4, 4}};
    for (const Case& c : cases) {
        Figure figure;
        figure.setGeometry(QRect(0, 0, 1200, 1200));
        // Initialize takes one less than the graph count: 0 gives one graph, -1 gives none.
        figure.Initialize(c.graphs - 1);
        ASSERT_EQ(figure.GraphCount(), c.graphs);
        QSet<int> lefts;
        QSet<int> tops;
        for (int i = 0; i < c.graphs; ++i) {
            lefts.insert(figure.Graph(i)->Left());
            tops.insert(figure.Graph(i)->Top());
        }
        EXPECT_EQ(tops.size(), c.rows) << c.graphs << " graphs";
        // Widths and heights are integer quotients, for example 1200 / 3 = 400 for 7 graphs.
        EXPECT_EQ(figure.Graph(0)->Width(), 1200 / c.columns) << c.graphs << " graphs";
        EXPECT_EQ(figure.Graph(0)->Height(), 1200 / c.rows) << c.graphs << " graphs";
    }
}

TEST(FigureTest, LaysGraphsOutOverTheControl)
{
    Figure figure;
    // The control's offset (254, 324) does not show in the graphs' positions: they are placed
    // relative to the control.
    figure.setGeometry(QRect(254, 324, 750, 427));
    figure.Initialize();
    ASSERT_EQ(figure.GraphCount(), 1);
    const Graph* only = figure.Graph(0);
    EXPECT_EQ(QRect(only->Left(), only->Top(), only->Width(), only->Height()), QRect(0, 0, 750, 427));

    // Three graphs take a 2 × 2 grid: columns start at 0 and 375 (750 / 2), rows at 0 and 213 (427
    // / 2 rounded down), and the fourth cell stays empty.
    figure.Initialize(2);
    ASSERT_EQ(figure.GraphCount(), 3);
    EXPECT_EQ(figure.Graph(1)->Left(), 375);
    EXPECT_EQ(figure.Graph(2)->Top(), 213);
    EXPECT_EQ(figure.Graph(2)->Left(), 0);
    EXPECT_EQ(figure.Graph(2)->Height(), 213);
    EXPECT_EQ(figure.Graph(1, 1), nullptr); // the empty bottom-right cell

    // Two arguments give two rows of three; (0, 3) is the same graph as (1, 0), so a cell's index
    // is row × 3 + column, and (1, 2) is 5.
    figure.Initialize(1, 2);
    EXPECT_EQ(figure.GraphCount(), 6);
    EXPECT_EQ(figure.Graph(0, 3), figure.Graph(1, 0));
    EXPECT_EQ(figure.IndexOfGraph(figure.Graph(1, 2)), 5);
    EXPECT_EQ(figure.Graph(6), nullptr);
    EXPECT_EQ(figure.Graph(-1), nullptr);

    // 101 pixels over three columns: each width is 33, while the left edges are i × 101 / 3
    // rounded down, 0, 33 and 67, not multiples of the width.
    figure.setGeometry(QRect(0, 0, 101, 50));
    figure.Initialize(0, 2);
    EXPECT_EQ(figure.Graph(0)->Width(), 33);
    EXPECT_EQ(figure.Graph(1)->Left(), 33);
    EXPECT_EQ(figure.Graph(2)->Left(), 67);

    // After -1 the figure has no graphs, and a graph made outside it has index -1.
    figure.Initialize(-1);
    EXPECT_EQ(figure.GraphCount(), 0);
    Graph stranger(nullptr);
    EXPECT_EQ(figure.IndexOfGraph(&stranger), -1);
}

TEST(FigureTest, InitializeRestoresColoursButKeepsTheBackdrop)
{
    Figure figure;
    // Initialize sets the background back to grey (192, 192, 192) and the frame to black, but
    // keeps windowBackground as it was set.
    figure.BackGroundColor(Qt::red);
    figure.FrameColor(Qt::blue);
    figure.windowBackground = QImage(10, 10, QImage::Format_RGB32);
    figure.Initialize(3);
    EXPECT_EQ(figure.BackGroundColor(), QColor(192, 192, 192));
    EXPECT_EQ(figure.FrameColor(), QColor(0, 0, 0));
    EXPECT_FALSE(figure.windowBackground.isNull());
}

// ---- drawing

TEST(FigureTest, UninitialisedFigureDrawsFillAndFrame)
{
    Figure figure;
    figure.setGeometry(QRect(0, 0, 60, 40));
    int repaints = 0;
    figure.setRepaintHook([&] { ++repaints; });
    // With no graphs, Draw still renders a surface of the control's size and calls the repaint
    // hook once; the corners are the black frame, the middle is the grey fill.
    figure.Draw();
    EXPECT_EQ(repaints, 1);
    const QImage& surface = figure.surface();
    ASSERT_EQ(surface.size(), QSize(60, 40));
    EXPECT_EQ(surface.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(surface.pixelColor(59, 39), QColor(0, 0, 0));
    EXPECT_EQ(surface.pixelColor(30, 20), QColor(192, 192, 192));
}

TEST(FigureTest, BackdropShowsThePartUnderTheControlWithoutFrame)
{
    QImage backdrop(200, 100, QImage::Format_RGB32);
    backdrop.fill(Qt::white);
    QPainter(&backdrop).fillRect(QRect(50, 20, 10, 10), Qt::red);
    Figure figure;
    // The control sits at (40, 10) on the backdrop, so the red square at (50, 20) shows on the
    // surface at (10, 10) to (19, 19). A white (0, 0) shows that no frame is drawn over a
    // backdrop.
    figure.setGeometry(QRect(40, 10, 60, 40));
    figure.windowBackground = backdrop;
    figure.Draw();
    const QImage& surface = figure.surface();
    EXPECT_EQ(surface.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(surface.pixelColor(19, 19), QColor(255, 0, 0));
    EXPECT_EQ(surface.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(surface.pixelColor(20, 10), QColor(255, 255, 255));
}

TEST(FigureTest, DrawingWithAPainterLeavesTheControlAlone)
{
    Figure figure;
    figure.setGeometry(QRect(0, 0, 300, 200));
    figure.Initialize();
    figure.Graph(0)->Plot({1, 2, 3});
    int repaints = 0;
    figure.setRepaintHook([&] { ++repaints; });
    QImage target(300, 200, QImage::Format_RGB32);
    {
        QPainter painter(&target);
        // Painting with a given painter draws only onto its target: no surface is made and the
        // hook is not called, yet the layout, such as the left margin, is computed.
        figure.Event_Paint(&painter);
    }
    EXPECT_TRUE(figure.surface().isNull());
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(target.pixelColor(1, 1), QColor(192, 192, 192));
    EXPECT_GT(figure.Graph(0)->MarginLeft(), 20);

    figure.Draw();
    // Draw gives exactly the pixels that the painter-driven paint gave.
    EXPECT_EQ(figure.surface(), target);
}

TEST(FigureTest, ControlWithoutAreaDrawsNothingOffScreen)
{
    Figure figure;
    figure.Initialize();
    // Without setGeometry the control has no area, so Draw leaves the surface null.
    figure.Draw();
    EXPECT_TRUE(figure.surface().isNull());
}

// ---- pointer events

/// Records the figure's events in order; handlers answer as told.
struct EventLog
{
    explicit EventLog(Figure& figure)
    {
        // One handler per event; the handlers that return bool answer from answers, false when the
        // event text is not listed. FigureClick and MouseMove return nothing.
        figure.GraphClick = [this](Figure&, Graph& g, int, int) { return note("GraphClick", g); };
        figure.TraceClick = [this](Figure&, Graph&, Trace& t, int, int) { return noteTrace("TraceClick", t); };
        figure.BoxClick = [this](Figure&, Graph& g, int, int) { return note("BoxClick", g); };
        figure.FigureClick = [this](Figure&, int, int) { events << "FigureClick"; };
        figure.MouseOverTrace = [this](Figure&, Graph&, Trace& t, int, int, double xv, double yv) {
            xValue = xv;
            yValue = yv;
            return noteTrace("MouseOverTrace", t);
        };
        figure.MouseOverBox = [this](Figure&, Graph& g, int, int, double, double) { return note("MouseOverBox", g); };
        figure.MouseOverGraph = [this](Figure&, Graph& g, int, int) { return note("MouseOverGraph", g); };
        figure.MouseMove = [this](Figure&, int, int) { events << "MouseMove"; };
    }

    bool note(const char* name, Graph& graph)
    {
        events << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(graph.Title);
        return answers.value(events.last(), false);
    }

    bool noteTrace(const char* name, Trace& trace)
    {
        events << QStringLiteral("%1 %2").arg(QLatin1String(name), trace.DisplayName);
        return answers.value(events.last(), false);
    }

    QStringList events;
    QHash<QString, bool> answers;
    double xValue = 0;
    double yValue = 0;
};

/// One 400 × 300 graph, x and y 0 .. 100, with two crossing traces "a" and "b" drawn once so
/// the margins are set.
class FigureEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        figure.setGeometry(QRect(0, 0, 400, 300));
        figure.Initialize();
        graph = figure.Graph(0);
        graph->Title = QStringLiteral("g");
        // The two plots run from (0, 0) to (100, 100) and from (0, 100) to (100, 0), so they cross
        // at (50, 50).
        graph->Plot({0, 100}, {0, 100}, QString())->DisplayName = QStringLiteral("a");
        graph->Plot({0, 100}, {100, 0}, QString())->DisplayName = QStringLiteral("b");
        figure.Draw();
    }

    QPoint at(double x, double y) const
    {
        // Uses the graph's value-to-pixel mapping, which holds only after the Draw in SetUp.
        return QPoint(graph->Value2PixelX(x), graph->Value2PixelY(y));
    }

    Figure figure;
    Graph* graph = nullptr;
};

TEST_F(FigureEventsTest, OutsideEveryGraph)
{
    EventLog log(figure);
    // x = 401 is past the 400-pixel graph, so only the figure's own handlers are called.
    figure.Event_MouseMove(401, 150);
    figure.Event_MouseUp(401, 150);
    EXPECT_EQ(log.events, (QStringList{"MouseMove", "FigureClick"}));
}

TEST_F(FigureEventsTest, InsideTheGraphOutsideTheBox)
{
    EventLog log(figure);
    // (5, 5) lies in the graph's margin, outside the plotting box, so the box is skipped.
    EXPECT_TRUE(figure.Event_MouseDown(5, 5));
    figure.Event_MouseMove(5, 5);
    figure.Event_MouseUp(5, 5);
    EXPECT_EQ(log.events, (QStringList{"MouseOverGraph g", "GraphClick g", "FigureClick"}));
}

TEST_F(FigureEventsTest, InTheBoxAwayFromTraces)
{
    EventLog log(figure);
    const QPoint p = at(50, 10);
    figure.Event_MouseMove(p.x(), p.y());
    figure.Event_MouseUp(p.x(), p.y());
    // A click in the box with no trace under it goes to box, graph and figure in turn, each
    // reached because the one before answered false.
    EXPECT_EQ(log.events, (QStringList{"MouseOverBox g", "BoxClick g", "GraphClick g", "FigureClick"}));
}

TEST_F(FigureEventsTest, TracesUnderThePointerInListOrder)
{
    EventLog log(figure);
    const QPoint crossing = at(50, 50);
    figure.Event_MouseMove(crossing.x(), crossing.y());
    // Both traces pass through the crossing, so both are reported in plotting order, then the box;
    // the values passed are the pointer's position in graph units, 50 and 50 within one unit.
    EXPECT_EQ(log.events, (QStringList{"MouseOverTrace a", "MouseOverTrace b", "MouseOverBox g"}));
    EXPECT_NEAR(log.xValue, 50, 1);
    EXPECT_NEAR(log.yValue, 50, 1);

    log.events.clear();
    // Once trace a's handlers answer true, handling stops there: trace b, the box, the graph and
    // the figure hear nothing.
    log.answers.insert(QStringLiteral("MouseOverTrace a"), true);
    log.answers.insert(QStringLiteral("TraceClick a"), true);
    figure.Event_MouseMove(crossing.x(), crossing.y());
    figure.Event_MouseUp(crossing.x(), crossing.y());
    EXPECT_EQ(log.events, (QStringList{"MouseOverTrace a", "TraceClick a"}));
}

TEST_F(FigureEventsTest, UnsetHandlersCountAsFalse)
{
    QStringList events;
    // Only these two handlers are set; the unset ones act as if they answered false, so the move
    // reaches the box and the click reaches the figure.
    figure.FigureClick = [&](Figure&, int, int) { events << "FigureClick"; };
    figure.MouseOverBox = [&](Figure&, Graph&, int, int, double, double) {
        events << "MouseOverBox";
        return false;
    };
    const QPoint crossing = at(50, 50);
    figure.Event_MouseMove(crossing.x(), crossing.y());
    figure.Event_MouseUp(crossing.x(), crossing.y());
    EXPECT_EQ(events, (QStringList{"MouseOverBox", "FigureClick"}));
}

TEST_F(FigureEventsTest, HandlerThatRebuildsTheFigureEndsTheHandling)
{
    QStringList events;
    figure.MouseOverTrace = [&](Figure& f, Graph&, Trace&, int, int, double, double) {
        events << "MouseOverTrace";
        // Initialize inside the handler replaces the figure's graphs; the event then goes no
        // further, so trace b and the box are not reported.
        f.Initialize();
        return false;
    };
    figure.MouseOverBox = [&](Figure&, Graph&, int, int, double, double) {
        events << "MouseOverBox";
        return false;
    };
    const QPoint crossing = at(50, 50);
    figure.Event_MouseMove(crossing.x(), crossing.y());
    EXPECT_EQ(events, (QStringList{"MouseOverTrace"}));
}

TEST(FigureEdgeTest, SharedEdgePixelOfTwoGraphs)
{
    Figure figure;
    figure.setGeometry(QRect(0, 0, 200, 100));
    figure.Initialize(1);
    figure.Graph(0)->Title = QStringLiteral("left");
    figure.Graph(1)->Title = QStringLiteral("right");
    figure.Draw();
    EventLog log(figure);
    // x = 100 is the edge pixel of both 100-pixel graphs: the move is reported to the left graph
    // only, while the click reaches both graphs before the figure.
    figure.Event_MouseMove(100, 2);
    figure.Event_MouseUp(100, 2);
    EXPECT_EQ(log.events, (QStringList{"MouseOverGraph left", "GraphClick left", "GraphClick right", "FigureClick"}));
}

// ---- trace hit-test

/// A graph whose values are pixels: x value v at column v, y value v at row 100 - v.
class TraceHitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With 101 pixels each way and limits 0 .. 100, one value unit is one pixel.
        graph.Width(101);
        graph.Height(101);
    }

    /// A trace through pixels given as (column, row).
    Trace* traceThrough(const QVector<QPoint>& pixels, const QString& style)
    {
        QVector<double> xs;
        QVector<double> ys;
        for (const QPoint& p : pixels) {
            xs << p.x();
            ys << 100 - p.y();
        }
        Trace* trace = graph.Plot(xs, ys, style);
        // Setting the limits back after Plot keeps one unit per pixel.
        graph.SetLimits(0, 100, 0, 100); // the plot refitted them
        return trace;
    }

    Graph graph{nullptr};
};

TEST_F(TraceHitTest, LineZoneIsThreePixelsAndReachesPastTheEnds)
{
    const Trace* line = traceThrough({QPoint(20, 50), QPoint(30, 50)}, QStringLiteral("-"));

    struct Case
    {
        QPointF at;
        bool hit;
    };

    // A line on row 50 from column 20 to 30 is hit up to 2 rows off it (52 yes, 53 no) and up to 3
    // columns past each end (17 and 33 yes, 16 and 34 no).
    for (const Case& c : {Case{{25, 52}, true},
                          Case{{25, 53}, false},
                          Case{{33, 50}, true},
                          Case{{17, 50}, true},
                          Case{{34, 50}, false},
                          Case{{16, 50}, false}}) {
        EXPECT_EQ(line->Contains(c.at.x(), c.at.y()), c.hit) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(TraceHitTest, MarkerZoneIsASquareOfAtLeastThree)
{
    // Style "o n" gives a marker and no line. At the default size the zone reaches 3 pixels from
    // the centre (53 yes, 54 no); at MarkerSize 12 it reaches 6 (56 yes, 57 no); a point marker of
    // size 2 still reaches 3.
    Trace* marker = traceThrough({QPoint(50, 50)}, QStringLiteral("o n"));
    EXPECT_TRUE(marker->Contains(53, 47));
    EXPECT_FALSE(marker->Contains(54, 50));
    marker->MarkerSize = 12;
    EXPECT_TRUE(marker->Contains(56, 44));
    EXPECT_FALSE(marker->Contains(57, 50));
    marker->MarkerStyle = MarkerPoint;
    marker->MarkerSize = 2;
    EXPECT_TRUE(marker->Contains(53, 53));
}

TEST_F(TraceHitTest, SegmentOfOnePixelIsNeverHitButItsMarkersAre)
{
    // Both points fall on the same pixel, so the segment has no length and is not hit; a circle
    // marker then makes that pixel hit.
    Trace* same = traceThrough({QPoint(40, 40), QPoint(40, 40)}, QStringLiteral("-"));
    EXPECT_FALSE(same->Contains(40, 40));
    same->MarkerStyle = MarkerCircle;
    EXPECT_TRUE(same->Contains(40, 40));
}

TEST_F(TraceHitTest, StemsAndInvisibleTraces)
{
    // Style "n" draws neither line nor marker, so no pixel hits the trace.
    Trace* nothing = traceThrough({QPoint(10, 10), QPoint(90, 90)}, QStringLiteral("n"));
    EXPECT_FALSE(nothing->Contains(10, 10));
    EXPECT_FALSE(nothing->Contains(50, 50));

    // One point, no marker, no line, but a stem from row 100 (y = 0) up to row 60.
    Trace* stem = traceThrough({QPoint(70, 60)}, QStringLiteral("n"));
    // The stem at column 70 is hit up to 2 columns either side (72 yes, 73 no) and up to 3 rows
    // past each end (57 and 103 yes, 56 and 104 no).
    stem->Stem = true;
    EXPECT_TRUE(stem->Contains(70, 80));
    EXPECT_TRUE(stem->Contains(72, 99));
    EXPECT_FALSE(stem->Contains(73, 80));
    EXPECT_TRUE(stem->Contains(70, 57));
    EXPECT_FALSE(stem->Contains(70, 56));
    EXPECT_TRUE(stem->Contains(70, 103));
    EXPECT_FALSE(stem->Contains(70, 104));
}

TEST(FigureSelectionTest, DeselectAllClearsEveryFlagAndHitTestsChangeNothing)
{
    Figure empty;
    // DeselectAll must also work on a figure with no graphs.
    empty.DeselectAll();

    Figure figure;
    figure.setGeometry(QRect(0, 0, 300, 200));
    figure.Initialize(1);
    for (int i = 0; i < 2; ++i) {
        Graph* graph = figure.Graph(i);
        graph->Plot({0, 1})->Selected = true;
        graph->BoxSelected = true;
        graph->GraphSelected = true;
    }
    figure.Draw();
    Trace* first = figure.Graph(0)->Trace(0);
    first->LineWidth = 2;
    // Moving over a selected trace must leave its line width and selection as they were: the hit
    // test only reports.
    figure.Event_MouseMove(figure.Graph(0)->Value2PixelX(0.5), figure.Graph(0)->Value2PixelY(0.5));
    EXPECT_EQ(first->LineWidth, 2);
    EXPECT_TRUE(first->Selected);

    figure.DeselectAll();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(figure.Graph(i)->Trace(0)->Selected);
        EXPECT_FALSE(figure.Graph(i)->BoxSelected);
        EXPECT_FALSE(figure.Graph(i)->GraphSelected);
    }
}

} // namespace
