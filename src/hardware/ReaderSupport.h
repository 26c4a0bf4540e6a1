#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include "hardware/SerialLapCounters.h"

// Small pieces shared by the make readers. Positions are 0-based indices into the buffer.
namespace ReaderSupport {

/// commandmode compared without regard to letter case. The exact spelling is tried first: this
/// runs for every byte that arrives.
inline bool modeIs(const QString& mode, QLatin1String name)
{
    return mode == name || (mode.size() == name.size() && mode.compare(name, Qt::CaseInsensitive) == 0);
}

/// The modes in which most readers decode.
inline bool isReporting(const QString& mode)
{
    return modeIs(mode, QLatin1String("polling")) || modeIs(mode, QLatin1String("inventory"));
}

/// Whether the buffer has reached the driver's bound (SerialLapCounters::boundBuffer).
inline bool atBound(const QByteArray& buffer)
{
    return buffer.size() >= SerialLapCounters::kBufferBound;
}

/// Removes everything up to and including `index`; past the end empties the buffer (keeping
/// its memory for the next record).
inline void dropThrough(QByteArray& buffer, qsizetype index)
{
    if (index + 1 >= buffer.size()) {
        buffer.resize(0);
    } else {
        buffer.remove(0, index + 1);
    }
}

/// For a buffer without any record marker: keeps only a last byte that could begin a
/// marker whose second byte is still on the line, so a marker split over two reads survives.
inline void dropAllButMarkerStart(QByteArray& buffer, char firstMarkerByte)
{
    if (!buffer.isEmpty() && buffer.back() == firstMarkerByte) {
        buffer.remove(0, buffer.size() - 1);
    } else {
        buffer.clear();
    }
}

/// The leading decimal number of [begin, end): an optional sign, digits, an optional point
/// and digits; reading stops at the first byte that cannot continue it. 0 without a digit.
double leadingDecimal(const char* begin, const char* end);

/// The leading hexadecimal number of [begin, end) (either letter case); 0 without a digit.
/// A value too large for a double (only noise is that long) reads as 0.
double leadingHex(const char* begin, const char* end);

/// Bytes as upper-case hex digits, two per byte, the last byte first.
QString hexReversed(const char* bytes, qsizetype count);

/// Raw bytes of a device text field as a code, byte for byte.
inline QString codeText(const char* begin, const char* end)
{
    return QString::fromLatin1(begin, end - begin);
}

} // namespace ReaderSupport
