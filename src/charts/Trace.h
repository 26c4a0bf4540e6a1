#pragma once

#include <QColor>
#include <QString>
#include <QVector>

class ChartGraphics;
class Graph;

/// Line style values of a trace.
enum : int
{
    LineSolid = 0,
    LineDotted = 1,
    LineDashDot = 2,
    LineDashed = 3,
    LineNone = 4,
};

/// Marker style values of a trace.
enum : int
{
    MarkerPoint = 0,
    MarkerCircle = 1,
    MarkerX = 2,
    MarkerPlus = 3,
    MarkerStar = 4,
    MarkerSquare = 5,
    MarkerDiamond = 6,
    MarkerTriangle = 7,
    MarkerNone = 8,
};

/// One data series of a graph: its own copies of the x and y values and how they are drawn.
/// Made by Graph::Plot and Graph::StemPlot, owned by the graph; the public fields may be
/// changed at any time and show at the next drawing.
class Trace final
{
public:
    /// A trace of \a graph (not owned) with copies of the values, styled by \a style: tokens
    /// separated by single spaces naming the line style, the marker, the width and the colour.
    Trace(Graph* graph, const QVector<double>& xValues, const QVector<double>& yValues, const QString& style);
    /// A trace of \a graph without points: solid line, point marker, width 0, colour black.
    explicit Trace(Graph* graph);

    /// Draws markers, stems and the line segments clipped to the graph's limits.
    void Draw(ChartGraphics& g) const;
    /// Whether the pixel lies on a marker, a segment or a stem of the trace as drawn.
    bool Contains(double px, double py) const;
    /// The trace's marker centred on the pixel, in the current colour and pen.
    void DrawMarker(ChartGraphics& g, int px, int py) const;
    /// One segment in the trace's line style, in the current colour and pen; the dash
    /// pattern starts afresh at (x1, y1).
    void DrawLine(ChartGraphics& g, int x1, int y1, int x2, int y2) const;
    /// A vertical stem at column \a px from row \a y1 to row \a y2.
    void DrawStem(ChartGraphics& g, int px, int y1, int y2) const;

    Graph* graph() const
    {
        return mGraph;
    }

    QVector<double> x;
    QVector<double> y;
    QColor LineColor = QColor(0, 0, 0);
    int LineStyle = LineSolid;
    int MarkerStyle = MarkerPoint;
    /// Pen width in pixels of line, markers and stems; also lengthens the dash patterns.
    int LineWidth = 0;
    /// Width and height of a marker in pixels.
    int MarkerSize = 7;
    bool Selected = false;
    /// The trace's text in the legend.
    QString DisplayName;
    bool MarkerSolid = false;
    bool Stem = false;

    static int GetLineStyle(const QString& style);
    static int GetMarkerStyle(const QString& style);
    static int GetLineWidth(const QString& style);
    /// Black when the style names no colour.
    static QColor GetColor(const QString& style);

private:
    /// Where the segment from the outside end (x0, y0) towards (x1, y1) enters the graph's
    /// limits box; false when it does not reach it.
    bool FindEdgePoint(double x0, double y0, double x1, double y1, double& edgeX, double& edgeY) const;
    static bool LineContains(double qx, double qy, double x1, double y1, double x2, double y2);
    bool MarkerContains(double qx, double qy, double mx, double my) const;

    Graph* mGraph = nullptr;
};
