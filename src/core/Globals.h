#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;

/// Rows of the race screen: the most racers in one race, and so the number of slot colours
/// and of slot-list rows. The race engine calls it raceObject::kSlots.
inline constexpr int kRaceRows = 50;

/// The most laps one racer of a race can have: a day-long timed race of four-second laps
/// (86,400 s / 4 s), more than twice the lap limit's 9,999. The race engine ends a racer's race
/// at this lap (a time limit of up to 9,999.99 minutes and a minimum lap time of 0 set no bound
/// of their own), so the results stored, kept in a file and read back all hold at most this many.
inline constexpr long long kMostLapsOfARacer = 21600;
/// The most bytes a file of race results kept beside the database (while it could not take them)
/// holds: every race-screen row taken by a racer with the most laps, each lap row at most 261
/// bytes in the indented layout of the first files (six numbers of up to 24 characters), the rest
/// of the race well under a megabyte. A larger file is no race this program ran, and is not read.
inline constexpr long long kMostKeptRaceBytes = kRaceRows * kMostLapsOfARacer * 261 + (1LL << 20);

/// Characters the name-like fields accept (built once at start-up).
extern QString G_allowedtext;
/// The one database connection; created by GM_PrepareDatabase.
extern Database* G_Database;
/// Keys typed during a race stand for transponder codes. True in every run.
extern bool G_Debug;

/// The 72 characters of G_allowedtext: letters, digits, blank, "-", "_", "." and the bytes of
/// backspace, the right, up, down and left arrows and forward delete (8, 29, 30, 31, 28, 127).
QString GM_AllowedTextSet();

/// Makes a fresh, unconnected connection for the file "BrenmoorDB" beside the program, puts it
/// in G_Database (replacing the one an earlier call made) and says whether that file exists.
/// The connection refuses a file or folder this user may not write (Database::setRequiresWriting).
bool GM_PrepareDatabase();

/// The folder that holds the program and the files beside it. main() sets it from
/// the executable's folder; tests set a temporary folder.
void GM_SetBaseFolder(const QString& folder);
QString GM_BaseFolder();
/// A path beside the program.
QString GM_PathBeside(const QString& relative);
/// The folders of the user's own that take the kept race results of the database file
/// `databaseFile` when the database's folder cannot (a full disk), the one new files go to first:
/// the folder of the database's own key (GM_EnsureKeptRacesKey), so that a database moved with
/// its program folder still finds them and no other database reads them, then the folders of the
/// keys of the databases it replaced at its path (a damaged or missing one; not of one moved
/// away), noted beside the folders, then the folder of its path that earlier versions wrote
/// to. Empty when the user has no data folder.
QStringList GM_KeptRacesUserFolders(const QString& databaseFile);
/// The key of the database file's own folder in the user's, as GM_EnsureKeptRacesKey made it
/// the file's in this process; empty when it has none. Every copy of the database carries it.
QString GM_KeptRacesKeyOf(const QString& databaseFile);

/// Reads the key of the database's own folder for kept race results, making and storing it the
/// first time (a table of its own, which leaves the file readable by older programs), and makes
/// it the key of the database's file in this process, noted for its path. False, with nothing changed, when the
/// database could not take it: the folder of its path stays in use.
bool GM_EnsureKeptRacesKey(Database& db);
/// A race is its number and its start: a race kept in a file belongs to a database that holds the row
/// of that number begun at that time. Every copy of the database reads the folder of its key, and
/// only the copies that held the race (made after its row was written) hold that row. Nothing when
/// the database could not be read.
std::optional<bool> GM_HoldsRace(Database& db, qint64 eventId, const QString& began);
/// Forgets the key of a database file replaced by another (Import All Data), and the keys noted
/// for its path: the database that takes its place reads none of their folders.
void GM_ForgetKeptRacesKey(const QString& databaseFile);

/// Puts a progress text on the splash window when one is shown; does nothing otherwise.
void GM_LogToSplash(const QString& text);
/// The splash window installs its status-line writer here (null to remove it).
void GM_SetSplashLogger(std::function<void(const QString&)> logger);
/// Closes the splash window when one is open; the main window calls it when it is ready.
void GM_CloseSplash();
/// The application installs the splash window's closer here (null to remove it).
void GM_SetSplashCloser(std::function<void()> closer);
