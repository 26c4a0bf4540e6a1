#pragma once

#include <functional>

/// The schema version that GM_UpgradeDatabase brings every database to.
inline constexpr int kFinalSchemaVersion = 25;

/// Creates the file of G_Database (prepared by GM_PrepareDatabase), connects to it and lays
/// down the base schema stamped version 6, then commits. Failures are shown as message boxes;
/// a failed table does not stop the others.
void GM_CreateDatabaseAndTables();

/// Brings the database of G_Database to the final schema, at every start. A database without
/// dbinfo is rebuilt to version 1 (the numbered steps follow at the next start); any other runs
/// the steps above its current version. Each step is one transaction: a failing step is rolled
/// back, shown in a message box and writes no version row; the following steps still run.
void GM_UpgradeDatabase();

/// Installs the installer of the built-in theme (the theme library's GM_CreateInitialTheme, which
/// lives above this library). The upgrade calls it once, right after it has created theme_table
/// and committed that step; the installer stores the row "default", commits and shows its own
/// messages. Null, or never set, means the upgrade installs no theme. What the installer throws
/// passes through GM_UpgradeDatabase to its caller.
void GM_SetInitialThemeCreator(std::function<void()> creator);
