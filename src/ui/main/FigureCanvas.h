#pragma once

#include <functional>

#include "charts/Figure.h"
#include "ui/widgets/Canvas.h"

class Graph;
class Trace;

/// The chart control on screen: a canvas that shows its Figure and hands it the pointer. It
/// follows the mouse without a button pressed (mouse tracking), so hovering over a trace raises
/// MouseOverTrace while the pointer moves. The figure learns the canvas's place in the window
/// and its size whenever they change, and every off-screen draw of the figure repaints it.
class FigureCanvas : public Canvas
{
    Q_OBJECT

public:
    explicit FigureCanvas(QWidget* parent = nullptr);

    Figure& figure()
    {
        return m_figure;
    }

    const Figure& figure() const
    {
        return m_figure;
    }

    /// The figure's MouseOverTrace: the graph and trace under the pointer, its x and y in the
    /// canvas's pixels and in the graph's units; true stops the search for further traces.
    std::function<bool(Graph& graph, Trace& trace, int x, int y, double xValue, double yValue)> onMouseOverTrace;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    /// Gives the figure the canvas's place in its window and its size; true when the size changed.
    bool syncGeometry();

    Figure m_figure;
    bool m_pressed = false;
};
