// Importing a racer exchange file into an empty racer table: a club's file of 200 racers, and
// 20,000 lines, which froze the window for 18 s while every line was its own commit.
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchmarkMain.h"
#include "SchemaDatabase.h"
#include "core/Globals.h"
#include "prefs/Preferences.h"
#include "race/RacerExchangeFile.h"
#include "race/RacerLoader.h"
#include "race/raceObject.h"

namespace {

// Set by main before the benchmarks run and read by the benchmark functions.
QTemporaryDir* s_folder = nullptr;
SchemaDatabase* s_database = nullptr;
raceObject* s_race = nullptr;

// Writes one line per racer; codes start at 100000 so every line has its own code, and the image
// fields are empty.
QString writeFile(int racers)
{
    const QString path = s_folder->filePath(QStringLiteral("racers_%1.txt").arg(racers));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (int i = 0; i < racers; ++i) {
        file.write("Racer " + QByteArray::number(i) + "," + QByteArray::number(100000 + i) +
                   ",1:10,TC,Stock,Lambo,Jota,17.5,,,Racer,AM 27,racer@club.test,1\n");
    }
    return path;
}

void BM_RacerImport(benchmark::State& state)
{
    const int racers = int(state.range(0));
    const QString path = writeFile(racers);
    Database& db = s_database->db();
    for (auto _ : state) {
        // Emptying the table is kept out of the timing, so each timed import starts from an empty
        // table.
        state.PauseTiming();
        db.sqlExecute(QStringLiteral("DELETE FROM racer_table;"));
        db.commit();
        state.ResumeTiming();
        const auto result = RacerExchangeFile::importFrom(db, *s_race, path);
        // An import that stores fewer racers than the file holds marks the run as an error.
        if (result.inserted != racers) {
            state.SkipWithError("not every racer was imported");
        }
    }
    state.SetItemsProcessed(state.iterations() * racers);
}

// The part of the import that rebuilds the race engine's roster from the table it filled.
void BM_RosterAfterImport(benchmark::State& state)
{
    const int racers = int(state.range(0));
    Database& db = s_database->db();
    db.sqlExecute(QStringLiteral("DELETE FROM racer_table;"));
    db.commit();
    // The table is filled once, outside the loop, so only the roster rebuild is timed.
    RacerExchangeFile::importFrom(db, *s_race, writeFile(racers));
    for (auto _ : state) {
        GM_FillRacersControlStructure(*s_race);
    }
    state.SetItemsProcessed(state.iterations() * racers);
}

BENCHMARK(BM_RacerImport)->Arg(200)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RosterAfterImport)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the QGuiApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    s_folder = &folder;
    GM_SetBaseFolder(folder.path());
    SchemaDatabase database(folder.filePath(QStringLiteral("BrenmoorDB")));
    s_database = &database;
    Preferences prefs;
    G_Preferences = &prefs;
    raceObject race(prefs, &database.db());
    s_race = &race;
    // The globals are cleared after the run while the objects they point to are still alive.
    const int rc = runBenchmarks(argc, argv);
    s_race = nullptr;
    G_Preferences = nullptr;
    return rc;
}
