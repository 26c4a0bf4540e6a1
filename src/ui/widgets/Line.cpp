/*
 * Draws a straight line whose end points are in parent coordinates. Each setter stores its value
 * and schedules a repaint, and paintEvent shifts the line by the widget's position.
 */
#include "ui/widgets/Line.h"

#include <QPainter>

Line::Line(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::setEndPoints(const QLine& line)
{
    m_line = line;
    update();
}

void Line::setLineColor(const QColor& color)
{
    m_color = color;
    update();
}

void Line::setLineWidth(int width)
{
    m_width = width;
    update();
}

void Line::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(m_color, m_width));
    painter.drawLine(m_line.translated(-pos()));
}
