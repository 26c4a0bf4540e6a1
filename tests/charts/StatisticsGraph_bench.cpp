#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "BenchmarkMain.h"
#include "RaceSimulation.h"
#include "charts/Figure.h"
#include "charts/StatisticsGraph.h"

namespace {

/// The live graph after a lap of a 50-racer race at lap 200: the whole rebuild (new graph,
/// one trace per racer with copies of its lists, a fit per trace) and the off-screen draw
/// into a 1024 × 600 picture.
void BM_LiveGraph(benchmark::State& state, const char* kind)
{
    const QVector<StatisticsSeries> racers = simulatedRace(50, 200);
    Figure figure;
    figure.setGeometry(QRect(0, 0, 1024, 600));
    StatisticsCanvasLook look;
    look.textColor = QColor(255, 255, 255);
    look.backdrop = QImage(1280, 800, QImage::Format_RGB32);
    look.backdrop.fill(QColor(40, 60, 90));
    for (auto _ : state) {
        GM_AnimateStatisticsCanvas(racers, "Title", "Time (Seconds)", "Laps", figure, kind, look);
        benchmark::DoNotOptimize(figure.surface().constBits());
    }
}

/// Only the redraw, as after a hover.
void BM_RedrawOnly(benchmark::State& state)
{
    const QVector<StatisticsSeries> racers = simulatedRace(50, 200);
    Figure figure;
    figure.setGeometry(QRect(0, 0, 1024, 600));
    GM_AnimateStatisticsCanvas(racers, "Title", "X", "Y", figure, "Time_Graph", StatisticsCanvasLook());
    for (auto _ : state) {
        figure.Draw();
        benchmark::DoNotOptimize(figure.surface().constBits());
    }
}

BENCHMARK_CAPTURE(BM_LiveGraph, Time_Graph, "Time_Graph")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_LiveGraph, Lag_Graph, "Lag_Graph")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_LiveGraph, Time_Per_Lap, "Time_Per_Lap")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK_CAPTURE(BM_LiveGraph, Rank_Time, "Rank_Time")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RedrawOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessAsked();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
