#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <memory>

#include "charts/ChartGraphics.h"

/// A white picture with the charts' drawing surface on it; done() ends the drawing so the
/// pixels can be probed.
class ChartCanvas
{
public:
    ChartCanvas(int width, int height)
        : m_image(width, height, QImage::Format_RGB32)
    {
        m_image.fill(Qt::white);
        m_painter = std::make_unique<QPainter>(&m_image);
        m_graphics = std::make_unique<ChartGraphics>(*m_painter, width, height);
    }

    ChartGraphics& g()
    {
        return *m_graphics;
    }

    const QImage& done()
    {
        m_graphics.reset();
        m_painter.reset();
        return m_image;
    }

    QColor at(int x, int y)
    {
        return done().pixelColor(x, y);
    }

private:
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<ChartGraphics> m_graphics;
};

/// Number of pixels of exactly \a color inside \a area of \a image.
inline int countPixels(const QImage& image, const QColor& color, const QRect& area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            count += image.pixelColor(x, y) == color ? 1 : 0;
        }
    }
    return count;
}

/// Pixels darker than mid grey in every channel: text drawn in black, whatever the font's
/// smoothing leaves of its strokes.
inline int countDarkPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() < 110 && c.green() < 110 && c.blue() < 110 ? 1 : 0;
        }
    }
    return count;
}

inline int countPixels(const QImage& image, const QColor& color)
{
    return countPixels(image, color, image.rect());
}
