// The race row written at the start, racer-id lookups and result lookups.
// Every value reaches SQL as a bound parameter.
#include <QDateTime>
#include <optional>

#include "core/Database.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "race/raceObject.h"
#include "texts/Translations.h"

namespace {

const QString kTwoLineEnds = QStringLiteral("\n\n");

} // namespace

bool raceObject::StoreEventToDatabase()
{
    Database& db = *G_Database;
    const QString insert = QStringLiteral(
        "INSERT INTO race_table(event_name,race_type,num_laps,time_limit,min_lap_time,count_down_time,round_type,"
        "date_added, rankmethod) VALUES (?,?,?,?,?,?,?,?,?);");
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Committed or rolled back before any message: a modal box must find no write half done.
    const std::optional<QString> failure = [&]() -> std::optional<QString> {
        DatabaseTransaction transaction(db);
        db.sqlExecute(insert,
                      {eventName, RaceType, numLaps, timeLimit, minLapTime, countDownTime, roundType, now, rankMethod});
        if (!db.error() && transaction.commit()) {
            return std::nullopt;
        }
        return db.errorMessage();
    }();
    if (failure) {
        const QString& message = *failure;
        // SQLite words it "UNIQUE constraint failed: race_table.event_name".
        if (message.contains(QLatin1String("unique"), Qt::CaseInsensitive)) {
            GM_MsgBox(Translations::t_youneeddifferenteventname(QString()));
        } else {
            GM_MsgBox(QStringLiteral("Error in the query: ") + insert + kTwoLineEnds + message);
        }
        return false;
    }

    const auto rows = db.sqlSelect(QStringLiteral("SELECT * FROM race_table WHERE event_name==?;"), {eventName});
    if (!rows || rows->eof()) {
        // Without its id no result of the race could be filed; the race must not start.
        GM_MsgBox(QStringLiteral("Error getting the event_id"));
        return false;
    }
    currentEventID = rows->field(QStringLiteral("event_id")).integerValue();
    return true;
}

bool raceObject::StoreRacersToDatabase()
{
    Database& db = *G_Database;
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
    const auto rows = db.sqlSelect(query, codes);
    if (!rows) {
        GM_MsgBox(QStringLiteral("Error, no record set returned.") + kTwoLineEnds + query + kTwoLineEnds +
                  db.errorMessage());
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

bool raceObject::StoreRacerToDatabase(const QString& code)
{
    Database& db = *G_Database;
    const QVector<int> field = FindActiveRacerIndexes();
    const QString query = QStringLiteral("SELECT * FROM racer_table WHERE UID==? AND enabled == 1");
    const auto rows = db.sqlSelect(query, {code});
    if (!rows) {
        GM_MsgBoxLater(QStringLiteral("Error, no record set returned while trying to get individual racer_id.") +
                       kTwoLineEnds + query + kTwoLineEnds + db.errorMessage());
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

QString raceObject::getEventID(const QString& name)
{
    const auto rows = G_Database->sqlSelect(QStringLiteral("SELECT * FROM race_table WHERE event_name==?"), {name});
    if (!rows) {
        GM_MsgBox(QStringLiteral("Error, no such event in race_table"));
        return QString();
    }
    return rows->eof() ? QString() : rows->field(QStringLiteral("event_id")).stringValue();
}

std::optional<QStringList> raceObject::GetRacerIDS(const QString& eventId, Database& db)
{
    const auto rows = db.sqlSelect(QStringLiteral("SELECT * FROM summary_table WHERE event_id==?"), {eventId});
    if (!rows) {
        GM_MsgBox(QStringLiteral("Error, no records returned in summary_table"));
        return std::nullopt;
    }
    QStringList ids;
    for (; !rows->eof(); rows->moveNext()) {
        ids.append(rows->field(QStringLiteral("racer_id")).stringValue());
    }
    return ids;
}

QString raceObject::GetRacerName(const QString& racerId)
{
    const auto rows = G_Database->sqlSelect(QStringLiteral("SELECT * FROM racer_table WHERE racer_id==?"), {racerId});
    if (!rows) {
        GM_MsgBox(QStringLiteral("Error finding racer name"));
        return QString();
    }
    return rows->eof() ? QString() : rows->field(QStringLiteral("name")).stringValue();
}
