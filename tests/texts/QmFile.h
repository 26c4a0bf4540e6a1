#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>
#include <algorithm>

/// Writes a minimal compiled translation (.qm) in the layout QTranslator loads: the magic, a
/// table of (hash, offset) pairs sorted by hash, and the messages (translation, source text,
/// comment, context). Enough to show that a translator's file supplies the named texts.
namespace QmFile {

struct Message
{
    QByteArray context;
    QByteArray source;
    QByteArray comment;
    QString translation;
};

inline quint32 elfHash(const QByteArray& bytes)
{
    quint32 h = 0;
    for (const char c : bytes) {
        h = (h << 4) + quint8(c);
        const quint32 g = h & 0xf0000000;
        if (g != 0) {
            h ^= g >> 24;
        }
        h &= ~g;
    }
    return h ? h : 1;
}

inline void append32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

inline void appendField(QByteArray& out, char tag, const QByteArray& bytes)
{
    out.append(tag);
    append32(out, quint32(bytes.size()));
    out.append(bytes);
}

inline QByteArray build(const QList<Message>& messages)
{
    QByteArray block;
    QList<QPair<quint32, quint32>> hashes;
    for (const Message& m : messages) {
        hashes.append({elfHash(m.source + m.comment), quint32(block.size())});
        QByteArray utf16(m.translation.size() * 2, '\0');
        qToBigEndian<quint16>(m.translation.utf16(), m.translation.size(), utf16.data());
        appendField(block, 3, utf16);    // translation
        appendField(block, 6, m.source); // source text
        if (!m.comment.isEmpty()) {
            appendField(block, 8, m.comment); // comment (disambiguation)
        }
        appendField(block, 7, m.context); // context
        block.append(char(1));            // end of message
    }
    std::sort(hashes.begin(), hashes.end());
    QByteArray table;
    for (const auto& [hash, offset] : hashes) {
        append32(table, hash);
        append32(table, offset);
    }
    static const unsigned char kMagic[16] = {
        0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95, 0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
    QByteArray file(reinterpret_cast<const char*>(kMagic), 16);
    file.append(char(0x42));
    append32(file, quint32(table.size()));
    file.append(table);
    file.append(char(0x69));
    append32(file, quint32(block.size()));
    file.append(block);
    return file;
}

} // namespace QmFile
