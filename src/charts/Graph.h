#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

class ChartGraphics;
class Figure;
class Legend;
class Trace;

/// Scale types of a graph's axes.
enum : int
{
    ScaleLinear = 0,
    ScaleLog10 = 1,
};

/// One plot of a figure: its place, axis limits, ticks and margins, the look of its plot box
/// and texts, its traces (owned, in plotting order) and its legend. Nothing here draws or
/// asks for a redraw except Draw; the caller redraws the figure when it is done.
///
/// The mapping between values and pixels uses the margins of the most recent Draw.
class Graph final
{
public:
    /// A graph of \a figure (not owned; may be null) with the defaults of Initialize and a
    /// hidden legend.
    explicit Graph(Figure* figure);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    /// Plots y against 0, 1, 2, ... with the default style.
    ::Trace* Plot(const QVector<double>& yValues);
    /// Adds a trace styled by \a style and refits both axes; null (and nothing changes) when
    /// the lists differ in length. A trace whose style names no colour takes the next
    /// colour of the graph's cycle.
    ::Trace* Plot(const QVector<double>& xValues, const QVector<double>& yValues, const QString& style);
    /// Adds filled circles on stems, no line; the y range is widened to include 0.
    ::Trace* StemPlot(const QVector<double>& xValues, const QVector<double>& yValues);
    ::Trace* StemPlot(const QVector<double>& yValues);

    // Limits: a single set changes nothing else (no new ticks, no check of the order).
    double MinX() const
    {
        return mMinX;
    }

    void MinX(double value)
    {
        mMinX = value;
    }

    double MaxX() const
    {
        return mMaxX;
    }

    void MaxX(double value)
    {
        mMaxX = value;
    }

    double MinY() const
    {
        return mMinY;
    }

    void MinY(double value)
    {
        mMinY = value;
    }

    double MaxY() const
    {
        return mMaxY;
    }

    void MaxY(double value)
    {
        mMaxY = value;
    }

    /// MinX, MaxX, MinY, MaxY, as a new list.
    QVector<double> Limits() const;
    /// Takes exactly four values (minX, maxX, minY, maxY) and re-ticks; ignores other lists.
    void Limits(const QVector<double>& limits);
    /// Stores the four limits unchecked and re-ticks both axes.
    void SetLimits(double minX, double maxX, double minY, double maxY);

    /// Draws the graph; lays out the margins and records BoxDimensions first. Null draws
    /// nothing and changes nothing.
    void Draw(ChartGraphics* g);

    // The graph's area in the figure's pixels, set by the figure's layout.
    int Left() const
    {
        return mLeft;
    }

    void Left(int value)
    {
        mLeft = value;
    }

    int Top() const
    {
        return mTop;
    }

    void Top(int value)
    {
        mTop = value;
    }

    int Width() const
    {
        return mWidth;
    }

    void Width(int value)
    {
        mWidth = value;
    }

    int Height() const
    {
        return mHeight;
    }

    void Height(int value)
    {
        mHeight = value;
    }

    // Room between the area and the plot box; every Draw sets all four anew.
    int MarginLeft() const
    {
        return mMarginLeft;
    }

    void MarginLeft(int value)
    {
        mMarginLeft = value;
    }

    int MarginTop() const
    {
        return mMarginTop;
    }

    void MarginTop(int value)
    {
        mMarginTop = value;
    }

    int MarginRight() const
    {
        return mMarginRight;
    }

    void MarginRight(int value)
    {
        mMarginRight = value;
    }

    int MarginBottom() const
    {
        return mMarginBottom;
    }

    void MarginBottom(int value)
    {
        mMarginBottom = value;
    }

    /// Whether the pixel lies in the graph's area, all four edges included.
    bool Contains(int px, int py) const;
    /// Whether the pixel lies in the plot box of the last drawing, all edges included.
    bool BoxContains(int px, int py) const;

    /// Fits both axes' limits to the traces and ticks them.
    void AutoFit();
    void AutoFitX();
    void AutoFitY();
    /// New ticks from the current limits: 11 on a linear axis, decades on a logarithmic one.
    void AutoTick();
    void AutoTickX();
    void AutoTickY();

    const QVector<double>& XTick() const
    {
        return mXTick;
    }

    /// Installs the x ticks and rebuilds XTickLabel, one label per tick.
    void XTick(const QVector<double>& ticks);
    /// The x tick at \a index; 0.0 for a negative index or one past the end.
    double XTick(int index) const;

    const QVector<double>& YTick() const
    {
        return mYTick;
    }

    void YTick(const QVector<double>& ticks);
    double YTick(int index) const;

    /// Pixel column of an x value, rounded. Equal limits, a non-positive value or limit on a
    /// logarithmic axis map to the box's left edge; far values are kept in a drawable range.
    int Value2PixelX(double value) const;
    /// Pixel row of a y value; degenerate cases map to the box's bottom edge.
    int Value2PixelY(double value) const;
    /// The x value at a pixel column; the lower limit when the axis has no extent.
    double Pixel2ValueX(int pixel) const;
    double Pixel2ValueY(int pixel) const;

    /// The trace at \a index in plotting order, or null outside 0 .. TraceCount() - 1.
    ::Trace* Trace(int index) const;
    /// Position of the very trace in the list, or -1.
    int IndexOfTrace(const ::Trace* trace) const;

    int TraceCount() const
    {
        return int(mTraces.size());
    }

    /// The graph's own trace list.
    const std::vector<std::unique_ptr<::Trace>>& Traces() const
    {
        return mTraces;
    }

    /// The legend, or null after Initialize until ShowLegend is set.
    ::Legend* Legend() const
    {
        return mLegend.get();
    }

    /// Makes a legend when there is none, then shows or hides it.
    void ShowLegend(bool show);
    bool ShowLegend() const;

    /// Stores 0 or 1 (any other value stores ScaleLinear) and refits the axis.
    void XScaleType(int type);

    int XScaleType() const
    {
        return mXScaleType;
    }

    void YScaleType(int type);

    int YScaleType() const
    {
        return mYScaleType;
    }

    /// Drops the traces and the legend and restores the defaults of look and texts, then
    /// fits the empty graph. Place, margins, BoxDimensions and scale types stay.
    void Initialize();

    Figure* figure() const
    {
        return mFigure;
    }

    QStringList XTickLabel;
    QStringList YTickLabel;
    bool Grid = true;
    bool Box = true;
    QColor BoxColor = QColor(255, 255, 255);
    bool BoxFrame = true;
    QColor BoxFrameColor = QColor(0, 0, 0);
    QColor GridColor = QColor(192, 192, 192);
    int TickLabelSize = 12;
    int TitleSize = 18;
    int AxisLabelSize = 14;
    QString TextFont = QStringLiteral("Arial");
    QString XLabel;
    QString YLabel;
    QString Title;
    bool BoxSelected = false;
    bool GraphSelected = false;
    /// The plot box as last drawn: left, top, width, height.
    QVector<int> BoxDimensions = QVector<int>(4, 0);
    QColor TextColor = QColor(0, 0, 0);

private:
    void Cleanup();
    ::Trace* addTrace(std::unique_ptr<::Trace> trace);
    static double Log10(double value);
    static bool IsDecadeBoundary(double value);
    double SmallestXgt0() const;
    double SmallestYgt0() const;
    void fitAxis(bool xAxis);
    void tickAxis(bool xAxis);
    void installTicks(bool xAxis, const QVector<double>& ticks);

    double mMinX = -1;
    double mMaxX = 1;
    double mMinY = -1;
    double mMaxY = 1;
    QVector<QColor> mColors;
    int mLeft = 0;
    int mTop = 0;
    std::vector<std::unique_ptr<::Trace>> mTraces;
    int mWidth = 0;
    int mHeight = 0;
    Figure* mFigure = nullptr;
    int mMarginLeft = 0;
    int mMarginTop = 0;
    int mMarginRight = 0;
    int mMarginBottom = 0;
    QVector<double> mXTick;
    QVector<double> mYTick;
    int mYScaleType = ScaleLinear;
    std::unique_ptr<::Legend> mLegend;
    int mXScaleType = ScaleLinear;
};
