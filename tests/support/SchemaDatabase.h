#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <utility>

#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"

/// A database file of the current schema (every table, no theme row), connected and installed
/// as G_Database for the object's lifetime.
class SchemaDatabase
{
public:
    explicit SchemaDatabase(const QString& file)
        : m_db(std::make_unique<Database>())
    {
        QFile::copy(templateFile(), file);
        m_db->setDatabaseFile(file);
        m_db->connect();
        m_previous = std::exchange(G_Database, m_db.get());
    }

    ~SchemaDatabase()
    {
        G_Database = m_previous;
    }

    SchemaDatabase(const SchemaDatabase&) = delete;
    SchemaDatabase& operator=(const SchemaDatabase&) = delete;

    Database& db()
    {
        return *m_db;
    }

    /// A database file of the current schema, made once per test program (the schema steps take
    /// a while); tests copy it.
    static QString templateFile()
    {
        static QTemporaryDir dir;
        static QString path;
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("template"));
            Database db;
            db.setDatabaseFile(path);
            Database* previous = std::exchange(G_Database, &db);
            GM_CreateDatabaseAndTables();
            GM_UpgradeDatabase();
            db.close();
            G_Database = previous;
        }
        return path;
    }

private:
    std::unique_ptr<Database> m_db;
    Database* m_previous = nullptr;
};
