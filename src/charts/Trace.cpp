/*
 * Parses a trace's style string into colour, line style, marker and width, and draws the trace
 * into a ChartGraphics using its graph's limits and pixel mapping. Draw walks the points in order
 * and skips any that land on the previous pixel. For each remaining point it draws the marker, the
 * stem from zero, and the segment from the previous point. Each segment is first clipped to the
 * limits box by FindEdgePoint, then DrawLine renders it in the dash pattern. Contains answers
 * hover hit tests on the same pixel positions, with at least three pixels of tolerance. The limits
 * are read at every call, so each redraw maps the points afresh.
 */
#include "charts/Trace.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "charts/ChartGraphics.h"
#include "charts/Graph.h"

namespace {

/// A wider pen than this is a typing slip, not a line anyone wants drawn.
constexpr int kMaxLineWidth = 1000;

// Splits on every single space, so two spaces in a row give an empty token, which matches no word
// and holds no number.
QStringList styleTokens(const QString& style)
{
    QStringList tokens = style.split(QLatin1Char(' '));
    for (QString& token : tokens) {
        token = token.trimmed();
    }
    return tokens;
}

// A whole-token match without regard to case: "Red" and "R" both name red, but "reddish" matches
// nothing.
bool tokenIs(const QString& token, const char* word)
{
    return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

/// The number at the start of a token, 0 when it starts with none.
double leadingNumber(const QString& token)
{
    // Accepts forms such as "2", "+1.5", ".5" and "3e1"; a lone "-" or "--" has no digit and gives
    // 0, so line-style tokens never read as widths.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const QRegularExpressionMatch match = number.match(token);
    return match.hasMatch() ? match.captured(0).toDouble() : 0.0;
}

int roundToInt(double value)
{
    return int(std::lround(value));
}

} // namespace

// Each property is parsed from the same string on its own, so "r -- 2 o" gives a red dashed
// width-2 line with circle markers; token order matters only when two tokens name the same
// property, and then the first wins.
Trace::Trace(Graph* graph, const QVector<double>& xValues, const QVector<double>& yValues, const QString& style)
    : x(xValues)
    , y(yValues)
    , LineColor(GetColor(style))
    , LineStyle(GetLineStyle(style))
    , MarkerStyle(GetMarkerStyle(style))
    , LineWidth(GetLineWidth(style))
    , mGraph(graph)
{
    // Detach now, so later changes to the caller's lists never reach the trace.
    x.detach();
    y.detach();
}

Trace::Trace(Graph* graph)
    : mGraph(graph)
{}

// The first token naming a line style wins; with none the line is solid, so only an explicit "n"
// or "none" hides it.
int Trace::GetLineStyle(const QString& style)
{
    for (const QString& token : styleTokens(style)) {
        if (token == QLatin1String("-") || tokenIs(token, "solid")) {
            return LineSolid;
        }
        if (token == QLatin1String(":") || tokenIs(token, "dotted")) {
            return LineDotted;
        }
        if (token == QLatin1String("-.") || tokenIs(token, "dashdot")) {
            return LineDashDot;
        }
        if (token == QLatin1String("--") || tokenIs(token, "dashed")) {
            return LineDashed;
        }
        if (tokenIs(token, "n") || tokenIs(token, "none")) {
            return LineNone;
        }
    }
    return LineSolid;
}

// Unlike the line, an unnamed marker is MarkerNone, so a plain style string draws a bare line; "x"
// is only ever a marker word.
int Trace::GetMarkerStyle(const QString& style)
{
    for (const QString& token : styleTokens(style)) {
        if (token == QLatin1String(".") || tokenIs(token, "point")) {
            return MarkerPoint;
        }
        if (tokenIs(token, "o") || tokenIs(token, "circle")) {
            return MarkerCircle;
        }
        if (tokenIs(token, "x")) {
            return MarkerX;
        }
        if (token == QLatin1String("+") || tokenIs(token, "plus")) {
            return MarkerPlus;
        }
        if (token == QLatin1String("*") || tokenIs(token, "star")) {
            return MarkerStar;
        }
        if (tokenIs(token, "s") || tokenIs(token, "square")) {
            return MarkerSquare;
        }
        if (tokenIs(token, "d") || tokenIs(token, "diamond")) {
            return MarkerDiamond;
        }
        if (tokenIs(token, "t") || tokenIs(token, "triangle")) {
            return MarkerTriangle;
        }
    }
    return MarkerNone;
}

// The first token that starts with a positive number sets the width: "2.6" gives 3, "5px" gives 5,
// and "0.4" rounds to 0 and is raised to 1. Zero and negative numbers are passed over, and with no
// number at all the width is 1.
int Trace::GetLineWidth(const QString& style)
{
    for (const QString& token : styleTokens(style)) {
        const double value = leadingNumber(token);
        if (value > 0) {
            // A fraction still asks for a visible line.
            return int(std::clamp(std::round(value), 1.0, double(kMaxLineWidth)));
        }
    }
    return 1;
}

// The first colour token wins; green, cyan and yellow use channel values below full intensity.
QColor Trace::GetColor(const QString& style)
{
    for (const QString& token : styleTokens(style)) {
        if (tokenIs(token, "b") || tokenIs(token, "blue")) {
            return QColor(0, 0, 255);
        }
        if (tokenIs(token, "g") || tokenIs(token, "green")) {
            return QColor(0, 204, 0);
        }
        if (tokenIs(token, "r") || tokenIs(token, "red")) {
            return QColor(255, 0, 0);
        }
        if (tokenIs(token, "c") || tokenIs(token, "cyan")) {
            return QColor(0, 204, 204);
        }
        if (tokenIs(token, "m") || tokenIs(token, "magenta")) {
            return QColor(255, 0, 255);
        }
        if (tokenIs(token, "y") || tokenIs(token, "yellow")) {
            return QColor(221, 221, 0);
        }
    }
    return QColor(0, 0, 0);
}

void Trace::Draw(ChartGraphics& g) const
{
    // A trace with neither line nor marker draws nothing, not even its stems.
    if (MarkerStyle == MarkerNone && LineStyle == LineNone) {
        return;
    }
    // A selected trace is drawn in light blue in place of its colour, two pixels wider than its
    // own width.
    if (Selected) {
        g.setForeColor(QColor(159, 207, 255));
        g.setPenSize(LineWidth + 2, LineWidth + 2);
    } else {
        g.setForeColor(LineColor);
        g.setPenSize(LineWidth, LineWidth);
    }
    // The pen is set before this check, so a trace without a graph still changes the pen but draws
    // nothing.
    if (mGraph == nullptr) {
        return;
    }
    const Graph& graph = *mGraph;
    const double minX = graph.MinX();
    const double maxX = graph.MaxX();
    const double minY = graph.MinY();
    const double maxY = graph.MaxY();
    // Limits are inclusive; points beyond any of them get no marker.
    auto outside = [&](double vx, double vy) { return vx < minX || vx > maxX || vy < minY || vy > maxY; };

    // Values past the end of the shorter of x and y are ignored.
    const int count = int(std::min(x.size(), y.size()));
    int previousPx = 0;
    int previousPy = 0;
    for (int i = 0; i < count; ++i) {
        const int px = graph.Value2PixelX(x[i]);
        const int py = graph.Value2PixelY(y[i]);
        // A point on the same pixel as the one before is skipped whole, marker, stem and segment
        // alike. The previous pixel is updated before the skip, so a run of points on one pixel
        // draws once.
        const bool samePixel = i > 0 && px == previousPx && py == previousPy;
        previousPx = px;
        previousPy = py;
        if (samePixel) {
            continue;
        }
        if (MarkerStyle != MarkerNone && !outside(x[i], y[i])) {
            DrawMarker(g, px, py);
        }
        // Stems run from y = 0 to the point with both ends clamped into the y limits; a stem
        // wholly above or below the box is dropped, and columns outside the x limits get none.
        if (Stem && minX <= x[i] && x[i] <= maxX) {
            const double base = 0.0;
            const double top = y[i];
            const bool bothBelow = base < minY && top < minY;
            const bool bothAbove = base > maxY && top > maxY;
            if (!bothBelow && !bothAbove) {
                DrawStem(g,
                         px,
                         graph.Value2PixelY(std::clamp(base, minY, maxY)),
                         graph.Value2PixelY(std::clamp(top, minY, maxY)));
            }
        }
        // The first point has no segment to join.
        if (i == 0 || LineStyle == LineNone) {
            continue;
        }
        double x0 = x[i - 1];
        double y0 = y[i - 1];
        double x1 = x[i];
        double y1 = y[i];
        // Two ends beyond the same edge cannot cross the box, so the segment is dropped before any
        // clipping arithmetic.
        const bool beyondSameEdge = (x0 < minX && x1 < minX) || (x0 > maxX && x1 > maxX) || (y0 < minY && y1 < minY) ||
                                    (y0 > maxY && y1 > maxY);
        if (beyondSameEdge) {
            continue;
        }
        const bool startOutside = outside(x0, y0);
        const bool endOutside = outside(x1, y1);
        // An outside start is moved to where the segment enters the box; a segment that passes
        // beside a corner has no entry and is dropped.
        if (startOutside && !FindEdgePoint(x0, y0, x1, y1, x0, y0)) {
            continue;
        }
        // This runs after the start clip, so a segment with both ends outside is cut at both
        // edges; its drawn direction is then reversed, which moves where a dash pattern begins.
        if (endOutside) {
            // Draw from the crossing near the outside end back towards the start.
            std::swap(x0, x1);
            std::swap(y0, y1);
            if (!FindEdgePoint(x0, y0, x1, y1, x0, y0)) {
                continue;
            }
        }
        DrawLine(g, graph.Value2PixelX(x0), graph.Value2PixelY(y0), graph.Value2PixelX(x1), graph.Value2PixelY(y1));
    }
}

// Example with limits 0 to 10 on both axes: from (-5, 0) to (5, 10) the slope k is 1 and c is 5.
// x0 is left of the box, so cx becomes 0 and cy 5, which is inside, giving (0, 5). When the
// crossing of the x edge falls outside the y range, the y edge is tried instead. A start already
// inside the box comes back unchanged.
bool Trace::FindEdgePoint(double x0, double y0, double x1, double y1, double& edgeX, double& edgeY) const
{
    const double minX = mGraph->MinX();
    const double maxX = mGraph->MaxX();
    const double minY = mGraph->MinY();
    const double maxY = mGraph->MaxY();
    auto withinX = [&](double v) { return minX <= v && v <= maxX; };
    auto withinY = [&](double v) { return minY <= v && v <= maxY; };

    double cx = x0;
    double cy = y0;
    if (x0 == x1) {
        // Vertical: no slope; it can only enter through the bottom or top edge.
        if (!withinX(x0)) {
            return false;
        }
        // Clamping y0 gives the row of the edge the segment enters through; whether that row lies
        // on the segment is checked below.
        cy = y0 < minY ? minY : (y0 > maxY ? maxY : y0);
    } else if (y0 == y1) {
        // Horizontal: a zero slope never meets the bottom or top edge.
        if (!withinY(y0)) {
            return false;
        }
        cx = x0 < minX ? minX : (x0 > maxX ? maxX : x0);
    } else {
        // The line through both points as y = k·x + c, used to move the crossing from one edge to
        // the other along it.
        const double k = (y1 - y0) / (x1 - x0);
        const double c = y0 - k * x0;
        if (x0 < minX || x0 > maxX) {
            cx = x0 < minX ? minX : maxX;
            cy = c + k * cx;
            if (cy < minY || cy > maxY) {
                cy = cy < minY ? minY : maxY;
                cx = (cy - c) / k;
                if (!withinX(cx)) {
                    return false;
                }
            }
        } else if (y0 < minY || y0 > maxY) {
            cy = y0 < minY ? minY : maxY;
            cx = (cy - c) / k;
            if (cx < minX || cx > maxX) {
                cx = cx < minX ? minX : maxX;
                cy = c + k * cx;
                if (!withinY(cy)) {
                    return false;
                }
            }
        }
    }
    // On the segment, ends included; the slack only absorbs the rounding of the crossing.
    const double slackX = 1e-9 * std::abs(x1 - x0);
    const double slackY = 1e-9 * std::abs(y1 - y0);
    if (cx < std::min(x0, x1) - slackX || cx > std::max(x0, x1) + slackX || cy < std::min(y0, y1) - slackY ||
        cy > std::max(y0, y1) + slackY) {
        return false;
    }
    edgeX = cx;
    edgeY = cy;
    return true;
}

void Trace::DrawLine(ChartGraphics& g, int x1, int y1, int x2, int y2) const
{
    // Both ends are shifted up and left by half the pen width, the same shift DrawMarker and
    // DrawStem apply to the lines they draw.
    const int h = g.penWidth() / 2;
    x1 -= h;
    y1 -= h;
    x2 -= h;
    y2 -= h;

    struct Mark
    {
        int from;
        int to;
    };

    int period = 0;
    QVector<Mark> marks;
    switch (LineStyle) {
    case LineSolid:
        g.drawLine(x1, y1, x2, y2);
        return;
    case LineDotted:
        period = LineWidth + 6;
        marks = {{0, 2}};
        break;
    case LineDashDot:
        period = LineWidth + 18;
        marks = {{0, 8}, {12, 14}};
        break;
    case LineDashed:
        period = LineWidth + 16;
        marks = {{0, 8}};
        break;
    default:
        return;
    }
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A segment no longer than one period is drawn solid, so short segments never vanish between
    // dashes.
    if (!(period < length) || period <= 0) {
        g.drawLine(x1, y1, x2, y2);
        return;
    }
    // Maps a distance t along the segment to the rounded pixel that far from (x1, y1).
    auto at = [&](double t) { return QPoint(roundToInt(x1 + t / length * dx), roundToInt(y1 + t / length * dy)); };
    // The period count is rounded: a dashed width-2 segment of length 100 has period 18 and
    // round(5.56) = 6 periods, so its dashes start at 0, 18, … 90 and each is 8 pixels long.
    const int periods = roundToInt(length / period);
    for (int i = 0; i < periods; ++i) {
        const double start = double(i) * period;
        for (const Mark& mark : marks) {
            const QPoint a = at(start + mark.from);
            const QPoint b = at(start + mark.to);
            g.drawLine(a.x(), a.y(), b.x(), b.y());
        }
    }
}

void Trace::DrawMarker(ChartGraphics& g, int px, int py) const
{
    // For the default size 7, h is 3, t is 2 and u is 4. The triangle's apex then sits 4 pixels
    // above the point and its base 2 below, which puts its centroid on the point.
    const int s = MarkerSize;
    const int h = s / 2;
    const int t = s / 3;
    const int u = (2 * s) / 3;
    // Only markers drawn with lines take the half-pen shift; filled shapes and ovals are placed at
    // the pixel as given.
    const bool lineDrawn = MarkerStyle == MarkerX || MarkerStyle == MarkerPlus || MarkerStyle == MarkerStar ||
                           (!MarkerSolid && (MarkerStyle == MarkerSquare || MarkerStyle == MarkerDiamond ||
                                             MarkerStyle == MarkerTriangle));
    if (lineDrawn) {
        px -= g.penWidth() / 2;
        py -= g.penWidth() / 2;
    }
    auto polygon = [&](const QVector<QPoint>& corners) {
        if (MarkerSolid) {
            g.fillPolygon(corners);
        } else {
            g.framePolygon(corners);
        }
    };
    switch (MarkerStyle) {
    case MarkerPoint:
        // The point marker is always 3 by 3 pixels, whatever MarkerSize is.
        g.fillOval(px - 1, py - 1, 3, 3);
        break;
    case MarkerCircle:
        if (MarkerSolid) {
            g.fillOval(px - h, py - h, s, s);
        } else {
            g.frameOval(px - h, py - h, s, s);
        }
        break;
    case MarkerX:
        g.drawLine(px - h, py - h, px + h, py + h);
        g.drawLine(px - h, py + h, px + h, py - h);
        break;
    case MarkerPlus:
        g.drawLine(px, py - h, px, py + h);
        g.drawLine(px - h, py, px + h, py);
        break;
    case MarkerStar:
        g.drawLine(px - h, py - h, px + h, py + h);
        g.drawLine(px - h, py + h, px + h, py - h);
        g.drawLine(px, py - h, px, py + h);
        g.drawLine(px - h, py, px + h, py);
        break;
    case MarkerSquare:
        polygon({QPoint(px - h, py - h), QPoint(px - h, py + h), QPoint(px + h, py + h), QPoint(px + h, py - h)});
        break;
    case MarkerDiamond:
        polygon({QPoint(px, py + h), QPoint(px + h, py), QPoint(px, py - h), QPoint(px - h, py)});
        break;
    case MarkerTriangle:
        polygon({QPoint(px, py - u), QPoint(px + h, py + t), QPoint(px - h, py + t)});
        break;
    default:
        break;
    }
}

void Trace::DrawStem(ChartGraphics& g, int px, int y1, int y2) const
{
    const int h = g.penWidth() / 2;
    g.drawLine(px - h, y1 - h, px - h, y2 - h);
}

// Hit tests use the unclipped pixel positions of every point: markers first, then segments, then
// stems, and the first hit answers.
bool Trace::Contains(double px, double py) const
{
    if (mGraph == nullptr) {
        return false;
    }
    const int count = int(std::min(x.size(), y.size()));
    QVector<QPoint> pixels(count);
    for (int k = 0; k < count; ++k) {
        pixels[k] = QPoint(mGraph->Value2PixelX(x[k]), mGraph->Value2PixelY(y[k]));
    }
    if (MarkerStyle != MarkerNone) {
        for (const QPoint& p : pixels) {
            if (MarkerContains(px, py, p.x(), p.y())) {
                return true;
            }
        }
    }
    if (LineStyle != LineNone) {
        for (int k = 0; k + 1 < count; ++k) {
            if (LineContains(px, py, pixels[k].x(), pixels[k].y(), pixels[k + 1].x(), pixels[k + 1].y())) {
                return true;
            }
        }
    }
    if (Stem) {
        // The stem base here is the pixel of y = 0 without clamping into the limits.
        const int base = mGraph->Value2PixelY(0.0);
        for (const QPoint& p : pixels) {
            if (LineContains(px, py, p.x(), base, p.x(), p.y())) {
                return true;
            }
        }
    }
    return false;
}

// Example: for the segment (0, 0) to (10, 0), the query (5, 2) is 2 pixels off the line and within
// 13 of both ends, so it is a hit. The query (14, 0) lies on the line but 14 from (0, 0), so it
// misses. A zero-length segment is never hit.
bool Trace::LineContains(double qx, double qy, double x1, double y1, double x2, double y2)
{
    const double length = std::hypot(x2 - x1, y2 - y1);
    if (length == 0.0) {
        return false;
    }
    // Perpendicular distance from the line through both ends: the cross product divided by the
    // length.
    const double distance = std::abs((x2 - x1) * (y1 - qy) - (y2 - y1) * (x1 - qx)) / length;
    if (!(distance < 3.0)) {
        return false;
    }
    return std::hypot(qx - x1, qy - y1) <= length + 3.0 && std::hypot(qx - x2, qy - y2) <= length + 3.0;
}

bool Trace::MarkerContains(double qx, double qy, double mx, double my) const
{
    // Each marker is tested as a square whose half-size is at least 3, so small markers stay easy
    // to hover.
    const int h = std::max(3, MarkerSize / 2);
    return std::abs(mx - qx) <= h && std::abs(my - qy) <= h;
}
