#pragma once

#include <QColor>
#include <QLine>
#include <QWidget>

/// A straight line between two end points given in the coordinates of its container, drawn
/// inside the line's own bounds (what lies outside them is clipped).
class Line : public QWidget
{
    Q_OBJECT

public:
    explicit Line(QWidget* parent = nullptr);

    QLine endPoints() const
    {
        return m_line;
    }

    void setEndPoints(const QLine& line);

    QColor lineColor() const
    {
        return m_color;
    }

    void setLineColor(const QColor& color);

    int lineWidth() const
    {
        return m_width;
    }

    void setLineWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLine m_line;
    QColor m_color = QColor(0, 0, 0);
    int m_width = 1;
};
