/*
 * Tests the schema steps that add the club-event tables, versions 23 to 25. A new file and a file
 * set back to version 22 must end with the same three event tables, and an earlier race row must
 * survive. A failed step must stop the upgrade at that step, and the next upgrade must resume
 * there. The fixture builds the base schema in a temporary program folder as G_Database and
 * restores the earlier global when it is destroyed. makeVersion22 removes the three tables and the
 * version rows above 22, so the steps run again on an existing file.
 */
#include <QStringList>
#include <memory>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "SchemaDatabase.h"
#include "TestSupport.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"

namespace {

/// Column name and declared type of each column, in order.
QStringList layout(Database& db, const QString& table)
{
    QStringList out;
    for (const QString& row : selectRows(db, QStringLiteral("PRAGMA table_info(%1);").arg(table))) {
        out.append(row.section(QLatin1Char('|'), 1, 2));
    }
    return out;
}

class DatabaseSchemaEventsTest : public ::testing::Test
{
protected:
    DatabaseSchemaEventsTest()
    {
        db.setDatabaseFile(folder.filePath("BrenmoorDB"));
        // GM_CreateDatabaseAndTables takes no database as an argument, so the global must point at
        // db before it is called.
        G_Database = &db;
        GM_CreateDatabaseAndTables();
    }

    ~DatabaseSchemaEventsTest() override
    {
        // Puts back whatever G_Database held when the fixture was built; m_previous is set at
        // construction.
        G_Database = m_previous;
    }

    /// Brings the file back to version 22, the last version without the club-event tables.
    void makeVersion22()
    {
        // version is cast to an integer, since the rows may be stored as text.
        db.sqlExecute("DROP TABLE event_table; DROP TABLE event_items; DROP TABLE event_racer_table;"
                      "DELETE FROM dbinfo WHERE CAST(version AS INTEGER) > 22;");
        ASSERT_FALSE(db.error()) << db.errorMessage().toStdString();
        // Committed, so the upgrade starts from a version-22 file with no transaction open.
        db.commit();
    }

    TempProgramFolder folder;
    RecordingNotifier notes;
    Database db;

private:
    Database* m_previous = G_Database;
};

TEST_F(DatabaseSchemaEventsTest, NewAndVersion22FilesGetTheClubEventTables)
{
    GM_UpgradeDatabase();
    const QStringList eventTable = {"event_id|INTEGER",
                                    "name|VARCHAR",
                                    "open|BOOLEAN",
                                    "qSortingMethod|INTEGER",
                                    "qNumOfDrivers|INTEGER",
                                    "qRaceProfile|VARCHAR",
                                    "qRounds|INTEGER",
                                    "mNumOfDrivers|INTEGER",
                                    "mRaceProfile|VARCHAR",
                                    "mBumpUps|INTEGER"};
    const QStringList eventItems = {"id|INTEGER",
                                    "parent_id|INTEGER",
                                    "event_id|INTEGER",
                                    "name|VARCHAR",
                                    "type|INTEGER",
                                    "value|INTEGER",
                                    "status|INTEGER"};
    const QStringList eventRacers = {"id|INTEGER", "racer_id|INTEGER", "event_id|INTEGER"};
    EXPECT_EQ(layout(db, "event_table"), eventTable);
    EXPECT_EQ(layout(db, "event_items"), eventItems);
    EXPECT_EQ(layout(db, "event_racer_table"), eventRacers);
    // The base schema's tables of those names went on to other names, with their rows.
    EXPECT_EQ(layout(db, "race_table").value(1), "event_name|VARCHAR");
    EXPECT_EQ(layout(db, "race_racer_table"), eventRacers);

    makeVersion22();
    // A race row written at version 22 must survive steps 23 to 25 unchanged.
    db.sqlExecute("INSERT INTO race_table (event_name) VALUES ('Club night');");
    db.commit();
    GM_UpgradeDatabase();
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    // One version row per step, in the order the steps ran.
    EXPECT_EQ(selectRows(db, "SELECT version FROM dbinfo WHERE CAST(version AS INTEGER) > 22 ORDER BY id;"),
              QStringList({"23", "24", "25"}));
    EXPECT_EQ(kFinalSchemaVersion, 25);
    EXPECT_EQ(layout(db, "event_table"), eventTable);
    EXPECT_EQ(layout(db, "event_items"), eventItems);
    EXPECT_EQ(layout(db, "event_racer_table"), eventRacers);
    EXPECT_EQ(selectRows(db, "SELECT event_name FROM race_table;"), QStringList{"Club night"});
    // The upgrade leaves no transaction open.
    EXPECT_FALSE(db.inTransaction());

    // Event names are unique, in their stored letter case.
    db.sqlExecute("INSERT INTO event_table (name) VALUES ('Cup'), ('cup');");
    EXPECT_FALSE(db.error()) << db.errorMessage().toStdString();
    db.sqlExecute("INSERT INTO event_table (name) VALUES ('Cup');");
    // The second 'Cup' is refused, while 'cup' was accepted next to it, so the uniqueness compares
    // letter case.
    EXPECT_TRUE(db.error());
    db.rollback();
}

TEST_F(DatabaseSchemaEventsTest, AFailedStepStopsTheUpgradeAndTheNextStartResumesThere)
{
    GM_UpgradeDatabase();
    makeVersion22();
    // An event_items table that is already there makes the step that creates it fail.
    db.sqlExecute("CREATE TABLE event_items (id INTEGER PRIMARY KEY);");
    db.commit();
    // The upgrade returns false, and its notice quotes the SQLite error in parentheses.
    EXPECT_FALSE(GM_UpgradeDatabase());
    ASSERT_EQ(notes.notices.size(), 1);
    EXPECT_TRUE(notes.notices[0].startsWith("Database upgrade failed, could not create event item table (table "
                                            "event_items already exists). "))
        << notes.notices[0].toStdString();
    // No later step lands after the failed one, so no version is ever passed over.
    EXPECT_EQ(selectRows(db, "SELECT version FROM dbinfo WHERE CAST(version AS INTEGER) > 22 ORDER BY id;"),
              QStringList({"23"}));
    // Step 23's event_table is in place, but event_racer_table, which belongs to a later step, was
    // never made.
    EXPECT_EQ(layout(db, "event_table").size(), 10);
    EXPECT_TRUE(layout(db, "event_racer_table").isEmpty());

    // With the extra table gone, the next upgrade resumes at step 24 and reaches 25 with no
    // notice.
    db.sqlExecute("DROP TABLE event_items;");
    db.commit();
    notes.notices.clear();
    GM_UpgradeDatabase();
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('\n').toStdString();
    EXPECT_EQ(selectRows(db, "SELECT version FROM dbinfo WHERE CAST(version AS INTEGER) > 22 ORDER BY id;"),
              QStringList({"23", "24", "25"}));
    EXPECT_EQ(layout(db, "event_items").size(), 7);
    EXPECT_EQ(layout(db, "event_racer_table").size(), 3);
}

} // namespace
