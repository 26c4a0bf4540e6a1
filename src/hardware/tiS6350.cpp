#include "hardware/tiS6350.h"

#include <QIODevice>

#include "hardware/SerialLapCounters.h"

namespace {

constexpr quint8 kFrameStart = 0x01;
constexpr quint8 kTagReply = 0x60;
constexpr quint8 kVersionReply = 0xF0;
constexpr qsizetype kCommandAt = 6;
constexpr qsizetype kVersionAt = 9;
/// The version reply is taken as eleven bytes, once a byte behind them shows it has ended.
constexpr qsizetype kVersionReplyBytes = 11;
/// Where the blocks of a tag reply begin: per tag 2 bytes, then its 8 id bytes.
constexpr qsizetype kBlocksAt = 11;
constexpr int kBlockBytes = 10;
constexpr int kCheckBytes = 2;
constexpr int kSmallestFrame = 9;
/// A sixteen-slot inventory reply with a tag in every slot.
constexpr int kLargestReply = int(kBlocksAt) + 16 * kBlockBytes + kCheckBytes;

quint8 byteAt(const QByteArray& bytes, qsizetype i)
{
    return quint8(bytes.at(i));
}

QString hexByte(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

/// The tags of a whole reply, from its last block to its first.
void decodeBlocks(const QByteArray& frame, tiS6350::Replies& found)
{
    QString code;
    QByteArray raw;
    int count = 0;
    const qsizetype firstTag = found.tags.size();
    for (qsizetype j = frame.size() - 1 - kCheckBytes; j >= kBlocksAt; --j) {
        code += hexByte(byteAt(frame, j));
        raw.prepend(frame.at(j));
        if (++count == tiS6350::kUidBytes) {
            found.tags.append({code, raw});
            code.clear();
            raw.clear();
            count = 0;
            if (j - 1 > kBlocksAt) {
                j -= kBlockBytes - tiS6350::kUidBytes; // the two bytes ahead of each id
            }
        }
    }
    if (found.silenceId.isEmpty() && found.tags.size() > firstTag) {
        found.silenceId = found.tags.last().rawId; // the reply's first block
    }
}

void writeFrame(QIODevice* port, const QByteArray& frame)
{
    if (port == nullptr || !port->isOpen() || frame.isEmpty()) {
        return;
    }
    port->write(frame);
}

} // namespace

const QByteArray tiS6350::kInventoryOneSlot = QByteArray::fromHex("010D0000000060112701005BA4");
const QByteArray tiS6350::kInventoryAllSlots = QByteArray::fromHex("010D0000000060110701007B84");
const QByteArray tiS6350::kReaderVersion = QByteArray::fromHex("010900000000F0F807");
const QByteArray tiS6350::kInitialise = QByteArray::fromHex("010A00000000F400FF00");
const QByteArray tiS6350::kStayQuietHead = QByteArray::fromHex("01140000000060112302");

QByteArray tiS6350::checksum(const QByteArray& frame) const
{
    quint8 x = 0;
    for (const char byte : frame) {
        x ^= quint8(byte);
    }
    QByteArray check;
    check.append(char(x));
    check.append(char(x ^ 0xFF));
    return check;
}

void tiS6350::inv1Slot(QIODevice* port) const
{
    writeFrame(port, kInventoryOneSlot);
}

void tiS6350::invAllSlots(QIODevice* port) const
{
    writeFrame(port, kInventoryAllSlots);
}

void tiS6350::silenceTag(const QByteArray& uid, QIODevice* port) const
{
    writeFrame(port, stayQuietFrame(uid));
}

QByteArray tiS6350::stayQuietFrame(const QByteArray& uid) const
{
    if (uid.size() != kUidBytes) {
        return {};
    }
    QByteArray frame = kStayQuietHead + uid;
    frame += checksum(frame);
    return frame;
}

bool tiS6350::blockCheckHolds(const QByteArray& frame)
{
    return frame.size() >= kCheckBytes &&
           tiS6350().checksum(frame.first(frame.size() - kCheckBytes)) == frame.last(kCheckBytes);
}

tiS6350::Replies tiS6350::readReplies(QByteArray& received)
{
    Replies found;
    // Set once a reply of possible length has begun whose rest has not arrived. Starts after it
    // may lie inside it, so only a whole reply with a right block check counts there.
    bool replyArriving = false;
    qsizetype i = 0;
    while (i < received.size()) {
        if (byteAt(received, i) != kFrameStart) {
            ++i;
            continue;
        }
        if (i + kCommandAt >= received.size()) {
            break; // the command byte is still on the line
        }
        const quint8 command = byteAt(received, i + kCommandAt);
        if (command == kTagReply) {
            // Each start reads its own length: a start inside a damaged reply is a new frame.
            const int length = byteAt(received, i + 1) | byteAt(received, i + 2) << 8;
            if (length >= kSmallestFrame && length <= kLargestReply) {
                if (i + length <= received.size()) {
                    const QByteArray frame = received.mid(i, length);
                    if (blockCheckHolds(frame)) {
                        decodeBlocks(frame, found);
                        received.remove(0, i + length);
                        replyArriving = false;
                        i = 0;
                        continue;
                    }
                } else {
                    replyArriving = true;
                }
            }
        } else if (command == kVersionReply && !replyArriving && i + kVersionReplyBytes < received.size()) {
            found.versions.append(hexByte(byteAt(received, i + kVersionAt)));
            received.remove(0, i + kVersionReplyBytes);
            i = 0;
            continue;
        }
        ++i;
    }
    SerialLapCounters::boundBuffer(received, QByteArray(1, char(kFrameStart)));
    return found;
}
