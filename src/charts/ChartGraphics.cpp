/*
 * Implements the chart pen model on a QPainter, drawing every shape in the colour set last. A pen
 * wider than one pixel is emulated by filled rectangles or a filled hull rather than a stroked Qt
 * pen, so thick lines cover exactly the pixels the layout expects. Changes to font name or size
 * rebuild the font, its fractional metrics and its whole-pixel ascent once, through updateFont, so
 * measuring inside drawing loops stays cheap. Of the fills, only fillPolygon also strokes a
 * hairline outline.
 */
#include "charts/ChartGraphics.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <climits>

namespace {

/// Convex hull of a few points (monotone chain), in drawing order.
QPolygonF convexHull(QVector<QPointF> points)
{
    // Orders by x, then y, as the monotone chain needs.
    std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    auto cross = [](const QPointF& o, const QPointF& a, const QPointF& b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    // Both chains together never hold more than twice the points.
    QVector<QPointF> hull(points.size() * 2);
    int k = 0;
    for (int i = 0; i < points.size(); ++i) {
        // A turn that is not strictly counter-clockwise (cross ≤ 0) drops the middle point, so
        // collinear points are left out of the hull.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) {
            --k;
        }
        hull[k++] = points[i];
    }
    // Upper chain, walking back from the second-to-last point; lower = k + 1 keeps the finished
    // lower chain from being popped.
    for (int i = int(points.size()) - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) {
            --k;
        }
        hull[k++] = points[i];
    }
    // The last point written repeats the first one and is dropped; with fewer than two points k -
    // 1 is at most 0 and the hull is empty.
    hull.resize(std::max(0, k - 1));
    return QPolygonF(hull);
}

} // namespace

ChartGraphics::ChartGraphics(QPainter& painter, int width, int height)
    : m_painter(painter)
    , m_width(width)
    , m_height(height)
    , m_metrics(QFont())
{
    // Chart geometry is in whole pixels: shapes are drawn aliased, texts stay smooth.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Builds the font from the member defaults (12 pixels), so metrics and ascent are valid before
    // any set call.
    updateFont();
}

void ChartGraphics::setForeColor(const QColor& color)
{
    m_color = color;
}

void ChartGraphics::setPenSize(int width, int height)
{
    m_penWidth = width;
    m_penHeight = height;
}

void ChartGraphics::setFontName(const QString& name)
{
    // Rebuilding only on a real change keeps the repeated set calls in Graph::Draw from recreating
    // font and metrics each time.
    if (name != m_fontName) {
        m_fontName = name;
        updateFont();
    }
}

void ChartGraphics::setTextSize(int size)
{
    if (size != m_textSize) {
        m_textSize = size;
        updateFont();
    }
}

void ChartGraphics::updateFont()
{
    m_font = QFont(m_fontName);
    m_font.setStyleHint(QFont::SansSerif);
    // Sizes below 1 pixel are drawn at 1.
    m_font.setPixelSize(std::max(1, m_textSize));
    m_metrics = QFontMetricsF(m_font);
    // The ascent comes from the integer metrics, so margins worked out from it stay whole pixels.
    m_ascent = QFontMetrics(m_font).ascent();
}

double ChartGraphics::textWidth(const QString& text) const
{
    return m_metrics.horizontalAdvance(text);
}

int ChartGraphics::textHeight(const QString& text, int wrapWidth) const
{
    const QFontMetrics metrics(m_font);
    if (text.isEmpty()) {
        return metrics.height();
    }
    // The rectangle only bounds the wrap: its width is at least 1 and its height too large to
    // clip, so the result is the height of all wrapped lines.
    const QRect bounds = metrics.boundingRect(
        QRect(0, 0, std::max(1, wrapWidth), INT_MAX / 4), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return bounds.height();
}

void ChartGraphics::drawText(const QString& text, int x, int baseline)
{
    m_painter.setFont(m_font);
    m_painter.setPen(m_color);
    m_painter.drawText(QPointF(x, baseline), text);
}

void ChartGraphics::drawText(const QString& text, int x, int baseline, int maxWidth)
{
    // A text that fits is drawn unchanged; a negative maxWidth is treated as 0.
    const QString shown = textWidth(text) > maxWidth
                              ? QFontMetrics(m_font).elidedText(text, Qt::ElideRight, std::max(0, maxWidth))
                              : text;
    drawText(shown, x, baseline);
}

void ChartGraphics::drawTextShape(
    const QString& text, const QString& fontName, int size, double radians, const QColor& fill, int x, int y)
{
    QFont font(fontName);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, size));
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    m_painter.save();
    m_painter.setFont(font);
    m_painter.setPen(fill);
    m_painter.translate(x, y);
    // QPainter rotates in degrees, so the radians are converted; with y growing downward a
    // positive angle turns clockwise on screen.
    m_painter.rotate(radians * 180.0 / 3.14159265358979323846);
    // Starting half the advance to the left puts the middle of the baseline at (x, y) after the
    // rotation.
    m_painter.drawText(QPointF(-width / 2.0, 0.0), text);
    m_painter.restore();
}

void ChartGraphics::drawLine(int x1, int y1, int x2, int y2)
{
    // Pen sizes below 1 count as 1.
    const int w = std::max(1, m_penWidth);
    const int h = std::max(1, m_penHeight);
    if (w == 1 && h == 1) {
        // Width 0 gives Qt's one-pixel cosmetic pen.
        QPen pen(m_color, 0);
        pen.setCapStyle(Qt::SquareCap);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        if (x1 == x2 && y1 == y2) {
            // A zero-length line is drawn as a single pixel.
            m_painter.drawPoint(x1, y1);
        } else {
            m_painter.drawLine(x1, y1, x2, y2);
        }
        return;
    }
    // A horizontal or vertical thick line is one rectangle. For example, (10, 5) to (20, 5) with a
    // 3 × 2 pen fills left 10, top 5, width 13, height 2, so the pen hangs below and to the right
    // of both ends.
    if (x1 == x2 || y1 == y2) {
        fillRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + w, std::abs(y2 - y1) + h);
        return;
    }
    // The area swept by the pen's rectangle along the line.
    const QPolygonF swept = convexHull({QPointF(x1, y1),
                                        QPointF(x1 + w, y1),
                                        QPointF(x1, y1 + h),
                                        QPointF(x1 + w, y1 + h),
                                        QPointF(x2, y2),
                                        QPointF(x2 + w, y2),
                                        QPointF(x2, y2 + h),
                                        QPointF(x2 + w, y2 + h)});
    // The hull is filled without an outline, so no pixel outside the swept area is touched.
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_color);
    m_painter.drawPolygon(swept);
}

void ChartGraphics::fillRect(int left, int top, int width, int height)
{
    // Zero or negative sizes draw nothing.
    if (width > 0 && height > 0) {
        m_painter.fillRect(QRect(left, top, width, height), m_color);
    }
}

void ChartGraphics::frameRect(int left, int top, int width, int height)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    // The pen is capped at the rectangle's own size, so a small rectangle is filled solid rather
    // than drawn past its far edge.
    const int w = std::min(std::max(1, m_penWidth), width);
    const int h = std::min(std::max(1, m_penHeight), height);
    // Top, bottom, left and right bands; the corners are covered twice in the same colour.
    fillRect(left, top, width, h);
    fillRect(left, top + height - h, width, h);
    fillRect(left, top, w, height);
    fillRect(left + width - w, top, w, height);
}

void ChartGraphics::fillOval(int left, int top, int width, int height)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_color);
    m_painter.drawEllipse(QRectF(left, top, width, height));
}

void ChartGraphics::frameOval(int left, int top, int width, int height)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    const int w = std::max(1, m_penWidth);
    m_painter.setBrush(Qt::NoBrush);
    if (w == 1) {
        m_painter.setPen(QPen(m_color, 0));
        // Shrinking by one pixel makes the ellipse end on the last column and row inside the given
        // size.
        m_painter.drawEllipse(QRect(left, top, width - 1, height - 1));
        return;
    }
    // A wide pen runs inside the oval's rectangle, as a framed rectangle's does.
    m_painter.setPen(QPen(m_color, w));
    // The pen is centred on the path, so insetting by half its width keeps the outer edge on the
    // rectangle: width 40 with pen 4 gives an ellipse 36 wide at offset 2, whose stroke reaches
    // from 0 to 40.
    m_painter.drawEllipse(QRectF(left + w / 2.0, top + w / 2.0, width - w, height - w));
}

void ChartGraphics::fillPolygon(const QVector<QPoint>& corners)
{
    // Unlike fillOval, this adds a hairline pen in the fill colour, which draws the boundary
    // pixels.
    m_painter.setPen(QPen(m_color, 0));
    m_painter.setBrush(m_color);
    m_painter.drawPolygon(corners.constData(), int(corners.size()));
}

void ChartGraphics::framePolygon(const QVector<QPoint>& corners)
{
    // Each corner joins the next and the last wraps back to the first. An empty list draws
    // nothing, and a single corner draws one pen-sized dot.
    for (int i = 0; i < corners.size(); ++i) {
        const QPoint& a = corners[i];
        const QPoint& b = corners[(i + 1) % corners.size()];
        drawLine(a.x(), a.y(), b.x(), b.y());
    }
}

void ChartGraphics::drawImage(const QImage& image, const QRect& target, const QRect& source)
{
    m_painter.drawImage(target, image, source);
}

void ChartGraphics::drawImage(const QImage& image, int left, int top)
{
    m_painter.drawImage(QPoint(left, top), image);
}
