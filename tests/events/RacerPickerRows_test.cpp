/*
 * Tests readRacerPickerRows against a fresh copy of the schema template database in a temporary
 * program folder. The fixture connects before each test, and RecordingNotifier collects any
 * notices that are shown. texts flattens each row into one pipe-joined string, so a whole result
 * compares in one assertion. One test checks that an empty table gives an empty list, that hidden
 * racers are left out and that disabled ones are kept in stored order. The other drops the table
 * and expects no result and one error notice.
 */
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include "EventsTestSupport.h"
#include "QtPrinters.h"
#include "TestSupport.h"
#include "core/Database.h"
#include "events/RacerPickerRows.h"

namespace {

class RacerPickerRowsTest : public ::testing::Test
{
protected:
    RacerPickerRowsTest()
    {
        const QString file = folder.filePath(QStringLiteral("BrenmoorDB"));
        // Copying gives each test its own file, so its inserts and drops leave the template
        // unchanged.
        QFile::copy(schemaDatabaseTemplate(), file);
        db.setDatabaseFile(file);
        EXPECT_TRUE(db.connect());
    }

    // Members are destroyed in reverse order, so db goes before folder and the file is released
    // before the folder is removed.
    TempProgramFolder folder;
    RecordingNotifier notes;
    Database db;
};

QStringList texts(const QList<RacerPickerRow>& racers)
{
    QStringList out;
    for (const RacerPickerRow& r : racers) {
        // The field order here fixes the order of the expected strings, and enabled is written as
        // "on" or "off".
        out.append(QStringList({r.racerId,
                                r.name,
                                r.className,
                                r.chassis,
                                r.make,
                                r.model,
                                r.motor,
                                r.uid,
                                r.crystal,
                                r.email,
                                r.color,
                                r.enabled ? "on" : "off"})
                       .join('|'));
    }
    return out;
}

TEST_F(RacerPickerRowsTest, ListsEveryShownRacerEnabledOrNotInTableOrder)
{
    auto empty = readRacerPickerRows(db);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());

    // Racer 5 has hidden = 1 and must be left out. Racer 7 has enabled = 0 but is still listed,
    // and its empty fields show as runs of pipes.
    db.sqlExecute("INSERT INTO racer_table (racer_id, name, uid, scale, chassis, class, make, model, motor, crystal, "
                  "email, enabled, hidden, color) VALUES "
                  "(3, 'Zoe', '101', '1/10', 'TT-02', 'Stock', 'Tamiya', 'Lancia', '540', '27.045', 'z@club', 1, 0, "
                  "'184,184,184'),"
                  "(5, 'Hidden', '102', '', '', '', '', '', '', '', '', 1, 1, ''),"
                  "(7, 'Zoe', '103', '', '', '', '', '', '', '', '', 0, 0, '');");
    db.commit();
    auto racers = readRacerPickerRows(db);
    ASSERT_TRUE(racers.has_value());
    EXPECT_EQ(
        texts(*racers),
        QStringList({"3|Zoe|Stock|TT-02|Tamiya|Lancia|540|101|27.045|z@club|184,184,184|on", "7|Zoe||||||103||||off"}));
    // A successful read must show no notice.
    EXPECT_TRUE(notes.notices.isEmpty());
}

TEST_F(RacerPickerRowsTest, FailedQueryIsShownAndGivesNoRows)
{
    db.sqlExecute("DROP TABLE racer_table;");
    db.commit();
    EXPECT_FALSE(readRacerPickerRows(db).has_value());
    // The notice joins a fixed prefix with the database's own error text.
    EXPECT_EQ(notes.notices, QStringList{"Error in PopulateRacerListBox(): no such table: racer_table"});
}

} // namespace
