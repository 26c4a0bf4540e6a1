#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "core/StatisticsSeries.h"

class Database;
class Preferences;

/// The statistics page's reads of stored races and the two deletions it makes, and the start-up's
/// removal of races lost in a crash, without any widget. Everything is read afresh at each call;
/// every value reaches SQL as a bound parameter. A failing select of the page's shows nothing here:
/// its message (named at each function) goes back to the caller, which shows it.
namespace StoredResults {

/// One row of race_table as the event list shows it.
struct Event
{
    QString eventId;
    QString name;
    /// date_added as stored ("2012-05-19 14:03:27"): sorting the text puts the newest first.
    QString dateAdded;
};

/// Every stored race, in stored order, but races begun and not settled, without results rows,
/// whose results are kept in a file beside the database until it can take them (they show once
/// stored); nothing, with `error` "No Events Found!", when the select fails.
std::optional<QVector<Event>> events(Database& db, QString* error = nullptr);

/// The event_id of a stored race, by name; empty when there is none, and when the select fails
/// (with `error` "Error, no such event in race_table").
QString eventId(Database& db, const QString& eventName, QString* error = nullptr);

/// racer_id of each summary_table row of the event, in stored order; nothing when the select
/// fails, with `error` set to "Error, no records returned in summary_table" for the caller to show.
std::optional<QStringList> racerIds(Database& db, const QString& eventId, QString* error = nullptr);

/// The racer's name; empty for an unknown id, and on failure (with `error` "Error finding racer name").
QString racerName(Database& db, const QString& racerId, QString* error = nullptr);

/// One row of the result list: the racer id for its first cell's tag and the seven cell texts.
struct ResultRow
{
    QString racerId;
    QString name;
    QString rank;
    /// lap_number of the racer's last lap row; empty for a racer without lap rows.
    QString laps;
    /// The race-time text of the last lap row's lap_time; empty without lap rows.
    QString finalTime;
    /// best_lap "/" best_time in the lap-time format ("7/12.35").
    QString bestLap;
    QString average;
    QString lapsLeading;
};

/// The results of one stored race: one row per summary row in stored order, and one graph line per
/// racer with lap rows, in the same order. A racer without lap rows keeps empty laps and final
/// time cells and has no line; it does not stop the others from being read.
struct EventResults
{
    QVector<ResultRow> rows;
    QVector<StatisticsSeries> series;
    /// The messages of the selects that failed, in order, for the caller to show.
    QStringList errors;
};

/// Reads the results of the event. Lines are drawn in the racer's own colour when the preference
/// "editRacersColor" is "*", else in the slot colour of the racer's position among the summary
/// rows (not its rank). Every lap row counts for the graph, one numbered 0 too.
EventResults eventResults(Database& db, Preferences& prefs, const QString& eventId);

/// One laps_table row of a racer.
struct LapRow
{
    double number = 0;
    double lapTime = 0;
    double lagTime = 0;
    double timeAtLap = 0;
    int place = 0;
};

/// One racer's laps in one race, for the lap table and its graph.
struct RacerLaps
{
    QString name;
    /// best_lap of the racer's summary row; 0 without one.
    int bestLap = 0;
    /// Lap rows numbered other than 0, in stored order.
    QVector<LapRow> laps;
    StatisticsSeries series;
    /// The messages of the selects that failed, in order, for the caller to show.
    QStringList errors;
};

/// Reads the laps of the racer with this id (not by name: two racers of one name stay apart).
/// The line is drawn in the racer's own colour when "editRacersColor" is "*", else in slot colour 0.
RacerLaps racerLaps(Database& db, Preferences& prefs, const QString& eventId, const QString& racerId);

/// The heading of the lap table's third column for a graph type ("Laps Versus Time" and so on,
/// letter case ignored): "Time", "Lag", "Time" or "Rank"; empty for another text.
QString lapValueHeading(const QString& graphType);
/// The third column's value of a lap for the graph type, as a plain number (a time rounded to
/// thousandths); empty for another text.
QString lapValueText(const LapRow& lap, const QString& graphType);

/// The position from 1 among a racer's laps that the lap corrections take, of the lap numbered
/// `lapNumber` (the number shown in its row, whatever order the rows are sorted in); 0 when the
/// racer has no such lap. A first lap that ends at the start counts for none, as the corrections
/// drop it.
int lapPosition(const QVector<LapRow>& laps, int lapNumber);

/// A number as the lists show it: whole numbers without a decimal point, others in their
/// shortest form, with at most 15 significant digits (no binary noise of a stored sum).
QString plainNumber(double value);

/// The race time of a result list cell in seconds: "1:02.35" is 62.35, "45.20" is 45.2, ".50" is
/// 0.5; "-" before the text makes it negative. Nothing for an empty cell or other text.
std::optional<double> raceTimeSeconds(const QString& text);

/// Deletes a stored race's rows of race_table, laps_table and summary_table as one transaction
/// (laps_backup_table keeps them). On failure nothing is deleted and the message is set.
bool deleteEvent(Database& db, const QString& eventId, QString* message = nullptr);

/// Deletes a racer's laps_table and summary_table rows of the event and rebuilds the remaining
/// racers' values, all as one transaction; laps_backup_table keeps the racer's rows. Returns
/// whether stored rows changed; on a failure nothing changed (and `error` names a failed deletion).
bool deleteRacerResults(
    Database& db, Preferences& prefs, const QString& eventId, const QString& racerId, QString* error = nullptr);

/// The table that marks the races whose row is written (their count-down began) and whose
/// results are not stored, discarded or kept yet: one row a race, by event_id, written in the
/// race row's own transaction. Made when missing (a database of an older program).
QString startedRacesTable();
/// Marks a race begun (one bound value, its event_id).
QString markStarted();
/// Clears a race's mark (one bound value, its event_id).
QString clearStarted();
/// Makes the table when the database has none yet; false, with a line in the log, when it
/// cannot be made.
bool ensureStartedRacesTable(Database& db);

/// The number for a new race row, to be written within the caller's transaction: above every
/// number the database has used (race rows and both lap tables, whose rows a deleted race
/// leaves), so that no new race is taken for an earlier one, passing over the number a kept file
/// lies under; when a number at the top of what a race can carry is used, the first free one
/// above all the others. Read through indexes.
/// Nothing when the database fails (its error is set), and 0 when no number is left that a
/// race can carry.
std::optional<qint64> newEventId(Database& db);

/// A race the database held as begun without results, whose results another database stored
/// from the file that kept them.
struct StoredElsewhere
{
    QString name;
    /// The database file that holds the results, and the race's name there.
    QString database;
    QString storedAs;
    /// That database was at this one's path before this one took its place (a recovery).
    bool samePath = false;
};

/// The races removed because another database holds their results.
struct RacesStoredElsewhere
{
    /// In event_id order.
    QVector<StoredElsewhere> races;
    /// The database's message when they could not be removed (none was); empty otherwise.
    QString error;
};

/// For every start, after the kept files are stored: removes, as one transaction, each race
/// marked as begun that holds no results and has no kept file, whose kept file another database
/// stored (a copy of this one that held the race too and started first, or the one that stood at
/// this path while a damaged one was recovered; KeptRaces::notesOfOthers). Its row and mark go,
/// so that it is neither listed empty nor called lost. The caller says where the results are.
RacesStoredElsewhere removeRacesStoredElsewhere(Database& db);

/// The races removed after an unclean end.
struct LostRaces
{
    /// Their names, in event_id order; empty when none was left without results.
    QStringList names;
    /// The database's message when they could not be removed (none was); empty otherwise.
    QString error;
};

/// For the start after an unclean end: removes, as one transaction, each race marked as begun
/// that holds no summary row and no row in either lap table and has no kept file beside the
/// database (a ".part" file cut short by the crash included): results are stored only at a
/// race end, so the program ended during that race (or its count-down), and the statistics page
/// would list it empty. Its mark goes with it, as do marks of rows that are gone or hold
/// results. Other rows are left as they are. The caller says what was removed.
LostRaces removeRacesLostInACrash(Database& db);

} // namespace StoredResults
