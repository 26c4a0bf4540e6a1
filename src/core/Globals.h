#pragma once

#include <QString>

#include <functional>

class Database;

/// Characters the name-like fields accept (built once at start-up).
extern QString G_allowedtext;
/// The one database connection; created by GM_PrepareDatabase.
extern Database* G_Database;
/// Keys typed during a race stand for transponder codes.
extern bool G_Debug;

/// The folder that holds the program and the files beside it. main() sets it from
/// the executable's folder; tests set a temporary folder.
void GM_SetBaseFolder(const QString& folder);
QString GM_BaseFolder();
/// A path beside the program.
QString GM_PathBeside(const QString& relative);

/// Puts a progress text on the splash window when one is shown; does nothing otherwise.
void GM_LogToSplash(const QString& text);
/// The splash window installs its status-line writer here (null to remove it).
void GM_SetSplashLogger(std::function<void(const QString&)> logger);
