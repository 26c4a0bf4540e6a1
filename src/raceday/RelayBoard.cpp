/*
 * Passes relay commands on only while the board is connected: connectTo opens the port, and
 * enablePort reopens it at the fixed baud rate before each command. A missing board, or one that
 * no longer opens, raises one queued notice until a command gets through or connectTo runs again.
 */
#include "raceday/RelayBoard.h"

#include "core/Notifier.h"

RelayBoard::RelayBoard(QObject* parent)
    : DLPIOR4(parent)
{}

bool RelayBoard::connectTo(const QString& location)
{
    close();
    setBaudRate(kBaudRate);
    setPortName(location);
    m_connected = open();
    m_missing = false;
    m_failureReported = false;
    return m_connected;
}

void RelayBoard::disconnectBoard()
{
    m_connected = false;
    m_missing = false;
}

void RelayBoard::markMissing()
{
    m_missing = true;
}

void RelayBoard::reportFailure()
{
    // Four commands make one light pattern, and patterns come from race-clock ticks: one
    // notice, queued, until the board answers again.
    if (!m_failureReported) {
        m_failureReported = true;
        GM_MsgBoxLater(QStringLiteral("error opening port"));
    }
}

void RelayBoard::enablePort(const QString& port, qint32 relay, const QString& state)
{
    if (!m_connected) {
        if (m_missing) {
            reportFailure();
        }
        return;
    }
    setBaudRate(kBaudRate);
    if (!open()) {
        reportFailure();
        return;
    }
    // A command that got through rearms the notice for the next failure.
    m_failureReported = false;
    DLPIOR4::enablePort(port, relay, state);
}
