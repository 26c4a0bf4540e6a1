#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>
#include <algorithm>

#include "core/Database.h"

/// The page size of an open database, or 0.
inline qint64 pageSizeOf(Database& db)
{
    auto size = db.sqlSelect(QStringLiteral("PRAGMA page_size;"));
    return size && !size->eof() ? size->idxField(1).int64Value() : 0;
}

/// Reads a variable-length integer of the file format at `at`, moving `at` past it.
inline qint64 readVarint(const QByteArray& page, qsizetype& at)
{
    qint64 value = 0;
    for (int i = 0; i < 9 && at < page.size(); ++i) {
        const auto byte = quint8(page[at++]);
        if (i == 8) {
            return (value << 8) | byte;
        }
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    return value;
}

/// The row ids on a leaf page of a rowid table (page type 13; other pages give none).
inline QList<qint64> rowidsOnLeafPage(const QByteArray& page)
{
    QList<qint64> rowids;
    if (page.size() < 8 || page[0] != 13) {
        return rowids;
    }
    const quint16 cells = qFromBigEndian<quint16>(page.constData() + 3);
    for (quint16 i = 0; i < cells && 8 + 2 * i + 2 <= page.size(); ++i) {
        qsizetype at = qFromBigEndian<quint16>(page.constData() + 8 + 2 * i);
        readVarint(page, at); // the payload's length
        rowids.append(readVarint(page, at));
    }
    return rowids;
}

/// The leaf pages of `table`, in page order, and the file's page size (0 when it cannot be read).
inline QList<qint64> leafPagesOf(const QString& file, const QString& table, qint64* pageSize)
{
    QList<qint64> leaves;
    *pageSize = 0;
    Database db;
    db.setDatabaseFile(file);
    if (!db.connect()) {
        return leaves;
    }
    *pageSize = pageSizeOf(db);
    auto rs = db.sqlSelect(
        QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno;"), {table});
    for (; rs && !rs->eof(); rs->moveNext()) {
        leaves.append(rs->idxField(1).int64Value());
    }
    return leaves;
}

/// Damages a database file as a disk that failed under a write would: the middle leaf pages of
/// `table` are overwritten from their start (page header, cell pointers and the first rows), so
/// the file still opens and its schema reads, and only a walk over the table's pages finds it.
/// The row ids that lay on the damaged pages are added to `lost` when given.
/// The file must not be open. False when the table has too few pages to damage.
inline bool damageTablePages(const QString& file, const QString& table, int pages = 2, QList<qint64>* lost = nullptr)
{
    qint64 pageSize = 0;
    const QList<qint64> leaves = leafPagesOf(file, table, &pageSize);
    if (pageSize <= 0 || leaves.size() < pages + 2) {
        return false;
    }
    QFile out(file);
    if (!out.open(QIODevice::ReadWrite)) {
        return false;
    }
    const qsizetype first = leaves.size() / 2;
    for (int i = 0; i < pages; ++i) {
        const qint64 offset = (leaves[first + i] - 1) * pageSize;
        if (lost && out.seek(offset)) {
            lost->append(rowidsOnLeafPage(out.read(pageSize)));
        }
        if (!out.seek(offset) || out.write(QByteArray(pageSize / 2, '\x5a')) < 0) {
            return false;
        }
    }
    return true;
}

/// Damages, as damageTablePages does, every leaf page of `table` that holds one of the rows
/// `rowids`, with the other rows that lie on it; the row ids of all of them are added to `lost`.
/// The file must not be open. False when no page holds one of them.
inline bool
damagePagesHolding(const QString& file, const QString& table, const QList<qint64>& rowids, QList<qint64>* lost)
{
    qint64 pageSize = 0;
    const QList<qint64> leaves = leafPagesOf(file, table, &pageSize);
    QFile out(file);
    if (pageSize <= 0 || !out.open(QIODevice::ReadWrite)) {
        return false;
    }
    bool damaged = false;
    for (const qint64 leaf : leaves) {
        const qint64 offset = (leaf - 1) * pageSize;
        if (!out.seek(offset)) {
            return false;
        }
        const QList<qint64> held = rowidsOnLeafPage(out.read(pageSize));
        if (std::none_of(held.begin(), held.end(), [&rowids](qint64 id) { return rowids.contains(id); })) {
            continue;
        }
        lost->append(held);
        if (!out.seek(offset) || out.write(QByteArray(pageSize / 2, '\x5a')) < 0) {
            return false;
        }
        damaged = true;
    }
    return damaged;
}

/// The root page of an index or table named in the schema, or 0.
inline qint64 rootPageOf(Database& db, const QString& name)
{
    auto rs = db.sqlSelect(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?;"), {name});
    return rs && !rs->eof() ? rs->idxField(1).int64Value() : 0;
}

/// Where the root page of an index or table lies in a database file.
struct RootPage
{
    qint64 pageSize = 0;
    qint64 number = 0;

    qint64 offset() const
    {
        return (number - 1) * pageSize;
    }

    /// False when the file did not open or has no such name.
    explicit operator bool() const
    {
        return pageSize > 0 && number > 0;
    }
};

/// The root page of `name` in a database file, read through a connection of its own that is
/// closed again before the file is touched byte by byte. The file must not be open.
inline RootPage rootPageIn(const QString& file, const QString& name)
{
    Database db;
    db.setDatabaseFile(file);
    if (!db.connect()) {
        return {};
    }
    return {pageSizeOf(db), rootPageOf(db, name)};
}

/// The whole root page, read from `out`, which it opens for reading and writing; empty when the
/// page cannot be read whole.
inline QByteArray readRootPage(QFile& out, const RootPage& root)
{
    if (!root || !out.open(QIODevice::ReadWrite) || !out.seek(root.offset())) {
        return {};
    }
    const QByteArray page = out.read(root.pageSize);
    return page.size() == root.pageSize ? page : QByteArray();
}

/// Writes a page read by readRootPage back in its place.
inline bool writeRootPage(QFile& out, const RootPage& root, const QByteArray& page)
{
    return out.seek(root.offset()) && out.write(page) == root.pageSize;
}

/// Damages the order of `table`: the first two child pointers of its root page are swapped, so
/// its rows are still there but out of order, which only a walk over the table finds (SQLite's
/// check reports it under its heading, as "On tree page 2 cell 0: Rowid 203 out of order").
/// The file must not be open. False when the root page is no interior page.
inline bool swapFirstChildPages(const QString& file, const QString& table)
{
    const RootPage root = rootPageIn(file, table);
    QFile out(file);
    QByteArray page = readRootPage(out, root);
    // Page 1 starts with the file header; every other page with its own header.
    const qsizetype header = root.number == 1 ? 100 : 0;
    if (page.isEmpty() || page[header] != 5 || qFromBigEndian<quint16>(page.constData() + header + 3) < 2) {
        return false;
    }
    const quint16 first = qFromBigEndian<quint16>(page.constData() + header + 12);
    const quint16 second = qFromBigEndian<quint16>(page.constData() + header + 14);
    const QByteArray a = page.mid(first, 4);
    page.replace(first, 4, page.mid(second, 4));
    page.replace(second, 4, a);
    return writeRootPage(out, root, page);
}

/// Damages the root page of `table` as a failed write would: its page header (page type, first
/// free block, cell count, start of the cell content) is overwritten, so every read or write of
/// the table meets "database disk image is malformed". The file must not be open.
inline bool damageRootPage(const QString& file, const QString& table)
{
    const RootPage root = rootPageIn(file, table);
    QFile out(file);
    // Page 1 starts with the file header; every other page with its own header.
    return root && root.number > 1 && out.open(QIODevice::ReadWrite) && out.seek(root.offset()) &&
           out.write(QByteArray(8, '\xff')) == 8;
}

/// Damages `index` as a write lost on its way to the disk would: the last entry of its root
/// page (a leaf) is dropped from the page's cell count, and its bytes are counted as free, so
/// the page itself is sound. Its row is still in the table but no longer in the index, which
/// SQLite's quick check does not see ("row 3 missing from index …" in the full check). The
/// file must not be open. False when the root page is no index leaf with an entry.
inline bool dropLastIndexEntry(const QString& file, const QString& index)
{
    const RootPage root = rootPageIn(file, index);
    QFile out(file);
    QByteArray page = root.number > 1 ? readRootPage(out, root) : QByteArray();
    const quint16 cells = page.isEmpty() ? 0 : qFromBigEndian<quint16>(page.constData() + 3);
    if (page.isEmpty() || page[0] != 10 || cells == 0) {
        return false;
    }
    // An index leaf cell: the payload's size as a varint, then the payload (short keys only).
    const quint16 last = qFromBigEndian<quint16>(page.constData() + 8 + 2 * (cells - 1));
    const auto payload = quint8(page[last]);
    const int cellSize = 1 + payload;
    if (payload >= 0x80 || quint8(page[7]) + cellSize > 255) {
        return false;
    }
    qToBigEndian<quint16>(cells - 1, page.data() + 3);
    page[7] = char(quint8(page[7]) + cellSize);
    return writeRootPage(out, root, page);
}

/// The 100-byte file header, read from `out`, which it opens for reading and writing; empty when
/// the file is shorter.
inline QByteArray readFileHeader(QFile& out)
{
    const QByteArray header = out.open(QIODevice::ReadWrite) ? out.read(100) : QByteArray();
    return header.size() == 100 ? header : QByteArray();
}

/// The page size a file header gives (its field holds 1 for 65536).
inline qint64 headerPageSize(const QByteArray& header)
{
    const quint16 field = qFromBigEndian<quint16>(header.constData() + 16);
    return field == 1 ? 65536 : field;
}

/// Damages the list of free pages: the first page the first trunk page of the list hands out
/// is made a page number beyond the end of the file ("Main freelist: invalid page number …"),
/// so a write that needs a new page fails. The file must not be open. False when the file has
/// no free page listed on a trunk.
inline bool breakFreeList(const QString& file)
{
    QFile out(file);
    const QByteArray header = readFileHeader(out);
    if (header.isEmpty()) {
        return false;
    }
    const qint64 pageSize = headerPageSize(header);
    const quint32 trunk = qFromBigEndian<quint32>(header.constData() + 32);
    if (pageSize < 512 || trunk == 0 || !out.seek((trunk - 1) * pageSize + 4)) {
        return false;
    }
    const QByteArray leaves = out.read(4);
    if (leaves.size() != 4 || qFromBigEndian<quint32>(leaves.constData()) == 0) {
        return false;
    }
    char beyond[4];
    qToBigEndian<quint32>(quint32(out.size() / pageSize + 1000), beyond);
    return out.seek((trunk - 1) * pageSize + 8) && out.write(beyond, 4) == 4;
}

/// Damages page 1 below the file header: its b-tree header becomes that of an empty leaf, so
/// the file opens and its schema reads as empty while its other pages still hold the tables'
/// rows. The file must not be open.
inline bool emptySchemaPage(const QString& file)
{
    QFile out(file);
    const QByteArray header = readFileHeader(out);
    if (header.isEmpty()) {
        return false;
    }
    // An empty table leaf: no free block, no cell, its content area starting at the page's end
    // (65536 is written as 0).
    char leaf[8] = {13, 0, 0, 0, 0, 0, 0, 0};
    qToBigEndian<quint16>(quint16(headerPageSize(header)), leaf + 5);
    return out.seek(100) && out.write(leaf, 8) == 8;
}
