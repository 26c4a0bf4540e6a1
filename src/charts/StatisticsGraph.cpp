/*
 * Builds and restyles the statistics charts on a Figure. GM_AnimateStatisticsCanvas rebuilds the
 * figure's first graph from one series pair per racer and draws it. The case-insensitive kind name
 * chooses which series go on x and y. GM_RestyleStatisticsCanvas changes only the backdrop and the
 * text colour, and emphasiseHoveredTrace widens one trace and thins the others. Each function that
 * changes something ends with figure.Draw, since Graph puts nothing on screen by itself.
 */
#include "charts/StatisticsGraph.h"

#include "charts/Figure.h"
#include "charts/Graph.h"
#include "charts/Legend.h"
#include "charts/Trace.h"
#include "core/Notifier.h"

namespace {

enum class GraphKind
{
    Lag,
    Time,
    TimePerLap,
    RankTime,
    Unknown,
};

GraphKind kindOf(const QString& text)
{
    // Names are matched whole and without regard to case; any other text is Unknown.
    auto is = [&](const char* name) { return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("Lag_Graph")) {
        return GraphKind::Lag;
    }
    if (is("Time_Graph")) {
        return GraphKind::Time;
    }
    if (is("Time_Per_Lap")) {
        return GraphKind::TimePerLap;
    }
    if (is("Rank_Time")) {
        return GraphKind::RankTime;
    }
    return GraphKind::Unknown;
}

/// Places run from 0 to one past the field, with a tick on every place.
void applyPlaceAxis(Graph& graph, int racerCount)
{
    QVector<double> ticks;
    graph.MinY(0);
    // With one racer the y range comes from the data, so places fitted to 0..1 become 0..2 with
    // ticks 0 and 1. Otherwise 4 racers give MaxY 5 and ticks 0..4.
    if (racerCount == 1) {
        graph.AutoFitY();
        graph.MaxY(graph.MaxY() + 1);
        for (int place = 0; place <= graph.MaxY() - 1; ++place) {
            ticks.append(place);
        }
    } else {
        graph.MaxY(racerCount + 1);
        for (int place = 0; place <= racerCount; ++place) {
            ticks.append(place);
        }
    }
    // Setting MinY and MaxY alone does not re-tick, so the ticks are installed here.
    graph.YTick(ticks);
}

} // namespace

void GM_AnimateStatisticsCanvas(const QVector<StatisticsSeries>& racers,
                                const QString& title,
                                const QString& xLabel,
                                const QString& yLabel,
                                Figure& figure,
                                const QString& graphKind,
                                const StatisticsCanvasLook& look)
{
    // The figure drawn on is the one rebuilt, whichever the caller passes.
    figure.Initialize();
    Graph& graph = *figure.Graph(0);
    graph.ShowLegend(true);
    graph.Legend()->Location(LocationTopLeft);
    graph.TextColor = look.textColor;

    const GraphKind kind = kindOf(graphKind);
    for (const StatisticsSeries& racer : racers) {
        // Racers with fewer than two laps get no trace, but applyPlaceAxis still counts them.
        if (racer.lapNumbers.size() < 2) {
            continue;
        }
        Trace* trace = nullptr;
        switch (kind) {
        case GraphKind::Lag:
            // The empty style takes the graph's next cycle colour, which the racer's colour
            // replaces below.
            trace = graph.Plot(racer.lapNumbers, racer.lagTimes, QString());
            break;
        case GraphKind::Time:
            trace = graph.Plot(racer.elapsedTimes, racer.lapNumbers, QString());
            break;
        case GraphKind::TimePerLap:
            trace = graph.Plot(racer.lapNumbers, racer.lapDurations, QString());
            break;
        case GraphKind::RankTime:
            trace = graph.Plot(racer.elapsedTimes, racer.places, QString());
            break;
        case GraphKind::Unknown:
            break;
        }
        if (kind == GraphKind::Unknown) {
            // Once per call: the kind is the same for every racer, and the live graph must
            // not stack a box per racer on every lap, nor open one inside a passing.
            GM_MsgBoxLater(QStringLiteral("Error: Unknown Graph Type"));
            break;
        }
        // Plot returns null when the two series differ in length, and that racer is skipped.
        if (trace == nullptr) {
            continue;
        }
        trace->DisplayName = racer.name;
        trace->LineColor = racer.color;
    }

    if (kind == GraphKind::RankTime) {
        applyPlaceAxis(graph, int(racers.size()));
    }
    graph.Title = title;
    graph.XLabel = xLabel;
    graph.YLabel = yLabel;
    figure.windowBackground = look.backdrop;
    figure.Draw();
}

void GM_RestyleStatisticsCanvas(Figure& figure, const StatisticsCanvasLook& look)
{
    figure.windowBackground = look.backdrop;
    for (int i = 0; i < figure.GraphCount(); ++i) {
        if (Graph* graph = figure.Graph(i)) {
            graph->TextColor = look.textColor;
        }
    }
    figure.Draw();
}

bool emphasiseHoveredTrace(Figure& figure, Graph& graph, Trace& trace, int, int, double, double)
{
    // An already widened trace returns at once, so hovering over it again draws nothing. The
    // result is false on every path.
    if (trace.LineWidth == 2) {
        return false;
    }
    for (int i = 0; i < graph.TraceCount(); ++i) {
        graph.Trace(i)->LineWidth = 1;
    }
    trace.LineWidth = 2;
    figure.Draw();
    return false;
}
