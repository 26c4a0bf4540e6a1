#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "ui/widgets/OpenEvent.h"

class QPainter;

/// An area the program draws itself: its backdrop picture at 0,0, then the Paint hook. While
/// the pointer is over an enabled canvas that has a mouse-over backdrop, that picture is drawn
/// instead. Takes no keyboard focus; its background shows through unless it paints it.
class Canvas : public QWidget, public OpenEvent
{
    Q_OBJECT

public:
    explicit Canvas(QWidget* parent = nullptr);

    const QImage& backdrop() const
    {
        return m_backdrop;
    }

    void setBackdrop(const QImage& picture);

    const QImage& mouseOverBackdrop() const
    {
        return m_mouseOver;
    }

    /// A null picture switches the hover face off.
    void setMouseOverBackdrop(const QImage& picture);

    /// True while the pointer is over the canvas.
    bool isMouseOver() const
    {
        return m_pointerInside;
    }

    /// The picture drawn now: the mouse-over backdrop while it applies, else the backdrop.
    const QImage& shownBackdrop() const;

    /// The designed "background erased before each paint": off makes the canvas opaque, so
    /// its Paint hook must cover every pixel.
    void setEraseBackground(bool erase);

    /// Member index within a control array; -1 for a single control.
    int index() const
    {
        return m_index;
    }

    void setIndex(int index)
    {
        m_index = index;
    }

    /// Draws over the backdrop; the painter's origin is the canvas's top-left.
    std::function<void(QPainter& g)> onPaint;
    /// Returns whether the canvas would follow the mouse (no drag event is bound anywhere).
    std::function<bool(int x, int y)> onMouseDown;
    /// Raised only while the canvas is enabled.
    std::function<void()> onMouseEnter;
    /// Raised whether the canvas is enabled or not.
    std::function<void()> onMouseExit;
    std::function<void(int x, int y)> onDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage m_backdrop;
    QImage m_mouseOver;
    bool m_pointerInside = false;
    int m_index = -1;
};
