#pragma once

#include <functional>

class Database;

/// The schema version that GM_UpgradeDatabase brings every database to.
inline constexpr int kFinalSchemaVersion = 25;

/// Creates the file of G_Database (prepared by GM_PrepareDatabase), connects to it and lays
/// down the base schema stamped version 6 as one transaction. Failures are shown as message
/// boxes; a failed table does not stop the others. False when the file could not be made, or
/// the schema could not be committed (the file then holds no table).
bool GM_CreateDatabaseAndTables();

/// Start-up's database step: prepares G_Database and connects it to "BrenmoorDB" beside the
/// program. A missing file is created with the base schema, and so is a file without any table
/// (left by a first start that ended early).
///
/// A normal start reads no more of the file than its schema. The whole file is read (SQLite's
/// quick check) only where damage is likely: checkWholeFile (after a session that did not end
/// cleanly), or when a connection met damage in an earlier session (Database::damageMarkerFile).
///
/// Only a file that SQLite finds damaged (no database at all, or pages whose rows cannot be read)
/// is kept under a dated name beside it ("BrenmoorDB-damaged-yyyyMMdd-HHmmss"), exactly as found
/// and with its log files, and replaced by a new one, with one notice that names the finding and
/// the kept file. Any other failure to open or check the file (in use, a full disk, an I/O
/// error, file rights, an unknown collation, a link to a missing file) moves and creates
/// nothing: one notice names the file, the cause and the cure, and the result is false, as it is
/// when a damaged file cannot be moved aside or a new one cannot be made.
bool GM_OpenDatabase(bool checkWholeFile = false);

/// Brings the database of G_Database to the final schema, at every start. A database without
/// dbinfo is rebuilt to version 1 and goes on through the numbered steps in the same start; any
/// other runs the steps above its current version. Each step is one transaction: a failing step
/// is rolled back, writes no version row, and ends the upgrade, which the next start resumes
/// from that step. It is shown in one message box: the step's own message, the database's cause,
/// the version the file stays at, and the cure (free space for a full disk); the result is then
/// false, and the start ends.
bool GM_UpgradeDatabase();

/// Creates the index that the reads of stored races need (laps_table by event and racer) when it
/// is missing; run once at start-up when the main window is made, after the upgrade and outside
/// its steps. Tables and columns stay as they are. A table that does not exist yet is skipped.
void GM_EnsureQueryIndexes(Database& db);

/// Installs the installer of the built-in theme (the theme library's GM_CreateInitialTheme, which
/// lives above this library). The upgrade calls it in step 11, after it has created theme_table;
/// the installer stores the row "default" and shows its own messages. Its commits join the step's
/// transaction, so the table, the theme and version row 11 land together. When it stores no row
/// (its file is missing), the step and the steps after it still land, after the installer's own
/// message; a later start whose theme_table is still empty calls it again (the theme then takes
/// the built-in name "Brenmoor" at once). Null, or never set, means the upgrade installs no
/// theme. What the installer throws rolls its step back and passes through GM_UpgradeDatabase to
/// its caller.
void GM_SetInitialThemeCreator(std::function<void()> creator);
