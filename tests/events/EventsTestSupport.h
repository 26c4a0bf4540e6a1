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
