/*
 * Holds the figure's graphs in one row-major list of owned graphs, rebuilt by each Initialize
 * through Cleanup. Cleanup resets and frees every graph, bumps the generation counter and restores
 * the default colours. Layout is redone on every Draw from the size it is given, splitting it
 * evenly into grid cells. Drawing goes either onto a caller's painter or off screen into a picture
 * that becomes surface() before the repaint hook fires. Releases and moves walk the graphs in list
 * order, from trace to box to graph to figure handlers, stopping when a handler returns true or
 * the generation shows the list was rebuilt.
 */
#include "charts/Figure.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "charts/ChartGraphics.h"
#include "charts/Graph.h"
#include "charts/Trace.h"

Figure::Figure()
{
    SetDefaults();
}

Figure::~Figure()
{
    Cleanup();
}

void Figure::SetDefaults()
{
    BackGroundColor(QColor(192, 192, 192));
    FrameColor(QColor(0, 0, 0));
}

void Figure::Cleanup()
{
    for (auto& graph : mGraphs) {
        if (graph) {
            // Resetting the graph first drops its traces and legend before the graph itself is
            // freed.
            graph->Initialize();
            graph.reset();
        }
    }
    mGraphs.clear();
    // A handler that called Initialize leaves the counter changed, which tells the pointer loops
    // to stop walking the freed list.
    ++m_generation;
    // Colours set earlier are lost on every Initialize, since Cleanup restores the defaults.
    SetDefaults();
}

void Figure::Initialize(int lastRow, int lastColumn)
{
    // Negative last indices count as 0, so at least one row and one column are made.
    mRows = std::max(0, lastRow);
    mColumns = std::max(0, lastColumn);
    Cleanup();
    mGraphs.resize(size_t(mRows + 1) * size_t(mColumns + 1));
    for (int r = 0; r <= mRows; ++r) {
        for (int c = 0; c <= mColumns; ++c) {
            // Row-major: row r, column c lives at r × (columns + 1) + c.
            mGraphs[size_t(r) * size_t(mColumns + 1) + size_t(c)] = std::make_unique<::Graph>(this);
        }
    }
    // Lays out against the stored geometry; Draw lays out again from the size it is given.
    SetGraphLocations(m_geometry.width(), m_geometry.height());
}

void Figure::Initialize(int lastIndex)
{
    Cleanup();
    const int count = std::max(0, lastIndex + 1);
    mGraphs.resize(size_t(count));
    // Rows are the rounded square root of the count and columns the ceiling of count over rows.
    // For example, 7 graphs give 3 rows (√7 ≈ 2.65) and 3 columns, with one graph in the last row,
    // and 5 graphs give 2 rows and 3 columns.
    mRows = std::max(0, int(std::lround(std::sqrt(double(count)))) - 1);
    mColumns = std::max(0, int(std::ceil(double(count) / double(mRows + 1))) - 1);
    for (int i = 0; i < count; ++i) {
        mGraphs[size_t(i)] = std::make_unique<::Graph>(this);
    }
    SetGraphLocations(m_geometry.width(), m_geometry.height());
}

void Figure::Initialize()
{
    Initialize(0);
}

::Graph* Figure::Graph(int row, int column) const
{
    return Graph(row * (mColumns + 1) + column);
}

::Graph* Figure::Graph(int index) const
{
    if (index < 0 || index >= GraphCount()) {
        return nullptr;
    }
    return mGraphs[size_t(index)].get();
}

int Figure::IndexOfGraph(const ::Graph* graph) const
{
    if (graph == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < mGraphs.size(); ++i) {
        if (mGraphs[i].get() == graph) {
            return int(i);
        }
    }
    return -1;
}

void Figure::SetGraphLocations(int width, int height)
{
    for (int r = 0; r <= mRows; ++r) {
        for (int c = 0; c <= mColumns; ++c) {
            const size_t index = size_t(r) * size_t(mColumns + 1) + size_t(c);
            // Cells past the end of a near-square grid have no graph and are skipped.
            if (index >= mGraphs.size() || !mGraphs[index]) {
                continue;
            }
            ::Graph& graph = *mGraphs[index];
            // Sizes and positions are truncated: 100 pixels over 3 columns gives widths of 33 at
            // lefts 0, 33 and 66, so the last pixel of the width lies outside every graph's width.
            graph.Width(int(double(width) / (mColumns + 1)));
            graph.Height(int(double(height) / (mRows + 1)));
            graph.Left(int(double(c * width) / (mColumns + 1)));
            graph.Top(int(double(r * height) / (mRows + 1)));
        }
    }
}

void Figure::Draw(QPainter* painter, int width, int height)
{
    if (painter == nullptr) {
        // Without a painter, draws off screen at the control's own size rather than the size
        // given.
        Draw();
        return;
    }
    ChartGraphics g(*painter, width, height);
    if (!windowBackground.isNull()) {
        // The part of the window's backdrop that lies under the control.
        const QRect under(m_geometry.left(), m_geometry.top(), m_geometry.width(), m_geometry.height());
        // The window picture is cut at the control's geometry and drawn at the control's size,
        // whatever width and height were passed.
        g.drawImage(windowBackground, QRect(0, 0, m_geometry.width(), m_geometry.height()), under);
    } else {
        g.setForeColor(mBackGroundColor);
        g.fillRect(0, 0, width, height);
        g.setPenSize(1, 1);
        g.setForeColor(mFrameColor);
        // The frame is a one-pixel outline lying inside the edge of the fill.
        g.frameRect(0, 0, width, height);
    }
    // Layout follows the size of this draw, so later hit-tests match what was drawn last.
    SetGraphLocations(width, height);
    for (size_t i = 0; i < mGraphs.size(); ++i) {
        if (mGraphs[i]) {
            mGraphs[i]->Draw(&g);
        }
    }
}

void Figure::Draw()
{
    const int width = m_geometry.width();
    const int height = m_geometry.height();
    if (width <= 0 || height <= 0) {
        return;
    }
    // RGB32 carries no alpha, so the off-screen picture is opaque.
    QImage picture(width, height, QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the picture is stored as the surface.
        QPainter painter(&picture);
        Draw(&painter, width, height);
    }
    m_surface = picture;
    if (m_repaintHook) {
        m_repaintHook();
    }
}

void Figure::Event_Paint(QPainter* painter)
{
    Draw(painter, m_geometry.width(), m_geometry.height());
}

// ---- pointer handling

bool Figure::Event_MouseDown(int, int)
{
    return true;
}

void Figure::Event_MouseUp(int px, int py)
{
    // A handler may rebuild the figure; what it dropped is not touched again.
    const quint64 generation = m_generation;
    for (size_t i = 0; i < mGraphs.size(); ++i) {
        ::Graph* graph = mGraphs[i].get();
        if (graph == nullptr || !graph->Contains(px, py)) {
            continue;
        }
        // Traces are tried only inside the box. A trace handler that takes the click ends the
        // walk; otherwise the box handler and then the graph handler get it.
        if (graph->BoxContains(px, py)) {
            for (int k = 0; k < graph->TraceCount(); ++k) {
                ::Trace* trace = graph->Trace(k);
                if (TraceClick && trace->Contains(px, py)) {
                    const bool handled = TraceClick(*this, *graph, *trace, px, py);
                    // Returning when the generation has moved keeps the loop off graphs the
                    // handler freed.
                    if (handled || generation != m_generation) {
                        return;
                    }
                }
            }
            if (BoxClick && (BoxClick(*this, *graph, px, py) || generation != m_generation)) {
                return;
            }
        }
        if (GraphClick && (GraphClick(*this, *graph, px, py) || generation != m_generation)) {
            return;
        }
    }
    // Reached only when no handler claimed the release, including releases outside every graph.
    if (FigureClick) {
        FigureClick(*this, px, py);
    }
}

void Figure::Event_MouseMove(int px, int py)
{
    const quint64 generation = m_generation;
    for (size_t i = 0; i < mGraphs.size(); ++i) {
        ::Graph* graph = mGraphs[i].get();
        if (graph == nullptr || !graph->Contains(px, py)) {
            continue;
        }
        if (graph->BoxContains(px, py)) {
            for (int k = 0; k < graph->TraceCount(); ++k) {
                ::Trace* trace = graph->Trace(k);
                if (MouseOverTrace && trace->Contains(px, py)) {
                    // Data values are worked out only when a handler will receive them.
                    const double xValue = graph->Pixel2ValueX(px);
                    const double yValue = graph->Pixel2ValueY(py);
                    if (MouseOverTrace(*this, *graph, *trace, px, py, xValue, yValue) || generation != m_generation) {
                        return;
                    }
                }
            }
            if (MouseOverBox) {
                const double xValue = graph->Pixel2ValueX(px);
                const double yValue = graph->Pixel2ValueY(py);
                MouseOverBox(*this, *graph, px, py, xValue, yValue);
            }
        } else if (MouseOverGraph) {
            MouseOverGraph(*this, *graph, px, py);
        }
        // The first graph under the pointer ends the walk whatever its handlers return, so the
        // figure's move handler fires only outside every graph.
        return;
    }
    if (MouseMove) {
        MouseMove(*this, px, py);
    }
}

void Figure::DeselectAll()
{
    for (const auto& graph : mGraphs) {
        if (!graph) {
            continue;
        }
        // Only flags change; the next Draw shows the cleared selection.
        for (const auto& trace : graph->Traces()) {
            trace->Selected = false;
        }
        graph->BoxSelected = false;
        graph->GraphSelected = false;
    }
}
