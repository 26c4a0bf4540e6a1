#include "app/StartupSequence.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <cerrno>
#include <exception>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/TranslationFile.h"
#include "app/splashScreen.h"
#include "core/BoundedList.h"
#include "core/Clock.h"
#include "core/CrashReport.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "core/ImportData.h"
#include "core/Notifier.h"
#include "prefs/Preferences.h"
#include "race/KeptRaces.h"
#include "race/RacerLoader.h"
#include "race/StoredResults.h"
#include "race/raceObject.h"
#include "ui/main/mainWindow.h"

namespace {

constexpr int kMapWaitMs = 1000;
/// How often a notice that waits for another box to close looks again.
constexpr int kBoxWaitMs = 100;
/// How long a start waits for a program that is closing to free the single-instance guard: its
/// close waits up to 13 s for the mail server, and ends within a few seconds after that.
constexpr int kEndingWaitMs = 20000;
constexpr int kEndingPollMs = 100;

} // namespace

StartupSequence::StartupSequence(QString lockFile)
    : m_lockFile(std::move(lockFile))
    , m_endingMark(endingMarkFile(m_lockFile))
{
    GM_SetSplashLogger([](const QString& text) {
        if (splashScreen* splash = splashScreen::openInstance()) {
            splash->showProgress(text);
        }
    });
    GM_SetSplashCloser([] {
        if (splashScreen* splash = splashScreen::openInstance()) {
            splash->close();
        }
    });
    // Import All Data sets aside only the kept races the replaced database ran.
    GM_SetKeptRaceHolder(&KeptRaces::heldBy);
}

StartupSequence::~StartupSequence()
{
    // The window may outlive the sequence (a test's start): its close then marks nothing.
    if (mainWindow* window = mainWindow::openInstance(); window && m_windowMarksEnding) {
        window->setEndingHook({});
    }
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
    }
    GM_SetKeptRaceHolder(nullptr);
    GM_SetSplashCloser(nullptr);
    GM_SetSplashLogger(nullptr);
}

QString StartupSequence::defaultLockFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(QStringLiteral("Brenmoor Racing.lock"));
}

QString StartupSequence::endingMarkFile(const QString& lockFile)
{
    return lockFile + QStringLiteral(".ending");
}

void StartupSequence::markEnding()
{
    if (!m_guard || !m_guard->isLocked() || m_endingMark.written()) {
        return;
    }
    m_endingMark.write();
}

StartupSequence::EndingMark::EndingMark(QString file)
    : m_file(std::move(file))
{}

StartupSequence::EndingMark::~EndingMark()
{
    remove();
}

bool StartupSequence::EndingMark::write()
{
    QFile mark(m_file);
    if (!mark.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        mark.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n') < 0) {
        qWarning().noquote() << "Could not mark the program as ending:" << m_file;
        return false;
    }
    m_written = true;
    return true;
}

void StartupSequence::EndingMark::remove()
{
    if (!m_written) {
        return;
    }
    m_written = false;
    // Once the guard is free a later start may hold it, and may be ending in its turn: its mark
    // is its own.
    QFile mark(m_file);
    if (mark.open(QIODevice::ReadOnly) &&
        mark.readLine(32).trimmed().toLongLong() == QCoreApplication::applicationPid()) {
        mark.close();
        QFile::remove(m_file);
    }
}

StartupSequence::Holder StartupSequence::guardHolder() const
{
    // The mark is read before the lock file: a closing program removes its mark only after it
    // has freed the guard, so a mark gone before the lock file is read never hides a holder
    // that is still ending.
    QFile mark(endingMarkFile(m_lockFile));
    const qint64 marked = mark.open(QIODevice::ReadOnly) ? mark.readLine(32).trimmed().toLongLong() : 0;
    Holder holder;
    QString host;
    QString application;
    if (!QLockFile(m_lockFile).getLockInfo(&holder.process, &host, &application) || holder.process <= 0) {
        return Holder();
    }
    // A mark left by a process that died before it could remove it names no live holder.
    holder.ending = marked > 0 && marked == holder.process;
    return holder;
}

QString StartupSequence::databaseLockFile()
{
    return GM_PathBeside(QStringLiteral("BrenmoorDB.lock"));
}

namespace {

enum class StaleLock
{
    Cleared,
    Live,
    Stuck,
};

/// Clears a lock file that no live process holds. QLockFile holds an exclusive flock on its
/// file from the moment it creates it, before it writes its process id, until its process ends,
/// so a file whose flock can be taken has no holder, whatever it says (nothing, the id of a
/// process long gone, or text that is no lock file at all).
StaleLock clearLockWithoutHolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        // Another user's lock file: reading is enough to test the lock.
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        return errno == ENOENT ? StaleLock::Cleared : StaleLock::Stuck;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? StaleLock::Live : StaleLock::Stuck;
    }
    // Removed only while it is still the file just tested: another start may have cleared it
    // and made a new one in between.
    struct stat opened = {};
    struct stat named = {};
    const bool same = ::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 &&
                      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    const bool removed = same && ::unlink(name.constData()) == 0;
    ::close(fd);
    return !same || removed ? StaleLock::Cleared : StaleLock::Stuck;
}

/// The notice for a database lock that cannot be taken: the lock, its cause and its cure.
QString lockCannotBeTakenNotice(const QString& path)
{
    const QFileInfo info(path);
    QString cause;
    QString cure = QStringLiteral("Change the file rights so that this user may write the lock file and its folder (or "
                                  "start Brenmoor Racing as the user who owns them), and make sure its drive is not "
                                  "mounted read-only; then start again.");
    if (info.isDir()) {
        cause = QStringLiteral("it is a folder");
        cure =
            QStringLiteral("Remove that folder (Brenmoor Racing makes its lock file there itself), then start again.");
    } else if (info.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0) {
        cause = QStringLiteral("this user may not write it: ") + qt_error_string(errno);
    } else if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0) {
        cause = QStringLiteral("this user may not write its folder: ") + qt_error_string(errno);
    } else {
        cause = QStringLiteral("it could not be made or opened");
    }
    return QStringLiteral("The lock file \"%1\", which keeps a second copy of Brenmoor Racing from using the "
                          "database \"%2\" at the same time, could not be taken (%3). Nothing was moved or created. "
                          "%4 Brenmoor Racing ends now.")
        .arg(QDir::toNativeSeparators(path),
             QDir::toNativeSeparators(GM_PathBeside(QStringLiteral("BrenmoorDB"))),
             cause,
             cure);
}

/// The notice of the races an unclean end left without results. Such a race was running, or
/// it had ended and its results could neither be stored nor kept in a file: the start cannot
/// tell which, and says nothing that would be untrue of either.
QString lostRacesNotice(const StoredResults::LostRaces& lost)
{
    const bool one = lost.names.size() == 1;
    QString message = (one ? QStringLiteral("The program ended unexpectedly before the results of the race %1 were "
                                            "stored (during the race, or after it while the database could not take "
                                            "them and no file could keep them), so they are lost.")
                           : QStringLiteral("The program ended unexpectedly before the results of the races %1 were "
                                            "stored (during the races, or after them while the database could not "
                                            "take them and no file could keep them), so they are lost."))
                          .arg(QLatin1Char('"') + lost.names.join(QStringLiteral("\", \"")) + QLatin1Char('"'));
    if (!lost.error.isEmpty()) {
        message += (one ? QStringLiteral(" Its empty entry could not be removed from the stored races: ")
                        : QStringLiteral(" Their empty entries could not be removed from the stored races: ")) +
                   lost.error;
    } else {
        message += one ? QStringLiteral(" The race was removed from the stored races.")
                       : QStringLiteral(" The races were removed from the stored races.");
    }
    return message;
}

/// The notice of a race this database held without results, whose results another database
/// stored from their kept file: where they are, never that they are lost.
QString storedElsewhereNotice(const StoredResults::StoredElsewhere& race, const QString& error)
{
    const QString as =
        race.storedAs == race.name ? QString() : QStringLiteral(" as the race \"%1\"").arg(race.storedAs);
    QString message =
        race.samePath
            ? QStringLiteral("The results of the race \"%1\" are not in this database: the database that was "
                             "\"%2\" before this one took its place (the one a recovery of a damaged database "
                             "set aside) stored them%3, with every lap, from the file that kept them.")
                  .arg(race.name, QDir::toNativeSeparators(race.database), as)
            : QStringLiteral("The results of the race \"%1\" are not in this database: the database \"%2\", a "
                             "copy of it that held the race too, stored them%3, with every lap, from the file that "
                             "kept them in the user's folder.")
                  .arg(race.name, QDir::toNativeSeparators(race.database), as);
    message += error.isEmpty() ? QStringLiteral(" The race, without results here, was removed from the stored races.")
                               : QStringLiteral(" Its entry without results could not be removed from the stored "
                                                "races: ") +
                                     error;
    return message;
}

/// The one message of the entries named like kept files that the start cannot take: one alone
/// is told of whole; several are listed, each once, the first ones of many, so that a folder of
/// odd entries costs one click.
QString notTakenNotice(const QVector<KeptRaces::Outcome>& kept)
{
    QStringList messages;
    QStringList lines;
    for (const KeptRaces::Outcome& outcome : kept) {
        if (!outcome.refusal.isEmpty()) {
            messages.append(outcome.message);
            lines.append(outcome.refusal);
        }
    }
    if (lines.size() < 2) {
        return messages.value(0);
    }
    return QStringLiteral("The start cannot take these %1 entries, named like files that keep the results of a race "
                          "the database could not take: nothing of them is stored, and each is left as it is.\n\n")
               .arg(lines.size()) +
           GM_BoundedList(lines);
}

/// The notice of damage a session meets after its start: the start checked nothing then, and
/// reading on in silence would show a part of the club's data as if it were all of it.
QString damageInSessionNotice(const QString& file, const QString& finding)
{
    return QStringLiteral("The database file \"%1\" is damaged (%2): what the program shows from it may be "
                          "incomplete. The next start checks the whole file, and repairs it or keeps it aside and "
                          "starts with a new, empty database. Until then, change no racers or stored races, as the "
                          "changes may not be kept; races can go on, and results the database cannot take are kept "
                          "in a file beside it, which the program stores once it can. Close Brenmoor Racing and start "
                          "it again as soon as the "
                          "racing allows. The help pages tell more (Other tools, \"A damaged database\").")
        .arg(QDir::toNativeSeparators(file), finding);
}

/// Shows the splash window, mapped, so that every progress text shows.
void showSplash()
{
    splashScreen* splash = splashScreen::instance();
    splash->show();
    // The window system maps a new window asynchronously, and until it has, a redraw draws
    // nothing: let it map (briefly, without user input).
    QElapsedTimer mapping;
    mapping.start();
    while (splash->windowHandle() && !splash->windowHandle()->isExposed() && mapping.elapsed() < kMapWaitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    splash->repaint();
}

/// Shows a notice at the top of the event loop once no other box is open: queued from inside
/// the work that opens a box of its own (a failed read shows what failed), it would open over
/// that box, inside its loop.
void noticeWhenNoBoxIsOpen(const QString& text, int delayMs = 0)
{
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [text] {
        if (QApplication::activeModalWidget()) {
            noticeWhenNoBoxIsOpen(text, kBoxWaitMs);
            return;
        }
        GM_MsgBox(text);
    });
}

} // namespace

StartupSequence::Guard StartupSequence::takeLock(QLockFile& lock, const QString& path)
{
    // A lock counts as stale only when its holder is gone (a crash), never by its age: a
    // program that has run for hours still holds it.
    lock.setStaleLockTime(0);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (lock.tryLock(0)) {
            return Guard::Taken;
        }
        if (lock.error() != QLockFile::LockFailedError) {
            return Guard::Unusable;
        }
        switch (clearLockWithoutHolder(path)) {
        case StaleLock::Live:
            return Guard::Held;
        case StaleLock::Stuck:
            qWarning().noquote() << "Could not take over the stale lock" << path;
            return Guard::Unusable;
        case StaleLock::Cleared:
            break;
        }
    }
    // Another start took the lock each time it was cleared: that one runs.
    return Guard::Held;
}

QString StartupSequence::damageMetInThisStart()
{
    // The connection remembers damage it meets beside the file; the open has removed an older
    // reminder, or acted on it.
    QFile marker(Database::damageMarkerFile(G_Database->databaseFile()));
    if (!marker.exists()) {
        return QString();
    }
    QString finding;
    if (marker.open(QIODevice::ReadOnly)) {
        finding = QString::fromUtf8(marker.readLine()).trimmed();
    }
    return finding.isEmpty() ? G_Database->errorMessage() : finding;
}

void StartupSequence::abandon()
{
    GM_CloseSplash();
    const bool keepSign = m_uncleanEndSign && m_databaseGuard && m_databaseGuard->isLocked();
    m_databaseGuard.reset();
    if (keepSign) {
        // Unlocking removed the lock file, the one sign that the whole file must be checked: a
        // start that ended before it could use the database puts it back as it was found.
        QFile sign(databaseLockFile());
        if (!sign.open(QIODevice::WriteOnly | QIODevice::NewOnly) || sign.write(*m_uncleanEndSign) < 0) {
            qWarning().noquote() << "Could not put back the lock file left by an unclean end:" << sign.fileName();
        }
    }
    m_guard.reset();
    m_endingMark.remove();
}

QString StartupSequence::translationName()
{
    return QStringLiteral("brenmoor-racing");
}

QStringList StartupSequence::translationCandidates()
{
    // The user's languages in their order of preference ("de-Latn-DE", "de-DE"), then each
    // down to its bare language ("de"): a file for the region comes before the language's.
    QStringList languages;
    for (const QString& language : QLocale().uiLanguages()) {
        languages.append(QString(language).replace(QLatin1Char('-'), QLatin1Char('_')));
    }
    const qsizetype exact = languages.size();
    for (qsizetype i = 0; i < exact; ++i) {
        QString language = languages[i];
        for (qsizetype cut = language.lastIndexOf(QLatin1Char('_')); cut > 0;
             cut = language.lastIndexOf(QLatin1Char('_'))) {
            language.truncate(cut);
            languages.append(language);
        }
    }
    QStringList out;
    for (const QString& language : std::as_const(languages)) {
        for (const QString& variant : {language, language.toLower()}) {
            const QString file =
                QDir(GM_BaseFolder()).filePath(translationName() + QLatin1Char('_') + variant + QStringLiteral(".qm"));
            if (!out.contains(file)) {
                out.append(file);
            }
        }
    }
    return out;
}

void StartupSequence::installTranslation()
{
    // Before anything takes a named text to keep: the preferences' defaults (the club name, the
    // spoken phrases) are taken from them once, when the preferences are made. None found
    // leaves the English defaults in force.
    for (const QString& candidate : translationCandidates()) {
        QFile file(candidate);
        if (!QFileInfo(candidate).isFile() || !file.open(QIODevice::ReadOnly)) {
            continue;
        }
        QByteArray data = file.readAll();
        QString fault;
        if (!translationFileIsSound(data, &fault)) {
            qWarning().noquote() << "Skipping the damaged translation file" << candidate << ":" << fault;
            continue;
        }
        // The translator reads from the checked bytes, which it keeps pointing into.
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(reinterpret_cast<const uchar*>(data.constData()),
                             int(data.size()),
                             QFileInfo(candidate).absolutePath()) &&
            QCoreApplication::installTranslator(translator.get())) {
            m_translationData = std::move(data);
            m_translator = std::move(translator);
            installToolkitTranslation(QFileInfo(candidate).completeBaseName().mid(translationName().size() + 1));
            return;
        }
    }
}

void StartupSequence::installToolkitTranslation(const QString& language)
{
    // The toolkit's own texts (Yes and No, the file dialogs, the colour picker) follow the
    // interface language, not the system's: a program left in English keeps English boxes.
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(language),
                         QStringLiteral("qtbase"),
                         QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get())) {
        m_toolkitTranslator = std::move(translator);
    }
}

bool StartupSequence::openDatabase(bool afterUncleanEnd, const QString& damageMetAgain)
{
    GM_LogToSplash(QStringLiteral("Opening Database"));
    if (!GM_OpenDatabase(afterUncleanEnd, damageMetAgain)) {
        return false;
    }
    GM_SetStoredConnectionSettings();

    // A failed step has said why and ends the start: the window would open on a half-upgraded
    // file. Whatever escapes the upgrade is reported, its unfinished step is rolled back and
    // start-up goes on.
    try {
        if (!GM_UpgradeDatabase()) {
            return false;
        }
        // Outside the numbered steps: a new table leaves the file readable by older programs.
        StoredResults::ensureStartedRacesTable(*G_Database);
        // Before any kept file is read or written: the user's folder of the database's own.
        GM_EnsureKeptRacesKey(*G_Database);
    } catch (const std::exception& e) {
        G_Database->rollback();
        GM_MsgBox(QStringLiteral("Unexpected error while upgrading the database: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        G_Database->rollback();
        GM_MsgBox(QStringLiteral("Unexpected error while upgrading the database"));
    }
    return true;
}

StartupSequence::Result StartupSequence::run()
{
    m_startTime = GM_Microseconds();

    m_guard = std::make_unique<QLockFile>(m_lockFile);
    // A per-user guard that cannot be made (a runtime folder that cannot be written) stops
    // nothing: the database's own guard keeps two copies off the database.
    Guard guard = takeLock(*m_guard, m_lockFile);
    if (guard == Guard::Held) {
        Holder holder = guardHolder();
        if (!holder.ending) {
            m_guard.reset();
            return Result::AnotherInstance;
        }
        qint64 ending = holder.process;
        // A program whose close is under way ends within seconds, or waits for an answer to its
        // last message: a start meanwhile says that it waits for it, and never ends without a word.
        showSplash();
        GM_LogToSplash(QStringLiteral("Waiting for Brenmoor Racing to close"));
        QElapsedTimer waited;
        waited.start();
        while (guard == Guard::Held && waited.elapsed() < kEndingWaitMs) {
            // The splash window keeps drawing while it waits; nothing else runs yet.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(kEndingPollMs);
            guard = takeLock(*m_guard, m_lockFile);
            if (guard != Guard::Held) {
                break;
            }
            // Another start made during the same close may have taken the guard as it came
            // free: that one runs, and this one ends as with any running instance. A lock file
            // that names no one yet is changing hands, and is looked at again.
            holder = guardHolder();
            if (holder.process != 0 && !holder.ending) {
                m_guard.reset();
                GM_CloseSplash();
                return Result::AnotherInstance;
            }
            if (holder.ending) {
                ending = holder.process;
            }
        }
        if (guard == Guard::Held) {
            m_guard.reset();
            GM_CloseSplash();
            GM_MsgBox(QStringLiteral("Brenmoor Racing is still closing (process %1): it may be waiting for the "
                                     "mail server, or for an answer to its last message. Answer that message or "
                                     "wait until the program has closed, then start it again. This start ends.")
                          .arg(ending));
            return Result::Ended;
        }
    }
    if (guard == Guard::Taken) {
        // A mark its holder could not remove (it died) belongs to nobody now.
        QFile::remove(endingMarkFile(m_lockFile));
    }

    // An error here must not leave the program idling behind the splash window with the guards
    // held: it is reported, and the start ends.
    try {
        const Result result = runSteps();
        if (result != Result::Started) {
            abandon();
        }
        return result;
    } catch (const std::exception& e) {
        GM_CloseSplash();
        GM_HandleUnhandledException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        GM_CloseSplash();
        GM_HandleUnhandledException(QString());
    }
    abandon();
    return Result::Ended;
}

StartupSequence::Result StartupSequence::runSteps()
{
    installTranslation();

    const QString databaseLock = databaseLockFile();
    // A clean end removes the lock file; one that is still there without a holder was left by
    // a session that crashed or lost its power, where damage to the database is likely.
    const bool leftBehind = QFileInfo::exists(databaseLock);
    QByteArray sign;
    if (leftBehind) {
        QFile file(databaseLock);
        if (file.open(QIODevice::ReadOnly)) {
            sign = file.read(4096);
        }
    }
    m_databaseGuard = std::make_unique<QLockFile>(databaseLock);
    switch (takeLock(*m_databaseGuard, databaseLock)) {
    case Guard::Held:
        GM_MsgBox(QStringLiteral("Brenmoor Racing is already running from this folder, perhaps started by another "
                                 "user, and its database \"%1\" can be used by only one program at a time. This "
                                 "start ends.")
                      .arg(QDir::toNativeSeparators(GM_PathBeside(QStringLiteral("BrenmoorDB")))));
        return Result::Ended;
    case Guard::Unusable:
        // Without the guard two copies of the program could write the database at once.
        GM_MsgBox(lockCannotBeTakenNotice(databaseLock));
        return Result::Ended;
    case Guard::Taken:
        if (leftBehind) {
            m_uncleanEndSign = sign;
        }
        break;
    }

    showSplash();

    G_allowedtext = GM_AllowedTextSet();

    if (!openDatabase(leftBehind)) {
        return Result::Ended;
    }
    // Damage met before the window shows is acted on now, before the session writes into a
    // file that the next start would keep aside: the file is checked again (and repaired, or
    // kept aside with one message and replaced), and the steps that read it run again. Met once
    // more after that check, the file is kept aside at once.
    for (int round = 0;; ++round) {
        // The constructor runs to its end before anyone can reach the object through G_Preferences.
        auto* preferences = new Preferences;
        G_Preferences = preferences;
        G_Preferences->appStartTime = m_startTime;
        m_race = std::make_unique<raceObject>(*preferences, G_Database);
        m_race->followSettings();

        // A new file that fails as well lies on a failing disk: the last round goes on with it,
        // says what fails, and leaves the reminder for the next start.
        const bool lastRound = round == 2;
        GM_LogToSplash(QStringLiteral("Filling Race Control Structure"));
        GM_FillRacersControlStructure(*m_race, lastRound);

        const QString damage = damageMetInThisStart();
        if (damage.isEmpty() || lastRound) {
            break;
        }
        m_race.reset();
        G_Preferences = nullptr;
        delete preferences;
        G_Database->keepFilesAsTheyAreOnClose();
        G_Database->close();
        if (!openDatabase(leftBehind, round == 0 ? QString() : damage)) {
            return Result::Ended;
        }
    }

    // From here on no start acts on damage it meets: the session says it once, after the work
    // it met it in (a passing or a clock tick may be under way) and what that work shows. A
    // start that met damage again on its last round has said so already.
    if (damageMetInThisStart().isEmpty()) {
        G_Database->setFirstDamageHandler([file = G_Database->databaseFile()](const QString& finding) {
            noticeWhenNoBoxIsOpen(damageInSessionNotice(file, finding));
        });
    }

    // Results kept in files while the database could not take them are stored now that it is
    // open and checked, each race with one message.
    const QVector<KeptRaces::Outcome> kept = KeptRaces::storeAll(*G_Database);
    // After the kept races: a file may hold a race that its name does not give, and that race,
    // stored now, is not one the crash lost.
    // Before the races lost in a crash: one whose results another database stored is not lost.
    const StoredResults::RacesStoredElsewhere elsewhere = StoredResults::removeRacesStoredElsewhere(*G_Database);
    StoredResults::LostRaces lost;
    if (leftBehind) {
        lost = StoredResults::removeRacesLostInACrash(*G_Database);
    }

    GM_LogToSplash(QStringLiteral("Initializing Main Window"));
    mainWindow::setRaceObject(m_race.get());
    // Their results e-mail, as their race ends would have sent it, is on its way before any
    // message of the start opens: whatever ends the program from there closes the window,
    // which waits for it.
    mainWindow* window = mainWindow::unopenedInstance();
    for (const KeptRaces::Outcome& outcome : kept) {
        if (outcome.stored && outcome.hadLaps) {
            window->emailStoredRaceResults(outcome.eventName);
        }
    }
    for (const StoredResults::StoredElsewhere& race : elsewhere.races) {
        GM_MsgBox(storedElsewhereNotice(race, elsewhere.error));
    }
    if (!lost.names.isEmpty()) {
        GM_MsgBox(lostRacesNotice(lost));
    }
    if (const QString notTaken = notTakenNotice(kept); !notTaken.isEmpty()) {
        GM_MsgBox(notTaken);
    }
    for (const KeptRaces::Outcome& outcome : kept) {
        if (!outcome.message.isEmpty() && outcome.refusal.isEmpty()) {
            GM_MsgBox(outcome.message);
        }
    }
    window = mainWindow::instance();
    window->setEndingHook([this] { markEnding(); });
    m_windowMarksEnding = true;
    window->show();
    window->activateWindow();
    return Result::Started;
}
