/*
 * Draws a graph's legend from the traces the graph owns, inside the plot box that the graph's last
 * Draw recorded in BoxDimensions. The constructors keep only the graph and a position code. Draw
 * reads names, colours and line widths from the traces each time it runs. A legend drawn before
 * its graph has been drawn sees a plot box of zeros.
 */
#include "charts/Legend.h"

#include <algorithm>

#include "charts/ChartGraphics.h"
#include "charts/Graph.h"
#include "charts/Trace.h"

namespace {

// Pixels between the plot box and the legend, around the legend's contents, and between the name
// column and the samples.
constexpr int kMargin = 5;
constexpr int kSampleLength = 36;

} // namespace

Legend::Legend(Graph* graph)
    : mGraph(graph)
{
    SetDefaults();
}

Legend::Legend(Graph* graph, int location)
    : mGraph(graph)
{
    Location(location);
    SetDefaults();
}

void Legend::SetDefaults()
{
    BoxColor = QColor(255, 255, 255);
    BoxFrameColor = QColor(0, 0, 0);
    TextColor = QColor(0, 0, 0);
}

void Legend::Location(int location)
{
    // Codes outside LocationTopRight..LocationMiddleLeft fall back to the top right, so Draw's
    // switch only sees 0..7.
    mLocation = (location >= LocationTopRight && location <= LocationMiddleLeft) ? location : LocationTopRight;
}

void Legend::Draw(ChartGraphics* g) const
{
    if (!Visible || g == nullptr || mGraph == nullptr) {
        return;
    }
    const Graph& graph = *mGraph;
    g->setFontName(graph.TextFont);
    g->setTextSize(TextSize);
    g->setPenSize(1, 1);

    int maxW = 0;
    for (const auto& trace : graph.Traces()) {
        maxW = std::max(maxW, int(g->textWidth(trace->DisplayName)));
    }
    maxW += 1;
    // Left margin, names, gap, sample, right margin.
    int boxWidth = kMargin + maxW + kMargin + kSampleLength + kMargin;
    // The row height is measured on a string with an ascender and a descender, so each row has
    // room for any name.
    const int rowHeight = g->textHeight(QStringLiteral("Gg"), boxWidth);
    const int count = graph.TraceCount();
    int boxHeight = rowHeight * count + 2 * kMargin;

    const int bx = graph.BoxDimensions[0];
    const int by = graph.BoxDimensions[1];
    const int bw = graph.BoxDimensions[2];
    const int bh = graph.BoxDimensions[3];
    // For example, bx 100, bw 400 and boxWidth 112 give right = 100 + 400 - 112 - 5 = 383, so the
    // legend ends 5 pixels inside the plot box.
    const int right = bx + bw - boxWidth - kMargin;
    const int left = bx + kMargin;
    const int centre = bx + bw / 2 - boxWidth / 2;
    const int top = by + kMargin;
    const int bottom = by + bh - boxHeight - kMargin;
    const int middle = by + bh / 2 - boxHeight / 2;
    int x0 = right;
    int y0 = top;
    switch (mLocation) {
    case LocationTopLeft:
        x0 = left;
        break;
    case LocationBottomRight:
        y0 = bottom;
        break;
    case LocationBottomLeft:
        x0 = left;
        y0 = bottom;
        break;
    case LocationTopCenter:
        x0 = centre;
        break;
    case LocationBottomCenter:
        x0 = centre;
        y0 = bottom;
        break;
    case LocationMiddleRight:
        y0 = middle;
        break;
    case LocationMiddleLeft:
        x0 = left;
        y0 = middle;
        break;
    default:
        break;
    }
    // Clipped after placing: a box too big for the plot box loses its right and bottom.
    boxWidth = std::min(boxWidth, bw - 2 * kMargin);
    // The clipped size is used for the box and for the overflow check below, not for the row
    // height.
    boxHeight = std::min(boxHeight, bh - 2 * kMargin);

    g->setForeColor(BoxColor);
    g->fillRect(x0, y0, boxWidth, boxHeight);
    g->setForeColor(BoxFrameColor);
    g->frameRect(x0, y0, boxWidth, boxHeight);

    for (int i = 0; i < count; ++i) {
        const Trace& trace = *graph.Traces()[i];
        const int baseline = y0 + rowHeight * (i + 1);
        const int textX = int(x0 + kMargin + maxW - g->textWidth(trace.DisplayName));
        g->setForeColor(TextColor);
        // When the next row would cross the clipped box's bottom margin, "..." replaces this row
        // and drawing stops. The last trace's row never takes this branch. For example, rowHeight
        // 14, three traces and a clipped boxHeight of 40: row 0 tests 35 < 28 (no), and row 1
        // tests 35 < 42, so the second row shows "...".
        if (i != count - 1 && y0 + boxHeight - kMargin < y0 + rowHeight * (i + 2)) {
            g->drawText(QStringLiteral("..."), textX, baseline, boxWidth);
            break;
        }
        g->drawText(trace.DisplayName, textX, baseline, boxWidth);
        g->setForeColor(trace.LineColor);
        g->setPenSize(trace.LineWidth, trace.LineWidth);
        const int sx = x0 + kMargin + maxW + kMargin;
        // The sample lies half a text height above the baseline, with its marker at the middle of
        // the line.
        const int sy = baseline - g->textHeight(trace.DisplayName, maxW) / 2;
        trace.DrawMarker(*g, sx + kSampleLength / 2, sy);
        trace.DrawLine(*g, sx, sy, sx + kSampleLength, sy);
    }
}
