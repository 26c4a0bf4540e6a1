#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <utility>

#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"

/// The tables of a database file from before schema version 1 (no dbinfo): a thirteen-column
/// racer table with unique transponder codes, and the other tables of that time.
/// The rows a query returns, each its fields joined with '|'; an error as "error: …".
inline QStringList selectRows(Database& db, const QString& sql)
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

inline constexpr const char* kOldLayoutTables =
    "CREATE TABLE event_table (event_id INTEGER PRIMARY KEY, event_name VARCHAR, race_type VARCHAR, "
    "num_laps INTEGER, time_limit FLOAT, min_lap_time FLOAT, count_down_time INTEGER, round_type VARCHAR, "
    "date_added DATETIME, UNIQUE(event_name));"
    "CREATE TABLE racer_table (racer_id INTEGER PRIMARY KEY, name VARCHAR, uid VARCHAR, scale VARCHAR, "
    "chassis VARCHAR, class VARCHAR, make VARCHAR, model VARCHAR, motor VARCHAR, image BLOB, imagepath BLOB, "
    "imagemaskpath BLOB, imagemask BLOB, UNIQUE(uid));"
    "CREATE TABLE event_racer_table (id INTEGER PRIMARY KEY, racer_id INTEGER, event_id INTEGER);"
    "CREATE TABLE laps_table (id INTEGER PRIMARY KEY, event_id INTEGER, racer_id INTEGER, lap_number INTEGER, "
    "lap_time FLOAT, lag_time FLOAT, time_at_lap FLOAT);"
    "CREATE TABLE summary_table (id INTEGER PRIMARY KEY, event_id INTEGER, racer_id INTEGER, rank INTEGER, "
    "average_time FLOAT, best_lap INTEGER, best_time FLOAT);"
    "CREATE TABLE lu_make (make_id INTEGER PRIMARY KEY, make VARCHAR, UNIQUE(make));"
    "CREATE TABLE lu_model (model_id INTEGER PRIMARY KEY, fk_make_id INTEGER, model VARCHAR);"
    "CREATE TABLE lu_style (style_id INTEGER PRIMARY KEY, fk_model_id INTEGER, style VARCHAR, "
    "style_image BLOB, style_image_mask BLOB);";

/// Makes `file` a database of the base schema, as the first start of a new installation does
/// (GM_CreateDatabaseAndTables with `db` as G_Database meanwhile), and leaves `db` connected to
/// it. G_Database is as before afterwards.
inline bool createBaseSchema(Database& db, const QString& file)
{
    db.setDatabaseFile(file);
    Database* previous = std::exchange(G_Database, &db);
    const bool created = GM_CreateDatabaseAndTables();
    G_Database = previous;
    return created;
}

/// Stores and commits `count` laps, as a database in use for a while holds them (300 a race).
inline bool storeLaps(Database& db, int count = 20000)
{
    DatabaseStatement lap(db, "INSERT INTO laps_table (event_id, racer_id, lap_number, lap_time) VALUES (?,?,?,?);");
    for (int i = 0; i < count; ++i) {
        if (!lap.execute({i / 300, i % 10, i % 30, 24.5 + i % 7})) {
            return false;
        }
    }
    db.commit();
    return true;
}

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
