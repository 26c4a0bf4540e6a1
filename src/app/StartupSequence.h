#pragma once

#include <QString>
#include <memory>

class QLockFile;
class raceObject;

/// The start-up sequence of the program, in the order it must run: start time, single-instance
/// guard, splash window, allowed characters, database (open or create, pragmas, upgrade),
/// preferences, racer list, main window. It works on the base folder of GM_BaseFolder().
///
/// The object holds the single-instance guard until it is destroyed; the program keeps it for
/// the whole run, and a process that dies frees it with the process. While it exists, progress
/// texts (GM_LogToSplash) go to the splash window and GM_CloseSplash closes it.
class StartupSequence
{
public:
    enum class Result
    {
        /// The main window is open; the event loop takes over.
        Started,
        /// Another process holds the guard; this one must end with status 0 at once.
        AnotherInstance,
    };

    /// lockFile: the guard's file; the default lies in the user's runtime folder.
    explicit StartupSequence(QString lockFile = defaultLockFile());
    ~StartupSequence();
    StartupSequence(const StartupSequence&) = delete;
    StartupSequence& operator=(const StartupSequence&) = delete;

    /// Runs every step. Nothing is shown and the database is not touched when another instance
    /// holds the guard.
    Result run();

    /// The guard "Brenmoor Racing" in the user's runtime folder.
    static QString defaultLockFile();

    /// The race object of the run, made beside the preferences; null until run() has made it.
    raceObject* race() const
    {
        return m_race.get();
    }

    /// The clock reading taken first thing in run(), in microseconds.
    double startTime() const
    {
        return m_startTime;
    }

private:
    /// False only when another process holds the guard. Any other failure to lock (a folder
    /// that cannot be written) lets the program start rather than keep it from racing.
    bool takeGuard();
    void openDatabase();

    QString m_lockFile;
    std::unique_ptr<QLockFile> m_guard;
    std::unique_ptr<raceObject> m_race;
    double m_startTime = 0;
};
