// The results written at the race end. Every value reaches SQL as a bound parameter.
#include "race/RaceResults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>
#include <utility>

#include "core/Database.h"
#include "core/Globals.h"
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

/// The newest file set aside beside the database when a start found it damaged (the database
/// now in its place is a new one); empty when there is none.
QString damagedAside(const QString& databaseFile)
{
    if (databaseFile.isEmpty() || databaseFile == QLatin1String(":memory:")) {
        return QString();
    }
    const QFileInfo database(databaseFile);
    const QRegularExpression form(QStringLiteral("^%1-damaged-[0-9]{8}-[0-9]{6}(-[0-9]+)?$")
                                      .arg(QRegularExpression::escape(database.fileName())));
    // The stamp sorts by time in name order.
    const QStringList names =
        database.absoluteDir()
            .entryList({database.fileName() + QStringLiteral("-damaged-*")}, QDir::Files, QDir::Name)
            .filter(form);
    return names.isEmpty() ? QString() : database.absoluteDir().filePath(names.constLast());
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
                results.m_lapRows.append({racer.RacerID,
                                          racer.lapCounts[k],
                                          racer.lapTimes.value(k),
                                          racer.lagTimes.value(k),
                                          racer.timeAtLap.value(k),
                                          racer.lapPlaces.value(k)});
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
        case KeptStore::Result::NotHeld:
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
        // Statements prepared once and run for 500 rows each (a race writes up to a
        // million); the backup takes the same rows, copied inside the database: the rows after
        // the last one before.
        const auto last = db.sqlSelect(QStringLiteral("SELECT ifnull(max(id),0) FROM laps_table;"));
        // Read before a statement is prepared, which clears the error (damaged pages say so here).
        if (!last || last->eof()) {
            return failure(QStringLiteral("Error inserting racers data to laps_table") + kTwoLineEnds +
                           db.errorMessage());
        }
        const qint64 before = last->idxField(1).int64Value();
        constexpr qsizetype kBatch = 500;
        const auto statement = [&db](qsizetype rows) {
            QString sql = QStringLiteral("INSERT INTO laps_table(racer_id,event_id,lap_number,lap_time,lag_time,"
                                         "time_at_lap,lap_place) VALUES ");
            for (qsizetype row = 0; row < rows; ++row) {
                sql += row == 0 ? QStringLiteral("(?,?,?,?,?,?,?)") : QStringLiteral(",(?,?,?,?,?,?,?)");
            }
            return std::make_unique<DatabaseStatement>(db, sql + QLatin1Char(';'));
        };
        const std::unique_ptr<DatabaseStatement> full = statement(kBatch);
        bool ok = !db.error();
        QVector<qint64> wholes;
        QVector<double> reals;
        for (qsizetype first = 0; ok && first < m_lapRows.size(); first += kBatch) {
            const qsizetype rows = std::min(kBatch, m_lapRows.size() - first);
            wholes.resize(0);
            reals.resize(0);
            for (qsizetype i = first; i < first + rows; ++i) {
                const LapRow& row = m_lapRows[i];
                wholes << row.racerId << eventId;
                reals << row.lapNumber << row.lapTime << row.lagTime << row.timeAtLap << row.lapPlace;
            }
            ok = rows == kBatch ? full->executeRows(rows, 2, wholes.constData(), 5, reals.constData())
                                : statement(rows)->executeRows(rows, 2, wholes.constData(), 5, reals.constData());
        }
        if (!ok) {
            return failure(QStringLiteral("Error inserting racers data to laps_table") + kTwoLineEnds +
                           db.errorMessage());
        }
        db.sqlExecute(QStringLiteral("INSERT INTO laps_backup_table(racer_id,event_id,lap_number,lap_time,lag_time,"
                                     "time_at_lap,lap_place) SELECT racer_id,event_id,lap_number,lap_time,lag_time,"
                                     "time_at_lap,lap_place FROM laps_table WHERE id>? ORDER BY id;"),
                      {before});
        if (db.error()) {
            return failure(QStringLiteral("Error inserting racers data to laps_backup_table") + kTwoLineEnds +
                           db.errorMessage());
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

RaceResults::KeptStore RaceResults::storeKept(Database& db, bool onlyIfHeld) const
{
    const auto failedWith = [](const Failure& failure) {
        return KeptStore{KeptStore::Result::Failed, QString(), failure, {}, false, false};
    };
    const auto failed = [&db, &failedWith](const QString& text) {
        return failedWith(failureOf(db, text + kTwoLineEnds + db.errorMessage()));
    };
    const auto refused = [](const QString& why) {
        return KeptStore{KeptStore::Result::Refused, why, {}, {}, false, false};
    };
    const auto storedAlready = [] {
        return KeptStore{KeptStore::Result::StoredAlready, QString(), {}, {}, false, false};
    };
    const QString readFailure = QStringLiteral("Error finding the race \"%1\" in race_table").arg(m_eventName);
    // Reads and writes in one transaction: what is compared is what is written over.
    DatabaseTransaction transaction(db);
    const QString& began = m_raceRow.dateAdded;
    // A copy of the database that never held the race (a backup made before it) would write it
    // anew, and the database that ran it would then call it lost.
    if (onlyIfHeld) {
        const std::optional<bool> held = GM_HoldsRace(db, m_eventId, began);
        if (!held) {
            return failed(readFailure);
        }
        if (!*held) {
            return KeptStore{KeptStore::Result::NotHeld, QString(), {}, {}, false, false};
        }
    }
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
    if (!missing.isEmpty() && target == 0) {
        // In place of a damaged database its racers are in the file set aside: entered anew here,
        // the race would be stored into a database the recovery then sets aside in its turn.
        if (const QString damaged = damagedAside(db.databaseFile()); !damaged.isEmpty()) {
            QString why = QStringLiteral("It was timed for racers this database does not hold: %1. This database was "
                                         "made new when the one before it was found damaged, which is kept as "
                                         "\"%2\": recover that one first, as the help pages tell (Other tools, \"A "
                                         "damaged database\"); the recovered database holds the racers and takes "
                                         "the race from the file at its next start.")
                              .arg(missing.join(QStringLiteral(", ")), QDir::toNativeSeparators(damaged));
            if (m_racersNamed) {
                why += QStringLiteral(" Only if the recovery gives nothing usable, enter each of them on the racer "
                                      "page with that name and transponder code, then start the program again to "
                                      "store the race.");
            }
            return refused(why);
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
    KeptStore stored{
        KeptStore::Result::Stored, QString(), {}, target == thisRace ? m_eventName : ownName, false, target == 0};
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

/// Whether a stored value is the number a file gives.
bool sameNumber(const QVariant& stored, double expected)
{
    bool ok = false;
    const double value = stored.isNull() ? 0 : stored.toDouble(&ok);
    return ok && value == expected;
}

} // namespace

std::optional<RaceResults::Failure>
RaceResults::compareStored(Database& db, qint64 eventId, bool& same, bool& any) const
{
    same = true;
    any = false;
    // `expected(i, column)`: the value of row i's column, for the `count` rows expected.
    const auto compare = [&](const QString& sql, qsizetype count, const auto& expected) -> bool {
        const auto rows = db.sqlSelect(sql, {eventId});
        if (!rows) {
            return false;
        }
        any = any || !rows->eof();
        qsizetype i = 0;
        for (; !rows->eof(); rows->moveNext(), ++i) {
            if (i >= count) {
                same = false;
                continue;
            }
            for (int column = 0; column < 6; ++column) {
                same = same && sameNumber(rows->idxField(column + 1).value(), expected(i, column));
            }
        }
        same = same && i == count;
        return true;
    };
    QVector<QStringList> summary;
    for (const SummaryEntry& entry : m_summary) {
        if (entry.insert) {
            summary.append(entry.values);
        }
    }
    const auto summaryValue = [&summary](qsizetype i, int column) { return summary[i][column].toDouble(); };
    const auto lapValue = [this](qsizetype i, int column) {
        const LapRow& row = m_lapRows[i];
        const double values[] = {
            double(row.racerId), row.lapNumber, row.lapTime, row.lagTime, row.timeAtLap, row.lapPlace};
        return values[column];
    };
    // The backup laps are not compared: they come in one transaction with the laps, and a
    // deleted race leaves its own under its number.
    const bool read =
        compare(QStringLiteral("SELECT racer_id,rank,average_time,best_time,best_lap,laps_leading FROM summary_table "
                               "WHERE event_id==? ORDER BY id;"),
                summary.size(),
                summaryValue) &&
        compare(QStringLiteral("SELECT racer_id,lap_number,lap_time,lag_time,time_at_lap,lap_place FROM laps_table "
                               "WHERE event_id==? ORDER BY id;"),
                m_lapRows.size(),
                lapValue);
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
    const auto sameName = [](const Held& row, const Racer& racer) {
        return row.name.compare(racer.name, Qt::CaseInsensitive) == 0;
    };
    const auto sameCode = [](const Held& row, const Racer& racer) {
        return row.transponder.compare(racer.transponder, Qt::CaseInsensitive) == 0;
    };
    const auto sameRacer = [&](const Held& row, const Racer& racer) {
        return sameName(row, racer) && sameCode(row, racer);
    };
    QSet<QString> withRows;
    for (const SummaryEntry& entry : m_summary) {
        if (entry.insert) {
            withRows.insert(QString::number(entry.values.first().toLongLong()));
        }
    }
    QSet<QString> taken;
    const auto take = [&](const Racer& racer, const QString& id) {
        ids.insert(racer.id, id);
        taken.insert(id);
    };
    // A racer is found under its own number while that number still holds both its name and
    // its code; a file of the first format names its racers by number alone, which only the
    // database that wrote it can read.
    const auto heldUnder = [&](const Racer& racer) -> const Held* {
        const auto at = byNumber.constFind(racer.id);
        return withRows.contains(racer.id) && at != byNumber.cend() ? &held[*at] : nullptr;
    };
    for (const Racer& racer : m_racers) {
        const Held* row = heldUnder(racer);
        if (row && (m_racersNamed ? sameRacer(*row, racer) : ownDatabase)) {
            take(racer, racer.id);
        }
    }
    // Then by name and code, under whatever number it has now (the club entered again in a
    // new database or in another order); two racers of the file never come to one.
    for (const Racer& racer : m_racers) {
        if (!m_racersNamed || !withRows.contains(racer.id) || ids.contains(racer.id)) {
            continue;
        }
        const auto found = std::find_if(held.cbegin(), held.cend(), [&](const Held& row) {
            return !taken.contains(row.id) && sameRacer(row, racer);
        });
        if (found != held.cend()) {
            take(racer, found->id);
        }
    }
    // Only then, in its own database, a racer renamed or given another code since: its number
    // still holds the other (an empty code tells no racer apart), and no racer holds both.
    for (const Racer& racer : m_racers) {
        const Held* row = ownDatabase && m_racersNamed && !ids.contains(racer.id) ? heldUnder(racer) : nullptr;
        if (row && !taken.contains(row->id) &&
            (sameName(*row, racer) || (!racer.transponder.isEmpty() && sameCode(*row, racer)))) {
            take(racer, racer.id);
        }
    }
    constexpr qsizetype kListed = 5;
    qsizetype count = 0;
    for (const Racer& racer : m_racers) {
        if (!withRows.contains(racer.id) || ids.contains(racer.id)) {
            continue;
        }
        // A racer without a code renamed since, its number come to no other racer of the file.
        const Held* row = ownDatabase ? heldUnder(racer) : nullptr;
        if (row && !taken.contains(row->id) && racer.transponder.isEmpty() && row->transponder.isEmpty()) {
            take(racer, row->id);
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
    for (LapRow& row : out.m_lapRows) {
        row.racerId = number(QString::number(row.racerId)).toLongLong();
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
