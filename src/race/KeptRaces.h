#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "race/RaceResults.h"

class Database;

/// Race results the database could not take (held by another program, damaged, a full disk),
/// kept whole in a file beside it until it can: every summary row, lap and backup lap a race end
/// writes, and the race's own row. One file a race, named "<database>-kept-race-<id>.json",
/// written as plain values (JSON with a check sum), never as SQL.
namespace KeptRaces {

/// The kept files beside the database file, oldest race first. A database in memory keeps
/// them beside the program.
QStringList files(const QString& databaseFile);

/// Writes the results to a new kept file beside the database (a temporary file synced to the
/// disk, then renamed over nothing: a kill or power cut leaves the whole file or none). Returns
/// the file, or empty with `error` set (a full disk, file rights).
QString write(const QString& databaseFile, const RaceResults& results, QString* error);

/// Reads a kept file back; nothing, with `error` saying why, for a file that is not whole and
/// unchanged as written.
std::optional<RaceResults> read(const QString& file, QString* error);

/// The event_id of each race kept beside the database, as its file names it: a file that cannot
/// be read back still keeps its race from being taken for a lost one.
QSet<qint64> eventIds(const QString& databaseFile);

/// Removes a kept file whose race is stored or discarded.
void remove(const QString& file);

/// What became of one kept file at storeAll.
struct Outcome
{
    QString file;
    QString eventName;
    bool stored = false;
    bool hadLaps = false;
    /// For the director: the race stored, or why it was not; empty when there is nothing to say
    /// (the race was stored already and only its file went).
    QString message;
};

/// Stores each kept race beside the database but those in `skip` (files the caller holds the
/// results of), oldest first, each in one transaction as a race end does, and removes its file
/// once stored. A file that cannot be read back, or a race the database cannot take yet, stays;
/// after a race the database cannot take, the rest are left for a later try.
QVector<Outcome> storeAll(Database& db, const QStringList& skip = {});

} // namespace KeptRaces
