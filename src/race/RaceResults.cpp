// The results written at the race end. Every value reaches SQL as a bound parameter.
#include "race/RaceResults.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "core/Database.h"
#include "race/RaceNumbers.h"
#include "race/StoredResults.h"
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

RaceResults RaceResults::withoutResults() const
{
    RaceResults results;
    results.m_eventId = m_eventId;
    results.m_eventName = m_eventName;
    results.m_raceRow = m_raceRow;
    results.m_deletesRace = true;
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
    const auto failure = [&db](const QString& message) { return failureOf(db, message); };
    // One transaction for the whole race: a kill or a full disk between the groups would
    // otherwise leave summaries without laps, or laps without their backup.
    DatabaseTransaction transaction(db);
    qint64 eventId = m_eventId;
    qint64 marked = m_eventId;
    if (m_fromKept) {
        if (std::optional<Failure> missing = restoreRaceRow(db, eventId, marked)) {
            return missing;
        }
    }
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
    if (!transaction.commit()) {
        return failure(QStringLiteral("Error storing the race results") + kTwoLineEnds + db.errorMessage());
    }
    return std::nullopt;
}

std::optional<RaceResults::Failure> RaceResults::restoreRaceRow(Database& db, qint64& eventId, qint64& marked) const
{
    const auto failed = [&db](const QString& text) { return failureOf(db, text + kTwoLineEnds + db.errorMessage()); };
    const QString readFailure = QStringLiteral("Error finding the race \"%1\" in race_table").arg(m_eventName);
    const auto byName =
        db.sqlSelect(QStringLiteral("SELECT event_id,date_added FROM race_table WHERE event_name==?;"), {m_eventName});
    if (!byName) {
        return failed(readFailure);
    }
    if (!byName->eof()) {
        // A row of the same name begun at another time is another race, whatever its number.
        const qint64 found =
            byName->idxField(2).stringValue() == m_raceRow.dateAdded ? byName->idxField(1).int64Value() : 0;
        if (found != m_eventId && m_deletesRace) {
            // The race without laps is not in this database: nothing to delete.
            eventId = 0;
            marked = 0;
            return std::nullopt;
        }
        if (found != m_eventId) {
            // A race of that name under another number is another race, or this one stored
            // already by hand: neither is overwritten.
            return Failure{QStringLiteral("The database holds another race named \"%1\": the kept results are "
                                          "not stored over it. Rename that race to store them.")
                               .arg(m_eventName)};
        }
        const auto stored = db.sqlSelect(QStringLiteral("SELECT (SELECT count(*) FROM summary_table WHERE event_id==?)+"
                                                        "(SELECT count(*) FROM laps_table WHERE event_id==?)+"
                                                        "(SELECT count(*) FROM laps_backup_table WHERE event_id==?)"),
                                         {found, found, found});
        if (!stored || stored->eof()) {
            return failed(readFailure);
        }
        // Results found are those of this file, stored before the program could remove it.
        eventId = stored->idxField(1).int64Value() == 0 ? found : 0;
        marked = found;
        return std::nullopt;
    }
    // Another race may carry this number in a database that lost the row: its mark stays.
    marked = 0;
    if (m_deletesRace) {
        // Nothing to delete: the row is gone already.
        eventId = 0;
        return std::nullopt;
    }
    // The row is missing (a new database in place of a damaged one): it is written again, under
    // its own number while that is free.
    const auto taken = db.sqlSelect(QStringLiteral("SELECT count(*) FROM race_table WHERE event_id==?;"), {m_eventId});
    if (!taken || taken->eof()) {
        return failed(readFailure);
    }
    const bool free = taken->idxField(1).integerValue() == 0;
    const QString columns = QStringLiteral("event_name,race_type,num_laps,time_limit,min_lap_time,count_down_time,"
                                           "round_type,date_added,rankmethod");
    QVariantList values{m_raceRow.name,
                        m_raceRow.raceType,
                        m_raceRow.numLaps,
                        m_raceRow.timeLimit,
                        m_raceRow.minLapTime,
                        m_raceRow.countDownTime,
                        m_raceRow.roundType,
                        m_raceRow.dateAdded,
                        m_raceRow.rankMethod};
    if (free) {
        values.prepend(m_eventId);
        db.sqlExecute(QStringLiteral("INSERT INTO race_table(event_id,") + columns +
                          QStringLiteral(") VALUES (?,?,?,?,?,?,?,?,?,?);"),
                      values);
    } else {
        db.sqlExecute(QStringLiteral("INSERT INTO race_table(") + columns +
                          QStringLiteral(") VALUES (?,?,?,?,?,?,?,?,?);"),
                      values);
    }
    if (db.error()) {
        return failed(QStringLiteral("Error writing the race \"%1\" to race_table").arg(m_eventName));
    }
    eventId = free ? m_eventId : db.lastRowId();
    return std::nullopt;
}

// ---- Kept in a file ----

namespace {

const QString kKeptFormat = QStringLiteral("Brenmoor Racing kept race results");
constexpr int kKeptVersion = 1;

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

/// A stored value as take() writes it: a number in its shortest text (infinity and "not a
/// number" included), never anything SQL or a column's affinity would read otherwise.
bool isKeptNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 400) {
        return false;
    }
    static const QRegularExpression number(QStringLiteral("^(-?[0-9]+(\\.[0-9]+)?|-?inf|nan)$"));
    return number.match(text).hasMatch();
}

bool isKeptWholeText(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,18}$"));
    return whole.match(text).hasMatch();
}

/// The texts of an array of `count` numbers whose first is a whole number (a racer id); empty
/// when it is anything else.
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
    if (!isKeptWholeText(out[0])) {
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
    QJsonArray laps;
    for (const QStringList& row : m_lapRows) {
        laps.append(keptTexts(row));
    }
    QJsonObject data{{QStringLiteral("format"), kKeptFormat},
                     {QStringLiteral("version"), kKeptVersion},
                     {QStringLiteral("race"), race},
                     {QStringLiteral("summary"), summary},
                     {QStringLiteral("delete_race"), m_deletesRace},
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
    if (kept.value(QStringLiteral("version")).toInt() != kKeptVersion) {
        return refuse(QStringLiteral("it is of a version this program does not read"));
    }
    QJsonObject data = kept;
    data.remove(QStringLiteral("check"));
    if (kept.value(QStringLiteral("check")).toString().toLatin1() != keptCheckSum(data)) {
        return refuse(QStringLiteral("its check sum does not match its contents: it was changed or cut short"));
    }
    const QJsonObject race = kept.value(QStringLiteral("race")).toObject();
    const auto text = [&race](const char* name) { return race.value(QLatin1String(name)); };
    const bool raceShaped =
        isKeptWhole(text("event_id")) && text("event_id").toString().toInt() > 0 && text("event_name").isString() &&
        !text("event_name").toString().isEmpty() && text("race_type").isString() && isKeptWhole(text("num_laps")) &&
        isKeptDouble(text("time_limit")) && isKeptDouble(text("min_lap_time")) &&
        isKeptWhole(text("count_down_time")) && text("round_type").isString() && text("date_added").isString() &&
        text("rankmethod").isString() && kept.value(QStringLiteral("delete_race")).isBool() &&
        kept.value(QStringLiteral("summary")).isArray() && kept.value(QStringLiteral("laps")).isArray();
    if (!raceShaped) {
        return refuse(QStringLiteral("its race is not described as a kept race is"));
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
    QStringList withLaps;
    for (const QJsonValue& value : kept.value(QStringLiteral("summary")).toArray()) {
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
        if (insert) {
            withLaps.append(values->first());
        }
        results.m_summary.append({insert, *values});
    }
    for (const QJsonValue& value : kept.value(QStringLiteral("laps")).toArray()) {
        const std::optional<QStringList> row = keptNumberTexts(value, 6);
        if (!row || !withLaps.contains(row->first())) {
            return refuse(QStringLiteral("a lap row is not one a race end writes"));
        }
        results.m_lapRows.append(*row);
    }
    results.m_hadLaps = !withLaps.isEmpty();
    if (results.m_deletesRace == results.m_hadLaps) {
        return refuse(QStringLiteral("its rows do not go together as a race end writes them"));
    }
    return results;
}
