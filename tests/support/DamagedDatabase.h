#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include "core/Database.h"

/// Damages a database file as a disk that failed under a write would: the middle leaf pages of
/// `table` are overwritten from their start (page header, cell pointers and the first rows), so
/// the file still opens and its schema reads, and only a walk over the table's pages finds it.
/// The file must not be open. False when the table has too few pages to damage.
inline bool damageTablePages(const QString& file, const QString& table, int pages = 2)
{
    QList<qint64> leaves;
    qint64 pageSize = 0;
    {
        Database db;
        db.setDatabaseFile(file);
        if (!db.connect()) {
            return false;
        }
        auto size = db.sqlSelect(QStringLiteral("PRAGMA page_size;"));
        pageSize = size && !size->eof() ? size->idxField(1).int64Value() : 0;
        auto rs = db.sqlSelect(
            QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno;"), {table});
        for (; rs && !rs->eof(); rs->moveNext()) {
            leaves.append(rs->idxField(1).int64Value());
        }
    }
    if (pageSize <= 0 || leaves.size() < pages + 2) {
        return false;
    }
    QFile out(file);
    if (!out.open(QIODevice::ReadWrite)) {
        return false;
    }
    const qsizetype first = leaves.size() / 2;
    for (int i = 0; i < pages; ++i) {
        if (!out.seek((leaves[first + i] - 1) * pageSize) || out.write(QByteArray(pageSize / 2, '\x5a')) < 0) {
            return false;
        }
    }
    return true;
}
