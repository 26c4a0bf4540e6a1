/*
 * Checks the Graph model without drawing: its defaults, how Plot and StemPlot accept data and
 * assign colours, how limits and ticks are set by hand or fitted to trace data on linear and log10
 * scales, and how tick labels follow. It also covers Initialize and the Legend's location rules,
 * and the mapping between values and pixels, including equal limits, non-numbers and non-positive
 * values on a logarithmic axis. Each test creates its own Graph and inspects the results through
 * the graph's getters, so the tests share no state.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "charts/Graph.h"
#include "charts/Legend.h"
#include "charts/Trace.h"

namespace {

// Returns from, from + 1, … up to and including to, so range(1, 60) has 60 values.
QVector<double> range(double from, double to)
{
    QVector<double> values;
    for (double v = from; v <= to; v += 1) {
        values.append(v);
    }
    return values;
}

void expectTicks(const QVector<double>& actual, const QVector<double>& expected)
{
    // The sizes are asserted first so a short list stops the test before indexing past its end.
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // A 1e-12 tolerance absorbs rounding in computed ticks such as the 0.2 steps.
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "tick " << i;
    }
}

// ---- the model

TEST(GraphModelTest, NewGraphHasTheDefaults)
{
    Graph graph(nullptr);
    EXPECT_EQ(graph.TraceCount(), 0);
    EXPECT_FALSE(graph.ShowLegend());
    // A legend object exists even while the legend is not shown.
    ASSERT_NE(graph.Legend(), nullptr);
    EXPECT_EQ(graph.Legend()->Location(), LocationTopRight);
    EXPECT_EQ(graph.GridColor, QColor(192, 192, 192));
    EXPECT_EQ(graph.BoxColor, QColor(255, 255, 255));
    EXPECT_EQ(graph.TextFont, QStringLiteral("Arial"));
    EXPECT_EQ(graph.TickLabelSize, 12);
    EXPECT_EQ(graph.TitleSize, 18);
    EXPECT_EQ(graph.AxisLabelSize, 14);
    EXPECT_EQ(graph.Limits(), (QVector<double>{-1, 1, -1, 1}));
    EXPECT_EQ(graph.BoxDimensions, (QVector<int>{0, 0, 0, 0}));
}

TEST(GraphModelTest, PlotOfYValuesCountsXFromZero)
{
    Graph graph(nullptr);
    // A single list is taken as y values, with x counted 0, 1, 2.
    Trace* trace = graph.Plot({5, 7, 9});
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->x, (QVector<double>{0, 1, 2}));
    EXPECT_EQ(trace->graph(), &graph);
    EXPECT_EQ(graph.IndexOfTrace(trace), 0);
}

TEST(GraphModelTest, UnequalListsAddNothing)
{
    Graph graph(nullptr);
    // The first plot sets limits that the rejected calls must leave unchanged.
    graph.Plot({1, 2}, {1, 2}, QString());
    const QVector<double> limits = graph.Limits();
    // Unequal x and y lengths return nullptr and add no trace.
    EXPECT_EQ(graph.Plot({1, 2, 3}, {1, 2, 3, 4}, QString()), nullptr);
    EXPECT_EQ(graph.StemPlot({1, 2, 3}, {1, 2}), nullptr);
    EXPECT_EQ(graph.TraceCount(), 1);
    EXPECT_EQ(graph.Limits(), limits);
}

TEST(GraphModelTest, TracesWithoutColourTakeTheCycleByPosition)
{
    Graph graph(nullptr);
    const QVector<QColor> expected{QColor(0, 0, 255),
                                   QColor(0, 204, 0),
                                   QColor(255, 0, 0),
                                   QColor(0, 204, 204),
                                   QColor(255, 0, 255),
                                   QColor(221, 221, 0),
                                   QColor(0, 0, 255)};
    // Six colours repeat, so the seventh trace gets the first colour again.
    for (const QColor& colour : expected) {
        EXPECT_EQ(graph.Plot({1, 2})->LineColor, colour);
    }

    // The position counts the traces that named their own colour too.
    Graph other(nullptr);
    // "r" names red; the next uncoloured trace still gets the cycle's second colour because it is
    // the second trace.
    EXPECT_EQ(other.Plot({1, 2}, {1, 2}, QStringLiteral("r"))->LineColor, QColor(255, 0, 0));
    EXPECT_EQ(other.Plot({1, 2})->LineColor, QColor(0, 204, 0));
}

TEST(GraphModelTest, StemPlotTakesZeroIntoTheYRange)
{
    struct Case
    {
        QVector<double> y;
        double minY;
        double maxY;
    };

    // All-positive data widens to 0 .. 8, all-negative to −8 .. 0, and mixed data already contains
    // 0.
    for (const Case& c : {Case{{3, 5, 8}, 0, 8}, Case{{-3, -5, -8}, -8, 0}, Case{{-3, 5}, -3, 5}}) {
        Graph graph(nullptr);
        Trace* trace = graph.StemPlot(c.y);
        ASSERT_NE(trace, nullptr);
        EXPECT_TRUE(trace->Stem && trace->MarkerSolid);
        EXPECT_EQ(trace->MarkerStyle, MarkerCircle);
        EXPECT_EQ(trace->LineStyle, LineNone);
        EXPECT_EQ(graph.MinY(), c.minY);
        EXPECT_EQ(graph.MaxY(), c.maxY);
        // The automatic ticks start and end on the fitted limits.
        EXPECT_EQ(graph.YTick().first(), c.minY);
        EXPECT_EQ(graph.YTick().last(), c.maxY);
    }
}

TEST(GraphModelTest, LimitsListsAreCheckedAndCopied)
{
    Graph graph(nullptr);
    // A list of three values is ignored and the defaults stay.
    graph.Limits({1, 2, 3});
    EXPECT_EQ(graph.Limits(), (QVector<double>{-1, 1, -1, 1}));

    graph.Limits({0, 10, 0, 100});
    EXPECT_EQ(graph.Limits(), (QVector<double>{0, 10, 0, 100}));
    EXPECT_EQ(graph.XTick().size(), 11);
    // 0 .. 10 gives 11 ticks, so y tick index 10 is the last one, 100.
    EXPECT_EQ(graph.YTick(10), 100);

    // Limits returns a copy, so changing it leaves the graph's MinX at 0.
    QVector<double> copy = graph.Limits();
    copy[0] = 42;
    EXPECT_EQ(graph.MinX(), 0);

    // Stored as given, not swapped.
    graph.SetLimits(5, 1, 0, 10);
    EXPECT_EQ(graph.MinX(), 5);
    EXPECT_EQ(graph.MaxX(), 1);
    EXPECT_TRUE(graph.XTick().isEmpty());

    // A single limit changes nothing else.
    graph.MaxY(50);
    EXPECT_EQ(graph.YTick().last(), 10);
}

TEST(GraphModelTest, InitializeDropsTracesAndLegendUntilShowLegend)
{
    Graph graph(nullptr);
    Graph other(nullptr);
    Trace* foreign = other.Plot({1, 2});
    graph.Plot({1, 2});
    graph.ShowLegend(true);
    graph.Legend()->Location(LocationBottomLeft);
    graph.Legend()->TextSize = 20;
    graph.Title = QStringLiteral("t");
    graph.GridColor = Qt::red;
    graph.Left(30);
    graph.MarginLeft(44);

    // Initialize resets traces, legend, title and grid colour, but keeps the position and margins
    // set before.
    graph.Initialize();
    EXPECT_EQ(graph.TraceCount(), 0);
    EXPECT_EQ(graph.Legend(), nullptr);
    EXPECT_FALSE(graph.ShowLegend());
    EXPECT_TRUE(graph.Title.isEmpty());
    EXPECT_EQ(graph.GridColor, QColor(192, 192, 192));
    EXPECT_EQ(graph.Left(), 30);
    EXPECT_EQ(graph.MarginLeft(), 44);
    EXPECT_EQ(graph.Trace(0), nullptr);
    // A trace belonging to another graph is not found: index −1.
    EXPECT_EQ(graph.IndexOfTrace(foreign), -1);

    // ShowLegend makes a new legend with default settings, so the earlier bottom-left location and
    // size 20 are gone.
    graph.ShowLegend(true);
    ASSERT_NE(graph.Legend(), nullptr);
    EXPECT_TRUE(graph.Legend()->Visible);
    EXPECT_EQ(graph.Legend()->Location(), LocationTopRight);
    EXPECT_EQ(graph.Legend()->TextSize, 11);
}

TEST(LegendTest, LocationOutsideTheCodesIsTopRight)
{
    // Codes −1, 8 and 100 fall back to top right, replacing an earlier valid location.
    for (int code : {-1, 8, 100}) {
        Legend legend(nullptr);
        legend.Location(LocationBottomLeft);
        legend.Location(code);
        EXPECT_EQ(legend.Location(), LocationTopRight) << code;
    }
    EXPECT_EQ(Legend(nullptr, 9).Location(), LocationTopRight);
    // The constructor applies the same rule: 9 falls back, 3 gives bottom left.
    EXPECT_EQ(Legend(nullptr, 3).Location(), LocationBottomLeft);
    const Legend fresh(nullptr);
    EXPECT_FALSE(fresh.Visible);
    EXPECT_EQ(fresh.TextSize, 11);
    EXPECT_EQ(fresh.BoxColor, QColor(255, 255, 255));
}

// ---- fitting and ticks

TEST(GraphScaleTest, EmptyGraphIsMinusOneToOneWithElevenTicks)
{
    Graph graph(nullptr);
    // The default −1 .. 1 range is ticked in steps of 0.2, labelled in the shortest form, such as
    // "-0.8", "0" and "1".
    expectTicks(graph.XTick(), {-1, -0.8, -0.6, -0.4, -0.2, 0, 0.2, 0.4, 0.6, 0.8, 1});
    EXPECT_EQ(graph.XTickLabel,
              (QStringList{"-1", "-0.8", "-0.6", "-0.4", "-0.2", "0", "0.2", "0.4", "0.6", "0.8", "1"}));
    EXPECT_EQ(graph.YTickLabel.size(), 11);
}

TEST(GraphScaleTest, LogarithmicEmptyGraphIsOneToTen)
{
    Graph graph(nullptr);
    // Switching to log10 refits the empty graph to 1 .. 10 with a tick on each integer.
    graph.XScaleType(ScaleLog10);
    EXPECT_EQ(graph.MinX(), 1);
    EXPECT_EQ(graph.MaxX(), 10);
    expectTicks(graph.XTick(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(graph.XTickLabel, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
}

TEST(GraphScaleTest, LongLogarithmicAxisLabelsOnlyDecades)
{
    Graph graph(nullptr);
    graph.Plot(range(1, 60), range(1, 60), QString());
    graph.XScaleType(ScaleLog10);
    EXPECT_EQ(graph.MinX(), 1);
    EXPECT_EQ(graph.MaxX(), 100);
    // 1 .. 100 gives 1 to 9, 10 to 90 and 100: 19 ticks, of which only 1, 10 and 100 are labelled.
    ASSERT_EQ(graph.XTick().size(), 19);
    for (int i = 0; i < 19; ++i) {
        const bool decade = i == 0 || i == 9 || i == 18;
        EXPECT_EQ(graph.XTickLabel[i].isEmpty(), !decade) << i;
    }
    EXPECT_EQ(graph.XTickLabel[18], QStringLiteral("100"));

    // 11 ticks are all labelled, 12 only on decades (1000 and 0.001 count as decades).
    QVector<double> eleven{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20};
    // Setting ticks by hand relabels them at once.
    graph.XTick(eleven);
    EXPECT_EQ(graph.XTickLabel.count(QString()), 0);
    graph.XTick({0.001, 2, 3, 4, 5, 6, 7, 8, 9, 500, 1000, 2});
    EXPECT_EQ(graph.XTickLabel, (QStringList{"0.001", "", "", "", "", "", "", "", "", "", "1000", ""}));
}

TEST(GraphScaleTest, ScaleTypeOtherThanZeroOrOneIsLinear)
{
    for (int type : {5, -1}) {
        Graph graph(nullptr);
        graph.XScaleType(ScaleLog10);
        // Types 5 and −1 become linear, and the axis is refitted to −1 .. 1.
        graph.XScaleType(type);
        EXPECT_EQ(graph.XScaleType(), ScaleLinear);
        EXPECT_EQ(graph.MinX(), -1);
        EXPECT_EQ(graph.MaxX(), 1);
    }
}

TEST(GraphScaleTest, FitsLimitsToMultiplesOfTheStep)
{
    struct Case
    {
        QVector<double> x;
        int scale;
        double min;
        double max;
    };

    // A single value 5 widens to 4 .. 6 linear or 1 .. 100 logarithmic; 3 .. 47 rounds out to 0 ..
    // 50 in steps of 5.
    const QVector<Case> cases{
        {{5, 5, 5}, ScaleLinear, 4, 6},
        {{5, 5, 5}, ScaleLog10, 1, 100},
        {{3, 20, 47}, ScaleLinear, 0, 50},
        {{0.12, 0.5}, ScaleLinear, 0.1, 0.5},
        {{-3, 0, 8}, ScaleLog10, 1, 100}, // non-positive values stay off a logarithmic axis
        {{-3, -1}, ScaleLog10, 1, 10},    // no positive value: 1 .. 10
    };
    for (const Case& c : cases) {
        Graph graph(nullptr);
        graph.XScaleType(c.scale);
        // The same list serves as x and y; only the x limits are checked.
        graph.Plot(c.x, c.x, QString());
        EXPECT_NEAR(graph.MinX(), c.min, 1e-12) << c.x.first() << " scale " << c.scale;
        EXPECT_NEAR(graph.MaxX(), c.max, 1e-12) << c.x.first() << " scale " << c.scale;
    }

    Graph fives(nullptr);
    fives.Plot({5, 5}, {5, 5}, QString());
    // The 4 .. 6 range is ticked in steps of 0.2; 0 .. 50 below is ticked in steps of 5.
    expectTicks(fives.XTick(), {4, 4.2, 4.4, 4.6, 4.8, 5, 5.2, 5.4, 5.6, 5.8, 6});
    Graph spread(nullptr);
    spread.Plot({3, 47}, {3, 47}, QString());
    expectTicks(spread.XTick(), {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50});
}

TEST(GraphScaleTest, FitStartsFromTheFirstTraceWithValues)
{
    Graph graph(nullptr);
    EXPECT_NE(graph.Plot({}, {}, QString()), nullptr);
    // A trace with no values is still added but leaves the default limits.
    EXPECT_EQ(graph.Limits(), (QVector<double>{-1, 1, -1, 1}));

    graph.Plot({30, 70}, {2, 4}, QString());
    // 30 .. 70 and 2 .. 4 come out exactly as the data's extremes.
    EXPECT_EQ(graph.MinX(), 30);
    EXPECT_EQ(graph.MaxX(), 70);
    EXPECT_EQ(graph.MinY(), 2);
    EXPECT_EQ(graph.MaxY(), 4);

    // Values that are no numbers take no part in the fit.
    Graph odd(nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    odd.Plot({nan, 10, 20}, {1, nan, 3}, QString());
    // x 10 counts although its y is NaN, so each axis drops only its own non-numbers.
    EXPECT_EQ(odd.MinX(), 10);
    EXPECT_EQ(odd.MaxX(), 20);
}

TEST(GraphScaleTest, LogarithmicTicksOfXAndYDifferOffDecades)
{
    Graph graph(nullptr);
    graph.XScaleType(ScaleLog10);
    graph.YScaleType(ScaleLog10);
    graph.SetLimits(5, 500, 5, 500);
    // Over 5 .. 500 the x ticks start at 5 while the y ticks start at 10.
    expectTicks(graph.XTick(), {5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500});
    expectTicks(graph.YTick(), {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500});
}

TEST(GraphScaleTest, AutoTickWithoutUsableLimitsLeavesNoTicks)
{
    Graph graph(nullptr);
    const QStringList oldLabels = graph.XTickLabel;
    graph.SetLimits(3, 3, 0, 1);
    // Equal limits give no ticks and leave the old labels in place.
    EXPECT_TRUE(graph.XTick().isEmpty());
    EXPECT_EQ(graph.XTickLabel, oldLabels);
    // An out-of-range tick index returns 0.
    EXPECT_EQ(graph.XTick(-1), 0.0);

    // A logarithmic lower limit of 0 becomes the smallest positive value below the upper one.
    Graph log(nullptr);
    log.XScaleType(ScaleLog10);
    log.Plot({0.5, 3, 40}, {1, 2, 3}, QString());
    // The trace data 0.5, 3, 40 supply 0.5 as the smallest positive value below 100.
    log.SetLimits(0, 100, 1, 2);
    EXPECT_EQ(log.MinX(), 0.5);
    EXPECT_EQ(log.XTick().first(), 0.5);
    EXPECT_EQ(log.XTick().last(), 100);

    Graph none(nullptr);
    none.XScaleType(ScaleLog10);
    none.SetLimits(0, 100, 1, 2);
    // With no data, the lower limit becomes the upper one, 100, and no ticks follow.
    EXPECT_EQ(none.MinX(), 100);
    EXPECT_TRUE(none.XTick().isEmpty());
}

// ---- mapping

/// The worked example: a 221 × 121 graph at (0, 0), margins 20, x 0 .. 10, y 0 .. 100.
Graph* exampleGraph(Graph& graph)
{
    graph.Width(221);
    graph.Height(121);
    // The margins are set by hand because no Draw computes them here.
    graph.MarginLeft(20);
    graph.MarginTop(20);
    graph.MarginRight(20);
    graph.MarginBottom(20);
    graph.SetLimits(0, 10, 0, 100);
    return &graph;
}

TEST(GraphMappingTest, WorkedExample)
{
    Graph graph(nullptr);
    exampleGraph(graph);

    struct Case
    {
        double value;
        int pixel;
    };

    // 5 maps to 20 + 5 × 18 = 110; the box spans columns 20 to 200.
    for (const Case& c : {Case{5, 110}, Case{0, 20}, Case{10, 200}}) {
        EXPECT_EQ(graph.Value2PixelX(c.value), c.pixel) << c.value;
    }
    // 25 maps to 100 − 25 × 0.8 = 80; rows grow downward from y 0 at row 100.
    for (const Case& c : {Case{0, 100}, Case{100, 20}, Case{25, 80}}) {
        EXPECT_EQ(graph.Value2PixelY(c.value), c.pixel) << c.value;
    }
    EXPECT_DOUBLE_EQ(graph.Pixel2ValueX(110), 5);
    EXPECT_DOUBLE_EQ(graph.Pixel2ValueY(80), 25);
    // Values outside the limits map beyond the box.
    EXPECT_EQ(graph.Value2PixelX(-5), -70);
    EXPECT_EQ(graph.Value2PixelY(200), -60);
}

TEST(GraphMappingTest, LogarithmicRoundTrip)
{
    Graph graph(nullptr);
    exampleGraph(graph);
    graph.XScaleType(ScaleLog10);
    graph.SetLimits(1, 100, 0, 100);
    EXPECT_EQ(graph.Value2PixelX(1), 20);
    // 10 is halfway between 1 and 100 in log10, so it maps to the box middle, column 110.
    EXPECT_EQ(graph.Value2PixelX(10), 110);
    EXPECT_EQ(graph.Value2PixelX(100), 200);
    EXPECT_NEAR(graph.Pixel2ValueX(110), 10, 1e-9);
}

TEST(GraphMappingTest, DegenerateAxesClampToTheBoxEdge)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Graph graph(nullptr);
    exampleGraph(graph);

    // With equal limits every value maps to the left or bottom box edge, and every pixel maps back
    // to the limit.
    graph.SetLimits(3, 3, 7, 7);
    for (double v : {3.0, 5.0, -1.0}) {
        EXPECT_EQ(graph.Value2PixelX(v), 20) << v;
        EXPECT_EQ(graph.Value2PixelY(v), 100) << v;
    }
    EXPECT_EQ(graph.Pixel2ValueX(110), 3);
    EXPECT_EQ(graph.Pixel2ValueY(50), 7);

    graph.SetLimits(0, 10, 0, 100);
    // NaN maps to the left edge, while infinity and 1e300 map far outside the box, unclamped.
    EXPECT_EQ(graph.Value2PixelX(nan), 20);
    EXPECT_GT(graph.Value2PixelX(inf), 1000000);
    EXPECT_LT(graph.Value2PixelY(1e300), -1000000);

    graph.XScaleType(ScaleLog10);
    graph.YScaleType(ScaleLog10);
    graph.SetLimits(1, 100, 1, 100);
    // On log10 axes 0 and negative values map to the box edge.
    for (double v : {0.0, -4.0}) {
        EXPECT_EQ(graph.Value2PixelX(v), 20) << v;
        EXPECT_EQ(graph.Value2PixelY(v), 100) << v;
    }
    // A non-positive lower limit makes the log mapping degenerate: values go to the edge and
    // pixels map back to MinX, here 0.
    graph.MinX(0);
    graph.MinY(-1);
    EXPECT_EQ(graph.Value2PixelX(10), 20);
    EXPECT_EQ(graph.Value2PixelY(10), 100);
    EXPECT_EQ(graph.Pixel2ValueX(110), 0);
}

} // namespace
