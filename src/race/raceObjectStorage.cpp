// The race's storage: the race row written at the start, the results written at the end,
// racer-id lookups and result lookups. Every value reaches SQL as a bound parameter.
#include <QDateTime>
#include <optional>

#include "core/Database.h"
#include "race/RaceNumbers.h"
#include "race/RaceResults.h"
#include "race/StoredResults.h"
#include "race/raceObject.h"
#include "texts/Translations.h"

namespace {

const QString kEol = QStringLiteral("\n");
const QString kTwoLineEnds = QStringLiteral("\n\n");
// The failure of an engine made without a database.
const QString kNoDatabase = QStringLiteral("No database is open.");

void setError(QString* error, const QString& text)
{
    if (error) {
        *error = text;
    }
}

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
            results.m_summaryText += head + shown.join(QLatin1Char(',')) + QStringLiteral(");");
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
            results.m_summaryText += QStringLiteral("DELETE FROM summary_table WHERE racer_id = %1 AND event_id = %2;")
                                         .arg(racerId, eventId);
        }
    }
    if (!results.m_hadLaps) {
        results.m_summary.append({QStringLiteral("DELETE FROM race_table WHERE event_id = ?;"), {race.currentEventID}});
        results.m_summary.append(
            {QStringLiteral("DELETE FROM summary_table WHERE event_id = ?;"), {race.currentEventID}});
        results.m_summaryText += QStringLiteral("DELETE FROM race_table WHERE event_id = %1;"
                                                "DELETE FROM summary_table WHERE event_id = %1;")
                                     .arg(eventId);
    }
    return results;
}

std::optional<QString> RaceResults::store(Database& db) const
{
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
        return QStringLiteral("Error inserting racers data to summary_table") + kTwoLineEnds + db.errorMessage() +
               kEol + m_summaryText;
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
                return QStringLiteral("Error inserting racers data to ") + QLatin1String(table) + kTwoLineEnds +
                       db.errorMessage();
            }
        }
    }
    if (!transaction.commit()) {
        return QStringLiteral("Error storing the race results") + kTwoLineEnds + db.errorMessage();
    }
    return std::nullopt;
}

bool raceObject::StoreEventToDatabase(QString* error)
{
    const QString insert = QStringLiteral(
        "INSERT INTO race_table(event_name,race_type,num_laps,time_limit,min_lap_time,count_down_time,round_type,"
        "date_added, rankmethod) VALUES (?,?,?,?,?,?,?,?,?);");
    if (!m_db) {
        setError(error, QStringLiteral("Error in the query: ") + insert + kTwoLineEnds + kNoDatabase);
        return false;
    }
    Database& db = *m_db;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Committed or rolled back before the caller shows any message: a modal box must find no
    // write half done.
    const std::optional<QString> failure = [&]() -> std::optional<QString> {
        DatabaseTransaction transaction(db);
        db.sqlExecute(
            insert,
            {eventName, raceTypeText, numLaps, timeLimit, minLapTime, countDownTime, roundType, now, rankMethod});
        if (!db.error() && transaction.commit()) {
            return std::nullopt;
        }
        return db.errorMessage();
    }();
    if (failure) {
        const QString& message = *failure;
        // SQLite words it "UNIQUE constraint failed: race_table.event_name".
        if (message.contains(QLatin1String("unique"), Qt::CaseInsensitive)) {
            setError(error, Translations::t_youneeddifferenteventname(QString()));
        } else {
            setError(error, QStringLiteral("Error in the query: ") + insert + kTwoLineEnds + message);
        }
        return false;
    }

    const auto rows = db.sqlSelect(QStringLiteral("SELECT * FROM race_table WHERE event_name==?;"), {eventName});
    if (!rows || rows->eof()) {
        // Without its id no result of the race could be filed; the race must not start.
        setError(error, QStringLiteral("Error getting the event_id"));
        return false;
    }
    currentEventID = rows->field(QStringLiteral("event_id")).integerValue();
    return true;
}

bool raceObject::StoreRacersToDatabase(QString* error)
{
    const QVector<int> field = FindActiveRacerIndexes();
    if (field.isEmpty()) {
        return true;
    }
    QStringList conditions;
    QVariantList codes;
    for (int index : field) {
        conditions.append(QStringLiteral("uid==? AND enabled == 1"));
        codes.append(racers[index]->UID);
    }
    const QString query = QStringLiteral("SELECT * FROM racer_table WHERE ") + conditions.join(QStringLiteral(" OR "));
    const auto rows = m_db ? m_db->sqlSelect(query, codes) : nullptr;
    if (!rows) {
        setError(error,
                 QStringLiteral("Error, no record set returned.") + kTwoLineEnds + query + kTwoLineEnds +
                     (m_db ? m_db->errorMessage() : kNoDatabase));
        return false;
    }
    for (; !rows->eof(); rows->moveNext()) {
        const int racerId = rows->field(QStringLiteral("racer_id")).integerValue();
        const QString uid = rows->field(QStringLiteral("uid")).stringValue();
        for (int index : field) {
            if (racers[index]->UID.compare(uid, Qt::CaseInsensitive) == 0) {
                racers[index]->RacerID = racerId;
            }
        }
    }
    return true;
}

bool raceObject::StoreRacerToDatabase(const QString& code, QString* error)
{
    const QVector<int> field = FindActiveRacerIndexes();
    const QString query = QStringLiteral("SELECT * FROM racer_table WHERE UID==? AND enabled == 1");
    const auto rows = m_db ? m_db->sqlSelect(query, {code}) : nullptr;
    if (!rows) {
        setError(error,
                 QStringLiteral("Error, no record set returned while trying to get individual racer_id.") +
                     kTwoLineEnds + query + kTwoLineEnds + (m_db ? m_db->errorMessage() : kNoDatabase));
        return false;
    }
    // No enabled row: the racer races on under the id it has.
    if (rows->eof()) {
        return true;
    }
    const int racerId = rows->field(QStringLiteral("racer_id")).integerValue();
    for (int index : field) {
        if (racers[index]->UID.compare(code, Qt::CaseInsensitive) == 0) {
            racers[index]->RacerID = racerId;
            break;
        }
    }
    return true;
}

QString raceObject::getEventID(const QString& name, QString* error)
{
    const auto rows =
        m_db ? m_db->sqlSelect(QStringLiteral("SELECT * FROM race_table WHERE event_name==?"), {name}) : nullptr;
    if (!rows) {
        setError(error, QStringLiteral("Error, no such event in race_table"));
        return QString();
    }
    return rows->eof() ? QString() : rows->field(QStringLiteral("event_id")).stringValue();
}

std::optional<QStringList> raceObject::GetRacerIDS(const QString& eventId, Database& db, QString* error)
{
    return StoredResults::racerIds(db, eventId, error);
}

QString raceObject::GetRacerName(const QString& racerId, QString* error)
{
    const auto rows =
        m_db ? m_db->sqlSelect(QStringLiteral("SELECT * FROM racer_table WHERE racer_id==?"), {racerId}) : nullptr;
    if (!rows) {
        setError(error, QStringLiteral("Error finding racer name"));
        return QString();
    }
    return rows->eof() ? QString() : rows->field(QStringLiteral("name")).stringValue();
}
