/*
 * Tests writing the racer table to exchange files and reading them back. exportTo writes one
 * comma-separated line of 14 fields per visible racer. importFrom adds each line as a row and then
 * rebuilds the race engine's roster from the table. Problems come back as a single notice through
 * the fixture's recording notifier. Each test makes rows with addRow, writes or reads files in the
 * fixture's program folder, and checks the table by counting rows that match an SQL condition.
 */
#include <QFile>

#include "RaceFixture.h"
#include "core/Database.h"
#include "race/RacerExchangeFile.h"

namespace {

class RacerExchangeFileTest : public RaceFixture
{
protected:
    // Fills every exported column with fixed values and leaves only the name, code, colour and
    // hidden flag to choose; the row is committed so the import code sees it.
    void addRow(const QString& name, const QString& uid, const QString& color = "1,2,3", bool hidden = false)
    {
        db().sqlExecute("INSERT INTO racer_table (name,uid,scale,chassis,class,make,model,motor,image,imagemask,"
                        "name_pronounce,crystal,email,enabled,hidden,color) "
                        "VALUES (?,?,'1:10','TC','Stock','Lambo','Jota','17.5','aW1n','bWFzaw==','Anne','AM 27',"
                        "'a@b.c',1,?,?);",
                        {name, uid, hidden ? 1 : 0, color});
        db().commit();
    }

    QString path(const QString& name)
    {
        return folder.filePath(name);
    }

    QByteArray read(const QString& file)
    {
        QFile f(path(file));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    void write(const QString& file, const QByteArray& bytes)
    {
        QFile f(path(file));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }

    // The condition is pasted into the SQL as it stands; the default "1" counts every row.
    int count(const QString& where = "1")
    {
        return db().sqlSelect("SELECT count(*) AS n FROM racer_table WHERE " + where)->field("n").integerValue();
    }
};

// The name is the club, "_racecars_", the time as year-month-day hour-minute-second, and ".txt".
TEST(RacerExchangeFileName, IsClubRacecarsAndTheTime)
{
    EXPECT_EQ(RacerExchangeFile::suggestedName("Harbour RC", QDateTime(QDate(2012, 5, 4), QTime(18, 30, 5))),
              "Harbour RC_racecars_2012-05-04 18-30-05.txt");
}

TEST_F(RacerExchangeFileTest, ExportAndImportCarryTheVisibleRacers)
{
    addRow("Ann O'Neil", "17");
    addRow("Ghost", "99", "1,2,3", true);
    const auto out = RacerExchangeFile::exportTo(db(), path("out.txt"));
    ASSERT_TRUE(out.ok);
    // The hidden Ghost row is left out. The line holds name, code, scale, chassis, class, make,
    // model, motor, image, image mask, spoken name, crystal, email and a final 1, which makes 14
    // fields; colour and hidden are not written.
    EXPECT_EQ(read("out.txt"), "Ann O'Neil,17,1:10,TC,Stock,Lambo,Jota,17.5,aW1n,bWFzaw==,Anne,AM 27,a@b.c,1\n");

    // Into an installation without Ann: she comes back enabled with the default colour.
    db().sqlExecute("DELETE FROM racer_table;");
    db().commit();
    const auto in = RacerExchangeFile::importFrom(db(), race(), path("out.txt"));
    EXPECT_EQ(in.inserted, 1);
    EXPECT_FALSE(in.aborted);
    // The colour is not in the file, so the import gives 184,184,184, and the racer is not hidden.
    EXPECT_EQ(count("name = 'Ann O''Neil' AND uid = '17' AND color = '184,184,184' AND hidden = 0 AND enabled = 1 "
                    "AND image = 'aW1n' AND email = 'a@b.c' AND name_pronounce = 'Anne'"),
              1);
    ASSERT_EQ(race().racers.size(), 1) << "the engine follows the import";
    EXPECT_EQ(race().racers[0]->theName, "Ann O'Neil");

    // A second import is refused, and the message names the racer.
    RacerExchangeFile::importFrom(db(), race(), path("out.txt"));
    // The refused racers are counted and listed as "name (code)".
    EXPECT_EQ(notifier.notices, QStringList{"Error, duplicate racer import attempted (1):\nAnn O'Neil (17)"});
    EXPECT_EQ(count(), 1);
}

TEST_F(RacerExchangeFileTest, ExportLeavesOutAndNamesRacersTheFormatCannotCarry)
{
    addRow("Ann", "17");
    addRow("Smith, Bob", "18");
    addRow("Cid", "19", "1,2,3");
    db().sqlExecute("UPDATE racer_table SET email = 'two\nlines' WHERE name = 'Cid'");
    db().commit();
    const auto out = RacerExchangeFile::exportTo(db(), path("out.txt"));
    EXPECT_EQ(out.written, 1);
    // Racers with a comma or a line break in a field cannot be carried, so they are named in one
    // notice and only one line is written.
    EXPECT_EQ(out.leftOut, (QStringList{"Smith, Bob", "Cid"}));
    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_TRUE(notifier.notices[0].contains("Smith, Bob"));
    EXPECT_TRUE(notifier.notices[0].contains("Cid"));
    EXPECT_EQ(read("out.txt").count('\n'), 1);
}

TEST_F(RacerExchangeFileTest, ImportRules)
{
    addRow("Old", "5");
    QByteArray lines = "none,1,,,,,,,,,,,,1\r\n"
                       "New,5,,,,,,,,,,,,1\r\n"
                       "Fresh,6,,,,,,,,,,,,0\r\n"
                       "old,5,,,,,,,,,,,,1\r\n"
                       "Zero,7,,,,,,,,,,,";
    lines += '\0';
    lines += ",1\r\nbroken,8\r\nNever,9,,,,,,,,,,,,1\r\n";
    write("in.txt", lines);
    race().racers.clear();
    const auto in = RacerExchangeFile::importFrom(db(), race(), path("in.txt"));
    EXPECT_TRUE(in.aborted);
    EXPECT_EQ(in.inserted, 4);
    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_EQ(notifier.notices[0], "Error importing, check file for valid format\n\nLine 6 does not hold 14 fields.");
    EXPECT_EQ(count("name = 'none'"), 0);
    EXPECT_EQ(count("name = 'New' AND enabled = 0"), 1) << "code 5 was taken";
    EXPECT_EQ(count("name = 'Fresh' AND enabled = 1"), 1) << "field 14 is not used";
    EXPECT_EQ(count("name = 'old'"), 1) << "the duplicate test counts letter case";
    EXPECT_EQ(count("name = 'Zero' AND email = ''"), 1);
    EXPECT_EQ(count("name = 'Never'"), 0);
    EXPECT_EQ(race().racers.size(), 5) << "an aborted import still rebuilds the engine's list";
}

TEST_F(RacerExchangeFileTest, EveryProblemOfAFileIsOneBoundedMessage)
{
    // This trigger makes the database refuse any inserted row whose name starts with "bad".
    db().sqlExecute("CREATE TRIGGER refuse BEFORE INSERT ON racer_table WHEN NEW.name LIKE 'bad%' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    db().commit();
    QByteArray lines;
    for (int i = 0; i < 30; ++i) {
        lines += "Dup" + QByteArray::number(i) + "," + QByteArray::number(i) + ",,,,,,,,,,,,1\n";
    }
    lines += "bad1,100,,,,,,,,,,,,1\nKept,101,,,,,,,,,,,,1\nbad2,102,,,,,,,,,,,,1\n";
    write("in.txt", lines);
    // The first import stores Dup0 to Dup29 and Kept. On the second import all 31 of those are
    // duplicates and bad1 and bad2 are refused again. The message lists ten names, then "and 21
    // more", then the refused section.
    RacerExchangeFile::importFrom(db(), race(), path("in.txt"));
    notifier.notices.clear();

    // The same file again: thirty duplicates and two refused rows, in one message.
    const auto in = RacerExchangeFile::importFrom(db(), race(), path("in.txt"));
    EXPECT_EQ(in.inserted, 0);
    ASSERT_EQ(notifier.notices.size(), 1);
    const QString message = notifier.notices[0];
    EXPECT_TRUE(message.startsWith("Error, duplicate racer import attempted (31):\nDup0 (0)\nDup1 (1)\n"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("Dup9 (9)\nand 21 more\n\n"));
    EXPECT_FALSE(message.contains("Dup10 (10)"));
    EXPECT_TRUE(message.endsWith("Error, possible duplicate UID (2):\nbad1 (100)\nbad2 (102)"));
    EXPECT_EQ(count(), 31) << "a refused row undoes only itself";
}

TEST_F(RacerExchangeFileTest, AWriteTheFileRefusesEndsTheImportWithTheDatabasesOwnMessage)
{
    addRow("Old", "5");
    // Another program writes to the file and keeps its transaction open.
    Database other;
    other.setDatabaseFile(path("BrenmoorDB"));
    ASSERT_TRUE(other.connect());
    other.sqlExecute("INSERT INTO racer_table (name, uid) VALUES ('Held', '9');");
    ASSERT_TRUE(other.inTransaction());
    // The program's own wait for a lock is five seconds for each write.
    db().sqlExecute("PRAGMA busy_timeout = 50;");
    write("in.txt", "Ann,17,,,,,,,,,,,,1\nBen,18,,,,,,,,,,,,1\n");

    const auto in = RacerExchangeFile::importFrom(db(), race(), path("in.txt"));
    EXPECT_EQ(in.inserted, 0);
    EXPECT_TRUE(in.aborted);
    EXPECT_EQ(notifier.notices, QStringList{"Error importing, no racer was stored: database is locked"});
    other.rollback();
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(RacerExchangeFileTest, AnUnreadableFileStillRebuildsTheEngine)
{
    addRow("Ann", "17");
    race().racers.clear();
    // The file does not exist, so opened is false, yet the roster is still rebuilt from the
    // table's one row.
    const auto in = RacerExchangeFile::importFrom(db(), race(), path("missing.txt"));
    EXPECT_FALSE(in.opened);
    EXPECT_EQ(race().racers.size(), 1);
}

} // namespace
