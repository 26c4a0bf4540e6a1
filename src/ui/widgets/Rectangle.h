#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

/// A filled rectangle with a border.
class Rectangle : public QWidget
{
    Q_OBJECT

public:
    explicit Rectangle(QWidget* parent = nullptr);

    QColor fillColor() const
    {
        return m_fill;
    }

    void setFillColor(const QColor& color);

    QColor borderColor() const
    {
        return m_border;
    }

    void setBorderColor(const QColor& color);

    int borderWidth() const
    {
        return m_borderWidth;
    }

    void setBorderWidth(int width);

    /// x and y of the click in the rectangle's own pixels; the result is ignored.
    std::function<bool(int x, int y)> onMouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_fill = QColor(255, 255, 255);
    QColor m_border = QColor(0, 0, 0);
    int m_borderWidth = 1;
};
