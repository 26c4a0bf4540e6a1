#include "hardware/SerialLapCounters.h"

// Stand-in until the driver lands.
SerialLapCounters::SerialLapCounters(QObject* parent)
    : QObject(parent)
{
}

SerialLapCounters::~SerialLapCounters() = default;

void SerialLapCounters::dispatchData(const QByteArray&)
{
}

QString SerialLapCounters::convertToHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
