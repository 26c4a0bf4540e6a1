// Start-up time of the built program, measured from outside the process: from the start of the
// process to its report that the main window is open and filled. One copy of the program folder
// has the empty database of a first start, the other 1,000 races, 200 racers and 300,000 laps.
// The database step of the start (open, pragmas, schema upgrade) is also timed on its own, in
// this process, on the empty database, on the one with 300,000 laps and on one of 1 GB (the
// laps and 1,000 pictures of 1 MB): a normal start must not grow with the file.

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

void startProgram(benchmark::State& state, const QString& program)
{
    const QProcessEnvironment env = startEnvironment(copies().root.filePath(QStringLiteral("runtime")));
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
    startProgram(state, copies().empty);
}

void BM_StartWith1000Races(benchmark::State& state)
{
    startProgram(state, copies().filled);
}

/// Copies of the databases for the in-process timing, in a temporary folder that goes with the
/// process.
struct DatabaseCopies
{
    QTemporaryDir root;
    QString empty;
    QString laps;
    QString big;
};

DatabaseCopies& databaseCopies()
{
    static DatabaseCopies made = [] {
        DatabaseCopies d;
        ProgramCopies& c = copies();
        const auto copy = [&d](const QString& program, const QString& name) {
            const QString folder = d.root.filePath(name);
            QDir().mkpath(folder);
            const QString source = QFileInfo(program).absolutePath() + QStringLiteral("/BrenmoorDB");
            if (!QFile::copy(source, folder + QStringLiteral("/BrenmoorDB"))) {
                fail(QStringLiteral("cannot copy %1").arg(source));
            }
            return folder;
        };
        d.empty = copy(c.empty, QStringLiteral("empty"));
        d.laps = copy(c.filled, QStringLiteral("laps"));
        d.big = copy(c.filled, QStringLiteral("big"));
        // Pictures of the cars' styles, in a table the start does not read, up to 1 GB.
        sqlite3* db = nullptr;
        const QString file = d.big + QStringLiteral("/BrenmoorDB");
        if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK) {
            fail(QStringLiteral("cannot open %1").arg(file));
        }
        exec(db, "BEGIN");
        sqlite3_stmt* style = prepare(db, "INSERT INTO lu_style(fk_model_id, style, style_image) VALUES (?, ?, ?)");
        QByteArray picture(1 << 20, '\0');
        for (int i = 0; QFileInfo(file).size() < (qint64(1) << 30) - (qint64(20) << 20); ++i) {
            for (qsizetype b = 0; b < picture.size(); b += 64) {
                picture[b] = char(i + b);
            }
            const QByteArray name = QByteArray("Style ") + QByteArray::number(i);
            sqlite3_bind_int(style, 1, i % 50 + 1);
            sqlite3_bind_text(style, 2, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(style, 3, picture.constData(), int(picture.size()), SQLITE_TRANSIENT);
            step(style);
            if (i % 100 == 99) {
                exec(db, "COMMIT");
                exec(db, "BEGIN");
            }
        }
        sqlite3_finalize(style);
        exec(db, "COMMIT");
        sqlite3_close(db);
        std::fprintf(stderr, "database of %lld MB made\n", QFileInfo(file).size() >> 20);
        return d;
    }();
    return made;
}

/// The database step of a start, as StartupSequence runs it: open (with the check that only an
/// unclean end or damage met before calls for), pragmas, upgrade; then the close.
void openAsTheStartDoes(benchmark::State& state, const QString& folder, bool afterUncleanEnd = false)
{
    const QString previous = GM_BaseFolder();
    GM_SetBaseFolder(folder);
    bool warm = false;
    for (auto _ : state) {
        if (!warm) {
            // The first open of a file reads it from the disk; a club's start follows earlier ones.
            state.PauseTiming();
            if (GM_OpenDatabase(afterUncleanEnd)) {
                G_Database->close();
            }
            warm = true;
            state.ResumeTiming();
        }
        if (!GM_OpenDatabase(afterUncleanEnd) || !G_Database->isConnected()) {
            fail(QStringLiteral("the database in %1 did not open").arg(folder));
        }
        GM_SetStoredConnectionSettings();
        GM_UpgradeDatabase();
        G_Database->close();
    }
    state.counters["file_MB"] = double(QFileInfo(folder + QStringLiteral("/BrenmoorDB")).size() >> 20);
    // Nothing was set aside.
    if (!QDir(folder).entryList({QStringLiteral("BrenmoorDB-damaged-*")}).isEmpty()) {
        fail(QStringLiteral("the sound database was set aside"));
    }
    GM_SetBaseFolder(previous);
}

void BM_OpenEmptyDatabase(benchmark::State& state)
{
    openAsTheStartDoes(state, databaseCopies().empty);
}

void BM_OpenDatabaseWith300000Laps(benchmark::State& state)
{
    openAsTheStartDoes(state, databaseCopies().laps);
}

void BM_OpenDatabaseOf1GB(benchmark::State& state)
{
    openAsTheStartDoes(state, databaseCopies().big);
}

/// For comparison: the whole-file check that only a start after an unclean end runs.
void BM_OpenDatabaseOf1GBAfterAnUncleanEnd(benchmark::State& state)
{
    openAsTheStartDoes(state, databaseCopies().big, true);
}

void BM_StartWith1GBDatabase(benchmark::State& state)
{
    // A program folder of its own whose database is the one of 1 GB.
    static const QString program = [] {
        const QString source = QFileInfo(QStringLiteral(BRENMOOR_PROGRAM)).absolutePath();
        const QString folder = databaseCopies().root.filePath(QStringLiteral("program-big"));
        copyFolder(source, folder);
        const QString database = databaseCopies().big + QStringLiteral("/BrenmoorDB");
        if (!QFile::rename(database, folder + QStringLiteral("/BrenmoorDB"))) {
            fail(QStringLiteral("cannot move %1").arg(database));
        }
        return folder + QLatin1Char('/') + QFileInfo(QStringLiteral(BRENMOOR_PROGRAM)).fileName();
    }();
    startProgram(state, program);
}

} // namespace

// Side by side in one run: each start with a bigger file must stay within 1.3 times the empty one's.
BENCHMARK(BM_OpenEmptyDatabase)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_OpenDatabaseWith300000Laps)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_OpenDatabaseOf1GB)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_OpenDatabaseOf1GBAfterAnUncleanEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartWithEmptyDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_StartWith1000Races)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
// Moves the database of 1 GB into its program folder: after the in-process timing of it.
BENCHMARK(BM_StartWith1GBDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
