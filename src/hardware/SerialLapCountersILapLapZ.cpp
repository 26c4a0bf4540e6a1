#include <array>

#include "hardware/ReaderSupport.h"
#include "hardware/SerialLapCounters.h"

using namespace ReaderSupport;

namespace {
// I-Lap: 0x01, fields split at TAB, 0x0A; field 2 the 7-character code, field 3 seconds.
constexpr char kILapStart = '\x01';
constexpr char kILapEnd = '\n';
constexpr qsizetype kILapFewestBytes = 12;
constexpr qsizetype kILapShortest = 19; // end position minus start position
constexpr qsizetype kILapRunAgainFrom = 20;
constexpr qsizetype kILapCodeLength = 7;

// LapZ: "#", one byte, a 2-character code, milliseconds in hex digits, "$".
constexpr char kLapZRecordStart = '#';
constexpr char kLapZEnd = '$';
constexpr qsizetype kLapZFewestBytes = 9;
constexpr qsizetype kLapZShortest = 10;
constexpr qsizetype kLapZRunAgainFrom = 9;

/// Finds the next record of the buffer: true with s at its first start byte and e at the first
/// end byte behind it when one is complete; false when the caller stops (the buffer may have
/// been emptied or cut to its first start byte).
bool nextRecord(QByteArray& buffer, char start, char end, qsizetype& s, qsizetype& e)
{
    s = buffer.indexOf(start);
    if (s < 0) {
        buffer.clear();
        return false;
    }
    e = buffer.indexOf(end);
    if (e < 0) {
        return false;
    }
    if (e < s) {
        buffer.remove(0, s);
        s = 0;
        e = buffer.indexOf(end);
        if (e < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

void SerialLapCounters::ReadILapData()
{
    if (!enterReader(kILapRunAgainFrom)) {
        return;
    }
    for (;;) {
        if (!isReporting(commandmode)) {
            buffer.clear();
            break;
        }
        if (buffer.size() < kILapFewestBytes) {
            break;
        }
        qsizetype s = 0;
        qsizetype e = 0;
        if (!nextRecord(buffer, kILapStart, kILapEnd, s, e)) {
            break;
        }
        // A record cut short on the line runs into the next one: the last start before the end
        // begins the record that is whole.
        s = buffer.lastIndexOf(kILapStart, e);
        if (e - s < kILapShortest) {
            dropThrough(buffer, e);
            continue;
        }
        // Four fields: three TABs; field 3 ends at the next TAB or with the record.
        std::array<qsizetype, 4> tabs{};
        int found = 0;
        for (qsizetype i = s; i < e && found < 4; ++i) {
            if (buffer[i] == '\t') {
                tabs[found++] = i;
            }
        }
        if (found < 3 || tabs[2] - tabs[1] - 1 != kILapCodeLength) {
            dropThrough(buffer, e);
            continue;
        }
        const char* data = buffer.constData();
        const qsizetype timeEnd = found == 4 ? tabs[3] : e + 1;
        const QString code = codeText(data + tabs[1] + 1, data + tabs[2]);
        const double time = leadingDecimal(data + tabs[2] + 1, data + timeEnd) * 1000000.0;
        dropThrough(buffer, e);
        emit DetectedUIDs(code, time);
        if (buffer.size() < kILapRunAgainFrom) {
            break;
        }
    }
    processing = false;
    if (atBound(buffer)) {
        boundBuffer(buffer, QByteArray(1, kILapStart));
    }
}

void SerialLapCounters::ReadLapZData()
{
    if (!enterReader(kLapZRunAgainFrom)) {
        return;
    }
    for (;;) {
        if (!isReporting(commandmode)) {
            buffer.clear();
            break;
        }
        if (buffer.size() < kLapZFewestBytes) {
            break;
        }
        qsizetype s = 0;
        qsizetype e = 0;
        if (!nextRecord(buffer, kLapZRecordStart, kLapZEnd, s, e)) {
            break;
        }
        // The record runs from its first "#", whatever the length of its time field.
        if (e - s < kLapZShortest) {
            dropThrough(buffer, e);
            continue;
        }
        const char* data = buffer.constData();
        const QString code = codeText(data + s + 2, data + s + 4);
        const double time = leadingHex(data + s + 4, data + e) * 1000.0;
        dropThrough(buffer, e);
        emit DetectedUIDs(code, time);
        if (buffer.size() < kLapZRunAgainFrom) {
            break;
        }
    }
    processing = false;
    if (atBound(buffer)) {
        boundBuffer(buffer, QByteArray(1, kLapZRecordStart));
    }
}
