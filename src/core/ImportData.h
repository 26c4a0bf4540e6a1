#pragma once

#include <QString>

/// Brings another installation's data into the folder that holds the program: asks for the
/// folder (folder dialog) and for confirmation (question), then replaces the settings files,
/// the club logo, report style sheets, theme files, spoken-phrase files and, last, the database.
///
/// The source's database is checked for before anything changes and is copied to a temporary
/// file that must open as a database before it replaces the current one; until then the current
/// database stays as it is. Returns true when the database was replaced: the connection
/// G_Database is then closed and the caller ends the program. Returns false, with the current
/// database connected, when the user cancelled, chose the program's own folder, or the source
/// lacks "preferences.xml" or the database, or the database could not be replaced.
bool GM_ImportData();

/// Copies a file, or a folder with everything in it, into the folder `destination` under the
/// source's own name, replacing an item of that name. Links are copied as what they point to,
/// except a link to a folder this copy has already copied or is copying into.
/// Returns false when any item could not be copied (the copy goes on with the others).
bool GM_CopyFileorFolder(const QString& source, const QString& destination);

/// Deletes a folder and everything in it, the folder itself last; links inside are deleted, never
/// what they point to. Does nothing for an empty path or a folder that does not exist. Stops at
/// the first item that cannot be deleted and returns false.
bool GM_DeleteFolder(const QString& folder);
