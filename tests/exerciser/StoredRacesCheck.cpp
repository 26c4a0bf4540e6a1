#include "StoredRacesCheck.h"

#include <QMap>
#include <algorithm>
#include <cmath>
#include <functional>

#include <sqlite3.h>

namespace {

/// Runs a query and hands each row to `row`; false (with the message in `error`) on failure.
bool query(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& row, QString* error)
{
    // Returns false with the database's message when the statement cannot be prepared, or when
    // stepping ends in anything but SQLITE_DONE; rows stepped before an error have already been
    // handed to `row`.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        row(statement);
    }
    // Finalized before rc is examined, so the statement is released on the error path as well as
    // on success.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    return true;
}

QString text(sqlite3_stmt* statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
}

// One lap row; `number` is lap_number.
struct Lap
{
    int number;
    /// The race time at the lap's end (the column lap_time) and the lap's own time (time_at_lap).
    double raceTime;
    double duration;
};

// One summary_table row of a racer; bestTime 999 with a positive bestLap means no best lap.
struct Summary
{
    int rank;
    int bestLap;
    double bestTime;
    int lapsLeading;
};

/// Equal as stored times: a cumulative time is rounded once to the lap time format (at most
/// three decimals), the sum of the laps is not.
bool sameTime(double a, double b)
{
    // The tolerance allows for the stored rounding plus floating-point slack: 12.345 against
    // 12.350 differ by 0.005 and count as equal, while 12.34 against 12.35 differ by 0.01 and do
    // not.
    return std::fabs(a - b) <= 0.0051;
}

/// The lap rows of one race in `table`, by racer, in lap order.
QMap<qint64, QList<Lap>> lapsOf(sqlite3* db, const char* table, qint64 event, int* rows)
{
    // Keyed by racer id, so racers come out in ascending id. The SQL order keeps each list in
    // lap_number order, which the numbering check in checkStoredRaces relies on. A racer appears
    // only once a row was appended, so every list has at least one lap.
    QMap<qint64, QList<Lap>> laps;
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = QByteArray("SELECT racer_id, lap_number, lap_time, time_at_lap FROM ") + table +
                           " WHERE event_id = ? ORDER BY racer_id, lap_number;";
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    sqlite3_bind_int64(statement, 1, event);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        laps[sqlite3_column_int64(statement, 0)].append({sqlite3_column_int(statement, 1),
                                                         sqlite3_column_double(statement, 2),
                                                         sqlite3_column_double(statement, 3)});
        // `rows` may be null; checkStoredRaces passes null for the backup table so that lapRows
        // counts only laps_table.
        if (rows) {
            ++*rows;
        }
    }
    sqlite3_finalize(statement);
    return laps;
}

} // namespace

StoredRacesReport checkStoredRaces(const QString& databaseFile)
{
    StoredRacesReport report;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        report.faults.append(QStringLiteral("the database cannot be opened: ") + QString::fromUtf8(sqlite3_errmsg(db)));
        // The handle is closed even though the open failed, after its error message has been read.
        sqlite3_close(db);
        return report;
    }
    QString error;
    QStringList integrity;
    if (!query(
            db, "PRAGMA integrity_check;", [&](sqlite3_stmt* s) { integrity.append(text(s, 0)); }, &error)) {
        report.faults.append(QStringLiteral("integrity_check failed to run: ") + error);
    } else if (integrity != QStringList{QStringLiteral("ok")}) {
        report.faults.append(QStringLiteral("integrity_check: ") + integrity.join(QStringLiteral("; ")).left(2000));
    }

    QList<qint64> events;
    query(
        db,
        "SELECT event_id FROM race_table ORDER BY event_id;",
        [&](sqlite3_stmt* s) { events.append(sqlite3_column_int64(s, 0)); },
        &error);
    // races counts every race row, including those later found to have no results.
    report.races = int(events.size());
    for (qint64 event : events) {
        const QString race = QStringLiteral("race %1: ").arg(event);
        // A list per racer, so duplicate summary rows are kept and reported rather than
        // overwritten.
        QMap<qint64, QList<Summary>> summaries;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(
            db,
            "SELECT racer_id, rank, best_lap, best_time, laps_leading FROM summary_table WHERE event_id = ?;",
            -1,
            &statement,
            nullptr);
        sqlite3_bind_int64(statement, 1, event);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            summaries[sqlite3_column_int64(statement, 0)].append({sqlite3_column_int(statement, 1),
                                                                  sqlite3_column_int(statement, 2),
                                                                  sqlite3_column_double(statement, 3),
                                                                  sqlite3_column_int(statement, 4)});
            ++report.summaryRows;
        }
        sqlite3_finalize(statement);
        const QMap<qint64, QList<Lap>> laps = lapsOf(db, "laps_table", event, &report.lapRows);
        const QMap<qint64, QList<Lap>> backup = lapsOf(db, "laps_backup_table", event, nullptr);

        // A race with neither summaries nor laps gets one fault and no further checks. When only
        // one side exists, the loops below report each racer instead.
        if (summaries.isEmpty() && laps.isEmpty()) {
            report.faults.append(race + QStringLiteral("a race row without results"));
            continue;
        }
        QList<int> ranks;
        for (auto it = summaries.cbegin(); it != summaries.cend(); ++it) {
            const qint64 racer = it.key();
            if (it->size() > 1) {
                report.faults.append(race + QStringLiteral("racer %1 has %2 summary rows").arg(racer).arg(it->size()));
            }
            const QList<Lap> racerLaps = laps.value(racer);
            if (racerLaps.isEmpty()) {
                report.faults.append(race + QStringLiteral("racer %1 has a summary row but no laps").arg(racer));
                // Such a racer contributes no rank, so the rank check sees only racers that have
                // laps.
                continue;
            }
            const Summary& summary = it->front();
            ranks.append(summary.rank);
            // For example, a racer with 5 laps may have led 0 to 5 of them; a value of 6 or -1 is
            // a fault.
            if (summary.lapsLeading < 0 || summary.lapsLeading > racerLaps.size()) {
                report.faults.append(race + QStringLiteral("racer %1 led %2 laps of %3")
                                                .arg(racer)
                                                .arg(summary.lapsLeading)
                                                .arg(racerLaps.size()));
            }
            // 999 is the engine's "no best lap yet", which it keeps across races.
            if (summary.bestLap > 0 && summary.bestTime != 999) {
                // A match needs both the same lap number and a lap duration within sameTime of the
                // stored best time.
                bool found = false;
                for (const Lap& lap : racerLaps) {
                    found = found || (lap.number == summary.bestLap && sameTime(lap.duration, summary.bestTime));
                }
                if (!found) {
                    report.faults.append(race + QStringLiteral("racer %1's best lap %2 (%3 s) is none of its laps")
                                                    .arg(racer)
                                                    .arg(summary.bestLap)
                                                    .arg(summary.bestTime, 0, 'g', 12));
                }
            }
        }
        // A racer without laps takes a place but stores no row, so the ranks may leave a gap;
        // two racers of one race never share a place.
        std::sort(ranks.begin(), ranks.end());
        // After sorting, equal ranks are adjacent. Ranks 3,1,3 become 1,3,3 and fail at the third,
        // while 1,3 passes with its gap. A rank below 1 fails too. At most one rank fault is added
        // per race.
        for (int i = 0; i < ranks.size(); ++i) {
            if (ranks[i] < 1 || (i > 0 && ranks[i] == ranks[i - 1])) {
                QStringList shown;
                for (int rank : ranks) {
                    shown.append(QString::number(rank));
                }
                report.faults.append(
                    race + QStringLiteral("the ranks %1 are not distinct places").arg(shown.join(QLatin1Char(','))));
                break;
            }
        }
        for (auto it = laps.cbegin(); it != laps.cend(); ++it) {
            const qint64 racer = it.key();
            if (!summaries.contains(racer)) {
                report.faults.append(
                    race + QStringLiteral("racer %1 has %2 laps but no summary row").arg(racer).arg(it->size()));
            }
            double sum = 0;
            for (int k = 0; k < it->size(); ++k) {
                const Lap& lap = it->at(k);
                // The k-th lap in order must be numbered k+1, so lap numbers 1,2,4 fail at the
                // third lap. The first mismatch stops that racer's lap checks, so no sum is
                // compared past it.
                if (lap.number != k + 1) {
                    report.faults.append(race + QStringLiteral("racer %1's lap %2 is numbered %3 (a gap or a twin)")
                                                    .arg(racer)
                                                    .arg(k + 1)
                                                    .arg(lap.number));
                    break;
                }
                sum += lap.duration;
                // Durations 10.0 and 9.5 give a running sum of 19.5, which the second lap's
                // lap_time must match within the tolerance.
                if (!sameTime(lap.raceTime, sum)) {
                    report.faults.append(race +
                                         QStringLiteral("racer %1's time at lap %2 is %3 s, its laps sum to %4 s")
                                             .arg(racer)
                                             .arg(lap.number)
                                             .arg(lap.raceTime, 0, 'g', 12)
                                             .arg(sum, 0, 'g', 12));
                    break;
                }
            }
            // The backup keeps the laps as the race stored them; a correction (merge, split)
            // changes the laps but not the racer's time at its last lap. The backup may also
            // hold laps of a deleted race whose number a later race took.
            const QList<Lap> kept = backup.value(racer);
            // last() is safe because every list lapsOf builds holds at least one lap.
            const double end = it->last().raceTime;
            // Any single backup lap whose race time matches the last lap's time is enough,
            // whatever its number.
            if (kept.isEmpty()) {
                report.faults.append(race + QStringLiteral("racer %1's laps are not in the backup").arg(racer));
            } else if (std::none_of(
                           kept.begin(), kept.end(), [end](const Lap& lap) { return sameTime(lap.raceTime, end); })) {
                report.faults.append(race +
                                     QStringLiteral("racer %1's laps end at %2 s, which no lap of its backup does")
                                         .arg(racer)
                                         .arg(end, 0, 'g', 12));
            }
        }
    }
    sqlite3_close(db);
    return report;
}

// Returns the names of the tables that hold at least one row of the race. If the file cannot be
// opened, it returns a one-entry list with a message in place of table names.
QStringList tablesHoldingRace(const QString& databaseFile, qint64 eventId)
{
    QStringList tables;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("(the database cannot be opened)")};
    }
    for (const char* table : {"race_table", "summary_table", "laps_table"}) {
        sqlite3_stmt* statement = nullptr;
        const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + table + " WHERE event_id = ?;";
        sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
        sqlite3_bind_int64(statement, 1, eventId);
        // A COUNT query yields exactly one row; a failed prepare or step simply leaves the table
        // out.
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) > 0) {
            tables.append(QString::fromLatin1(table));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return tables;
}
