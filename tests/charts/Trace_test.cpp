/*
 * Checks how a Trace reads its style text into line style, marker style, width and colour, using a
 * table of style texts run as parameterised cases. Two more tests check that the graph-only
 * constructor has defaults of its own, and that a trace keeps copies of the lists it was given.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "charts/Graph.h"
#include "charts/Trace.h"

namespace {

struct StyleCase
{
    const char* style;
    int lineStyle;
    int markerStyle;
    int width;
    QColor color;
};

// Lets gtest name each parameter by its style text instead of by its raw bytes.
void PrintTo(const StyleCase& c, std::ostream* out)
{
    *out << '"' << c.style << '"';
}

class TraceStyleTest : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(TraceStyleTest, ReadsTheStyleText)
{
    const StyleCase& c = GetParam();
    // No graph is given; only the style text is read.
    const Trace trace(nullptr, {1, 2}, {3, 4}, QString::fromUtf8(c.style));
    EXPECT_EQ(trace.LineStyle, c.lineStyle) << c.style;
    EXPECT_EQ(trace.MarkerStyle, c.markerStyle) << c.style;
    EXPECT_EQ(trace.LineWidth, c.width) << c.style;
    EXPECT_EQ(trace.LineColor, c.color) << c.style;
}

// Black is what a style with no colour token is expected to leave.
const QColor kNone(0, 0, 0);
const QColor kTraceRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// Tokens are split on whitespace, and names match in any letter case. "ro" is one token that
// matches nothing, so it sets nothing. For the width, "0 -2 3" skips 0 and -2 to take 3, "2px"
// gives 2, "0.4" leaves the default 1, and "1e12" is expected to come out as 1000.
INSTANTIATE_TEST_SUITE_P(Grammar,
                         TraceStyleTest,
                         ::testing::Values(StyleCase{"", LineSolid, MarkerNone, 1, kNone},
                                           StyleCase{"r o --", LineDashed, MarkerCircle, 1, kTraceRed},
                                           StyleCase{"2 b", LineSolid, MarkerNone, 2, kBlue},
                                           StyleCase{"o n", LineNone, MarkerCircle, 1, kNone},
                                           StyleCase{"RED", LineSolid, MarkerNone, 1, kTraceRed},
                                           StyleCase{"rEd", LineSolid, MarkerNone, 1, kTraceRed},
                                           StyleCase{"tRiAnGlE", LineSolid, MarkerTriangle, 1, kNone},
                                           StyleCase{"T", LineSolid, MarkerTriangle, 1, kNone},
                                           StyleCase{"X", LineSolid, MarkerX, 1, kNone},
                                           StyleCase{"x", LineSolid, MarkerX, 1, kNone},
                                           // The first token of a property wins.
                                           StyleCase{"r b", LineSolid, MarkerNone, 1, kTraceRed},
                                           StyleCase{"-- -", LineDashed, MarkerNone, 1, kNone},
                                           StyleCase{"o s", LineSolid, MarkerCircle, 1, kNone},
                                           // Tokens are taken whole.
                                           StyleCase{"-", LineSolid, MarkerNone, 1, kNone},
                                           StyleCase{"-.", LineDashDot, MarkerNone, 1, kNone},
                                           StyleCase{":", LineDotted, MarkerNone, 1, kNone},
                                           StyleCase{".", LineSolid, MarkerPoint, 1, kNone},
                                           StyleCase{"dotted * yellow", LineDotted, MarkerStar, 1, QColor(221, 221, 0)},
                                           StyleCase{"0 -2 3", LineSolid, MarkerNone, 3, kNone},
                                           StyleCase{"r  o", LineSolid, MarkerCircle, 1, kTraceRed},
                                           StyleCase{"ro", LineSolid, MarkerNone, 1, kNone},
                                           StyleCase{"2px g", LineSolid, MarkerNone, 2, QColor(0, 204, 0)},
                                           StyleCase{"0.4", LineSolid, MarkerNone, 1, kNone},
                                           StyleCase{"1e12", LineSolid, MarkerNone, 1000, kNone}));

// Unlike the empty style text, which gives marker none and width 1, this constructor gives marker
// point and width 0, along with size 7 and no flags set.
TEST(TraceTest, GraphOnlyConstructorDiffersFromTheEmptyStyle)
{
    const Trace trace(nullptr);
    EXPECT_EQ(trace.LineStyle, LineSolid);
    EXPECT_EQ(trace.MarkerStyle, MarkerPoint);
    EXPECT_EQ(trace.LineWidth, 0);
    EXPECT_EQ(trace.LineColor, kNone);
    EXPECT_EQ(trace.MarkerSize, 7);
    EXPECT_TRUE(trace.x.isEmpty());
    EXPECT_FALSE(trace.Selected || trace.MarkerSolid || trace.Stem);
}

TEST(TraceTest, KeepsItsOwnCopiesOfTheValues)
{
    QVector<double> xs{1, 2, 3};
    QVector<double> ys{4, 5, 6};
    const Trace trace(nullptr, xs, ys, QString());
    // Changing and growing the caller's lists after construction must leave the trace's values as
    // they were.
    xs[0] = 100;
    ys.append(7);
    EXPECT_EQ(trace.x, (QVector<double>{1, 2, 3}));
    EXPECT_EQ(trace.y, (QVector<double>{4, 5, 6}));
}

} // namespace
