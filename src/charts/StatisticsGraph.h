#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QVector>

#include "core/StatisticsSeries.h"

class Figure;
class Graph;
class Trace;

/// What the statistics graph takes from the main window besides the figure.
struct StatisticsCanvasLook
{
    /// The theme's statistics text colour, for title, labels and tick labels.
    QColor textColor = QColor(0, 0, 0);
    /// The window's backdrop picture, shown behind the graph; null for none.
    QImage backdrop;
};

/// Rebuilds \a figure as one graph of the racers and draws it off screen at once.
/// \a graphKind is "Lag_Graph", "Time_Graph", "Time_Per_Lap" or "Rank_Time" (any letter
/// case); one trace per racer with two or more laps, named after the racer, in list order.
/// Nothing of an earlier call survives. An unknown kind is reported once, after the call
/// (GM_MsgBoxLater: the live graph is redrawn inside a passing).
void GM_AnimateStatisticsCanvas(const QVector<StatisticsSeries>& racers,
                                const QString& title,
                                const QString& xLabel,
                                const QString& yLabel,
                                Figure& figure,
                                const QString& graphKind,
                                const StatisticsCanvasLook& look);

/// Gives the graph another look (a new backdrop or theme) and draws it again at once: the
/// figure's window backdrop, and the text colour of each of its graphs.
void GM_RestyleStatisticsCanvas(Figure& figure, const StatisticsCanvasLook& look);

/// The statistics page's hover emphasis, shaped as a MouseOverTrace handler: widens the
/// hovered trace (and so its legend sample) to 2 pixels and every other trace of its graph
/// to 1, then redraws the figure; does nothing when the trace is already wide. Returns
/// false, so the figure goes on with the other traces under the pointer.
bool emphasiseHoveredTrace(Figure& figure, Graph& graph, Trace& trace, int x, int y, double xValue, double yValue);
