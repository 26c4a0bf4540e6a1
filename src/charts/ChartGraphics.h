#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPoint>
#include <QString>
#include <QVector>

class QImage;
class QPainter;

/// The drawing surface the charts draw on: a QPainter seen through the pen model the chart
/// layout is worked out for. A pen of w × h pixels hangs below and to the right of the pixel
/// it is drawn at (a 1-pixel pen covers exactly that pixel), rectangles are given as left,
/// top, width, height and framed inside, and texts are placed by the left end of their
/// baseline. Colour, pen, font and text size stay as set last.
class ChartGraphics final
{
public:
    /// Draws with \a painter onto a target of \a width × \a height pixels (not owned).
    ChartGraphics(QPainter& painter, int width, int height);

    int Width() const
    {
        return m_width;
    }

    int Height() const
    {
        return m_height;
    }

    void setForeColor(const QColor& color);

    QColor foreColor() const
    {
        return m_color;
    }

    /// Pen size in pixels; a value below 1 draws as 1.
    void setPenSize(int width, int height);

    int penWidth() const
    {
        return m_penWidth;
    }

    int penHeight() const
    {
        return m_penHeight;
    }

    void setFontName(const QString& name);
    /// Text size in pixels.
    void setTextSize(int size);

    /// Ascent of the current font in whole pixels.
    int ascent() const
    {
        return m_ascent;
    }

    /// Advance width of \a text in the current font, in (fractional) pixels.
    double textWidth(const QString& text) const;
    /// Height of \a text wrapped at \a wrapWidth pixels; an empty text counts one line.
    int textHeight(const QString& text, int wrapWidth) const;
    /// Draws \a text with the left end of its baseline at (x, baseline).
    void drawText(const QString& text, int x, int baseline);
    /// As above, shortened with "…" when it is wider than \a maxWidth.
    void drawText(const QString& text, int x, int baseline, int maxWidth);
    /// Draws \a text turned by \a radians about the middle of its baseline, which lies at (x, y).
    void drawTextShape(
        const QString& text, const QString& fontName, int size, double radians, const QColor& fill, int x, int y);

    /// A line swept by the pen from (x1, y1) to (x2, y2), both end pixels included.
    void drawLine(int x1, int y1, int x2, int y2);
    void fillRect(int left, int top, int width, int height);
    /// The outline of the rectangle, the pen lying inside it.
    void frameRect(int left, int top, int width, int height);
    void fillOval(int left, int top, int width, int height);
    void frameOval(int left, int top, int width, int height);
    /// Fills the polygon, its edges included.
    void fillPolygon(const QVector<QPoint>& corners);
    /// Draws the closed outline of the polygon with the pen.
    void framePolygon(const QVector<QPoint>& corners);
    /// Draws the \a source rectangle of \a image into the \a target rectangle.
    void drawImage(const QImage& image, const QRect& target, const QRect& source);
    void drawImage(const QImage& image, int left, int top);

private:
    void updateFont();

    QPainter& m_painter;
    int m_width;
    int m_height;
    QColor m_color = QColor(0, 0, 0);
    int m_penWidth = 1;
    int m_penHeight = 1;
    QString m_fontName;
    int m_textSize = 12;
    QFont m_font;
    QFontMetricsF m_metrics;
    int m_ascent = 0;
};
