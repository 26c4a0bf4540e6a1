#pragma once

#include <QByteArray>

class QIODevice;

/// Writer of TI S6350 host frames. It holds nothing between calls: callers make one where they
/// need it. Each operation builds one whole frame and hands it to the port in one write, with
/// no flush and no wait for the reply; nothing is written to a missing or closed port.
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
