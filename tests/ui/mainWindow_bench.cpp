#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include "BenchmarkMain.h"
#include "WindowFixture.h"
#include "ui/main/RaceScreenPage.h"

namespace {

/// The whole window as start-up makes it: the frame, the eight pages with their controls,
/// the non-visual controls, the Open handlers and the open handler with the theme and rows
/// 1 to 49.
void BM_BuildWindow(benchmark::State& state)
{
    for (auto _ : state) {
        mainWindow* window = mainWindow::instance();
        benchmark::DoNotOptimize(window);
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
}

/// One redraw of the race screen with 50 filled rows, painted at once. The rows lie as close
/// as a full race lays them (spacing -16), so as many as fit are on screen. With
/// `allTextsChange` every text of every row is new on each redraw (the worst case: after a
/// lap only the rows whose racers moved change); without, the same rows are painted again.
void BM_RaceScreenRedraw(benchmark::State& state, bool allTextsChange)
{
    mainWindow* window = mainWindow::instance();
    RaceScreenPage& race = *window->raceScreenPage();
    window->PagePanel1()->setValue(mainWindow::kRaceScreenPage);
    window->show();
    (void)QTest::qWaitForWindowExposed(window);
    race.changeRacerRowSpacing(-16, true);
    int lap = 0;
    bool filled = false;
    for (auto _ : state) {
        if (allTextsChange || !filled) {
            ++lap;
        }
        filled = true;
        for (int row = 0; row < kControlArraySize; ++row) {
            RaceScreenPage::Row content;
            content.rank = QString::number(row + 1);
            content.name = QStringLiteral("Racer %1").arg(row + 1);
            content.laps = QString::number(lap + row % 3);
            content.time = QString::number(lap * 24.37 + row, 'f', 2);
            content.lastLap = QString::number(24 + (lap + row) % 100 / 100.0, 'f', 2);
            content.pace = QString::number(25 + row % 4);
            content.bestLap = QString::number(23.5 + row / 100.0, 'f', 2);
            content.color = QColor(80 + row * 3, 200, 255 - row * 3);
            content.picture = window->raceScreenPage()->emptyRacerPicture();
            race.setRow(row, content);
        }
        race.repaint();
    }
    delete window;
}

BENCHMARK(BM_BuildWindow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RaceScreenRedraw, all_texts_change, true)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_RaceScreenRedraw, same_texts, false)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    TestProgram program;
    return runBenchmarks(argc, argv);
}
