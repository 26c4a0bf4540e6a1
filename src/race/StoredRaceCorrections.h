#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Database;
class Preferences;

/// Corrections of a stored race (an event): the rebuild of its derived values, merging and
/// splitting one racer's laps, moving one racer's results to another and completing the
/// removal of a racer.
///
/// Works on the stored rows alone and never touches the live race. Every value reaches SQL as
/// a bound parameter. Event and racer ids are the decimal texts of race_table.event_id and
/// racer_table.racer_id. Failures are shown through GM_MsgBox, always after the transaction
/// has been ended, and every write of several statements is committed or rolled back as one.
/// Times are seconds; lap_time is the elapsed race time at a lap's end, time_at_lap the lap's
/// duration.
class StoredRaceCorrections
{
public:
    /// `prefs` gives the lap-time format that rounds a stored average; both must outlive this.
    StoredRaceCorrections(Database& db, Preferences& prefs);

    /// Rebuilds gaps, places per lap, laps led, best laps, averages and final places of every
    /// racer of the event (its summary_table rows) from the stored laps, and rewrites the
    /// event's summary_table and laps_table rows. The places at each lap go by elapsed time; the
    /// final places by best lap under the stored rank method "Best Lap", else by laps and then
    /// by the time of the last lap. A racer of the event without laps keeps its summary row and
    /// its stored values, with the place that ranks it after the racers with laps (under "Best
    /// Lap", after every best time). True when the rows were rewritten and committed; false when
    /// there was nothing to rebuild (no racers, no race_table row) or a step failed, in which
    /// case nothing is changed.
    bool RecalculateRaceValues(const QString& eventId);

    /// Joins lap `lap` (position from 1 among the racer's laps numbered above 0) to the lap after
    /// it, or to the lap before when it is the last, then rebuilds the event. True when the laps
    /// were rewritten; a racer with fewer than two laps is left as it is.
    bool MergeRacerLap(const QString& eventId, const QString& racerId, int lap);

    /// Cuts lap `lap` into two laps of half its duration each, counted in whole hundredths (an
    /// odd hundredth goes to the second half), then rebuilds the event. True when the laps were
    /// rewritten.
    bool SplitRacerLap(const QString& eventId, const QString& racerId, int lap);

    /// Files racer `fromRacerId`'s rows of the event in laps_table, laps_backup_table and
    /// summary_table under `toRacerId`, all three or none; the values stay and the event is not
    /// rebuilt. Changes pending on the connection are committed first.
    bool ReassignRacerResults(const QString& fromRacerId, const QString& toRacerId, const QString& eventId);

private:
    enum class Edit
    {
        Merge,
        Split
    };

    bool editRacerLap(Edit edit, const QString& eventId, const QString& racerId, int lap);

    Database& m_db;
    Preferences& m_prefs;
};
