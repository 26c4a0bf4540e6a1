/*
 * Runs race control end to end over a real lap input, race clock and schema database, with a fake
 * clock in microseconds that the tests move before firing each timer action themselves. Passes and
 * commands arrive as keyboard codes through keyDown, so each test can place every pass at an exact
 * second. The checks follow a race from start through pause and resume to its end, then count the
 * rows it leaves in race_table, summary_table, laps_table and laps_backup_table. Stores that fail
 * (a refusing trigger, a full disk, a locked database) keep the results and ask their questions
 * only once the event loop runs. Spoken time marks, spoken standings, double presses on result
 * rows and closing during the count-down are covered too.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "RaceFixture.h"
#include "SmallDisk.h"
#include "race/RacerLoader.h"
#include "raceday/LapInput.h"
#include "raceday/RaceClock.h"
#include "raceday/RaceControl.h"
#include "reports/ResultsExport.h"
#include "texts/Translations.h"

namespace {

/// Race control over a real engine, clock (ticks fired here) and lap input, on a schema
/// database, with the keyboard as the lap counter.
class RaceControlTest : public RaceFixture
{
protected:
    // Members are built in declaration order (input, raceClock, control), so control gets
    // references to objects that already exist.
    RaceControlTest()
        : input(race(), *prefs, &db())
        , raceClock(race(), *prefs)
        , control(race(), *prefs, raceClock, input, &db())
    {
        // No timer fires by itself: every tick comes from a countDownTimer_Action or
        // raceTimer_Action call made by the test.
        raceClock.setManualTicks(true);
        prefs->hardwareType = QStringLiteral("AMB");
        prefs->relayPort = QStringLiteral("none");
        // The spoken marks are built from these texts, e.g. 30 s left speaks "30 seconds
        // remaining"; the race end speaks "Race complete".
        prefs->speechText.insert(QStringLiteral("racecomplete"), QStringLiteral("Race complete"));
        prefs->speechText.insert(QStringLiteral("secondsremaining"), QStringLiteral("seconds remaining"));
        prefs->speechText.insert(QStringLiteral("minuteremaining"), QStringLiteral("one minute remaining"));
        prefs->speechText.insert(QStringLiteral("minutesremaining"), QStringLiteral("minutes remaining"));
        // A two-second count-down, so the one-second ticks of runCountDown reach the race well
        // within their limit of ten.
        race().countDownTime = 2;
        race().eventName = QStringLiteral("Club night");
        // Racers 1 to 3 in the race's roster; storeCars gives the same ids the keys "T1" to "T3",
        // the codes keyDown takes as passes.
        for (int n = 1; n <= 3; ++n) {
            addRacer(n);
        }
        storeCars(db());
    }

    /// Racers 1 to 3, "Car n" with the key "Tn", in the racer table.
    static void storeCars(Database& in)
    {
        for (int n = 1; n <= 3; ++n) {
            in.sqlExecute(QStringLiteral("INSERT INTO racer_table (racer_id, name, uid, enabled) VALUES (?,?,?,1);"),
                          {n, QStringLiteral("Car %1").arg(n), QStringLiteral("T%1").arg(n)});
        }
        // Commits the inserted rows so they are stored before any race starts.
        in.commit();
    }

    /// Starts the race and runs its count-down to zero.
    void startAndRun()
    {
        // The start stores the event's race_table row at once; the count-down then runs into the
        // race.
        control.startOrStopRace();
        runCountDown(raceClock, race());
        // A fatal failure here returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(race().M_RaceActive);
    }

    /// Ticks a started count-down, a second at a time, until the race runs.
    void runCountDown(RaceClock& ticked, const raceObject& counted)
    {
        // At most ten ticks, so a count-down that never started cannot loop for ever; the loop
        // stops as soon as the race is active.
        for (int i = 0; i < 10 && !counted.M_RaceActive; ++i) {
            // 1e6 microseconds on the fake clock is one second.
            clock.now += 1e6;
            ticked.countDownTimer_Action();
        }
    }

    // The query must name its counted column "n", as countIn reads that field.
    int count(const char* sql)
    {
        return countIn(db(), sql);
    }

    /// The column "n" of the query's first row; -1 when the query fails.
    static int countIn(Database& in, const char* sql)
    {
        const auto rows = in.sqlSelect(QString::fromLatin1(sql));
        // A failed query gives no rows, and -1 then tells it apart from a real count of zero.
        return rows ? rows->field(QStringLiteral("n")).integerValue() : -1;
    }

    QStringList spoken() const
    {
        QStringList texts;
        for (const auto& s : host.speech) {
            // Urgent speech gets a leading "!", so "!Race complete" means urgent and "Race
            // complete" does not.
            texts << (s.urgent ? QStringLiteral("!") : QString()) + s.text;
        }
        return texts;
    }

    LapInput input;
    RaceClock raceClock;
    RaceControl control;
};

TEST_F(RaceControlTest, AWholeRaceIsStartedPausedResumedEndedOnceAndStored)
{
    // The first start stores one event row.
    control.startOrStopRace();
    EXPECT_EQ(count("SELECT count(*) AS n FROM race_table"), 1);
    // The count-down has not ticked yet: the state still reads "stopped".
    control.startOrStopRace();
    // Neither the second press nor "p" may store a second event while the count-down has not yet
    // ticked.
    control.keyDown(QStringLiteral("p"));
    EXPECT_EQ(count("SELECT count(*) AS n FROM race_table"), 1) << "a second event was stored";
    runCountDown(raceClock, race());
    ASSERT_TRUE(race().M_RaceActive);
    const double start = race().M_StartTime;

    for (int lap = 0; lap <= 3; ++lap) {
        for (int n = 1; n <= 3; ++n) {
            // Car n passes at n, 20+n, 40+n and 60+n seconds; the first pass opens the count, so
            // four passes make three laps.
            clock.now = start + (lap * 20 + n) * 1e6;
            control.keyDown(QStringLiteral("T%1").arg(n));
        }
    }
    EXPECT_EQ(race().M_Slots[0]->lapCount, 3);

    // Pause 12 s into a lap, stand still a minute, pass 3 s after the resume: a 15 s lap.
    clock.now = start + 73e6;
    control.keyDown(QStringLiteral("p"));
    EXPECT_EQ(race().state, RaceState::Paused);
    EXPECT_TRUE(race().M_GamePaused);
    clock.now = start + 133e6;
    // At 133 s the race has stood paused for 60 s; this pass must not count.
    control.keyDown(QStringLiteral("T1"));
    EXPECT_EQ(race().M_Slots[0]->lapCount, 3) << "a paused race counts no key";
    // Pressing start on a paused race resumes it.
    control.startOrStopRace();
    EXPECT_EQ(race().state, RaceState::Started);
    EXPECT_FALSE(race().M_GamePaused);
    clock.now = start + 136e6;
    control.keyDown(QStringLiteral("T1"));
    // 12 s before the pause plus 3 s after the resume: the 60 s pause is left out of the lap.
    EXPECT_NEAR(race().M_Slots[0]->lastLapTime, 15.0, 0.01);

    host.speech.clear();
    // Three end requests must end the race once: three summary rows and exactly two spoken lines.
    control.EndTheRace();
    control.EndTheRace();
    control.keyDown(QStringLiteral("e"));
    EXPECT_EQ(race().state, RaceState::Stopped);
    EXPECT_EQ(race().timeRemainingText, Translations::t_finished());
    EXPECT_EQ(count("SELECT count(*) AS n FROM summary_table"), 3);
    // Ten laps: car 1 has 3 + 1 after the resume, cars 2 and 3 have 3 each.
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_table"), 10);
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_backup_table"), 10);
    ASSERT_EQ(host.speech.size(), 2u) << spoken().join('|').toStdString();
    EXPECT_EQ(spoken().first(), "!Race complete");
    EXPECT_FALSE(host.speech[1].urgent);
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('|').toStdString();
}

TEST_F(RaceControlTest, AStartEndsTheEditorScanAndRunsTheCountDownOnlyWhenTheEventIsStored)
{
    // An event of the same name is stored already: the start stops short of its count-down.
    db().sqlExecute(QStringLiteral("INSERT INTO race_table (event_name) VALUES (?);"), {race().eventName});
    db().commit();
    // The editor's scan is running when the start is pressed.
    input.startEditorScan();
    ASSERT_TRUE(input.editorScanActive());
    // Refused, because an event of this name is already stored.
    control.startOrStopRace();
    EXPECT_FALSE(input.editorScanActive()) << "a start ends the editor's scan even when it fails";
    EXPECT_FALSE(raceClock.countDownTimerOn());
    EXPECT_FALSE(race().countDownTimerActive);

    // Clears whatever the refused start reported, so the later check covers only the second start.
    notifier.notices.clear();
    // A name not yet stored lets the start go on to its count-down.
    race().eventName = QStringLiteral("Club night 2");
    input.startEditorScan();
    control.startOrStopRace();
    EXPECT_FALSE(input.editorScanActive());
    EXPECT_TRUE(raceClock.countDownTimerOn());
    EXPECT_TRUE(race().countDownTimerActive);
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('|').toStdString();
}

TEST_F(RaceControlTest, ARaceWithoutLapsLeavesNoEventAndFreePlayStoresNothing)
{
    startAndRun();
    control.EndTheRace();
    // The start stored the event row; a race without laps removes it again.
    EXPECT_EQ(count("SELECT count(*) AS n FROM race_table"), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM summary_table"), 0);

    // A free play race counts laps but stores and speaks nothing at its end.
    race().setRaceType(QStringLiteral("Free Play"));
    startAndRun();
    // Passes at 1 s and 21 s make one lap.
    clock.now = race().M_StartTime + 1e6;
    control.keyDown(QStringLiteral("T1"));
    clock.now += 20e6;
    control.keyDown(QStringLiteral("T1"));
    EXPECT_EQ(race().M_Slots[0]->lapCount, 1);
    host.speech.clear();
    control.EndTheRace();
    EXPECT_EQ(race().state, RaceState::Stopped);
    EXPECT_EQ(count("SELECT count(*) AS n FROM race_table"), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_table"), 0);
    EXPECT_TRUE(host.speech.empty());
}

TEST_F(RaceControlTest, AFailedStoreKeepsTheRaceUntilStoredAgainOrDiscarded)
{
    // Passes at 1, 21 and 41 s give car 1 two laps in each race.
    int races = 0;
    const auto runTwoLaps = [this, &races] {
        // Each race under a name of its own, as the start requires.
        if (++races > 1) {
            race().eventName = QStringLiteral("Club night %1").arg(races);
        }
        startAndRun();
        clock.now = race().M_StartTime + 1e6;
        control.keyDown(QStringLiteral("T1"));
        for (int lap = 0; lap < 2; ++lap) {
            clock.now += 20e6;
            control.keyDown(QStringLiteral("T1"));
        }
    };
    const auto refuseLaps = [this](bool refuse) {
        // Lap 1 is accepted and lap 2 aborted, so the store fails halfway and must roll back all
        // it wrote.
        db().sqlExecute(refuse ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON laps_table WHEN "
                                                "NEW.lap_number > 1 BEGIN SELECT RAISE(ABORT, 'disk says no'); END;")
                               : QStringLiteral("DROP TRIGGER refuse;"));
        db().commit();
    };
    runTwoLaps();
    // A laps table that takes the first row and refuses the second: no row of the race may stay.
    refuseLaps(true);
    control.EndTheRace();
    EXPECT_EQ(count("SELECT count(*) AS n FROM summary_table"), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_table"), 0);
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_backup_table"), 0);
    // The failed store must leave no transaction open.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(notifier.questions.isEmpty()) << "asked inside the race end";

    // Not again now, and not discarded: kept for later.
    notifier.answers = {false, false};
    // The questions are queued and asked only here; the answers are No to storing again and No to
    // discarding.
    QCoreApplication::processEvents();
    ASSERT_EQ(notifier.questions.size(), 2);
    EXPECT_TRUE(notifier.questions[0].startsWith("Error inserting racers data to laps_table\n\ndisk says no"))
        << notifier.questions[0].toStdString();
    EXPECT_TRUE(notifier.questions[0].contains("\"Club night\" are not stored yet"));
    EXPECT_TRUE(notifier.questions[1].startsWith("Discard the results of the race \"Club night\"?"));
    EXPECT_TRUE(control.hasUnstoredResults());
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('|').toStdString();

    // The next start stores them, once.
    refuseLaps(false);
    // The next start first stores the kept race, before its own laps: one summary row and two
    // laps.
    runTwoLaps();
    EXPECT_FALSE(control.hasUnstoredResults());
    EXPECT_EQ(count("SELECT count(*) AS n FROM summary_table"), 1);
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_table"), 2);
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_backup_table"), 2);

    // This race fails too and is discarded at the second question.
    refuseLaps(true);
    notifier.questions.clear();
    // No to storing again, Yes to discarding.
    notifier.answers = {false, true};
    control.EndTheRace();
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.questions.size(), 2);
    EXPECT_FALSE(control.hasUnstoredResults());
    EXPECT_EQ(count("SELECT count(*) AS n FROM summary_table"), 1);
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_table"), 2);
    // The one event row left is the first race's; the discarded "Club night 2" leaves none.
    EXPECT_EQ(count("SELECT count(*) AS n FROM race_table"), 1) << "the discarded race leaves no row";
    EXPECT_EQ(count("SELECT count(*) AS n FROM race_table WHERE event_name = 'Club night'"), 1);
}

TEST_F(RaceControlTest, AFullDiskKeepsTheRaceUntilSpaceIsFreedThenItIsStoredOnce)
{
    // A 4 MiB disk (4 << 20 bytes).
    SmallDisk disk(4 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    }
    SchemaDatabase small(QDir(disk.path()).filePath(QStringLiteral("BrenmoorDB")));
    storeCars(small.db());
    // A race of its own on the small database, set up as the fixture's.
    raceObject diskRace(*prefs, &small.db());
    GM_FillRacersControlStructure(diskRace);
    diskRace.setRaceType(QStringLiteral("Timed"));
    diskRace.timeLimit = 300;
    diskRace.countDownTime = 2;
    diskRace.eventName = QStringLiteral("Club night");
    LapInput diskInput(diskRace, *prefs, &small.db());
    RaceClock diskClock(diskRace, *prefs);
    diskClock.setManualTicks(true);
    // Declared after diskInput and diskClock, which it holds by reference.
    RaceControl diskControl(diskRace, *prefs, diskClock, diskInput, &small.db());
    diskControl.startOrStopRace();
    runCountDown(diskClock, diskRace);
    ASSERT_TRUE(diskRace.M_RaceActive);
    // Four passes per car, three laps each: nine laps in all.
    for (int lap = 0; lap <= 3; ++lap) {
        for (int n = 1; n <= 3; ++n) {
            clock.now = diskRace.M_StartTime + (lap * 20 + n) * 1e6;
            diskControl.keyDown(QStringLiteral("T%1").arg(n));
        }
    }

    // Fill the disk to the last byte.
    ASSERT_TRUE(disk.fill());
    // Leaves only what the failed store reports.
    notifier.notices.clear();
    notifier.questions.clear();
    // Runs as each question is asked, after it has been added to questions, so a size of 2 means
    // the second question.
    notifier.onQuestion = [this, &disk](const QString&) {
        // Asked twice: first still full, then the director has made room.
        if (notifier.questions.size() == 2) {
            disk.removeFiller();
        }
        return true;
    };
    // The store fails on the full disk, and nothing is stored yet.
    diskControl.EndTheRace();
    EXPECT_EQ(countIn(small.db(), "SELECT count(*) AS n FROM summary_table"), 0);
    QCoreApplication::processEvents();

    ASSERT_EQ(notifier.questions.size(), 2) << notifier.questions.join('|').toStdString();
    EXPECT_TRUE(notifier.questions[0].contains("database or disk is full")) << notifier.questions[0].toStdString();
    EXPECT_TRUE(notifier.questions[0].contains("The disk is full: free some disk space"));
    EXPECT_TRUE(notifier.questions[0].contains("\"Club night\" are not stored yet"));
    // After the second Yes nothing is left unstored.
    EXPECT_FALSE(diskControl.hasUnstoredResults());
    // Closing must store nothing twice and ask no third question.
    diskControl.endRaceForClose();
    QCoreApplication::processEvents();
    EXPECT_EQ(countIn(small.db(), "SELECT count(*) AS n FROM race_table"), 1);
    EXPECT_EQ(countIn(small.db(), "SELECT count(*) AS n FROM summary_table"), 3);
    EXPECT_EQ(countIn(small.db(), "SELECT count(*) AS n FROM laps_table"), 9);
    EXPECT_EQ(countIn(small.db(), "SELECT count(*) AS n FROM laps_backup_table"), 9);
    EXPECT_EQ(notifier.questions.size(), 2);
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('|').toStdString();
    small.db().close();
}

TEST_F(RaceControlTest, ADatabaseHeldByAnotherProgramIsNamedAsTheCause)
{
    // Nine more racers, twelve in all; each passes twice 20 s apart, one lap each, so twelve
    // summary rows.
    for (int n = 4; n <= 12; ++n) {
        addRacer(n);
    }
    startAndRun();
    for (int n = 1; n <= 12; ++n) {
        clock.now = race().M_StartTime + n * 1e6;
        control.keyDown(QStringLiteral("T%1").arg(n));
        clock.now += 20e6;
        control.keyDown(QStringLiteral("T%1").arg(n));
    }
    // Another program is writing to the database and has not finished.
    sqlite3* other = nullptr;
    // A second connection to the same database file.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db().databaseFile()).constData(), &other), SQLITE_OK);
    // Closes the other connection on any way out of the test, failed asserts included.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closeOther(other, &sqlite3_close);
    // BEGIN IMMEDIATE takes the write lock and holds it until COMMIT.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);

    // Answering releases the lock first, so the Yes that follows stores the results.
    notifier.onQuestion = [other](const QString&) {
        sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
        return true;
    };
    QElapsedTimer waited;
    waited.start();
    control.EndTheRace();
    EXPECT_GE(waited.elapsed(), 4000) << "the store waits for the other program a while";
    EXPECT_EQ(count("SELECT count(*) AS n FROM summary_table"), 0);
    QCoreApplication::processEvents();

    ASSERT_EQ(notifier.questions.size(), 1) << notifier.questions.join('|').toStdString();
    const QString& asked = notifier.questions[0];
    EXPECT_TRUE(asked.contains("database is locked")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("Another program is using the database")) << asked.toStdString();
    EXPECT_FALSE(asked.contains("disk")) << asked.toStdString();
    // The question lists kListedStatements INSERT statements and sums up the rest, 12 minus that
    // number.
    EXPECT_EQ(asked.count("INSERT INTO"), RaceResults::kListedStatements) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("(and %1 more)").arg(12 - RaceResults::kListedStatements)));
    // What each answer does.
    EXPECT_TRUE(asked.endsWith("then answer Yes to store them again. Answer No to leave them unstored for now: the "
                               "next question asks whether to discard them."))
        << asked.toStdString();
    // Answered Yes once the other program let go: stored.
    EXPECT_FALSE(control.hasUnstoredResults());
    EXPECT_EQ(count("SELECT count(*) AS n FROM summary_table"), 12);
}

// A race with laps is in its file before its store touches the database: a kill while the store
// waits for a database another program holds loses nothing. Here the other program lets go only
// once it has seen the file, so a store begun before the file is written gets no such help.
TEST_F(RaceControlTest, TheResultsAreInTheirFileBeforeTheStoreBegins)
{
    // Passes at 1, 21 and 41 s: two laps.
    startAndRun();
    for (int lap = 0; lap <= 2; ++lap) {
        clock.now = race().M_StartTime + (lap * 20 + 1) * 1e6;
        control.keyDown(QStringLiteral("T1"));
    }
    const QString folder = QFileInfo(db().databaseFile()).absolutePath();
    // Kept files sit next to the database and match "*-kept-race-*.json".
    const auto keptFiles = [folder] {
        return QDir(folder).entryList({QStringLiteral("*-kept-race-*.json")}, QDir::Files);
    };
    const QByteArray file = QFile::encodeName(db().databaseFile());
    std::atomic<bool> holding = false;
    std::atomic<bool> sawTheFile = false;
    // The other program runs on its own thread, so it can watch for the file while EndTheRace
    // blocks.
    std::thread other([&] {
        sqlite3* held = nullptr;
        if (sqlite3_open(file.constData(), &held) == SQLITE_OK &&
            sqlite3_exec(held, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK) {
            // Tells the main thread the write lock is held.
            holding = true;
            // Not for ever: a store that never writes the file still comes to its end.
            for (int look = 0; look < 300 && keptFiles().isEmpty(); ++look) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            sawTheFile = !keptFiles().isEmpty();
            sqlite3_exec(held, "COMMIT;", nullptr, nullptr, nullptr);
        }
        sqlite3_close(held);
        // Also set when opening or beginning failed, so the main loop never waits for ever.
        holding = true;
    });
    // EndTheRace may only start once the lock is held.
    while (!holding) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    control.EndTheRace();
    // Joined before the atomics are read and before the locals the thread uses go away.
    other.join();
    EXPECT_TRUE(sawTheFile) << "the results were in no file while the store waited";
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_table"), 2) << "stored once the other program let go";
    EXPECT_EQ(keptFiles(), QStringList()) << "the file goes once the rows are in";
}

TEST_F(RaceControlTest, StoredValuesFollowTheLapFormat)
{
    startAndRun();
    // One pass, so that slot 0 holds a racer.
    control.keyDown(QStringLiteral("T1"));
    ASSERT_TRUE(race().M_Slots[0]);
    raceCar& racer = *race().M_Slots[0];
    // One lap of 12.34567 s replaces whatever the pass recorded.
    racer.lapTimes = {12.34567};
    racer.lapCounts = {1};
    racer.timeAtLap = {12.34567};
    racer.lagTimes = {0};
    racer.lapPlaces = {1};
    racer.average = 12.34567;
    racer.best_time = 12.34567;
    // Three decimals.
    prefs->lapTimeFormat = QStringLiteral("0.000");
    control.EndTheRace();
    const auto rows = db().sqlSelect(QStringLiteral("SELECT average_time, best_time FROM summary_table"));
    ASSERT_TRUE(rows && !rows->eof());
    // The average is stored in the lap format: 12.34567 becomes 12.346.
    EXPECT_DOUBLE_EQ(rows->field(QStringLiteral("average_time")).doubleValue(), 12.346);
    // The best lap is stored unrounded.
    EXPECT_DOUBLE_EQ(rows->field(QStringLiteral("best_time")).doubleValue(), 12.34567);
}

TEST_F(RaceControlTest, NoRacersShowsTheNoticeAndALaterPressStarts)
{
    // Kept so it can be put back after the refused start.
    const auto roster = race().racers;
    race().racers.clear();
    control.startOrStopRace();
    EXPECT_EQ(notifier.notices, QStringList{Translations::t_createracersfirst()});
    race().racers = roster;
    // A later press with racers starts the count-down.
    control.startOrStopRace();
    EXPECT_TRUE(race().countDownTimerActive);
}

TEST_F(RaceControlTest, TimeMarksAreSpokenAgainInTheNextRace)
{
    race().timeLimit = 60;
    for (int run = 0; run < 2; ++run) {
        startAndRun();
        host.speech.clear();
        // 30.0 speaks its mark; 29.99 must not speak it again.
        control.speakTimeRemaining(30.0);
        control.speakTimeRemaining(29.99);
        EXPECT_EQ(spoken(), QStringList{"!30 seconds remaining"}) << "race " << run;
        // Ending the race lets the next race speak its marks again.
        control.EndTheRace();
    }
}

TEST_F(RaceControlTest, RemainingTimeMarks)
{
    // Three hours, so marks as high as 2 h 10 min lie within the limit.
    race().timeLimit = 3 * 3600;
    const std::pair<double, const char*> marks[] = {
        {600.0, "!10 minutes remaining"},
        {7800.0, "!2 hours and 10 minutes remaining"},
        {7200.0, "!2 hours remaining"},
        {120.05, "!2 minutes remaining"},
        {119.0, nullptr},
    };
    prefs->speechText.insert(QStringLiteral("hoursremaining"), QStringLiteral("hours remaining"));
    prefs->speechText.insert(QStringLiteral("hoursandremaining"), QStringLiteral("hours and"));
    for (const auto& [remaining, text] : marks) {
        host.speech.clear();
        // No race is started; each remaining time is passed in directly.
        control.speakTimeRemaining(remaining);
        EXPECT_EQ(spoken(), text ? QStringList{text} : QStringList{}) << remaining;
    }
}

// The live standings at the rank interval, driven by the race clock's ticks: a remaining-time
// race speaks them 3 s after each whole minute of racing while at least 55 s remain, a "Lap"
// race 3 s before each minute; each once, not urgent.
TEST_F(RaceControlTest, TheStandingsAreSpokenOnceAtEachRankInterval)
{
    // The keys are spelled as the preferences read them.
    prefs->write(QStringLiteral("rankAnnoucements"), true);
    prefs->write(QStringLiteral("rankAnnInterval"), 1);
    prefs->write(QStringLiteral("maxRankAnnounced"), 5);
    const std::pair<const char*, const char*> phrases[] = {{"currentlyin", "currently in"},
                                                           {"followedby", "followed by"},
                                                           {"in", "in"},
                                                           {"with", "with"},
                                                           {"laps", "laps"}};
    for (const auto& [key, phrase] : phrases) {
        prefs->speechText.insert(QString::fromLatin1(key), QString::fromLatin1(phrase));
    }
    // Car 1 with two laps leads car 2 with one.
    const QString standings = QStringLiteral(" currently in 1st place , Car 1 with 2 laps,  followed by Car 2 in 2nd "
                                             "place with 1 laps, ");

    struct Case
    {
        const char* raceType;
        QVector<double> spokenAt; ///< elapsed seconds
    };

    // The timed race speaks 3 s after each minute while at least 55 s remain (243 s leaves 57 s,
    // 303 s would be past 300); the lap race speaks 3 s before each minute.
    const Case cases[] = {
        {"Timed", {63, 123, 183, 243}},
        {"Lap", {57, 117, 177, 237}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raceType);
        race().setRaceType(QString::fromLatin1(c.raceType));
        race().timeLimit = 300;
        // A high lap count and a long time-out keep the lap race running through all ticks.
        race().numLaps = 100;
        race().timeOut = 600;
        startAndRun();
        const double start = race().M_StartTime;
        const auto keyAt = [&](const char* code, double seconds) {
            clock.now = start + seconds * 1e6;
            control.keyDown(QString::fromLatin1(code));
        };
        // Car 1 passes at 1, 20 and 40 s (two laps), car 2 at 2 and 25 s (one lap).
        keyAt("T1", 1);
        keyAt("T2", 2);
        keyAt("T1", 20);
        keyAt("T2", 25);
        keyAt("T1", 40);

        host.speech.clear();
        QVector<double> spokenAt;
        std::size_t seen = 0;
        // From 41 s to 250 s in 0.05 s steps; hundredths times 1e4 gives microseconds.
        for (int hundredths = 4100; hundredths <= 25000; hundredths += 5) {
            clock.now = start + hundredths * 1e4;
            raceClock.raceTimer_Action();
            // Looks only at speech added since the last tick.
            for (; seen < host.speech.size(); ++seen) {
                if (!host.speech[seen].urgent) { // the urgent ones are the remaining-time marks
                    spokenAt.append(std::floor(race().timeElapsed));
                    EXPECT_EQ(host.speech[seen].text, standings) << race().timeElapsed;
                }
            }
        }
        EXPECT_EQ(spokenAt, c.spokenAt);
        // Ends this race so the next case starts afresh.
        control.EndTheRace();
    }
}

TEST_F(RaceControlTest, ADoublePressActsOnlyOnTwoPressesOnTheSameRow)
{
    race().setRaceType(QStringLiteral("Free Play"));
    startAndRun();
    // One pass each puts all three cars among the active racers.
    for (int n = 1; n <= 3; ++n) {
        control.keyDown(QStringLiteral("T%1").arg(n));
    }
    ASSERT_EQ(race().activeRacers.size(), 3);
    using Column = RaceControl::RowColumn;
    const int place = race().M_Slots[1]->currentPlace;
    EXPECT_FALSE(control.rowPressed(Column::Name, 0, 100, place, "Car 2"));
    EXPECT_FALSE(control.rowPressed(Column::Name, 1, 110, place, "Car 2")) << "presses on two rows";
    EXPECT_EQ(race().activeRacers.size(), 3);
    EXPECT_FALSE(control.rowPressed(Column::Laps, 1, 120, place, "Car 2")) << "presses on two columns";
    // The name matches "Car 2" despite its case; the double press on the name takes the racer out
    // of the race.
    EXPECT_TRUE(control.rowPressed(Column::Name, 1, 125, place, "car 2"));
    EXPECT_EQ(race().activeRacers.size(), 2);
    EXPECT_FALSE(race().M_Slots[1]);

    race().M_Slots[0]->best_time = 21.5;
    const int first = race().M_Slots[0]->currentPlace;
    EXPECT_FALSE(control.rowPressed(Column::BestLap, 0, 200, first, "Car 1"));
    // 231 is 31 ticks after 200, too far apart; 260 is 29 after 231 and acts.
    EXPECT_FALSE(control.rowPressed(Column::BestLap, 0, 231, first, "Car 1")) << "31 ticks apart";
    EXPECT_TRUE(control.rowPressed(Column::BestLap, 0, 260, first, "Car 1"));
    // A double press on the best lap clears it to kNoBestLap.
    EXPECT_EQ(race().M_Slots[0]->best_time, raceCar::kNoBestLap);
}

TEST_F(RaceControlTest, ClosingDuringTheCountDownLeavesNoEmptyEvent)
{
    control.startOrStopRace();
    ASSERT_EQ(count("SELECT count(*) AS n FROM race_table"), 1);
    // Closing during the count-down removes the event row stored at the start and stops the
    // count-down.
    control.endRaceForClose();
    EXPECT_EQ(count("SELECT count(*) AS n FROM race_table"), 0);
    EXPECT_FALSE(raceClock.countDownTimerOn());
}

} // namespace
