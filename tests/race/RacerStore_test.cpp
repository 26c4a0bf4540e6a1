/*
 * Tests RacerStore, which loads, saves, hides, copies and creates racer rows and keeps the race
 * engine's roster records in step with the table. Rows are added directly with SQL, and the roster
 * is rebuilt with GM_FillRacersControlStructure. The table is checked through enabledOf and
 * rowCount, and the roster through record. failWritesOfBoom adds triggers so that chosen writes
 * fail; this checks that a failed save or copy rolls back all its statements and leaves no
 * transaction open.
 */
#include <QImage>

#include "RaceFixture.h"
#include "core/Conversions.h"
#include "race/RacerLoader.h"
#include "race/RacerStore.h"

namespace {

class RacerStoreTest : public RaceFixture
{
protected:
    // Initialized after the fixture's constructor has run, so the database and race object already
    // exist.
    RacerStore store{db(), race()};

    /// A stored racer; the engine's list is rebuilt from the table afterwards.
    int addRow(const QString& name, const QString& uid, bool enabled = true, bool hidden = false)
    {
        db().sqlExecute("INSERT INTO racer_table (name, uid, class, enabled, hidden, image) VALUES (?,?,?,?,?,?);",
                        {name, uid, "Stock", enabled ? 1 : 0, hidden ? 1 : 0, QString()});
        db().commit();
        GM_FillRacersControlStructure(race());
        // The id of the row just inserted.
        return int(db().lastRowId());
    }

    int enabledOf(int id)
    {
        auto rows = db().sqlSelect("SELECT enabled FROM racer_table WHERE racer_id = ?", {id});
        return rows->field("enabled").integerValue();
    }

    int rowCount(const QString& where = "1")
    {
        return db().sqlSelect("SELECT count(*) AS n FROM racer_table WHERE " + where)->field("n").integerValue();
    }

    // The first roster record with that name, or null.
    raceCarPtr record(const QString& name)
    {
        for (const auto& car : race().racers) {
            if (car->theName == name) {
                return car;
            }
        }
        return nullptr;
    }

    /// Makes every write of a racer named "Boom" fail, as a full disk would.
    void failWritesOfBoom()
    {
        // One trigger refuses updates that set the name to Boom; the other refuses inserting "Copy
        // of Boom".
        db().sqlExecute("CREATE TRIGGER boom_u BEFORE UPDATE ON racer_table WHEN NEW.name = 'Boom' "
                        "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;"
                        "CREATE TRIGGER boom_i BEFORE INSERT ON racer_table WHEN NEW.name = 'Copy of Boom' "
                        "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
        db().commit();
    }
};

TEST_F(RacerStoreTest, SavingWritesTheFormAndTheEngineRecordAndLeavesOneEnabledRowPerCode)
{
    const int ann = addRow("Ann", "17");
    const int old = addRow("Old Ann", "17", false);
    const int other = addRow("Ben", "18");
    auto stored = store.load(ann);
    ASSERT_TRUE(stored);

    // The spoken name is a single NUL character, which reads back as empty. Moving the code to 18
    // disables Ben, the other enabled row with code 18.
    RacerFields form = stored->fields;
    form.name = "Ann O'Neil";
    form.uid = "18";
    form.spokenName = QString(QChar(0));
    form.make = "Lambo's";
    form.color = QColor(1, 2, 3);
    form.image = QImage(20, 10, QImage::Format_ARGB32);
    form.image.fill(Qt::red);
    QString error;
    ASSERT_TRUE(store.save(*stored, form, &error)) << error.toStdString();

    const auto again = store.load(ann);
    EXPECT_EQ(again->fields.name, "Ann O'Neil");
    EXPECT_EQ(again->fields.uid, "18");
    EXPECT_EQ(again->fields.spokenName, "");
    EXPECT_EQ(again->fields.make, "Lambo's");
    EXPECT_EQ(again->fields.color, QColor(1, 2, 3));
    EXPECT_EQ(again->fields.image.size(), QSize(20, 10));
    EXPECT_EQ(enabledOf(ann), 1);
    EXPECT_EQ(enabledOf(other), 0) << "the other row of the new code";
    EXPECT_EQ(enabledOf(old), 0);

    const auto car = record("Ann O'Neil");
    ASSERT_TRUE(car);
    EXPECT_EQ(car->UID, "18");
    EXPECT_EQ(car->speakName, "Ann O'Neil") << "an empty spoken name speaks the name";
    EXPECT_TRUE(car->Enabled);
    EXPECT_FALSE(record("Ben")->Enabled);
}

TEST_F(RacerStoreTest, SavingWithoutAPictureKeepsTheStoredOne)
{
    const int ann = addRow("Ann", "17");
    QImage picture(30, 12, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    db().sqlExecute("UPDATE racer_table SET image = ? WHERE racer_id = ?",
                    {QString::fromLatin1(GM_PictureToString(picture).toBase64()), ann});
    db().commit();
    auto stored = store.load(ann);
    RacerFields form = stored->fields;
    // A null image in the form keeps the picture already stored.
    form.image = QImage();
    ASSERT_TRUE(store.save(*stored, form));
    EXPECT_EQ(store.load(ann)->fields.image.size(), QSize(30, 12));
}

TEST_F(RacerStoreTest, AFailedSaveRollsBackEverythingAndReportsTheDatabaseMessage)
{
    failWritesOfBoom();
    const int ann = addRow("Ann", "17");
    const int twin = addRow("Twin", "17", true);
    auto stored = store.load(ann);
    RacerFields form = stored->fields;
    form.name = "Boom";
    QString error;
    // Renaming to Boom trips the update trigger. Twin, which shares code 17, stays enabled because
    // the disabling statement is rolled back with the rename.
    EXPECT_FALSE(store.save(*stored, form, &error));
    EXPECT_TRUE(error.contains("disk says no")) << error.toStdString();
    EXPECT_EQ(enabledOf(twin), 1) << "the disabling statement was rolled back";
    EXPECT_EQ(store.load(ann)->fields.name, "Ann");
    EXPECT_TRUE(record("Ann")) << "the engine keeps its record";
    EXPECT_FALSE(record("Boom"));
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(RacerStoreTest, CreatingTwiceReusesTheBlankRowAndItsOneEngineRecord)
{
    addRow("Ann", "17");
    // After the blank row is hidden and disabled, a second createBlank returns the same id. The
    // row is shown and enabled again with the default colour, and it still has exactly one roster
    // record beside Ann's.
    const auto first = store.createBlank(QImage());
    ASSERT_TRUE(first);
    db().sqlExecute("UPDATE racer_table SET hidden = 1, enabled = 0 WHERE racer_id = ?", {*first});
    db().commit();
    const auto second = store.createBlank(QImage());
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(rowCount("name = ''"), 1);
    EXPECT_EQ(rowCount("name = '' AND hidden = 0 AND enabled = 1 AND color = '184,184,184'"), 1);
    int records = 0;
    for (const auto& car : race().racers) {
        records += car->RacerID == *first ? 1 : 0;
    }
    EXPECT_EQ(records, 1);
    EXPECT_EQ(race().racers.size(), 2);
}

TEST_F(RacerStoreTest, CopyingMakesTheCopyTheOnlyEnabledRacerOfItsCode)
{
    const int zur = addRow("Zur", "17");
    const int twin = addRow("Zur's twin", "17", false);
    // The id goes in as text; the new row's id comes back as text, or empty on failure. The copy
    // is named "Copy of" plus the name and keeps the code and class. The original and its disabled
    // twin both end up disabled.
    const QString copyId = store.copyRacer(QString::number(zur));
    ASSERT_FALSE(copyId.isEmpty());
    const auto copy = store.load(copyId.toInt());
    EXPECT_EQ(copy->fields.name, "Copy of Zur");
    EXPECT_EQ(copy->fields.uid, "17");
    EXPECT_EQ(copy->fields.className, "Stock");
    EXPECT_EQ(enabledOf(zur), 0);
    EXPECT_EQ(enabledOf(twin), 0);
    EXPECT_FALSE(record("Zur")->Enabled);
    ASSERT_TRUE(record("Copy of Zur"));
    EXPECT_TRUE(record("Copy of Zur")->Enabled);

    // Copying Zur again: the first copy is disabled, the read-back finds one enabled row.
    const QString second = store.copyRacer(QString::number(zur));
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(enabledOf(copyId.toInt()), 0);
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join("|").toStdString();
}

TEST_F(RacerStoreTest, CopyRefusesRacersWithoutANameOrCode)
{
    // An empty name, the name "NoNe" in any letter case, an empty code, and the missing id 999 are
    // all refused with the same notice, and no row is added.
    const int ids[] = {addRow("", "1"), addRow("NoNe", "2"), addRow("Ann", ""), 999};
    for (int id : ids) {
        notifier.notices.clear();
        EXPECT_TRUE(store.copyRacer(QString::number(id)).isEmpty());
        EXPECT_EQ(notifier.notices, QStringList{"Can not copy this racer"}) << id;
    }
    EXPECT_EQ(rowCount(), 3);
}

TEST_F(RacerStoreTest, AFailedCopyUndoesTheDisablingToo)
{
    // The copy's insert is refused by the trigger, so the disabling of Boom in the table is undone
    // and the roster keeps its one record.
    failWritesOfBoom();
    const int boom = addRow("Boom", "17");
    EXPECT_TRUE(store.copyRacer(QString::number(boom)).isEmpty());
    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_TRUE(notifier.notices[0].startsWith("Error copying racer"));
    EXPECT_TRUE(notifier.notices[0].contains("disk says no"));
    EXPECT_EQ(enabledOf(boom), 1);
    EXPECT_TRUE(record("Boom")->Enabled);
    EXPECT_EQ(race().racers.size(), 1);
}

// Two racers of one name and code: a save or a hide finds the racer's own record by its id,
// never the first record that looks like it.
TEST_F(RacerStoreTest, ASaveOrAHideTouchesOnlyTheRecordOfTheRacersId)
{
    // Two rows share name and code; the first is disabled, so the roster's two Ann records differ
    // only by id.
    const int first = addRow("Ann", "A1", false);
    const int twin = addRow("Ann", "A1");
    addRow("Ben", "B2");
    const raceCarPtr firstRecord = race().racers[0];
    const raceCarPtr twinRecord = race().racers[1];
    ASSERT_EQ(twinRecord->RacerID, twin);

    auto stored = store.load(twin);
    RacerFields form = stored->fields;
    form.email = "twin@club";
    ASSERT_TRUE(store.save(*stored, form));
    EXPECT_EQ(twinRecord->theEmail, "twin@club");
    EXPECT_TRUE(twinRecord->Enabled);
    EXPECT_EQ(firstRecord->theEmail, "") << "the other racer's record keeps its values";
    EXPECT_FALSE(firstRecord->Enabled);

    // Hiding sets hidden and clears enabled, then drops only the twin's record from the roster.
    // listRows then leaves out the hidden row, but transponderCodes still offers A1.
    ASSERT_TRUE(store.hide(*store.load(twin)));
    EXPECT_EQ(rowCount("racer_id = " + QString::number(twin) + " AND hidden = 1 AND enabled = 0"), 1);
    ASSERT_EQ(race().racers.size(), 2);
    EXPECT_EQ(race().racers[0], firstRecord);
    const auto list = store.listRows();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0).cells[0], QString::number(first));
    EXPECT_EQ(*store.transponderCodes(), (QStringList{"A1", "B2"})) << "hidden codes stay offered";
}

// The box is 100 by 40, and pictures keep their shape without being enlarged. For example, 300x100
// scales by one third to 100x33, and 80x60 scales to 53x40. For 2000x10 the height works out to
// 0.5, which comes out as 1.
TEST(RacerStorePicture, FitsTheCarPictureBox)
{
    const struct
    {
        QSize in, out;
    } cases[] = {
        {{64, 32}, {64, 32}},
        {{100, 40}, {100, 40}},
        {{250, 100}, {100, 40}},
        {{300, 100}, {100, 33}},
        {{80, 60}, {53, 40}},
        {{120, 30}, {100, 25}},
        {{2000, 10}, {100, 1}},
    };

    for (const auto& c : cases) {
        QImage in(c.in, QImage::Format_ARGB32);
        in.fill(Qt::green);
        EXPECT_EQ(RacerStore::fitCarPicture(in).size(), c.out) << c.in.width() << "x" << c.in.height();
    }
}

} // namespace
