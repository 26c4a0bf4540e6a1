/*
 * Records a serial port error and schedules at most one deferred close per opening of the port.
 */
#include "hardware/PortFailure.h"

#include <QMetaObject>
#include <QSerialPort>

bool takePortFailure(QSerialPort& port, QObject* owner, const quint64& openGeneration, bool& failed, QString& lastError)
{
    if (port.error() == QSerialPort::NoError) {
        return false;
    }
    lastError = port.errorString();
    if (!port.isOpen() || failed) {
        return false;
    }
    failed = true;
    // This copy is compared with the live counter, read through the reference, when the queued
    // close runs. A reopen in between moves the counter on and the close is skipped.
    const quint64 generation = openGeneration;
    QMetaObject::invokeMethod(
        owner,
        [&port, &openGeneration, generation] {
            if (generation == openGeneration && port.isOpen()) {
                port.close();
                port.clearError();
            }
        },
        Qt::QueuedConnection);
    return true;
}
