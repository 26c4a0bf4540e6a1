// The race row written at the start, racer-id lookups and result lookups.
// Every value reaches SQL as a bound parameter.
#include <QDateTime>
#include <optional>

#include "core/Database.h"
#include "race/StoredResults.h"
#include "race/raceObject.h"
#include "texts/Translations.h"

namespace {

const QString kBlankLine = QStringLiteral("\n\n");
// The failure of an engine made without a database.
const QString kNoDatabase = QStringLiteral("No database is open.");

void setError(QString* error, const QString& text)
{
    if (error) {
        *error = text;
    }
}

/// A record made from a racer_table row keeps that row's id: the enabled row of its code may be
/// another racer's (two rows of one name and code), whose id would put this record's laps under
/// that racer, or give two records in the race one id.
bool hasOwnId(const raceCar& racer)
{
    return racer.RacerID > 0;
}

} // namespace

void raceObject::setDateTimeSource(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

bool raceObject::StoreEventToDatabase(QString* error)
{
    const QString insert = QStringLiteral(
        "INSERT INTO race_table(event_id,event_name,race_type,num_laps,time_limit,min_lap_time,count_down_time,"
        "round_type,date_added, rankmethod) VALUES (?,?,?,?,?,?,?,?,?,?);");
    if (!m_db) {
        setError(error, QStringLiteral("Error in the query: ") + insert + kBlankLine + kNoDatabase);
        return false;
    }
    Database& db = *m_db;
    const QString now = m_now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    eventDateAdded = now;
    // Committed or rolled back before the caller shows any message: a modal box must find no
    // write half done.
    const std::optional<QString> failure = [&]() -> std::optional<QString> {
        DatabaseTransaction transaction(db);
        // The race is marked as begun with its row: should the program end before its results
        // are stored, the next start removes exactly the rows so marked.
        db.sqlExecute(StoredResults::startedRacesTable());
        if (db.error()) {
            return db.errorMessage();
        }
        // Never a number a deleted race had: its backup laps stay under it, and a kept race of
        // that number would be taken for this one.
        const std::optional<qint64> id = StoredResults::newEventId(db);
        if (!id) {
            return db.errorMessage();
        }
        if (*id == 0) {
            return QStringLiteral("The database holds races of every number a race can have.");
        }
        db.sqlExecute(
            insert,
            {*id, eventName, raceTypeText, numLaps, timeLimit, minLapTime, countDownTime, roundType, now, rankMethod});
        if (!db.error()) {
            db.sqlExecute(StoredResults::markStarted(), {*id});
        }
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
            setError(error, QStringLiteral("Error in the query: ") + insert + kBlankLine + message);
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
                 QStringLiteral("Error, no record set returned.") + kBlankLine + query + kBlankLine +
                     (m_db ? m_db->errorMessage() : kNoDatabase));
        return false;
    }
    for (; !rows->eof(); rows->moveNext()) {
        const int racerId = rows->field(QStringLiteral("racer_id")).integerValue();
        const QString uid = rows->field(QStringLiteral("uid")).stringValue();
        for (int index : field) {
            raceCar& racer = *racers[index];
            if (!hasOwnId(racer) && racer.UID.compare(uid, Qt::CaseInsensitive) == 0) {
                racer.RacerID = racerId;
            }
        }
    }
    return true;
}

bool raceObject::StoreRacerToDatabase(raceCar& racer, QString* error)
{
    const QString query = QStringLiteral("SELECT * FROM racer_table WHERE UID==? AND enabled == 1");
    const auto rows = m_db ? m_db->sqlSelect(query, {racer.UID}) : nullptr;
    if (!rows) {
        setError(error,
                 QStringLiteral("Error, no record set returned while trying to get individual racer_id.") + kBlankLine +
                     query + kBlankLine + (m_db ? m_db->errorMessage() : kNoDatabase));
        return false;
    }
    // No enabled row: the racer races on under the id it has.
    if (rows->eof() || hasOwnId(racer)) {
        return true;
    }
    racer.RacerID = rows->field(QStringLiteral("racer_id")).integerValue();
    return true;
}
