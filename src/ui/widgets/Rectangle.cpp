/*
 * Paints a fill colour over the whole widget and, while the border width is positive, a border
 * inside its edges. Each setter repaints, and left clicks go to onMouseDown.
 */
#include "ui/widgets/Rectangle.h"

#include <QMouseEvent>
#include <QPainter>

Rectangle::Rectangle(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Rectangle::setFillColor(const QColor& color)
{
    m_fill = color;
    update();
}

void Rectangle::setBorderColor(const QColor& color)
{
    m_border = color;
    update();
}

void Rectangle::setBorderWidth(int width)
{
    m_borderWidth = width;
    update();
}

void Rectangle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_fill);
    if (m_borderWidth > 0) {
        // The border is four strips laid inside the widget's rectangle, so it takes room from the
        // fill instead of adding to the size.
        const int w = m_borderWidth;
        painter.fillRect(QRect(0, 0, width(), w), m_border);
        painter.fillRect(QRect(0, height() - w, width(), w), m_border);
        painter.fillRect(QRect(0, 0, w, height()), m_border);
        painter.fillRect(QRect(width() - w, 0, w, height()), m_border);
    }
}

void Rectangle::mousePressEvent(QMouseEvent* event)
{
    if (onMouseDown && event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        onMouseDown(at.x(), at.y());
        event->accept();
        return;
    }
    // Other buttons, and every press while no hook is set, go on to QWidget.
    QWidget::mousePressEvent(event);
}
