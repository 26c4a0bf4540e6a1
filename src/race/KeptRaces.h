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
/// written as plain values (JSON with a check sum), never as SQL. Where the database's folder
/// cannot take the file (a full disk), it goes to a second place, a folder of the database's
/// own in the user's data folder, which is read as if it lay beside the database.
namespace KeptRaces {

/// The kept files of the database file, beside it and in its second place, oldest first: by race
/// number, and the files of one number in the order they were written. A database in memory
/// keeps them beside the program.
QStringList files(const QString& databaseFile);

/// Writes the results to a new kept file beside the database, or in its second place when the
/// database's folder cannot take it (a temporary ".part" file synced to the disk, then renamed
/// over nothing: a kill or power cut leaves the whole file, or the ".part" file that the next
/// storeAll takes or names). Returns the file, or empty with `error` set (no room or no rights
/// in either place).
QString write(const QString& databaseFile, const RaceResults& results, QString* error);

/// Reads a kept file back; nothing, with `error` saying why, for a file that is not whole and
/// unchanged as written, or larger than the results of any race (it is then not read). A file
/// refused once in this session is not read again while it is unchanged: the same why.
std::optional<RaceResults> read(const QString& file, QString* error);

/// The event_id of each race kept beside the database, as its file names it (a ".part" file
/// included): a file that cannot be read back still keeps its race from being taken for a
/// lost one.
QSet<qint64> eventIds(const QString& databaseFile);

/// Whether the database holds the race of the kept file: its row of the file's race number begun
/// at the file's start (GM_HoldsRace). A file in the user's folder, which every copy of the
/// database reads, may hold another copy's race of the same number, begun at another time.
/// Nothing when the file cannot be read back or the database could not be read.
std::optional<bool> heldBy(Database& db, const QString& file);

/// The numbers among `numbers` that name a kept file whose race the database holds (heldBy), or
/// one that cannot be told (it may hold one of its races): such a race waits for its results.
/// Only the files named after `numbers` are read.
QSet<qint64> heldInFiles(Database& db, const QSet<qint64>& numbers);

/// Removes a kept file whose race is stored or discarded.
void remove(const QString& file);

/// Removes the kept file of a race this session held the results of and stored itself: one in
/// the user's folder, which every copy of the database reads, leaves its StoredNote.
void removeStored(const QString& databaseFile, const RaceResults& results);

/// Where a race kept in a file went when another database stored it: a file in the user's
/// folder is read by every copy of the database (they share its key), and a database made in
/// place of a damaged one stores into a file the recovery sets aside. Left in the kept file's
/// folder as "<database>-stored-race-<id>.json" (a number after it where one lies there) once
/// the file goes.
struct StoredNote
{
    /// The database file that stored the race, and the key of its own folder (empty for none).
    QString database;
    QString key;
    /// The race as the file kept it: its number, start and name, and the name it is stored as.
    qint64 eventId = 0;
    QString began;
    QString eventName;
    QString storedAs;
};

/// The notes of databases other than `databaseFile` (another path, or another key at its path)
/// in the places its kept files lie in: none after any start that met no full disk or damage.
QVector<StoredNote> notesOfOthers(const QString& databaseFile);

/// What became of one kept file at storeAll.
struct Outcome
{
    QString file;
    /// The race's name; once stored, the name the database holds it under.
    QString eventName;
    bool stored = false;
    bool hadLaps = false;
    /// For the director: the race stored, or why it was not; empty when there is nothing to say
    /// (the race was stored already and only its file went, or it was discarded and its row went).
    QString message;
    /// For a file that cannot be taken (not read back, refused, no kept file at all): the file
    /// and why on one line, for a list of many; empty otherwise.
    QString refusal;
};

/// Stores each kept race beside the database but those in `skip` (files the caller holds the
/// results of), oldest first, each on its own and in one transaction as a race end does, and
/// removes its file once stored, or once found stored already with the same rows. A whole
/// ".part" file (a kill before its rename) becomes a kept file first; one that is not whole is
/// named, and so is an entry in any of the places named like a kept file that is none (a folder,
/// a link to a FIFO or a device), once, and never opened. A file that cannot
/// be read back or that this database must not take stays and is named, and the others are
/// still stored; only a database that cannot take writes (held by
/// another program, a full disk, damaged) leaves the rest for a later try. A file in the
/// folder of the database's own key (which every copy of it reads) is taken only by a database
/// that holds its race's row, and left in silence by the others. A file of the user's folders,
/// or one whose race's row had to be written anew, leaves a StoredNote when it goes.
QVector<Outcome> storeAll(Database& db, const QStringList& skip = {});

} // namespace KeptRaces
