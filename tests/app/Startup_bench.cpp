// Start-up time of the built program, measured from outside the process: from the start of the
// process to its report that the main window is open and filled. One copy of the program folder
// has the empty database of a first start, the other 1,000 races, 200 racers and 300,000 laps.
// The opening of that database, with the check for damaged pages that every start runs, is
// also timed on its own, in this process.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include "BenchmarkMain.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"

namespace {

constexpr int kRaces = 1000;
constexpr int kRacers = 200;
constexpr int kLapsPerRace = 300;

struct ProgramCopies
{
    QTemporaryDir root;
    QString empty;
    QString filled;
};

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
}

void copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.startsWith(QLatin1String("BrenmoorDB")) || name == QLatin1String("dump.txt")) {
            continue;
        }
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(path, target)) {
            fail(QStringLiteral("cannot copy %1").arg(path));
        }
    }
}

QProcessEnvironment startEnvironment(const QString& runtimeDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.insert(QStringLiteral("BRENMOOR_QUIT_WHEN_OPEN"), QStringLiteral("1"));
    return env;
}

/// One start until the program reports its open window and ends; the wall time in seconds.
double startOnce(const QString& program, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        fail(QStringLiteral("%1 did not end within a minute").arg(program));
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!process.readAllStandardOutput().contains("main window open")) {
        fail(QStringLiteral("%1 did not report an open main window").arg(program));
    }
    return seconds;
}

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql), QString::fromUtf8(error)));
    }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(sql), QString::fromUtf8(sqlite3_errmsg(db))));
    }
    return statement;
}

void step(sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE) {
        fail(QStringLiteral("insert failed"));
    }
    sqlite3_reset(statement);
}

void fill(const QString& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK) {
        fail(QStringLiteral("cannot open %1").arg(file));
    }
    exec(db, "BEGIN");
    sqlite3_stmt* racer =
        prepare(db,
                "INSERT INTO racer_table(racer_id, name, uid, scale, chassis, class, make, model, motor) "
                "VALUES (?, ?, ?, '1:10', 'Default', 'Default', '', '', 'Default')");
    for (int i = 1; i <= kRacers; ++i) {
        const QByteArray name = QStringLiteral("Racer %1").arg(i).toUtf8();
        const QByteArray uid = QByteArray::number(100000 + i);
        sqlite3_bind_int(racer, 1, i);
        sqlite3_bind_text(racer, 2, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(racer, 3, uid.constData(), -1, SQLITE_TRANSIENT);
        step(racer);
    }
    sqlite3_finalize(racer);
    sqlite3_stmt* race =
        prepare(db,
                "INSERT INTO race_table(event_id, event_name, race_type, num_laps, time_limit, min_lap_time, "
                "count_down_time, round_type, date_added, rankmethod) "
                "VALUES (?, ?, 'Timed', 20, 300, 2, 20, 'Practice', '2026-01-01 10:00:00', 'Total Laps')");
    sqlite3_stmt* lap =
        prepare(db,
                "INSERT INTO laps_table(event_id, racer_id, lap_number, lap_time, lag_time, time_at_lap) "
                "VALUES (?, ?, ?, ?, 0.0, ?)");
    for (int id = 1; id <= kRaces; ++id) {
        const QByteArray name = QStringLiteral("Race %1").arg(id).toUtf8();
        sqlite3_bind_int(race, 1, id);
        sqlite3_bind_text(race, 2, name.constData(), -1, SQLITE_TRANSIENT);
        step(race);
        for (int n = 0; n < kLapsPerRace; ++n) {
            const int number = n / 10 + 1;
            sqlite3_bind_int(lap, 1, id);
            sqlite3_bind_int(lap, 2, (id * 7 + n % 10) % kRacers + 1);
            sqlite3_bind_int(lap, 3, number);
            sqlite3_bind_double(lap, 4, 24.5 + n % 7 * 0.1);
            sqlite3_bind_double(lap, 5, 24.5 * number);
            step(lap);
        }
    }
    sqlite3_finalize(race);
    sqlite3_finalize(lap);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

ProgramCopies& copies()
{
    static ProgramCopies made = [] {
        ProgramCopies c;
        const QString source = QFileInfo(QStringLiteral(BRENMOOR_PROGRAM)).absolutePath();
        const QString name = QFileInfo(QStringLiteral(BRENMOOR_PROGRAM)).fileName();
        const QString runtime = c.root.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QProcessEnvironment env = startEnvironment(runtime);
        for (QString* program : {&c.empty, &c.filled}) {
            const QString folder =
                c.root.filePath(program == &c.empty ? QStringLiteral("empty") : QStringLiteral("filled"));
            copyFolder(source, folder);
            *program = folder + QLatin1Char('/') + name;
            startOnce(*program, env); // the first start creates the database
        }
        fill(QFileInfo(c.filled).absolutePath() + QStringLiteral("/BrenmoorDB"));
        return c;
    }();
    return made;
}

/// Processor time of the ended child processes so far: on a busy machine the wall time mostly waits.
double childProcessorSeconds()
{
    rusage used{};
    getrusage(RUSAGE_CHILDREN, &used);
    return double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
           double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

void startProgram(benchmark::State& state, bool filled)
{
    ProgramCopies& c = copies();
    const QString program = filled ? c.filled : c.empty;
    const QProcessEnvironment env = startEnvironment(c.root.filePath(QStringLiteral("runtime")));
    startOnce(program, env); // warms the file cache, as a club's second start would
    const double processorBefore = childProcessorSeconds();
    for (auto _ : state) {
        state.SetIterationTime(startOnce(program, env));
    }
    state.counters["child_cpu_ms"] =
        benchmark::Counter((childProcessorSeconds() - processorBefore) * 1000.0 / double(state.iterations()));
}

void BM_StartWithEmptyDatabase(benchmark::State& state)
{
    startProgram(state, false);
}

void BM_StartWith1000Races(benchmark::State& state)
{
    startProgram(state, true);
}

void BM_OpenAndCheckDatabaseWith300000Laps(benchmark::State& state)
{
    const QString folder = QFileInfo(copies().filled).absolutePath();
    const QString previous = GM_BaseFolder();
    GM_SetBaseFolder(folder);
    for (auto _ : state) {
        if (!GM_OpenDatabase() || !G_Database->isConnected()) {
            fail(QStringLiteral("the database with 300,000 laps did not open"));
        }
        G_Database->close();
    }
    // Nothing was set aside: the check found the file sound.
    if (QDir(folder).entryList({QStringLiteral("BrenmoorDB-damaged-*")}).size() != 0) {
        fail(QStringLiteral("the sound database was set aside"));
    }
    GM_SetBaseFolder(previous);
}

} // namespace

BENCHMARK(BM_OpenAndCheckDatabaseWith300000Laps)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_StartWithEmptyDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_StartWith1000Races)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
