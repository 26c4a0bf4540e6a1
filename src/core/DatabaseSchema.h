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
/// (left by a first start that ended early). A file that is no database, cannot be opened or
/// fails SQLite's quick check (damaged pages) is kept under a dated name beside it
/// ("BrenmoorDB-damaged-yyyyMMdd-HHmmss") and replaced by a new one, with one notice that names
/// it and points to the help pages on recovering it. Returns false, after its notice, when start-up
/// cannot go on: the file is locked by another program, cannot be moved aside, or a new one
/// cannot be made (a folder that cannot be written, a full disk).
bool GM_OpenDatabase();

/// Brings the database of G_Database to the final schema, at every start. A database without
/// dbinfo is rebuilt to version 1 and goes on through the numbered steps in the same start; any
/// other runs the steps above its current version. Each step is one transaction: a failing step is rolled
/// back and shown in a message box, writes no version row, and ends the upgrade, which the next
/// start resumes from that step.
void GM_UpgradeDatabase();

/// Creates the index that the reads of stored races need (laps_table by event and racer) when it
/// is missing; run once at start-up when the main window is made, after the upgrade and outside
/// its steps. Tables and columns stay as they are. A table that does not exist yet is skipped.
void GM_EnsureQueryIndexes(Database& db);

/// Installs the installer of the built-in theme (the theme library's GM_CreateInitialTheme, which
/// lives above this library). The upgrade calls it once, in step 11, after it has created
/// theme_table; the installer stores the row "default" and shows its own messages. Its commits
/// join the step's transaction, so the table, the theme and version row 11 land together; when
/// it stores no row (its file is missing), the step goes back quietly, after the installer's own
/// message, and the next start tries it again. Null, or never set, means the upgrade installs
/// no theme. What the installer throws rolls step 11
/// back and passes through GM_UpgradeDatabase to its caller.
void GM_SetInitialThemeCreator(std::function<void()> creator);
