#pragma once

#include <QString>
#include <QStringList>

/// What the database holds after a walk, read with a connection of its own once the program has
/// closed it.
struct StoredRacesReport
{
    /// Each fault found: a damaged file, or a stored race whose summary and lap rows disagree.
    QStringList faults;
    int races = 0;
    int summaryRows = 0;
    int lapRows = 0;
};

/// Runs PRAGMA integrity_check on the file, and checks each stored race (race_table) against its
/// rows: it has results; every racer with a summary row has lap rows and every racer with lap rows
/// one summary row; each racer's laps are numbered 1, 2, ... without a gap, and the time at each
/// lap is the sum of its laps so far; its laps are in the backup table, which has a lap ending
/// when its last lap does; no two racers share a rank; the laps led are no more than the laps; a
/// best lap (other than the engine's 999, "none") is one of the racer's laps.
StoredRacesReport checkStoredRaces(const QString& databaseFile);

/// The tables of the file that hold rows of the race `eventId` (its race row, summaries, laps).
QStringList tablesHoldingRace(const QString& databaseFile, qint64 eventId);
