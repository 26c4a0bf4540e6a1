#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class QIODevice;

/// Writer of TI S6350 host frames, and the one reader of the reader's replies. It holds nothing
/// between calls: callers make one where they need it. Each operation builds one whole frame
/// and hands it to the port in one write, with no flush and no wait for the reply; nothing is
/// written to a missing or closed port.
class tiS6350
{
public:
    /// Frames of the reader's host protocol, byte for byte.
    static const QByteArray kInventoryOneSlot;
    static const QByteArray kInventoryAllSlots;
    static const QByteArray kReaderVersion;
    static const QByteArray kInitialise;
    /// The addressed Stay Quiet frame up to its UID: start, length 20, node 0, flags, ISO
    /// request, then the ISO flags (two sub-carriers, high rate, addressed) and Stay Quiet.
    static const QByteArray kStayQuietHead;
    /// A tag's UID as the inventory reply carries it.
    static constexpr int kUidBytes = 8;

    /// One tag of a reply: its code (16 upper-case hex digits, most significant byte first) and
    /// its 8 id bytes as the reader sent them (least significant first).
    struct Tag
    {
        QString code;
        QByteArray rawId;
    };

    /// What one pass over received bytes found, in decoding order.
    struct Replies
    {
        QVector<Tag> tags;
        /// Version bytes of the version replies, as two hex digits each ("09", "07").
        QStringList versions;
        /// The id bytes of the first block of the first tag reply decoded: the tag to silence.
        QByteArray silenceId;
    };

    /// The one rule for reading the reader's replies, whichever port it sits on. Decodes the
    /// complete replies at the front of `received` and removes them with every byte before
    /// them; bytes of a reply still arriving stay. A tag reply counts only when its length is
    /// possible and its block check holds; otherwise its start byte is taken for data, so a
    /// damaged reply cannot hold back the replies behind it. Removes only from the front, and
    /// keeps `received` below SerialLapCounters::kBufferBound.
    static Replies readReplies(QByteArray& received);
    /// Whether a whole frame ends in its block check and that check's complement.
    static bool blockCheckHolds(const QByteArray& frame);

    virtual ~tiS6350() = default;

    /// The block check of a frame up to its last data byte: the XOR of all bytes, then that
    /// value XOR 0xFF.
    virtual QByteArray checksum(const QByteArray& frame) const;
    virtual void inv1Slot(QIODevice* port) const;
    virtual void invAllSlots(QIODevice* port) const;
    /// Puts a tag to sleep. `uid` is its 8 raw UID bytes, least significant first; any other
    /// length would not fit the frame's fixed length and sends nothing.
    virtual void silenceTag(const QByteArray& uid, QIODevice* port) const;

    /// The whole 20-byte Stay Quiet frame for an 8-byte UID (empty for any other length).
    QByteArray stayQuietFrame(const QByteArray& uid) const;
};
