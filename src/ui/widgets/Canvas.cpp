/*
 * Shows a backdrop picture, then lets the onPaint hook draw over it, and passes mouse presses,
 * double clicks, entering and leaving to hooks. Enter and leave set m_pointerInside. shownBackdrop
 * reads it to choose the hover picture, and the repaint decisions read it too.
 */
#include "ui/widgets/Canvas.h"

#include <QMouseEvent>
#include <QPainter>

Canvas::Canvas(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::setBackdrop(const QImage& picture)
{
    // Equal cache keys mean the same image data, so the assignment and the repaint are skipped.
    if (picture.cacheKey() == m_backdrop.cacheKey()) {
        return;
    }
    m_backdrop = picture;
    update();
}

void Canvas::setMouseOverBackdrop(const QImage& picture)
{
    m_mouseOver = picture;
    // Only a hover face that is showing now needs a redraw; otherwise the picture waits for the
    // next enter.
    if (m_pointerInside) {
        update();
    }
}

const QImage& Canvas::shownBackdrop() const
{
    if (m_pointerInside && isEnabled() && !m_mouseOver.isNull()) {
        return m_mouseOver;
    }
    return m_backdrop;
}

void Canvas::setEraseBackground(bool erase)
{
    setAttribute(Qt::WA_OpaquePaintEvent, !erase);
}

void Canvas::paintEvent(QPaintEvent*)
{
    const QImage& picture = shownBackdrop();
    // With no picture and no hook, nothing is drawn and no painter is made.
    if (picture.isNull() && !onPaint) {
        return;
    }
    QPainter painter(this);
    if (!picture.isNull()) {
        painter.drawImage(QPoint(0, 0), picture);
    }
    if (onPaint) {
        onPaint(painter);
    }
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    // Only left presses reach the hook, and its bool result is not used here. Other buttons, or a
    // canvas without the hook, fall through to QWidget.
    if (onMouseDown && event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        onMouseDown(at.x(), at.y());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Canvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (onDoubleClick && event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        onDoubleClick(at.x(), at.y());
        event->accept();
        return;
    }
    // Without a double-click hook the second click counts as another press.
    mousePressEvent(event);
}

void Canvas::enterEvent(QEnterEvent* event)
{
    m_pointerInside = true;
    if (!m_mouseOver.isNull()) {
        update();
    }
    if (onMouseEnter && isEnabled()) {
        onMouseEnter();
    }
    QWidget::enterEvent(event);
}

void Canvas::leaveEvent(QEvent* event)
{
    m_pointerInside = false;
    if (!m_mouseOver.isNull()) {
        update();
    }
    // Raised enabled or not, so a face set while the pointer was over it can be put back.
    if (onMouseExit) {
        onMouseExit();
    }
    QWidget::leaveEvent(event);
}
