#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>

class DesktopUrlOpener;
class MessageBoxNotifier;
class QtColorDialogs;
class QtFileDialogs;
class StartupSequence;
class raceObject;

/// The application object: the root of the running program. Its open handler is the start-up
/// sequence; an exception that escapes any event handler becomes a crash report and the
/// program goes on.
class App final : public QApplication
{
    Q_OBJECT

public:
    App(int& argc, char** argv);
    ~App() override;

    /// The application object.
    static App* instance();

    /// The start-up sequence; main() queues it to run once the event loop is ready. When another
    /// instance runs, it ends the event loop with status 0 before anything is shown; when the
    /// start cannot go on (it has said why), with status 1.
    void Event_Open();

    /// The race object of the run; null before the start-up sequence has made it.
    raceObject* race() const;

    /// Delivers every event; catches what escapes a handler (see deliverGuarded).
    bool notify(QObject* receiver, QEvent* event) override;

    /// Runs deliver; an exception that escapes it goes to onException, called inside the catch
    /// block with the exception's message, and the result is false (the event counts as not
    /// handled).
    static bool deliverGuarded(const std::function<bool()>& deliver,
                               const std::function<void(const QString&)>& onException);

private:
    std::unique_ptr<MessageBoxNotifier> m_notifier;
    std::unique_ptr<QtFileDialogs> m_dialogs;
    std::unique_ptr<QtColorDialogs> m_colorDialogs;
    std::unique_ptr<DesktopUrlOpener> m_urlOpener;
    std::unique_ptr<StartupSequence> m_startup;
};
