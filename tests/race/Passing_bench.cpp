// The cost of one passing: a lap of one racer in a 50-racer race, at lap 20 and at lap 2000 of
// every racer, under each rank method.
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchmarkMain.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "prefs/Preferences.h"
#include "race/raceObject.h"

namespace {

constexpr int kRacers = 50;
const char* const kMethods[] = {"Total Laps", "Best Lap", "Average Lap"};

// Lap durations in microseconds that make the racers swap places now and then.
double lapDuration(int racer, int lap)
{
    return 30e6 + 370e3 * ((racer * 7 + lap * 13) % 11) + racer * 1e3;
}

raceObject* s_race = nullptr;

raceObject& race()
{
    return *s_race;
}

void passing(int racer)
{
    const raceCar& car = *race().racers[racer];
    const double t = car.timeSinceLastCheck + lapDuration(racer, car.lapCount);
    race().timeElapsed = t / 1e6;
    race().CalculateNewRacerValues(car.UID, t);
}

// What a racer was after the run: its fields without the lap lists, and its number of laps.
struct Snapshot
{
    raceCar fields;
    qsizetype laps = 0;
};

// A race run to `laps` laps of every racer. Each list gets room to grow, so that the timed
// passings never reallocate.
std::vector<Snapshot> runRace(const char* method, int laps)
{
    race().racers.clear();
    race().activeRacers.clear();
    race().slotsEnabled.fill(false);
    race().rankMethod = method;
    for (int i = 0; i < kRacers; ++i) {
        auto car = std::make_shared<raceCar>();
        car->RacerID = i + 1;
        car->UID = QStringLiteral("%1").arg(1000 + i);
        car->theName = car->speakName = QStringLiteral("Car %1").arg(i + 1);
        car->Enabled = true;
        race().racers.append(car);
    }
    for (int i = 0; i < kRacers; ++i) {
        race().CalculateNewRacerValues(race().racers[i]->UID, 1e6 + i * 1e4);
    }
    for (int lap = 0; lap < laps; ++lap) {
        for (int i = 0; i < kRacers; ++i) {
            passing(i);
        }
    }
    std::vector<Snapshot> snapshots;
    for (const raceCarPtr& car : std::as_const(race().racers)) {
        for (QVector<double>* list :
             {&car->lapTimes, &car->lapCounts, &car->timeAtLap, &car->lapPlaces, &car->lagTimes}) {
            list->reserve(list->size() + 1024);
        }
        Snapshot snapshot{*car, car->lapCount};
        for (QVector<double>* list : {&snapshot.fields.lapTimes,
                                      &snapshot.fields.lapCounts,
                                      &snapshot.fields.timeAtLap,
                                      &snapshot.fields.lapPlaces,
                                      &snapshot.fields.lagTimes}) {
            list->clear();
        }
        snapshots.push_back(snapshot);
    }
    return snapshots;
}

// Puts the racers back as they were after the run: the lists lose the laps added since, which
// touches nothing but their ends.
void restore(const std::vector<Snapshot>& snapshots)
{
    for (int i = 0; i < kRacers; ++i) {
        raceCar& car = *race().racers[i];
        QVector<double> lists[] = {std::move(car.lapTimes),
                                   std::move(car.lapCounts),
                                   std::move(car.timeAtLap),
                                   std::move(car.lapPlaces),
                                   std::move(car.lagTimes)};
        car = snapshots[i].fields;
        for (QVector<double>& list : lists) {
            list.resize(snapshots[i].laps);
        }
        car.lapTimes = std::move(lists[0]);
        car.lapCounts = std::move(lists[1]);
        car.timeAtLap = std::move(lists[2]);
        car.lapPlaces = std::move(lists[3]);
        car.lagTimes = std::move(lists[4]);
    }
}

void BM_Passing(benchmark::State& state)
{
    const char* method = kMethods[state.range(0)];
    const int laps = int(state.range(1));

    // One run per case, kept with its racers so that each repetition starts from it.
    struct Run
    {
        QVector<raceCarPtr> racers;
        QVector<raceCarPtr> activeRacers;
        std::vector<Snapshot> snapshots;
    };

    static std::map<std::pair<int, int>, Run> s_runs;
    Run& run = s_runs[{int(state.range(0)), laps}];
    if (run.snapshots.empty()) {
        run.snapshots = runRace(method, laps);
        run.racers = race().racers;
        run.activeRacers = race().activeRacers;
    }
    race().racers = run.racers;
    race().activeRacers = run.activeRacers;
    race().slotsEnabled.fill(true);
    race().rankMethod = method;
    restore(run.snapshots);

    int racer = 0;
    for (auto _ : state) {
        passing(racer);
        racer = (racer + 1) % kRacers;
    }
    state.SetLabel(std::string(method) + ", lap " + std::to_string(laps));
}

// 200 passings per repetition (four laps of every racer), so "lap 20" stays lap 20 to 24.
BENCHMARK(BM_Passing)
    ->ArgsProduct({{0, 1, 2}, {20, 2000}})
    ->Iterations(200)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    GM_SetBaseFolder(folder.path());
    Database db;
    db.setDatabaseFile(folder.filePath(QStringLiteral("BrenmoorDB")));
    G_Database = &db;
    GM_CreateDatabaseAndTables();
    GM_UpgradeDatabase();
    Preferences prefs;
    G_Preferences = &prefs;
    prefs.useAudio = true;
    prefs.lapTimeFormat = QStringLiteral("0.00");
    raceObject r(prefs, &db);
    r.followSettings();
    s_race = &r;
    r.setRaceType(QStringLiteral("Timed"));
    r.timeLimit = 1e9;
    r.minLapTime = 4;
    r.lapIndication = QStringLiteral("Lap Time");
    r.rankchangeannouncement = QStringLiteral("Any Change");

    runBenchmarks(argc, argv);
    s_race = nullptr;
    G_Preferences = nullptr;
    G_Database = nullptr;
    return 0;
}
