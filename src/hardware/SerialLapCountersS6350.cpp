#include <vector>

#include "hardware/SerialLapCounters.h"

namespace {

const QString kStart = QStringLiteral("01");
const QString kIsoReply = QStringLiteral("60");
const QString kVersionReply = QStringLiteral("F0");

constexpr qsizetype kCommandOffset = 6;
constexpr qsizetype kVersionOffset = 9;
/// Where the tag groups of an ISO/IEC 15693 reply begin, and the version reply's minimum end.
constexpr qsizetype kUidAreaOffset = 11;
constexpr int kUidBytes = 8;
constexpr int kTagGroupBytes = 10;
constexpr int kMaxSlots = 16;
/// Start byte, length, node, flags, command, two check bytes.
constexpr int kSmallestFrame = 9;
/// A sixteen-slot inventory reply with a tag in every slot.
constexpr int kLargestReply = int(kUidAreaOffset) + kMaxSlots * kTagGroupBytes + 2;
/// A read longer than this begins with a tag reply whose UID lies at bytes 14 to 21.
constexpr qsizetype kStayQuietRead = 22;
constexpr qsizetype kStayQuietUidAt = 13;

struct Found
{
    bool version;
    QString text;
};

/// The list's counterpart of SerialLapCounters::boundBuffer.
void boundList(QStringList& list, const QString& startMarker)
{
    if (list.size() < SerialLapCounters::kBufferBound) {
        return;
    }
    const qsizetype last = list.lastIndexOf(startMarker);
    if (last > 0 && list.size() - last < SerialLapCounters::kBufferBound) {
        list.remove(0, last);
    } else {
        list.clear();
    }
}

} // namespace

void SerialLapCounters::ReadS6350Data(const QByteArray& bytes)
{
    for (const char byte : bytes) {
        assembledhex.append(convertToHex(QByteArray(1, byte)));
    }

    // Events go out once the list is consistent again, so a handler that runs the event loop
    // cannot meet a half-worked list.
    std::vector<Found> found;
    qsizetype frameStart = -1;
    qsizetype uidBound = -1;
    int frameLength = -1;
    bool stopped = false;

    qsizetype p = 0;
    while (p < assembledhex.size()) {
        // Inside a frame whose length is known, a 01 is data (a UID or check byte), not a start.
        if (frameStart < 0 && assembledhex.at(p) == kStart) {
            if (p + kCommandOffset >= assembledhex.size()) {
                stopped = true; // the command has not arrived; the next read takes this up again
                break;
            }
            const QString& command = assembledhex.at(p + kCommandOffset);
            if (command == kIsoReply) {
                frameStart = p;
                uidBound = p + kUidAreaOffset;
            } else if (command == kVersionReply && p + kUidAreaOffset < assembledhex.size()) {
                hardwareversion = assembledhex.at(p + kVersionOffset);
                found.push_back({true, hardwareversion});
                assembledhex.remove(0, p + kUidAreaOffset);
                p = 0;
                continue;
            }
        }
        if (frameStart >= 0 && frameLength < 0) {
            frameLength = assembledhex.at(frameStart + 1).toInt(nullptr, 16) +
                          256 * assembledhex.at(frameStart + 2).toInt(nullptr, 16);
            if (frameLength < kSmallestFrame || frameLength > kLargestReply) {
                // No reply is that long (or short): a stray 01, not a frame. Waiting for it to
                // complete would keep the list growing for ever.
                frameStart = uidBound = -1;
                frameLength = -1;
                ++p;
                continue;
            }
        }
        if (frameStart >= 0 && p - frameStart + 1 == frameLength) {
            QString code;
            int count = 0;
            for (qsizetype k = p - 2; k >= uidBound; --k) {
                code += assembledhex.at(k);
                if (++count == kUidBytes) {
                    found.push_back({false, code});
                    code.clear();
                    count = 0;
                    if (uidBound < k - 1) {
                        k -= kTagGroupBytes - kUidBytes; // the two bytes ahead of each UID
                    }
                }
            }
            assembledhex.remove(0, frameStart + frameLength);
            frameStart = uidBound = -1;
            frameLength = -1;
            p = 0;
            continue;
        }
        ++p;
    }
    boundList(assembledhex, kStart);

    for (const Found& item : found) {
        if (item.version) {
            emit ReaderVersion(hardwaretype, item.text);
        } else {
            emit DetectedUIDs(item.text, 0);
        }
    }
    if (!stopped && bytes.size() > kStayQuietRead) {
        silenceTag(bytes.mid(kStayQuietUidAt, kUidBytes));
    }
}
