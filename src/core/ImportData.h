#pragma once

#include <QString>
#include <functional>
#include <optional>

class Database;

/// Brings another installation's data into the folder that holds the program: asks for the
/// folder (folder dialog) and for confirmation (question), then replaces the settings files,
/// the club logo, report style sheets, theme files, spoken-phrase files and, last, the database.
///
/// Nothing changes before the source's database is proved: it is copied beside the current one
/// and must open as a database that passes SQLite's quick check. Each item is then copied under
/// a temporary name beside its place and renamed over it, the old one kept aside until the
/// whole import has landed; a copy or a replacement that fails (a full disk) puts every item
/// replaced so far back, so that a failed import leaves the installation as it was.
/// Race results the source's database could not take, kept in files beside it, come along with
/// it for the next start to store; those kept beside the replaced database belong to its races
/// and racers, so they are moved with it into a folder "BrenmoorDB-replaced-<date>" beside the
/// new one, and a message names them.
/// Returns true when everything, the database last, was replaced: the connection G_Database is
/// then closed and the caller ends the program. Returns false, with the current data in place
/// and the database connected, when the user cancelled, chose the program's own folder, the
/// source lacks "preferences.xml" or the database, its database is damaged, or an item could
/// not be replaced.
bool GM_ImportData();

/// Whether the database holds the race a kept file holds (the row of its number begun at its
/// start), or nothing when that cannot be told. The race room reads kept files: the start-up sets
/// it (null to remove). Of the folder of the replaced database's key in the user's folder, which
/// every copy of that database reads, the import sets aside only the files it answers yes for:
/// the others belong to the copy that ran their races (a backup made before one).
void GM_SetKeptRaceHolder(std::function<std::optional<bool>(Database& db, const QString& file)> holder);

/// Copies a file, or a folder with everything in it, into the folder `destination` under the
/// source's own name, replacing an item of that name (a file through a temporary copy, so that
/// a failed copy leaves it whole). Links are copied as what they point to,
/// except a link to a folder this copy has already copied or is copying into.
/// Returns false when any item could not be copied (the copy goes on with the others).
bool GM_CopyFileorFolder(const QString& source, const QString& destination);

/// Deletes a folder and everything in it, the folder itself last; links inside are deleted, never
/// what they point to. Does nothing for an empty path or a folder that does not exist. Stops at
/// the first item that cannot be deleted and returns false.
bool GM_DeleteFolder(const QString& folder);
