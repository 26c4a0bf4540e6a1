#include "StoredRacesCheck.h"

#include <QMap>
#include <cmath>
#include <functional>

#include <sqlite3.h>

namespace {

/// Runs a query and hands each row to `row`; false (with the message in `error`) on failure.
bool query(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& row, QString* error)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        row(statement);
    }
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

struct Lap
{
    int number;
    double duration;
};

struct Summary
{
    int bestLap;
    double bestTime;
    int lapsLeading;
};

bool sameTime(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
}

} // namespace

StoredRacesReport checkStoredRaces(const QString& databaseFile)
{
    StoredRacesReport report;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        report.faults.append(QStringLiteral("the database cannot be opened: ") + QString::fromUtf8(sqlite3_errmsg(db)));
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
    report.races = int(events.size());
    for (qint64 event : events) {
        QMap<qint64, QList<Summary>> summaries;
        QMap<qint64, QList<Lap>> laps;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT racer_id, best_lap, best_time, laps_leading FROM summary_table WHERE event_id = ?;",
                           -1,
                           &statement,
                           nullptr);
        sqlite3_bind_int64(statement, 1, event);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            summaries[sqlite3_column_int64(statement, 0)].append({sqlite3_column_int(statement, 1),
                                                                  sqlite3_column_double(statement, 2),
                                                                  sqlite3_column_int(statement, 3)});
            ++report.summaryRows;
        }
        sqlite3_finalize(statement);
        sqlite3_prepare_v2(db,
                           "SELECT racer_id, lap_number, time_at_lap FROM laps_table WHERE event_id = ?;",
                           -1,
                           &statement,
                           nullptr);
        sqlite3_bind_int64(statement, 1, event);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            laps[sqlite3_column_int64(statement, 0)].append(
                {sqlite3_column_int(statement, 1), sqlite3_column_double(statement, 2)});
            ++report.lapRows;
        }
        sqlite3_finalize(statement);

        const QString race = QStringLiteral("race %1: ").arg(event);
        for (auto it = summaries.cbegin(); it != summaries.cend(); ++it) {
            const qint64 racer = it.key();
            if (it->size() > 1) {
                report.faults.append(race + QStringLiteral("racer %1 has %2 summary rows").arg(racer).arg(it->size()));
            }
            const QList<Lap> racerLaps = laps.value(racer);
            if (racerLaps.isEmpty()) {
                report.faults.append(race + QStringLiteral("racer %1 has a summary row but no laps").arg(racer));
                continue;
            }
            const Summary& summary = it->front();
            if (summary.lapsLeading > racerLaps.size()) {
                report.faults.append(race + QStringLiteral("racer %1 led %2 laps of %3")
                                                .arg(racer)
                                                .arg(summary.lapsLeading)
                                                .arg(racerLaps.size()));
            }
            if (summary.bestLap > 0) {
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
        for (auto it = laps.cbegin(); it != laps.cend(); ++it) {
            if (!summaries.contains(it.key())) {
                report.faults.append(
                    race + QStringLiteral("racer %1 has %2 laps but no summary row").arg(it.key()).arg(it->size()));
            }
        }
    }
    sqlite3_close(db);
    return report;
}
