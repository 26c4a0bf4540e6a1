/*
 * Checks that storing a race's results is all or nothing, on real database files. The first test
 * prepares a schema file holding three racers and one race row. A child program then stores the
 * results once to report how many writes that takes. The child is rerun from a fresh copy and
 * killed at each write in turn, and each time the file must pass an integrity check and hold
 * either none or all of the summary, lap and backup rows. The other two tests use a trigger to
 * refuse inserts into one results table, then check the returned failure, that no rows are left
 * and that the message stays short.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "RaceStoreFixture.h"
#include "SchemaDatabase.h"
#include "TestSupport.h"
#include "prefs/Preferences.h"
#include "race/RaceResults.h"
#include "race/raceObject.h"

namespace {

// A count of -1 means the table could not be read.
struct Counts
{
    int races = -1;
    int summaries = -1;
    int laps = -1;
    int backups = -1;
};

Counts countRows(Database& db)
{
    const auto count = [&db](const char* table) {
        const auto rows = db.sqlSelect(QStringLiteral("SELECT count(*) AS n FROM ") + QLatin1String(table));
        // A count is -1 when the select returns no result set.
        return rows ? rows->field(QStringLiteral("n")).integerValue() : -1;
    };
    return {count("race_table"), count("summary_table"), count("laps_table"), count("laps_backup_table")};
}

/// A schema database file with the race's row and its racers, as the race start leaves it.
int prepareDatabase(const QString& file)
{
    // SchemaDatabase creates the full schema in the file before the rows are added.
    SchemaDatabase schema(file);
    Database& db = schema.db();
    // Racers 1 to 3 are named "Car 1" to "Car 3", with uids "T1" to "T3", and are enabled.
    for (int n = 1; n <= 3; ++n) {
        db.sqlExecute(QStringLiteral("INSERT INTO racer_table (racer_id, name, uid, enabled) VALUES (?,?,?,1);"),
                      {n, QStringLiteral("Car %1").arg(n), QStringLiteral("T%1").arg(n)});
    }
    // One race row; its event_id is assigned by the database and read back below.
    db.sqlExecute(QStringLiteral("INSERT INTO race_table (event_name, race_type) VALUES ('Kill test', 'Lap');"));
    db.commit();
    const auto rows = db.sqlSelect(QStringLiteral("SELECT event_id FROM race_table"));
    const int eventId = rows->field(QStringLiteral("event_id")).integerValue();
    // The file is closed so the test can copy it and the child can open it.
    db.close();
    return eventId;
}

struct ChildRun
{
    // killed is true only for a crash exit. operations stays -1 until the child prints an
    // "OPERATIONS n" line.
    bool killed = false;
    qint64 operations = -1;
    QString output;
};

// With killAt at 0 the child runs to the end. A positive killAt adds "kill" and the write number
// to the arguments.
ChildRun runChild(const QString& file, int eventId, qint64 killAt = 0)
{
    QProcess child;
    // stderr is merged into stdout so that all of the child's output is shown when an assertion
    // fails.
    child.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{file, QString::number(eventId)};
    if (killAt > 0) {
        args << QStringLiteral("kill") << QString::number(killAt);
    }
    child.start(QStringLiteral(BRENMOOR_RACE_STORE_CHILD), args);
    child.waitForFinished(60000);
    ChildRun run;
    run.killed = child.exitStatus() == QProcess::CrashExit;
    run.output = QString::fromUtf8(child.readAll());
    for (const QString& line : run.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("OPERATIONS "))) {
            // mid(11) skips the 11 characters of "OPERATIONS ".
            run.operations = line.mid(11).toLongLong();
        }
    }
    return run;
}

} // namespace

TEST(RaceResults, AKillAtAnyWriteOfTheStoreLeavesTheWholeRaceOrNoResults)
{
    QTemporaryDir dir;
    // The prepared file is built once, and every run starts from a copy of it.
    const QString pristine = dir.filePath(QStringLiteral("pristine"));
    const int eventId = prepareDatabase(pristine);
    const QString file = dir.filePath(QStringLiteral("BrenmoorDB"));
    const auto fresh = [&] {
        // The database file and its journal, WAL and shared-memory files are removed first:
        // QFile::copy will not overwrite an existing file, and leftovers from a killed run must
        // not be replayed into the next one.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            QFile::remove(file + QLatin1String(suffix));
        }
        QFile::copy(pristine, file);
    };

    fresh();
    // A run with no kill gives the number of writes that the kill points go through.
    const ChildRun whole = runChild(file, eventId);
    ASSERT_FALSE(whole.killed) << whole.output.toStdString();
    ASSERT_TRUE(whole.output.contains(QLatin1String("STORED"))) << whole.output.toStdString();
    ASSERT_GT(whole.operations, 3) << whole.output.toStdString();
    {
        Database db;
        db.setDatabaseFile(file);
        ASSERT_TRUE(db.connect());
        const Counts c = countRows(db);
        // A complete store means 2 summary rows and 2 × kStoreRaceLaps rows in each lap table.
        EXPECT_EQ(c.summaries, 2);
        EXPECT_EQ(c.laps, 2 * kStoreRaceLaps);
        EXPECT_EQ(c.backups, 2 * kStoreRaceLaps);
        db.close();
    }

    // Each write from 1 to the total gets its own fresh copy and a child killed at that write.
    for (qint64 point = 1; point <= whole.operations; ++point) {
        fresh();
        const ChildRun killed = runChild(file, eventId, point);
        ASSERT_TRUE(killed.killed) << "write " << point << ": " << killed.output.toStdString();
        Database db;
        db.setDatabaseFile(file);
        ASSERT_TRUE(db.connect());
        // The first row of integrity_check must read "ok".
        const auto check = db.sqlSelect(QStringLiteral("PRAGMA integrity_check;"));
        ASSERT_TRUE(check && !check->eof());
        EXPECT_EQ(check->idxField(1).stringValue(), "ok") << "write " << point;
        const Counts c = countRows(db);
        // Partial results fail the test: the counts must be all zero or all complete.
        const bool none = c.summaries == 0 && c.laps == 0 && c.backups == 0;
        const bool complete = c.summaries == 2 && c.laps == 2 * kStoreRaceLaps && c.backups == 2 * kStoreRaceLaps;
        EXPECT_TRUE(none || complete) << "killed at write " << point << " of " << whole.operations << ": "
                                      << c.summaries << " summaries, " << c.laps << " laps, " << c.backups
                                      << " backup laps";
        // The race row written by prepareDatabase must survive every kill.
        EXPECT_EQ(c.races, 1) << "write " << point;
        db.close();
    }
}

TEST(RaceResults, AFailingGroupLeavesNothingAndItsMessageNamesTheValues)
{
    struct Case
    {
        const char* table;
        const char* message;
    };

    // The summary message is checked up to the newline after "refused", because the statements
    // follow it. The lap tables are checked only up to "refused".
    const Case cases[] = {
        {"summary_table", "Error inserting racers data to summary_table\n\nrefused\n"},
        {"laps_table", "Error inserting racers data to laps_table\n\nrefused"},
        {"laps_backup_table", "Error inserting racers data to laps_backup_table\n\nrefused"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.table);
        TempProgramFolder folder;
        SchemaDatabase schema(folder.filePath(QStringLiteral("BrenmoorDB")));
        Database& db = schema.db();
        db.sqlExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 WHEN NEW.racer_id = 2 "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                          .arg(QLatin1String(each.table)));
        db.commit();
        Preferences prefs;
        raceObject race(prefs, &db);
        // The 7 passed here appears as the event_id in the listed statements.
        fillStoreRace(race, 7);
        const std::optional<RaceResults::Failure> stored =
            RaceResults::take(race, {0, 1, 2}, QStringLiteral("0.00")).store(db);
        ASSERT_TRUE(stored);
        // A refusal by the trigger is reported with cause Other.
        EXPECT_EQ(stored->cause, RaceResults::Failure::Cause::Other);
        const QString& failure = stored->message;
        EXPECT_TRUE(failure.startsWith(QLatin1String(each.message))) << failure.toStdString();
        const Counts c = countRows(db);
        EXPECT_EQ(c.summaries + c.laps + c.backups, 0);
        EXPECT_FALSE(db.inTransaction());
        // The summary message ends with the statements, with quoted values in place of the
        // placeholders, down to racer 3's DELETE.
        if (QLatin1String(each.table) == QLatin1String("summary_table")) {
            // The statements as the race wrote them, values in place of the placeholders.
            EXPECT_TRUE(failure.endsWith(
                "INSERT INTO summary_table(racer_id,event_id,rank,average_time,best_time,best_lap,laps_leading) "
                "VALUES ('2','7','2','22','22','1','0');\nDELETE FROM summary_table WHERE racer_id = 3 AND event_id = "
                "7;"))
                << failure.toStdString();
            EXPECT_FALSE(failure.contains(QLatin1Char('?')));
        }
    }
}

// A race of many racers lists only its first statements: the message must fit a screen.
TEST(RaceResults, AFailedSummaryListsAFewStatements)
{
    TempProgramFolder folder;
    SchemaDatabase schema(folder.filePath(QStringLiteral("BrenmoorDB")));
    Database& db = schema.db();
    // With no WHEN clause, every summary insert is refused.
    db.sqlExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON summary_table "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    db.commit();
    Preferences prefs;
    raceObject race(prefs, &db);
    fillStoreRace(race, 7);
    QVector<int> field{0, 1, 2};
    // Copying slot 0 into slots 3 to kSlots−1 fills every slot with a racer, so all of them are
    // passed to take.
    for (int slot = 3; slot < raceObject::kSlots; ++slot) {
        race.M_Slots[slot] = race.M_Slots[0];
        field.append(slot);
    }
    const std::optional<RaceResults::Failure> failure =
        RaceResults::take(race, field, QStringLiteral("0.00")).store(db);
    ASSERT_TRUE(failure);
    const QStringList lines = failure->message.split(QLatin1Char('\n'));
    // The lines are the heading, a blank line, "refused", kListedStatements statements, and one
    // closing "(and N more)" line.
    EXPECT_EQ(lines.size(), 2 + 1 + RaceResults::kListedStatements + 1) << failure->message.toStdString();
    EXPECT_EQ(lines.mid(0, 3), QStringList({"Error inserting racers data to summary_table", "", "refused"}));
    EXPECT_TRUE(lines[3].startsWith("INSERT INTO summary_table(")) << lines[3].toStdString();
    // N is kSlots − kListedStatements, the statements left out of the list.
    EXPECT_EQ(lines.last(), QStringLiteral("(and %1 more)").arg(raceObject::kSlots - RaceResults::kListedStatements));
}
