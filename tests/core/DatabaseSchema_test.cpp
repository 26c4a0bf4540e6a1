/*
 * Tests how the database file is created, upgraded and opened at start-up. DatabaseSchemaTest
 * drives GM_CreateDatabaseAndTables and GM_UpgradeDatabase in a temporary program folder,
 * recording splash texts and counting theme installs. It checks the version rows each step writes,
 * that a failed step stops the upgrade and the next start resumes there, and that a pre-version
 * file upgrades to the same schema as a new one. OpenDatabase drives GM_OpenDatabase over missing,
 * empty, damaged, logged, locked, unwritable, newer or special files, checking what is kept aside
 * and which notice is shown. Some tests fork children, trace them, need the superuser or call
 * sqlite3.
 */
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <tuple>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DamagedDatabase.h"
#include "LogRecorder.h"
#include "QtPrinters.h"
#include "RecoverySteps.h"
#include "SchemaDatabase.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"

namespace {

/// The rows of a query as "a|b|c" texts.
QStringList versions(Database& db)
{
    // Every version row of dbinfo in id order, so each applied step shows once, in the order it
    // ran.
    return selectRows(db, "SELECT version FROM dbinfo ORDER BY id;");
}

/// A file's bytes; "<missing>" when it cannot be read.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as "<missing>". A comparison with real bytes then fails
    // instead of matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// An inclusive range as text: versionRange(6, 9) gives "6", "7", "8", "9". The list is empty when
// from is greater than to.
QStringList versionRange(int from, int to)
{
    QStringList out;
    for (int v = from; v <= to; ++v) {
        out.append(QString::number(v));
    }
    return out;
}

QStringList columnNames(Database& db, const QString& table)
{
    QStringList out;
    for (const QString& row : selectRows(db, QStringLiteral("PRAGMA table_info(%1);").arg(table))) {
        // Section 1 of a table_info row is the column name.
        out.append(row.section(QLatin1Char('|'), 1, 1));
    }
    return out;
}

bool hasTable(Database& db, const QString& table)
{
    // True when sqlite_master lists a table of exactly that name.
    return !selectRows(db,
                       QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='%1';").arg(table))
                .isEmpty();
}

/// Every table's columns (name, declared type, not-null, default, key) and its indexes, read
/// from the file through a connection of its own.
QMap<QString, QStringList> schemaOf(const QString& file)
{
    Database db;
    db.setDatabaseFile(file);
    EXPECT_TRUE(db.connect()) << file.toStdString();
    QMap<QString, QStringList> schema;
    for (const QString& table : selectRows(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;")) {
        QStringList& entry = schema[table];
        for (QString column : selectRows(db, QStringLiteral("PRAGMA table_info(%1);").arg(table))) {
            // dbinfo.version is VARCHAR in a new file and INTEGER after the rebuild path.
            if (table == "dbinfo" && column.section('|', 1, 1) == "version") {
                // The type is replaced by "*", keeping cid and name before it and not-null,
                // default and key after it, so both paths compare equal.
                column = column.section('|', 0, 1) + "|*|" + column.section('|', 3);
            }
            entry.append(column);
        }
        for (const QString& index : selectRows(db, QStringLiteral("PRAGMA index_list(%1);").arg(table))) {
            // An index_list row reads seq|name|unique|...; sections 1 to 2 give "name|unique", and
            // index_info adds the indexed columns.
            const QString name = index.section('|', 1, 1);
            entry.append("index " + index.section('|', 1, 2) + " on " +
                         selectRows(db, QStringLiteral("PRAGMA index_info(%1);").arg(name)).join(','));
        }
    }
    return schema;
}

/// A file from before schema version 1: no dbinfo, a thirteen-column racer table with unique
/// transponder codes, and the other tables of that time.
void writeOldLayout(Database& db)
{
    // kOldLayoutTables holds the CREATE statements of the old layout. The racers "none" and "None"
    // differ only in case, and the upgrade keeps only the second.
    db.sqlExecute(QString::fromLatin1(kOldLayoutTables));
    ASSERT_FALSE(db.error()) << db.errorMessage().toStdString();
    // The make with id 5 is the one a later step hangs its models on. The two laps go on to
    // laps_backup_table.
    db.sqlExecute("INSERT INTO racer_table (racer_id, name, uid, make) VALUES (1, 'Anna', '101', 'Tamiya'),"
                  "(2, 'none', '102', ''), (3, 'None', '103', ''), (4, 'Ben', '104', 'Kyosho');"
                  "INSERT INTO event_table (event_id, event_name) VALUES (1, 'Club night');"
                  "INSERT INTO laps_table (event_id, racer_id, lap_number, lap_time, lag_time, time_at_lap) VALUES "
                  "(1, 1, 1, 12.5, 0, 12.5), (1, 1, 2, 25.25, 0, 12.75);"
                  "INSERT INTO lu_make (make_id, make) VALUES (5, 'Lamborghini');");
    ASSERT_FALSE(db.error()) << db.errorMessage().toStdString();
    // Committed, so GM_UpgradeDatabase finds these rows on disk with no transaction open.
    db.commit();
}

class DatabaseSchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every splash text is recorded, so a test can check that creating and upgrading are each
        // announced once.
        GM_SetSplashLogger([this](const QString& text) { progress.append(text); });
        // Counts installs of the built-in theme, so a test can show it is installed only once over
        // repeated upgrades. The row it writes is named "default".
        GM_SetInitialThemeCreator([this] {
            ++themeInstalls;
            // Stands for the built-in theme: the row step 22 renames.
            DatabaseRecord record;
            record.column("name", "default");
            G_Database->insertRecord("theme_table", record);
            G_Database->commit();
        });
    }

    void TearDown() override
    {
        // Clears both hooks before the fixture goes, since their lambdas capture this. Then
        // restores the global.
        GM_SetInitialThemeCreator(nullptr);
        GM_SetSplashLogger(nullptr);
        G_Database = m_previous;
    }

    /// A new file made by GM_CreateDatabaseAndTables, installed as G_Database.
    std::unique_ptr<Database> createNew(const QString& name)
    {
        // The caller owns the returned database and G_Database points into it, so it must live as
        // long as the global is used.
        auto db = std::make_unique<Database>();
        db->setDatabaseFile(folder.filePath(name));
        G_Database = db.get();
        GM_CreateDatabaseAndTables();
        return db;
    }

    /// A database in use for a while: the base schema and 20,000 laps, closed.
    bool createWithLaps(const QString& name)
    {
        auto db = createNew(name);
        // A failure in storeLaps returns false, so the caller's ASSERT_TRUE stops the test.
        if (!storeLaps(*db)) {
            return false;
        }
        // Closed, so the next opening finds the file as a finished session left it.
        db->close();
        return true;
    }

    /// An existing file, connected and installed as G_Database.
    std::unique_ptr<Database> open(const QString& name, bool create = false)
    {
        auto db = std::make_unique<Database>();
        db->setDatabaseFile(folder.filePath(name));
        // With create set, a new file is made; otherwise the file must exist. A failure is
        // recorded, but the database is returned and installed all the same.
        EXPECT_TRUE(create ? db->createDatabaseFile() : db->connect());
        G_Database = db.get();
        return db;
    }

    TempProgramFolder folder;
    RecordingNotifier notes;
    QStringList progress;
    int themeInstalls = 0;

private:
    Database* m_previous = G_Database;
};

TEST_F(DatabaseSchemaTest, NewFileHoldsTheBaseSchemaStampedSix)
{
    auto db = createNew("BrenmoorDB");
    // Creating alone announces "Creating Database" and stamps version 6 in one row.
    EXPECT_EQ(progress, QStringList{"Creating Database"});
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(selectRows(*db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"),
              QStringList({"dbinfo",
                           "event_racer_table",
                           "event_table",
                           "laps_backup_table",
                           "laps_table",
                           "lu_make",
                           "lu_model",
                           "lu_style",
                           "raceprofile_table",
                           "racer_table",
                           "summary_table"}));
    EXPECT_EQ(versions(*db), QStringList{"6"});
    // typeof shows that a new file stores its version as text, which is why later queries cast it.
    EXPECT_EQ(selectRows(*db, "SELECT typeof(version) FROM dbinfo;"), QStringList{"text"});
    // The base racer table ends with rankmethod, which the upgrade's rebuild does not keep.
    EXPECT_EQ(columnNames(*db, "racer_table").last(), "rankmethod");
    EXPECT_EQ(selectRows(*db, "SELECT count(*) FROM racer_table;"), QStringList{"0"});
}

TEST_F(DatabaseSchemaTest, CreationReportsAnExistingFileAndStops)
{
    // An existing file, even an empty one, stops creation with a notice and no schema.
    folder.writeFile("BrenmoorDB", "");
    auto db = createNew("BrenmoorDB");
    EXPECT_EQ(notes.notices, QStringList{"Error, could not create database file.  Perhaps no 'File'"});
}

TEST_F(DatabaseSchemaTest, NewFileReachesTheFinalVersionOnceAndQuietly)
{
    auto db = createNew("BrenmoorDB");
    // Cleared, so only the upgrade's own announcement is counted.
    progress.clear();
    GM_UpgradeDatabase();

    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    // One dbinfo row for each step from 6 up to the final version.
    EXPECT_EQ(versions(*db), versionRange(6, kFinalSchemaVersion));
    EXPECT_EQ(progress, QStringList{"Upgrading Database"});
    EXPECT_EQ(themeInstalls, 1);
    // The row the installer names "default" stands renamed after the upgrade.
    EXPECT_EQ(selectRows(*db, "SELECT name FROM theme_table;"), QStringList{"Brenmoor"});
    EXPECT_FALSE(db->inTransaction());

    // The base racer table's fifteenth column comes out of the rebuild as crystal.
    const QStringList racerColumns = columnNames(*db, "racer_table");
    EXPECT_EQ(racerColumns.value(14), "crystal");
    EXPECT_FALSE(racerColumns.contains("rankmethod"));
    // The make and its four models are what the upgrade itself fills in, listed in model_id order.
    EXPECT_EQ(selectRows(*db, "SELECT make FROM lu_make;"), QStringList{"Lamborghini"});
    EXPECT_EQ(selectRows(*db, "SELECT model FROM lu_model ORDER BY model_id;"),
              QStringList({"Countach", "Diablo", "Jota", "Murcielago"}));

    // Shared transponder codes and race profiles with every column work at once.
    db->sqlExecute("INSERT INTO racer_table (name, uid) VALUES ('A', '7'), ('B', '7');");
    EXPECT_FALSE(db->error()) << db->errorMessage().toStdString();
    db->sqlExecute("INSERT INTO raceprofile_table (name, racetype, numberoflaps, timelimit, minlaptime, countdown, "
                   "roundtype, timeout, lapindication, enablerankannouncement, rankinterval, autodeleteracers, "
                   "staggeredstart, rankmethod, endcountdown, endinghorn, countdowntype, rankchangeannouncement, "
                   "bestlapannouncement) VALUES ('p', 'Timed', 10, 5, 3, 10, 'Practice', 30, 'Beep', 1, 4, 0, 0, "
                   "'Total Laps', 10, 1, 'Standard', 'Lead Change', 'Personal');");
    EXPECT_FALSE(db->error()) << db->errorMessage().toStdString();
    // Rolled back, so the second run below sees the tables exactly as the upgrade left them.
    db->rollback();

    // A second start runs no step.
    GM_UpgradeDatabase();
    EXPECT_EQ(versions(*db), versionRange(6, kFinalSchemaVersion));
    // A second run neither adds version rows nor installs the theme again.
    EXPECT_EQ(themeInstalls, 1);
    EXPECT_TRUE(notes.notices.isEmpty());
}

TEST_F(DatabaseSchemaTest, OldFileIsRebuiltThenUpgradedToTheSameSchemaAsANewOne)
{
    // create set: an empty file is made so the old layout can be written into it.
    auto db = open("old", true);
    writeOldLayout(*db);

    // One start takes it all the way: the preferences and the theme are read in that start.
    GM_UpgradeDatabase();
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    // The rebuild writes version 1, then each step from 2 to the final version lands, all in one
    // run.
    EXPECT_EQ(versions(*db), QStringList{"1"} + versionRange(2, kFinalSchemaVersion));
    EXPECT_FALSE(db->inTransaction());
    // The racer rebuild's temporary table is gone, and the tables of the later steps exist.
    EXPECT_FALSE(hasTable(*db, "racer_table_temp"));
    EXPECT_TRUE(hasTable(*db, "preferences_table"));
    EXPECT_EQ(themeInstalls, 1);

    GM_UpgradeDatabase();
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    EXPECT_EQ(versions(*db), QStringList{"1"} + versionRange(2, kFinalSchemaVersion));
    EXPECT_EQ(themeInstalls, 1);

    // Racers survive both rebuilds, enabled, shown and grey; only the exact name "none" goes.
    EXPECT_EQ(
        selectRows(*db, "SELECT racer_id, name, uid, make, enabled, hidden, color FROM racer_table ORDER BY racer_id;"),
        QStringList(
            {"1|Anna|101|Tamiya|1|0|184,184,184", "3|None|103||1|0|184,184,184", "4|Ben|104|Kyosho|1|0|184,184,184"}));
    // The laps of the old laps_table are now in laps_backup_table, with their times.
    EXPECT_EQ(selectRows(*db, "SELECT lap_number, lap_time, time_at_lap FROM laps_backup_table ORDER BY id;"),
              QStringList({"1|12.5|12.5", "2|25.25|12.75"}));
    // The old event_table's race row is now in race_table.
    EXPECT_EQ(selectRows(*db, "SELECT event_name FROM race_table;"), QStringList{"Club night"});
    // The make existed: its models join it.
    EXPECT_EQ(selectRows(*db, "SELECT DISTINCT fk_make_id FROM lu_model;"), QStringList{"5"});
    EXPECT_EQ(selectRows(*db, "SELECT name FROM theme_table;"), QStringList{"Brenmoor"});
    // The old file is closed before a new one is made, so schemaOf reads each file through its own
    // connection.
    db.reset();

    auto fresh = createNew("BrenmoorDB");
    GM_UpgradeDatabase();
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    fresh.reset();

    // Both schemas are read with the version column's type masked, since it differs between the
    // two paths.
    const auto upgraded = schemaOf(folder.filePath("old"));
    const auto created = schemaOf(folder.filePath("BrenmoorDB"));
    EXPECT_EQ(created.keys(),
              QStringList({"dbinfo",
                           "event_items",
                           "event_racer_table",
                           "event_table",
                           "laps_backup_table",
                           "laps_table",
                           "lu_make",
                           "lu_model",
                           "lu_style",
                           "preferences_table",
                           "race_racer_table",
                           "race_table",
                           "raceprofile_table",
                           "racer_table",
                           "summary_table",
                           "theme_table"}));
    EXPECT_EQ(created["theme_table"].size(), 68 + 2);
    EXPECT_EQ(created["racer_table"].size(), 19);
    for (const QString& table : created.keys()) {
        // Compared as joined text per table, so a failure prints the whole difference for that
        // table.
        EXPECT_EQ(upgraded.value(table).join('\n').toStdString(), created.value(table).join('\n').toStdString())
            << table.toStdString();
    }
    // No table beyond those of a new file is left over from the old layout.
    EXPECT_EQ(upgraded.keys(), created.keys());
}

TEST_F(DatabaseSchemaTest, VersionsStoredAsTextCompareAsNumbers)
{
    auto db = createNew("BrenmoorDB");
    GM_UpgradeDatabase();
    const QString last = QString::number(kFinalSchemaVersion);
    // Version 7 is missing and the values are text. Compared as text, "10" would sort below "9";
    // compared as numbers, the highest is the final version, so no step runs.
    db->sqlExecute("DELETE FROM dbinfo; INSERT INTO dbinfo (version) VALUES ('6'), ('8'), ('9'), ('10'), (?);", {last});
    db->commit();
    GM_UpgradeDatabase();
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    // The rows stay exactly as written, since no step ran and none was added.
    EXPECT_EQ(versions(*db), QStringList({"6", "8", "9", "10", last}));
}

TEST_F(DatabaseSchemaTest, EmptyVersionTableRunsEveryStep)
{
    auto db = open("old", true);
    writeOldLayout(*db);
    // A version table as the rebuild leaves it, with no row yet.
    db->sqlExecute("ALTER TABLE racer_table ADD name_pronounce VARCHAR;"
                   "CREATE TABLE dbinfo (id INTEGER PRIMARY KEY, version INTEGER);");
    db->commit();
    GM_UpgradeDatabase();
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    // Every step from 2 to the final version lands and stamps its row, with no notice.
    EXPECT_EQ(versions(*db), versionRange(2, kFinalSchemaVersion));
}

TEST_F(DatabaseSchemaTest, AFailedStepStopsTheUpgradeAndTheNextStartResumesThere)
{
    auto db = createNew("BrenmoorDB");
    // The trigger refuses the dbinfo row for version 16 with the message "disk full", so step 16
    // fails at its version row after its other work.
    db->sqlExecute("INSERT INTO racer_table (name, uid) VALUES ('Anna', '1'), ('Ben', '2');"
                   "CREATE TRIGGER refuse16 BEFORE INSERT ON dbinfo WHEN CAST(NEW.version AS INTEGER) = 16 "
                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    db->commit();

    // GM_UpgradeDatabase returns false at the first step that fails.
    EXPECT_FALSE(GM_UpgradeDatabase());
    // Step 16 lands neither its index nor its row, and no later step runs: a later version row
    // would pass over it for good.
    ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
    EXPECT_TRUE(notes.notices[0].startsWith(
        "Error updating database version table to version 16 (disk full). The database file \"" +
        QDir::toNativeSeparators(db->databaseFile()) +
        "\" stays at version 15, as its last complete upgrade step left it, and the next start goes on from there. "))
        << notes.notices[0].toStdString();
    EXPECT_TRUE(notes.notices[0].endsWith(" Brenmoor Racing ends now.")) << notes.notices[0].toStdString();
    EXPECT_EQ(versions(*db), versionRange(6, 15));
    EXPECT_TRUE(
        selectRows(*db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'index_name';").isEmpty());
    // preferences_table belongs to a later step, which did not run.
    EXPECT_FALSE(hasTable(*db, "preferences_table"));
    EXPECT_FALSE(db->inTransaction());

    // With the trigger dropped, the next run resumes at step 16 and returns true.
    db->sqlExecute("DROP TRIGGER refuse16;");
    db->commit();
    notes.notices.clear();
    EXPECT_TRUE(GM_UpgradeDatabase());
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    EXPECT_EQ(versions(*db), versionRange(6, kFinalSchemaVersion));
    EXPECT_TRUE(hasTable(*db, "preferences_table"));
    // The racers inserted before the failure are kept through both runs.
    EXPECT_EQ(selectRows(*db, "SELECT name FROM racer_table ORDER BY racer_id;"), QStringList({"Anna", "Ben"}));
    // The theme was installed in the first run, before step 16 failed, and is not installed again.
    EXPECT_EQ(themeInstalls, 1);
}

TEST_F(DatabaseSchemaTest, TheBuiltInThemeAndItsVersionRowLandTogether)
{
    auto db = createNew("BrenmoorDB");
    // The installer commits its row on its own, then fails, as a program killed or a disk
    // filled half-way through the theme would.
    GM_SetInitialThemeCreator([] {
        DatabaseRecord record;
        record.column("name", "default");
        G_Database->insertRecord("theme_table", record);
        G_Database->commit();
        throw std::runtime_error("theme file could not be read");
    });
    // The installer's exception passes out of GM_UpgradeDatabase unchanged.
    EXPECT_THROW(GM_UpgradeDatabase(), std::runtime_error);
    EXPECT_FALSE(db->inTransaction());
    // The versions stop at 10, and theme_table is gone even though the installer committed a row.
    // The theme's table, its row and its version row land together or not at all.
    EXPECT_EQ(versions(*db), versionRange(6, 10));
    EXPECT_FALSE(hasTable(*db, "theme_table"));

    // An installer that stores nothing (its file is missing) has said why, once: every step
    // still lands, so the session has its racer and settings tables.
    GM_SetInitialThemeCreator([] { GM_MsgBox("Error opening default theme file"); });
    GM_UpgradeDatabase();
    // Only the installer's own notice is shown; the upgrade adds none for the empty theme table.
    EXPECT_EQ(notes.notices, QStringList{"Error opening default theme file"});
    EXPECT_EQ(versions(*db), versionRange(6, kFinalSchemaVersion));
    EXPECT_TRUE(hasTable(*db, "preferences_table"));
    // The table exists and is empty, since the installer stored nothing.
    EXPECT_EQ(selectRows(*db, "SELECT count(*) FROM theme_table;"), QStringList{"0"});
    EXPECT_FALSE(db->inTransaction());

    // A later start finds the theme missing (not a step) and installs it under its built-in
    // name once its file is back.
    notes.notices.clear();
    GM_SetInitialThemeCreator([] {
        DatabaseRecord record;
        record.column("name", "default");
        G_Database->insertRecord("theme_table", record);
        G_Database->commit();
    });
    GM_UpgradeDatabase();
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    EXPECT_EQ(versions(*db), versionRange(6, kFinalSchemaVersion));
    // The installer's "default" row is renamed, and no version row is added for it.
    EXPECT_EQ(selectRows(*db, "SELECT name FROM theme_table;"), QStringList{"Brenmoor"});
    EXPECT_FALSE(db->inTransaction());

    // Once there, it is left alone.
    GM_UpgradeDatabase();
    EXPECT_EQ(selectRows(*db, "SELECT name FROM theme_table;"), QStringList{"Brenmoor"});
}

TEST_F(DatabaseSchemaTest, RefusedVersionRowRollsTheRacerRebuildBack)
{
    auto db = createNew("BrenmoorDB");
    // The rankmethod values show whether the table comes back with its data. The trigger refuses
    // version 15, the racer rebuild's row, after the rebuild has copied the racers.
    db->sqlExecute("INSERT INTO racer_table (name, uid, rankmethod) VALUES ('Anna', '1', 'FM'), ('Ben', '2', '');"
                   "CREATE TRIGGER refuse15 BEFORE INSERT ON dbinfo WHEN CAST(NEW.version AS INTEGER) = 15 "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ASSERT_FALSE(db->error()) << db->errorMessage().toStdString();
    db->commit();

    EXPECT_FALSE(GM_UpgradeDatabase());
    ASSERT_EQ(notes.notices.size(), 1);
    EXPECT_TRUE(notes.notices[0].startsWith("Error updating database version table to version 15 (refused). "))
        << notes.notices[0].toStdString();
    // The versions end at 14, so nothing of step 15 stays.
    EXPECT_EQ(versions(*db), versionRange(6, 14));
    // The table is back as it was before the step, with its racers, and nothing is left in the
    // temporary table.
    EXPECT_FALSE(hasTable(*db, "racer_table_temp"));
    const QStringList columns = columnNames(*db, "racer_table");
    // Column 15 is still rankmethod, and the email column of the rebuilt table is not there.
    EXPECT_EQ(columns.value(14), "rankmethod");
    EXPECT_FALSE(columns.contains("email"));
    EXPECT_EQ(selectRows(*db, "SELECT name, rankmethod FROM racer_table ORDER BY racer_id;"),
              QStringList({"Anna|FM", "Ben|"}));
    // '1' is Anna's code, and the unique constraint of the old layout refuses a second racer with
    // it.
    db->sqlExecute("INSERT INTO racer_table (name, uid) VALUES ('Cleo', '1');");
    EXPECT_TRUE(db->error()) << "the unique transponder code of the old layout is back";
}

TEST_F(DatabaseSchemaTest, RebuildThatCannotCopyLeavesTheOldTableAndRetriesCleanly)
{
    auto db = open("old", true);
    // A three-column racer table cannot be copied into the thirteen-column temporary table, so the
    // rebuild fails at its copy.
    db->sqlExecute("CREATE TABLE racer_table (racer_id INTEGER PRIMARY KEY, name VARCHAR, uid VARCHAR);"
                   "INSERT INTO racer_table (name, uid) VALUES ('Anna', '1');");
    db->commit();

    // Two runs give the same notice, since the first run left nothing behind that could change the
    // second.
    EXPECT_FALSE(GM_UpgradeDatabase());
    EXPECT_FALSE(GM_UpgradeDatabase());
    ASSERT_EQ(notes.notices.size(), 2);
    EXPECT_EQ(notes.notices[0], notes.notices[1]);
    EXPECT_TRUE(notes.notices[0].startsWith("Copy of racer table failed (table racer_table_temp has 13 columns but 3 "
                                            "values were supplied). The database file \"" +
                                            QDir::toNativeSeparators(db->databaseFile()) + "\" stays as it was found"))
        << notes.notices[0].toStdString();
    // No temporary table, no dbinfo, and the racer row untouched: the file stays as it was found.
    EXPECT_FALSE(hasTable(*db, "racer_table_temp"));
    EXPECT_FALSE(hasTable(*db, "dbinfo"));
    EXPECT_EQ(selectRows(*db, "SELECT name FROM racer_table;"), QStringList{"Anna"});
}

TEST_F(DatabaseSchemaTest, UnconnectedDatabaseReportsAndReturns)
{
    Database db;
    db.setDatabaseFile(folder.filePath("missing"));
    G_Database = &db;
    // The database is never connected. The first statement of the upgrade, on racer_table_temp,
    // fails, and the error is shown with that table's name.
    GM_UpgradeDatabase();
    ASSERT_EQ(notes.notices.size(), 1);
    EXPECT_TRUE(notes.notices[0].startsWith("Database Error (racer_table_temp):")) << notes.notices[0].toStdString();
}

/// What start-up finds beside the program, and what it makes of it.
class OpenDatabase : public DatabaseSchemaTest
{
protected:
    // Closes whatever GM_OpenDatabase left in G_Database before the base fixture restores the
    // global.
    void TearDown() override
    {
        if (G_Database) {
            G_Database->close();
        }
        DatabaseSchemaTest::TearDown();
    }

    /// The files beside the program whose names start with "BrenmoorDB".
    QStringList databaseFiles() const
    {
        // Sorted by name: '-' sorts before '.', so the order is BrenmoorDB, then any "-damaged-"
        // copy, then BrenmoorDB.check.
        return QDir(folder.path()).entryList({"BrenmoorDB*"}, QDir::Files, QDir::Name);
    }

    QByteArray bytesOf(const QString& name) const
    {
        return fileBytes(folder.filePath(name));
    }

    /// The files beside the program that hold exactly `bytes`.
    QStringList filesHolding(const QByteArray& bytes) const
    {
        QStringList holding;
        for (const QString& name : databaseFiles()) {
            if (bytesOf(name) == bytes) {
                holding.append(name);
            }
        }
        return holding;
    }

    /// A writer in WAL mode that dies after its commit: racer Anna is only in the log.
    void writeRacerIntoTheLogAndDie()
    {
        // Forked so the writer can end with _exit, which runs no destructor and no close, leaving
        // its commit only in the -wal file.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Database writer;
            writer.setDatabaseFile(folder.filePath("BrenmoorDB"));
            if (!writer.connect()) {
                // Exit codes: 2 for a failed connection, 3 for a failed write, 0 when the row is
                // committed.
                _exit(2);
            }
            writer.sqlExecute("PRAGMA journal_mode=WAL;");
            writer.sqlExecute("INSERT INTO racer_table (name, uid) VALUES ('Anna', '101');");
            writer.commit();
            _exit(writer.error() ? 3 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // A non-empty log shows the commit was never checkpointed into the main file.
        ASSERT_TRUE(QFileInfo(folder.filePath("BrenmoorDB-wal")).size() > 0);
    }

    /// Opens the database as another user, which must be refused with one notice that leaves
    /// every file as it was; the notice.
    QString refusedAsOtherUser();
};

/// How a start stopped at its first rename went.
enum class StoppedStart
{
    /// Killed right after its first rename.
    Killed,
    /// Ran to its end without renaming a file.
    RenamedNothing,
    /// The child could not be traced here.
    NotTraced,
};

/// Runs a start after an unclean end in a child process that is killed right after the first
/// file it renames, as a power cut during the start would.
StoppedStart startKilledAfterItsFirstRename()
{
#if defined(__x86_64__)
    // Works only on x86-64, where the syscall numbers and the registers read below apply.
    const pid_t child = fork();
    if (child < 0) {
        return StoppedStart::NotTraced;
    }
    if (child == 0) {
        // The child asks to be traced and stops itself, so the parent can set its options before
        // GM_OpenDatabase runs.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(4);
        }
        raise(SIGSTOP);
        // true: the start treats the last session as having ended uncleanly.
        GM_OpenDatabase(true);
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        return StoppedStart::NotTraced;
    }
    // TRACESYSGOOD marks syscall stops as SIGTRAP|0x80, and EXITKILL kills the child if this
    // process dies first.
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int signal = 0;
    for (;;) {
        // Resumes the child to its next syscall entry or exit, handing on any signal held from the
        // last stop.
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(intptr_t(signal))) != 0 ||
            waitpid(child, &status, 0) != child) {
            return StoppedStart::NotTraced;
        }
        if (!WIFSTOPPED(status)) {
            // The child ended without being stopped on a successful rename.
            return StoppedStart::RenamedNothing;
        }
        signal = 0;
        // Any other stop is a real signal. It is delivered on the next resume and not traced.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        user_regs_struct regs{};
        ptrace(PTRACE_GETREGS, child, nullptr, &regs);
        // orig_rax holds the syscall number at both entry and exit. rename, renameat and renameat2
        // all count.
        const bool rename =
            regs.orig_rax == SYS_rename || regs.orig_rax == SYS_renameat || regs.orig_rax == SYS_renameat2;
        // At the syscall's exit its result has replaced -ENOSYS.
        if (rename && regs.rax == 0) {
            // Killed right after the first successful rename, before the start can move anything
            // else.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return StoppedStart::Killed;
        }
    }
#else
    return StoppedStart::NotTraced;
#endif
}

TEST_F(OpenDatabase, AMissingOrEmptyFileGetsTheBaseSchemaQuietly)
{
    for (const bool emptyFile : {false, true}) {
        QFile::remove(folder.filePath("BrenmoorDB"));
        if (emptyFile) {
            // Left by a first start killed before its schema was committed.
            folder.writeFile("BrenmoorDB", "");
        }
        progress.clear();
        ASSERT_TRUE(GM_OpenDatabase());
        EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
        // Each run announces the creation once.
        EXPECT_EQ(progress, QStringList{"Creating Database"});
        EXPECT_EQ(versions(*G_Database), QStringList{"6"});
        // An empty file is replaced in place. No copy of it is kept aside.
        EXPECT_EQ(databaseFiles(), QStringList{"BrenmoorDB"});
        G_Database->close();
    }
}

TEST_F(OpenDatabase, AFileThatIsNoDatabaseIsKeptAsideAndANewOneMade)
{
    // A real database whose header is overwritten, and a file that never was one.
    {
        Database damaged;
        damaged.setDatabaseFile(folder.filePath("BrenmoorDB"));
        ASSERT_TRUE(damaged.createDatabaseFile());
        damaged.sqlExecute("CREATE TABLE racer_table (name VARCHAR); INSERT INTO racer_table VALUES ('Anna');");
        damaged.commit();
    }
    QFile header(folder.filePath("BrenmoorDB"));
    ASSERT_TRUE(header.open(QIODevice::ReadWrite));
    // Sixteen bytes of 'x' overwrite the start of the header, so the file no longer reads as a
    // database.
    header.write(QByteArray(16, 'x'));
    header.close();

    // Two contents: the database with its header overwritten, and 4096 bytes that never were a
    // database.
    for (const QByteArray& content : {bytesOf("BrenmoorDB"), QByteArray(4096, 'x')}) {
        for (const QString& name : databaseFiles()) {
            QFile::remove(folder.filePath(name));
        }
        folder.writeFile("BrenmoorDB", content);
        notes.notices.clear();

        ASSERT_TRUE(GM_OpenDatabase());
        const QStringList files = databaseFiles();
        ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
        // Sorted by name, files[0] is the new BrenmoorDB and files[1] the copy kept aside.
        const QString kept = files[1];
        // The kept name is "-damaged-" followed by eight digits, a dash and six digits.
        EXPECT_TRUE(QRegularExpression("^BrenmoorDB-damaged-\\d{8}-\\d{6}$").match(kept).hasMatch())
            << kept.toStdString();
        // The copy holds exactly the bytes that were found.
        EXPECT_EQ(bytesOf(kept), content);

        ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
        const QString& notice = notes.notices[0];
        EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(folder.filePath("BrenmoorDB")))) << notice.toStdString();
        EXPECT_TRUE(notice.contains(kept)) << notice.toStdString();
        EXPECT_TRUE(notice.contains("new, empty database")) << notice.toStdString();
        EXPECT_EQ(versions(*G_Database), QStringList{"6"});
        G_Database->close();
    }
}

TEST_F(OpenDatabase, DamagedPagesAreFoundAfterAnUncleanEndOrOnceASessionHasMetThem)
{
    // Damage is found either by the check after an unclean end, or on a normal start once the last
    // session has met it.
    for (const bool uncleanEnd : {true, false}) {
        SCOPED_TRACE(uncleanEnd ? "after an unclean end" : "after a session that met the damage");
        for (const QString& name : databaseFiles()) {
            QFile::remove(folder.filePath(name));
        }
        // A database in use for a while: the base schema and many laps, then pages of the laps
        // damaged. The file still opens and its schema reads.
        ASSERT_TRUE(createWithLaps("BrenmoorDB"));
        ASSERT_TRUE(damageTablePages(folder.filePath("BrenmoorDB"), "laps_table"));
        const QByteArray damaged = bytesOf("BrenmoorDB");
        notes.notices.clear();

        if (!uncleanEnd) {
            // A normal start reads no more than the schema: the file is used as it is, until a
            // read meets the damage, which is remembered beside the file.
            ASSERT_TRUE(GM_OpenDatabase());
            EXPECT_EQ(notes.notices, QStringList());
            EXPECT_EQ(databaseFiles(), QStringList{"BrenmoorDB"});
            // A read over the damaged pages fails, and selectRows gives that failure as text
            // starting with "error".
            EXPECT_TRUE(selectRows(*G_Database, "SELECT sum(lap_time) FROM laps_table;").value(0).startsWith("error"));
            G_Database->close();
            // After the failed read, closing leaves BrenmoorDB.check, and that file makes the next
            // start check the database.
            EXPECT_EQ(databaseFiles(), (QStringList{"BrenmoorDB", "BrenmoorDB.check"}));
        }

        // With uncleanEnd false this is a normal start, which checks anyway because of the .check
        // file.
        ASSERT_TRUE(GM_OpenDatabase(uncleanEnd));
        const QStringList files = databaseFiles();
        ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
        const QString kept = files[1];
        EXPECT_TRUE(kept.startsWith("BrenmoorDB-damaged-")) << kept.toStdString();
        EXPECT_EQ(bytesOf(kept), damaged);

        ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
        const QString& notice = notes.notices[0];
        EXPECT_TRUE(notice.startsWith("The database file \"" + QDir::toNativeSeparators(folder.filePath("BrenmoorDB")) +
                                      "\" is damaged ("))
            << notice.toStdString();
        // The finding itself, not the heading of the check's report.
        EXPECT_FALSE(notice.contains("***")) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(folder.filePath(kept)))) << notice.toStdString();
        EXPECT_TRUE(notice.contains("help pages")) << notice.toStdString();
        // The new file has the base schema and no laps.
        EXPECT_EQ(versions(*G_Database), QStringList{"6"});
        EXPECT_EQ(selectRows(*G_Database, "SELECT count(*) FROM laps_table;"), QStringList{"0"});
        G_Database->close();
    }
}

TEST_F(OpenDatabase, TheNoticeOfDamageShowsTheFindingNotTheHeadingOfTheReport)
{
    ASSERT_TRUE(createWithLaps("BrenmoorDB"));
    // Swapping two child pages puts row ids out of order, which the check reports by page and
    // cell.
    ASSERT_TRUE(swapFirstChildPages(folder.filePath("BrenmoorDB"), "laps_table"));

    ASSERT_TRUE(GM_OpenDatabase(true));
    ASSERT_EQ(notes.notices.size(), 1);
    // The notice quotes the check's finding, with its page, cell and row numbers.
    EXPECT_TRUE(QRegularExpression("is damaged \\(On tree page \\d+ cell \\d+: Rowid \\d+ out of order\\)")
                    .match(notes.notices[0])
                    .hasMatch())
        << notes.notices[0].toStdString();
}

TEST_F(OpenDatabase, APageThatHoldsNoRowsIsNoDamage)
{
    {
        auto db = createNew("BrenmoorDB");
        db->sqlExecute("INSERT INTO racer_table (name, uid) VALUES ('Anna', '101');");
        db->commit();
        db->close();
    }
    // One more page at the end of the file, counted in the header, that no table uses:
    // "Page 14 is never used".
    const qint64 pageSize = 4096;
    QFile file(folder.filePath("BrenmoorDB"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.size() % pageSize, 0);
    // Offset 28 of the header holds the page count, big-endian. It must match the file length
    // before it is raised by one.
    ASSERT_TRUE(file.seek(28));
    const quint32 pages = qFromBigEndian<quint32>(file.read(4).constData());
    ASSERT_EQ(pages, file.size() / pageSize);
    char count[4];
    qToBigEndian(pages + 1, count);
    ASSERT_TRUE(file.seek(28));
    file.write(count, 4);
    ASSERT_TRUE(file.seek(file.size()));
    // The added page is all zero bytes.
    file.write(QByteArray(pageSize, '\0'));
    file.close();
    {
        Database probe;
        probe.setDatabaseFile(folder.filePath("BrenmoorDB"));
        ASSERT_TRUE(probe.connect());
        // quick_check does report the unused page.
        const QString finding = selectRows(probe, "PRAGMA quick_check;").join('\n');
        ASSERT_TRUE(finding.contains("never used")) << finding.toStdString();
    }
    ASSERT_TRUE(GM_OpenDatabase(true));
    // A page that no table uses is not treated as damage: the file stays in use with its racer.
    EXPECT_EQ(notes.notices, QStringList());
    EXPECT_EQ(databaseFiles(), QStringList{"BrenmoorDB"});
    EXPECT_EQ(selectRows(*G_Database, "SELECT name FROM racer_table;"), QStringList{"Anna"});
}

TEST_F(OpenDatabase, AnIndexThatLacksARowIsRebuiltOnceASessionHasMetItAndTheFileStaysInUse)
{
    {
        auto db = createNew("BrenmoorDB");
        db->sqlExecute("INSERT INTO racer_table (name, uid) VALUES ('Anna', '101'), ('Ben', '102'), ('Cy', '103');");
        db->commit();
        db->close();
    }
    ASSERT_TRUE(dropLastIndexEntry(folder.filePath("BrenmoorDB"), "sqlite_autoindex_racer_table_1"));
    // A session meets the damage when it deletes the racer that the index lacks; the quick
    // check sees nothing of it.
    ASSERT_TRUE(GM_OpenDatabase());
    // quick_check does not compare index entries with table rows, so it reports nothing here.
    ASSERT_EQ(selectRows(*G_Database, "PRAGMA quick_check;"), QStringList{"ok"});
    G_Database->sqlExecute("DELETE FROM racer_table WHERE name = 'Cy';");
    // The failed delete is classed as damage, and the .check file found below shows it was
    // remembered.
    ASSERT_TRUE(G_Database->errorIsDamage()) << G_Database->errorMessage().toStdString();
    G_Database->rollback();
    G_Database->close();
    ASSERT_EQ(databaseFiles(), (QStringList{"BrenmoorDB", "BrenmoorDB.check"}));

    LogRecorder log;
    ASSERT_TRUE(GM_OpenDatabase());
    EXPECT_EQ(notes.notices, QStringList());
    EXPECT_EQ(databaseFiles(), QStringList{"BrenmoorDB"});
    // The repair is logged, not shown. REINDEX rebuilds the index from the rows, so no row is
    // lost.
    EXPECT_EQ(log.s_lines.filter("database check"),
              QStringList{"The database check found \"row 3 missing from index sqlite_autoindex_racer_table_1\" "
                          "and repaired it (REINDEX); every row is kept."});
    G_Database->sqlExecute("DELETE FROM racer_table WHERE name = 'Cy';");
    // The delete that failed before now succeeds.
    EXPECT_FALSE(G_Database->error()) << G_Database->errorMessage().toStdString();
    G_Database->commit();
    // integrity_check does compare indexes with rows, and it finds nothing.
    EXPECT_EQ(selectRows(*G_Database, "PRAGMA integrity_check;"), QStringList{"ok"});
    EXPECT_EQ(selectRows(*G_Database, "SELECT name FROM racer_table ORDER BY uid;"), (QStringList{"Anna", "Ben"}));
}

TEST_F(OpenDatabase, AListOfFreePagesThatFailsWritesIsRepairedWithEveryRow)
{
    const QString file = folder.filePath("BrenmoorDB");
    for (const bool uncleanEnd : {true, false}) {
        SCOPED_TRACE(uncleanEnd ? "after an unclean end" : "after a session that met the damage");
        for (const QString& name : databaseFiles()) {
            QFile::remove(folder.filePath(name));
        }
        ASSERT_TRUE(createWithLaps("BrenmoorDB"));
        const QString sums = "SELECT count(*), sum(lap_time) FROM laps_table;";
        QStringList laps;
        {
            // The laps of deleted races leave their pages on the list of free pages.
            auto db = open("BrenmoorDB");
            // Deleting the laps of races 30 and later puts their pages on the list of free pages,
            // which breakFreeList then damages.
            db->sqlExecute("DELETE FROM laps_table WHERE event_id >= 30;");
            db->commit();
            laps = selectRows(*db, sums);
            db->close();
        }
        ASSERT_TRUE(breakFreeList(file));
        // Stores 20,000 laps in one transaction, enough to need pages from the list of free pages.
        // On the first failed insert it rolls back and returns false.
        const auto addLaps = [](Database& db) {
            DatabaseStatement lap(
                db, "INSERT INTO laps_table (event_id, racer_id, lap_number, lap_time) VALUES (?,?,?,?);");
            for (int i = 0; i < 20000; ++i) {
                if (!lap.execute({100, i % 10, i / 10, 30.0})) {
                    db.rollback();
                    return false;
                }
            }
            db.commit();
            return !db.error();
        };
        if (!uncleanEnd) {
            // A start without a reason to check uses the file: its rows read, but a race's laps
            // cannot be stored.
            ASSERT_TRUE(GM_OpenDatabase());
            // Rows on intact pages still read, but storing laps fails once the damaged list is
            // used.
            ASSERT_EQ(selectRows(*G_Database, sums), laps);
            ASSERT_FALSE(addLaps(*G_Database));
            G_Database->close();
            ASSERT_EQ(databaseFiles(), (QStringList{"BrenmoorDB", "BrenmoorDB.check"}));
        }

        LogRecorder log;
        ASSERT_TRUE(GM_OpenDatabase(uncleanEnd));
        EXPECT_EQ(notes.notices, QStringList());
        EXPECT_EQ(databaseFiles(), QStringList{"BrenmoorDB"});
        const QStringList lines = log.s_lines.filter("database check");
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        // VACUUM is the repair that is logged. The page number in the finding is not fixed by the
        // test.
        EXPECT_TRUE(QRegularExpression("^The database check found \"Main freelist: invalid page number \\d+\" and "
                                       "repaired it \\(VACUUM\\); every row is kept\\.$")
                        .match(lines[0])
                        .hasMatch())
            << lines[0].toStdString();
        // After the VACUUM the same rows remain, and new laps can be stored.
        EXPECT_EQ(selectRows(*G_Database, sums), laps);
        EXPECT_TRUE(addLaps(*G_Database)) << G_Database->errorMessage().toStdString();
        EXPECT_EQ(selectRows(*G_Database, "PRAGMA integrity_check;"), QStringList{"ok"});
        G_Database->close();
    }
}

TEST_F(OpenDatabase, AFileWhoseSchemaReadsEmptyButHoldsPagesIsKeptAsideNotTakenForAFirstStart)
{
    ASSERT_TRUE(createWithLaps("BrenmoorDB"));
    // The page that lists the tables is emptied, while the pages of data stay.
    ASSERT_TRUE(emptySchemaPage(folder.filePath("BrenmoorDB")));
    const QByteArray damaged = bytesOf("BrenmoorDB");

    // A normal start: no unclean end, no damage met before.
    ASSERT_TRUE(GM_OpenDatabase());
    const QStringList files = databaseFiles();
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    const QString kept = files[1];
    EXPECT_TRUE(kept.startsWith("BrenmoorDB-damaged-")) << kept.toStdString();
    EXPECT_TRUE(bytesOf(kept) == damaged) << "the kept file is as it was found";
    ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
    // The notice says the list of tables is empty yet the file holds pages, instead of taking the
    // file for a first start.
    EXPECT_TRUE(notes.notices[0].startsWith("The database file \"" +
                                            QDir::toNativeSeparators(folder.filePath("BrenmoorDB")) +
                                            "\" is damaged (its list of tables is empty, yet it holds "))
        << notes.notices[0].toStdString();
    // The new file has the base schema and none of the old laps.
    EXPECT_EQ(versions(*G_Database), QStringList{"6"});
    EXPECT_EQ(selectRows(*G_Database, "SELECT count(*) FROM laps_table;"), QStringList{"0"});
}

TEST_F(OpenDatabase, ADamagedFileIsKeptWithItsLogExactlyAsAKilledWriterLeftIt)
{
    ASSERT_TRUE(createWithLaps("BrenmoorDB"));
    ASSERT_TRUE(damageTablePages(folder.filePath("BrenmoorDB"), "laps_table"));
    // Anna is committed only into the -wal file beside the damaged file.
    writeRacerIntoTheLogAndDie();
    const QByteArray file = bytesOf("BrenmoorDB");
    const QByteArray log = bytesOf("BrenmoorDB-wal");

    ASSERT_TRUE(GM_OpenDatabase(true));
    ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
    const QStringList kept = QDir(folder.path()).entryList({"BrenmoorDB-damaged-*"}, QDir::Files, QDir::Name);
    // Three kept files: the database, its -shm and its -wal, which sort in that order under one
    // kept name.
    ASSERT_EQ(kept.size(), 3) << kept.join(' ').toStdString();
    EXPECT_TRUE(kept[1].endsWith("-shm") && kept[2].endsWith("-wal")) << kept.join(' ').toStdString();
    EXPECT_TRUE(bytesOf(kept[0]) == file) << "the kept file is as it was found";
    EXPECT_TRUE(bytesOf(kept[2]) == log) << "its log is kept as it was found";
    EXPECT_TRUE(notes.notices[0].contains("It is kept as \"" + QDir::toNativeSeparators(folder.filePath(kept[0])) +
                                          "\" with the log \"" + QDir::toNativeSeparators(folder.filePath(kept[2])) +
                                          "\" that was beside it"))
        << notes.notices[0].toStdString();
    // The kept pair still holds the racer of the log.
    Database keptDb;
    keptDb.setDatabaseFile(folder.filePath(kept[0]));
    ASSERT_TRUE(keptDb.connect());
    // The kept database and its kept log still give the racer that was only in the log.
    EXPECT_EQ(selectRows(keptDb, "SELECT name FROM racer_table;"), QStringList{"Anna"});
}

TEST_F(OpenDatabase, AFileThatEndedCleanlyIsKeptWithoutLogsOfTheProgramsOwnMaking)
{
    // In WAL mode, as the program leaves it: a clean end leaves no log behind.
    ASSERT_TRUE(createWithLaps("BrenmoorDB"));
    {
        // Switching to WAL and closing cleanly folds the log back in and removes it, so only
        // BrenmoorDB is left.
        auto db = open("BrenmoorDB");
        db->sqlExecute("PRAGMA journal_mode=WAL;");
        db->commit();
    }
    ASSERT_TRUE(damageTablePages(folder.filePath("BrenmoorDB"), "laps_table"));
    ASSERT_EQ(databaseFiles(), QStringList{"BrenmoorDB"});
    const QByteArray file = bytesOf("BrenmoorDB");

    ASSERT_TRUE(GM_OpenDatabase(true));
    const QStringList kept = QDir(folder.path()).entryList({"BrenmoorDB-damaged-*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    EXPECT_TRUE(bytesOf(kept[0]) == file);
    ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
    EXPECT_TRUE(notes.notices[0].contains("It is kept as \"" + QDir::toNativeSeparators(folder.filePath(kept[0])) +
                                          "\", and Brenmoor Racing starts with a new, empty database."))
        << notes.notices[0].toStdString();
    // The notice names no log, since none was kept.
    EXPECT_FALSE(notes.notices[0].contains("log")) << notes.notices[0].toStdString();
}

TEST_F(OpenDatabase, AStartStoppedWhileItKeepsADamagedFileAsideLosesNoneOfItsLog)
{
    ASSERT_TRUE(createWithLaps("BrenmoorDB"));
    ASSERT_TRUE(damageTablePages(folder.filePath("BrenmoorDB"), "laps_table"));
    writeRacerIntoTheLogAndDie();
    const QByteArray file = bytesOf("BrenmoorDB");
    const QByteArray log = bytesOf("BrenmoorDB-wal");

    const StoppedStart stopped = startKilledAfterItsFirstRename();
    // Skipped where the child cannot be traced, including on machines other than x86-64.
    if (stopped == StoppedStart::NotTraced) {
        GTEST_SKIP() << "a child process cannot be traced here";
    }
    ASSERT_EQ(stopped, StoppedStart::Killed) << "the start kept nothing aside";
    // Stopped between two moves: the file may lack its log, but no log is left without its file.
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("BrenmoorDB"))) << databaseFiles().join(' ').toStdString();
    EXPECT_EQ(filesHolding(log).size(), 1) << databaseFiles().join(' ').toStdString();

    // The next start (the killed one ended uncleanly) keeps the file aside too.
    ASSERT_TRUE(GM_OpenDatabase(true));
    EXPECT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
    // After the second start, the log's bytes and the file's bytes each sit in exactly one kept
    // file.
    const QStringList logs = filesHolding(log);
    ASSERT_EQ(logs.size(), 1) << databaseFiles().join(' ').toStdString();
    EXPECT_TRUE(logs[0].startsWith("BrenmoorDB-damaged-") && logs[0].endsWith("-wal")) << logs[0].toStdString();
    const QStringList files = filesHolding(file);
    ASSERT_EQ(files.size(), 1) << databaseFiles().join(' ').toStdString();
    EXPECT_TRUE(files[0].startsWith("BrenmoorDB-damaged-")) << files[0].toStdString();
    EXPECT_EQ(versions(*G_Database), QStringList{"6"});
}

TEST_F(OpenDatabase, ALogFoundWithoutItsFileIsKeptAsideBeforeANewFileIsMade)
{
    // Left when the file was moved or deleted while the program was closed, or cut to no bytes
    // (SQLite deletes the log of a file of no pages). A rollback journal starts with its own
    // magic number.
    const QByteArray journal = QByteArray::fromHex("d9d505f920a163d7") + QByteArray(504, '\0');

    const struct
    {
        const char* suffix;
        const char* state;
    } cases[] = {{"-wal", "missing"}, {"-journal", "missing"}, {"-wal", "empty"}};

    // Three cases: a WAL log beside a missing file, a rollback journal beside a missing file, and
    // a WAL log beside a file cut to no bytes.
    for (const auto& [suffix, state] : cases) {
        SCOPED_TRACE(std::string(suffix) + " beside a file " + state);
        for (const QString& name : databaseFiles()) {
            QFile::remove(folder.filePath(name));
        }
        notes.notices.clear();
        QByteArray log = journal;
        if (QLatin1String(suffix) == QLatin1String("-wal")) {
            // For -wal, a real log is made by a writer that dies after its commit.
            ASSERT_TRUE(createWithLaps("BrenmoorDB"));
            writeRacerIntoTheLogAndDie();
            log = bytesOf("BrenmoorDB-wal");
        } else {
            folder.writeFile(QStringLiteral("BrenmoorDB-journal"), journal);
        }
        if (QLatin1String(state) == QLatin1String("empty")) {
            ASSERT_TRUE(QFile::resize(folder.filePath("BrenmoorDB"), 0));
        } else {
            QFile::remove(folder.filePath("BrenmoorDB"));
        }

        ASSERT_TRUE(GM_OpenDatabase());
        // The log's bytes are found in exactly one file, the one kept aside.
        const QStringList kept = filesHolding(log);
        ASSERT_EQ(kept.size(), 1) << databaseFiles().join(' ').toStdString();
        // The kept log is named "BrenmoorDB-log-", then eight digits, a dash, six digits, and the
        // log's own suffix.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^BrenmoorDB-log-\\d{8}-\\d{6}") + suffix + "$")
                        .match(kept[0])
                        .hasMatch())
            << kept[0].toStdString();
        ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
        const QString native = QDir::toNativeSeparators(folder.filePath("BrenmoorDB"));
        EXPECT_EQ(notes.notices[0],
                  "The database file \"" + native + "\" is " + state + ", but its log \"" + native + suffix +
                      "\" was there. The log holds the latest changes of that file and is kept as \"" +
                      QDir::toNativeSeparators(folder.filePath(kept[0])) +
                      "\", and Brenmoor Racing starts with a new, empty database. The help pages tell what to do "
                      "with it (Other tools, \"A damaged database\").");
        // A new base-schema file is made once the log is set aside.
        EXPECT_EQ(versions(*G_Database), QStringList{"6"});
        G_Database->close();
    }
}

/// What `rows` lacks of `expected` and holds beyond it, the first few of each: empty when they are
/// the same rows in any order.
QString rowDifference(QStringList rows, QStringList expected)
{
    // Both lists are sorted, then set_difference runs each way, so duplicates count as often as
    // they occur: expected {a, a, b} against rows {a, b} leaves one a missing.
    rows.sort();
    expected.sort();
    QStringList missing;
    QStringList extra;
    std::set_difference(expected.begin(), expected.end(), rows.begin(), rows.end(), std::back_inserter(missing));
    std::set_difference(rows.begin(), rows.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    if (missing.isEmpty() && extra.isEmpty()) {
        return QString();
    }
    // Lists at most five of each.
    return QString("%1 missing (%2), %3 extra (%4)")
        .arg(missing.size())
        .arg(missing.mid(0, 5).join(", "))
        .arg(extra.size())
        .arg(extra.mid(0, 5).join(", "));
}

TEST_F(OpenDatabase, TheHelpPagesStepsGiveBackEveryRacerAndRaceOnAReadablePage)
{
    // The test needs a sqlite3 program on the path and fails without one.
    ASSERT_FALSE(QStandardPaths::findExecutable("sqlite3").isEmpty())
        << "the sqlite3 program the help page names (scripts/deps.sh installs it)";
    const QString path = folder.filePath("BrenmoorDB");
    // The three tables and the columns of each that are compared before and after recovery.
    const std::pair<const char*, QString> tables[] = {{"racer_table", "racer_id, name, uid, chassis, motor"},
                                                      {"race_table", "event_id, event_name, race_type"},
                                                      {"laps_table", "event_id, racer_id, lap_number, lap_time"}};
    // A club's database in use: racers, races and their laps, in WAL mode as the program keeps it.
    // The rows by table and row id.
    QMap<QString, QMap<qint64, QString>> before;
    {
        SchemaDatabase club(path);
        Database& db = club.db();
        // WAL mode, as the program keeps the file.
        db.sqlExecute("PRAGMA journal_mode=WAL;");
        DatabaseStatement racer(db, "INSERT INTO racer_table (name, uid, chassis, motor) VALUES (?,?,?,?);");
        for (int i = 0; i < 600; ++i) {
            ASSERT_TRUE(racer.execute({QString("Racer %1").arg(i), QString::number(1000 + i), "TC7", "17.5T"}));
        }
        DatabaseStatement race(db, "INSERT INTO race_table (event_name, race_type) VALUES (?,?);");
        for (int i = 0; i < 600; ++i) {
            ASSERT_TRUE(race.execute({QString("Club Night Heat %1").arg(i), "Lap"}));
        }
        DatabaseStatement lap(db,
                              "INSERT INTO laps_table (event_id, racer_id, lap_number, lap_time) VALUES (?,?,?,?);");
        for (int i = 0; i < 20000; ++i) {
            // Lap i goes to race 1 + i/40, racer 1 + i%600 and lap number 1 + i%40, with time 20.0
            // + (i%97)/10. Lap 0 is race 1, racer 1, lap 1, 20.0 s.
            ASSERT_TRUE(lap.execute({1 + i / 40, 1 + i % 600, 1 + i % 40, 20.0 + i % 97 / 10.0}));
        }
        db.commit();
        for (const auto& [table, columns] : tables) {
            auto rs = db.sqlSelect(QString("SELECT rowid, %1 FROM %2;").arg(columns, table));
            ASSERT_TRUE(rs);
            for (; !rs->eof(); rs->moveNext()) {
                QStringList fields;
                for (int i = 2; i <= rs->fieldCount(); ++i) {
                    fields.append(rs->idxField(i).stringValue());
                }
                // Keyed by rowid, so the rows lost with their pages can be removed by id.
                before[table][rs->idxField(1).int64Value()] = fields.join('|');
            }
        }
    }
    // A disk that failed under writes to each of them, and the last racer only in the log.
    for (const auto& [table, columns] : tables) {
        QList<qint64> lost;
        // Two pages of each table are damaged, and the row ids that lay on them are dropped from
        // what recovery must give back.
        ASSERT_TRUE(damageTablePages(path, table, 2, &lost)) << table;
        ASSERT_FALSE(lost.isEmpty()) << table;
        for (const qint64 rowid : lost) {
            before[table].remove(rowid);
        }
    }
    writeRacerIntoTheLogAndDie();
    // Anna joins the expected racers with the next rowid and empty chassis and motor.
    before["racer_table"][before["racer_table"].lastKey() + 1] =
        QString::number(before["racer_table"].lastKey() + 1) + "|Anna|101||";

    ASSERT_TRUE(GM_OpenDatabase(true));
    ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
    // Captures the date-time part of the kept file's name, which the recovery steps need to name
    // it.
    const QRegularExpressionMatch kept =
        QRegularExpression("It is kept as \"[^\"]*BrenmoorDB-damaged-([0-9-]+)\"").match(notes.notices[0]);
    ASSERT_TRUE(kept.hasMatch()) << notes.notices[0].toStdString();
    EXPECT_TRUE(notes.notices[0].contains("\"A damaged database\"")) << notes.notices[0].toStdString();
    G_Database->close();

    // The steps as the help page gives them, on this machine's sqlite3.
    const QStringList steps = recoverySteps(kept.captured(1));
    ASSERT_EQ(steps.size(), 6) << steps.join('\n').toStdString();
    const QStringList output = runSteps(folder.path(), steps);
    // What could not be read is named: the last row read of each damaged table.
    for (const char* table : {"racer_table", "race_table", "laps_table"}) {
        EXPECT_TRUE(output[1].contains(QLatin1String("INSERT INTO ") + table)) << table << "\n"
                                                                               << output[1].toStdString();
    }
    EXPECT_EQ(output[3], "laps taken from the backup|0\n") << "no results, so no lap of theirs";
    // Step 5 prints ok and the count of each table, which must equal the rows left on readable
    // pages: no results, so no laps from the backup.
    EXPECT_EQ(output[4],
              QString("ok\nracers|%1\nraces|%2\nresults|0\nlaps|%3\n")
                  .arg(before["racer_table"].size())
                  .arg(before["race_table"].size())
                  .arg(before["laps_table"].size()));

    // The program takes the recovered file as the club's database, with every row that lay on a
    // readable page.
    notes.notices.clear();
    // The next start finds the recovered file sound and shows nothing.
    ASSERT_TRUE(GM_OpenDatabase(true));
    EXPECT_EQ(notes.notices, QStringList());
    for (const auto& [table, columns] : tables) {
        // Every expected row is there and nothing more, in any order.
        EXPECT_EQ(rowDifference(selectRows(*G_Database, QString("SELECT %1 FROM %2;").arg(columns, table)),
                                before[table].values()),
                  QString())
            << table;
    }
}

TEST_F(OpenDatabase, TheHelpPagesStepsTakeLostLapsFromTheBackupAndTheCheckNamesWhatDidNotComeBack)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("sqlite3").isEmpty())
        << "the sqlite3 program the help page names (scripts/deps.sh installs it)";
    const QString path = folder.filePath("BrenmoorDB");
    // 80 races of 5 racers with 12 laps each: 400 results, and 4800 laps in each lap table before
    // the changes.
    constexpr int kRaces = 80;
    constexpr int kRacersPerRace = 5;
    constexpr int kLaps = 12;
    const auto raceName = [](int race) { return QString("Club Night Heat %1").arg(race); };

    enum class Damage
    {
        /// The root pages of the racer and laps tables, above intact leaves.
        InnerPages,
        /// Two leaf pages of the laps table.
        LapPages,
        /// Two leaf pages of the laps table and two of its backup.
        LapAndBackupPages,
        /// The file's first page, which lists the tables.
        FirstPage,
    };
    const std::pair<Damage, const char*> damages[] = {{Damage::InnerPages, "inner pages"},
                                                      {Damage::LapPages, "lap pages"},
                                                      {Damage::LapAndBackupPages, "lap and backup pages"},
                                                      {Damage::FirstPage, "the first page"}};
    using Key = std::tuple<int, int, int>; // race, racer, lap number
    for (const auto& [damage, name] : damages) {
        SCOPED_TRACE(name);
        // Every BrenmoorDB file is removed, so each kind of damage starts from a new database.
        for (const QString& file : QDir(folder.path()).entryList({"BrenmoorDB*"}, QDir::Files)) {
            QFile::remove(folder.filePath(file));
        }
        // A club's database: 63 racers, 80 races of five racers each with their results and
        // their laps, each lap stored in laps_table and in laps_backup_table as a race end
        // stores it. The last racer of race 1 had its first two laps merged after the race, which
        // changed laps_table and left it the last; a racer's results of race 2 were deleted, and
        // its laps stay in the backup alone. The lap rows of each table by row id, and each
        // result's best lap and laps led, and its place.
        QMap<qint64, std::pair<Key, QString>> laps;
        QMap<qint64, std::pair<Key, QString>> backup;
        std::map<std::pair<int, int>, std::pair<int, int>> results;
        std::map<std::pair<int, int>, int> places;
        // Laid out as the recovered rows are read:
        // event_id|racer_id|lap_number|lap_time|time_at_lap, with end going to lap_time and
        // duration to time_at_lap.
        const auto lapText = [](int e, int racerId, int n, double end, double duration) {
            return QString("%1|%2|%3|%4|%5").arg(e).arg(racerId).arg(n).arg(end).arg(duration);
        };
        int mergedRacer = 0;
        QString tables;
        {
            SchemaDatabase club(path);
            Database& db = club.db();
            DatabaseStatement racer(db, "INSERT INTO racer_table (name, uid, chassis, motor) VALUES (?,?,?,?);");
            for (int i = 1; i <= 63; ++i) {
                ASSERT_TRUE(racer.execute({QString("Racer %1 of the Brenmoor model car club").arg(i),
                                           QString::number(1000 + i),
                                           "TC7 touring car chassis",
                                           "17.5T brushless"}));
            }
            DatabaseStatement race(db, "INSERT INTO race_table (event_id, event_name, race_type) VALUES (?,?,?);");
            DatabaseStatement result(db,
                                     "INSERT INTO summary_table (event_id, racer_id, rank, best_lap, laps_leading) "
                                     "VALUES (?,?,?,?,?);");
            DatabaseStatement lap(db,
                                  "INSERT INTO laps_table (event_id, racer_id, lap_number, lap_time, time_at_lap) "
                                  "VALUES (?,?,?,?,?);");
            DatabaseStatement backupLap(db,
                                        "INSERT INTO laps_backup_table (event_id, racer_id, lap_number, lap_time, "
                                        "time_at_lap) VALUES (?,?,?,?,?);");
            const auto store = [&](DatabaseStatement& insert,
                                   QMap<qint64, std::pair<Key, QString>>& rows,
                                   int e,
                                   int racerId,
                                   int n,
                                   double end,
                                   double duration) {
                ASSERT_TRUE(insert.execute({e, racerId, n, end, duration}));
                rows[db.lastRowId()] = {Key{e, racerId, n}, lapText(e, racerId, n, end, duration)};
            };
            for (int e = 1; e <= kRaces; ++e) {
                ASSERT_TRUE(race.execute({e, raceName(e), "Lap"}));
                for (int place = 1; place <= kRacersPerRace; ++place) {
                    // The racer of each place is 1 + (7e + place) % 63. Race 1, place 1 gives
                    // racer 9.
                    const int racerId = 1 + (e * 7 + place) % 63;
                    // The best lap is 1 + (e + place) % 12. Race 1, place 1 gives 3.
                    const int bestLap = 1 + (e + place) % kLaps;
                    // Only the winner led, for nine laps.
                    const int leading = place == 1 ? 9 : 0;
                    ASSERT_TRUE(result.execute({e, racerId, place, bestLap, leading}));
                    results[{e, racerId}] = {bestLap, leading};
                    places[{e, racerId}] = place;
                    // The fifth racer of race 1 has its first two laps merged in laps_table only.
                    const bool merged = e == 1 && place == kRacersPerRace;
                    if (merged) {
                        mergedRacer = racerId;
                    }
                    for (int n = 1; n <= kLaps; ++n) {
                        // Lap n ends at 20n + place seconds. Lap 1 lasts that long and the others
                        // 20, so place 2 has lap 1 at 22, 22 and lap 3 at 62, 20.
                        const double end = 20.0 * n + place;
                        const double duration = n == 1 ? end : 20.0;
                        store(backupLap, backup, e, racerId, n, end, duration);
                        if (!merged) {
                            store(lap, laps, e, racerId, n, end, duration);
                        } else if (n < kLaps) {
                            // Laps 1 and 2 become one lap ending at 40 + place and the rest move
                            // down one, so laps_table holds 11 rows against 12 in the backup.
                            store(lap, laps, e, racerId, n, 20.0 * (n + 1) + place, n == 1 ? 40.0 + place : 20.0);
                        }
                    }
                }
                // Racer 40 is not among race 2's racers (16 to 20), so these twelve backup laps
                // have no result.
                if (e == 2) {
                    for (int n = 1; n <= kLaps; ++n) {
                        store(backupLap, backup, e, 40, n, 20.0 * n + 9, 20.0);
                    }
                }
            }
            db.commit();
            // dbstat shows both tables have a page above their leaves, which the InnerPages case
            // damages.
            ASSERT_EQ(selectRows(db,
                                 "SELECT name FROM dbstat WHERE name IN ('racer_table', 'laps_table') AND "
                                 "pagetype = 'internal' ORDER BY name;"),
                      QStringList({"laps_table", "racer_table"}))
                << "both tables have a page above their rows";
            // The number of tables that step 2's output must end with.
            tables = selectRows(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table';").value(0);
        }
        QList<qint64> lost;
        QList<qint64> lostFromBackup;
        switch (damage) {
        case Damage::InnerPages:
            // With their root pages damaged, every row of laps_table is counted as lost, and no
            // racer is found.
            ASSERT_TRUE(damageRootPage(path, "racer_table"));
            ASSERT_TRUE(damageRootPage(path, "laps_table"));
            lost = laps.keys();
            break;
        case Damage::LapAndBackupPages:
            ASSERT_TRUE(damageTablePages(path, "laps_backup_table", 2, &lostFromBackup));
            ASSERT_FALSE(lostFromBackup.isEmpty());
            // Falls through, so the laps table is damaged as well.
            [[fallthrough]];
        case Damage::LapPages:
            ASSERT_TRUE(damageTablePages(path, "laps_table", 2, &lost));
            ASSERT_FALSE(lost.isEmpty());
            break;
        // The schema page is emptied, so no table can be found.
        case Damage::FirstPage:
            ASSERT_TRUE(emptySchemaPage(path));
            break;
        }

        notes.notices.clear();
        ASSERT_TRUE(GM_OpenDatabase(true));
        ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
        const QRegularExpressionMatch kept =
            QRegularExpression("It is kept as \"[^\"]*BrenmoorDB-damaged-([0-9-]+)\"").match(notes.notices[0]);
        ASSERT_TRUE(kept.hasMatch()) << notes.notices[0].toStdString();
        G_Database->close();

        const QStringList steps = recoverySteps(kept.captured(1));
        ASSERT_EQ(steps.size(), 6) << steps.join('\n').toStdString();
        const QStringList output = runSteps(folder.path(), steps);
        if (damage == Damage::FirstPage) {
            // Not one table was found, and the step says so before the next ones fail.
            EXPECT_EQ(output[1], "0\n");
            EXPECT_FALSE(output[4].contains("racers|")) << output[4].toStdString();
            continue;
        }
        if (damage != Damage::InnerPages) {
            EXPECT_TRUE(output[1].contains("INSERT INTO laps_table")) << output[1].toStdString();
        }
        // Step 2's output ends with the number of tables it found.
        EXPECT_TRUE(output[1].endsWith("\n" + tables + "\n"))
            << "the number of tables found: " << output[1].toStdString();

        // What the recovered file must hold: each result's laps that laps_table or its backup
        // kept, in lap order; the merged racer's laps as laps_table kept them, unless it kept
        // none, and nothing of the deleted results.
        std::map<Key, QString> expected;
        // A backup lap is expected unless its page was lost, its result is missing (the racer-40
        // laps), or it belongs to the merged racer.
        for (auto it = backup.cbegin(); it != backup.cend(); ++it) {
            const auto [e, racerId, n] = it->first;
            if (!lostFromBackup.contains(it.key()) && results.count({e, racerId}) &&
                !(e == 1 && racerId == mergedRacer)) {
                expected[it->first] = it->second;
            }
        }
        int keptInLapsTable = 0;
        // A lap that laps_table kept replaces the backup's row under the same key. keptInLapsTable
        // counts these rows.
        for (auto it = laps.cbegin(); it != laps.cend(); ++it) {
            if (!lost.contains(it.key())) {
                expected[it->first] = it->second;
                ++keptInLapsTable;
            }
        }
        // The merged racer's backup laps are expected only when laps_table lost every lap of that
        // racer.
        const bool mergedLapsKept = std::any_of(expected.begin(), expected.end(), [&](const auto& lapRow) {
            return std::get<0>(lapRow.first) == 1 && std::get<1>(lapRow.first) == mergedRacer;
        });
        if (!mergedLapsKept) {
            for (auto it = backup.cbegin(); it != backup.cend(); ++it) {
                if (std::get<0>(it->first) == 1 && std::get<1>(it->first) == mergedRacer &&
                    !lostFromBackup.contains(it.key())) {
                    expected[it->first] = it->second;
                }
            }
        }
        // Step 4 reports the laps taken from the backup: all expected laps minus those that
        // laps_table kept.
        EXPECT_EQ(output[3],
                  QString("laps taken from the backup|%1\n").arg(qsizetype(expected.size()) - keptInLapsTable));

        // The check: the counts, every result whose racer was lost, and every race in which a
        // result lacks laps it shows.
        QStringList check = {"ok",
                             QString("racers|%1").arg(damage == Damage::InnerPages ? 0 : 63),
                             QString("races|%1").arg(kRaces),
                             QString("results|%1").arg(kRaces * kRacersPerRace),
                             QString("laps|%1").arg(expected.size())};
        // With the root pages lost, each result names a missing racer by race, race name and racer
        // id.
        if (damage == Damage::InnerPages) {
            for (const auto& [result, values] : results) {
                check.append(
                    QString("racer missing|%1|%2|%3").arg(result.first).arg(raceName(result.first)).arg(result.second));
            }
        }
        for (int e = 1; e <= kRaces; ++e) {
            bool lacking = false;
            for (const auto& [result, values] : results) {
                if (result.first != e) {
                    continue;
                }
                int count = 0;
                int last = 0;
                for (const auto& [key, text] : expected) {
                    if (std::get<0>(key) == e && std::get<1>(key) == result.second) {
                        ++count;
                        last = std::max(last, std::get<2>(key));
                    }
                }
                // A result lacks laps when it has fewer than its highest lap number, its best lap,
                // its laps led or 1. Race 1, place 5 has 11 laps against best lap 7, which is
                // enough.
                lacking = lacking || count < std::max({last, values.first, values.second, 1});
            }
            if (lacking) {
                check.append(QString("laps missing|%1|%2").arg(e).arg(raceName(e)));
            }
        }
        // And every race in which a racer whose laps are numbered without a gap is placed ahead of
        // one with more of them, or with as many finished sooner: laps lost from the end of both
        // tables.
        for (int e = 1; e <= kRaces; ++e) {
            struct Whole
            {
                int place;
                int laps;
                double finish;
            };

            std::vector<Whole> whole;
            for (const auto& [result, place] : places) {
                if (result.first != e) {
                    continue;
                }
                int count = 0;
                int last = 0;
                double finish = 0.0;
                for (const auto& [key, text] : expected) {
                    if (std::get<0>(key) == e && std::get<1>(key) == result.second) {
                        ++count;
                        last = std::max(last, std::get<2>(key));
                        finish = std::max(finish, text.section('|', 3, 3).toDouble());
                    }
                }
                // Only racers whose lap numbers run from 1 without a gap are compared.
                if (count > 0 && count == last) {
                    whole.push_back({place, count, finish});
                }
            }
            const bool disagrees = std::any_of(whole.begin(), whole.end(), [&whole](const Whole& ahead) {
                return std::any_of(whole.begin(), whole.end(), [&ahead](const Whole& behind) {
                    // Placed behind, yet with more laps, or with as many laps and an earlier last
                    // lap_time.
                    return behind.place > ahead.place &&
                           (behind.laps > ahead.laps || (behind.laps == ahead.laps && behind.finish < ahead.finish));
                });
            });
            if (disagrees) {
                check.append(QString("corrections lost|%1|%2").arg(e).arg(raceName(e)));
            }
        }
        // Step 5's lines, blank ones dropped, must match the expected check in content and order.
        EXPECT_EQ(output[4].split('\n', Qt::SkipEmptyParts), check);
        if (damage == Damage::LapAndBackupPages) {
            EXPECT_GT(check.size(), 5) << "laps lost from both tables are named";
        }

        // The laps themselves, each racer's in lap order.
        QStringList rows;
        for (const auto& [key, text] : expected) {
            rows.append(text);
        }
        Database recovered;
        recovered.setDatabaseFile(path);
        ASSERT_TRUE(recovered.connect()) << recovered.errorMessage().toStdString();
        // Ordered by id within each racer, which must match the lap order of the expected keys.
        EXPECT_EQ(selectRows(recovered,
                             "SELECT event_id, racer_id, lap_number, lap_time, time_at_lap FROM laps_table "
                             "ORDER BY event_id, racer_id, id;"),
                  rows);
    }
}

/// Runs GM_OpenDatabase in a child process as another user, who cannot read a file of the
/// superuser's; the notices come back through a pipe.
struct OtherUserOpen
{
    // true only when the child exited with status 0.
    bool opened = false;
    QStringList notices;
};

OtherUserOpen openAsOtherUser(RecordingNotifier& notes)
{
    // The pipe brings the child's notices back, since the child records them in its own copy of
    // notes.
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        ::close(fds[0]);
        // Group first, then user: once the user id is dropped, the process may no longer change
        // its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            // Exit codes 3 and 4 mark setup failures; 1 means GM_OpenDatabase returned false.
            _exit(3);
        }
        const bool opened = GM_OpenDatabase(true);
        const QByteArray text = notes.notices.join('\n').toUtf8();
        if (write(fds[1], text.constData(), size_t(text.size())) < 0) {
            _exit(4);
        }
        _exit(opened ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray text;
    char buffer[4096];
    ssize_t n;
    // Reads until the child closes its end by exiting.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    OtherUserOpen result;
    result.opened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.notices = QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
    // A status above 1 means the child failed around the opening, not in it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "child status " << status;
    return result;
}

QString OpenDatabase::refusedAsOtherUser()
{
    // Names and bytes taken beforehand, so anything moved, made or written by the refused opening
    // shows up.
    const QStringList files = databaseFiles();
    const QByteArray before = bytesOf("BrenmoorDB");
    const QByteArray log = bytesOf("BrenmoorDB-wal");
    const OtherUserOpen run = openAsOtherUser(notes);
    EXPECT_FALSE(run.opened);
    EXPECT_EQ(run.notices.size(), 1) << run.notices.join('\n').toStdString();
    EXPECT_EQ(databaseFiles(), files);
    EXPECT_EQ(bytesOf("BrenmoorDB"), before);
    EXPECT_EQ(bytesOf("BrenmoorDB-wal"), log);
    return run.notices.value(0);
}

TEST_F(OpenDatabase, AFileThisUserMayNotOpenIsLeftWhereItIsAndNothingIsMade)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "the test needs the superuser to give the file to one user and open it as another";
    }
    // The folder is open to everyone, so the refusal can come only from the file or its logs.
    ASSERT_TRUE(QFile::setPermissions(folder.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::ExeOther | QFile::WriteOther));
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions everyone = ownerOnly | QFile::ReadOther | QFile::WriteOther;
    for (const bool logs : {false, true}) {
        SCOPED_TRACE(logs ? "the log files of another user" : "the file of another user");
        for (const QString& name : databaseFiles()) {
            QFile::remove(folder.filePath(name));
        }
        {
            auto db = createNew("BrenmoorDB");
            db->close();
        }
        G_Database = nullptr; // the connection that made the file is gone
        if (logs) {
            // The superuser's session died in WAL mode, leaving its log and index, readable by
            // the superuser alone, beside a file that everyone may write.
            ASSERT_TRUE(QFile::setPermissions(folder.filePath("BrenmoorDB"), everyone));
            writeRacerIntoTheLogAndDie();
            ASSERT_TRUE(QFile::setPermissions(folder.filePath("BrenmoorDB-wal"), ownerOnly));
            ASSERT_TRUE(QFile::setPermissions(folder.filePath("BrenmoorDB-shm"), ownerOnly));
        } else {
            ASSERT_TRUE(QFile::setPermissions(folder.filePath("BrenmoorDB"), ownerOnly));
        }
        const QString notice = refusedAsOtherUser();
        EXPECT_TRUE(notice.startsWith("The database file \"" + QDir::toNativeSeparators(folder.filePath("BrenmoorDB")) +
                                      "\" could not be "))
            << notice.toStdString();
        // The notice asks for read and write rights and does not call the file damaged.
        EXPECT_TRUE(notice.contains("may read and write")) << notice.toStdString();
        EXPECT_FALSE(notice.contains("damaged")) << notice.toStdString();
    }
}

TEST_F(OpenDatabase, AFileOrFolderThisUserMayNotWriteIsLeftWhereItIsAndNothingIsMade)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "the test needs the superuser to give the file to one user and open it as another";
    }
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions readOthers = QFile::ReadOther | QFile::ExeOther;

    const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther;
    const QString native = QDir::toNativeSeparators(folder.filePath("BrenmoorDB"));

    const struct
    {
        const char* name;
        bool wal;
        /// A session of the superuser died in WAL mode: its log and index stay, readable by all.
        bool logsOfTheSuperuser;
        QFile::Permissions file;
        QFile::Permissions folder;
        QString cause;
    } cases[] = {
        // Installed by the superuser, the file as the program leaves it (its log in WAL mode);
        // the folder open to all, so SQLite would make the log files there while it reads.
        {"a file this user may only read",
         true,
         false,
         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther,
         owner | readOthers | QFile::WriteOther,
         "(this user may read it but not write it: Permission denied)"},
        // A file copied in from elsewhere (rollback journal) that everyone may write, in a
        // folder this user may not write: every write needs its journal there.
        {"a folder this user may only read",
         false,
         false,
         everyone,
         owner | readOthers,
         "(this user may not write its folder \""},
        // The file and its folder open to all: SQLite opens the log read-only at the first read.
        {"a log this user may only read",
         true,
         true,
         everyone,
         owner | readOthers | QFile::WriteOther,
         "(this user may not write \"" + native + "-wal\" beside it: Permission denied)"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is the owner's alone while the files are made, then gets the rights of the
        // case.
        ASSERT_TRUE(QFile::setPermissions(folder.path(), owner));
        for (const QString& name : databaseFiles()) {
            QFile::remove(folder.filePath(name));
        }
        {
            auto db = createNew("BrenmoorDB");
            if (c.wal) {
                db->sqlExecute("PRAGMA journal_mode=WAL;");
            }
            db->close();
        }
        G_Database = nullptr; // the connection that made the file is gone
        if (c.logsOfTheSuperuser) {
            writeRacerIntoTheLogAndDie();
            // The log and its index stay readable by others but writable only by their owner.
            for (const char* log : {"BrenmoorDB-wal", "BrenmoorDB-shm"}) {
                ASSERT_TRUE(QFile::setPermissions(folder.filePath(log),
                                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
            }
        }
        ASSERT_TRUE(QFile::setPermissions(folder.filePath("BrenmoorDB"), c.file));
        ASSERT_TRUE(QFile::setPermissions(folder.path(), c.folder));
        const QString notice = refusedAsOtherUser();
        EXPECT_TRUE(notice.startsWith("The database file \"" + QDir::toNativeSeparators(folder.filePath("BrenmoorDB")) +
                                      "\" could not be opened " + c.cause))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains("Nothing was moved or created.")) << notice.toStdString();
        EXPECT_TRUE(notice.contains("Change the file rights")) << notice.toStdString();
        EXPECT_TRUE(notice.endsWith("Brenmoor Racing ends now.")) << notice.toStdString();
    }
}

TEST_F(OpenDatabase, AFileWhoseHeaderAsksForANewerVersionIsLeftWhereItIsAndNothingIsMade)
{
    // The header's write version (offset 18) and read version (offset 19): above 2, SQLite may
    // read the file but not write it, or neither (it then calls it "not a database").
    const struct
    {
        int offset;
        const char* cause;
    } cases[] = {
        {18, "its header lets this program read it but not write it"},
        {19, "its header does not let this program read it"},
    };

    for (const auto& c : cases) {
        for (const QString& name : databaseFiles()) {
            QFile::remove(folder.filePath(name));
        }
        {
            auto db = createNew("BrenmoorDB");
            db->close();
        }
        {
            QFile file(folder.filePath("BrenmoorDB"));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.seek(c.offset));
            ASSERT_EQ(file.write("\x03", 1), 1);
        }
        const QByteArray before = bytesOf("BrenmoorDB");
        // The same refusal, with the file unchanged, on a normal start and on a checking one.
        for (const bool checkWholeFile : {false, true}) {
            SCOPED_TRACE(std::string(c.cause) + (checkWholeFile ? ", after an unclean end" : ", a normal start"));
            notes.notices.clear();
            EXPECT_FALSE(GM_OpenDatabase(checkWholeFile));
            EXPECT_EQ(notes.notices,
                      QStringList("The database file \"" + QDir::toNativeSeparators(folder.filePath("BrenmoorDB")) +
                                  "\" could not be opened (" + c.cause +
                                  "). Nothing was moved or created. It was written by a newer version of Brenmoor "
                                  "Racing or of SQLite: start it with that version, or put back a copy of the file "
                                  "saved earlier. Brenmoor Racing ends now."));
            EXPECT_EQ(databaseFiles(), QStringList{"BrenmoorDB"});
            EXPECT_EQ(bytesOf("BrenmoorDB"), before);
        }
    }
}

TEST_F(OpenDatabase, AFolderOrSpecialFileOfThatNameIsNamedAndNothingIsMade)
{
    const QString path = folder.filePath("BrenmoorDB");
    for (const char* kind : {"a folder", "a named pipe"}) {
        SCOPED_TRACE(kind);
        // Clears whichever of the two the last case left behind.
        QDir(path).removeRecursively();
        QFile::remove(path);
        if (QLatin1String(kind) == QLatin1String("a folder")) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        }
        // Every entry, special files included, so a pipe or folder that is left, moved or added
        // shows up.
        const auto everything = [this] {
            return QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        };
        const QStringList files = everything();
        notes.notices.clear();

        EXPECT_FALSE(GM_OpenDatabase());
        EXPECT_EQ(notes.notices,
                  QStringList("The database file \"" + QDir::toNativeSeparators(path) +
                              "\" could not be opened (it is " + kind +
                              ", not a regular file). Nothing was moved or created. Move or rename it, put the "
                              "database file \"BrenmoorDB\" in its place if you have one, and start again (without "
                              "one, Brenmoor Racing makes a new, empty database). Brenmoor Racing ends now."));
        EXPECT_EQ(everything(), files);
    }
}

TEST_F(OpenDatabase, AnUnknownCollationIsNoDamage)
{
    // A file from a newer program, with an index on a collation this one lacks.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.filePath("BrenmoorDB")).constData(), &db), SQLITE_OK);
        // A collation this program never registers, so other connections cannot use the index's
        // order.
        sqlite3_create_collation(
            db, "CLUBORDER", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
                // Compares bytes; on a tie, the shorter text sorts first.
                const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
                return c != 0 ? c : n1 - n2;
            });
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE racer_table (racer_id INTEGER PRIMARY KEY, name VARCHAR);"
                               "CREATE INDEX racer_club_order ON racer_table (name COLLATE CLUBORDER);"
                               "INSERT INTO racer_table (name) VALUES ('Anna'), ('Ben');",
                               nullptr,
                               nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const QByteArray before = bytesOf("BrenmoorDB");

    // A normal start opens it and works with it.
    ASSERT_TRUE(GM_OpenDatabase());
    EXPECT_EQ(notes.notices, QStringList());
    EXPECT_EQ(selectRows(*G_Database, "SELECT count(*) FROM racer_table;"), QStringList{"2"});
    G_Database->close();

    // The check after an unclean end cannot run: nothing is moved or made, and the notice says why.
    EXPECT_FALSE(GM_OpenDatabase(true));
    ASSERT_EQ(notes.notices.size(), 1);
    EXPECT_TRUE(notes.notices[0].contains("could not be checked (no such collation sequence: CLUBORDER)"))
        << notes.notices[0].toStdString();
    EXPECT_TRUE(notes.notices[0].contains("newer version")) << notes.notices[0].toStdString();
    EXPECT_EQ(databaseFiles(), QStringList{"BrenmoorDB"});
    EXPECT_EQ(bytesOf("BrenmoorDB"), before);
}

TEST_F(OpenDatabase, ALinkToAMissingFileCreatesNothing)
{
    // The club's database on a drive that is not mounted.
    const QString target = folder.filePath("usb-drive/BrenmoorDB");
    // A symbolic link whose target folder does not exist.
    ASSERT_TRUE(QFile::link(target, folder.filePath("BrenmoorDB")));

    EXPECT_FALSE(GM_OpenDatabase());
    ASSERT_EQ(notes.notices.size(), 1);
    EXPECT_TRUE(notes.notices[0].contains(QDir::toNativeSeparators(target))) << notes.notices[0].toStdString();
    EXPECT_TRUE(notes.notices[0].contains("Mount the drive")) << notes.notices[0].toStdString();
    // The link's target is not created.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(folder.filePath("BrenmoorDB")).isSymLink());
    // databaseFiles lists files only, and a dangling link is not one of them.
    EXPECT_EQ(databaseFiles(), QStringList());
}

TEST_F(OpenDatabase, AFullDiskAtTheStartMovesNothingAndTheNextStartFindsEverything)
{
    // 4 << 20 bytes: a 4 MiB disk.
    SmallDisk disk(4 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a small tmpfs needs the superuser";
    }
    // The program's files are looked for on the small disk while base lives.
    const ScopedBaseFolder base(disk.path());
    const QString file = QDir(disk.path()).filePath("BrenmoorDB");
    {
        Database db;
        ASSERT_TRUE(createBaseSchema(db, file));
        db.sqlExecute("PRAGMA journal_mode=WAL;");
        ASSERT_TRUE(storeLaps(db));
        db.close();
    }
    // Something else fills the disk to the last byte.
    ASSERT_TRUE(disk.fill());
    const QStringList before = QDir(disk.path()).entryList(QDir::Files, QDir::Name);
    const QByteArray bytes = fileBytes(file);

    // A normal start and a checking one both refuse the full disk with a notice about free space.
    for (const bool check : {false, true}) {
        notes.notices.clear();
        EXPECT_FALSE(GM_OpenDatabase(check));
        ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
        EXPECT_TRUE(notes.notices[0].contains("Free space")) << notes.notices[0].toStdString();
        EXPECT_FALSE(notes.notices[0].contains("damaged")) << notes.notices[0].toStdString();
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files, QDir::Name), before);
        EXPECT_TRUE(fileBytes(file) == bytes);
        G_Database->close();
    }

    // With space freed, the next start finds every lap.
    ASSERT_TRUE(disk.removeFiller());
    notes.notices.clear();
    ASSERT_TRUE(GM_OpenDatabase(true));
    EXPECT_EQ(notes.notices, QStringList());
    EXPECT_EQ(selectRows(*G_Database, "SELECT count(*) FROM laps_table;"), QStringList{"20000"});
    G_Database->close();
}

TEST_F(OpenDatabase, ARepairThatFindsTheDiskFullMovesNothingAndTheNextStartRepairs)
{
    SmallDisk disk(4 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a small tmpfs needs the superuser";
    }
    const ScopedBaseFolder base(disk.path());
    const QString file = QDir(disk.path()).filePath("BrenmoorDB");
    const QString sums = "SELECT count(*), sum(lap_time) FROM laps_table;";
    QStringList laps;
    {
        Database db;
        ASSERT_TRUE(createBaseSchema(db, file));
        db.sqlExecute("PRAGMA journal_mode=WAL;");
        ASSERT_TRUE(storeLaps(db));
        db.sqlExecute("DELETE FROM laps_table WHERE event_id >= 30;");
        db.commit();
        laps = selectRows(db, sums);
        db.close();
    }
    ASSERT_TRUE(breakFreeList(file));
    // Something else fills the disk until less is free than the file's size: enough to open
    // and check it, too little to write it afresh.
    ASSERT_TRUE(disk.fill(128 << 10));
    const QStringList before = QDir(disk.path()).entryList(QDir::Files, QDir::Name);
    const QByteArray bytes = fileBytes(file);

    EXPECT_FALSE(GM_OpenDatabase(true));
    ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
    EXPECT_TRUE(notes.notices[0].startsWith("The database file \"" + QDir::toNativeSeparators(file) +
                                            "\" could not be repaired ("))
        << notes.notices[0].toStdString();
    EXPECT_TRUE(notes.notices[0].contains("Free space")) << notes.notices[0].toStdString();
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files, QDir::Name), before);
    EXPECT_TRUE(fileBytes(file) == bytes) << "the file is as it was found";
    G_Database->close();

    // With space freed, the next start repairs it and finds every lap.
    ASSERT_TRUE(disk.removeFiller());
    notes.notices.clear();
    ASSERT_TRUE(GM_OpenDatabase(true));
    EXPECT_EQ(notes.notices, QStringList());
    EXPECT_EQ(selectRows(*G_Database, sums), laps);
    EXPECT_EQ(selectRows(*G_Database, "PRAGMA integrity_check;"), QStringList{"ok"});
    G_Database->close();
}

TEST_F(OpenDatabase, AFileThatCannotBeMovedAsideEndsTheStart)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "the test needs the superuser to give the file to one user and open it as another";
    }
    // A file this user may write but not move: another user's, in a folder where each user
    // may move only their own files (as in /tmp).
    const QString file = folder.writeFile("BrenmoorDB", QByteArray(4096, 'x'));
    ASSERT_TRUE(
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    // 01777 lets everyone write the folder, and the sticky bit lets only a file's owner rename or
    // delete a file in it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 01777), 0);

    const OtherUserOpen run = openAsOtherUser(notes);
    EXPECT_FALSE(run.opened);
    ASSERT_EQ(run.notices.size(), 1) << run.notices.join('\n').toStdString();
    EXPECT_TRUE(run.notices[0].contains("could not be moved aside")) << run.notices[0].toStdString();
    // The file is still to be checked at the next start.
    EXPECT_EQ(databaseFiles(), (QStringList{"BrenmoorDB", "BrenmoorDB.check"}));
    EXPECT_EQ(bytesOf("BrenmoorDB"), QByteArray(4096, 'x'));
}

TEST_F(OpenDatabase, AFileLockedByAnotherProgramIsLeftAlone)
{
    Database other;
    other.setDatabaseFile(folder.filePath("BrenmoorDB"));
    ASSERT_TRUE(other.createDatabaseFile());
    other.sqlExecute("CREATE TABLE racer_table (name VARCHAR);");
    other.commit();
    // Another program that keeps the file locked after its writes.
    other.sqlExecute("PRAGMA locking_mode=EXCLUSIVE;");
    other.sqlExecute("INSERT INTO racer_table VALUES ('Anna');");
    other.commit();
    ASSERT_FALSE(other.error()) << other.errorMessage().toStdString();

    EXPECT_FALSE(GM_OpenDatabase()); // after the connection's wait for the lock
    ASSERT_EQ(notes.notices.size(), 1);
    EXPECT_TRUE(notes.notices[0].contains("in use by another program")) << notes.notices[0].toStdString();
    // Nothing is kept aside, since a locked file is not taken for damage.
    EXPECT_TRUE(databaseFiles().filter("damaged").isEmpty()) << databaseFiles().join(' ').toStdString();
}

} // namespace
