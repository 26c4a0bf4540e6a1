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
/// rows: every racer with a summary row has lap rows and every racer with lap rows one summary
/// row; the summary's best lap is one of the racer's laps and its best time that lap's time; the
/// laps led are no more than the laps.
StoredRacesReport checkStoredRaces(const QString& databaseFile);
