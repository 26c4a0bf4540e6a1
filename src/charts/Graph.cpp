/*
 * Owns a graph's traces, axis limits, ticks and labels, and draws them into its cell through
 * ChartGraphics. Adding a trace gives it the next palette colour when its line is black, then
 * refits both axes. Fitting picks rounded limits from the finite data and always rebuilds that
 * axis's ticks and labels; limits set by hand are kept and only re-ticked. The value-pixel maps
 * and box hit-test use the margins from the last Draw. Draw first derives margins from the texts
 * present, then paints the selection frame, title, box, grid, frame, ticks, labels, traces and
 * legend in that order.
 */
#include "charts/Graph.h"

#include <algorithm>
#include <cmath>

#include "charts/ChartGraphics.h"
#include "charts/Legend.h"
#include "charts/Trace.h"

namespace {

/// Pixels further out than this are all the same to drawing and hit-testing, and stay far
/// inside the int range.
constexpr double kFarPixel = 1 << 28;

// Light tint for the frame of a selected graph or box.
const QColor kSelectionColor(159, 207, 255);

int toPixel(double value, int edge)
{
    // NaN has no position, so it is put on the box edge passed in; other values are clamped to
    // ±2^28 before rounding, so infinities become far-off pixels.
    if (std::isnan(value)) {
        return edge;
    }
    return int(std::lround(std::clamp(value, -kFarPixel, kFarPixel)));
}

/// A tick's label: short, and free of the noise that the tick arithmetic leaves in the last
/// digits (0.1 * 3 shows as 0.3).
QString tickText(double value)
{
    // Zero is returned directly; other values get twelve significant digits, which cuts the
    // last-digit noise away.
    if (value == 0.0) {
        return QStringLiteral("0");
    }
    return QString::number(value, 'g', 12);
}

} // namespace

Graph::Graph(Figure* figure)
    : mFigure(figure)
{
    // The legend is made after Initialize, whose Cleanup frees any legend, so the new graph keeps
    // this one.
    Initialize();
    mLegend = std::make_unique<::Legend>(this);
}

Graph::~Graph() = default;

void Graph::Initialize()
{
    Cleanup();
    // Trace palette, taken in turn by addTrace.
    mColors = {QColor(0, 0, 255),
               QColor(0, 204, 0),
               QColor(255, 0, 0),
               QColor(0, 204, 204),
               QColor(255, 0, 255),
               QColor(221, 221, 0)};
    AxisLabelSize = 14;
    Box = true;
    BoxColor = QColor(255, 255, 255);
    BoxFrame = true;
    BoxFrameColor = QColor(0, 0, 0);
    BoxSelected = false;
    GraphSelected = false;
    Grid = true;
    GridColor = QColor(192, 192, 192);
    TextFont = QStringLiteral("Arial");
    TickLabelSize = 12;
    Title.clear();
    TitleSize = 18;
    XLabel.clear();
    YLabel.clear();
    TextColor = QColor(0, 0, 0);
    // Fitting the now-empty trace list sets the default limits, -1 to 1 on a linear axis.
    AutoFit();
}

void Graph::Cleanup()
{
    mLegend.reset();
    mTraces.clear();
}

::Trace* Graph::addTrace(std::unique_ptr<::Trace> trace)
{
    // Only a black line colour counts as unset. The nth trace added (counting from 0) takes
    // palette colour n mod 6, so the seventh wraps back to the first.
    if (trace->LineColor == QColor(0, 0, 0)) {
        trace->LineColor = mColors[int(mTraces.size() % mColors.size())];
    }
    mTraces.push_back(std::move(trace));
    // Each added trace refits both axes, replacing limits set earlier.
    AutoFit();
    return mTraces.back().get();
}

::Trace* Graph::Plot(const QVector<double>& yValues)
{
    // X runs 0, 1, 2, … over the positions of the values.
    QVector<double> xValues(yValues.size());
    for (int i = 0; i < xValues.size(); ++i) {
        xValues[i] = i;
    }
    return Plot(xValues, yValues, QString());
}

::Trace* Graph::Plot(const QVector<double>& xValues, const QVector<double>& yValues, const QString& style)
{
    // Lengths that differ add nothing and return null.
    if (xValues.size() != yValues.size()) {
        return nullptr;
    }
    return addTrace(std::make_unique<::Trace>(this, xValues, yValues, style));
}

::Trace* Graph::StemPlot(const QVector<double>& xValues, const QVector<double>& yValues)
{
    if (xValues.size() != yValues.size()) {
        return nullptr;
    }
    auto trace = std::make_unique<::Trace>(this, xValues, yValues, QStringLiteral("o n"));
    trace->Stem = true;
    trace->MarkerSolid = true;
    ::Trace* added = addTrace(std::move(trace));
    // The y limits are widened to include 0, and only the y ticks are rebuilt: data 3 to 7, fitted
    // to 3 to 7, becomes 0 to 7. Limits that already span 0 are left alone.
    if (mMaxY < 0 || mMinY > 0) {
        if (mMaxY < 0) {
            mMaxY = 0;
        }
        if (mMinY > 0) {
            mMinY = 0;
        }
        AutoTickY();
    }
    return added;
}

::Trace* Graph::StemPlot(const QVector<double>& yValues)
{
    QVector<double> xValues(yValues.size());
    for (int i = 0; i < xValues.size(); ++i) {
        xValues[i] = i;
    }
    return StemPlot(xValues, yValues);
}

QVector<double> Graph::Limits() const
{
    return {mMinX, mMaxX, mMinY, mMaxY};
}

void Graph::Limits(const QVector<double>& limits)
{
    // Anything but four values is ignored.
    if (limits.size() == 4) {
        SetLimits(limits[0], limits[1], limits[2], limits[3]);
    }
}

void Graph::SetLimits(double minX, double maxX, double minY, double maxY)
{
    mMinX = minX;
    mMaxX = maxX;
    mMinY = minY;
    mMaxY = maxY;
    // Hand-set limits are kept as given; only the ticks and labels follow them.
    AutoTick();
}

::Trace* Graph::Trace(int index) const
{
    if (index < 0 || index >= TraceCount()) {
        return nullptr;
    }
    return mTraces[size_t(index)].get();
}

int Graph::IndexOfTrace(const ::Trace* trace) const
{
    for (size_t i = 0; i < mTraces.size(); ++i) {
        if (mTraces[i].get() == trace) {
            return int(i);
        }
    }
    return -1;
}

void Graph::ShowLegend(bool show)
{
    if (!mLegend) {
        mLegend = std::make_unique<::Legend>(this);
    }
    mLegend->Visible = show;
}

bool Graph::ShowLegend() const
{
    // A graph whose legend was freed by Initialize reports no legend.
    return mLegend && mLegend->Visible;
}

void Graph::XScaleType(int type)
{
    // Any type other than the logarithmic one falls back to linear, and the axis is refitted for
    // the new scale.
    mXScaleType = (type == ScaleLog10) ? ScaleLog10 : ScaleLinear;
    AutoFitX();
}

void Graph::YScaleType(int type)
{
    mYScaleType = (type == ScaleLog10) ? ScaleLog10 : ScaleLinear;
    AutoFitY();
}

// ---- scales, fitting and ticks

double Graph::Log10(double value)
{
    // Kept in this form: the decade test's tolerance is there for its last-bit misses.
    return std::log(value) / std::log(10.0);
}

bool Graph::IsDecadeBoundary(double value)
{
    // Within 1e-6 of a whole exponent counts as a decade, so 1000 still counts when its computed
    // log misses 3 in the last bit.
    const double exponent = Log10(value);
    return std::abs(exponent - std::round(exponent)) < 0.000001;
}

double Graph::SmallestXgt0() const
{
    // With no positive value, the axis maximum comes back unchanged, positive or not; the callers
    // test for that.
    double smallest = mMaxX;
    for (const auto& trace : mTraces) {
        for (double value : trace->x) {
            if (value < smallest && value > 0) {
                smallest = value;
            }
        }
    }
    return smallest;
}

double Graph::SmallestYgt0() const
{
    double smallest = mMaxY;
    for (const auto& trace : mTraces) {
        for (double value : trace->y) {
            if (value < smallest && value > 0) {
                smallest = value;
            }
        }
    }
    return smallest;
}

void Graph::AutoFit()
{
    AutoFitX();
    AutoFitY();
}

void Graph::AutoFitX()
{
    fitAxis(true);
}

void Graph::AutoFitY()
{
    fitAxis(false);
}

void Graph::fitAxis(bool xAxis)
{
    double& low = xAxis ? mMinX : mMinY;
    double& high = xAxis ? mMaxX : mMaxY;
    const bool logarithmic = (xAxis ? mXScaleType : mYScaleType) == ScaleLog10;

    // Start from the first value there is: an empty first trace has none to offer.
    bool found = false;
    for (const auto& trace : mTraces) {
        for (double value : (xAxis ? trace->x : trace->y)) {
            // NaN and infinities are left out of the fit.
            if (!std::isfinite(value)) {
                continue;
            }
            if (!found) {
                low = high = value;
                found = true;
            } else if (value < low) {
                low = value;
            } else if (value > high) {
                high = value;
            }
        }
    }
    if (!found) {
        // With no finite value the axis gets a default span: 1 to 10 on a log axis, -1 to 1 on a
        // linear one.
        low = logarithmic ? 1 : -1;
        high = logarithmic ? 10 : 1;
        tickAxis(xAxis);
        return;
    }
    // A single distinct value on a linear axis is widened by 1 on each side, so 5 fits to 4 to 6.
    if (low == high && !logarithmic) {
        low -= 1;
        high += 1;
    }
    // The log fit starts from the smallest positive data value, since log limits must be above 0;
    // the linear branch does not use it.
    double smallest = xAxis ? SmallestXgt0() : SmallestYgt0();
    if (logarithmic) {
        if (!(0 < smallest)) {
            smallest = 1;
        }
        if (!(smallest < high)) {
            // When even the top is not above the smallest positive value, the top is set a decade
            // above that value.
            high = 10 * smallest;
        }
        // Limits snap outward to whole decades: data from 3 to 450 fit to 1 to 1000.
        low = std::pow(10.0, std::floor(Log10(smallest)));
        high = std::pow(10.0, std::ceil(Log10(high)));
    } else {
        // The rounding step is a tenth of the span's nearest power of ten: 2 to 87 (span 85) gives
        // step 10 and limits 0 to 90.
        const double step = std::pow(10.0, std::round(std::log(high - low) / std::log(10.0)) - 1);
        low = step * std::floor(low / step);
        high = step * std::ceil(high / step);
    }
    tickAxis(xAxis);
}

void Graph::AutoTick()
{
    AutoTickX();
    AutoTickY();
}

void Graph::AutoTickX()
{
    tickAxis(true);
}

void Graph::AutoTickY()
{
    tickAxis(false);
}

void Graph::tickAxis(bool xAxis)
{
    double& low = xAxis ? mMinX : mMinY;
    const double high = xAxis ? mMaxX : mMaxY;
    // The labels of the old ticks stay until new ticks are installed.
    (xAxis ? mXTick : mYTick).clear();

    if ((xAxis ? mXScaleType : mYScaleType) != ScaleLog10) {
        // Empty or reversed limits leave the axis with no ticks.
        if (!(low < high)) {
            return;
        }
        // Linear axes always get 11 evenly spaced ticks, both limits included: 0 to 90 gives 0, 9,
        // 18, …, 90.
        QVector<double> ticks(11);
        for (int i = 0; i <= 10; ++i) {
            ticks[i] = (i * (high - low)) / 10 + low;
        }
        installTicks(xAxis, ticks);
        return;
    }

    // A log axis cannot start at or below 0, so the smallest positive data value takes its place
    // and is stored back into the minimum.
    if (!(0 < low)) {
        low = xAxis ? SmallestXgt0() : SmallestYgt0();
    }
    // Without a usable positive range the axis keeps no ticks.
    if (!(0 < low) || !(low < high) || !std::isfinite(high)) {
        return;
    }
    // The y axis rounds its decades where the x axis takes floor and ceiling.
    const int first = int(xAxis ? std::floor(Log10(low)) : std::round(Log10(low)));
    const int last = int(xAxis ? std::ceil(Log10(high)) : std::round(Log10(high)));
    QVector<double> ticks;
    // Ticks at 1 to 9 times each decade from first up to last - 1, kept only inside the limits: an
    // x axis from 2 to 500 gets 2 to 9, then 10 to 90, then 100 to 500.
    for (int decade = first; decade < last; ++decade) {
        const double unit = std::pow(10.0, decade);
        for (int j = 1; j <= 9; ++j) {
            const double tick = j * unit;
            if (low <= tick && tick <= high) {
                ticks.append(tick);
            }
        }
    }
    // A decade top such as 1000 is never reached by the loop, which stops at 9 times the decade
    // below it, so it is appended once.
    if (IsDecadeBoundary(high) && (ticks.isEmpty() || ticks.last() != high)) {
        ticks.append(high);
    }
    installTicks(xAxis, ticks);
}

void Graph::installTicks(bool xAxis, const QVector<double>& ticks)
{
    QStringList& labels = xAxis ? XTickLabel : YTickLabel;
    (xAxis ? mXTick : mYTick) = ticks;
    labels.clear();
    // A long logarithmic axis labels only its decades.
    const bool decadesOnly = (xAxis ? mXScaleType : mYScaleType) == ScaleLog10 && ticks.size() - 1 > 10;
    for (double tick : ticks) {
        // For example, 1 to 1000 has 28 ticks, so only 1, 10, 100 and 1000 get text; the others
        // get empty labels, which keeps label indices in step with the ticks.
        labels.append(!decadesOnly || IsDecadeBoundary(tick) ? tickText(tick) : QString());
    }
}

// Ticks set by hand are labelled by the same rules, and the axis limits stay as they are.
void Graph::XTick(const QVector<double>& ticks)
{
    installTicks(true, ticks);
}

void Graph::YTick(const QVector<double>& ticks)
{
    installTicks(false, ticks);
}

double Graph::XTick(int index) const
{
    // Out-of-range indices read as 0.
    return (index < 0 || index >= mXTick.size()) ? 0.0 : mXTick[index];
}

double Graph::YTick(int index) const
{
    return (index < 0 || index >= mYTick.size()) ? 0.0 : mYTick[index];
}

// ---- mapping

int Graph::Value2PixelX(double value) const
{
    const int left = mLeft + mMarginLeft;
    // The box spans its width minus the margins minus one pixel, so the minimum maps to the box's
    // left pixel and the maximum to its right pixel.
    const double span = mWidth - mMarginLeft - mMarginRight - 1;
    double low = mMinX;
    double high = mMaxX;
    if (mXScaleType == ScaleLog10) {
        // On a log axis, zero, negatives and NaN sit on the left edge, and the mapping runs on the
        // logarithms.
        if (!(value > 0)) {
            return left;
        }
        low = Log10(mMinX);
        high = Log10(mMaxX);
        value = Log10(value);
    }
    // Degenerate limits (equal or not finite) put every value on the edge rather than dividing by
    // zero.
    if (!std::isfinite(low) || !std::isfinite(high) || low == high || std::isnan(value)) {
        return left;
    }
    const double scale = span / (high - low);
    // A box left of 100 with a span of 200 over 0 to 10 puts the value 5 at pixel 200.
    return toPixel(left + scale * (value - low), left);
}

int Graph::Value2PixelY(double value) const
{
    const double span = mHeight - mMarginTop - mMarginBottom - 1;
    // Y grows upward: the minimum maps to the box's bottom pixel, hence the negative scale.
    const int bottom = mTop + mMarginTop + int(span);
    double low = mMinY;
    double high = mMaxY;
    if (mYScaleType == ScaleLog10) {
        if (!(value > 0)) {
            return bottom;
        }
        low = Log10(mMinY);
        high = Log10(mMaxY);
        value = Log10(value);
    }
    if (!std::isfinite(low) || !std::isfinite(high) || low == high || std::isnan(value)) {
        return bottom;
    }
    const double scale = -span / (high - low);
    return toPixel(bottom + scale * (value - low), bottom);
}

double Graph::Pixel2ValueX(int pixel) const
{
    const double span = mWidth - mMarginLeft - mMarginRight - 1;
    const double distance = pixel - mMarginLeft - mLeft;
    const bool logarithmic = mXScaleType == ScaleLog10;
    const double low = logarithmic ? Log10(mMinX) : mMinX;
    const double high = logarithmic ? Log10(mMaxX) : mMaxX;
    const double scale = span / (high - low);
    // Equal or non-finite limits give back the axis minimum.
    if (!std::isfinite(low) || !std::isfinite(scale) || scale == 0.0) {
        return mMinX;
    }
    // The inverse of Value2PixelX, since this equals low + distance / scale: with box left 100,
    // span 200 and limits 0 to 10, pixel 200 gives 5.
    const double value = (distance + scale * low) / scale;
    return logarithmic ? std::pow(10.0, value) : value;
}

double Graph::Pixel2ValueY(int pixel) const
{
    const double span = mHeight - mMarginTop - mMarginBottom - 1;
    // Distance is measured from the box's bottom pixel, so pixels above it are negative, and the
    // negative scale turns them into values above the minimum.
    const double distance = pixel - (mMarginTop + mTop + span);
    const bool logarithmic = mYScaleType == ScaleLog10;
    const double low = logarithmic ? Log10(mMinY) : mMinY;
    const double high = logarithmic ? Log10(mMaxY) : mMaxY;
    const double scale = -span / (high - low);
    if (!std::isfinite(low) || !std::isfinite(scale) || scale == 0.0) {
        return mMinY;
    }
    const double value = (distance + scale * low) / scale;
    return logarithmic ? std::pow(10.0, value) : value;
}

// ---- hit-tests

bool Graph::Contains(int px, int py) const
{
    // Edges are inclusive, so a point on the border shared by two cells lies in both.
    return mLeft <= px && px <= mLeft + mWidth && mTop <= py && py <= mTop + mHeight;
}

bool Graph::BoxContains(int px, int py) const
{
    // Uses the margins worked out by the last Draw.
    return mLeft + mMarginLeft <= px && px <= mLeft + mWidth - mMarginRight && mTop + mMarginTop <= py &&
           py <= mTop + mHeight - mMarginBottom;
}

// ---- drawing

void Graph::Draw(ChartGraphics* g)
{
    if (g == nullptr) {
        return;
    }
    g->setFontName(TextFont);
    g->setPenSize(1, 1);

    // Margins restart at 20 pixels on each side and grow with the texts present; they are kept for
    // the mapping and hit-test methods.
    mMarginLeft = mMarginTop = mMarginRight = mMarginBottom = 20;
    if (!Title.isEmpty()) {
        g->setTextSize(TitleSize);
        // A title adds its ascent plus 10 at the top.
        mMarginTop += g->ascent() + 10;
    }
    g->setTextSize(AxisLabelSize);
    if (!XLabel.isEmpty()) {
        mMarginBottom += g->ascent() + 10;
    }
    if (!YLabel.isEmpty()) {
        mMarginLeft += g->ascent() + 10;
    }
    g->setTextSize(TickLabelSize);
    // More than one tick label adds a row of tick text below the box; y tick labels widen the left
    // margin by the widest label plus 4.
    if (XTickLabel.size() > 1) {
        mMarginBottom += g->ascent() + 3;
    }
    if (YTickLabel.size() > 1) {
        int widest = 0;
        for (const QString& label : YTickLabel) {
            widest = std::max(widest, int(g->textWidth(label)));
        }
        mMarginLeft += widest + 4;
    }

    const int boxLeft = mLeft + mMarginLeft;
    const int boxTop = mTop + mMarginTop;
    const int spanW = mWidth - mMarginLeft - mMarginRight - 1;
    const int spanH = mHeight - mMarginTop - mMarginBottom - 1;
    const int boxRight = boxLeft + spanW;
    const int boxBottom = boxTop + spanH;

    // The 3-pixel frame lies inside the graph's cell, under everything drawn after it.
    if (GraphSelected) {
        g->setForeColor(kSelectionColor);
        g->setPenSize(3, 3);
        g->frameRect(mLeft, mTop, mWidth, mHeight);
        g->setPenSize(1, 1);
    }

    g->setForeColor(TextColor);
    if (!Title.isEmpty()) {
        g->setTextSize(TitleSize);
        // The title is centred on the whole cell, with its baseline 10 pixels above the box.
        g->drawText(Title, int(mLeft + mWidth / 2.0 - g->textWidth(Title) / 2.0), boxTop - 10);
    }

    if (Box) {
        g->setForeColor(BoxColor);
        g->fillRect(boxLeft, boxTop, spanW + 1, spanH + 1);
    }
    // The box rectangle is recorded even when its fill is off.
    BoxDimensions = {boxLeft, boxTop, spanW + 1, spanH + 1};

    if (Grid) {
        g->setForeColor(GridColor);
        for (double tick : mXTick) {
            // Grid lines are drawn only strictly inside the limits; ticks that sit on a limit get
            // none.
            if (mMinX < tick && tick < mMaxX) {
                const int px = Value2PixelX(tick);
                g->drawLine(px, boxBottom, px, boxTop);
            }
        }
        for (double tick : mYTick) {
            if (mMinY < tick && tick < mMaxY) {
                const int py = Value2PixelY(tick);
                g->drawLine(boxLeft, py, boxRight, py);
            }
        }
    }

    if (BoxSelected) {
        g->setForeColor(kSelectionColor);
        g->setPenSize(3, 3);
        g->frameRect(boxLeft, boxTop, spanW + 1, spanH + 1);
        g->setPenSize(1, 1);
    } else if (BoxFrame) {
        g->setForeColor(BoxFrameColor);
        g->frameRect(boxLeft, boxTop, spanW + 1, spanH + 1);
    }

    g->setForeColor(BoxFrameColor);
    g->setTextSize(TickLabelSize);
    for (int i = 0; i < mXTick.size(); ++i) {
        const double tick = mXTick[i];
        // Ticks outside the limits are skipped; ticks on a limit get a label but no marks.
        if (tick < mMinX || tick > mMaxX) {
            continue;
        }
        const int px = Value2PixelX(tick);
        if (mMinX < tick && tick < mMaxX) {
            g->setForeColor(BoxFrameColor);
            // Marks 5 pixels long point inward from the bottom and top edges.
            g->drawLine(px, boxBottom, px, boxBottom - 5);
            g->drawLine(px, boxTop, px, boxTop + 5);
        }
        if (i < XTickLabel.size()) {
            g->setForeColor(TextColor);
            const QString& label = XTickLabel[i];
            // Each label is centred under its tick, with its baseline an ascent plus 3 below the
            // box bottom, the room the margin set aside.
            g->drawText(label, int(px - g->textWidth(label) / 2.0), boxBottom + g->ascent() + 3);
        }
    }
    for (int i = 0; i < mYTick.size(); ++i) {
        const double tick = mYTick[i];
        if (tick < mMinY || tick > mMaxY) {
            continue;
        }
        const int py = Value2PixelY(tick);
        if (mMinY < tick && tick < mMaxY) {
            g->setForeColor(BoxFrameColor);
            g->drawLine(boxLeft, py, boxLeft + 5, py);
            g->drawLine(boxRight, py, boxRight - 5, py);
        }
        if (i < YTickLabel.size()) {
            g->setForeColor(TextColor);
            const QString& label = YTickLabel[i];
            // Right-aligned 4 pixels left of the box, and lowered half an ascent so the text is
            // centred on the tick's height.
            g->drawText(label, int(boxLeft - g->textWidth(label) - 4), int(py + g->ascent() / 2.0));
        }
    }

    g->setForeColor(TextColor);
    g->setTextSize(AxisLabelSize);
    if (!XLabel.isEmpty()) {
        g->drawText(XLabel, int(boxLeft + spanW / 2.0 - g->textWidth(XLabel) / 2.0), mTop + mHeight - 20);
    }
    if (!YLabel.isEmpty()) {
        // Turned by -π/2, the y label reads bottom to top, centred on the box's height, with its
        // baseline half an ascent right of the 20-pixel margin.
        g->drawTextShape(YLabel,
                         TextFont,
                         AxisLabelSize,
                         -1.5707963268,
                         TextColor,
                         int(mLeft + 20 + g->ascent() / 2.0),
                         int(boxBottom - spanH / 2.0));
    }

    // Traces and then the legend are drawn last, over the box, grid and ticks.
    for (const auto& trace : mTraces) {
        trace->Draw(*g);
    }
    // A legend is drawn only while one exists; Initialize frees it, and ShowLegend makes a new
    // one.
    if (mLegend) {
        mLegend->Draw(g);
    }
}
