#pragma once

#include "hardware/DLPIOR4.h"

/// The light tree's relay board as the race day uses it: commands reach only a board that was
/// connected (a port saved or reopened at start-up that opened). With no board every command is
/// dropped without a word. A connected board that can no longer be opened (unplugged), or a
/// board the settings name that was missing at start-up, is reported once, after the caller's
/// turn, until it opens again; the race clock may switch relays from its ticks.
class RelayBoard final : public DLPIOR4
{
    Q_OBJECT

public:
    explicit RelayBoard(QObject* parent = nullptr);

    /// Binds the board to a port at 9600 baud and opens it; the board counts as connected only
    /// when it opened. The port is closed first.
    bool connectTo(const QString& location);
    /// Forgets the board: later commands are dropped.
    void disconnectBoard();
    /// The board the settings name was not there at start-up: the first command says so.
    void markMissing();

    bool isConnected() const
    {
        return m_connected;
    }

    void enablePort(const QString& port, qint32 relay, const QString& state) override;

private:
    /// One notice until the board answers again.
    void reportFailure();

    bool m_connected = false;
    bool m_missing = false;
    bool m_failureReported = false;
};
