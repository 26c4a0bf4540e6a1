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
    /// `onSignal` runs on the event loop with the signal's number, once per signal received.
    explicit CloseSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    /// Gives the three signals back their default action.
    ~CloseSignals() override;

    /// The program's answer to the signals: the main window closes as it does when nobody is
    /// there to answer (the race so far stored, an open box closed first); before the window is
    /// open, the program ends.
    static void closeTheProgram(int signal);

    /// Whether the handlers are installed (the pipe could be made).
    bool isInstalled() const
    {
        return m_notifier != nullptr;
    }

private:
    void readPipe();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
