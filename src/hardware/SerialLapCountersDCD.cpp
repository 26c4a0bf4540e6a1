#include <cstring>

#include "hardware/ReaderSupport.h"
#include "hardware/SerialLapCounters.h"

using namespace ReaderSupport;

namespace {
// Fewer bytes cannot hold a line worth parsing. A run goes on as long as this many are left:
// a short line ("ID 42 9000" and CR LF) that came in one read with the line before it is
// raised at once, not when the device next sends something.
constexpr qsizetype kDcdFewestBytes = 4;

/// The position of the next blank in [from, last], or -1.
qsizetype nextBlank(const QByteArray& bytes, qsizetype from, qsizetype last)
{
    if (from > last) {
        return -1;
    }
    const char* data = bytes.constData();
    const void* hit = std::memchr(data + from, ' ', static_cast<size_t>(last - from + 1));
    return hit ? static_cast<const char*>(hit) - data : -1;
}
} // namespace

// Text lines ending in a line feed, fields split at blanks. "ID <code> <ms>" is a passing while
// the driver reports; "SY <ms> ..." after a clock restart ("init") sets the time base that later
// passing times count from.
void SerialLapCounters::ReadDCDData()
{
    if (!enterReader(kDcdFewestBytes)) {
        return;
    }
    for (;;) {
        const bool syncing = modeIs(commandmode, QLatin1String("init"));
        if (!syncing && !isReporting(commandmode)) {
            buffer.clear();
            break;
        }
        if (buffer.size() < kDcdFewestBytes) {
            break;
        }
        const char tag = syncing ? 'S' : 'I';
        const char second = syncing ? 'y' : 'd';
        qsizetype x = buffer.indexOf(tag);
        if (x < 0) {
            buffer.clear();
            break;
        }
        qsizetype y = buffer.indexOf('\n');
        if (y < 0) {
            break;
        }
        if (y < x) {
            buffer.remove(0, x);
            x = 0;
            y = buffer.indexOf('\n');
            if (y < 0) {
                break;
            }
        }
        // The first tag letter starts the line, and its fields are split at blanks from there:
        // a code may hold the tag's letters ("ID AID5 5678"), which are then only text of that
        // field. A line whose tag letter is not followed by the second one is dropped whole.
        const qsizetype start = x + 1 < y && (buffer[x + 1] | 0x20) == second ? x : -1;
        const qsizetype blank1 = start < 0 ? -1 : nextBlank(buffer, start, y);
        const qsizetype blank2 = blank1 < 0 ? -1 : nextBlank(buffer, blank1 + 1, y);
        if (blank2 < 0) {
            // No tag, or fewer than three fields.
            dropThrough(buffer, y);
            continue;
        }
        const char* data = buffer.constData();
        if (syncing) {
            dcdSyncTime = leadingDecimal(data + blank1 + 1, data + blank2);
            commandmode = QStringLiteral("polling");
            dropThrough(buffer, y);
        } else {
            const qsizetype blank3 = nextBlank(buffer, blank2 + 1, y);
            const qsizetype timeEnd = blank3 < 0 ? y + 1 : blank3;
            const QString code = codeText(data + blank1 + 1, data + blank2);
            const double time = (leadingDecimal(data + blank2 + 1, data + timeEnd) - dcdSyncTime) * 1000;
            dropThrough(buffer, y);
            emit DetectedUIDs(code, time);
        }
    }
    processing = false;
    if (atBound(buffer)) {
        boundBuffer(buffer, QByteArray(1, modeIs(commandmode, QLatin1String("init")) ? 'S' : 'I'));
    }
}
