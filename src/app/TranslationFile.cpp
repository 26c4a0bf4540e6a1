/*
 * Checks that the bytes of a compiled translation hold together before they are used, without
 * reading any of their text. translationFileIsSound first matches the 16-byte heading. It then
 * walks the block headings (each a one-byte tag and a big-endian 32-bit length) and notes where
 * the four known blocks lie, refusing any block that runs past the end and any known tag that
 * comes twice. The messages block is walked first because it gathers the offsets where messages
 * begin, and the hash table is checked against those offsets; the context and dependency blocks
 * are checked on their own. Every read goes through Reader, which never steps past its view, and
 * the first fault found is written as one line of text.
 */
#include "app/TranslationFile.h"

#include <QSet>
#include <QtEndian>
#include <cstring>

namespace {

const unsigned char kMagic[16] = {
    0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95, 0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};

// Block tags.
constexpr quint8 kContexts = 0x2f;
constexpr quint8 kHashes = 0x42;
constexpr quint8 kMessages = 0x69;
constexpr quint8 kDependencies = 0x96;

// Record tags inside a message.
constexpr quint8 kEnd = 1;
constexpr quint8 kTranslation = 3;
constexpr quint8 kObsolete1 = 5;
constexpr quint8 kLastTag = 9;

/// A view of bytes whose reads never leave it.
class Reader
{
public:
    // Positions count from data; size is how many bytes the view may read.
    Reader(const char* data, qsizetype size)
        : m_data(reinterpret_cast<const uchar*>(data))
        , m_size(size)
    {}

    qsizetype left() const
    {
        // Turns negative once seek() has moved past the end, so every later read or skip refuses.
        return m_size - m_pos;
    }

    qsizetype pos() const
    {
        return m_pos;
    }

    bool read8(quint8* value)
    {
        if (left() < 1) {
            return false;
        }
        *value = m_data[m_pos++];
        return true;
    }

    // Reads a big-endian number and advances; with too few bytes left, both the position and the
    // value stay unchanged.
    bool read16(quint16* value)
    {
        if (left() < 2) {
            return false;
        }
        *value = qFromBigEndian<quint16>(m_data + m_pos);
        m_pos += 2;
        return true;
    }

    bool read32(quint32* value)
    {
        if (left() < 4) {
            return false;
        }
        *value = qFromBigEndian<quint32>(m_data + m_pos);
        m_pos += 4;
        return true;
    }

    bool skip(qsizetype bytes)
    {
        if (bytes < 0 || left() < bytes) {
            return false;
        }
        m_pos += bytes;
        return true;
    }

    void seek(qsizetype pos)
    {
        // Not bounded: a position outside the view is allowed here and is caught by the next read.
        m_pos = pos;
    }

private:
    const uchar* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

// Writes the fault only when the caller asked for one and returns false, so a check can end with
// return fail(...).
bool fail(QString* fault, const QString& text)
{
    if (fault) {
        *fault = text;
    }
    return false;
}

/// Walks every record of the messages block; `starts` receives where each message begins.
bool checkMessages(const char* block, qsizetype size, QSet<quint32>* starts, QString* fault)
{
    Reader r(block, size);
    // Offsets go into starts relative to the block. Example: a translation record (tag at 0,
    // length at 1–4, two bytes of text at 5–6) followed by an end record at 7 gives starts {0, 8}
    // once the next message begins.
    bool atStart = true;
    // Starts as kEnd so that an empty block passes the final check.
    quint8 tag = kEnd;
    while (r.left() > 0) {
        if (atStart) {
            starts->insert(quint32(r.pos()));
            atStart = false;
        }
        // Cannot fail, because the loop runs only while a byte is left.
        r.read8(&tag);
        if (tag == 0 || tag > kLastTag) {
            return fail(fault, QStringLiteral("unknown record %1 at %2 of the messages").arg(tag).arg(r.pos() - 1));
        }
        if (tag == kEnd) {
            atStart = true;
            continue;
        }
        // This record carries a fixed four bytes and no length.
        if (tag == kObsolete1) {
            if (!r.skip(4)) {
                return fail(fault, QStringLiteral("a record runs past the messages"));
            }
            continue;
        }
        quint32 length = 0;
        if (!r.read32(&length)) {
            return fail(fault, QStringLiteral("a record length runs past the messages"));
        }
        // An empty translation is marked by a length of all ones, with no text.
        if (tag == kTranslation && length == 0xffffffffu) {
            continue;
        }
        // A length larger than what remains, however large, is refused by skip instead of moving
        // the position.
        if (!r.skip(qsizetype(length))) {
            return fail(fault, QStringLiteral("a record of %1 bytes runs past the messages").arg(length));
        }
    }
    // A lookup reads on until the end of its message.
    if (tag != kEnd) {
        return fail(fault, QStringLiteral("the last message has no end"));
    }
    return true;
}

bool checkHashes(const char* block, qsizetype size, const QSet<quint32>& starts, QString* fault)
{
    // Each entry is a 32-bit hash followed by a 32-bit message offset, so this size check lets the
    // unchecked reads below always succeed.
    if (size % 8 != 0) {
        return fail(fault, QStringLiteral("the hash table has a partial entry"));
    }
    Reader r(block, size);
    while (r.left() > 0) {
        quint32 hash = 0;
        quint32 offset = 0;
        r.read32(&hash);
        r.read32(&offset);
        // The hash value itself is not checked. Only its offset must be a message start gathered
        // by checkMessages: in the example there, 8 passes and 5 fails.
        if (!starts.contains(offset)) {
            return fail(fault, QStringLiteral("a hash entry points to %1, where no message begins").arg(offset));
        }
    }
    return true;
}

bool checkContexts(const char* block, qsizetype size, QString* fault)
{
    Reader r(block, size);
    quint16 tableSize = 0;
    // The count is followed by that many 16-bit offsets; a count of zero is refused.
    if (!r.read16(&tableSize) || tableSize == 0 || r.left() < qsizetype(tableSize) * 2) {
        return fail(fault, QStringLiteral("the context table runs past its block"));
    }
    // Chains begin right after the table, and each offset counts in 2-byte units from there: with
    // tableSize 4 the pool starts at byte 10, so offset 3 points to byte 16.
    const qsizetype pool = 2 + qsizetype(tableSize) * 2;
    for (quint16 i = 0; i < tableSize; ++i) {
        // Seeks back into the table on each round, because walking a chain has moved the position.
        r.seek(2 + qsizetype(i) * 2);
        quint16 offset = 0;
        r.read16(&offset);
        // A zero offset marks a slot with no chain.
        if (offset == 0) {
            continue;
        }
        // A chain of length-prefixed names, ended by a zero length.
        r.seek(pool + qsizetype(offset) * 2);
        for (;;) {
            quint8 length = 0;
            // Refuses a chain start that lies past the block, since seek does not check it.
            if (r.pos() > size || !r.read8(&length)) {
                return fail(fault, QStringLiteral("a context chain runs past its block"));
            }
            if (length == 0) {
                break;
            }
            if (!r.skip(length)) {
                return fail(fault, QStringLiteral("a context name runs past its block"));
            }
        }
    }
    return true;
}

bool checkDependencies(const char* block, qsizetype size, QString* fault)
{
    Reader r(block, size);
    // Each dependency is a 32-bit length and that many bytes; leftover bytes that cannot form one
    // are refused.
    while (r.left() > 0) {
        quint32 length = 0;
        if (!r.read32(&length) || !r.skip(qsizetype(length))) {
            return fail(fault, QStringLiteral("a dependency runs past its block"));
        }
    }
    return true;
}

} // namespace

bool translationFileIsSound(const QByteArray& file, QString* fault)
{
    // A file shorter than the heading is refused before memcmp could read past its end.
    if (file.size() < 16 || std::memcmp(file.constData(), kMagic, 16) != 0) {
        return fail(fault, QStringLiteral("not a compiled translation"));
    }

    struct Block
    {
        const char* data = nullptr;
        // data stays null until the block is met; size is read only when data is set.
        qsizetype size = -1;
    };

    Block hashes;
    Block messages;
    Block contexts;
    Block dependencies;
    Reader r(file.constData() + 16, file.size() - 16);
    while (r.left() > 0) {
        quint8 tag = 0;
        quint32 length = 0;
        if (!r.read8(&tag) || !r.read32(&length)) {
            return fail(fault, QStringLiteral("a block heading runs past the end"));
        }
        // Taken before the skip, so it points at the block's first byte; r counts from after the
        // heading, hence the added 16.
        const char* data = file.constData() + 16 + r.pos();
        if (!r.skip(qsizetype(length))) {
            return fail(fault, QStringLiteral("block %1 of %2 bytes runs past the end").arg(tag).arg(length));
        }
        // Blocks with any other tag are skipped over without a check.
        Block* block = tag == kHashes         ? &hashes
                       : tag == kMessages     ? &messages
                       : tag == kContexts     ? &contexts
                       : tag == kDependencies ? &dependencies
                                              : nullptr;
        if (block) {
            if (block->data) {
                return fail(fault, QStringLiteral("block %1 comes twice").arg(tag));
            }
            *block = Block{data, qsizetype(length)};
        }
    }
    QSet<quint32> starts;
    // Messages go first because the hash check needs the starts they gather; without a messages
    // block, starts stays empty and any hash entry fails.
    if (messages.data && !checkMessages(messages.data, messages.size, &starts, fault)) {
        return false;
    }
    if (hashes.data && !checkHashes(hashes.data, hashes.size, starts, fault)) {
        return false;
    }
    if (contexts.data && !checkContexts(contexts.data, contexts.size, fault)) {
        return false;
    }
    if (dependencies.data && !checkDependencies(dependencies.data, dependencies.size, fault)) {
        return false;
    }
    // An absent block is not a fault, so a file holding only the heading passes.
    return true;
}
