#include <array>

#include "hardware/ReaderSupport.h"
#include "hardware/SerialLapCounters.h"

using namespace ReaderSupport;

namespace {
// AMBrc and Trackmate: 0x01 "@" fields split at TAB ... 0x0A; field 3 the code, field 4 seconds.
constexpr char kAmbStart = '\x01';
constexpr char kAmbEnd = '\n';
// Fewer bytes cannot hold a record worth parsing. A run goes on as long as this many are left,
// so a short record behind another in one read is raised at once.
constexpr qsizetype kAmbFewestBytes = 4;
// Six fields: five TABs.
constexpr int kTabsNeeded = 5;

// AMB20: lines ending CR LF; a passing line is "@" and 12 more bytes, the code its bytes 2 and 3.
const QByteArray kLineEnd("\r\n");
constexpr qsizetype kAmb20LineLength = 13;
} // namespace

void SerialLapCounters::ReadAMBrcData()
{
    readAmbRcRecords();
}

void SerialLapCounters::ReadTrackmateData()
{
    readAmbRcRecords();
}

void SerialLapCounters::readAmbRcRecords()
{
    if (!enterReader(kAmbFewestBytes)) {
        return;
    }
    for (;;) {
        if (!isReporting(commandmode)) {
            buffer.clear();
            break;
        }
        if (buffer.size() < kAmbFewestBytes) {
            break;
        }
        qsizetype s = buffer.indexOf(kAmbStart);
        if (s < 0) {
            buffer.clear();
            break;
        }
        qsizetype e = buffer.indexOf(kAmbEnd);
        if (e < 0) {
            break;
        }
        if (e < s) {
            buffer.remove(0, s);
            s = 0;
            e = buffer.indexOf(kAmbEnd);
            if (e < 0) {
                break;
            }
        }
        // The record begins at the last start byte before its end: a record cut short on the
        // line runs into the next one, which is still whole behind the cut.
        s = buffer.lastIndexOf(kAmbStart, e);
        if (buffer[s + 1] != '@') {
            dropThrough(buffer, e);
            continue;
        }
        std::array<qsizetype, kTabsNeeded> tabs{};
        int found = 0;
        for (qsizetype i = s; i < e && found < kTabsNeeded; ++i) {
            if (buffer[i] == '\t') {
                tabs[found++] = i;
            }
        }
        if (found < kTabsNeeded) {
            dropThrough(buffer, e);
            continue;
        }
        const char* data = buffer.constData();
        const QString uid = codeText(data + tabs[2] + 1, data + tabs[3]);
        const double time = leadingDecimal(data + tabs[3] + 1, data + tabs[4]) * 1000000.0;
        dropThrough(buffer, e);
        emit DetectedUIDs(uid, time);
    }
    processing = false;
    if (atBound(buffer)) {
        boundBuffer(buffer, QByteArray(1, kAmbStart));
    }
}

// Every complete line is looked at; each passing line raises its own event, in order. A line
// leaves the buffer before its event, so a handler that reads again finds only what follows.
void SerialLapCounters::ReadAMB20Data()
{
    for (;;) {
        const qsizetype end = buffer.indexOf(kLineEnd);
        if (end < 0) {
            break;
        }
        const bool passing = end == kAmb20LineLength && buffer[0] == '@';
        const QString code = passing ? codeText(buffer.constData() + 1, buffer.constData() + 3) : QString();
        dropThrough(buffer, end + 1);
        if (passing) {
            emit DetectedUIDs(code, 0);
        }
    }
    if (atBound(buffer)) {
        boundBuffer(buffer, QByteArrayLiteral("@"));
    }
}
