#include "app/StartupSequence.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QStandardPaths>
#include <QWindow>
#include <exception>

#include "app/splashScreen.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "prefs/Preferences.h"
#include "race/RacerLoader.h"
#include "race/raceObject.h"
#include "ui/main/mainWindow.h"

namespace {

constexpr int kMapWaitMs = 1000;

} // namespace

StartupSequence::StartupSequence(QString lockFile)
    : m_lockFile(std::move(lockFile))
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
}

StartupSequence::~StartupSequence()
{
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

bool StartupSequence::takeGuard()
{
    m_guard = std::make_unique<QLockFile>(m_lockFile);
    // A lock counts as stale only when its process is gone (a crash), never by its age: a
    // program that has run for hours still holds it.
    m_guard->setStaleLockTime(0);
    if (m_guard->tryLock(0)) {
        return true;
    }
    return m_guard->error() != QLockFile::LockFailedError;
}

void StartupSequence::openDatabase()
{
    GM_LogToSplash(QStringLiteral("Opening Database"));
    if (GM_PrepareDatabase()) {
        if (!G_Database->connect()) {
            GM_MsgBox(QStringLiteral("Database class failed to connect to BrenmoorDB"));
        }
    } else {
        GM_CreateDatabaseAndTables();
    }
    G_Database->sqlExecute(QStringLiteral("PRAGMA default_cache_size = 65536;"));
    G_Database->sqlExecute(QStringLiteral("PRAGMA journal_mode=WAL;"));
    G_Database->commit();

    // The upgrade must never keep the program from opening: whatever escapes it is reported,
    // its unfinished step is rolled back and start-up goes on.
    try {
        GM_UpgradeDatabase();
    } catch (const std::exception& e) {
        G_Database->rollback();
        GM_MsgBox(QStringLiteral("Unexpected error while upgrading the database: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        G_Database->rollback();
        GM_MsgBox(QStringLiteral("Unexpected error while upgrading the database"));
    }
}

StartupSequence::Result StartupSequence::run()
{
    m_startTime = GM_Microseconds();

    if (!takeGuard()) {
        return Result::AnotherInstance;
    }

    splashScreen* splash = splashScreen::instance();
    splash->show();
    // The window system maps a new window asynchronously, and until it has, a redraw draws
    // nothing: let it map (briefly, without user input) so that every progress text shows.
    QElapsedTimer mapping;
    mapping.start();
    while (splash->windowHandle() && !splash->windowHandle()->isExposed() && mapping.elapsed() < kMapWaitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    splash->repaint();

    G_allowedtext = GM_AllowedTextSet();

    openDatabase();

    // The constructor runs to its end before anyone can reach the object through G_Preferences.
    auto* preferences = new Preferences;
    G_Preferences = preferences;
    G_Preferences->appStartTime = m_startTime;
    m_race = std::make_unique<raceObject>();
    m_race->followSettings(*preferences);

    GM_LogToSplash(QStringLiteral("Filling Race Control Structure"));
    GM_FillRacersControlStructure(*m_race);

    GM_LogToSplash(QStringLiteral("Initializing Main Window"));
    mainWindow* window = mainWindow::instance();
    window->show();
    window->activateWindow();
    return Result::Started;
}
