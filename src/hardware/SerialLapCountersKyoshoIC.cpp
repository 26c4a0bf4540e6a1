#include "hardware/ReaderSupport.h"
#include "hardware/SerialLapCounters.h"

using namespace ReaderSupport;

namespace {
// Each run goes on with the rest of the buffer while more than this many bytes are left.
constexpr qsizetype kRunAgainAbove = 9;
const QByteArray kInventoryMarker("\x5F\xA1", 2);
const QByteArray kPassingMarker("\xA3\x0B", 2);
// Bytes from a record's first byte until its identity is complete.
constexpr qsizetype kInventoryNeeded = 12;
constexpr qsizetype kPassingNeeded = 11;
// A passing record is taken as 12 bytes: the 0xA3 and the 11 its length byte counts.
constexpr qsizetype kPassingLastByte = 11;
} // namespace

// Inventory records (5F A1 LL, 8 identity bytes, ...) while an inventory is asked for, passing
// records (A3 0B, 4 identity bytes, 6 more) while the decoder reports. The decoder sends no
// time; the code is the identity with its last byte first.
void SerialLapCounters::ReadKyoshoICData()
{
    if (!enterReader(kRunAgainAbove + 1)) {
        return;
    }
    for (;;) {
        if (modeIs(commandmode, QLatin1String("inventory"))) {
            if (buffer.size() > 1 && buffer[0] == '\x5F' && buffer[1] == '\x5F') {
                buffer.remove(0, 1);
                continue;
            }
            const qsizetype p = buffer.indexOf(kInventoryMarker);
            if (p < 0) {
                dropAllButMarkerStart(buffer, '\x5F');
                break;
            }
            if (buffer.size() < p + kInventoryNeeded) {
                break;
            }
            const auto length = static_cast<unsigned char>(buffer[p + 2]);
            const QString code = hexReversed(buffer.constData() + p + 3, 8);
            dropThrough(buffer, p + length);
            emit DetectedUIDs(code, 0);
        } else if (modeIs(commandmode, QLatin1String("polling"))) {
            const qsizetype p = buffer.indexOf(kPassingMarker);
            if (p < 0) {
                dropAllButMarkerStart(buffer, '\xA3');
                break;
            }
            if (buffer.size() < p + kPassingNeeded) {
                break;
            }
            const QString code = hexReversed(buffer.constData() + p + 2, 4);
            dropThrough(buffer, p + kPassingLastByte);
            emit DetectedUIDs(code, 0);
        } else {
            assembledhex.clear();
            buffer.clear();
        }
        if (buffer.size() <= kRunAgainAbove) {
            break;
        }
    }
    processing = false;
    if (atBound(buffer)) {
        boundBuffer(buffer, modeIs(commandmode, QLatin1String("inventory")) ? kInventoryMarker : kPassingMarker);
    }
}
