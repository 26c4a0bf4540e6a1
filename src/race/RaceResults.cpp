// The results written at the race end. Every value reaches SQL as a bound parameter.
#include "race/RaceResults.h"

#include <algorithm>

#include "core/Database.h"
#include "race/RaceNumbers.h"
#include "race/raceObject.h"

namespace {

const QString kEol = QStringLiteral("\n");
const QString kTwoLineEnds = QStringLiteral("\n\n");

/// A value as the failure message shows it: quoted in the inserts, bare in the deletions.
QString quoted(const QVariant& value)
{
    return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
}

} // namespace

RaceResults RaceResults::take(const raceObject& race, const QVector<int>& field, const QString& lapFormat)
{
    RaceResults results;
    results.m_eventId = race.currentEventID;
    results.m_eventName = race.eventName;
    const QString eventId = QString::number(race.currentEventID);
    for (int slot : field) {
        const raceCar& racer = *race.M_Slots[slot];
        const QString racerId = QString::number(racer.RacerID);
        if (!racer.lapTimes.isEmpty()) {
            results.m_hadLaps = true;
            const QVariantList values{racerId,
                                      eventId,
                                      QString::number(racer.currentPlace),
                                      RaceNumbers::shortest(RaceNumbers::roundTo(racer.average, lapFormat)),
                                      RaceNumbers::shortest(racer.best_time),
                                      QString::number(racer.best_lap),
                                      QString::number(racer.lapsLeading)};
            const QString head = QStringLiteral("INSERT INTO summary_table(racer_id,event_id,rank,average_time,"
                                                "best_time,best_lap,laps_leading) VALUES (");
            results.m_summary.append({head + QStringLiteral("?,?,?,?,?,?,?);"), values});
            QStringList shown;
            for (const QVariant& value : values) {
                shown << quoted(value);
            }
            results.m_summaryShown.append(head + shown.join(QLatin1Char(',')) + QStringLiteral(");"));
            // As the results file reads the lap rows below: the highest lap number and time.
            FileRacer line{racer.theName, 0, 0, racer.theChassis, racer.theMotor};
            for (qsizetype k = 0; k < racer.lapCounts.size(); ++k) {
                line.laps = std::max(line.laps, int(racer.lapCounts[k]));
                line.time = std::max(line.time, racer.lapTimes.value(k));
            }
            results.m_fileRacers.append(line);
            for (qsizetype k = 0; k < racer.lapCounts.size(); ++k) {
                results.m_lapRows.append({racerId,
                                          eventId,
                                          RaceNumbers::shortest(racer.lapCounts[k]),
                                          RaceNumbers::shortest(racer.lapTimes.value(k)),
                                          RaceNumbers::shortest(racer.lagTimes.value(k)),
                                          RaceNumbers::shortest(racer.timeAtLap.value(k)),
                                          RaceNumbers::shortest(racer.lapPlaces.value(k))});
            }
        } else {
            results.m_summary.append({QStringLiteral("DELETE FROM summary_table WHERE racer_id = ? AND event_id = ?;"),
                                      {racer.RacerID, race.currentEventID}});
            results.m_summaryShown.append(
                QStringLiteral("DELETE FROM summary_table WHERE racer_id = %1 AND event_id = %2;")
                    .arg(racerId, eventId));
        }
    }
    if (!results.m_hadLaps) {
        results.deleteRace();
    }
    return results;
}

RaceResults RaceResults::withoutResults() const
{
    RaceResults results;
    results.m_eventId = m_eventId;
    results.m_eventName = m_eventName;
    results.deleteRace();
    return results;
}

void RaceResults::deleteRace()
{
    const QString eventId = QString::number(m_eventId);
    m_summary.append({QStringLiteral("DELETE FROM race_table WHERE event_id = ?;"), {m_eventId}});
    m_summary.append({QStringLiteral("DELETE FROM summary_table WHERE event_id = ?;"), {m_eventId}});
    m_summaryShown.append(QStringLiteral("DELETE FROM race_table WHERE event_id = %1;").arg(eventId));
    m_summaryShown.append(QStringLiteral("DELETE FROM summary_table WHERE event_id = %1;").arg(eventId));
}

std::optional<RaceResults::Failure> RaceResults::store(Database& db) const
{
    const auto failure = [&db](const QString& message) {
        Failure::Cause cause = Failure::Cause::Other;
        if (db.errorIsDiskFull()) {
            cause = Failure::Cause::DiskFull;
        } else if (db.errorIsBusy()) {
            cause = Failure::Cause::DatabaseBusy;
        } else if (db.errorIsDamage()) {
            cause = Failure::Cause::Damaged;
        }
        return Failure{message, cause};
    };
    // One transaction for the whole race: a kill or a full disk between the groups would
    // otherwise leave summaries without laps, or laps without their backup.
    DatabaseTransaction transaction(db);
    QString sql;
    QVariantList params;
    for (const Statement& statement : m_summary) {
        sql += statement.sql;
        params += statement.params;
    }
    db.sqlExecute(sql, params);
    if (db.error()) {
        QStringList listed = m_summaryShown.mid(0, kListedStatements);
        if (m_summaryShown.size() > kListedStatements) {
            listed.append(QStringLiteral("(and %1 more)").arg(m_summaryShown.size() - kListedStatements));
        }
        return failure(QStringLiteral("Error inserting racers data to summary_table") + kTwoLineEnds +
                       db.errorMessage() + kEol + listed.join(kEol));
    }
    if (!m_lapRows.isEmpty()) {
        const QString columns =
            QStringLiteral("(racer_id,event_id,lap_number,lap_time,lag_time,time_at_lap,lap_place) VALUES "
                           "(?,?,?,?,?,?,?);");
        // One statement prepared per table and run for each row: a race end writes thousands.
        for (const char* table : {"laps_table", "laps_backup_table"}) {
            DatabaseStatement insert(db, QStringLiteral("INSERT INTO ") + QLatin1String(table) + columns);
            bool ok = !db.error();
            for (qsizetype i = 0; ok && i < m_lapRows.size(); ++i) {
                ok = insert.execute(m_lapRows[i]);
            }
            if (!ok) {
                return failure(QStringLiteral("Error inserting racers data to ") + QLatin1String(table) + kTwoLineEnds +
                               db.errorMessage());
            }
        }
    }
    if (!transaction.commit()) {
        return failure(QStringLiteral("Error storing the race results") + kTwoLineEnds + db.errorMessage());
    }
    return std::nullopt;
}
