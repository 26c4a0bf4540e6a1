#pragma once

#include <QLatin1Char>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>

#include "SchemaDatabase.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"

/// A database file of the current schema, made once per test program; tests copy it.
inline QString schemaDatabaseTemplate()
{
    return SchemaDatabase::templateFile();
}

/// The rows of a query as "a|b|c" texts; one "error: ..." text when it fails.
inline QStringList rows(Database& db, const QString& sql)
{
    QStringList out;
    auto rs = db.sqlSelect(sql);
    if (!rs) {
        return {QStringLiteral("error: ") + db.errorMessage()};
    }
    for (; !rs->eof(); rs->moveNext()) {
        QStringList fields;
        for (int i = 1; i <= rs->fieldCount(); ++i) {
            fields.append(rs->idxField(i).stringValue());
        }
        out.append(fields.join(QLatin1Char('|')));
    }
    return out;
}
