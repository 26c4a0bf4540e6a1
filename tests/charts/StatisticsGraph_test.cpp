/*
 * Tests the live race statistics graph through GM_AnimateStatisticsCanvas, which each test calls
 * on a fixture-owned figure and look and then reads back through the figure's first graph. The
 * tests cover the texts and axis limits of an empty race, which racer lists each graph kind plots,
 * which racers are dropped, the place axis, the reset of the figure on every call, the deferred
 * notice for an unknown kind, the immediate draw over the backdrop, and hover emphasis. Races come
 * from the hand-built `racer` helper when exact values matter, and from simulatedRace otherwise.
 */
#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include "ChartCanvas.h"
#include "QtPrinters.h"
#include "RaceSimulation.h"
#include "TestSupport.h"
#include "charts/Figure.h"
#include "charts/Graph.h"
#include "charts/Legend.h"
#include "charts/StatisticsGraph.h"
#include "charts/Trace.h"
#include "texts/Translations.h"

namespace {

// Set as the look's text colour so the tests can check that the graph takes the look's colour.
const QColor kTextColour(20, 30, 40);

StatisticsSeries racer(const QString& name, int laps)
{
    StatisticsSeries series;
    series.name = name;
    series.color = QColor(200, 100, 0);
    for (int k = 1; k <= laps; ++k) {
        series.lapNumbers << k;
        series.elapsedTimes << 10.0 * k + 0.5;
        series.lagTimes << 0.25 * k;
        series.places << 1 + k % 3;
        series.lapDurations << 10.0 + 0.1 * k;
    }
    return series;
}

class StatisticsGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the size matters to the drawn surface: DrawsAtOnceOverTheBackdrop expects 750 × 427
        // whatever the offset.
        figure.setGeometry(QRect(254, 324, 750, 427));
        look.textColor = kTextColour;
        // The backdrop is larger than the figure and is filled with one odd colour, so any
        // backdrop pixel left showing on the surface can be recognised.
        look.backdrop = QImage(1100, 800, QImage::Format_RGB32);
        look.backdrop.fill(QColor(1, 2, 3));
    }

    // Rebuilds the whole figure from the given racers and kind, then returns its first graph,
    // which is the only one the tests expect.
    Graph* build(const QVector<StatisticsSeries>& racers, const QString& kind)
    {
        GM_AnimateStatisticsCanvas(racers, "Title", "X", "Y", figure, kind, look);
        return figure.Graph(0);
    }

    Figure figure;
    StatisticsCanvasLook look;
    // Collects the notices raised while the fixture lives; the tests read them from `notices`.
    RecordingNotifier notifier;
};

TEST_F(StatisticsGraphTest, EmptyRaceStillGetsTheGraphsTexts)
{
    // Even with no racers, every kind must leave one graph with the legend at the top left, the
    // look's text colour, the given texts and the window background set.
    for (const char* kind : {"Lag_Graph", "Time_Graph", "Time_Per_Lap", "Rank_Time"}) {
        Graph* graph = build({}, kind);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(figure.GraphCount(), 1);
        EXPECT_EQ(graph->TraceCount(), 0);
        EXPECT_TRUE(graph->ShowLegend());
        EXPECT_EQ(graph->Legend()->Location(), LocationTopLeft);
        EXPECT_EQ(graph->TextColor, kTextColour);
        EXPECT_EQ(graph->Title, QStringLiteral("Title"));
        EXPECT_EQ(graph->XLabel, QStringLiteral("X"));
        EXPECT_EQ(graph->YLabel, QStringLiteral("Y"));
        EXPECT_FALSE(figure.windowBackground.isNull());
        // With no data the x range falls back to -1 .. 1. The y range does too, except for
        // Rank_Time, whose place axis goes 0 .. 1 with a single tick at 0.
        EXPECT_EQ(graph->MinX(), -1);
        EXPECT_EQ(graph->MaxX(), 1);
        if (QLatin1String(kind) == QLatin1String("Rank_Time")) {
            EXPECT_EQ(graph->MinY(), 0);
            EXPECT_EQ(graph->MaxY(), 1);
            EXPECT_EQ(graph->YTick(), (QVector<double>{0}));
        } else {
            EXPECT_EQ(graph->MinY(), -1);
            EXPECT_EQ(graph->MaxY(), 1);
        }
    }
    // No kind here is unknown, so no notice is expected.
    EXPECT_TRUE(notifier.notices.isEmpty());
}

TEST_F(StatisticsGraphTest, EachKindPlotsItsLists)
{
    // Holds one racer, so each kind's trace can be compared with the exact lists it should take.
    const StatisticsSeries car = racer("Ann", 4);

    struct Case
    {
        const char* kind;
        QVector<double> x;
        QVector<double> y;
    };

    // The kind is matched regardless of letter case. Lag_Graph plots lag by lap, Time_Graph plots
    // laps against elapsed time, Time_Per_Lap plots duration by lap and Rank_Time plots place
    // against elapsed time.
    for (const Case& c : {Case{"Lag_Graph", car.lapNumbers, car.lagTimes},
                          Case{"time_graph", car.elapsedTimes, car.lapNumbers},
                          Case{"TIME_PER_LAP", car.lapNumbers, car.lapDurations},
                          Case{"Rank_Time", car.elapsedTimes, car.places}}) {
        Graph* graph = build({car}, c.kind);
        ASSERT_EQ(graph->TraceCount(), 1) << c.kind;
        EXPECT_EQ(graph->Trace(0)->x, c.x) << c.kind;
        EXPECT_EQ(graph->Trace(0)->y, c.y) << c.kind;
        EXPECT_EQ(graph->Trace(0)->DisplayName, QStringLiteral("Ann"));
        EXPECT_EQ(graph->Trace(0)->LineColor, QColor(200, 100, 0));
    }
}

TEST_F(StatisticsGraphTest, RacersWithFewerThanTwoLapsAreLeftOut)
{
    // B with one lap and C with none are dropped, while A and D keep their input order as traces 0
    // and 1.
    Graph* graph = build({racer("A", 3), racer("B", 1), racer("C", 0), racer("D", 2)}, "Time_Graph");
    ASSERT_EQ(graph->TraceCount(), 2);
    EXPECT_EQ(graph->Trace(0)->DisplayName, QStringLiteral("A"));
    EXPECT_EQ(graph->Trace(1)->DisplayName, QStringLiteral("D"));
}

TEST_F(StatisticsGraphTest, PlaceAxisCoversTheField)
{
    // B's single lap leaves it out. The places of A (2, 3, 1, 2, 3) and C (2, 3, 1, 2) peak at 3,
    // so the axis runs from 0 to 3 + 1 = 4, with ticks 0 to 3.
    Graph* graph = build({racer("A", 5), racer("B", 1), racer("C", 4)}, "Rank_Time");
    EXPECT_EQ(graph->TraceCount(), 2);
    EXPECT_EQ(graph->MinY(), 0);
    EXPECT_EQ(graph->MaxY(), 4);
    EXPECT_EQ(graph->YTick(), (QVector<double>{0, 1, 2, 3}));

    // One racer: the fitted range raised by one, ticks from 0 whatever the lower limit.
    graph = build({racer("A", 5)}, "Rank_Time"); // places 2, 3, 1, 2, 3
    // With one racer the lower limit is its lowest place, 1, and the upper limit is its highest
    // place, 3, plus one.
    EXPECT_EQ(graph->MinY(), 1);
    EXPECT_EQ(graph->MaxY(), 4);
    EXPECT_EQ(graph->YTick(), (QVector<double>{0, 1, 2, 3}));

    // When the only racer is dropped, the Rank_Time axis is expected to span -1 .. 2 with ticks 0
    // and 1, unlike the empty race's 0 .. 1.
    graph = build({racer("A", 1)}, "Rank_Time");
    EXPECT_EQ(graph->TraceCount(), 0);
    EXPECT_EQ(graph->MinY(), -1);
    EXPECT_EQ(graph->MaxY(), 2);
    EXPECT_EQ(graph->YTick(), (QVector<double>{0, 1}));

    // A racer whose place list is one shorter than its other lists is left out, while a complete
    // racer beside it is still plotted.
    StatisticsSeries uneven = racer("U", 3);
    uneven.places.removeLast();
    graph = build({uneven, racer("V", 3)}, "Rank_Time");
    ASSERT_EQ(graph->TraceCount(), 1);
    EXPECT_EQ(graph->Trace(0)->DisplayName, QStringLiteral("V"));
}

TEST_F(StatisticsGraphTest, EveryCallStartsAfresh)
{
    // Three graphs and a red background are set up beforehand to show that the next call discards
    // them.
    figure.Initialize(3);
    figure.BackGroundColor(Qt::red);
    build({racer("A", 3), racer("B", 3)}, "Time_Graph");
    Graph* graph = build({racer("C", 6)}, "Lag_Graph");
    EXPECT_EQ(figure.GraphCount(), 1);
    ASSERT_EQ(graph->TraceCount(), 1);
    EXPECT_EQ(graph->Trace(0)->DisplayName, QStringLiteral("C"));
    // For Lag_Graph the x values are lap numbers, so six laps give a maximum of 6, and nothing is
    // left from the three-lap racers drawn before.
    EXPECT_EQ(graph->MaxX(), 6);
    // The red set earlier is replaced by this grey.
    EXPECT_EQ(figure.BackGroundColor(), QColor(192, 192, 192));
}

TEST_F(StatisticsGraphTest, UnknownKindIsReportedOnceAndDrawsNoTrace)
{
    // Two plottable racers are passed, so the missing trace can only come from the unknown kind.
    Graph* graph = build({racer("A", 3), racer("B", 3)}, "Pie_Chart");
    EXPECT_EQ(graph->TraceCount(), 0);
    // Not inside the call: the live graph is redrawn inside a passing.
    EXPECT_TRUE(notifier.notices.isEmpty());
    // Running the event loop delivers the notice: exactly one notice with this text, and the given
    // title is still applied.
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.notices, (QStringList{"Error: Unknown Graph Type"}));
    EXPECT_EQ(graph->Title, QStringLiteral("Title"));
}

TEST_F(StatisticsGraphTest, DrawsAtOnceOverTheBackdrop)
{
    // Counts the repaints the figure requests during the build.
    int repaints = 0;
    figure.setRepaintHook([&] { ++repaints; });
    build(simulatedRace(6, 12), "Time_Graph");
    // The build draws exactly once, so the caller never needs to request a draw.
    EXPECT_EQ(repaints, 1);
    const QImage& surface = figure.surface();
    // The surface takes the figure's size, not the backdrop's 1100 × 800.
    ASSERT_EQ(surface.size(), QSize(750, 427));
    // The backdrop shows round the graph, with no frame of the figure.
    EXPECT_EQ(surface.pixelColor(0, 0), QColor(1, 2, 3));
    EXPECT_EQ(surface.pixelColor(749, 426), QColor(1, 2, 3));
}

TEST_F(StatisticsGraphTest, HoverWidensTheTraceAndItsLegendSample)
{
    const QVector<StatisticsSeries> racers = simulatedRace(3, 10);
    Graph* graph = build(racers, "Time_Graph");
    figure.MouseOverTrace = emphasiseHoveredTrace;
    ASSERT_EQ(graph->TraceCount(), 3);
    const QColor colour = racers[1].color;
    // A 200 × 70 box, 5 pixels in from the first two BoxDimensions values, where the legend sits
    // at the top left.
    const QRect legendArea(graph->BoxDimensions[0] + 5, graph->BoxDimensions[1] + 5, 200, 70);
    const int before = countPixels(figure.surface(), colour, legendArea);
    // The second racer's legend sample must first show more than 30 pixels of its colour, so that
    // the doubling checked later means something.
    ASSERT_GT(before, 30);

    // A point of the second racer's trace that no other trace covers.
    QPoint over;
    const Trace* hovered = graph->Trace(1);
    // Tries the points a quarter, a half and three quarters of the way along each segment of the
    // second trace, and stops at the first one that only that trace contains.
    for (int k = 0; k + 1 < hovered->x.size() && over.isNull(); ++k) {
        const QPoint a(graph->Value2PixelX(hovered->x[k]), graph->Value2PixelY(hovered->y[k]));
        const QPoint b(graph->Value2PixelX(hovered->x[k + 1]), graph->Value2PixelY(hovered->y[k + 1]));
        for (int step = 1; step < 4 && over.isNull(); ++step) {
            const QPoint p = a + (b - a) * step / 4;
            if (hovered->Contains(p.x(), p.y()) && !graph->Trace(0)->Contains(p.x(), p.y()) &&
                !graph->Trace(2)->Contains(p.x(), p.y())) {
                over = p;
            }
        }
    }
    // A null point means no such spot was found.
    ASSERT_FALSE(over.isNull());
    const int px = over.x();
    const int py = over.y();
    // Hovering with emphasiseHoveredTrace installed widens only the hovered trace to 2 and
    // redraws.
    figure.Event_MouseMove(px, py);
    EXPECT_EQ(graph->Trace(1)->LineWidth, 2);
    EXPECT_EQ(graph->Trace(0)->LineWidth, 1);
    EXPECT_EQ(graph->Trace(2)->LineWidth, 1);
    // The legend sample is widened with the trace, so its pixel count should about double. The 4
    // pixels allow for where the wider line clips.
    EXPECT_GE(countPixels(figure.surface(), colour, legendArea), 2 * before - 4);
    // Only when this variable names a folder is the hover picture saved, for looking at by eye.
    const QString folder = qEnvironmentVariable("BRENMOOR_CHART_PNG_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        figure.surface().save(QDir(folder).filePath(QStringLiteral("hover.png")));
    }

    // Nothing changes when the pointer leaves the traces.
    figure.Event_MouseMove(1, 1);
    // Leaving the traces keeps the last emphasis instead of resetting it.
    EXPECT_EQ(graph->Trace(1)->LineWidth, 2);
}

// Renders the four graphs of a 6-racer race; with BRENMOOR_CHART_PNG_DIR set they are kept
// there as PNGs to look at (and so is the hover test's picture).
TEST_F(StatisticsGraphTest, SixRacerRaceInEveryKind)
{
    const QVector<StatisticsSeries> racers = simulatedRace(6, 15);
    const QString folder = qEnvironmentVariable("BRENMOOR_CHART_PNG_DIR");

    using namespace Translations;
    // The axis texts are built from translated words, as the live graphs are labelled.
    const QString timeLabel = t_time() + QStringLiteral(" (") + t_seconds() + QStringLiteral(")");
    const QString lagLabel = t_lag() + QStringLiteral(" (") + t_seconds() + QStringLiteral(")");

    struct Case
    {
        const char* kind;
        QString title;
        QString xLabel;
        QString yLabel;
    };

    // A light text on a dark backdrop, like the four saved pictures.
    look.textColor = QColor(255, 255, 255);
    look.backdrop.fill(QColor(40, 60, 90));
    for (const Case& c : {Case{"Time_Graph", t_lapsversustime(), timeLabel, t_laps()},
                          Case{"Lag_Graph", t_lapsversuslag(), t_laps(), lagLabel},
                          Case{"Time_Per_Lap", t_timeperlap(), t_laps(), timeLabel},
                          Case{"Rank_Time", t_rankversustime(), timeLabel, t_rank()}}) {
        GM_AnimateStatisticsCanvas(racers, c.title, c.xLabel, c.yLabel, figure, c.kind, look);
        const Graph* graph = figure.Graph(0);
        // Every one of the six simulated racers has at least two laps, so every kind should draw
        // all of them.
        EXPECT_EQ(graph->TraceCount(), 6) << c.kind;
        for (const StatisticsSeries& car : racers) {
            // More than 36 pixels of each racer's colour shows that each trace was actually drawn,
            // in every kind.
            EXPECT_GT(countPixels(figure.surface(), car.color), 36) << c.kind << " " << car.name.toStdString();
        }
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            figure.surface().save(QDir(folder).filePath(QStringLiteral("%1.png").arg(QLatin1String(c.kind))));
        }
    }
}

} // namespace
