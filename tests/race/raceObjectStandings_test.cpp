/*
 * Checks the two spoken standings texts of a race, the running one from LiveRankString and the
 * final one from RankString, against exact expected strings. The fixture builds default
 * Preferences, publishes them through G_Preferences, and sets a Timed race ranked by Total Laps
 * with lap times shown to two decimals. Racers go straight into activeRacers in joining order,
 * each with a place, laps, best time and pace. Expected texts mark every blank with "␣", and
 * blanks() turns the marks into spaces before comparing, so doubled spaces in the output stay
 * visible.
 */
#include <memory>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "prefs/Preferences.h"
#include "race/raceObject.h"

namespace {

/// The texts of the examples mark each blank with "␣".
QString blanks(const char* marked)
{
    // Each mark becomes one space, so "␣␣followed" becomes two spaces before "followed", exactly
    // as the race texts join their entries.
    return QString::fromUtf8(marked).replace(QStringLiteral("␣"), QStringLiteral(" "));
}

/// Preferences with their defaults (English phrases, limit 8) and no database.
class StandingsTexts : public ::testing::Test
{
protected:
    // prefs is declared before m_race, so it is built first and the race can take a reference to
    // it.
    StandingsTexts()
        : prefs(std::make_unique<Preferences>())
        , m_race(*prefs, nullptr)
    {
        // Code that reads the global preferences sees this fixture's object, and the destructor
        // clears the pointer before prefs is destroyed so it never dangles.
        G_Preferences = prefs.get();
        m_race.followSettings();
        prefs->lapTimeFormat = QStringLiteral("0.00");
        race().setRaceType(QStringLiteral("Timed"));
        race().rankMethod = QStringLiteral("Total Laps");
    }

    ~StandingsTexts() override
    {
        G_Preferences = nullptr;
    }

    raceObject& race()
    {
        return m_race;
    }

    raceCarPtr addRacer(const QString& name, int place, int laps, double bestTime = 0.0, double pace = 0.0)
    {
        // A racer with no best time or pace gets 0.0 for both. It is appended after the others, so
        // the vector keeps joining order, not place order.
        auto racer = std::make_shared<raceCar>();
        racer->speakName = name;
        racer->currentPlace = place;
        racer->lapCount = laps;
        racer->best_time = bestTime;
        racer->Pace = pace;
        race().activeRacers.append(racer);
        return racer;
    }

    /// Ann, Ben and Cal of the examples, joined in an order other than their places.
    void addExampleRacers()
    {
        // Ann and Ben both have 12 laps, and Ben's best 12.456 is expected as "12.46" under the
        // "0.00" format. Paces 14, 13 and 13 feed the pace wording.
        addRacer(QStringLiteral("Cal"), 3, 11, 13.0, 13.0);
        addRacer(QStringLiteral("Ann"), 1, 12, 12.3, 14.0);
        addRacer(QStringLiteral("Ben"), 2, 12, 12.456, 13.0);
    }

    /// Racers R1 … Rn in places 1 … n, each with one lap.
    void addNumberedRacers(int count)
    {
        // Counting down joins the last place first, so the texts must sort by place themselves.
        // Racer Rn gets best time 10+n and pace 5.
        for (int place = count; place >= 1; --place) {
            addRacer(QStringLiteral("R%1").arg(place), place, 1, 10.0 + place, 5.0);
        }
    }

    void setLimit(int limit)
    {
        // Written through prefs->write under the key "maxRankAnnounced". The limit tests show that
        // the texts then name one racer more than this value.
        prefs->write(QStringLiteral("maxRankAnnounced"), limit);
    }

    TempProgramFolder folder;
    RecordingNotifier notifier;
    std::unique_ptr<Preferences> prefs;

private:
    raceObject m_race;
};

struct WordingCase
{
    const char* rankMethod;
    const char* raceType;
    const char* text;
};

// In the live laps wording, 1st place opens with "currently in", 2nd with "followed by", and later
// places with only the name.
constexpr const char* kLiveLaps =
    "␣currently␣in␣1st␣place␣,␣Ann␣with␣12␣laps,␣␣followed␣by␣Ben␣in␣2nd␣place␣with␣12␣laps,␣␣Cal␣in␣3rd␣place"
    "␣with␣11␣laps,␣";
// Unlike the laps wording, the pace and best-lap wordings leave out "in" before "2nd place" for
// the second racer.
constexpr const char* kLivePace = "␣currently␣in␣1st␣place␣,␣Ann,␣on␣pace␣for␣14␣laps,␣␣followed␣by␣Ben␣2nd␣place␣,"
                                  "␣on␣pace␣for␣13␣laps,␣␣Cal␣in␣3rd␣place␣,␣on␣pace␣for␣13␣laps,␣";
constexpr const char* kLiveBestLap =
    "␣currently␣in␣1st␣place␣,␣Ann␣with␣12.30␣seconds,␣␣followed␣by␣Ben␣2nd␣place␣with␣12.46␣seconds,␣␣Cal␣in"
    "␣3rd␣place␣with␣13.00␣seconds,␣";

// The final texts put "in Nth place" before the name for every place.
constexpr const char* kFinalLaps =
    "␣in␣1st␣place␣Ann␣with␣12␣laps,␣␣in␣2nd␣place␣Ben␣with␣12␣laps,␣␣in␣3rd␣place␣Cal␣with␣11␣laps,␣";
constexpr const char* kFinalBestLap = "␣in␣1st␣place␣Ann␣with␣12.30␣seconds,␣␣in␣2nd␣place␣Ben␣with␣12.46␣seconds,"
                                      "␣␣in␣3rd␣place␣Cal␣with␣13.00␣seconds,␣";

} // namespace

TEST_F(StandingsTexts, LiveWordingFollowsRankMethodThenRaceType)
{
    addExampleRacers();
    // Rank methods and race types match regardless of case. "Best Lap" takes precedence over
    // "Staggered Time". "Average Lap" uses the laps wording, and only Staggered Time under Total
    // Laps or Average Lap switches to pace.
    const WordingCase cases[] = {
        {"Total Laps", "Timed", kLiveLaps},
        {"Total Laps", "Lap", kLiveLaps},
        {"Total Laps", "Free Play", kLiveLaps},
        {"Average Lap", "Timed", kLiveLaps},
        {"Total Laps", "Staggered Time", kLivePace},
        {"Average Lap", "staggered time", kLivePace},
        {"Best Lap", "Timed", kLiveBestLap},
        {"best lap", "Staggered Time", kLiveBestLap},
    };
    for (const WordingCase& c : cases) {
        race().rankMethod = QString::fromLatin1(c.rankMethod);
        race().setRaceType(QString::fromLatin1(c.raceType));
        EXPECT_EQ(race().LiveRankString(), blanks(c.text)) << c.rankMethod << " / " << c.raceType;
    }
}

TEST_F(StandingsTexts, FinalWordingFollowsRankMethodOnly)
{
    addExampleRacers();
    const WordingCase cases[] = {
        {"Total Laps", "Timed", kFinalLaps},
        {"Average Lap", "Timed", kFinalLaps},
        {"Total Laps", "Staggered Time", kFinalLaps},
        {"Best Lap", "Timed", kFinalBestLap},
        {"BEST LAP", "Staggered Time", kFinalBestLap},
    };
    for (const WordingCase& c : cases) {
        race().rankMethod = QString::fromLatin1(c.rankMethod);
        race().setRaceType(QString::fromLatin1(c.raceType));
        EXPECT_EQ(race().RankString(), blanks(c.text)) << c.rankMethod << " / " << c.raceType;
    }
}

TEST_F(StandingsTexts, FinalBestLapDropsWithFromFourthPlace)
{
    race().rankMethod = QStringLiteral("Best Lap");
    // Dan in 4th place is spoken as "Dan 13.50 seconds", without the "with" that places 1 to 3
    // get.
    addRacer(QStringLiteral("Dan"), 4, 9, 13.5);
    addRacer(QStringLiteral("Cal"), 3, 10, 13.0);
    EXPECT_EQ(race().RankString(), blanks("␣in␣3rd␣place␣Cal␣with␣13.00␣seconds,␣␣in␣4th␣place␣Dan␣13.50␣seconds,␣"));
}

TEST_F(StandingsTexts, LimitSpeaksOneMoreThanItsValue)
{
    struct LimitCase
    {
        int limit;
        int racers;
        int spoken;
    };

    // Worked limits: 0 with 3 racers speaks 1, 3 with 10 speaks 4, and 8 with only 5 racers speaks
    // all 5. A limit of -1 speaks none.
    const LimitCase cases[] = {{0, 3, 1}, {3, 10, 4}, {8, 5, 5}, {24, 30, 25}, {-1, 3, 0}};
    for (const LimitCase& c : cases) {
        race().activeRacers.clear();
        addNumberedRacers(c.racers);
        setLimit(c.limit);
        for (const QString& text : {race().LiveRankString(), race().RankString()}) {
            EXPECT_EQ(text.count(QStringLiteral(" laps, ")), c.spoken)
                << "limit " << c.limit << ": " << text.toStdString();
            if (c.spoken > 0) {
                // The spaces around "R%1" keep R1 from matching inside R10 or R11.
                EXPECT_TRUE(text.contains(QStringLiteral(" R%1 ").arg(c.spoken))) << text.toStdString();
                EXPECT_FALSE(text.contains(QStringLiteral(" R%1 ").arg(c.spoken + 1))) << text.toStdString();
            }
        }
    }
}

TEST_F(StandingsTexts, DefaultLimitSpeaksNine)
{
    addNumberedRacers(12);
    // The default limit of 8 names 9 of the 12 racers.
    EXPECT_EQ(race().LiveRankString().count(QStringLiteral(" laps, ")), 9);
    EXPECT_EQ(race().RankString().count(QStringLiteral(" laps, ")), 9);
}

TEST_F(StandingsTexts, TwentyFifthPlaceHasAnEmptyOrdinal)
{
    addNumberedRacers(25);
    setLimit(24);
    // Place 25 has no ordinal word, which leaves two spaces between "in" and "place".
    EXPECT_TRUE(race().LiveRankString().endsWith(QStringLiteral(" R25 in  place with 1 laps, ")));
    EXPECT_TRUE(race().RankString().endsWith(QStringLiteral(" in  place R25 with 1 laps, ")));
}

TEST_F(StandingsTexts, NoRacerWithALapGivesTheEmptyText)
{
    // An empty race and a race where no racer has finished a lap both give a null QString, not a
    // text of blanks.
    EXPECT_EQ(race().LiveRankString(), QString());
    EXPECT_EQ(race().RankString(), QString());
    addRacer(QStringLiteral("Ann"), 1, 0);
    addRacer(QStringLiteral("Ben"), 2, 0);
    EXPECT_EQ(race().LiveRankString(), QString());
    EXPECT_EQ(race().RankString(), QString());
}

TEST_F(StandingsTexts, RacersWithoutLapsTakeNoEntry)
{
    setLimit(1);
    addRacer(QStringLiteral("Zed"), 1, 0);
    addRacer(QStringLiteral("Ann"), 2, 5);
    addRacer(QStringLiteral("Yan"), 3, 0);
    addRacer(QStringLiteral("Ben"), 4, 4);
    // Zed and Yan have no laps, so they are skipped and do not use up the limit, and Ann and Ben
    // are both spoken under limit 1. The words follow the place, so Ann in 2nd opens with
    // "followed by" although she comes first.
    EXPECT_EQ(race().LiveRankString(),
              blanks("␣followed␣by␣Ann␣in␣2nd␣place␣with␣5␣laps,␣␣Ben␣in␣4th␣place␣with␣4␣laps,␣"));
    EXPECT_EQ(race().RankString(), blanks("␣in␣2nd␣place␣Ann␣with␣5␣laps,␣␣in␣4th␣place␣Ben␣with␣4␣laps,␣"));
}

TEST_F(StandingsTexts, PlaceBelowOneUsesUpItsIndex)
{
    setLimit(1);
    addRacer(QStringLiteral("Ann"), 1, 5, 11.0);
    addRacer(QStringLiteral("Ben"), 2, 4, 12.0);
    addRacer(QStringLiteral("Nul"), 0, 3, 10.0);
    // Live and best-lap final: Nul says nothing but still counts; the laps final names it.
    EXPECT_EQ(race().LiveRankString(), blanks("␣currently␣in␣1st␣place␣,␣Ann␣with␣5␣laps,␣"));
    // The laps final speaks Nul first with an empty ordinal, and Nul uses one of the two allowed
    // entries, so Ben is dropped.
    EXPECT_EQ(race().RankString(), blanks("␣in␣␣place␣Nul␣with␣3␣laps,␣␣in␣1st␣place␣Ann␣with␣5␣laps,␣"));
    race().rankMethod = QStringLiteral("Best Lap");
    EXPECT_EQ(race().LiveRankString(), blanks("␣currently␣in␣1st␣place␣,␣Ann␣with␣11.00␣seconds,␣"));
    EXPECT_EQ(race().RankString(), blanks("␣in␣1st␣place␣Ann␣with␣11.00␣seconds,␣"));
}

TEST_F(StandingsTexts, SharedPlaceGetsTheWordsOfItsPlace)
{
    addRacer(QStringLiteral("Ann"), 1, 5);
    addRacer(QStringLiteral("Ben"), 1, 5);
    const QString live = race().LiveRankString();
    EXPECT_EQ(live.count(QStringLiteral("currently in 1st place , ")), 2) << live.toStdString();
    EXPECT_EQ(race().RankString().count(QStringLiteral(" in 1st place ")), 2);
}

TEST_F(StandingsTexts, BestTimeFollowsLapTimeFormat)
{
    race().rankMethod = QStringLiteral("Best Lap");
    addRacer(QStringLiteral("Ann"), 1, 3, 7.256);
    // The no-best-lap value is shown as "999.00" under the "0.00" format.
    addRacer(QStringLiteral("Ben"), 2, 1, raceCar::kNoBestLap);
    EXPECT_EQ(race().LiveRankString(),
              blanks("␣currently␣in␣1st␣place␣,␣Ann␣with␣7.26␣seconds,␣␣followed␣by␣Ben"
                     "␣2nd␣place␣with␣999.00␣seconds,␣"));
    EXPECT_EQ(race().RankString(),
              blanks("␣in␣1st␣place␣Ann␣with␣7.26␣seconds,␣␣in␣2nd␣place␣Ben␣with␣999.00␣seconds,␣"));
    // Each call reads the format again, so three decimals show 7.256 without rounding.
    prefs->lapTimeFormat = QStringLiteral("0.000");
    EXPECT_TRUE(race().LiveRankString().contains(QStringLiteral(" Ann with 7.256 seconds, ")));
    EXPECT_TRUE(race().RankString().contains(QStringLiteral(" Ann with 7.256 seconds, ")));
}

TEST_F(StandingsTexts, PaceIsAWholeNumber)
{
    race().setRaceType(QStringLiteral("Staggered Time"));
    addRacer(QStringLiteral("Ann"), 1, 3, 0.0, 13.6);
    addRacer(QStringLiteral("Ben"), 2, 3, 0.0, 12.2);
    // Pace is rounded to the nearest whole lap: 13.6 is spoken as 14 and 12.2 as 12.
    EXPECT_EQ(race().LiveRankString(),
              blanks("␣currently␣in␣1st␣place␣,␣Ann,␣on␣pace␣for␣14␣laps,␣␣followed␣by␣Ben␣2nd"
                     "␣place␣,␣on␣pace␣for␣12␣laps,␣"));
}

TEST_F(StandingsTexts, WordsComeFromThePhraseDictionary)
{
    addExampleRacers();
    setLimit(1);
    // As a spoken-phrase file would set them.
    prefs->speechText[QStringLiteral("currentlyin")] = QStringLiteral("jetzt auf");
    prefs->speechText[QStringLiteral("followedby")] = QStringLiteral("gefolgt von");
    prefs->speechText[QStringLiteral("in")] = QStringLiteral("auf");
    prefs->speechText[QStringLiteral("with")] = QStringLiteral("mit");
    prefs->speechText[QStringLiteral("laps")] = QStringLiteral("Runden");
    EXPECT_EQ(race().LiveRankString(),
              blanks("␣jetzt␣auf␣1st␣place␣,␣Ann␣mit␣12␣Runden,␣␣gefolgt␣von␣Ben␣auf␣2nd"
                     "␣place␣mit␣12␣Runden,␣"));
    EXPECT_EQ(race().RankString(), blanks("␣auf␣1st␣place␣Ann␣mit␣12␣Runden,␣␣auf␣2nd␣place␣Ben␣mit␣12␣Runden,␣"));
}

TEST_F(StandingsTexts, RacersAreLeftAsTheyWere)
{
    addExampleRacers();
    const QVector<raceCarPtr> before = race().activeRacers;
    race().LiveRankString();
    race().RankString();
    // The vectors hold shared pointers, so this checks that the same racers remain in the same
    // joining order after both calls.
    EXPECT_EQ(race().activeRacers, before); // joining order, not place order
}
