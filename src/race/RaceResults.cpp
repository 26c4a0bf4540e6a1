// The results written at the race end. Every value reaches SQL as a bound parameter.
#include "race/RaceResults.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <utility>

#include "core/Database.h"
#include "race/RaceKinds.h"
#include "race/RaceNumbers.h"
#include "race/StoredResults.h"
#include "race/raceObject.h"
#include "texts/PopupLists.h"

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
    results.m_raceRow = RaceRow{race.eventName,
                                race.raceTypeText,
                                race.numLaps,
                                race.timeLimit,
                                race.minLapTime,
                                race.countDownTime,
                                race.roundType,
                                race.eventDateAdded,
                                race.rankMethod};
    for (int slot : field) {
        const raceCar& racer = *race.M_Slots[slot];
        const QString racerId = QString::number(racer.RacerID);
        // Named as the racer table named them: a file read back is stored only against them.
        results.m_racers.append({racerId, racer.theName, racer.UID});
        if (!racer.lapTimes.isEmpty()) {
            results.m_hadLaps = true;
            results.m_summary.append({true,
                                      {racerId,
                                       QString::number(racer.currentPlace),
                                       RaceNumbers::shortest(RaceNumbers::roundTo(racer.average, lapFormat)),
                                       RaceNumbers::shortest(racer.best_time),
                                       QString::number(racer.best_lap),
                                       QString::number(racer.lapsLeading)}});
            for (qsizetype k = 0; k < racer.lapCounts.size(); ++k) {
                results.m_lapRows.append({racerId,
                                          RaceNumbers::shortest(racer.lapCounts[k]),
                                          RaceNumbers::shortest(racer.lapTimes.value(k)),
                                          RaceNumbers::shortest(racer.lagTimes.value(k)),
                                          RaceNumbers::shortest(racer.timeAtLap.value(k)),
                                          RaceNumbers::shortest(racer.lapPlaces.value(k))});
            }
        } else {
            results.m_summary.append({false, {racerId}});
        }
    }
    results.m_deletesRace = !results.m_hadLaps;
    return results;
}

RaceResults RaceResults::withoutResults(bool discarded) const
{
    RaceResults results;
    results.m_eventId = m_eventId;
    results.m_eventName = m_eventName;
    results.m_raceRow = m_raceRow;
    results.m_deletesRace = true;
    results.m_discarded = discarded;
    return results;
}

QVector<RaceResults::Statement> RaceResults::summaryStatements(qint64 eventId) const
{
    const QString event = QString::number(eventId);
    QVector<Statement> statements;
    for (const SummaryEntry& entry : m_summary) {
        if (entry.insert) {
            const QString head = QStringLiteral("INSERT INTO summary_table(racer_id,event_id,rank,average_time,"
                                                "best_time,best_lap,laps_leading) VALUES (");
            QVariantList values{entry.values[0], event};
            for (qsizetype i = 1; i < entry.values.size(); ++i) {
                values.append(entry.values[i]);
            }
            QStringList shown;
            for (const QVariant& value : values) {
                shown << quoted(value);
            }
            statements.append({head + QStringLiteral("?,?,?,?,?,?,?);"),
                               values,
                               head + shown.join(QLatin1Char(',')) + QStringLiteral(");")});
        } else {
            statements.append({QStringLiteral("DELETE FROM summary_table WHERE racer_id = ? AND event_id = ?;"),
                               {entry.values[0].toLongLong(), eventId},
                               QStringLiteral("DELETE FROM summary_table WHERE racer_id = %1 AND event_id = %2;")
                                   .arg(entry.values[0], event)});
        }
    }
    if (m_deletesRace) {
        statements.append({QStringLiteral("DELETE FROM race_table WHERE event_id = ?;"),
                           {eventId},
                           QStringLiteral("DELETE FROM race_table WHERE event_id = %1;").arg(event)});
        statements.append({QStringLiteral("DELETE FROM summary_table WHERE event_id = ?;"),
                           {eventId},
                           QStringLiteral("DELETE FROM summary_table WHERE event_id = %1;").arg(event)});
    }
    return statements;
}

RaceResults::Failure RaceResults::failureOf(const Database& db, const QString& message)
{
    Failure::Cause cause = Failure::Cause::Other;
    if (db.errorIsDiskFull()) {
        cause = Failure::Cause::DiskFull;
    } else if (db.errorIsBusy()) {
        cause = Failure::Cause::DatabaseBusy;
    } else if (db.errorIsDamage()) {
        cause = Failure::Cause::Damaged;
    }
    return Failure{message, cause};
}

std::optional<RaceResults::Failure> RaceResults::store(Database& db) const
{
    if (m_fromKept) {
        const KeptStore kept = storeKept(db);
        switch (kept.result) {
        case KeptStore::Result::Stored:
        case KeptStore::Result::StoredAlready:
            return std::nullopt;
        case KeptStore::Result::Refused:
            return Failure{kept.refusal, Failure::Cause::Other};
        case KeptStore::Result::Failed:
            return kept.failure;
        }
    }
    // One transaction for the whole race: a kill or a full disk between the groups would
    // otherwise leave summaries without laps, or laps without their backup.
    DatabaseTransaction transaction(db);
    if (std::optional<Failure> failed = writeRows(db, m_eventId, m_eventId)) {
        return failed;
    }
    if (!transaction.commit()) {
        return failureOf(db, QStringLiteral("Error storing the race results") + kTwoLineEnds + db.errorMessage());
    }
    return std::nullopt;
}

std::optional<RaceResults::Failure> RaceResults::writeRows(Database& db, qint64 eventId, qint64 marked) const
{
    const auto failure = [&db](const QString& message) { return failureOf(db, message); };
    if (eventId != 0) {
        const QVector<Statement> summary = summaryStatements(eventId);
        QString sql;
        QVariantList params;
        for (const Statement& statement : summary) {
            sql += statement.sql;
            params += statement.params;
        }
        db.sqlExecute(sql, params);
        if (db.error()) {
            QStringList listed;
            for (qsizetype i = 0; i < summary.size() && i < kListedStatements; ++i) {
                listed.append(summary[i].shown);
            }
            if (summary.size() > kListedStatements) {
                listed.append(QStringLiteral("(and %1 more)").arg(summary.size() - kListedStatements));
            }
            return failure(QStringLiteral("Error inserting racers data to summary_table") + kTwoLineEnds +
                           db.errorMessage() + kEol + listed.join(kEol));
        }
    }
    if (eventId != 0 && !m_lapRows.isEmpty()) {
        const QString event = QString::number(eventId);
        const QString columns =
            QStringLiteral("(racer_id,event_id,lap_number,lap_time,lag_time,time_at_lap,lap_place) VALUES "
                           "(?,?,?,?,?,?,?);");
        // One statement prepared per table and run for each row: a race end writes thousands.
        for (const char* table : {"laps_table", "laps_backup_table"}) {
            DatabaseStatement insert(db, QStringLiteral("INSERT INTO ") + QLatin1String(table) + columns);
            bool ok = !db.error();
            for (qsizetype i = 0; ok && i < m_lapRows.size(); ++i) {
                const QStringList& row = m_lapRows[i];
                ok = insert.execute({row[0], event, row[1], row[2], row[3], row[4], row[5]});
            }
            if (!ok) {
                return failure(QStringLiteral("Error inserting racers data to ") + QLatin1String(table) + kTwoLineEnds +
                               db.errorMessage());
            }
        }
    }
    // The race is no longer one the next start after a crash would remove: its mark goes with
    // the rows that settle it.
    db.sqlExecute(StoredResults::startedRacesTable());
    if (!db.error() && marked != 0) {
        db.sqlExecute(StoredResults::clearStarted(), {marked});
    }
    if (db.error()) {
        return failure(QStringLiteral("Error storing the race results") + kTwoLineEnds + db.errorMessage());
    }
    return std::nullopt;
}

RaceResults::KeptStore RaceResults::storeKept(Database& db) const
{
    const auto failedWith = [](const Failure& failure) {
        return KeptStore{KeptStore::Result::Failed, QString(), failure, {}, false};
    };
    const auto failed = [&db, &failedWith](const QString& text) {
        return failedWith(failureOf(db, text + kTwoLineEnds + db.errorMessage()));
    };
    const auto refused = [](const QString& why) { return KeptStore{KeptStore::Result::Refused, why, {}, {}, false}; };
    const auto storedAlready = [] { return KeptStore{KeptStore::Result::StoredAlready, QString(), {}, {}, false}; };
    const QString readFailure = QStringLiteral("Error finding the race \"%1\" in race_table").arg(m_eventName);
    // Reads and writes in one transaction: what is compared is what is written over.
    DatabaseTransaction transaction(db);
    const QString& began = m_raceRow.dateAdded;
    const auto rows = db.sqlSelect(QStringLiteral("SELECT event_id,event_name,date_added FROM race_table WHERE "
                                                  "event_name==? OR (date_added==? AND ?<>'') OR event_id==? "
                                                  "ORDER BY event_id;"),
                                   {m_eventName, began, began, m_eventId});
    if (!rows) {
        return failed(readFailure);
    }
    // This race is the row of its name begun at its time, whatever its number: a row written
    // again under a new number is still this race, and one of the name begun at another time
    // is another race. The row of its number begun at its time is its own row, whatever its
    // name now: the file was written by this database, and the race renamed since.
    qint64 thisRace = 0;
    qint64 ownRow = 0;
    QString ownName;
    bool otherOfTheName = false;
    QVector<qint64> sameStart;
    for (; !rows->eof(); rows->moveNext()) {
        const qint64 id = rows->idxField(1).int64Value();
        const QString name = rows->idxField(2).stringValue();
        const bool sameTime = rows->idxField(3).stringValue() == began && (!began.isEmpty() || id == qint64(m_eventId));
        if (sameTime && id == qint64(m_eventId)) {
            ownRow = id;
            ownName = name;
        }
        if (name == m_eventName) {
            if (sameTime) {
                thisRace = id;
            } else {
                otherOfTheName = true;
            }
        } else if (sameTime && id != qint64(m_eventId)) {
            sameStart.append(id);
        }
    }
    const qint64 target = thisRace != 0 ? thisRace : ownRow;
    // Each racer under its number in this database; a file whose racers it does not hold is
    // still compared, as it may have been stored before they went.
    std::optional<RaceResults> mapped;
    QStringList missing;
    if (m_hadLaps) {
        QHash<QString, QString> ids;
        if (std::optional<Failure> failure = racerNumbers(db, ownRow != 0, ids, missing)) {
            return failedWith(*failure);
        }
        if (missing.isEmpty()) {
            mapped = withRacerIds(ids);
        }
    }
    const RaceResults& written = mapped ? *mapped : *this;
    qint64 eventId = 0;
    qint64 marked = 0;
    if (target != 0) {
        bool same = false;
        bool any = false;
        if (std::optional<Failure> failure = written.compareStored(db, target, same, any)) {
            return failedWith(*failure);
        }
        if (any) {
            // Stored before the program could remove the file (a crash after the commit).
            if (same && m_hadLaps) {
                return storedAlready();
            }
            return refused(QStringLiteral("The database holds this race already, with results other than those "
                                          "in the file. The stored results stay as they are: delete the file if "
                                          "they are the right ones."));
        }
        eventId = target;
        marked = target;
    } else {
        // The same rows under another name and number (stored under a new number, then
        // renamed) are this race too: storing them again would list it twice.
        for (const qint64 id : std::as_const(sameStart)) {
            bool same = false;
            bool any = false;
            if (std::optional<Failure> failure = written.compareStored(db, id, same, any)) {
                return failedWith(*failure);
            }
            if (same && any && m_hadLaps) {
                return storedAlready();
            }
        }
        if (m_deletesRace) {
            // A race without laps (or discarded) whose row is gone: nothing is left to do, whatever
            // race holds its name now.
            return storedAlready();
        }
    }
    if (!missing.isEmpty()) {
        return refused(
            m_racersNamed
                ? QStringLiteral("It was timed for racers this database does not hold: %1. Enter each of them on the "
                                 "racer page with that name and transponder code, then start the program again to "
                                 "store the race. A file of another club's database belongs beside that database.")
                      .arg(missing.join(QStringLiteral(", ")))
                : QStringLiteral("It was timed for racers this database does not hold: %1. The file names its racers "
                                 "by number alone, so only the database it was written by can take it: a file of "
                                 "another club's database belongs beside that database.")
                      .arg(missing.join(QStringLiteral(", "))));
    }
    KeptStore stored{KeptStore::Result::Stored, QString(), {}, target == thisRace ? m_eventName : ownName, false};
    if (target == 0) {
        // The row is missing (a new database in place of a damaged one): it is written again,
        // under a name no other race holds.
        if (otherOfTheName) {
            if (std::optional<Failure> failure = freeName(db, stored.storedAs)) {
                return failedWith(*failure);
            }
            stored.nameTaken = true;
        }
        if (std::optional<Failure> failure = writeRaceRow(db, stored.storedAs, eventId)) {
            return failedWith(*failure);
        }
    }
    if (std::optional<Failure> failure = written.writeRows(db, eventId, marked)) {
        return failedWith(*failure);
    }
    if (!transaction.commit()) {
        return failed(QStringLiteral("Error storing the race results"));
    }
    return stored;
}

namespace {

/// Whether a stored value is the number a file gives as text.
bool sameNumber(const QVariant& stored, const QString& text)
{
    bool ok = false;
    const double value = stored.isNull() ? 0 : stored.toDouble(&ok);
    return ok && value == text.toDouble();
}

} // namespace

std::optional<RaceResults::Failure>
RaceResults::compareStored(Database& db, qint64 eventId, bool& same, bool& any) const
{
    same = true;
    any = false;
    const auto compare = [&](const QString& sql, const QVector<QStringList>& expected) -> bool {
        const auto rows = db.sqlSelect(sql, {eventId});
        if (!rows) {
            return false;
        }
        any = any || !rows->eof();
        qsizetype i = 0;
        for (; !rows->eof(); rows->moveNext(), ++i) {
            if (i >= expected.size()) {
                same = false;
                continue;
            }
            for (int column = 0; column < expected[i].size(); ++column) {
                same = same && sameNumber(rows->idxField(column + 1).value(), expected[i][column]);
            }
        }
        same = same && i == expected.size();
        return true;
    };
    QVector<QStringList> summary;
    for (const SummaryEntry& entry : m_summary) {
        if (entry.insert) {
            summary.append(entry.values);
        }
    }
    // The backup laps are not compared: they come in one transaction with the laps, and a
    // deleted race leaves its own under its number.
    const bool read =
        compare(QStringLiteral("SELECT racer_id,rank,average_time,best_time,best_lap,laps_leading FROM summary_table "
                               "WHERE event_id==? ORDER BY id;"),
                summary) &&
        compare(QStringLiteral("SELECT racer_id,lap_number,lap_time,lag_time,time_at_lap,lap_place FROM laps_table "
                               "WHERE event_id==? ORDER BY id;"),
                m_lapRows);
    if (!read) {
        return failureOf(db,
                         QStringLiteral("Error reading the stored results of the race \"%1\"").arg(m_eventName) +
                             kTwoLineEnds + db.errorMessage());
    }
    return std::nullopt;
}

std::optional<RaceResults::Failure>
RaceResults::racerNumbers(Database& db, bool ownDatabase, QHash<QString, QString>& ids, QStringList& missing) const
{
    struct Held
    {
        QString id;
        QString name;
        QString transponder;
    };

    // Enabled racers first: of two rows of one name and code, the one that races now.
    const auto rows =
        db.sqlSelect(QStringLiteral("SELECT racer_id,name,uid FROM racer_table ORDER BY enabled==1 DESC, racer_id;"));
    if (!rows) {
        return failureOf(db,
                         QStringLiteral("Error finding the racers of the race \"%1\"").arg(m_eventName) + kTwoLineEnds +
                             db.errorMessage());
    }
    QVector<Held> held;
    QHash<QString, qsizetype> byNumber;
    for (; !rows->eof(); rows->moveNext()) {
        const QString id = QString::number(rows->idxField(1).int64Value());
        byNumber.insert(id, held.size());
        held.append({id, rows->idxField(2).stringValue(), rows->idxField(3).stringValue()});
    }
    const auto sameRacer = [](const Held& row, const Racer& racer) {
        return row.name.compare(racer.name, Qt::CaseInsensitive) == 0 &&
               row.transponder.compare(racer.transponder, Qt::CaseInsensitive) == 0;
    };
    QSet<QString> withRows;
    for (const SummaryEntry& entry : m_summary) {
        if (entry.insert) {
            withRows.insert(QString::number(entry.values.first().toLongLong()));
        }
    }
    QSet<QString> taken;
    // By number first: in its own database a racer renamed or given another code since is
    // still the racer; a file of the first format names its racers by number alone.
    for (const Racer& racer : m_racers) {
        const auto at = byNumber.constFind(racer.id);
        if (withRows.contains(racer.id) && at != byNumber.cend() &&
            (ownDatabase || !m_racersNamed || sameRacer(held[*at], racer))) {
            ids.insert(racer.id, racer.id);
            taken.insert(racer.id);
        }
    }
    // Then by name and code, under whatever number it has now (the club entered again in a
    // new database); two racers of the file never come to one.
    constexpr qsizetype kListed = 5;
    qsizetype count = 0;
    for (const Racer& racer : m_racers) {
        if (!withRows.contains(racer.id) || ids.contains(racer.id)) {
            continue;
        }
        const auto found =
            m_racersNamed
                ? std::find_if(held.cbegin(),
                               held.cend(),
                               [&](const Held& row) { return !taken.contains(row.id) && sameRacer(row, racer); })
                : held.cend();
        if (found != held.cend()) {
            ids.insert(racer.id, found->id);
            taken.insert(found->id);
            continue;
        }
        if (++count <= kListed) {
            missing.append(!m_racersNamed ? QStringLiteral("racer %1").arg(racer.id)
                           : racer.transponder.isEmpty()
                               ? QStringLiteral("\"%1\" (no transponder)").arg(racer.name)
                               : QStringLiteral("\"%1\" (transponder %2)").arg(racer.name, racer.transponder));
        }
    }
    if (count > kListed) {
        missing.append(QStringLiteral("and %1 more").arg(count - kListed));
    }
    return std::nullopt;
}

RaceResults RaceResults::withRacerIds(const QHash<QString, QString>& ids) const
{
    RaceResults out = *this;
    const auto number = [&ids](const QString& id) { return ids.value(QString::number(id.toLongLong())); };
    out.m_summary.removeIf([](const SummaryEntry& entry) { return !entry.insert; });
    for (SummaryEntry& entry : out.m_summary) {
        entry.values[0] = number(entry.values[0]);
    }
    for (QStringList& row : out.m_lapRows) {
        row[0] = number(row[0]);
    }
    out.m_racers.removeIf([&ids](const Racer& racer) { return !ids.contains(racer.id); });
    for (Racer& racer : out.m_racers) {
        racer.id = ids.value(racer.id);
    }
    return out;
}

std::optional<RaceResults::Failure> RaceResults::freeName(Database& db, QString& name) const
{
    // A name of the form the statistics page shows apart: "Heat 1 (2)", the first one free.
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(m_eventName).arg(n);
        const auto held =
            db.sqlSelect(QStringLiteral("SELECT count(*) FROM race_table WHERE event_name==?;"), {candidate});
        if (!held || held->eof()) {
            return failureOf(db,
                             QStringLiteral("Error finding the race \"%1\" in race_table").arg(candidate) +
                                 kTwoLineEnds + db.errorMessage());
        }
        if (held->idxField(1).integerValue() == 0) {
            name = candidate;
            return std::nullopt;
        }
    }
}

std::optional<RaceResults::Failure> RaceResults::writeRaceRow(Database& db, const QString& name, qint64& eventId) const
{
    const auto failed = [&db](const QString& text) { return failureOf(db, text + kTwoLineEnds + db.errorMessage()); };
    // Its own number while nothing of the database carries it, else a number no race had:
    // results left of a deleted race (its backup laps) would otherwise be taken for this race's.
    const auto taken = db.sqlSelect(QStringLiteral("SELECT (SELECT count(*) FROM race_table WHERE event_id==?)+"
                                                   "(SELECT count(*) FROM summary_table WHERE event_id==?)+"
                                                   "(SELECT count(*) FROM laps_table WHERE event_id==?)+"
                                                   "(SELECT count(*) FROM laps_backup_table WHERE event_id==?);"),
                                    {m_eventId, m_eventId, m_eventId, m_eventId});
    if (!taken || taken->eof()) {
        return failed(QStringLiteral("Error finding the race \"%1\" in race_table").arg(m_eventName));
    }
    qint64 number = m_eventId;
    if (taken->idxField(1).integerValue() != 0) {
        const std::optional<qint64> next = StoredResults::newEventId(db);
        if (!next) {
            return failed(QStringLiteral("Error finding the race \"%1\" in race_table").arg(m_eventName));
        }
        if (*next == 0) {
            return Failure{QStringLiteral("The database holds races of every number a race can have: the race \"%1\" "
                                          "cannot be written to race_table.")
                               .arg(m_eventName),
                           Failure::Cause::Other};
        }
        number = *next;
    }
    db.sqlExecute(QStringLiteral("INSERT INTO race_table(event_id,event_name,race_type,num_laps,time_limit,"
                                 "min_lap_time,count_down_time,round_type,date_added,rankmethod) VALUES "
                                 "(?,?,?,?,?,?,?,?,?,?);"),
                  {number,
                   name,
                   m_raceRow.raceType,
                   m_raceRow.numLaps,
                   m_raceRow.timeLimit,
                   m_raceRow.minLapTime,
                   m_raceRow.countDownTime,
                   m_raceRow.roundType,
                   m_raceRow.dateAdded,
                   m_raceRow.rankMethod});
    if (db.error()) {
        return failed(QStringLiteral("Error writing the race \"%1\" to race_table").arg(name));
    }
    eventId = number;
    return std::nullopt;
}

// ---- Kept in a file ----

namespace {

const QString kKeptFormat = QStringLiteral("Brenmoor Racing kept race results");
/// 3 marks a race the director discarded; 2 names each racer (number, name, transponder
/// code); 1 named the number alone.
constexpr int kKeptVersion = 3;

QByteArray keptCheckSum(const QJsonObject& data)
{
    return QCryptographicHash::hash(QJsonDocument(data).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
        .toHex();
}

QJsonArray keptTexts(const QStringList& values)
{
    QJsonArray array;
    for (const QString& value : values) {
        array.append(value);
    }
    return array;
}

/// A stored value as take() writes it: a finite number in its shortest text, never anything
/// SQL or a column's affinity would read otherwise.
bool isKeptNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 400) {
        return false;
    }
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}

bool isKeptWholeText(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,18}$"));
    return whole.match(text).hasMatch();
}

/// A racer's number as the racer table gives them.
bool isKeptRacerId(const QString& text)
{
    return isKeptWholeText(text) && text.toLongLong() > 0;
}

/// The texts of an array of `count` numbers whose first is a racer's number; empty when it is
/// anything else.
std::optional<QStringList> keptNumberTexts(const QJsonValue& value, qsizetype count)
{
    if (!value.isArray() || value.toArray().size() != count) {
        return std::nullopt;
    }
    QStringList out;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString() || !isKeptNumber(item.toString())) {
            return std::nullopt;
        }
        out.append(item.toString());
    }
    if (!isKeptRacerId(out[0])) {
        return std::nullopt;
    }
    return out;
}

/// A whole number of the race's row, as text.
bool isKeptWhole(const QJsonValue& value)
{
    bool ok = false;
    return value.isString() && isKeptWholeText(value.toString()) && (value.toString().toInt(&ok), ok);
}

/// A number of the race's row, as text.
bool isKeptDouble(const QJsonValue& value)
{
    return value.isString() && isKeptNumber(value.toString());
}

/// The first text of the file's rows that spells a number that is none (infinity, "not a
/// number"); empty when there is none. SQLite would store it as text in a column of numbers.
QString firstNotFinite(const QJsonObject& kept)
{
    static const QRegularExpression notFinite(QStringLiteral("^[-+]?(inf|infinity|nan)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto check = [](const QJsonValue& value) {
        return value.isString() && notFinite.match(value.toString()).hasMatch() ? value.toString() : QString();
    };
    const auto inArray = [&check](const QJsonValue& array) {
        for (const QJsonValue& item : array.toArray()) {
            if (const QString found = check(item); !found.isEmpty()) {
                return found;
            }
        }
        return QString();
    };
    const QJsonObject race = kept.value(QStringLiteral("race")).toObject();
    for (const char* name : {"num_laps", "time_limit", "min_lap_time", "count_down_time"}) {
        if (const QString found = check(race.value(QLatin1String(name))); !found.isEmpty()) {
            return found;
        }
    }
    for (const QJsonValue& entry : kept.value(QStringLiteral("summary")).toArray()) {
        for (const QJsonValue& values : entry.toObject()) {
            if (const QString found = inArray(values); !found.isEmpty()) {
                return found;
            }
        }
    }
    for (const QJsonValue& row : kept.value(QStringLiteral("laps")).toArray()) {
        if (const QString found = inArray(row); !found.isEmpty()) {
            return found;
        }
    }
    return QString();
}

} // namespace

QJsonObject RaceResults::toKept() const
{
    // Numbers as text: a parser may read a whole double back as an integer and write it
    // otherwise, which the check sum would take for an edit.
    QJsonObject race{{QStringLiteral("event_id"), QString::number(m_eventId)},
                     {QStringLiteral("event_name"), m_raceRow.name},
                     {QStringLiteral("race_type"), m_raceRow.raceType},
                     {QStringLiteral("num_laps"), QString::number(m_raceRow.numLaps)},
                     {QStringLiteral("time_limit"), RaceNumbers::shortest(m_raceRow.timeLimit)},
                     {QStringLiteral("min_lap_time"), RaceNumbers::shortest(m_raceRow.minLapTime)},
                     {QStringLiteral("count_down_time"), QString::number(m_raceRow.countDownTime)},
                     {QStringLiteral("round_type"), m_raceRow.roundType},
                     {QStringLiteral("date_added"), m_raceRow.dateAdded},
                     {QStringLiteral("rankmethod"), m_raceRow.rankMethod}};
    QJsonArray summary;
    for (const SummaryEntry& entry : m_summary) {
        summary.append(
            QJsonObject{{entry.insert ? QStringLiteral("insert") : QStringLiteral("clear"), keptTexts(entry.values)}});
    }
    QJsonArray racers;
    for (const Racer& racer : m_racers) {
        racers.append(keptTexts({racer.id, racer.name, racer.transponder}));
    }
    QJsonArray laps;
    for (const QStringList& row : m_lapRows) {
        laps.append(keptTexts(row));
    }
    QJsonObject data{{QStringLiteral("format"), kKeptFormat},
                     {QStringLiteral("version"), kKeptVersion},
                     {QStringLiteral("race"), race},
                     {QStringLiteral("racers"), racers},
                     {QStringLiteral("summary"), summary},
                     {QStringLiteral("delete_race"), m_deletesRace},
                     {QStringLiteral("discarded"), m_discarded},
                     {QStringLiteral("laps"), laps}};
    data.insert(QStringLiteral("check"), QString::fromLatin1(keptCheckSum(data)));
    return data;
}

std::optional<RaceResults> RaceResults::fromKept(const QJsonObject& kept, QString* error)
{
    const auto refuse = [error](const QString& why) -> std::optional<RaceResults> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    if (kept.value(QStringLiteral("format")).toString() != kKeptFormat) {
        return refuse(QStringLiteral("it is not a file of kept race results"));
    }
    const int version = kept.value(QStringLiteral("version")).toInt();
    if (version < 1 || version > kKeptVersion) {
        return refuse(QStringLiteral("it is of a version this program does not read"));
    }
    QJsonObject data = kept;
    data.remove(QStringLiteral("check"));
    if (kept.value(QStringLiteral("check")).toString().toLatin1() != keptCheckSum(data)) {
        return refuse(QStringLiteral("its check sum does not match its contents: it was changed or cut short"));
    }
    // The check sum catches damage, not edits: every value must be one a race end writes.
    if (const QString found = firstNotFinite(kept); !found.isEmpty()) {
        return refuse(QStringLiteral("it holds a value that is not a finite number (\"%1\")").arg(found));
    }
    const QJsonObject race = kept.value(QStringLiteral("race")).toObject();
    const auto text = [&race](const char* name) { return race.value(QLatin1String(name)); };
    const bool raceShaped =
        isKeptWhole(text("event_id")) && text("event_id").toString().toInt() > 0 && text("event_name").isString() &&
        !text("event_name").toString().isEmpty() && text("race_type").isString() && isKeptWhole(text("num_laps")) &&
        isKeptDouble(text("time_limit")) && isKeptDouble(text("min_lap_time")) &&
        isKeptWhole(text("count_down_time")) && text("round_type").isString() && text("date_added").isString() &&
        text("rankmethod").isString() && kept.value(QStringLiteral("delete_race")).isBool() &&
        kept.value(QStringLiteral("summary")).isArray() && kept.value(QStringLiteral("laps")).isArray() &&
        (version == 1 || kept.value(QStringLiteral("racers")).isArray()) &&
        (version < 3 || kept.value(QStringLiteral("discarded")).isBool());
    if (!raceShaped) {
        return refuse(QStringLiteral("its race is not described as a kept race is"));
    }
    // Free Play is never stored: no race end keeps one.
    const RaceType type = raceTypeOf(text("race_type").toString());
    if (type == RaceType::Unknown || type == RaceType::FreePlay) {
        return refuse(QStringLiteral("its race type \"%1\" is not one whose results this program stores")
                          .arg(text("race_type").toString()));
    }
    if (Translations::indexOfStoredValue(Translations::PopupList::RankMethod, text("rankmethod").toString()) < 0) {
        return refuse(
            QStringLiteral("its rank method \"%1\" is not one this program knows").arg(text("rankmethod").toString()));
    }
    const QJsonArray summaryRows = kept.value(QStringLiteral("summary")).toArray();
    const QJsonArray lapRows = kept.value(QStringLiteral("laps")).toArray();
    if (summaryRows.size() > kMostRacers || lapRows.size() > kMostLapRows) {
        return refuse(QStringLiteral("it holds more racers or laps than a race can"));
    }
    RaceResults results;
    results.m_fromKept = true;
    results.m_eventId = text("event_id").toString().toInt();
    results.m_eventName = text("event_name").toString();
    results.m_raceRow = RaceRow{results.m_eventName,
                                text("race_type").toString(),
                                text("num_laps").toString().toInt(),
                                text("time_limit").toString().toDouble(),
                                text("min_lap_time").toString().toDouble(),
                                text("count_down_time").toString().toInt(),
                                text("round_type").toString(),
                                text("date_added").toString(),
                                text("rankmethod").toString()};
    results.m_deletesRace = kept.value(QStringLiteral("delete_race")).toBool();
    results.m_discarded = version >= 3 && kept.value(QStringLiteral("discarded")).toBool();
    QSet<QString> inSummary;
    QSet<QString> withLaps;
    for (const QJsonValue& value : summaryRows) {
        const QJsonObject entry = value.toObject();
        const bool insert = entry.contains(QStringLiteral("insert"));
        const std::optional<QStringList> values =
            entry.size() == 1
                ? keptNumberTexts(entry.value(insert ? QStringLiteral("insert") : QStringLiteral("clear")),
                                  insert ? 6 : 1)
                : std::nullopt;
        if (!values) {
            return refuse(QStringLiteral("a summary row is not one a race end writes"));
        }
        // A number read back as the database stores it: "07" and "7" are one racer.
        const QString racer = QString::number(values->first().toLongLong());
        if (inSummary.contains(racer)) {
            return refuse(QStringLiteral("it holds two summary rows of racer %1").arg(racer));
        }
        inSummary.insert(racer);
        if (insert) {
            withLaps.insert(racer);
        }
        results.m_summary.append({insert, *values});
    }
    QSet<std::pair<QString, double>> laps;
    for (const QJsonValue& value : lapRows) {
        const std::optional<QStringList> row = keptNumberTexts(value, 6);
        const QString racer = row ? QString::number(row->first().toLongLong()) : QString();
        if (!row || !withLaps.contains(racer)) {
            return refuse(QStringLiteral("a lap row is not one a race end writes"));
        }
        const double number = row->at(1).toDouble();
        if (laps.contains({racer, number})) {
            return refuse(QStringLiteral("it holds lap %1 of racer %2 twice").arg(row->at(1), racer));
        }
        laps.insert({racer, number});
        results.m_lapRows.append(*row);
    }
    results.m_hadLaps = !withLaps.isEmpty();
    // A discarded race keeps nothing but the deletion of its row.
    if (results.m_deletesRace == results.m_hadLaps || (results.m_discarded && !summaryRows.isEmpty())) {
        return refuse(QStringLiteral("its rows do not go together as a race end writes them"));
    }
    results.m_racersNamed = version >= 2;
    if (results.m_racersNamed) {
        // Each racer of the summary named once, and no other.
        QSet<QString> named;
        for (const QJsonValue& value : kept.value(QStringLiteral("racers")).toArray()) {
            const QJsonArray racer = value.toArray();
            const bool shaped = racer.size() == 3 && racer[0].isString() && isKeptRacerId(racer[0].toString()) &&
                                racer[1].isString() && racer[2].isString();
            const QString id = shaped ? QString::number(racer[0].toString().toLongLong()) : QString();
            if (!shaped || named.contains(id) || !inSummary.contains(id)) {
                return refuse(QStringLiteral("its racers do not go with its summary rows"));
            }
            named.insert(id);
            results.m_racers.append({id, racer[1].toString(), racer[2].toString()});
        }
        if (named.size() != inSummary.size()) {
            return refuse(QStringLiteral("its racers do not go with its summary rows"));
        }
    } else {
        for (const SummaryEntry& entry : results.m_summary) {
            results.m_racers.append({QString::number(entry.values.first().toLongLong()), QString(), QString()});
        }
    }
    return results;
}
