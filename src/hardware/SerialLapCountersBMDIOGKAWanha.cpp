#include <array>

#include "hardware/ReaderSupport.h"
#include "hardware/SerialLapCounters.h"

using namespace ReaderSupport;

namespace {
// GKA9805: CC FF FF 01 08, one byte, 12 code bytes (sent last byte first in the code), one byte.
const QByteArray kGkaHeader("\xCC\xFF\xFF\x01\x08", 5);
constexpr qsizetype kGkaRecordLength = 19;
constexpr qsizetype kGkaCodeOffset = 6;
constexpr qsizetype kGkaCodeLength = 12;

// WanhaRacing: "[", 16 characters, "]".
constexpr char kWanhaOpen = '[';
constexpr char kWanhaClose = ']';
constexpr qsizetype kWanhaSpan = 17; // position of "]" minus position of "["
constexpr qsizetype kWanhaRecordLength = 18;

/// The codes "0" to "255", made once: a box reports every byte as a passing.
const std::array<QString, 256>& dioCodes()
{
    static const std::array<QString, 256> codes = [] {
        std::array<QString, 256> all;
        for (int i = 0; i < 256; ++i) {
            all[i] = QString::number(i);
        }
        return all;
    }();
    return codes;
}
} // namespace

// Every byte is one passing, its value the code.
void SerialLapCounters::ReadBMDIOData()
{
    if (!enterReader(1)) {
        return;
    }
    const auto& codes = dioCodes();
    // One byte at a time leaves the buffer before its event, so a handler that reads again
    // finds only the bytes behind it and the order holds.
    while (!buffer.isEmpty()) {
        if (!isReporting(commandmode)) {
            buffer.clear();
            break;
        }
        const auto byte = static_cast<unsigned char>(buffer[0]);
        buffer.remove(0, 1);
        emit DetectedUIDs(codes[byte], 0);
    }
    processing = false;
}

void SerialLapCounters::ReadGKA9805Data()
{
    if (!enterReader(kGkaRecordLength)) {
        return;
    }
    for (;;) {
        // Judge only once the bytes after the first 0xCC could hold a whole header.
        const qsizetype p = buffer.indexOf('\xCC');
        if (buffer.size() < (p < 0 ? 4 : p + kGkaHeader.size())) {
            break;
        }
        const qsizetype o = buffer.indexOf(kGkaHeader);
        if (o < 0) {
            // Keep a header whose first bytes end the read; its rest is still on the line.
            qsizetype keep = kGkaHeader.size() - 1;
            while (keep > 0 && !buffer.endsWith(kGkaHeader.first(keep))) {
                --keep;
            }
            buffer.remove(0, buffer.size() - keep);
            break;
        }
        if (buffer.size() < o + kGkaRecordLength) {
            break;
        }
        const QString code = hexReversed(buffer.constData() + o + kGkaCodeOffset, kGkaCodeLength);
        dropThrough(buffer, o + kGkaRecordLength - 1);
        emit DetectedUIDs(code, 0);
        if (buffer.size() < kGkaRecordLength) {
            break;
        }
    }
    processing = false;
    if (atBound(buffer)) {
        boundBuffer(buffer, kGkaHeader);
    }
}

void SerialLapCounters::ReadWanhaRacingData()
{
    if (!enterReader(kWanhaRecordLength)) {
        return;
    }
    for (;;) {
        const qsizetype o = buffer.indexOf(kWanhaOpen);
        if (o < 0) {
            buffer.clear();
            break;
        }
        const qsizetype c = buffer.indexOf(kWanhaClose);
        if (c < 0) {
            break;
        }
        if (c - o < kWanhaSpan) {
            // Too short, or a "]" ahead of the "[": drop it and look again.
            if (c == buffer.size() - 1) {
                buffer.clear();
                break;
            }
            dropThrough(buffer, c);
            continue;
        }
        if (c - o > kWanhaSpan) {
            dropThrough(buffer, o);
            continue;
        }
        const QString code = codeText(buffer.constData() + o + 1, buffer.constData() + c);
        dropThrough(buffer, c);
        emit DetectedUIDs(code, 0);
        if (buffer.size() < kWanhaRecordLength) {
            break;
        }
    }
    processing = false;
    if (atBound(buffer)) {
        boundBuffer(buffer, QByteArray(1, kWanhaOpen));
    }
}
