#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QLockFile;
class QTranslator;
class raceObject;

/// The start-up sequence of the program, in the order it must run: start time, single-instance
/// guards, the translation of the interface language, splash window, allowed characters,
/// database (open or create, pragmas, upgrade), preferences, racer list, main window. It works
/// on the base folder of GM_BaseFolder().
///
/// The object holds the guards until it is destroyed or the start ends; the program keeps it
/// for the whole run, and a process that dies frees them with the process. While it exists,
/// progress texts (GM_LogToSplash) go to the splash window and GM_CloseSplash closes it.
class StartupSequence
{
public:
    enum class Result
    {
        /// The main window is open; the event loop takes over.
        Started,
        /// Another instance of this user runs; this one must end with status 0 at once, quietly.
        AnotherInstance,
        /// The start could not go on and has said why (a notice or a crash report); the guards
        /// are free again and the program must end with status 1.
        Ended,
    };

    /// lockFile: the per-user guard's file; the default lies in the user's runtime folder.
    explicit StartupSequence(QString lockFile = defaultLockFile());
    ~StartupSequence();
    StartupSequence(const StartupSequence&) = delete;
    StartupSequence& operator=(const StartupSequence&) = delete;

    /// Runs every step. Nothing is shown and the database is not touched when another instance
    /// holds a guard. An error thrown by a step is reported as a crash report and ends the start.
    Result run();

    /// The per-user guard "Brenmoor Racing" in the user's runtime folder.
    static QString defaultLockFile();
    /// Beside a guard's file: the process id of its holder once that holder's close is settled.
    /// A start that finds the guard held by a program that is ending waits for it (up to 20 s)
    /// rather than ending in silence, and says which program holds it when it is still held.
    static QString endingMarkFile(const QString& lockFile);

    /// Marks the held guard as held by a program that is ending; removed once the guard is free.
    void markEnding();
    /// The guard of the database: "BrenmoorDB.lock" beside it, so that two users of one program
    /// folder never both open it.
    static QString databaseLockFile();

    /// The race object of the run, made beside the preferences; null until run() has made it.
    raceObject* race() const
    {
        return m_race.get();
    }

    /// The file name of the interface language's translation beside the program, without its
    /// language and ".qm": "brenmoor-racing_de.qm" holds the German texts.
    static QString translationName();

    /// The clock reading taken first thing in run(), in microseconds.
    double startTime() const
    {
        return m_startTime;
    }

private:
    enum class Guard
    {
        Taken,
        /// A live process holds the lock.
        Held,
        /// The lock cannot be made or taken over (it is a folder, or this user may not write
        /// it or its folder).
        Unusable,
    };

    /// Takes a lock; a lock file that no live process holds (left by a crash, empty, or
    /// written by someone else's hand) is taken over as stale.
    static Guard takeLock(QLockFile& lock, const QString& path);

    struct Holder
    {
        /// As the guard's lock file names it; 0 while it names none (the guard changes hands).
        qint64 process = 0;
        /// The ending mark names that process.
        bool ending = false;
    };

    /// Who holds the guard, and whether that program is ending.
    Holder guardHolder() const;
    Result runSteps();
    /// The translation files that may hold the interface language, best first.
    static QStringList translationCandidates();
    /// Installs the translation of the interface language, when one lies beside the program;
    /// a damaged file is skipped (one line in the log) for the next candidate.
    void installTranslation();
    /// Installs the toolkit's translation of `language` ("de", "de_DE") for its standard
    /// buttons and dialogs, where the system has one.
    void installToolkitTranslation(const QString& language);
    /// afterUncleanEnd: the last session left the database's lock behind, so the whole file is
    /// checked for damage. damageMetAgain: see GM_OpenDatabase.
    bool openDatabase(bool afterUncleanEnd, const QString& damageMetAgain = QString());
    /// What SQLite reported when this start's connection met damage in the database, or empty
    /// text when it met none.
    static QString damageMetInThisStart();
    /// Closes the splash window and frees the guards. A database lock left by an unclean end
    /// is left as it was found, so that the next start still checks the whole file.
    void abandon();

    /// The ending mark this sequence wrote. It is removed only while it still names this
    /// process, so that a later holder's own mark stays.
    class EndingMark
    {
    public:
        explicit EndingMark(QString file);
        ~EndingMark();
        EndingMark(const EndingMark&) = delete;
        EndingMark& operator=(const EndingMark&) = delete;

        bool write();
        void remove();

        bool written() const
        {
            return m_written;
        }

    private:
        QString m_file;
        bool m_written = false;
    };

    QString m_lockFile;
    /// Declared before the guard, so that it goes only once the guard is free: a start in
    /// between would find the guard held with no mark and end without a word.
    EndingMark m_endingMark;
    std::unique_ptr<QLockFile> m_guard;
    /// The main window's close calls markEnding() (this sequence opened it).
    bool m_windowMarksEnding = false;
    std::unique_ptr<QLockFile> m_databaseGuard;
    /// The content of the database lock that an unclean end left and this start took over.
    std::optional<QByteArray> m_uncleanEndSign;
    /// Installed on the application while the sequence (the run) lasts.
    /// The bytes m_translator reads from; they outlive it.
    QByteArray m_translationData;
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<QTranslator> m_toolkitTranslator;
    std::unique_ptr<raceObject> m_race;
    double m_startTime = 0;
};
