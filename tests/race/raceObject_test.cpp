// The race object and racer record, loading the roster, roster queries, ordinals.
#include <QBuffer>
#include <QImage>

#include "RaceFixture.h"
#include "core/PreferencesAccess.h"
#include "race/RacerLoader.h"

namespace {

using RaceObjectTest = RaceFixture;

// Checks the defaults of a fresh racer record and of a race object built on the fixture's
// preferences with a null second argument, before any preferences have been read.
TEST_F(RaceObjectTest, CreationValues)
{
    const raceCar car;
    EXPECT_FALSE(car.Active);
    EXPECT_EQ(car.best_time, 2294967295.0);
    EXPECT_EQ(car.average, 999.0);
    EXPECT_EQ(car.adjustedaverage, 9999.0);
    EXPECT_EQ(car.currentPlace, 1);
    EXPECT_EQ(car.theColor, QColor(184, 184, 184));
    EXPECT_EQ(car.textColor, QColor(0, 0, 0));
    EXPECT_TRUE(car.lapTimes.isEmpty() && car.lapCounts.isEmpty() && car.timeAtLap.isEmpty() &&
                car.lapPlaces.isEmpty() && car.lagTimes.isEmpty());

    // Construction alone reads no preferences: several of these values differ from what
    // loadSettings gives later, such as Timed here against Lap after loading, and a timeOut of 30
    // here against 15.
    const raceObject race(*prefs, nullptr);
    EXPECT_EQ(race.RaceType, RaceType::Timed);
    EXPECT_EQ(race.raceTypeText, "Timed");
    EXPECT_EQ(race.rankMethod, "Total Laps");
    EXPECT_EQ(race.lapIndication, "Beep");
    EXPECT_EQ(race.bestlapannouncement, "Personal");
    EXPECT_EQ(race.rankchangeannouncement, "Lead Change");
    EXPECT_EQ(race.countdowntype, "Standard");
    EXPECT_EQ(race.roundType, "Practice");
    EXPECT_EQ(race.state, RaceState::Stopped);
    EXPECT_EQ(race.timeOut, 30);
    // The slot flags hold 50 entries, and every one starts false.
    EXPECT_EQ(race.slotsEnabled.size(), 50u);
    EXPECT_TRUE(std::none_of(race.slotsEnabled.begin(), race.slotsEnabled.end(), [](bool b) { return b; }));
}

// A text is matched to a type without regard to letter case, but only as a whole name: a trailing
// space, an unlisted name or an empty text gives Unknown. raceTypeText keeps the text exactly as
// given, case and spaces included.
TEST_F(RaceObjectTest, RaceTypeTextsBecomeTypesAndTheTextIsKeptAsRead)
{
    const struct
    {
        const char* text;
        RaceType type;
    } cases[] = {
        {"Timed", RaceType::Timed},
        {"lap", RaceType::Lap},
        {"LAP AND TIMED", RaceType::LapAndTimed},
        {"Staggered Time", RaceType::StaggeredTime},
        {"free play", RaceType::FreePlay},
        {"Drag Race", RaceType::Unknown},
        {"Lap ", RaceType::Unknown},
        {"", RaceType::Unknown},
    };

    raceObject race(*prefs, nullptr);
    // One race object serves every case. The Unknown rows that follow known ones show that an
    // unmatched text also resets the type instead of leaving the previous one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        race.setRaceType(QString::fromLatin1(c.text));
        EXPECT_EQ(race.RaceType, c.type);
        EXPECT_EQ(race.raceTypeText, c.text);
    }
    // The names of the five known types come back to the same type through raceTypeOf. Unknown has
    // no name, so raceTypeName returns a null QString for it.
    for (const RaceType type :
         {RaceType::Timed, RaceType::Lap, RaceType::LapAndTimed, RaceType::StaggeredTime, RaceType::FreePlay}) {
        EXPECT_EQ(raceTypeOf(raceTypeName(type)), type) << raceTypeName(type).toStdString();
    }
    EXPECT_EQ(raceTypeName(RaceType::Unknown), QString());
}

TEST_F(RaceObjectTest, LoadsTheFourteenSettingsFromThePreferences)
{
    // An empty preferences table gives the defaults; the time limit stays in minutes.
    raceObject fresh(*prefs, nullptr);
    fresh.loadSettings();
    EXPECT_EQ(fresh.raceTypeText, "Lap");
    EXPECT_EQ(fresh.numLaps, 5);
    EXPECT_EQ(fresh.timeLimit, 2.0);
    EXPECT_EQ(fresh.minLapTime, 4.1);
    EXPECT_EQ(fresh.roundType, "Practice");
    EXPECT_EQ(fresh.countDownTime, 10);
    EXPECT_EQ(fresh.endingCountDown, 0);
    EXPECT_EQ(fresh.timeOut, 15);
    EXPECT_EQ(fresh.countdowntype, "Standard");
    EXPECT_FALSE(fresh.endinghorn);
    EXPECT_EQ(fresh.lapIndication, "Beep");
    EXPECT_EQ(fresh.rankMethod, "Total Laps");
    EXPECT_EQ(fresh.rankchangeannouncement, "Lead Change");
    EXPECT_EQ(fresh.bestlapannouncement, "Personal");

    // The second loadSettings on the same object takes up the written values. The type enum
    // follows the stored text, and "average lap" is kept in the letter case it was written in.
    prefs->write("raceType", "Staggered Time");
    prefs->write("numLaps", 12);
    prefs->write("timeLimit", 3.5);
    prefs->write("endinghorn", true);
    prefs->write("rankMethod", "average lap");
    fresh.loadSettings();
    EXPECT_EQ(fresh.RaceType, RaceType::StaggeredTime);
    EXPECT_EQ(fresh.raceTypeText, "Staggered Time");
    EXPECT_EQ(fresh.numLaps, 12);
    EXPECT_EQ(fresh.timeLimit, 3.5);
    EXPECT_TRUE(fresh.endinghorn);
    EXPECT_EQ(fresh.rankMethod, "average lap");
}

// followSettings loads at once (numLaps is 5 straight away) and also keeps the object following
// later re-reads of the preferences.
TEST_F(RaceObjectTest, FollowsTheSettingsEachTimeThePreferencesAreReadAgain)
{
    raceObject fresh(*prefs, nullptr);
    fresh.followSettings();
    EXPECT_EQ(fresh.numLaps, 5);
    EXPECT_EQ(fresh.raceTypeText, "Lap");

    // Set on the configuration page and stored; the engine keeps what it has until a re-read.
    fresh.numLaps = 99;
    prefs->write("numLaps", 12);
    prefs->write("raceType", "Timed");
    prefs->write("countDownTime", 30);
    // Writing a preference alone changes nothing; the value set by hand is still in place.
    EXPECT_EQ(fresh.numLaps, 99);

    // The import of an older installation re-reads the preferences through the core's access.
    ASSERT_NE(GM_PreferencesAccess(), nullptr);
    GM_PreferencesAccess()->readPreferences();
    EXPECT_EQ(fresh.numLaps, 12);
    EXPECT_EQ(fresh.raceTypeText, "Timed");
    EXPECT_EQ(fresh.countDownTime, 30);
    // timeLimit was never written, so the re-read leaves it at its default of 2.0.
    EXPECT_EQ(fresh.timeLimit, 2.0);

    // The fixture's engine follows the same preferences.
    EXPECT_EQ(race().numLaps, 12);
}

// Ordinals are produced only for places 1 to 24; 0, 25 and negative places give an empty string.
// The 11 to 13 rows check the teen exception (11th, not 11st), while 21 to 23 take st, nd and rd
// again.
TEST_F(RaceObjectTest, IntToRankGivesTheSpokenOrdinalsOfOneToTwentyFour)
{
    const raceObject race(*prefs, nullptr);
    const std::pair<int, const char*> cases[] = {
        {1, "1st"},
        {2, "2nd"},
        {3, "3rd"},
        {4, "4th"},
        {11, "11th"},
        {12, "12th"},
        {13, "13th"},
        {21, "21st"},
        {22, "22nd"},
        {23, "23rd"},
        {24, "24th"},
        {0, ""},
        {25, ""},
        {-1, ""},
    };
    for (const auto& [place, text] : cases) {
        // Streaming the place names the failing case in the test output.
        EXPECT_EQ(race.intToRank(place), QString::fromLatin1(text)) << place;
    }
}

TEST_F(RaceObjectTest, RosterQueriesAndBestLapReset)
{
    EXPECT_TRUE(race().FindActiveRacerIndexes().isEmpty());
    const auto a = addRacer(1);
    addRacer(2);
    const auto c = addRacer(3);
    race().racers.append(nullptr); // a position without a record is passed over
    a->Active = true;
    c->Active = true;
    // The result holds positions in racers, not racer ids. With three records at positions 0, 1
    // and 2 and the first and third active, it gives {0, 2}; the null entry at position 3 is
    // neither dereferenced nor listed.
    EXPECT_EQ(race().FindActiveRacerIndexes(), (QVector<int>{0, 2}));

    // The roster reloaded during a race: the active entry is an older record of the same racer.
    auto older = std::make_shared<raceCar>(*c);
    race().activeRacers = {a, older};
    a->best_time = older->best_time = c->best_time = 30.0;
    a->best_lap = 4;
    // Only records of the given id are reset to a best_time of 999.0; a has another id and keeps
    // 30.0.
    race().ResetBestLap(3);
    EXPECT_EQ(c->best_time, 999.0);
    EXPECT_EQ(older->best_time, 999.0);
    EXPECT_EQ(a->best_time, 30.0);

    // Only the first record of an id in each list; lists and best_lap stay.
    const auto twin = addRacer(1);
    twin->best_time = 30.0;
    a->lapTimes = {10, 20};
    race().ResetBestLap(1);
    EXPECT_EQ(a->best_time, 999.0);
    EXPECT_EQ(a->best_lap, 4);
    EXPECT_EQ(a->lapTimes.size(), 2);
    EXPECT_EQ(twin->best_time, 30.0);

    // An id found in neither list changes no record.
    race().ResetBestLap(77);
    EXPECT_EQ(twin->best_time, 30.0);

    // ValueInArray is a plain membership test: an empty list gives false, and a value listed twice
    // still gives true.
    EXPECT_FALSE(race().ValueInArray({}, 3));
    EXPECT_TRUE(race().ValueInArray({3, 5, 3}, 3));
    EXPECT_FALSE(race().ValueInArray({3, 5, 3}, 4));
}

class RacerLoaderTest : public RaceFixture
{
protected:
    void insertRacer(const QString& name,
                     const QString& uid,
                     const QVariant& spoken,
                     const QString& color,
                     const QString& image,
                     bool enabled,
                     bool hidden)
    {
        // The six hardware columns get fixed texts so the test can check that each is copied into
        // the record. The spoken name is a QVariant, so a caller can pass a string that holds one
        // zero character.
        db().sqlExecute(QStringLiteral("INSERT INTO racer_table (name, uid, name_pronounce, color, image, enabled, "
                                       "hidden, chassis, class, make, model, motor, crystal) "
                                       "VALUES (?,?,?,?,?,?,?,'ch','cl','mk','md','mo','cr');"),
                        {name, uid, spoken, color, image, enabled ? 1 : 0, hidden ? 1 : 0});
        // ASSERT in a void helper returns only from the helper, but a failed insert still marks
        // the test as failed.
        ASSERT_FALSE(db().error()) << db().errorMessage().toStdString();
        // Each row is committed before the loader runs its own query.
        db().commit();
    }

    // Builds a 3x2 red PNG in memory and returns it as Base64 text, the form from which the loader
    // builds theImage (Anna's record checks the 3x2 size).
    static QString pngBase64()
    {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QString::fromLatin1(bytes.toBase64());
    }
};

// Five rows, one of them hidden, give four records in insert order. RacerID counts the hidden row
// as well, so Bert, the third row inserted, gets 3.
TEST_F(RacerLoaderTest, LoadsEveryRowThatIsNotHiddenInTableOrder)
{
    insertRacer("Anna", "A1", "Anna B", "10,20,30", pngBase64(), true, false);
    insertRacer("Hidden", "H1", "", "", "", true, true);
    // Bert is disabled yet still loaded, and his image text is not a picture, which gives a null
    // image and no notice.
    insertRacer("Bert", "B1", "", "", "not a picture", false, false);
    // Carl's colour "7,x" keeps the readable part and turns the bad one into 0, giving QColor(7,
    // 0, 0).
    insertRacer("Carl", "C1", QString(QChar(0)), "7,x", "", true, false);
    // Dora's spoken name of one space is kept, while an empty name or a lone zero character falls
    // back to the racer's name.
    insertRacer("Dora", "D1", " ", "", "", true, false);

    GM_FillRacersControlStructure(race());
    const auto& racers = race().racers;
    ASSERT_EQ(racers.size(), 4);
    EXPECT_EQ(racers[0]->theName, "Anna");
    EXPECT_EQ(racers[0]->speakName, "Anna B");
    EXPECT_EQ(racers[0]->UID, "A1");
    EXPECT_EQ(racers[0]->theColor, QColor(10, 20, 30));
    EXPECT_EQ(racers[0]->theImage.size(), QSize(3, 2));
    EXPECT_EQ(racers[0]->theChassis, "ch");
    EXPECT_EQ(racers[0]->theClass, "cl");
    EXPECT_EQ(racers[0]->theMake, "mk");
    EXPECT_EQ(racers[0]->theModel, "md");
    EXPECT_EQ(racers[0]->theMotor, "mo");
    EXPECT_EQ(racers[0]->theCrystal, "cr");
    EXPECT_TRUE(racers[0]->Enabled);
    EXPECT_EQ(racers[0]->RacerID, 1);

    EXPECT_EQ(racers[1]->theName, "Bert");
    EXPECT_EQ(racers[1]->speakName, "Bert"); // empty spoken name
    EXPECT_FALSE(racers[1]->Enabled);
    EXPECT_TRUE(racers[1]->theImage.isNull());
    EXPECT_EQ(racers[1]->theColor, QColor(0, 0, 0)); // empty colour text is black
    EXPECT_EQ(racers[1]->RacerID, 3);

    EXPECT_EQ(racers[2]->speakName, "Carl"); // a single zero byte
    EXPECT_EQ(racers[2]->theColor, QColor(7, 0, 0));
    EXPECT_EQ(racers[3]->speakName, " ");
    // None of the bad values above raises a notice.
    EXPECT_TRUE(notifier.notices.isEmpty());

    // A second load gives new records with Active clear.
    racers[0]->Active = true;
    // The raw pointer is used only to compare identity; after the reload the old record may no
    // longer exist, so it must not be dereferenced.
    const raceCar* first = racers[0].get();
    GM_FillRacersControlStructure(race());
    ASSERT_EQ(race().racers.size(), 4);
    // A reload builds new records instead of updating the old ones, so Active set on an old record
    // does not carry over.
    EXPECT_NE(race().racers[0].get(), first);
    EXPECT_FALSE(race().racers[0]->Active);
}

// With the table renamed, the query fails: the loader posts "No racers found to update!" and
// leaves the roster as it was. After the rename back, the empty table clears the roster with no
// notice, so an empty result is not treated as a failure.
TEST_F(RacerLoaderTest, AFailingQueryKeepsTheRosterAndAnEmptyTableEmptiesIt)
{
    addRacer(1);
    db().sqlExecute(QStringLiteral("ALTER TABLE racer_table RENAME TO racer_table_gone;"));
    db().commit();
    GM_FillRacersControlStructure(race());
    EXPECT_EQ(notifier.notices, QStringList{"No racers found to update!"});
    EXPECT_EQ(race().racers.size(), 1);

    db().sqlExecute(QStringLiteral("ALTER TABLE racer_table_gone RENAME TO racer_table;"));
    db().commit();
    notifier.notices.clear();
    GM_FillRacersControlStructure(race());
    EXPECT_TRUE(race().racers.isEmpty());
    EXPECT_TRUE(notifier.notices.isEmpty());
}

} // namespace
