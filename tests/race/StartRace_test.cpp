// Starting a race and the database rows and lookups behind it, on a real SQLite file.
#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

#include "RaceFixture.h"
#include "race/RacerLoader.h"
#include "race/StoredResults.h"
#include "texts/Translations.h"

namespace {

// The fixture gives every test a Timed heat named "Club Night 1" with a 10 s countdown, a 300 s
// limit, 12 laps and a 4.1 s minimum lap. These are exactly the values the first test then expects
// to find in the race_table row. It relies on RaceFixture for race(), db(), prefs, host, notifier,
// addRacer and pass.
class StartRaceTest : public RaceFixture
{
protected:
    StartRaceTest()
    {
        race().setRaceType("Timed");
        race().eventName = "Club Night 1";
        race().countDownTime = 10;
        race().timeLimit = 300;
        race().numLaps = 12;
        race().minLapTime = 4.1;
        race().roundType = "Heat";
        race().rankMethod = "Best Lap";
        prefs->hardwareType = "CoreSpeedway";
    }

    // Values are bound as parameters and committed at once, so later lookups made through the
    // race's database see the row. The returned last row id is the id the tests compare RacerID
    // against.
    int insertRacer(const QString& name, const QString& uid, bool enabled)
    {
        db().sqlExecute(QStringLiteral("INSERT INTO racer_table (name, uid, enabled, hidden) VALUES (?,?,?,0);"),
                        {name, uid, enabled ? 1 : 0});
        EXPECT_FALSE(db().error()) << db().errorMessage().toStdString();
        db().commit();
        return int(db().lastRowId());
    }

    int countRows(const char* table)
    {
        const auto rows = db().sqlSelect(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)));
        // Gives -1 when the select fails, for example on a dropped table, so a test can tell a
        // missing table from an empty one.
        return rows ? rows->field("n").integerValue() : -1;
    }

    // Two racers join the running race and lap.
    void runARace()
    {
        // Gives both racers passings in slots 1 and 2, so they carry laps, places and times that a
        // following StartRace has to clear.
        addRacer(1);
        addRacer(2);
        pass(1, 1.0);
        pass(2, 1.5);
        pass(1, 11.0);
        pass(2, 12.0);
    }
};

TEST_F(StartRaceTest, AStartStoresTheRaceRowAndClearsThePreviousField)
{
    runARace();
    const auto a = race().racers[0];
    const auto b = race().racers[1];
    // Cleared so the expected list holds only the host calls StartRace makes, in the order it
    // makes them.
    host.calls.clear();
    // Both flags are set to values other than their reset values, so the checks below show that
    // StartRace resets them.
    race().M_SelectingRacers = true;
    race().endedTime = 12.5;
    // Set one second back because date_added is stored to the second, and the stored stamp must
    // not compare earlier than this.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    EXPECT_TRUE(race().StartRace());

    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join("|").toStdString();
    // The order matters: the in-race controls are disabled and the rows reset before the race
    // screen is shown, and the countdown header is set before the remaining time is refreshed.
    EXPECT_EQ(host.calls,
              (QStringList{"DisableInRaceControls",
                           "resetRaceRows",
                           "showRaceScreen",
                           "setTimeHeaderText Count Down: ",
                           "refreshTimeRemaining"}));
    EXPECT_FALSE(race().M_SelectingRacers);
    EXPECT_EQ(race().timeRemainingText, "10");
    EXPECT_EQ(race().M_CountDownTime, 10);
    EXPECT_TRUE(race().countDownTimerActive);
    // The remaining time starts at the time limit, while the countdown runs from countDownTime;
    // the state stays Stopped until that countdown ends.
    EXPECT_EQ(race().timeRemaining, 300.0);
    EXPECT_EQ(race().endedTime, 0.0);
    EXPECT_EQ(race().state, RaceState::Stopped);
    EXPECT_TRUE(race().activeRacers.isEmpty());
    EXPECT_TRUE(std::none_of(race().slotsEnabled.begin(), race().slotsEnabled.end(), [](bool f) { return f; }));
    // Each racer of the previous field goes back to its starting values: place 1, 999 as best time
    // and average, and no laps or lap history.
    for (const auto& racer : {a, b}) {
        EXPECT_FALSE(racer->Active);
        EXPECT_EQ(racer->currentPlace, 1);
        EXPECT_EQ(racer->best_time, 999.0);
        EXPECT_EQ(racer->lapCount, 0);
        EXPECT_EQ(racer->lapsLeading, 0);
        EXPECT_EQ(racer->firstPass, 0.0);
        EXPECT_EQ(racer->Pace, 0.0);
        EXPECT_EQ(racer->average, 999.0);
        EXPECT_TRUE(racer->lapTimes.isEmpty() && racer->lapCounts.isEmpty() && racer->timeAtLap.isEmpty() &&
                    racer->lapPlaces.isEmpty() && racer->lagTimes.isEmpty());
    }

    const auto row = db().sqlSelect("SELECT * FROM race_table");
    ASSERT_TRUE(row);
    ASSERT_EQ(row->recordCount(), 1);
    EXPECT_EQ(race().currentEventID, row->field("event_id").integerValue());
    EXPECT_EQ(row->field("event_name").stringValue(), "Club Night 1");
    EXPECT_EQ(row->field("race_type").stringValue(), "Timed");
    EXPECT_EQ(row->field("num_laps").integerValue(), 12);
    EXPECT_EQ(row->field("time_limit").doubleValue(), 300.0);
    EXPECT_EQ(row->field("min_lap_time").doubleValue(), 4.1);
    EXPECT_EQ(row->field("count_down_time").integerValue(), 10);
    EXPECT_EQ(row->field("round_type").stringValue(), "Heat");
    EXPECT_EQ(row->field("rankmethod").stringValue(), "Best Lap");
    const QString added = row->field("date_added").stringValue();
    // The stamp must be local date and time as "yyyy-MM-dd HH:mm:ss" and fall between the moment
    // just before the start and now.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(added).hasMatch())
        << added.toStdString();
    const QDateTime stamp = QDateTime::fromString(added, "yyyy-MM-dd HH:mm:ss");
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, QDateTime::currentDateTime());
}

TEST_F(StartRaceTest, ADuplicateEventNameLeavesTheRaceUnstarted)
{
    // The first start stores "Club Night 1", so a second start under the same name meets an
    // existing event row.
    race().StartRace();
    const int firstId = race().currentEventID;
    runARace();
    host.calls.clear();
    // Cleared so the checks after the failed start can show that the failed start did not switch
    // it on again.
    race().countDownTimerActive = false;
    race().eventName = "Club Night 1";

    EXPECT_FALSE(race().StartRace());

    // Two notices, in order: the translated request for another event name, then the general
    // storing error.
    EXPECT_EQ(notifier.notices,
              (QStringList{Translations::t_youneeddifferenteventname(), "Error storing the event to database!"}));
    // A refused start only refreshes the remaining time; it never disables controls or shows the
    // race screen.
    EXPECT_EQ(host.calls, (QStringList{"refreshTimeRemaining"}));
    EXPECT_FALSE(race().countDownTimerActive);
    EXPECT_EQ(race().currentEventID, firstId);
    EXPECT_EQ(countRows("race_table"), 1);
    // The previous racers are off the screen nonetheless.
    EXPECT_TRUE(race().activeRacers.isEmpty());
    EXPECT_FALSE(race().racers[0]->Active);

    // A name that differs only in letter case is another event, and the next start works.
    notifier.notices.clear();
    // Differs only in letter case from the stored name, and the test expects this to count as a
    // new event with its own row.
    race().eventName = "club night 1";
    race().StartRace();
    EXPECT_TRUE(notifier.notices.isEmpty());
    EXPECT_EQ(countRows("race_table"), 2);
    EXPECT_NE(race().currentEventID, firstId);
}

TEST_F(StartRaceTest, EventNamesReachTheDatabaseOnlyAsValues)
{
    // Quotes, a closing parenthesis and a trailing SQL statement in the name. Finding the event by
    // this exact name, with racer_table still giving 0 rows rather than -1, shows the name was
    // stored as a value and the table was not dropped.
    const QString name = QStringLiteral("O'Brien's \"Final\"'); DROP TABLE racer_table;--");
    race().eventName = name;
    race().StartRace();
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join("|").toStdString();
    EXPECT_EQ(StoredResults::eventId(db(), name), QString::number(race().currentEventID));
    EXPECT_EQ(countRows("racer_table"), 0);
}

TEST_F(StartRaceTest, AnyOtherDatabaseErrorShowsTheStatementAndTheDatabaseMessage)
{
    // With the table gone, the insert fails with a database error other than a duplicate name.
    db().sqlExecute("DROP TABLE race_table;");
    db().commit();
    race().StartRace();
    ASSERT_EQ(notifier.notices.size(), 2);
    // The first notice is the full INSERT statement followed by a blank line and the SQLite
    // message; the second is the general storing error.
    EXPECT_TRUE(notifier.notices[0].startsWith("Error in the query: INSERT INTO race_table(event_id,event_name,"
                                               "race_type,num_laps,time_limit,min_lap_time,count_down_time,"
                                               "round_type,date_added, rankmethod) VALUES ("))
        << notifier.notices[0].toStdString();
    EXPECT_TRUE(notifier.notices[0].endsWith("\n\nno such table: race_table")) << notifier.notices[0].toStdString();
    EXPECT_EQ(notifier.notices[1], "Error storing the event to database!");
    // A start whose row could not be stored does not show the race screen.
    EXPECT_FALSE(host.calls.contains("showRaceScreen"));
}

TEST_F(StartRaceTest, TheEngineStoresAndLooksUpInTheDatabaseItWasGiven)
{
    // Another database installed as the program's: the engine keeps to its own.
    const int anna = insertRacer("Anna", "A1", true);
    // Building this second database installs it as the global G_Database, as the assertion shows.
    // The engine must still use its own database for both loading the roster and storing the race.
    SchemaDatabase other(folder.filePath(QStringLiteral("OtherDB")));
    ASSERT_EQ(G_Database, &other.db());

    // The roster comes from the race's database, so Anna, inserted there, is its one racer.
    GM_FillRacersControlStructure(race());
    ASSERT_EQ(race().racers.size(), 1);
    EXPECT_EQ(race().racers[0]->RacerID, anna);
    EXPECT_TRUE(race().StartRace());
    EXPECT_EQ(countRows("race_table"), 1);
    EXPECT_EQ(StoredResults::eventId(db(), "Club Night 1"), QString::number(race().currentEventID));
    // The global database received no race row.
    const auto elsewhere = other.db().sqlSelect(QStringLiteral("SELECT COUNT(*) AS n FROM race_table"));
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->field("n").integerValue(), 0);
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join("|").toStdString();
}

TEST_F(StartRaceTest, AnEngineWithoutADatabaseStartsNoRaceAndSaysWhy)
{
    // The engine is built with nullptr as its second argument, and the test expects that engine to
    // have no database to write to.
    raceObject bare(*prefs, nullptr);
    bare.setRaceType("Timed");
    bare.eventName = "Club Night 1";
    bare.racers.append(std::make_shared<raceCar>());
    // Filling the roster without a database leaves the racer appended by hand in place instead of
    // clearing it.
    GM_FillRacersControlStructure(bare);
    EXPECT_EQ(bare.racers.size(), 1) << "the roster stays as it was";

    EXPECT_FALSE(bare.StartRace());
    ASSERT_EQ(notifier.notices.size(), 2);
    EXPECT_TRUE(notifier.notices[0].endsWith("\n\nNo database is open.")) << notifier.notices[0].toStdString();
    EXPECT_EQ(notifier.notices[1], "Error storing the event to database!");
    QString error;
    raceCar joining;
    joining.UID = "A1";
    // Storing a single racer fails the same way and reports through the out parameter, ending with
    // "No database is open."
    EXPECT_FALSE(bare.StoreRacerToDatabase(joining, &error));
    EXPECT_TRUE(error.endsWith("\n\nNo database is open.")) << error.toStdString();
}

TEST_F(StartRaceTest, FreePlayStoresNothingAndAlwaysStarts)
{
    // Preset so the test can show that a Free Play start keeps the previous event id.
    race().currentEventID = 41;
    race().setRaceType("FREE PLAY");
    // Both tables are dropped so that any database access would fail and show up as a notice; none
    // may appear.
    db().sqlExecute("DROP TABLE race_table;");
    db().sqlExecute("DROP TABLE racer_table;");
    db().commit();
    runARace();
    race().StartRace();
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join("|").toStdString();
    EXPECT_EQ(race().currentEventID, 41);
    EXPECT_TRUE(race().countDownTimerActive);
}

TEST_F(StartRaceTest, TheRaceRowKeepsTheRaceTypeAsRead)
{
    // A type in another letter case, or one the program does not know, is stored as it was read.
    int n = 0;
    // One type in lower case and one the program does not know; each must start and be stored
    // letter for letter.
    for (const char* type : {"lap and timed", "Drag Race"}) {
        race().eventName = QStringLiteral("Race %1").arg(++n);
        race().setRaceType(QString::fromLatin1(type));
        race().countDownTimerActive = false;
        EXPECT_TRUE(race().StartRace()) << type;
        const auto row = db().sqlSelect("SELECT race_type FROM race_table WHERE event_id = ?", {race().currentEventID});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->field("race_type").stringValue(), type);
    }
}

TEST_F(StartRaceTest, CountDownTextByCountDownType)
{
    struct Case
    {
        const char* countdownType;
        const char* text;
    };

    // "Standard" and an unknown type show the full countdown of 5; the F1 type, in either letter
    // case, shows "0".
    const Case cases[] = {
        {"Standard", "5"},
        {"f1", "0"},
        {"F1", "0"},
        {"Whatever", "5"},
    };
    int n = 0;
    for (const Case& c : cases) {
        race().eventName = QStringLiteral("Race %1").arg(++n);
        race().countdowntype = c.countdownType;
        race().countDownTime = 5;
        race().StartRace();
        EXPECT_EQ(race().timeRemainingText, c.text) << c.countdownType;
    }
    EXPECT_TRUE(notifier.notices.isEmpty());
}

TEST_F(StartRaceTest, JoiningLooksUpTheRacerIdOfTheEnabledRow)
{
    // The disabled row of code T1 is inserted first, so a lookup that ignored the enabled flag
    // would find the wrong id.
    insertRacer("Car 1 old", "T1", false);
    const int current = insertRacer("Car 1", "T1", true);
    // A quote inside the code, which the lookup must bind as a value.
    const int quoted = insertRacer("O'Brien", "O'B", true);
    const auto a = addRacer(1);
    // An id of 0 marks a record without a row of its own; joining must fill it in from the enabled
    // row of its code.
    a->RacerID = 0;
    const auto q = addRacer(2);
    q->UID = "O'B";
    q->RacerID = 0;
    const auto none = addRacer(3); // no enabled row: keeps its id
    none->RacerID = 30;
    // A record of its own row keeps its id, though the enabled row of its code is another
    // racer's: its laps are its own.
    const auto own = addRacer(4);
    own->UID = "T1";
    pass(1, 1.0);
    // Passes for q directly by its code, which contains the quote.
    race().CalculateNewRacerValues("O'B", 2e6);
    pass(3, 3.0);
    // Disabling a leaves own as the enabled record to take the passing by code T1.
    a->Enabled = false;
    race().CalculateNewRacerValues("T1", 4e6);
    EXPECT_EQ(a->RacerID, current);
    EXPECT_EQ(q->RacerID, quoted);
    EXPECT_TRUE(none->Active);
    EXPECT_EQ(none->RacerID, 30);
    ASSERT_TRUE(own->Active);
    EXPECT_EQ(own->RacerID, 4);
    EXPECT_TRUE(notifier.notices.isEmpty());

    // Free Play looks nothing up.
    race().setRaceType("Free Play");
    // Frees slot 1 so that a can join again, now under Free Play.
    race().RemoveRacerSlot(0);
    a->Enabled = true;
    // Under Free Play this id must survive the join unchanged.
    a->RacerID = 55;
    pass(1, 4.0);
    EXPECT_TRUE(a->Active);
    EXPECT_EQ(a->RacerID, 55);
}

// A roster loaded again during a race (an import that renamed the racer) holds a second record
// of the racing racer: its passing gives that racer no second row, whose results would be
// stored twice.
TEST_F(StartRaceTest, ARacerTakesOneRowHoweverManyRecordsOfItTheRosterHolds)
{
    // One enabled row, so the roster built from it holds one record of code T1.
    const int id = insertRacer("Car 1", "T1", true);
    GM_FillRacersControlStructure(race());
    pass(1, 1.0);
    pass(1, 12.0);
    // The record that joined slot 1 with the first passings.
    const raceCarPtr racing = race().M_Slots[0];
    ASSERT_TRUE(racing);
    // Renaming the row and loading the roster again gives new records; the assertion shows that
    // the roster's first record is no longer the racing one.
    db().sqlExecute("UPDATE racer_table SET name = 'Car One' WHERE racer_id = ?;", {id});
    db().commit();
    GM_FillRacersControlStructure(race());
    ASSERT_NE(race().racers[0], racing);
    // The next passing must stay with the original record: one enabled slot, one active racer, and
    // that racer is the record that was already racing.
    pass(1, 23.0);
    EXPECT_EQ(std::count(race().slotsEnabled.begin(), race().slotsEnabled.end(), true), 1);
    ASSERT_EQ(race().activeRacers.size(), 1);
    EXPECT_EQ(race().activeRacers[0].get(), racing.get());
    EXPECT_EQ(racing->lapCount, 1);
}

TEST_F(StartRaceTest, AFailedRacerLookupLeavesTheRacerInTheRace)
{
    // Without racer_table, the lookup of the joining racer's row fails.
    db().sqlExecute("DROP TABLE racer_table;");
    db().commit();
    const auto a = addRacer(1);
    pass(1, 1.0);
    // Inside the passing no box may open: it would run further passings in its own loop.
    EXPECT_TRUE(notifier.notices.isEmpty());
    // The notices are only posted during the passing; delivering the posted events shows them,
    // first the failed lookup with its statement and SQLite message, then the storing error.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(notifier.notices.size(), 2);
    EXPECT_EQ(notifier.notices[0],
              "Error, no record set returned while trying to get individual racer_id.\n\n"
              "SELECT * FROM racer_table WHERE UID==? AND enabled == 1\n\nno such table: racer_table");
    EXPECT_EQ(notifier.notices[1],
              "An Error Occured while trying to store just the single racer to the database system, report this "
              "to admin");
    // Despite the failure the racer stays in its slot with its existing id 1, and the passing
    // still redraws the race screen once and plays one sound.
    EXPECT_TRUE(a->Active);
    EXPECT_EQ(race().M_Slots[0], a);
    EXPECT_EQ(a->RacerID, 1);
    EXPECT_EQ(host.raceScreenRedraws, 1);
    EXPECT_EQ(host.sounds.size(), 1u);
}

TEST_F(StartRaceTest, StoreRacersToDatabaseTakesEachCodesEnabledRow)
{
    insertRacer("Anna", "A1", true);
    const int disabled = insertRacer("Bert old", "B1", false);
    const int bert = insertRacer("Bert", "B1", true);
    // Anna's is the first row inserted into the fixture's racer_table, and the test takes its id
    // to be 1.
    const int anna = 1;
    // Records made without a row of their own (id 0) take their code's enabled row.
    const auto a = addRacer(10);
    a->UID = "a1"; // the program matches rows without regard to letter case
    a->RacerID = 0;
    const auto b = addRacer(11);
    b->UID = "B1";
    b->RacerID = 0;
    const auto c = addRacer(12);
    c->UID = "C1";
    c->RacerID = 0;
    // A record with an id keeps it, whatever row of its code is enabled.
    const auto old = addRacer(13);
    old->UID = "B1";
    old->RacerID = disabled;
    // All four records are marked active. The failing query further down has one uid term per
    // record, four in all.
    for (const auto& r : race().racers) {
        r->Active = true;
    }
    EXPECT_TRUE(race().StoreRacersToDatabase());
    // An existing comment says matching ignores letter case, but here the SQL comparison is exact:
    // "a1" finds no row and the id stays 0.
    EXPECT_EQ(a->RacerID, 0); // SQL compares exactly: "a1" finds no row
    EXPECT_EQ(b->RacerID, bert);
    EXPECT_EQ(c->RacerID, 0);
    EXPECT_EQ(old->RacerID, disabled);
    a->UID = "A1";
    EXPECT_TRUE(race().StoreRacersToDatabase());
    EXPECT_EQ(a->RacerID, anna);

    db().sqlExecute("DROP TABLE racer_table;");
    db().commit();
    QString error;
    // The failure is reported only through the out parameter, as the statement and SQLite message
    // after blank lines; the notifier stays silent.
    EXPECT_FALSE(race().StoreRacersToDatabase(&error));
    EXPECT_EQ(error,
              "Error, no record set returned.\n\nSELECT * FROM racer_table WHERE uid==? AND enabled == 1 OR "
              "uid==? AND enabled == 1 OR uid==? AND enabled == 1 OR uid==? AND enabled == 1\n\nno such table: "
              "racer_table");
    EXPECT_TRUE(notifier.notices.isEmpty()) << "shown by the caller, not here";
}

} // namespace
