// Race profiles created, listed, loaded, saved and deleted on a real database file.
#include "StoredRacesFixture.h"
#include "race/RaceProfiles.h"

namespace {

// Each test gets the fixture's database file, race object, preferences and notifier, with a
// RaceProfiles object working on them.
class RaceProfilesTest : public StoredRacesFixture
{
protected:
    // The profiles object reads and writes the fixture's race and prefs. Whatever a test sets on
    // race before CreateProfile or SaveProfile is what gets stored, and LoadProfile writes into
    // that same race.
    RaceProfiles profiles{db(), race, *prefs};

    /// Settings that differ from every default, time limit in seconds.
    void setRace(const QString& raceType, double timeLimitSeconds)
    {
        race.setRaceType(raceType);
        race.numLaps = 12;
        // The time limit is given in seconds here, but the row stores minutes: 150 seconds is
        // stored as 2.5, and 600 as 10.
        race.timeLimit = timeLimitSeconds;
        race.minLapTime = 3.5;
        race.countDownTime = 7;
        race.endingCountDown = 9;
        race.roundType = QStringLiteral("Main");
        race.timeOut = 45;
        race.lapIndication = QStringLiteral("Lap Time 2 Decimals");
        race.endinghorn = true;
        race.countdowntype = QStringLiteral("F1");
        race.rankchangeannouncement = QStringLiteral("Any Change");
        race.bestlapannouncement = QStringLiteral("Overall");
        race.rankMethod = QStringLiteral("Best Lap");
        // These three preferences are stored in the profile row along with the race fields. The
        // key keeps its spelling "rankAnnoucements" because that is the key the code reads.
        prefs->write(QStringLiteral("rankAnnoucements"), true);
        prefs->write(QStringLiteral("rankAnnInterval"), 6);
        prefs->write(QStringLiteral("staggeredStart"), true);
    }

    // The default condition "1" counts every row. The params bind the ? placeholders in the
    // condition.
    int rows(const QString& where = QStringLiteral("1"), const QVariantList& params = {})
    {
        return committedCount(QStringLiteral("SELECT count(*) FROM raceprofile_table WHERE ") + where, params);
    }
};

TEST_F(RaceProfilesTest, ProfileLivesFromCreateToDelete)
{
    // The name holds single and double quotes, and it must come back unchanged from the list and
    // from the row lookup.
    const QString name = QStringLiteral("O'Brien's \"club\" night");
    setRace(QStringLiteral("Lap and Timed"), 150);

    EXPECT_TRUE(profiles.CreateProfile(name));
    EXPECT_TRUE(profiles.CreateProfile(QStringLiteral("Another")));
    // The list always starts with an empty entry, followed by the names sorted: "Another" comes
    // before "O'Brien's…".
    EXPECT_EQ(profiles.ListProfiles(), QStringList({"", "Another", name}));

    // The stored row: minutes, the three preferences, autodeleteracers always on.
    const auto row = db().sqlSelect(QStringLiteral("SELECT * FROM raceprofile_table WHERE name=?"), {name});
    ASSERT_TRUE(row && !row->eof());
    // 150 seconds divided by 60 gives the 2.5 minutes stored.
    EXPECT_EQ(row->field("timelimit").doubleValue(), 2.5);
    EXPECT_EQ(row->field("rankinterval").integerValue(), 6);
    EXPECT_TRUE(row->field("enablerankannouncement").booleanValue());
    // The row's autodeleteracers is true even though setRace sets nothing for it.
    EXPECT_TRUE(row->field("autodeleteracers").booleanValue());
    EXPECT_TRUE(row->field("staggeredstart").booleanValue());

    // Load into other settings: every value comes back, the time limit in minutes.
    race.loadSettings();
    prefs->write(QStringLiteral("rankAnnoucements"), false);
    prefs->write(QStringLiteral("rankAnnInterval"), 4);
    prefs->write(QStringLiteral("staggeredStart"), false);
    // numLaps is not one of the three profile preferences, so its stored 5 must survive the load
    // (see the check of "numLaps" below).
    prefs->write(QStringLiteral("numLaps"), 5);
    EXPECT_TRUE(profiles.LoadProfile(name));
    EXPECT_EQ(race.raceTypeText, "Lap and Timed");
    EXPECT_EQ(race.numLaps, 12);
    // The loaded time limit stays in the row's minutes, 2.5, not the 150 seconds set before it was
    // stored.
    EXPECT_EQ(race.timeLimit, 2.5);
    EXPECT_EQ(race.minLapTime, 3.5);
    EXPECT_EQ(race.countDownTime, 7);
    EXPECT_EQ(race.endingCountDown, 9);
    EXPECT_EQ(race.roundType, "Main");
    EXPECT_EQ(race.timeOut, 45);
    EXPECT_EQ(race.lapIndication, "Lap Time 2 Decimals");
    EXPECT_TRUE(race.endinghorn);
    EXPECT_EQ(race.countdowntype, "F1");
    EXPECT_EQ(race.rankchangeannouncement, "Any Change");
    EXPECT_EQ(race.bestlapannouncement, "Overall");
    EXPECT_EQ(race.rankMethod, "Best Lap");
    EXPECT_TRUE(prefs->rankAnnoucements);
    EXPECT_EQ(prefs->rankAnnInterval, 6);
    // Three preferences and no other.
    EXPECT_EQ(prefs->readS(QStringLiteral("rankAnnoucements")), "TRUE");
    EXPECT_EQ(prefs->readS(QStringLiteral("rankAnnInterval")), "6");
    EXPECT_EQ(prefs->readS(QStringLiteral("staggeredStart")), "TRUE");
    EXPECT_EQ(prefs->readS(QStringLiteral("numLaps")), "5");

    // Saving over it replaces every value.
    setRace(QStringLiteral("Timed"), 600);
    race.numLaps = 3;
    EXPECT_EQ(profiles.SaveProfile(name), RaceProfiles::SaveResult::Saved);
    // 600 seconds is stored as timelimit 10, and the lap count set after setRace is the one saved.
    EXPECT_EQ(rows(QStringLiteral("name=? AND racetype='Timed' AND numberoflaps=3 AND timelimit=10"), {name}), 1);
    // Saving over the name replaces its row rather than adding a second one.
    EXPECT_EQ(rows(), 2);

    EXPECT_TRUE(profiles.DeleteProfile(name));
    EXPECT_EQ(profiles.ListProfiles(), QStringList({"", "Another"}));
    EXPECT_FALSE(profiles.LoadProfile(name));
    // No step of the test, the save over an existing name included, raises a notice.
    EXPECT_TRUE(notifier.notices.isEmpty());
}

TEST_F(RaceProfilesTest, ReservedNamesAreRefused)
{
    // Each case gives a name and the results expected from CreateProfile and from DeleteProfile.
    struct Case
    {
        const char* name;
        bool create;
        bool remove;
    };

    profiles.CreateProfile(QStringLiteral("None of them")); // a name that merely begins so
    // "none" in any letter case, the empty name and a blank name are all refused. " Heat ", with
    // its surrounding spaces, can be created and deleted like any other name.
    for (const Case& c : {Case{"none", false, false},
                          Case{"NONE", false, false},
                          Case{"None", false, false},
                          Case{"", false, false},
                          Case{"   ", false, false},
                          Case{" Heat ", true, true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(profiles.CreateProfile(QLatin1String(c.name)), c.create);
        EXPECT_EQ(profiles.DeleteProfile(QLatin1String(c.name)), c.remove);
    }
    // Loading is refused for a mixed-case "NoNe" as well.
    EXPECT_FALSE(profiles.LoadProfile(QStringLiteral("NoNe")));
    EXPECT_EQ(profiles.SaveProfile(QStringLiteral("none")), RaceProfiles::SaveResult::Refused);
    // " Heat " was created and then deleted, so only "None of them" is left.
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(notifier.notices.isEmpty());
}

TEST_F(RaceProfilesTest, TheNoneOfTheLanguageCanBeCreatedAndLoadedButNotDeleted)
{
    // While keine exists, the text for "t_none" reads "Keine".
    OneTranslatedText keine("t_none", QStringLiteral("Keine"));

    // The translated "Keine" can still be created and loaded like an ordinary name.
    EXPECT_TRUE(profiles.CreateProfile(QStringLiteral("Keine")));
    EXPECT_TRUE(profiles.LoadProfile(QStringLiteral("Keine")));
    // Deleting is asked with a lowercase "keine" and refused, and saving over "Keine" is refused
    // too; the single row stays.
    EXPECT_FALSE(profiles.DeleteProfile(QStringLiteral("keine")));
    EXPECT_EQ(profiles.SaveProfile(QStringLiteral("Keine")), RaceProfiles::SaveResult::Refused);
    EXPECT_EQ(rows(), 1);
}

TEST_F(RaceProfilesTest, ANameIsStoredOnce)
{
    race.numLaps = 10;
    EXPECT_TRUE(profiles.CreateProfile(QStringLiteral("Heat")));
    race.numLaps = 20;
    // A second create with the same name returns false, and the stored row keeps the first
    // create's 10 laps.
    EXPECT_FALSE(profiles.CreateProfile(QStringLiteral("Heat")));

    EXPECT_EQ(rows(QStringLiteral("name='Heat' AND numberoflaps=10")), 1);
    EXPECT_EQ(rows(), 1);
    // The refused create leaves no transaction open.
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(RaceProfilesTest, FailedSaveKeepsTheProfile)
{
    race.numLaps = 10;
    profiles.CreateProfile(QStringLiteral("Heat"));
    // From here on, inserts into the profile table fail.
    failInserts("raceprofile_table", "1");
    race.numLaps = 20;

    // Saving over "Heat" needs an insert, so the save reports Failed and raises one notice.
    EXPECT_EQ(profiles.SaveProfile(QStringLiteral("Heat")), RaceProfiles::SaveResult::Failed);

    EXPECT_EQ(notifier.notices, QStringList{"Save failed"});
    // The old 10-lap row is still stored after the failed replace.
    EXPECT_EQ(rows(QStringLiteral("name='Heat' AND numberoflaps=10")), 1);
}

TEST_F(RaceProfilesTest, SavingANewNameStoresIt)
{
    // Saving a name that has no row stores a new row instead of failing.
    EXPECT_EQ(profiles.SaveProfile(QStringLiteral("Fresh")), RaceProfiles::SaveResult::Saved);
    EXPECT_EQ(rows(QStringLiteral("name='Fresh'")), 1);
}

TEST_F(RaceProfilesTest, NamesDifferingInLetterCaseAreTwoProfiles)
{
    race.numLaps = 10;
    profiles.CreateProfile(QStringLiteral("Club"));
    race.numLaps = 20;
    profiles.CreateProfile(QStringLiteral("club"));

    // Letter case makes two separate rows. Loading and deleting "club" act on that exact name
    // only.
    EXPECT_EQ(profiles.ListProfiles(), QStringList({"", "Club", "club"}));
    EXPECT_TRUE(profiles.LoadProfile(QStringLiteral("club")));
    EXPECT_EQ(race.numLaps, 20);
    EXPECT_TRUE(profiles.DeleteProfile(QStringLiteral("club")));
    EXPECT_EQ(profiles.ListProfiles(), QStringList({"", "Club"}));
}

TEST_F(RaceProfilesTest, ListIsSortedWhateverTheStoredOrder)
{
    // With no rows at all, the list still holds its leading empty entry.
    EXPECT_EQ(profiles.ListProfiles(), QStringList{""});
    for (const char* name : {"Qualifier", "heat", "Main"}) {
        profiles.CreateProfile(QLatin1String(name));
    }
    // The order ignores letter case: a plain code-point sort would put "Main" and "Qualifier"
    // ahead of "heat".
    EXPECT_EQ(profiles.ListProfiles(), QStringList({"", "heat", "Main", "Qualifier"}));
}

TEST_F(RaceProfilesTest, RowFromBeforeTheLaterColumnsLoadsTheirEmptyValues)
{
    // The row leaves out rankmethod, endcountdown, endinghorn, countdowntype,
    // rankchangeannouncement, bestlapannouncement and staggeredstart, so those columns take their
    // table defaults.
    db().sqlExecute(QStringLiteral("INSERT INTO raceprofile_table(name,racetype,numberoflaps,timelimit,minlaptime,"
                                   "countdown,roundtype,timeout,lapindication,enablerankannouncement,rankinterval,"
                                   "autodeleteracers) VALUES ('Old','Lap',8,3,4.1,10,'Heat',15,'Beep',0,4,1);"));
    // The insert is committed before the load reads it.
    db().commit();
    // These values differ from what the row yields, so the checks below show that the load
    // overwrote them.
    race.rankMethod = QStringLiteral("Best Lap");
    race.endingCountDown = 5;
    race.endinghorn = true;

    EXPECT_TRUE(profiles.LoadProfile(QStringLiteral("Old")));

    // The missing columns load as "Total Laps", 0, false and empty texts, and the preference reads
    // "FALSE". The stored 3 minutes come back as 3.0.
    EXPECT_EQ(race.rankMethod, "Total Laps");
    EXPECT_EQ(race.endingCountDown, 0);
    EXPECT_FALSE(race.endinghorn);
    EXPECT_EQ(race.countdowntype, "");
    EXPECT_EQ(race.rankchangeannouncement, "");
    EXPECT_EQ(race.bestlapannouncement, "");
    EXPECT_EQ(race.timeLimit, 3.0);
    EXPECT_EQ(prefs->readS(QStringLiteral("staggeredStart")), "FALSE");
}

} // namespace
