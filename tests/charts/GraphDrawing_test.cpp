/*
 * Checks the pixels that chart drawing produces: the ChartGraphics pen geometry, the Graph's
 * margins, title and axis labels, ticks and grid, selection highlights, trace lines with clipping,
 * dashes, dots, markers and stems, and the legend box. Most tests build a Graph with makePlain so
 * the plot box sits at known coordinates. They draw it onto a ChartCanvas through its g(), take
 * the finished QImage from done(), and compare single pixel colours or counts from countPixels and
 * countDarkPixels. Untouched canvas pixels are expected to be white, and expected coordinates are
 * worked out from the 20-pixel margins and the 18 and 0.8 pixels-per-unit scales.
 */
#include <gtest/gtest.h>

#include "ChartCanvas.h"
#include "QtPrinters.h"
#include "charts/Graph.h"
#include "charts/Legend.h"
#include "charts/Trace.h"

namespace {

// Colours are compared exactly with pixelColor; kHighlight is the colour the tests expect for
// selected boxes, graphs and traces.
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kHighlight(159, 207, 255);
const QColor kRed(255, 0, 0);

/// A 221 × 121 graph at (0, 0) with x 0 .. 10 and y 0 .. 100 and no tick labels, so all
/// margins stay 20: the plot box is (20, 20, 181, 81), 18 pixels per x unit, 0.8 per y unit.
void makePlain(Graph& graph)
{
    graph.Width(221);
    graph.Height(121);
    graph.SetLimits(0, 10, 0, 100);
    // SetLimits fills in automatic ticks, as Graph_test shows, so the empty tick lists must be set
    // after it or the ticks would come back.
    graph.XTick(QVector<double>{});
    graph.YTick(QVector<double>{});
}

// ---- the drawing surface's pen

TEST(ChartGraphicsTest, PenHangsBelowAndRightOfThePixel)
{
    ChartCanvas canvas(40, 40);
    ChartGraphics& g = canvas.g();
    g.setForeColor(kRed);
    // A 1-pixel line covers both endpoints, columns 5 to 15, so column 16 and the row below stay
    // white.
    g.drawLine(5, 5, 15, 5);
    // A 3 × 3 pen extends the line right and down: columns 5 to 17 on rows 20 to 22, which is 13 ×
    // 3 = 39 pixels, with row 19 untouched.
    g.setPenSize(3, 3);
    g.drawLine(5, 20, 15, 20);
    g.setPenSize(1, 1);
    // A 10 × 10 outline at (25, 25) has 4 × 10 − 4 = 36 pixels, and its last column and row are
    // 34.
    g.frameRect(25, 25, 10, 10);
    const QImage& image = canvas.done();
    EXPECT_EQ(image.pixelColor(5, 5), kRed);
    EXPECT_EQ(image.pixelColor(15, 5), kRed);
    EXPECT_EQ(image.pixelColor(16, 5), kWhite);
    EXPECT_EQ(image.pixelColor(5, 6), kWhite);
    EXPECT_EQ(countPixels(image, kRed, QRect(0, 18, 40, 7)), 13 * 3);
    EXPECT_EQ(image.pixelColor(17, 22), kRed);
    EXPECT_EQ(image.pixelColor(5, 19), kWhite);
    EXPECT_EQ(countPixels(image, kRed, QRect(25, 25, 10, 10)), 36);
    EXPECT_EQ(image.pixelColor(34, 34), kRed);
}

// ---- graph layout

TEST(GraphDrawingTest, PlainGraphHasTwentyPixelMargins)
{
    Graph graph(nullptr);
    makePlain(graph);
    ChartCanvas canvas(240, 140);
    graph.Draw(&canvas.g());
    // BoxDimensions holds left, top, width and height: 221 − 20 − 20 = 181 wide and 121 − 40 = 81
    // high.
    EXPECT_EQ(graph.BoxDimensions, (QVector<int>{20, 20, 181, 81}));
    EXPECT_EQ(graph.MarginLeft(), 20);
    EXPECT_EQ(graph.MarginBottom(), 20);
    const QImage& image = canvas.done();
    EXPECT_EQ(image.pixelColor(20, 20), kBlack);
    // The far frame corner is (20 + 181 − 1, 20 + 81 − 1) = (200, 100).
    EXPECT_EQ(image.pixelColor(200, 100), kBlack);
    EXPECT_EQ(image.pixelColor(201, 100), kWhite);
    // Only the frame is black: two full 181-pixel rows plus two 79-pixel columns without the
    // corners, so no tick marks or labels are drawn.
    EXPECT_EQ(countPixels(image, kBlack), 2 * 181 + 2 * 79);
}

TEST(GraphDrawingTest, NullGraphicsChangesNothing)
{
    Graph graph(nullptr);
    makePlain(graph);
    // The test expects Draw with no graphics to leave the layout unset: margin 0 and an all-zero
    // box.
    graph.Draw(nullptr);
    EXPECT_EQ(graph.MarginLeft(), 0);
    EXPECT_EQ(graph.BoxDimensions, (QVector<int>{0, 0, 0, 0}));
}

TEST(GraphDrawingTest, MarginsMakeRoomForTexts)
{
    Graph graph(nullptr);
    makePlain(graph);
    // A hand-set margin of 99 is expected to be replaced by Draw, so margins are recomputed from
    // the texts on each draw.
    graph.MarginLeft(99);
    ChartCanvas canvas(240, 140);
    ChartGraphics& g = canvas.g();
    // The ascents and widths are measured with the graph's own font and sizes, so the expectations
    // follow whatever font metrics the platform gives.
    g.setFontName(graph.TextFont);
    g.setTextSize(graph.TitleSize);
    const int titleAscent = g.ascent();
    g.setTextSize(graph.AxisLabelSize);
    const int labelAscent = g.ascent();
    g.setTextSize(graph.TickLabelSize);
    const int tickAscent = g.ascent();
    // widestY is the wider of the two y tick labels, which the left margin must hold.
    const int widestY = int(std::max(g.textWidth("7.5"), g.textWidth("-120")));

    graph.Title = QStringLiteral("Title");
    graph.XLabel = QStringLiteral("x");
    graph.YLabel = QStringLiteral("y");
    // With a single x tick label the bottom margin gets no tick row; the second draw with two
    // labels adds tickAscent + 3.
    graph.XTickLabel = QStringList{"only one"};
    graph.YTickLabel = QStringList{"7.5", "-120"};
    graph.Draw(&g);
    // Each margin starts at 20 and adds a text's ascent plus a gap: 10 below the title, 10 beside
    // the axis labels, 4 after the y tick labels.
    EXPECT_EQ(graph.MarginTop(), 20 + titleAscent + 10);
    EXPECT_EQ(graph.MarginBottom(), 20 + labelAscent + 10);
    EXPECT_EQ(graph.MarginLeft(), 20 + labelAscent + 10 + widestY + 4);
    // Nothing is placed to the right of the box, so that margin stays at its base of 20.
    EXPECT_EQ(graph.MarginRight(), 20);

    graph.XTickLabel = QStringList{"1", "2"};
    graph.Draw(&g);
    EXPECT_EQ(graph.MarginBottom(), 20 + labelAscent + 10 + tickAscent + 3);
    EXPECT_EQ(graph.BoxDimensions[1], graph.MarginTop());
    // The box fills what the margins leave: its width is 221 less the left margin and the 20 on
    // the right.
    EXPECT_EQ(graph.BoxDimensions[2], 221 - graph.MarginLeft() - 20);
}

TEST(GraphDrawingTest, TitleIsCentredOnTheAreaAndYLabelReadsUpward)
{
    Graph graph(nullptr);
    makePlain(graph);
    // At 400 wide the title's expected centre x is 200, the middle of the whole graph and not of
    // the box, whose left margin grows for the y label.
    graph.Width(400);
    graph.Height(300);
    graph.Title = QStringLiteral("Rank Versus Time");
    graph.YLabel = QStringLiteral("Laps");
    graph.TextColor = kRed;
    ChartCanvas canvas(400, 300);
    graph.Draw(&canvas.g());
    const QImage& image = canvas.done();
    const int boxTop = graph.BoxDimensions[1];
    const int boxBottom = boxTop + graph.BoxDimensions[3] - 1;

    // Collects the bounding rectangle of strongly red pixels (red > 200, green < 100), so
    // antialiased edges of the red text still count.
    auto redBounds = [&](const QRect& area) {
        QRect bounds;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 100) {
                    bounds |= QRect(x, y, 1, 1);
                }
            }
        }
        return bounds;
    };
    // Scans only the rows above the box, where the title is the only text.
    const QRect title = redBounds(QRect(0, 0, 400, boxTop - 1));
    ASSERT_FALSE(title.isEmpty());
    EXPECT_NEAR(title.center().x(), 200, 3);
    // The title's lowest red pixel lies 10 to 13 rows above the box, in line with the 10-pixel gap
    // under the title.
    EXPECT_LE(title.bottom(), boxTop - 10);
    EXPECT_GE(title.bottom(), boxTop - 13);

    // Scans the strip left of the box over the box's height, where only the y label is drawn.
    const QRect label = redBounds(QRect(0, boxTop, graph.BoxDimensions[0] - 1, graph.BoxDimensions[3]));
    ASSERT_FALSE(label.isEmpty());
    // A label taller than wide shows the text is drawn turned by a quarter.
    EXPECT_GT(label.height(), label.width());
    EXPECT_NEAR(label.center().y(), boxBottom - graph.BoxDimensions[3] / 2, 3);
    // Turned anticlockwise, the tops of the letters face left and the text starts at the
    // bottom: the tall "L" of "Laps" reaches furthest left, in the label's lower half.
    int leftRows = 0;
    int leftRowSum = 0;
    for (int y = label.top(); y <= label.bottom(); ++y) {
        const QColor c = image.pixelColor(label.left(), y);
        if (c.red() > 200 && c.green() < 100) {
            ++leftRows;
            leftRowSum += y;
        }
    }
    ASSERT_GT(leftRows, 0);
    // The mean row of red pixels in the label's leftmost column lies below its centre, which fixes
    // the turning direction.
    EXPECT_GT(leftRowSum / leftRows, label.center().y());
}

TEST(GraphDrawingTest, TicksOnTheLimitGetLabelsButNoMarks)
{
    Graph graph(nullptr);
    makePlain(graph);
    // A green grid tells grid lines apart from the black tick marks; BoxFrame off keeps the frame
    // from covering marks on the edges.
    graph.GridColor = QColor(0, 128, 0);
    graph.BoxFrame = false;
    // Tick 0 lies on the lower x limit, 5 inside and 11 beyond the upper limit of 10.
    graph.XTick(QVector<double>{0, 5, 11});
    ChartCanvas canvas(240, 160);
    graph.Draw(&canvas.g());
    const QImage& image = canvas.done();
    const int bottom = graph.BoxDimensions[1] + graph.BoxDimensions[3] - 1;
    const int top = graph.BoxDimensions[1];
    // 20 + 5 × 18 = 110.
    const int mid = graph.Value2PixelX(5);
    // Marks are black a few pixels inside the box from both the bottom and top edges, and the grid
    // fills the rows between them in green.
    EXPECT_EQ(image.pixelColor(mid, bottom - 4), kBlack);
    EXPECT_EQ(image.pixelColor(mid, top + 4), kBlack);
    EXPECT_EQ(image.pixelColor(mid, top + 20), QColor(0, 128, 0));
    // The tick on the lower limit has neither a grid line nor marks.
    EXPECT_EQ(image.pixelColor(graph.Value2PixelX(0), bottom - 2), kWhite);
    EXPECT_EQ(image.pixelColor(graph.Value2PixelX(0), top + 20), kWhite);
    // Labels "0" and "5" stand under the box; the tick beyond the limit has none.
    EXPECT_GT(countDarkPixels(image, QRect(graph.Value2PixelX(0) - 6, bottom + 2, 12, 20)), 0);
    EXPECT_GT(countDarkPixels(image, QRect(mid - 6, bottom + 2, 12, 20)), 0);
    // The strip starts 3 columns right of x = 10 (column 200), where a label for 11 would appear.
    EXPECT_EQ(countDarkPixels(image, QRect(graph.Value2PixelX(10) + 3, bottom + 2, 30, 20)), 0);
}

TEST(GraphDrawingTest, SelectionHighlightsAndBoxSwitch)
{
    Graph graph(nullptr);
    makePlain(graph);
    graph.BoxSelected = true;
    graph.GraphSelected = true;
    // Box off leaves the plot box unfilled, so the background shows inside it.
    graph.Box = false;
    {
        ChartCanvas blue(240, 140);
        // A blue background makes the unfilled box and the highlight distinguishable from the
        // white canvas.
        blue.g().setForeColor(QColor(0, 0, 200));
        blue.g().fillRect(0, 0, 240, 140);
        graph.Draw(&blue.g());
        const QImage& image = blue.done();
        EXPECT_EQ(image.pixelColor(20, 20), kHighlight);
        // The box highlight is 3 pixels wide on the box edge, columns 20 to 22; column 23 shows
        // the background again.
        EXPECT_EQ(image.pixelColor(22, 50), kHighlight);
        EXPECT_EQ(image.pixelColor(23, 50), QColor(0, 0, 200)); // unfilled box
        EXPECT_EQ(image.pixelColor(0, 0), kHighlight);
        // The graph highlight reaches both graph corners, (0, 0) and (221 − 1, 121 − 1).
        EXPECT_EQ(image.pixelColor(220, 120), kHighlight);
        EXPECT_EQ(countPixels(image, kBlack), 0); // no black frame under the highlight
    }
    // Layout is computed while the highlights are drawn.
    EXPECT_EQ(graph.BoxDimensions, (QVector<int>{20, 20, 181, 81}));
}

// ---- traces

TEST(TraceDrawingTest, NoMarkerAndNoLineDrawsNothingEvenWithStems)
{
    Graph graph(nullptr);
    makePlain(graph);
    // Per the test's name, format "n r" gives neither marker nor line, in red; Stem set afterwards
    // must still draw nothing.
    Trace* trace = graph.Plot({2, 5, 8}, {20, 50, 80}, QStringLiteral("n r"));
    trace->Stem = true;
    graph.BoxFrame = false;
    ChartCanvas canvas(240, 140);
    graph.Draw(&canvas.g());
    EXPECT_EQ(countPixels(canvas.done(), kRed), 0);
}

TEST(TraceDrawingTest, StemPlotDrawsEveryPointWithoutConnectingLine)
{
    Graph graph(nullptr);
    makePlain(graph);
    // StemPlot refits the limits and ticks to its data, so the plain limits and empty tick lists
    // are applied again after it.
    Trace* trace = graph.StemPlot({0, 5, 10}, {50, 25, 100});
    trace->LineColor = kRed;
    graph.SetLimits(0, 10, 0, 100);
    graph.XTick(QVector<double>{});
    graph.YTick(QVector<double>{});
    ChartCanvas canvas(240, 140);
    graph.Draw(&canvas.g());
    const QImage& image = canvas.done();
    // Stems run from y = 0 (row 100) to the point; the circles are filled.
    EXPECT_EQ(image.pixelColor(20, 99), kRed);
    EXPECT_EQ(image.pixelColor(20, 60), kRed);
    EXPECT_EQ(image.pixelColor(110, 90), kRed);
    EXPECT_EQ(image.pixelColor(200, 21), kRed);
    // The filled circle reaches one column right of the stem at the point's row.
    EXPECT_EQ(image.pixelColor(21, 60), kRed);
    // Nothing between the stems.
    EXPECT_EQ(image.pixelColor(65, 70), kWhite);
    EXPECT_EQ(image.pixelColor(155, 70), kWhite);
}

TEST(TraceDrawingTest, SegmentsAreClippedToTheLimits)
{
    struct Case
    {
        const char* name;
        QVector<double> x;
        QVector<double> y;
        // Each case lists pixels that must be red and pixels that must stay white after clipping.
        QVector<QPoint> red;
        QVector<QPoint> white;
    };

    // Rows: y 50 is row 60; columns: x 5 is column 110.
    const QVector<Case> cases{
        {"beyond the same edge", {-5, -1}, {10, 90}, {}, {QPoint(20, 60)}},
        {"crossing the box",
         {-5, 15},
         {50, 50},
         {QPoint(20, 60), QPoint(110, 60), QPoint(200, 60)},
         {QPoint(19, 60), QPoint(201, 60)}},
        {"vertical from below",
         {5, 5},
         {-50, 50},
         {QPoint(110, 100), QPoint(110, 80), QPoint(110, 60)},
         {QPoint(110, 59), QPoint(110, 101)}},
        {"vertical from above",
         {5, 5},
         {150, 50},
         {QPoint(110, 20), QPoint(110, 60)},
         {QPoint(110, 19), QPoint(110, 61)}},
        {"vertical to below",
         {5, 5},
         {50, -50},
         {QPoint(110, 60), QPoint(110, 100)},
         {QPoint(110, 101), QPoint(110, 59)}},
        {"horizontal from the right",
         {15, 5},
         {50, 50},
         {QPoint(200, 60), QPoint(110, 60)},
         {QPoint(201, 60), QPoint(109, 60)}},
        {"horizontal above", {-5, 15}, {150, 150}, {}, {QPoint(110, 20)}},
        {"vertical left of the box", {-1, -1}, {-50, 150}, {}, {QPoint(20, 60)}},
        {"diagonal corner to corner", {-10, 20}, {-100, 200}, {QPoint(20, 100), QPoint(200, 20)}, {}},
        {"diagonal missing the box", {-10, 1}, {50, 200}, {}, {QPoint(20, 60), QPoint(20, 20)}},
    };
    // For the corner case the line through (−10, −100) and (20, 200) has slope 10, so it passes
    // (0, 0) and (10, 100), the box corners (20, 100) and (200, 20). The missing case goes from
    // (−10, 50) to (1, 200) and is already at y ≈ 186 at x = 0, above the box.
    for (const Case& c : cases) {
        Graph graph(nullptr);
        // Plotting before makePlain lets makePlain's SetLimits replace the fitted limits; "r"
        // gives a solid red line.
        graph.Plot(c.x, c.y, QStringLiteral("r"));
        makePlain(graph);
        graph.BoxFrame = false;
        ChartCanvas canvas(240, 140);
        graph.Draw(&canvas.g());
        const QImage& image = canvas.done();
        for (const QPoint& p : c.red) {
            // The case name and point are printed so a failure shows which case broke.
            EXPECT_EQ(image.pixelColor(p), kRed) << c.name << " at " << p.x() << "," << p.y();
        }
        for (const QPoint& p : c.white) {
            EXPECT_EQ(image.pixelColor(p), kWhite) << c.name << " at " << p.x() << "," << p.y();
        }
    }
}

TEST(TraceDrawingTest, DashedSegmentStartsAtTheCrossingNearAnOutsideEnd)
{
    Graph graph(nullptr);
    // Format "--" is expected to give a dashed line; the colour is set to red afterwards.
    graph.Plot({5, 15}, {50, 50}, QStringLiteral("--"))->LineColor = kRed;
    makePlain(graph);
    graph.BoxFrame = false;
    ChartCanvas canvas(240, 140);
    graph.Draw(&canvas.g());
    const QImage& image = canvas.done();
    // Drawn from the right edge (column 200) back to column 110: a dash ends on the edge.
    for (int x = 192; x <= 200; ++x) {
        EXPECT_EQ(image.pixelColor(x, 60), kRed) << x;
    }
    EXPECT_EQ(image.pixelColor(191, 60), kWhite);
}

TEST(TraceDrawingTest, DottedLinesCountWholePeriods)
{
    struct Case
    {
        int length;
        QVector<int> dots;
    };

    // Dots are 3 pixels long and start every 7 pixels. Length 24 gets dots at 0, 7 and 14, length
    // 25 a fourth at 21, and length 7 is drawn as a solid line.
    for (const Case& c : {Case{24, {0, 7, 14}}, Case{25, {0, 7, 14, 21}}, Case{7, {}}}) {
        Trace trace(nullptr, {}, {}, QStringLiteral(":"));
        ChartCanvas canvas(60, 20);
        canvas.g().setForeColor(kRed);
        // DrawLine is called on a Trace that has no graph and uses the canvas's current fore
        // colour.
        trace.DrawLine(canvas.g(), 10, 10, 10 + c.length, 10);
        const QImage& image = canvas.done();
        if (c.dots.isEmpty()) {
            // A solid line of length 7 covers both ends: 8 pixels.
            EXPECT_EQ(countPixels(image, kRed), c.length + 1) << "drawn solid";
            continue;
        }
        // Each dot is 3 red pixels, so the count checks that no partial dots were drawn.
        EXPECT_EQ(countPixels(image, kRed), 3 * c.dots.size()) << c.length;
        for (int offset : c.dots) {
            EXPECT_EQ(image.pixelColor(10 + offset, 10), kRed) << c.length << " dot " << offset;
            EXPECT_EQ(image.pixelColor(10 + offset + 2, 10), kRed) << c.length << " dot " << offset;
        }
    }
}

TEST(TraceDrawingTest, SquareMarkerWithWidePen)
{
    // Format "s" is expected to give a square marker.
    Trace trace(nullptr, {}, {}, QStringLiteral("s"));
    {
        ChartCanvas canvas(200, 200);
        canvas.g().setForeColor(kRed);
        canvas.g().setPenSize(3, 3);
        trace.DrawMarker(canvas.g(), 100, 100);
        const QImage& image = canvas.done();
        // Outline from (96, 96) to (102, 102) with a 3-pixel pen: centred on the point.
        EXPECT_EQ(image.pixelColor(96, 96), kRed);
        EXPECT_EQ(image.pixelColor(104, 104), kRed);
        // The outline is hollow, and nothing is drawn left of column 96 or right of 104.
        EXPECT_EQ(image.pixelColor(100, 100), kWhite);
        EXPECT_EQ(image.pixelColor(95, 100), kWhite);
        EXPECT_EQ(image.pixelColor(105, 100), kWhite);
    }
    trace.MarkerSolid = true;
    ChartCanvas canvas(200, 200);
    canvas.g().setForeColor(kRed);
    canvas.g().setPenSize(3, 3);
    trace.DrawMarker(canvas.g(), 100, 100);
    const QImage& image = canvas.done();
    // Solid, the square covers exactly 7 × 7 pixels, so the wide pen does not enlarge the fill.
    EXPECT_EQ(countPixels(image, kRed), 49); // (97, 97) .. (103, 103), edges included
    EXPECT_EQ(image.pixelColor(97, 97), kRed);
    EXPECT_EQ(image.pixelColor(103, 103), kRed);
}

TEST(TraceDrawingTest, SelectedTraceIsWiderAndLight)
{
    Graph graph(nullptr);
    Trace* trace = graph.Plot({0, 10}, {50, 50}, QStringLiteral("r"));
    makePlain(graph);
    graph.BoxFrame = false;
    trace->Selected = true;
    ChartCanvas canvas(240, 140);
    graph.Draw(&canvas.g());
    const QImage& image = canvas.done();
    // A selected trace is drawn in the highlight colour in place of its own.
    EXPECT_EQ(countPixels(image, kRed), 0);
    // Three rows, 59 to 61, lie around the line's row 60 (y 50), and row 62 stays white.
    for (int row : {59, 60, 61}) {
        EXPECT_EQ(image.pixelColor(110, row), kHighlight) << row;
    }
    EXPECT_EQ(image.pixelColor(110, 62), kWhite);
}

TEST(TraceDrawingTest, StemAboveTheLimitsStopsAtTheTopEdge)
{
    Graph graph(nullptr);
    // y 150 is above the plain limits of 0 to 100 set by makePlain below.
    Trace* trace = graph.StemPlot({5}, {150});
    trace->LineColor = kRed;
    makePlain(graph);
    graph.BoxFrame = false;
    ChartCanvas canvas(240, 140);
    graph.Draw(&canvas.g());
    const QImage& image = canvas.done();
    // The stem starts at y 0 (row 100) and stops at the top box edge, row 20.
    EXPECT_EQ(image.pixelColor(110, 100), kRed);
    EXPECT_EQ(image.pixelColor(110, 20), kRed);
    EXPECT_EQ(image.pixelColor(110, 19), kWhite);
}

// ---- legend

Graph& legendGraph(Graph& graph, int traces)
{
    for (int i = 0; i < traces; ++i) {
        // Off the limits, so only the legend shows their colours.
        Trace* trace = graph.Plot({-50, -40}, {-50, -40}, QString());
        // Each trace gets a colour unique to its index, (10i + 5, 100, 200), so a legend row can
        // be found by its colour.
        trace->LineColor = QColor(10 * i + 5, 100, 200);
        trace->DisplayName = QStringLiteral("Racer %1").arg(i);
    }
    // makePlain after plotting replaces the limits fitted to the off-limit traces.
    makePlain(graph);
    graph.ShowLegend(true);
    graph.Legend()->Location(LocationTopLeft);
    return graph;
}

TEST(LegendDrawingTest, EmptyLegendIsASmallBox)
{
    Graph graph(nullptr);
    legendGraph(graph, 0);
    ChartCanvas canvas(240, 140);
    graph.Draw(&canvas.g());
    const QImage& image = canvas.done();
    // 52 × 10 at (25, 25).
    EXPECT_EQ(countPixels(image, kBlack, QRect(25, 25, 52, 10)), 2 * 52 + 2 * 8);
    EXPECT_EQ(image.pixelColor(76, 34), kBlack);
    EXPECT_EQ(image.pixelColor(77, 25), kWhite);
    EXPECT_EQ(image.pixelColor(25, 35), kWhite);
}

TEST(LegendDrawingTest, HiddenLegendDrawsNothing)
{
    Graph graph(nullptr);
    legendGraph(graph, 3);
    graph.ShowLegend(false);
    ChartCanvas canvas(240, 140);
    graph.Draw(&canvas.g());
    // The strip from (22, 22) lies inside the plot frame, where only a legend could draw black.
    EXPECT_EQ(countPixels(canvas.done(), kBlack, QRect(22, 22, 170, 70)), 0);
}

TEST(LegendDrawingTest, RowsThatDoNotFitEndInEllipsis)
{
    Graph graph(nullptr);
    legendGraph(graph, 10);
    ChartCanvas canvas(240, 140);
    ChartGraphics& g = canvas.g();
    g.setFontName(graph.TextFont);
    g.setTextSize(graph.Legend()->TextSize);
    // The row height is measured with the legend's font and text size; the test treats it as the
    // legend's row spacing.
    const int rowHeight = g.textHeight(QStringLiteral("Gg"), 200);
    graph.Draw(&g);
    const QImage& image = canvas.done();
    // Box height 81 - 10 = 71: a row is listed only while the next baseline stays 5 above
    // the bottom, the rest is "...".
    int listed = 0;
    // If rowHeight were 13, rows are listed while 66 ≥ 13 × (listed + 2), so listed would end at
    // 3.
    while (listed < 9 && 71 - 5 >= rowHeight * (listed + 2)) {
        ++listed;
    }
    ASSERT_GT(listed, 0);
    for (int i = 0; i < 10; ++i) {
        const QColor colour(10 * i + 5, 100, 200);
        // A row's sample colour appears exactly for the listed rows, and no colour shows for rows
        // cut off by the ellipsis.
        EXPECT_EQ(countPixels(image, colour) > 0, i < listed) << "row " << i;
    }
    // Row 95 is the plot box bottom (100) less 5, where the legend box is cut off.
    EXPECT_EQ(image.pixelColor(25, 25 + 70), kBlack); // clipped box bottom
}

TEST(LegendDrawingTest, SamplesLineUpAndFollowTheLineWidth)
{
    const QColor first(5, 100, 200);
    const QColor second(15, 100, 200);
    // Builds a fresh two-trace legend with a short and a long name and a chosen width for the
    // second trace; 400 pixels leave room for the long name.
    auto draw = [&](int secondWidth) {
        Graph graph(nullptr);
        legendGraph(graph, 2);
        graph.Trace(0)->DisplayName = QStringLiteral("A");
        graph.Trace(1)->DisplayName = QStringLiteral("A much longer name");
        graph.Trace(1)->LineWidth = secondWidth;
        graph.Width(400);
        ChartCanvas canvas(420, 140);
        graph.Draw(&canvas.g());
        return canvas.done();
    };
    // Exact colour matching is used because the samples are drawn in the traces' own colours.
    auto bounds = [](const QImage& image, const QColor& colour) {
        QRect found;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == colour) {
                    found |= QRect(x, y, 1, 1);
                }
            }
        }
        return found;
    };
    const QImage thin = draw(1);
    const QRect a = bounds(thin, first);
    const QRect b = bounds(thin, second);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    // The names are right-aligned on one column, so every row's sample starts at the same x.
    EXPECT_EQ(a.left(), b.left());
    // The samples are 37 pixels wide and, with a 1-pixel width, one row high.
    EXPECT_EQ(a.width(), 37);
    EXPECT_EQ(b.height(), 1);

    // A wider trace has a wider sample: a 3-pixel pen centred on the sample's row.
    const QRect wide = bounds(draw(3), second);
    EXPECT_EQ(wide.height(), 3);
    // The 3-row sample starts one row above the thin one, so it stays centred on the same row.
    EXPECT_EQ(wide.top(), b.top() - 1);
}

} // namespace
