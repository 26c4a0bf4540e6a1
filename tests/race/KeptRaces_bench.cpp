// The cost of the largest kept file the program takes: a race of 50 racers with the most laps
// each, every number as long as a race end writes one, in the first (indented) layout, near
// the size bound; and files that are refused: the same race with a wrong check sum (damage
// found only at its end, so read to its end), and files of the bound's size of nested arrays
// and of one text. Each store runs in a child process, so that its peak memory (ru_maxrss) is
// its own. And the cost of a new race's number in a database of 3 million backup laps.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchmarkMain.h"
#include "SchemaDatabase.h"
#include "TestSupport.h"
#include "core/Database.h"
#include "race/KeptRaces.h"
#include "race/RaceResults.h"
#include "race/StoredResults.h"

namespace {

enum class Kind
{
    Stored,
    WrongCheckSum,
    NestedArrays,
    OneText,
};

/// A number text of `length` characters (the longest a race end writes: 24, a racer's number
/// 18), ending in `digits`.
QByteArray padded(qint64 digits, bool point, qsizetype length = 24)
{
    QByteArray text = QByteArray::number(digits);
    if (point) {
        text.insert(text.size() - 1, '.');
    }
    return QByteArray(length - text.size(), '0') + text;
}

/// Writes a file in the layout QJsonDocument indents, with the check sum of its compact form.
class IndentedFile
{
public:
    explicit IndentedFile(QFile& out)
        : m_out(out)
    {}

    /// `indent` spaces, then `bytes` (in the check sum's form too), then a line end.
    void line(int indent, const QByteArray& bytes, const QByteArray& summed)
    {
        m_buffer += QByteArray(indent, ' ') + bytes + '\n';
        m_form += summed;
        if (m_buffer.size() > (1 << 20)) {
            flush();
        }
    }

    void flush()
    {
        if (m_writing) {
            m_out.write(m_buffer);
        } else {
            m_sum.addData(m_form);
        }
        m_buffer.clear();
        m_form.clear();
    }

    /// Done with the pass that takes the sum: the next pass writes.
    QByteArray sum()
    {
        flush();
        m_writing = true;
        return m_sum.result().toHex();
    }

private:
    QFile& m_out;
    QByteArray m_buffer;
    QByteArray m_form;
    QCryptographicHash m_sum{QCryptographicHash::Sha256};
    bool m_writing = false;
};

void writeRace(IndentedFile& file, const QByteArray& check)
{
    const auto text = [](const QByteArray& value) { return '"' + value + '"'; };
    file.line(0, "{", "{");
    file.line(4, "\"check\": " + text(check) + ",", "");
    file.line(4, "\"delete_race\": false,", "\"delete_race\":false,");
    file.line(4, "\"discarded\": false,", "\"discarded\":false,");
    file.line(
        4, "\"format\": \"Brenmoor Racing kept race results\",", "\"format\":\"Brenmoor Racing kept race results\",");
    file.line(4, "\"laps\": [", "\"laps\":[");
    const qsizetype racers = RaceResults::kMostRacers;
    const qsizetype laps = RaceResults::kMostLapsOfARacer;
    for (qsizetype racer = 1; racer <= racers; ++racer) {
        for (qsizetype lap = 1; lap <= laps; ++lap) {
            const bool last = racer == racers && lap == laps;
            file.line(8, "[", (racer == 1 && lap == 1) ? "[" : ",[");
            // Lap numbers and places are whole, as a race end writes them.
            const QByteArray values[] = {padded(racer, false, 18),
                                         QByteArray::number(lap),
                                         padded(lap * 20123, true),
                                         padded(racer * 370, true),
                                         padded(20123 + lap, true),
                                         QByteArray::number(racer)};
            for (int i = 0; i < 6; ++i) {
                file.line(12, text(values[i]) + (i < 5 ? "," : ""), text(values[i]) + (i < 5 ? "," : ""));
            }
            file.line(8, last ? "]" : "],", "]");
        }
    }
    file.line(4, "],", "],");
    file.line(4, "\"race\": {", "\"race\":{");
    const QByteArray race[][2] = {{"count_down_time", "5"},
                                  {"date_added", "2026-12-13 20:00:00"},
                                  {"event_id", "1"},
                                  {"event_name", "Endurance"},
                                  {"min_lap_time", "4"},
                                  {"num_laps", "9999"},
                                  {"race_type", "Timed"},
                                  {"rankmethod", "Total Laps"},
                                  {"round_type", "Final"},
                                  {"time_limit", "86400"}};
    for (const auto& [name, value] : race) {
        const bool last = name == "time_limit";
        file.line(
            8, text(name) + ": " + text(value) + (last ? "" : ","), text(name) + ':' + text(value) + (last ? "" : ","));
    }
    file.line(4, "},", "},");
    file.line(4, "\"racers\": [", "\"racers\":[");
    for (qsizetype racer = 1; racer <= racers; ++racer) {
        const QByteArray id = QByteArray::number(racer);
        const QByteArray row = text(id) + ',' + text("Racer " + id) + ',' + text("T" + id);
        file.line(8, "[" + row + (racer < racers ? "]," : "]"), (racer > 1 ? ",[" : "[") + row + ']');
    }
    file.line(4, "],", "],");
    file.line(4, "\"summary\": [", "\"summary\":[");
    for (qsizetype racer = 1; racer <= racers; ++racer) {
        const QByteArray id = QByteArray::number(racer);
        const QByteArray row = "{\"insert\":[" + text(id) + ',' + text(id) + ",\"20.12\",\"19.88\",\"17\",\"0\"]}";
        file.line(8, row + (racer < racers ? "," : ""), (racer > 1 ? "," : "") + row);
    }
    file.line(4, "],", "],");
    file.line(4, "\"version\": 3", "\"version\":3");
    file.line(0, "}", "}");
    file.flush();
}

/// The file of `kind` at `path`; its size.
qint64 writeFile(const QString& path, Kind kind)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (kind == Kind::Stored || kind == Kind::WrongCheckSum) {
        IndentedFile file(out);
        writeRace(file, {});
        QByteArray check = file.sum();
        if (kind == Kind::WrongCheckSum) {
            check[0] = check[0] == '0' ? '1' : '0';
        }
        writeRace(file, check);
    } else {
        const qint64 size = RaceResults::kMostKeptBytes - 16;
        const QByteArray head = kind == Kind::NestedArrays ? QByteArray() : QByteArray("{\"check\":\"");
        out.write(head);
        const QByteArray chunk(1 << 20, kind == Kind::NestedArrays ? '[' : 'x');
        for (qint64 left = size - head.size(); left > 0; left -= chunk.size()) {
            out.write(chunk.left(std::min<qint64>(left, chunk.size())));
        }
    }
    return out.size();
}

/// A database beside which the file is kept: the racers of the race, the race not stored.
void writeDatabase(const QString& path)
{
    SchemaDatabase schema(path);
    Database& db = schema.db();
    for (qsizetype racer = 1; racer <= RaceResults::kMostRacers; ++racer) {
        db.sqlExecute(QStringLiteral("INSERT INTO racer_table (racer_id, name, uid, enabled) VALUES (?,?,?,1);"),
                      {racer, QStringLiteral("Racer %1").arg(racer), QStringLiteral("T%1").arg(racer)});
    }
    db.commit();
    db.sqlExecute(QStringLiteral("PRAGMA journal_mode=WAL;"));
    db.close();
}

/// Stores the kept files beside `database` in a child process: whether the outcome was the
/// one expected, and the child's peak memory in bytes.
std::pair<bool, qint64> storeInChild(const QString& database, bool stored)
{
    const pid_t child = fork();
    if (child == 0) {
        Database db;
        db.setDatabaseFile(database);
        bool expected = db.connect();
        const QVector<KeptRaces::Outcome> outcomes = KeptRaces::storeAll(db);
        expected = expected && outcomes.size() == 1 && outcomes[0].stored == stored;
        if (!expected && !outcomes.isEmpty()) {
            fprintf(stderr, "%s\n", qPrintable(outcomes[0].message.left(300)));
        }
        db.close();
        _exit(expected ? 0 : 1);
    }
    int status = 0;
    struct rusage usage = {};
    wait4(child, &status, 0, &usage);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, qint64(usage.ru_maxrss) * 1024};
}

void BM_KeptFileAtTheBound(benchmark::State& state)
{
    const auto kind = Kind(state.range(0));
    TempProgramFolder folder;
    const QString database = folder.filePath(QStringLiteral("BrenmoorDB"));
    const QString source = folder.filePath(QStringLiteral("worst.json"));
    const QString kept = folder.filePath(QStringLiteral("BrenmoorDB-kept-race-1.json"));
    const QString empty = folder.filePath(QStringLiteral("empty"));
    writeDatabase(empty);
    const qint64 size = writeFile(source, kind);
    qint64 peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& file : {database, database + "-wal", database + "-shm", kept}) {
            QFile::remove(file);
        }
        QFile::copy(empty, database);
        // A link: the store removes the kept file, the bytes stay for the next round.
        ::link(QFile::encodeName(source).constData(), QFile::encodeName(kept).constData());
        state.ResumeTiming();
        const auto [expected, bytes] = storeInChild(database, kind == Kind::Stored);
        if (!expected) {
            state.SkipWithError("the file was not taken as expected");
            break;
        }
        peak = std::max(peak, bytes);
    }
    state.counters["file_MB"] = double(size) / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
}

BENCHMARK(BM_KeptFileAtTheBound)
    ->ArgName("stored0_wrongsum1_nested2_text3")
    ->Arg(int(Kind::Stored))
    ->Arg(int(Kind::WrongCheckSum))
    ->Arg(int(Kind::NestedArrays))
    ->Arg(int(Kind::OneText))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

/// The number of a new race where the club's history holds 3 million laps and their backup
/// (3,000 races of 1,000 laps), through the start-up's indexes, and without the backup's
/// index as an older file has it before its first start.
void BM_NewRaceNumber(benchmark::State& state)
{
    const bool indexed = state.range(0) == 1;
    TempProgramFolder folder;
    const QString path = folder.filePath(QStringLiteral("BrenmoorDB"));
    {
        SchemaDatabase schema(path);
        schema.db().commit();
        schema.db().close();
    }
    Database db;
    db.setDatabaseFile(path);
    db.connect();
    for (const char* table : {"laps_table", "laps_backup_table"}) {
        db.sqlExecute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<2999999) "
                                     "INSERT INTO %1(event_id,racer_id,lap_number,lap_time,lag_time,time_at_lap,"
                                     "lap_place) SELECT 1+i/1000, 1+i%20, 1+i%1000/20, 20.5, 0, 20.5, 1 FROM n;")
                          .arg(QLatin1String(table)));
    }
    db.sqlExecute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                                 "INSERT INTO race_table(event_id,event_name) SELECT i, 'Race ' || i FROM n;"));
    db.commit();
    GM_EnsureQueryIndexes(db);
    if (!indexed) {
        db.sqlExecute(QStringLiteral("DROP INDEX laps_backup_table_event;"));
        db.commit();
    }
    for (auto _ : state) {
        const std::optional<qint64> number = StoredResults::newEventId(db);
        if (number != 3001) {
            state.SkipWithError("not the number after the last race");
            break;
        }
    }
    state.counters["backup_laps"] = 3e6;
    db.close();
}

BENCHMARK(BM_NewRaceNumber)->ArgName("indexed")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
