#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchmarkMain.h"
#include "LapCounterRecords.h"
#include "PtyPair.h"
#include "WindowFixture.h"
#include "raceday/LapInput.h"
#include "raceday/RaceClock.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/widgets/BevelButton.h"
#include "ui/widgets/Label.h"

namespace {

constexpr int kRacers = 50;
constexpr int kPassings = 1000;

TestProgram* s_program = nullptr;

QString codeOf(int n)
{
    return QStringLiteral("CAR%1").arg(n, 4, 10, QLatin1Char('0'));
}

/// Ends the wait when a label of the row that shows `slot` is painted after its lap `lap`
/// has been counted: that paint is the passing on screen.
class RowPaintWatch final : public QObject
{
public:
    RowPaintWatch(RaceScreenPage& screen, raceObject& race)
        : m_screen(screen)
        , m_race(race)
    {
        for (int row = 0; row < kControlArraySize; ++row) {
            for (Label* label : {screen.RankText(row),
                                 screen.NameRankText(row),
                                 screen.LapsRankText(row),
                                 screen.LapTimeText(row),
                                 screen.lastLapRankText(row),
                                 screen.PageRankText(row),
                                 screen.BestLapRankText(row)}) {
                label->installEventFilter(this);
            }
        }
    }

    void expect(int slot, int lap, QEventLoop* loop)
    {
        m_slot = slot;
        m_lap = lap;
        m_loop = loop;
        m_painted = false;
    }

    bool painted() const
    {
        return m_painted;
    }

    qint64 paintedAtNs() const
    {
        return m_paintedAtNs;
    }

    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_painted || m_slot < 0) {
            return false;
        }
        const raceCarPtr& racer = m_race.M_Slots[m_slot];
        const auto* label = static_cast<Label*>(watched);
        if (racer && racer->lapCount >= m_lap && label->index() == m_screen.rowOfSlot(m_slot)) {
            m_paintedAtNs = clock.nsecsElapsed();
            m_painted = true;
            m_loop->quit();
        }
        return false;
    }

private:
    RaceScreenPage& m_screen;
    raceObject& m_race;
    int m_slot = -1;
    int m_lap = 0;
    QEventLoop* m_loop = nullptr;
    bool m_painted = false;
    qint64 m_paintedAtNs = 0;
};

/// Runs the event loop until nothing is left to do, so a measurement starts from an idle window.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

/// A 50-racer timed race on the race screen, timed by an I-Lap decoder on a pty. Each iteration
/// is one passing: the time from writing its record to the device end until a label of the
/// racer's row is painted with the new lap. Audio is on, as the program starts.
void BM_PassingToRowRepaint(benchmark::State& state)
{
    // A window tall enough that all 50 rows, at the closest spacing, lie inside it.
    G_Preferences->write(QStringLiteral("windowMaximize"), false);
    G_Preferences->write(QStringLiteral("windowLeft"), 0);
    G_Preferences->write(QStringLiteral("windowTop"), 0);
    G_Preferences->write(QStringLiteral("windowWidth"), 1024);
    G_Preferences->write(QStringLiteral("windowHeight"), 1500);
    mainWindow& w = *mainWindow::instance();
    w.show();
    (void)QTest::qWaitForWindowExposed(&w);
    raceObject& race = s_program->race;
    for (int n = 1; n <= kRacers; ++n) {
        s_program->addRacer(n, QStringLiteral("Car %1").arg(n), codeOf(n));
    }

    PtyPair line;
    if (!line.isReady()) {
        state.SkipWithError(line.errorText().toStdString().c_str());
        return;
    }
    w.lapInput()->selectHardwareType(QStringLiteral("I-Lap"));
    if (w.lapInput()->savePrimaryPort(line.driverPath()) != LapInput::SaveOutcome::Connected) {
        state.SkipWithError("the lap counter did not open");
        return;
    }
    G_Preferences->useAudio = true;
    race.setRaceType(QStringLiteral("Timed"));
    race.timeLimit = 36000;
    race.numLaps = 0;
    race.countDownTime = 1;
    race.minLapTime = 0;
    race.eventName = QStringLiteral("Bench night");
    w.raceClock()->setManualTicks(true);

    RaceScreenPage& screen = *w.raceScreenPage();
    QTest::mouseClick(screen.startStopButton(), Qt::LeftButton);
    s_program->runCountDown();
    if (!race.M_RaceActive) {
        state.SkipWithError("the race did not start");
        return;
    }

    // Every racer joins the race with its first passing.
    double deviceSeconds = 1;
    for (int n = 1; n <= kRacers; ++n) {
        line.writeDevice(iLapRecord(codeOf(n), deviceSeconds));
        deviceSeconds += 0.5;
    }
    if (!PtyPair::waitFor([&] { return race.activeRacers.size() == kRacers; }, 5000)) {
        state.SkipWithError("not every racer joined");
        return;
    }
    std::array<int, kRacers + 1> slotOf{};
    for (int slot = 0; slot < raceObject::kSlots; ++slot) {
        if (const raceCarPtr& racer = race.M_Slots[slot]) {
            slotOf[racer->RacerID] = slot;
        }
    }

    RowPaintWatch watch(screen, race);
    watch.clock.start();
    std::vector<double> latenciesMs;
    latenciesMs.reserve(kPassings);
    // Each round of laps comes in a new order, so a passing moves its racer past others and
    // the rows between change too, as in a real race.
    std::vector<int> order(kRacers);
    std::iota(order.begin(), order.end(), 1);
    std::mt19937 shuffler(7);
    int passing = 0;
    for (auto _ : state) {
        if (passing % kRacers == 0) {
            std::shuffle(order.begin(), order.end(), shuffler);
        }
        const int n = order[std::size_t(passing % kRacers)];
        ++passing;
        const int slot = slotOf[n];
        // Half a second apart on the decoder's clock: every racer laps in about 25 s.
        deviceSeconds += 0.5;
        const QByteArray record = iLapRecord(codeOf(n), deviceSeconds);
        settle();
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        watch.expect(slot, race.M_Slots[slot]->lapCount + 1, &loop);
        const qint64 writtenAt = watch.clock.nsecsElapsed();
        line.writeDevice(record);
        loop.exec();
        if (!watch.painted()) {
            state.SkipWithError("a passing was not painted within 2 s");
            break;
        }
        const double seconds = double(watch.paintedAtNs() - writtenAt) / 1e9;
        state.SetIterationTime(seconds);
        latenciesMs.push_back(seconds * 1e3);
    }
    watch.expect(-1, 0, nullptr);
    if (!latenciesMs.empty()) {
        std::sort(latenciesMs.begin(), latenciesMs.end());
        const auto at = [&](double q) { return latenciesMs[std::size_t(q * double(latenciesMs.size() - 1))]; };
        state.counters["median_ms"] = at(0.5);
        state.counters["p90_ms"] = at(0.9);
        state.counters["max_ms"] = latenciesMs.back();
    }
    settle();
    QDir().mkpath(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR));
    w.grab().save(QDir(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR)).filePath(QStringLiteral("race-screen-50-racers.png")));
    w.EndTheRace();
    settle();
    w.lapInput()->savePrimaryPort(QString());
}

BENCHMARK(BM_PassingToRowRepaint)->Iterations(kPassings)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    TestProgram program;
    s_program = &program;
    return runBenchmarks(argc, argv);
}
