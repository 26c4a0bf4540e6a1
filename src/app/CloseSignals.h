#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

/// Turns SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, Ctrl-C) into a call on the event
/// loop, so the program can close the way its window does instead of ending at once. The
/// handler only writes the signal's number to a pipe; everything else runs on the main thread.
/// One object per process.
class CloseSignals final : public QObject
{
    Q_OBJECT

public:
    /// What the three signals do once the object is gone.
    enum class Afterwards
    {
        /// Their default action: the process ends by the signal.
        DefaultAction,
        /// Nothing: the program is ending, and its shutdown (the database closed, the locks
        /// freed) ends with the program's own status, however many signals come meanwhile.
        Ignored,
    };

    /// `onSignal` runs on the event loop with the signal's number, once per signal received.
    explicit CloseSignals(std::function<void(int)> onSignal,
                          Afterwards afterwards = Afterwards::DefaultAction,
                          QObject* parent = nullptr);
    /// Gives the three signals the action `afterwards` names.
    ~CloseSignals() override;

    /// The program's answer to the signals: the main window closes as it does when nobody is
    /// there to answer (the race so far stored, an open box closed first); before the window is
    /// open, the start's boxes close, no other opens, and the window closes once it is open.
    static void closeTheProgram(int signal);

    /// Whether the handlers are installed (the pipe could be made).
    bool isInstalled() const
    {
        return m_notifier != nullptr;
    }

private:
    void readPipe();

    std::function<void(int)> m_onSignal;
    Afterwards m_afterwards;
    QSocketNotifier* m_notifier = nullptr;
};
