/*
 * Creates the application object, which owns the notifier, the file and colour dialogs and the URL
 * opener and registers them in the program's globals for as long as it lives. Event_Open runs the
 * start-up sequence and keeps it, so race() can reach its race object. Every event passes through
 * deliverGuarded, so an escaping exception becomes a report instead of ending the program.
 */
#include "app/App.h"

#include <exception>

#include "app/DesktopUrlOpener.h"
#include "app/MessageBoxNotifier.h"
#include "app/QtColorDialogs.h"
#include "app/QtFileDialogs.h"
#include "app/StartupSequence.h"
#include "core/CrashReport.h"
#include "core/DatabaseSchema.h"
#include "core/UrlOpener.h"
#include "themes/InitialTheme.h"

App::App(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_notifier(std::make_unique<MessageBoxNotifier>())
    , m_dialogs(std::make_unique<QtFileDialogs>())
    , m_colorDialogs(std::make_unique<QtColorDialogs>())
    , m_urlOpener(std::make_unique<DesktopUrlOpener>())
{
    // The application name stays the executable's: the single-instance guard compares it with
    // the running process's name to tell a live holder from a stale lock.
    setApplicationVersion(QStringLiteral(BRENMOOR_VERSION));
    // The globals point into objects this App owns, so the destructor clears them, in reverse
    // order, before those members are destroyed.
    GM_SetNotifier(m_notifier.get());
    GM_SetFileDialogs(m_dialogs.get());
    GM_SetColorDialogs(m_colorDialogs.get());
    GM_SetUrlOpener(m_urlOpener.get());
    GM_SetInitialThemeCreator(&GM_CreateInitialTheme);
}

App::~App()
{
    GM_SetInitialThemeCreator(nullptr);
    GM_SetUrlOpener(nullptr);
    GM_SetColorDialogs(nullptr);
    GM_SetFileDialogs(nullptr);
    GM_SetNotifier(nullptr);
}

App* App::instance()
{
    return static_cast<App*>(QCoreApplication::instance());
}

void App::Event_Open()
{
    // The sequence is kept for the whole run, because race() hands out the race object it holds.
    m_startup = std::make_unique<StartupSequence>();
    switch (m_startup->run()) {
    case StartupSequence::Result::Started:
        break;
    case StartupSequence::Result::AnotherInstance:
        QCoreApplication::exit(0);
        break;
    case StartupSequence::Result::Ended:
        QCoreApplication::exit(1);
        break;
    }
}

raceObject* App::race() const
{
    // Null until Event_Open has made the sequence.
    return m_startup ? m_startup->race() : nullptr;
}

bool App::notify(QObject* receiver, QEvent* event)
{
    return deliverGuarded([&] { return QApplication::notify(receiver, event); },
                          [](const QString& what) { GM_HandleUnhandledException(what); });
}

bool App::deliverGuarded(const std::function<bool()>& deliver, const std::function<void(const QString&)>& onException)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        // The message is decoded with the local 8-bit codec. An exception that is not a
        // std::exception reports an empty string.
        onException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        onException(QString());
    }
    return false;
}
