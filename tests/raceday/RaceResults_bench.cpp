/*
 * Times how long it takes to save one finished race's results, comparing race control's own store
 * path against the sqlite3 shell replaying an equal set of inserts, each run once with the
 * rollback journal and once with WAL. fillRace builds the shared race data, and setJournal fixes
 * the journal mode in the database file before any timing starts. durability or a shell probe
 * reads the mode back into the benchmark label. After each timed iteration, the three result
 * tables are emptied with timing paused, so every iteration inserts into empty tables.
 */
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include "BenchmarkMain.h"
#include "RaceFixture.h"
#include "core/Database.h"
#include "raceday/LapInput.h"
#include "raceday/RaceClock.h"
#include "raceday/RaceControl.h"

namespace {

constexpr int kRacers = 50;
constexpr int kLaps = 200;

/// A finished race of 50 racers with 200 laps each in the race slots.
void fillRace(raceObject& race)
{
    race.currentEventID = 7;
    for (int slot = 0; slot < kRacers; ++slot) {
        auto racer = std::make_shared<raceCar>();
        racer->RacerID = slot + 1;
        racer->Active = true;
        racer->currentPlace = slot + 1;
        racer->average = 20.123456;
        racer->best_time = 19.87654;
        racer->best_lap = 17;
        // Only slot 0 is credited with leading, and it leads all 200 laps.
        racer->lapsLeading = slot == 0 ? kLaps : 0;
        for (int lap = 1; lap <= kLaps; ++lap) {
            racer->lapCounts.append(lap);
            // Lap times grow with the lap and differ slightly by slot; slot 2, lap 3 gives 60.369
            // + 0.02 = 60.389.
            racer->lapTimes.append(lap * 20.123 + slot * 0.01);
            racer->lagTimes.append(slot * 0.37);
            racer->timeAtLap.append(20.123 + lap * 0.001);
            racer->lapPlaces.append(slot + 1);
        }
        // Slots are filled 0 to 49, and each slot's RacerID is its slot index plus one.
        race.M_Slots[slot] = racer;
    }
}

/// The benchmark's argument: 1 puts the file in WAL mode, as the program opens its database;
/// 0 leaves the rollback journal. The mode lives in the file, so both sides of the comparison
/// write with the same journal, and both keep SQLite's default synchronous setting.
void setJournal(Database& db, const benchmark::State& state)
{
    db.sqlExecute(state.range(0) ? QStringLiteral("PRAGMA journal_mode=WAL;")
                                 : QStringLiteral("PRAGMA journal_mode=DELETE;"));
    db.commit();
}

/// "journal synchronous" as a connection of this side sees them.
QString durability(Database& db)
{
    const auto journal = db.sqlSelect(QStringLiteral("PRAGMA journal_mode;"));
    const auto sync = db.sqlSelect(QStringLiteral("PRAGMA synchronous;"));
    return (journal ? journal->idxField(1).stringValue() : QStringLiteral("?")) + QStringLiteral(" synchronous=") +
           (sync ? sync->idxField(1).stringValue() : QStringLiteral("?"));
}

/// The results of a 50 × 200 race stored by race control (three batches, each a transaction).
void BM_StoreResults(benchmark::State& state)
{
    RaceSetup setup;
    LapInput input(setup.race(), *setup.prefs, &setup.db());
    RaceClock clock(setup.race(), *setup.prefs);
    RaceControl control(setup.race(), *setup.prefs, clock, input, &setup.db());
    fillRace(setup.race());
    // The journal mode is set after race control is built but before the loop, so changing it is
    // never timed.
    setJournal(setup.db(), state);
    state.SetLabel(durability(setup.db()).toStdString());
    // The field lists all 50 slots, so each iteration stores every racer: 50 summary rows and
    // 10,000 lap rows.
    QVector<int> field;
    for (int slot = 0; slot < kRacers; ++slot) {
        field.append(slot);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(control.storeResults(field));
        state.PauseTiming();
        // The commit makes the deletes final before the next timed store begins.
        setup.db().sqlExecute(
            QStringLiteral("DELETE FROM summary_table; DELETE FROM laps_table; DELETE FROM laps_backup_table;"));
        setup.db().commit();
        state.ResumeTiming();
    }
}

/// The same rows inserted by the sqlite3 shell in one transaction, into a copy of the same
/// schema, from a script written beforehand (the shell's start is part of the time).
void BM_Sqlite3Shell(benchmark::State& state)
{
    RaceSetup setup;
    fillRace(setup.race());
    setJournal(setup.db(), state);
    const QString script = setup.folder.filePath(QStringLiteral("rows.sql"));
    {
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        QTextStream out(&file);
        // The script wraps 50 summary inserts and 2 × 10,000 lap inserts in one transaction,
        // 20,050 statements in total.
        out << "BEGIN;\n";
        for (int slot = 0; slot < kRacers; ++slot) {
            const raceCar& r = *setup.race().M_Slots[slot];
            out << "INSERT INTO summary_table(racer_id,event_id,rank,average_time,best_time,best_lap,laps_leading) "
                   "VALUES ('"
                << r.RacerID << "','7','" << r.currentPlace << "','20.123','" << r.best_time << "','" << r.best_lap
                << "','" << r.lapsLeading << "');\n";
        }
        // The same lap rows are written to both lap tables, matching the tables that the other
        // benchmark clears.
        for (const char* table : {"laps_table", "laps_backup_table"}) {
            for (int slot = 0; slot < kRacers; ++slot) {
                const raceCar& r = *setup.race().M_Slots[slot];
                for (int k = 0; k < kLaps; ++k) {
                    out << "INSERT INTO " << table
                        << "(racer_id,event_id,lap_number,lap_time,lag_time,time_at_lap,lap_place) VALUES ('"
                        << r.RacerID << "','7','" << r.lapCounts[k] << "','" << r.lapTimes[k] << "','" << r.lagTimes[k]
                        << "','" << r.timeAtLap[k] << "','" << r.lapPlaces[k] << "');\n";
                }
            }
        }
        out << "COMMIT;\n";
    }
    const QString dbFile = setup.db().databaseFile();
    // The program's connection is closed first, so during timing the shell is the only process
    // writing to the file.
    setup.db().close();
    {
        QProcess probe;
        // The shell prints the journal mode and the synchronous setting on separate lines. If
        // fewer than two lines come back, no label is set.
        probe.start(QStringLiteral("sqlite3"), {dbFile, QStringLiteral("PRAGMA journal_mode; PRAGMA synchronous;")});
        probe.waitForFinished(10000);
        const QStringList seen = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
        if (seen.size() >= 2) {
            state.SetLabel((seen[0] + QStringLiteral(" synchronous=") + seen[1]).toStdString());
        }
    }
    for (auto _ : state) {
        QProcess shell;
        shell.setStandardInputFile(script);
        shell.start(QStringLiteral("sqlite3"), {dbFile});
        // If the shell does not finish within 60 s or exits non-zero, the benchmark is skipped
        // with an error and the loop stops.
        if (!shell.waitForFinished(60000) || shell.exitCode() != 0) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
        state.PauseTiming();
        // QProcess::execute blocks until the cleanup shell exits, so the next timed run starts on
        // empty tables.
        QProcess::execute(QStringLiteral("sqlite3"),
                          {dbFile,
                           QStringLiteral("DELETE FROM summary_table; DELETE FROM laps_table; "
                                          "DELETE FROM laps_backup_table;")});
        state.ResumeTiming();
    }
}

// Argument 0 runs with the rollback journal and 1 with WAL. Each is repeated five times, and only
// the aggregates are reported, in milliseconds.
BENCHMARK(BM_StoreResults)
    ->ArgName("wal")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Sqlite3Shell)
    ->ArgName("wal")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // The Qt application object stays alive for the whole benchmark run.
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
