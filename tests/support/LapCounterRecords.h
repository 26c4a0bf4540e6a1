#pragma once

#include <QByteArray>
#include <QString>

/// An I-Lap passing as the decoder sends it: code of 7 characters, the device time in seconds.
inline QByteArray iLapRecord(const QString& code, double seconds)
{
    return QByteArray("\x01") + "0\t1\t" + code.toLatin1() + "\t" + QByteArray::number(seconds, 'f', 3) + "\t0\r\n";
}
