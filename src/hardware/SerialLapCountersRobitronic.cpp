#include "hardware/ReaderSupport.h"
#include "hardware/SerialLapCounters.h"

using namespace ReaderSupport;

namespace {
// Passing record: 0D ?? 84, number (low byte first), 2 bytes, milliseconds (4 bytes, low
// first), 2 bytes. Other record: 0B ?? 83 and 8 more bytes, skipped.
constexpr qsizetype kPassingLength = 13;
constexpr qsizetype kOtherLength = 11;
constexpr qsizetype kParseAbove = 10;
} // namespace

void SerialLapCounters::ReadRobitronicData()
{
    // The parse under way takes whatever arrives meanwhile.
    if (processing) {
        return;
    }
    processing = true;
    if (!modeIs(commandmode, QLatin1String("polling"))) {
        assembledhex.clear();
        buffer.clear();
        processing = false;
        return;
    }
    while (buffer.size() > kParseAbove) {
        const qsizetype before = buffer.size();
        const auto* data = reinterpret_cast<const unsigned char*>(buffer.constData());
        qsizetype i = 0;
        bool passing = false;
        bool found = false;
        for (; i + 2 < before; ++i) {
            if (data[i] == 0x0D && data[i + 2] == 0x84) {
                passing = true;
                found = true;
                break;
            }
            if (data[i] == 0x0B && data[i + 2] == 0x83) {
                found = true;
                break;
            }
        }
        if (!found) {
            // A record may begin in the last two bytes.
            buffer.remove(0, before - 2);
            break;
        }
        if (!passing) {
            // Wait for the whole record, so its last byte does not come later as a stray
            // one that could pass for a record's first.
            if (before < i + kOtherLength) {
                break;
            }
            dropThrough(buffer, i + kOtherLength - 1);
        } else {
            if (before < i + kPassingLength) {
                break;
            }
            const QString code = hexReversed(buffer.constData() + i + 3, 2);
            const quint32 ms = quint32(data[i + 7]) | quint32(data[i + 8]) << 8 | quint32(data[i + 9]) << 16 |
                               quint32(data[i + 10]) << 24;
            dropThrough(buffer, i + kPassingLength - 1);
            emit DetectedUIDs(code, double(ms) * 1000.0);
        }
        if (buffer.size() == before) {
            break;
        }
    }
    processing = false;
    if (atBound(buffer)) {
        boundBuffer(buffer, QByteArrayLiteral("\x0D"));
    }
}
