/*
 * Shows a Figure on screen and passes it the widget's events. The constructor routes the figure's
 * repaint requests and its trace-hover callback to the widget. Painting copies the figure's ready
 * surface when its size matches, and otherwise lets the figure paint itself. Resizes and moves
 * give the figure its place in the window, and the figure is redrawn only when the size changed.
 */
#include "ui/main/FigureCanvas.h"

#include <QMouseEvent>
#include <QPainter>

FigureCanvas::FigureCanvas(QWidget* parent)
    : Canvas(parent)
{
    setMouseTracking(true);
    m_figure.setRepaintHook([this] { update(); });
    m_figure.MouseOverTrace = [this](Figure&, Graph& graph, Trace& trace, int x, int y, double xValue, double yValue) {
        // An unset onMouseOverTrace answers false, so the figure goes on searching for further
        // traces.
        return onMouseOverTrace && onMouseOverTrace(graph, trace, x, y, xValue, yValue);
    };
}

bool FigureCanvas::syncGeometry()
{
    const QRect inWindow(mapTo(window(), QPoint(0, 0)), size());
    const bool resized = m_figure.geometry().size() != inWindow.size();
    m_figure.setGeometry(inWindow);
    return resized;
}

void FigureCanvas::paintEvent(QPaintEvent*)
{
    syncGeometry();
    QPainter painter(this);
    const QImage& surface = m_figure.surface();
    // A surface of another size is never stretched; the figure paints itself instead.
    if (!surface.isNull() && surface.size() == size()) {
        painter.drawImage(QPoint(0, 0), surface);
    } else {
        m_figure.Event_Paint(&painter);
    }
}

void FigureCanvas::resizeEvent(QResizeEvent* event)
{
    Canvas::resizeEvent(event);
    if (syncGeometry()) {
        m_figure.Draw();
    }
}

void FigureCanvas::moveEvent(QMoveEvent* event)
{
    Canvas::moveEvent(event);
    // A move that comes with a resize arrives first and already carries the new size.
    if (syncGeometry()) {
        m_figure.Draw();
    }
}

void FigureCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        Canvas::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    m_pressed = m_figure.Event_MouseDown(at.x(), at.y());
    event->accept();
}

void FigureCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // A release whose press the figure did not take goes to the base class, so the figure gets
    // MouseUp only after a MouseDown it accepted.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        Canvas::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    const QPoint at = event->position().toPoint();
    m_figure.Event_MouseUp(at.x(), at.y());
    event->accept();
}

void FigureCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    m_figure.Event_MouseMove(at.x(), at.y());
    event->accept();
}
