#pragma once

#include <QString>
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
/// and without pages beyond its first (left by a first start that ended early); a file that
/// lists no table yet holds more pages has lost its schema and is damaged.
///
/// A normal start reads no more of the file than its schema. The whole file is read only where
/// damage is likely: SQLite's quick check after a session that did not end cleanly
/// (checkWholeFile), and its full check, which also compares the indexes with their tables,
/// when a connection met damage in the file (Database::damageMarkerFile).
///
/// Damage that leaves every row readable is repaired in place, checked again and logged in one
/// line: an index that does not match its table is rebuilt (REINDEX), a damaged list of free
/// pages, which fails later writes, by writing the file afresh (VACUUM). Only a file that SQLite
/// finds damaged otherwise (no database at all, or pages whose rows cannot be read), or that
/// cannot be repaired, is kept under a dated name beside it ("BrenmoorDB-damaged-yyyyMMdd-HHmmss"),
/// with the log files it was found with (moved before the file itself), and replaced by a new
/// one, with one notice that names the finding, the kept file and its kept log. A log or journal
/// found without its file is kept aside ("BrenmoorDB-log-yyyyMMdd-HHmmss-wal") with a notice
/// before a new file is made. Any other failure to open, check or repair the file (in use, a
/// full disk, an I/O error, file rights, an unknown collation, a link to a missing file) moves
/// and creates nothing: one notice names the file, the cause and the cure, and the result is
/// false, as it is when a damaged file cannot be moved aside or a new one cannot be made.
///
/// damageMetAgain: what SQLite reported when this start met damage in the file after it had
/// been checked (or repaired) in this start; the file is then kept aside with that finding at
/// once, without another check. G_Database must have been closed, keeping its files as they are.
bool GM_OpenDatabase(bool checkWholeFile = false, const QString& damageMetAgain = QString());

/// Stores in the file of G_Database the cache size and the write-ahead log every session uses.
/// A file that has them is not written: a start of a current file writes nothing before its
/// racers are read, so a file found damaged then is kept aside unchanged.
void GM_SetStoredConnectionSettings();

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
