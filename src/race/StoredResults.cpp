#include "race/StoredResults.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <unistd.h>

#include "core/Conversions.h"
#include "core/Database.h"
#include "prefs/Preferences.h"
#include "race/KeptRaces.h"
#include "race/RaceNumbers.h"
#include "race/RaceTimeText.h"
#include "race/StoredRaceCorrections.h"
#include "race/raceCar.h"

namespace StoredResults {

namespace {

bool ownColours(Preferences& prefs)
{
    return prefs.readS(QStringLiteral("editRacersColor")) == QLatin1String("*");
}

QColor slotColour(const Preferences& prefs, qsizetype index)
{
    return index >= 0 && index < prefs.slotColors.size() ? prefs.slotColors[index] : QColor(0, 0, 0);
}

int decimalsOf(const QString& lapTimeFormat)
{
    const qsizetype point = lapTimeFormat.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(lapTimeFormat.size() - point - 1);
}

LapRow lapRowOf(const RecordSet& rows)
{
    LapRow lap;
    lap.number = rows.field(QStringLiteral("lap_number")).doubleValue();
    lap.lapTime = rows.field(QStringLiteral("lap_time")).doubleValue();
    lap.lagTime = rows.field(QStringLiteral("lag_time")).doubleValue();
    lap.timeAtLap = rows.field(QStringLiteral("time_at_lap")).doubleValue();
    lap.place = rows.field(QStringLiteral("lap_place")).integerValue();
    return lap;
}

void appendLap(StatisticsSeries& series, const LapRow& lap)
{
    series.lapNumbers.append(lap.number);
    series.elapsedTimes.append(lap.lapTime);
    series.lapDurations.append(lap.timeAtLap);
    series.lagTimes.append(lap.lagTime);
    series.places.append(double(lap.place));
}

void setError(QString* error, const QString& text)
{
    if (error) {
        *error = text;
    }
}

} // namespace

std::optional<QVector<Event>> events(Database& db, QString* error)
{
    const auto rows = db.sqlSelect(QStringLiteral("SELECT event_id,event_name,date_added FROM race_table"));
    if (!rows) {
        setError(error, QStringLiteral("No Events Found!"));
        return std::nullopt;
    }
    // A race kept in a file would show without results until the database takes them. Only
    // such a race is left out: begun and not settled (its mark), without results rows, and
    // named by a kept file. The name of a file proves nothing more: a race with results, or
    // one of an older installation, is listed whatever file lies beside the database.
    QSet<qint64> hidden;
    for (const qint64 kept : KeptRaces::eventIds(db.databaseFile())) {
        const auto waiting =
            db.sqlSelect(QStringLiteral("SELECT EXISTS (SELECT 1 FROM started_races_table WHERE event_id==?) AND "
                                        "NOT EXISTS (SELECT 1 FROM summary_table WHERE event_id==?) AND "
                                        "NOT EXISTS (SELECT 1 FROM laps_table WHERE event_id==?);"),
                         {kept, kept, kept});
        if (waiting && !waiting->eof() && waiting->idxField(1).integerValue() == 1) {
            hidden.insert(kept);
        }
    }
    QVector<Event> list;
    list.reserve(rows->recordCount());
    for (; !rows->eof(); rows->moveNext()) {
        if (hidden.contains(rows->idxField(1).int64Value())) {
            continue;
        }
        list.append(
            {rows->idxField(1).stringValue(), rows->idxField(2).stringValue(), rows->idxField(3).stringValue()});
    }
    return list;
}

QString eventId(Database& db, const QString& eventName, QString* error)
{
    const auto rows = db.sqlSelect(QStringLiteral("SELECT event_id FROM race_table WHERE event_name==?"), {eventName});
    if (!rows) {
        setError(error, QStringLiteral("Error, no such event in race_table"));
        return QString();
    }
    return rows->eof() ? QString() : rows->idxField(1).stringValue();
}

std::optional<QStringList> racerIds(Database& db, const QString& eventId, QString* error)
{
    const auto rows = db.sqlSelect(QStringLiteral("SELECT racer_id FROM summary_table WHERE event_id==?"), {eventId});
    if (!rows) {
        setError(error, QStringLiteral("Error, no records returned in summary_table"));
        return std::nullopt;
    }
    QStringList ids;
    for (; !rows->eof(); rows->moveNext()) {
        ids.append(rows->idxField(1).stringValue());
    }
    return ids;
}

QString racerName(Database& db, const QString& racerId, QString* error)
{
    const auto rows = db.sqlSelect(QStringLiteral("SELECT name FROM racer_table WHERE racer_id==?"), {racerId});
    if (!rows) {
        setError(error, QStringLiteral("Error finding racer name"));
        return QString();
    }
    return rows->eof() ? QString() : rows->idxField(1).stringValue();
}

EventResults eventResults(Database& db, Preferences& prefs, const QString& eventId)
{
    EventResults results;
    // The summary rows in stored order (their rowid), each with its racer's name and colour.
    const auto summary = db.sqlSelect(
        QStringLiteral("SELECT s.racer_id,s.rank,s.average_time,s.best_lap,s.best_time,s.laps_leading,r.name,r.color "
                       "FROM summary_table s LEFT JOIN racer_table r ON r.racer_id==s.racer_id "
                       "WHERE s.event_id==? ORDER BY s.id"),
        {eventId});
    if (!summary) {
        results.errors.append(QStringLiteral("Error, no records returned in summary_table"));
        return results;
    }
    // All laps of the event at once; the index on (event_id, racer_id) hands them out racer by
    // racer, each racer's in stored order.
    const auto laps = db.sqlSelect(QStringLiteral("SELECT racer_id,lap_number,lap_time,lag_time,time_at_lap,lap_place "
                                                  "FROM laps_table WHERE event_id==? ORDER BY racer_id,id"),
                                   {eventId});
    if (!laps) {
        results.errors.append(QStringLiteral("Error finding laps table information"));
    }
    QHash<QString, QVector<LapRow>> lapsByRacer;
    if (laps) {
        for (; !laps->eof(); laps->moveNext()) {
            lapsByRacer[laps->idxField(1).stringValue()].append(lapRowOf(*laps));
        }
    }

    const bool own = ownColours(prefs);
    const int decimals = decimalsOf(prefs.lapTimeFormat);
    for (int i = 0; !summary->eof(); summary->moveNext(), ++i) {
        ResultRow row;
        row.racerId = summary->idxField(1).stringValue();
        row.name = summary->idxField(7).stringValue();
        row.rank = summary->idxField(2).stringValue();
        row.average = RaceNumbers::readable(summary->idxField(3).stringValue());
        // A racer whose laps set no best lap is stored with the no-best time: it shows none.
        const double bestTime = summary->idxField(5).doubleValue();
        if (bestTime != raceCar::kNoBestLap) {
            row.bestLap =
                summary->idxField(4).stringValue() + QLatin1Char('/') + QString::number(bestTime, 'f', decimals);
        }
        row.lapsLeading = summary->idxField(6).stringValue();
        const QVector<LapRow> racerLaps = lapsByRacer.value(row.racerId);
        if (!racerLaps.isEmpty()) {
            row.laps = plainNumber(racerLaps.last().number);
            row.finalTime = secondsToTimeText(racerLaps.last().lapTime, prefs.lapTimeFormat);
            StatisticsSeries series;
            series.name = row.name;
            series.color = own ? GM_StringToColor(summary->idxField(8).stringValue()) : slotColour(prefs, i);
            for (const LapRow& lap : racerLaps) {
                appendLap(series, lap);
            }
            results.series.append(series);
        }
        results.rows.append(row);
    }
    return results;
}

RacerLaps racerLaps(Database& db, Preferences& prefs, const QString& eventId, const QString& racerId)
{
    RacerLaps result;
    const auto racer = db.sqlSelect(QStringLiteral("SELECT name,color FROM racer_table WHERE racer_id==?"), {racerId});
    if (!racer) {
        result.errors.append(QStringLiteral("Error finding racer name"));
    } else if (!racer->eof()) {
        result.name = racer->idxField(1).stringValue();
    }
    const auto summary =
        db.sqlSelect(QStringLiteral("SELECT best_lap,best_time FROM summary_table WHERE event_id==? AND racer_id==?"),
                     {eventId, racerId});
    if (!summary) {
        result.errors.append(QStringLiteral("Error finding best_lap info from summary_table"));
    } else if (!summary->eof() && summary->idxField(2).doubleValue() != raceCar::kNoBestLap) {
        result.bestLap = summary->idxField(1).integerValue();
    }
    result.series.name = result.name;
    result.series.color = ownColours(prefs) && racer && !racer->eof()
                              ? GM_StringToColor(racer->idxField(2).stringValue())
                              : slotColour(prefs, 0);
    const auto laps = db.sqlSelect(QStringLiteral("SELECT lap_number,lap_time,lag_time,time_at_lap,lap_place FROM "
                                                  "laps_table WHERE event_id==? AND racer_id==? ORDER BY id"),
                                   {eventId, racerId});
    if (!laps) {
        result.errors.append(QStringLiteral("Error finding laps table information"));
        return result;
    }
    for (; !laps->eof(); laps->moveNext()) {
        const LapRow lap = lapRowOf(*laps);
        if (lap.number == 0) {
            continue;
        }
        result.laps.append(lap);
        appendLap(result.series, lap);
    }
    return result;
}

QString lapValueHeading(const QString& graphType)
{
    const QString type = graphType.toLower();
    if (type == QLatin1String("laps versus time") || type == QLatin1String("time per lap")) {
        return QStringLiteral("Time");
    }
    if (type == QLatin1String("laps versus lag")) {
        return QStringLiteral("Lag");
    }
    if (type == QLatin1String("rank versus time")) {
        return QStringLiteral("Rank");
    }
    return QString();
}

QString lapValueText(const LapRow& lap, const QString& graphType)
{
    // No time is kept finer than thousandths. Older versions stored lags as computed: the noise
    // of a difference of two times lies in the digits of those times (20.36 - 20.3 is
    // 0.05999999999999872), where no count of significant digits of the result can find it.
    const auto time = [](double seconds) {
        return plainNumber(RaceNumbers::roundTo(seconds, QStringLiteral("0.000")));
    };
    const QString type = graphType.toLower();
    if (type == QLatin1String("laps versus time")) {
        return time(lap.lapTime);
    }
    if (type == QLatin1String("laps versus lag")) {
        return time(lap.lagTime);
    }
    if (type == QLatin1String("time per lap")) {
        return time(lap.timeAtLap);
    }
    if (type == QLatin1String("rank versus time")) {
        return plainNumber(lap.place);
    }
    return QString();
}

int lapPosition(const QVector<LapRow>& laps, int lapNumber)
{
    const bool firstDropped = laps.size() >= 2 && laps.front().lapTime == 0.0;
    for (qsizetype i = firstDropped ? 1 : 0; i < laps.size(); ++i) {
        if (laps[i].number == lapNumber) {
            return int(i + (firstDropped ? 0 : 1));
        }
    }
    return 0;
}

QString plainNumber(double value)
{
    return RaceNumbers::readable(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

std::optional<double> raceTimeSeconds(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative) {
        t.remove(0, 1);
    }
    const QStringList fields = t.split(QLatin1Char(':'));
    double seconds = 0;
    for (int i = 0; i < fields.size(); ++i) {
        bool ok = false;
        QString field = fields[i];
        if (field.startsWith(QLatin1Char('.'))) {
            field.prepend(QLatin1Char('0'));
        }
        const double value = field.toDouble(&ok);
        if (!ok || value < 0) {
            return std::nullopt;
        }
        // days:hours:minutes:seconds, counted from the right.
        const int fromRight = int(fields.size()) - 1 - i;
        static const double kScale[] = {1, 60, 3600, 86400};
        if (fromRight > 3) {
            return std::nullopt;
        }
        seconds += value * kScale[fromRight];
    }
    return negative ? -seconds : seconds;
}

bool deleteEvent(Database& db, const QString& eventId, QString* message)
{
    DatabaseTransaction transaction(db);
    const std::pair<const char*, const char*> statements[] = {
        {"DELETE FROM race_table WHERE event_id==?", "Error deleting from race_table"},
        {"DELETE FROM laps_table WHERE event_id==?", "Error deleting from laps_table"},
        {"DELETE FROM summary_table WHERE event_id==?", "Error deleting from summary_table"},
    };
    for (const auto& [sql, failure] : statements) {
        db.sqlExecute(QLatin1String(sql), {eventId});
        if (db.error()) {
            if (message) {
                *message = QLatin1String(failure);
            }
            return false;
        }
    }
    if (!transaction.commit()) {
        if (message) {
            *message = db.errorMessage();
        }
        return false;
    }
    return true;
}

bool deleteRacerResults(
    Database& db, Preferences& prefs, const QString& eventId, const QString& racerId, QString* error)
{
    // What the caller left pending is not part of this deletion.
    db.commit();
    const auto count =
        db.sqlSelect(QStringLiteral("SELECT (SELECT count(*) FROM laps_table WHERE event_id==? AND racer_id==?)+"
                                    "(SELECT count(*) FROM summary_table WHERE event_id==? AND racer_id==?)"),
                     {eventId, racerId, eventId, racerId});
    if (!count || count->eof() || count->idxField(1).integerValue() == 0) {
        return false;
    }
    for (const auto& [sql, failure] :
         {std::pair{"DELETE FROM laps_table WHERE racer_id==? AND event_id==?", "Error deleting from laps_table"},
          std::pair{"DELETE FROM summary_table WHERE racer_id==? AND event_id==?",
                    "Error deleting from summary_table"}}) {
        db.sqlExecute(QLatin1String(sql), {racerId, eventId});
        if (db.error()) {
            db.rollback();
            setError(error, QLatin1String(failure));
            return false;
        }
    }
    // The rebuild commits the deletions with the rebuilt rows, or rolls all of it back.
    StoredRaceCorrections corrections(db, prefs);
    if (corrections.RecalculateRaceValues(eventId)) {
        return true;
    }
    if (db.error()) {
        db.rollback();
        return false;
    }
    if (db.inTransaction()) {
        // Nothing to rebuild (no racer left with a summary row): the deletions stand alone.
        db.commit();
        return !db.error();
    }
    return false;
}

QString startedRacesTable()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS started_races_table (event_id INTEGER PRIMARY KEY);");
}

QString markStarted()
{
    return QStringLiteral("INSERT OR REPLACE INTO started_races_table(event_id) VALUES (?);");
}

QString clearStarted()
{
    return QStringLiteral("DELETE FROM started_races_table WHERE event_id==?;");
}

bool ensureStartedRacesTable(Database& db)
{
    db.sqlExecute(startedRacesTable());
    if (db.error()) {
        qWarning().noquote() << "Could not make the table of started races:" << db.errorMessage();
        db.rollback();
        return false;
    }
    db.commit();
    return !db.error();
}

namespace {

/// The highest race number below `limit` that a row of the database carries, 0 for none;
/// nothing when the database fails. Each table is read from the top of its index down (the
/// race row's own key, the lap tables' indexes on event_id), never whole.
std::optional<qint64> highestUsedBelow(Database& db, qint64 limit)
{
    qint64 highest = 0;
    // Summary rows are written only with their laps, in both lap tables, and deleted only with
    // them or with the race's row: they carry no number those do not, and are not read here.
    for (const char* table : {"race_table", "laps_table", "laps_backup_table"}) {
        // A range the index seeks: a text an older program left sorts above every number and
        // must not hide the highest one; a real among the numbers is no race's.
        const auto used = db.sqlSelect(QStringLiteral("SELECT event_id FROM %1 WHERE event_id>=1 AND event_id<? AND "
                                                      "typeof(event_id)=='integer' ORDER BY event_id DESC LIMIT 1;")
                                           .arg(QLatin1String(table)),
                                       {limit});
        if (!used) {
            // Damaged lap pages keep no race from starting: its results go to a kept file,
            // and the next start sets the file aside.
            if (db.errorIsDamage() && qstrcmp(table, "race_table") != 0) {
                qWarning().noquote() << "Could not read the race numbers of" << table << ":" << db.errorMessage();
                continue;
            }
            return std::nullopt;
        }
        if (!used->eof()) {
            highest = std::max(highest, used->idxField(1).int64Value());
        }
    }
    return highest;
}

} // namespace

std::optional<qint64> newEventId(Database& db)
{
    // Above every number used, so that a deleted race's number (its backup laps stay under it)
    // is given no second time. A kept file counts once it is stored: one that lies beside the
    // database, refused or not yet stored, takes another number at its store if this one is
    // taken by then. Its number is still passed over: a race of that number would be hidden
    // from the race list, and never called lost, while the file lies there.
    constexpr qint64 kMost = std::numeric_limits<int>::max();
    const QSet<qint64> kept = KeptRaces::eventIds(db.databaseFile());
    qint64 limit = kMost + 1;
    for (;;) {
        const std::optional<qint64> highest = highestUsedBelow(db, limit);
        if (!highest) {
            return std::nullopt;
        }
        qint64 next = *highest + 1;
        while (next < limit && kept.contains(next)) {
            ++next;
        }
        if (next < limit) {
            return next;
        }
        // The numbers from here to the top are used (a race number at the top, left by a
        // file or another program): the next one down that is free above every other race.
        if (*highest == 0) {
            return 0;
        }
        limit = *highest;
    }
}

namespace {

/// The races marked as begun that hold no summary row and no row in either lap table. NOT IN
/// reads each table once; a row without an event id must not make it match nothing.
const QString kBegunWithoutResults =
    QStringLiteral("SELECT event_id,event_name,date_added FROM race_table WHERE "
                   "event_id IN (SELECT event_id FROM started_races_table) AND "
                   "event_id NOT IN (SELECT event_id FROM summary_table WHERE event_id IS NOT NULL) AND "
                   "event_id NOT IN (SELECT event_id FROM laps_table WHERE event_id IS NOT NULL) AND "
                   "event_id NOT IN (SELECT event_id FROM laps_backup_table WHERE event_id IS NOT NULL) "
                   "ORDER BY event_id");

/// Removes the races' rows and the marks that mark nothing any more, as one transaction; the
/// database's message on failure.
QString removeRaces(Database& db, const QVariantList& ids)
{
    DatabaseTransaction transaction(db);
    bool ok = true;
    {
        DatabaseStatement remove(db, QStringLiteral("DELETE FROM race_table WHERE event_id==?;"));
        ok = !db.error();
        for (qsizetype i = 0; ok && i < ids.size(); ++i) {
            ok = remove.execute({ids[i]});
        }
    }
    if (ok) {
        // Marks of rows gone or settled mark nothing any more; a kept race keeps its mark until
        // its results are stored.
        db.sqlExecute(
            QStringLiteral("DELETE FROM started_races_table WHERE event_id NOT IN (SELECT event_id FROM race_table "
                           "WHERE event_id IS NOT NULL) OR "
                           "event_id IN (SELECT event_id FROM summary_table WHERE event_id IS NOT NULL) OR "
                           "event_id IN (SELECT event_id FROM laps_table WHERE event_id IS NOT NULL) OR "
                           "event_id IN (SELECT event_id FROM laps_backup_table WHERE event_id IS NOT NULL);"));
        ok = !db.error();
    }
    if (!ok || !transaction.commit()) {
        return db.errorMessage();
    }
    return QString();
}

/// Hands `each` the number, name and start of every race marked as begun and not settled, that
/// has no results and no kept file. Only the races marked as begun: any other row without
/// results (an older installation's, one left by an earlier failed store) is not the doing of a
/// session's end, and a race kept in a file comes back with its results. False when they could
/// not be looked for.
bool forEachBegunWithoutResults(Database& db,
                                const std::function<void(const QVariant&, const QString&, const QString&)>& each)
{
    // What the caller left pending is not part of what follows.
    db.commit();
    if (!ensureStartedRacesTable(db)) {
        return false;
    }

    struct Begun
    {
        QVariant id;
        QString name;
        QString began;
    };

    QVector<Begun> races;
    QSet<qint64> numbers;
    {
        const auto begun = db.sqlSelect(kBegunWithoutResults);
        if (!begun) {
            // Only a database that the start-up could not bring up to date fails here, and that
            // start has said so already.
            qWarning().noquote() << "Could not look for races left without results:" << db.errorMessage();
            return false;
        }
        for (; !begun->eof(); begun->moveNext()) {
            races.append(
                {begun->idxField(1).value(), begun->idxField(2).stringValue(), begun->idxField(3).stringValue()});
            numbers.insert(begun->idxField(1).int64Value());
        }
    }
    if (races.isEmpty()) {
        return true;
    }
    // A file of another copy's race of the same number keeps nothing here.
    const QSet<qint64> kept = KeptRaces::heldInFiles(db, numbers);
    for (const Begun& race : std::as_const(races)) {
        if (!kept.contains(race.id.toLongLong())) {
            each(race.id, race.name, race.began);
        }
    }
    return true;
}

} // namespace

RacesStoredElsewhere removeRacesStoredElsewhere(Database& db)
{
    RacesStoredElsewhere out;
    // Notes lie only where a full disk or damage sent a race: a start without them asks the
    // database nothing.
    const QVector<KeptRaces::StoredNote> notes = KeptRaces::notesOfOthers(db.databaseFile());
    if (notes.isEmpty()) {
        return out;
    }
    QVariantList ids;
    const QString path = QFileInfo(db.databaseFile()).absoluteFilePath();
    forEachBegunWithoutResults(db, [&](const QVariant& id, const QString& name, const QString& began) {
        // A race is its number and its start: without a start no note can be told for it.
        const auto note = std::find_if(notes.cbegin(), notes.cend(), [&](const KeptRaces::StoredNote& note) {
            return !began.isEmpty() && note.eventId == id.toLongLong() && note.began == began;
        });
        if (note != notes.cend()) {
            ids.append(id);
            out.races.append({name, note->database, note->storedAs, note->database == path});
        }
    });
    if (!ids.isEmpty()) {
        out.error = removeRaces(db, ids);
    }
    return out;
}

LostRaces removeRacesLostInACrash(Database& db)
{
    LostRaces out;
    QVariantList ids;
    if (forEachBegunWithoutResults(db, [&](const QVariant& id, const QString& name, const QString&) {
            ids.append(id);
            out.names.append(name);
        })) {
        out.error = removeRaces(db, ids);
    }
    return out;
}

} // namespace StoredResults
