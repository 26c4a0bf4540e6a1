#include "core/DatabaseSchema.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "core/Database.h"
#include "core/Globals.h"
#include "core/Notifier.h"

namespace {

std::function<void()> s_initialThemeCreator;

struct TableStatement
{
    const char* sql;
    const char* messagePrefix;
};

// The base schema of a new file, in the order it is laid down.
const TableStatement kBaseSchema[] = {
    {"CREATE TABLE event_table (event_id INTEGER PRIMARY KEY, event_name VARCHAR, race_type VARCHAR, "
     "num_laps INTEGER, time_limit FLOAT, min_lap_time FLOAT, count_down_time INTEGER, round_type VARCHAR, "
     "date_added DATETIME, rankmethod VARCHAR, UNIQUE(event_name));",
     "Database Error (event_table):"},
    {"CREATE TABLE racer_table (racer_id INTEGER PRIMARY KEY, name VARCHAR, uid VARCHAR, scale VARCHAR, "
     "chassis VARCHAR, class VARCHAR, make VARCHAR, model VARCHAR, motor VARCHAR, image BLOB, imagepath BLOB, "
     "imagemaskpath BLOB, imagemask BLOB, name_pronounce VARCHAR, rankmethod VARCHAR, UNIQUE(uid));",
     "Database Error (racer_table):"},
    {"CREATE TABLE raceprofile_table (id INTEGER PRIMARY KEY, name VARCHAR, racetype VARCHAR, "
     "numberoflaps INTEGER, timelimit FLOAT, minlaptime FLOAT, countdown INTEGER, roundtype VARCHAR, "
     "timeout INTEGER, lapindication VARCHAR, enablerankannouncement BOOLEAN, rankinterval INTEGER, "
     "autodeleteracers BOOLEAN, staggeredstart BOOLEAN, rankmethod VARCHAR, UNIQUE(name));",
     "Database Error (raceprofile_table):"},
    {"CREATE TABLE event_racer_table (id INTEGER PRIMARY KEY, racer_id INTEGER, event_id INTEGER);",
     "Database Error (event_racer_table):"},
    {"CREATE TABLE laps_table (id INTEGER PRIMARY KEY, event_id INTEGER, racer_id INTEGER, lap_number INTEGER, "
     "lap_time FLOAT, lag_time FLOAT, time_at_lap FLOAT);",
     "Database Error (laps_table):"},
    {"CREATE TABLE laps_backup_table (id INTEGER PRIMARY KEY, event_id INTEGER, racer_id INTEGER, "
     "lap_number INTEGER, lap_time FLOAT, lag_time FLOAT, time_at_lap FLOAT);",
     "Database Error (laps_backup_table):"},
    {"CREATE TABLE summary_table (id INTEGER PRIMARY KEY, event_id INTEGER, racer_id INTEGER, rank INTEGER, "
     "average_time FLOAT, best_lap INTEGER, best_time FLOAT, laps_leading INTEGER);",
     "Database Error (summary_table):"},
    {"CREATE TABLE lu_make (make_id INTEGER PRIMARY KEY, make VARCHAR, UNIQUE(make));", "Database Error (lu_make):"},
    {"CREATE TABLE lu_model (model_id INTEGER PRIMARY KEY, fk_make_id INTEGER, model VARCHAR);",
     "Database Error (lu_model):"},
    {"CREATE TABLE lu_style (style_id INTEGER PRIMARY KEY, fk_model_id INTEGER, style VARCHAR, style_image BLOB, "
     "style_image_mask BLOB);",
     "Database Error (lu_style):"},
    {"CREATE TABLE dbinfo (id INTEGER PRIMARY KEY, version VARCHAR);", "Database Error (dbinfo):"},
};

const char* const kOldRacerColumns = "racer_id INTEGER PRIMARY KEY, name VARCHAR, uid VARCHAR, scale VARCHAR, "
                                     "chassis VARCHAR, class VARCHAR, make VARCHAR, model VARCHAR, motor VARCHAR, "
                                     "image BLOB, imagepath BLOB, imagemaskpath BLOB, imagemask BLOB";

const char* const kThemeTable =
    "CREATE TABLE theme_table (theme_id INTEGER PRIMARY KEY, name VARCHAR, backgroundColor VARCHAR, "
    "backgroundImage BLOB, countdownBeep BLOB, defaultText VARCHAR, editRacers_Button BLOB, editRacers_Mask BLOB, "
    "editRacers_MouseOver BLOB, endingHorn BLOB, generalConfigScreenText VARCHAR, generalConfig_Button BLOB, "
    "generalConfig_Mask BLOB, generalConfig_MouseOver BLOB, lapBeep BLOB, mainScreenText VARCHAR, "
    "main_Button BLOB, main_Mask BLOB, main_MouseOver BLOB, raceConfigScreenText1 VARCHAR, "
    "raceConfigScreenText2 VARCHAR, raceConfigScreenText3 VARCHAR, raceConfig_Button BLOB, raceConfig_Mask BLOB, "
    "raceConfig_MouseOver BLOB, raceScreenText VARCHAR, raceScreen_Button BLOB, raceScreen_Mask BLOB, "
    "raceScreen_MouseOver BLOB, startingHorn BLOB, statisticsScreenText VARCHAR, emptyRacer BLOB, "
    "emptyRacer_Mask BLOB, mainLogo BLOB, mainLogo_Mask BLOB, scaleBackground BOOLEAN, "
    "editRacerScreenText1 VARCHAR, editRacerScreenText2 VARCHAR, statistics_Button BLOB, statistics_Mask BLOB, "
    "statistics_MouseOver BLOB, countdown0 BLOB, countdown1 BLOB, countdown2 BLOB, countdown3 BLOB, "
    "countdown4 BLOB, countdown5 BLOB, countdown10 BLOB, gettingStarted_Button BLOB, gettingStarted_Mask BLOB, "
    "setUp_Button BLOB, setUp_Mask BLOB, startARace_Button BLOB, startARace_Mask BLOB, "
    "advancedTopics_Button BLOB, advancedTopics_Mask BLOB, unique(name));";

/// Runs the schema history on one connection. Every step works inside its own transaction, so
/// a step either lands whole, with its version row, or leaves the database as it found it.
class Upgrade
{
public:
    explicit Upgrade(Database& db)
        : m_db(db)
    {}

    void run();

private:
    /// Executes the statements; only the last one's result counts.
    bool execute(const QStringList& statements);
    /// Rolls the step back and shows its message.
    void fail(const QString& message);
    /// Writes the version row and commits; on failure rolls back and shows the message.
    bool finish(int version, const QString& versionMessage);
    bool writeVersion(int version);
    bool tableExists(const QString& table);
    /// Copies racer_table into a fresh racer_table of the given columns through
    /// racer_table_temp; false after the failure is shown.
    bool rebuildRacerTable(const QString& columns);
    /// The version a database without dbinfo is brought to.
    void rebuildPath();
    void simpleStep(int version, const QStringList& statements, const QString& failure, const QString& versionMessage);

    void step6();
    void step7();
    void step8();
    void step11();
    void step15();
    void step21();

    Database& m_db;
};

bool Upgrade::execute(const QStringList& statements)
{
    for (const QString& sql : statements) {
        m_db.sqlExecute(sql);
    }
    return !m_db.error();
}

void Upgrade::fail(const QString& message)
{
    m_db.rollback();
    GM_MsgBox(message);
}

bool Upgrade::writeVersion(int version)
{
    DatabaseRecord record;
    record.integerColumn(QStringLiteral("version"), version);
    m_db.insertRecord(QStringLiteral("dbinfo"), record);
    return !m_db.error();
}

bool Upgrade::finish(int version, const QString& versionMessage)
{
    if (!writeVersion(version)) {
        fail(versionMessage);
        return false;
    }
    m_db.commit();
    if (m_db.error()) {
        fail(versionMessage);
        return false;
    }
    return true;
}

bool Upgrade::tableExists(const QString& table)
{
    auto rs =
        m_db.sqlSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?;"), {table});
    return rs && !rs->eof();
}

void Upgrade::simpleStep(int version,
                         const QStringList& statements,
                         const QString& failure,
                         const QString& versionMessage)
{
    if (!execute(statements)) {
        fail(failure);
        return;
    }
    finish(version, versionMessage);
}

bool Upgrade::rebuildRacerTable(const QString& columns)
{
    m_db.sqlExecute(QStringLiteral("CREATE TABLE racer_table_temp (%1);").arg(columns));
    if (m_db.error()) {
        fail(QStringLiteral("Database Error (racer_table_temp):") + m_db.errorMessage());
        return false;
    }
    m_db.sqlExecute(QStringLiteral("INSERT INTO racer_table_temp SELECT * FROM racer_table;"));
    if (m_db.error()) {
        fail(QStringLiteral("Copy of racer table failed"));
        return false;
    }
    m_db.sqlExecute(QStringLiteral("DROP TABLE racer_table;"));
    if (m_db.error()) {
        fail(QStringLiteral("Recreation of racer table failed"));
        return false;
    }
    m_db.sqlExecute(QStringLiteral("CREATE TABLE racer_table (%1);").arg(columns));
    if (m_db.error()) {
        fail(QStringLiteral("Database Error (racer_table):") + m_db.errorMessage());
        return false;
    }
    m_db.sqlExecute(QStringLiteral("INSERT INTO racer_table SELECT * FROM racer_table_temp;"));
    if (m_db.error()) {
        fail(QStringLiteral("Upgrade of Racer table failed"));
        return false;
    }
    m_db.sqlExecute(QStringLiteral("DROP TABLE racer_table_temp;"));
    if (m_db.error()) {
        fail(QStringLiteral("Could not drop temporary table"));
        return false;
    }
    return true;
}

void Upgrade::rebuildPath()
{
    // A racer table from before version 1: thirteen columns, uid unique.
    const QString columns = QString::fromLatin1(kOldRacerColumns) + QStringLiteral(", unique(UID)");
    if (!rebuildRacerTable(columns)) {
        return;
    }
    m_db.sqlExecute(QStringLiteral("ALTER TABLE racer_table ADD name_pronounce VARCHAR;"));
    if (m_db.error()) {
        fail(QStringLiteral("Could not alter racer table"));
        return;
    }
    m_db.sqlExecute(QStringLiteral("CREATE TABLE dbinfo (id INTEGER PRIMARY KEY, version INTEGER);"));
    if (m_db.error()) {
        fail(QStringLiteral("Database Error (dbinfo):") + m_db.errorMessage());
        return;
    }
    writeVersion(1);
    // Committed here, so that the rebuilt table and its version land together.
    m_db.commit();
}

void Upgrade::step6()
{
    m_db.sqlExecute(QStringLiteral("ALTER TABLE raceprofile_table ADD rankmethod VARCHAR;"));
    if (m_db.error()) {
        fail(QStringLiteral("Database upgrade failed, can not add race profile rank method column"));
        return;
    }
    m_db.sqlExecute(QStringLiteral("ALTER TABLE event_table ADD rankmethod VARCHAR;"));
    if (m_db.error()) {
        fail(QStringLiteral("Database upgrade failed, can not add event table rank method column"));
        return;
    }
    finish(6, QStringLiteral("Error updating database version table"));
}

void Upgrade::step7()
{
    // A new file has the table from its base schema already; only an older one lacks it, and
    // only then are the stored laps copied in.
    if (!tableExists(QStringLiteral("laps_backup_table"))) {
        m_db.sqlExecute(QStringLiteral("CREATE TABLE laps_backup_table (id INTEGER PRIMARY KEY, event_id INTEGER, "
                                       "racer_id INTEGER, lap_number INTEGER, lap_time FLOAT, lag_time FLOAT, "
                                       "time_at_lap FLOAT);"));
        if (m_db.error()) {
            fail(QStringLiteral("Database upgrade failed, can not create backup laps table"));
            return;
        }
        m_db.sqlExecute(QStringLiteral("INSERT INTO laps_backup_table SELECT * FROM laps_table;"));
        if (m_db.error()) {
            m_db.rollback();
            return;
        }
    }
    finish(7, QStringLiteral("Error creating backup laps table"));
}

void Upgrade::step8()
{
    if (!writeVersion(8)) {
        fail(QStringLiteral("Error upgrading to database version 8"));
        return;
    }
    const QString make = QStringLiteral("Lamborghini");
    // Refused when the make exists already; its models then go to the existing make.
    m_db.sqlExecute(QStringLiteral("INSERT INTO lu_make(make) VALUES (?);"), {make});
    auto rs = m_db.sqlSelect(QStringLiteral("SELECT make_id FROM lu_make WHERE make = ?;"), {make});
    if (rs && !rs->eof()) {
        const qint64 makeId = rs->field(QStringLiteral("make_id")).int64Value();
        rs->close();
        for (const char* model : {"Countach", "Diablo", "Jota", "Murcielago"}) {
            m_db.sqlExecute(QStringLiteral("INSERT INTO lu_model(model, fk_make_id) VALUES (?, ?);"),
                            {QString::fromLatin1(model), makeId});
        }
    }
    m_db.commit();
    if (m_db.error()) {
        fail(QStringLiteral("Error upgrading to database version 8"));
    }
}

void Upgrade::step11()
{
    m_db.sqlExecute(QString::fromLatin1(kThemeTable));
    if (m_db.error()) {
        fail(QStringLiteral("Database upgrade failed, error creating theme table"));
        return;
    }
    if (!finish(11, QStringLiteral("Error updating database version after creating theme table"))) {
        return;
    }
    if (s_initialThemeCreator) {
        s_initialThemeCreator();
    }
}

void Upgrade::step15()
{
    // Dropping UNIQUE(uid) lets racers share a transponder code. The copy goes by position, so
    // a new file's fifteenth column (rankmethod) becomes crystal.
    const QString columns =
        QString::fromLatin1(kOldRacerColumns) + QStringLiteral(", name_pronounce VARCHAR, crystal VARCHAR");
    if (!rebuildRacerTable(columns)) {
        return;
    }
    if (!execute({QStringLiteral("ALTER TABLE racer_table ADD email VARCHAR;"),
                  QStringLiteral("ALTER TABLE racer_table ADD enabled BOOLEAN;"),
                  QStringLiteral("UPDATE racer_table SET enabled = 1;")})) {
        fail(QStringLiteral("Could not alter racer table"));
        return;
    }
    finish(15, QStringLiteral("Error updating database version table to version 15"));
}

void Upgrade::step21()
{
    auto rs = m_db.sqlSelect(QStringLiteral("SELECT * FROM racer_table WHERE name == ?;"), {QStringLiteral("none")});
    if (rs && !rs->eof()) {
        m_db.sqlExecute(QStringLiteral("DELETE FROM racer_table WHERE racer_id = ?;"),
                        {rs->field(QStringLiteral("racer_id")).int64Value()});
    }
    if (m_db.error()) {
        fail(QStringLiteral("Database upgrade failed, remove racer none"));
        return;
    }
    finish(21, QStringLiteral("Error updating database version table to version 21"));
}

void Upgrade::run()
{
    GM_LogToSplash(QStringLiteral("Upgrading Database"));
    // Whatever the caller left open belongs to the caller, not to the first step.
    m_db.commit();

    auto probe = m_db.sqlSelect(QStringLiteral("SELECT version FROM dbinfo;"));
    if (!probe || m_db.error()) {
        rebuildPath();
        return;
    }
    // Text and integer rows alike count as numbers: "10" is above "9".
    qint64 current = 0;
    for (; !probe->eof(); probe->moveNext()) {
        current = std::max(current, probe->field(QStringLiteral("version")).int64Value());
    }
    probe.reset();

    const auto addColumn = [](const char* table, const char* column) {
        return QStringLiteral("ALTER TABLE %1 ADD %2;").arg(QLatin1String(table), QLatin1String(column));
    };
    const QString versionTable = QStringLiteral("Error updating database version table");
    const auto versionTableTo = [](int v) {
        return QStringLiteral("Error updating database version table to version %1").arg(v);
    };

    const std::pair<int, std::function<void()>> steps[] = {
        {2,
         [&] {
             simpleStep(2,
                        {addColumn("racer_table", "crystal VARCHAR")},
                        QStringLiteral("Database upgrade failed, can not add crystals column"),
                        versionTable);
         }},
        {3,
         [&] {
             simpleStep(3,
                        {QStringLiteral("CREATE TABLE raceprofile_table (id INTEGER PRIMARY KEY, name VARCHAR, "
                                        "racetype VARCHAR, numberoflaps INTEGER, timelimit FLOAT, minlaptime FLOAT, "
                                        "countdown INTEGER, roundtype VARCHAR, timeout INTEGER, lapindication VARCHAR, "
                                        "enablerankannouncement BOOLEAN, rankinterval INTEGER, "
                                        "autodeleteracers BOOLEAN, UNIQUE(name));")},
                        QStringLiteral("Database upgrade failed, can not add raceprofiletable"),
                        versionTable);
         }},
        {4,
         [&] {
             simpleStep(4,
                        {addColumn("summary_table", "laps_leading INTEGER")},
                        QStringLiteral("Database upgrade failed, can not add laps_leading column"),
                        versionTable);
         }},
        {5,
         [&] {
             simpleStep(5,
                        {addColumn("raceprofile_table", "staggeredstart BOOLEAN")},
                        QStringLiteral("Database upgrade failed, can not add race profile staggered start column"),
                        versionTable);
         }},
        {6, [&] { step6(); }},
        {7, [&] { step7(); }},
        {8, [&] { step8(); }},
        {9,
         [&] {
             simpleStep(
                 9,
                 {addColumn("laps_table", "lap_place INTEGER"), addColumn("laps_backup_table", "lap_place INTEGER")},
                 QStringLiteral("Database upgrade failed, can not add lapplaces column"),
                 versionTable);
         }},
        {10,
         [&] {
             simpleStep(10,
                        {addColumn("raceprofile_table", "endcountdown INTEGER")},
                        QStringLiteral("Database upgrade failed, can not add ending count down column"),
                        QStringLiteral("Error updating race profile table"));
         }},
        {11, [&] { step11(); }},
        {12,
         [&] {
             simpleStep(12,
                        {addColumn("raceprofile_table", "endinghorn BOOLEAN"),
                         addColumn("raceprofile_table", "countdowntype VARCHAR"),
                         addColumn("raceprofile_table", "rankchangeannouncement VARCHAR")},
                        QStringLiteral("Database upgrade failed, can not add race profile columns"),
                        versionTableTo(12));
         }},
        {13,
         [&] {
             simpleStep(13,
                        {addColumn("raceprofile_table", "bestlapannouncement VARCHAR")},
                        QStringLiteral("Database upgrade failed, can not add race profile column bestlapannouncement"),
                        versionTableTo(13));
         }},
        {14,
         [&] {
             simpleStep(14,
                        {QStringLiteral("ALTER TABLE event_table RENAME TO race_table;"),
                         QStringLiteral("ALTER TABLE event_racer_table RENAME TO race_racer_table;")},
                        QStringLiteral("Database upgrade failed, can not rename event_table"),
                        versionTableTo(14));
         }},
        {15, [&] { step15(); }},
        {16,
         [&] {
             simpleStep(16,
                        {QStringLiteral("CREATE INDEX index_name ON theme_table (name);")},
                        QStringLiteral("Database upgrade failed, can not create theme index"),
                        versionTableTo(16));
         }},
        {17,
         [&] {
             simpleStep(17,
                        {addColumn("racer_table", "hidden BOOLEAN DEFAULT 0"),
                         QStringLiteral("UPDATE racer_table SET hidden = 0;")},
                        QStringLiteral("Database upgrade failed, can not add racer hidden column"),
                        versionTableTo(17));
         }},
        {18,
         [&] {
             simpleStep(18,
                        {addColumn("racer_table", "color VARCHAR DEFAULT '184,184,184'"),
                         QStringLiteral("UPDATE racer_table SET color = '184,184,184';")},
                        QStringLiteral("Database upgrade failed, can not add racer color column"),
                        versionTableTo(18));
         }},
        {19,
         [&] {
             simpleStep(19,
                        {QStringLiteral("CREATE TABLE preferences_table (id INTEGER PRIMARY KEY, name VARCHAR, "
                                        "value VARCHAR, UNIQUE(name));")},
                        QStringLiteral("Database upgrade failed, can not add preferences table"),
                        versionTableTo(19));
         }},
        {20,
         [&] {
             simpleStep(20,
                        {addColumn("theme_table", "version INTEGER"),
                         addColumn("theme_table", "topic_Button BLOB"),
                         addColumn("theme_table", "topic_Mask BLOB"),
                         addColumn("theme_table", "navigation_Button BLOB"),
                         addColumn("theme_table", "navigation_Mask BLOB"),
                         addColumn("theme_table", "navigation_MouseOver BLOB"),
                         addColumn("theme_table", "topicText VARCHAR"),
                         addColumn("theme_table", "topicOffsetX INTEGER"),
                         addColumn("theme_table", "topicOffsetY INTEGER"),
                         addColumn("theme_table", "navigationText VARCHAR"),
                         addColumn("theme_table", "navigationOffsetX INTEGER"),
                         addColumn("theme_table", "navigationOffsetY INTEGER"),
                         QStringLiteral("UPDATE theme_table SET version = 1;")},
                        QStringLiteral("Database upgrade failed, can not add theme fields"),
                        versionTableTo(20));
         }},
        {21, [&] { step21(); }},
        {22,
         [&] {
             simpleStep(22,
                        {QStringLiteral("UPDATE theme_table SET name = 'Brenmoor' WHERE name = 'default';")},
                        QStringLiteral("Database upgrade failed, can not name the default theme Brenmoor"),
                        versionTableTo(22));
         }},
        {23,
         [&] {
             simpleStep(23,
                        {QStringLiteral("CREATE TABLE event_table (event_id INTEGER PRIMARY KEY, name VARCHAR, "
                                        "open BOOLEAN, qSortingMethod INTEGER, qNumOfDrivers INTEGER, "
                                        "qRaceProfile VARCHAR, qRounds INTEGER, mNumOfDrivers INTEGER, "
                                        "mRaceProfile VARCHAR, mBumpUps INTEGER, unique(name));")},
                        QStringLiteral("Database upgrade failed, could not create event management table"),
                        versionTableTo(23));
         }},
        {24,
         [&] {
             simpleStep(24,
                        {QStringLiteral("CREATE TABLE event_items (id INTEGER PRIMARY KEY, parent_id INTEGER, "
                                        "event_id INTEGER, name VARCHAR, type INTEGER, value INTEGER, "
                                        "status INTEGER);")},
                        QStringLiteral("Database upgrade failed, could not create event item table"),
                        versionTableTo(24));
         }},
        {25,
         [&] {
             simpleStep(25,
                        {QStringLiteral("CREATE TABLE event_racer_table (id INTEGER PRIMARY KEY, racer_id INTEGER, "
                                        "event_id INTEGER);")},
                        QStringLiteral("Database upgrade failed, could not create event racer table"),
                        versionTableTo(25));
         }},
    };
    // The current version is read once: a step that fails stays behind once a later one lands.
    for (const auto& [version, step] : steps) {
        if (current < version) {
            step();
        }
    }
    m_db.commit();
}

} // namespace

void GM_SetInitialThemeCreator(std::function<void()> creator)
{
    s_initialThemeCreator = std::move(creator);
}

void GM_CreateDatabaseAndTables()
{
    GM_LogToSplash(QStringLiteral("Creating Database"));
    if (!G_Database) {
        return;
    }
    Database& db = *G_Database;
    DatabaseRecord record;
    if (!db.createDatabaseFile()) {
        GM_MsgBox(QStringLiteral("Error, could not create database file.  Perhaps no 'File'"));
        return;
    }
    if (!db.isConnected()) {
        GM_MsgBox(QStringLiteral("Error Creating Database.  File could not be linked!"));
        return;
    }
    for (const TableStatement& table : kBaseSchema) {
        db.sqlExecute(QString::fromLatin1(table.sql));
        if (db.error()) {
            GM_MsgBox(QString::fromLatin1(table.messagePrefix) + db.errorMessage());
        }
    }
    record.integerColumn(QStringLiteral("version"), 6);
    db.insertRecord(QStringLiteral("dbinfo"), record);
    db.commit();
}

void GM_UpgradeDatabase()
{
    if (!G_Database) {
        GM_LogToSplash(QStringLiteral("Upgrading Database"));
        return;
    }
    Upgrade(*G_Database).run();
}
