#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

class Graph;
class QPainter;
class Trace;

/// The chart control's model: a grid of graphs laid out over the control's area, drawn onto
/// a painter or off screen, and the pointer's clicks and moves turned into the figure's own
/// events. It holds no widget: the window that shows it sets its geometry, forwards paint and
/// mouse notifications, and shows surface() whenever the repaint hook fires.
class Figure final
{
public:
    Figure();
    ~Figure();
    Figure(const Figure&) = delete;
    Figure& operator=(const Figure&) = delete;

    /// Fill 0xC0C0C0 and frame 0x000000.
    void SetDefaults();

    /// (lastRow + 1) × (lastColumn + 1) new graphs, laid out at once.
    void Initialize(int lastRow, int lastColumn);
    /// lastIndex + 1 new graphs on a near-square grid; -1 (or less) leaves no graph.
    void Initialize(int lastIndex);
    /// One graph over the whole control.
    void Initialize();

    /// The graph at row × (columns) + column; a column past the last reaches into the next
    /// row. Null outside the list.
    ::Graph* Graph(int row, int column) const;
    /// The graph at \a index, or null outside the list.
    ::Graph* Graph(int index) const;

    int GraphCount() const
    {
        return int(mGraphs.size());
    }

    /// Position of the very graph in the list, or -1.
    int IndexOfGraph(const ::Graph* graph) const;

    /// The figure's own graph list, row by row; empty cells are null.
    const std::vector<std::unique_ptr<::Graph>>& Graphs() const
    {
        return mGraphs;
    }

    QColor BackGroundColor() const
    {
        return mBackGroundColor;
    }

    void BackGroundColor(const QColor& color)
    {
        mBackGroundColor = color;
    }

    QColor FrameColor() const
    {
        return mFrameColor;
    }

    void FrameColor(const QColor& color)
    {
        mFrameColor = color;
    }

    /// Draws background and graphs with \a painter onto a target of the given size.
    void Draw(QPainter* painter, int width, int height);
    /// Draws into a new picture of the control's size and makes it the control's surface,
    /// then fires the repaint hook. A control without area draws nothing.
    void Draw();
    /// The control's paint notification: draws with its painter over the control's size.
    void Event_Paint(QPainter* painter);

    /// The control's press notification: always true, so the release comes here too.
    bool Event_MouseDown(int px, int py);
    /// The control's release notification: raises the click events.
    void Event_MouseUp(int px, int py);
    /// The control's move notification: raises the hover events.
    void Event_MouseMove(int px, int py);
    /// Clears the selection flags of every graph and trace; draws nothing.
    void DeselectAll();

    /// The control's place in its window (left and top) and its size.
    void setGeometry(const QRect& geometry)
    {
        m_geometry = geometry;
    }

    QRect geometry() const
    {
        return m_geometry;
    }

    /// What the control shows: the picture of the last Draw without a painter.
    const QImage& surface() const
    {
        return m_surface;
    }

    /// Called after every off-screen draw, so the window can show surface().
    void setRepaintHook(std::function<void()> hook)
    {
        m_repaintHook = std::move(hook);
    }

    /// A picture of the whole window behind the control (null for none); when set, the
    /// figure shows the part under the control in place of its fill and frame.
    QImage windowBackground;

    // The figure's events; an unset handler counts as returning false. Positions are the
    // figure's pixels, values the data under the pointer.
    std::function<bool(Figure&, ::Graph&, int x, int y)> GraphClick;
    std::function<bool(Figure&, ::Graph&, ::Trace&, int x, int y)> TraceClick;
    std::function<bool(Figure&, ::Graph&, int x, int y, double xValue, double yValue)> MouseOverBox;
    std::function<bool(Figure&, ::Graph&, int x, int y)> MouseOverGraph;
    std::function<void(Figure&, int x, int y)> MouseMove;
    std::function<bool(Figure&, ::Graph&, int x, int y)> BoxClick;
    std::function<bool(Figure&, ::Graph&, ::Trace&, int x, int y, double xValue, double yValue)> MouseOverTrace;
    std::function<void(Figure&, int x, int y)> FigureClick;

private:
    void SetGraphLocations(int width, int height);
    void Cleanup();

    std::vector<std::unique_ptr<::Graph>> mGraphs;
    int mRows = 0;
    int mColumns = 0;
    QColor mBackGroundColor;
    QColor mFrameColor;
    QRect m_geometry;
    QImage m_surface;
    std::function<void()> m_repaintHook;
    /// Counts the rebuilds of the graph list, so pointer handling notices a handler's rebuild.
    quint64 m_generation = 0;
};
