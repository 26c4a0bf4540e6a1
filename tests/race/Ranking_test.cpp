// Places by rank method, the "Staggered Time" adjustment, average and pace, time behind the leader.
#include <QCoreApplication>
#include <cmath>

#include "RaceFixture.h"
#include "race/RacerStore.h"

namespace {

using RankingTest = RaceFixture;

// One racer's starting values for a ranking case; the defaults are an active racer with no laps,
// no best lap (999) and no average (999).
struct Standing
{
    bool active = true;
    int laps = 0;
    // A negative value leaves lapTimes empty, as the check in the loop below shows.
    double lapEnd = -1; // -1: no lap
    double firstPass = 0;
    double best = 999.0;
    int bestLap = 0;
    double average = 999.0;
};

// Each case fills a fresh field, ranks it once and compares every racer's place in roster order.
TEST_F(RankingTest, PlacesByRankMethod)
{
    // name is printed when a case fails, method goes into rankMethod as written, and places holds
    // the expected place of each racer in roster order.
    struct Case
    {
        const char* name;
        const char* method;
        std::vector<Standing> racers;
        std::vector<int> places;
    };

    // The method names are matched in any letter case, and the "Nonsense" case still expects
    // ranking by laps. For "Best Lap", the racer with 10.5 is first and the two racers on 11.0 are
    // split by bestLap, 7 ahead of 3. For "Average Lap", 30.0 is first and the racer with 4 laps
    // is ahead of the one with 2 at 31.0.
    const Case cases[] = {
        {"more laps first, then the earlier lap end",
         "Total Laps",
         {{.laps = 2, .lapEnd = 30}, {.laps = 3, .lapEnd = 50}, {.laps = 2, .lapEnd = 25}},
         {3, 1, 2}},
        {"equal lap ends keep roster order",
         "total laps",
         {{.laps = 2, .lapEnd = 30}, {.laps = 2, .lapEnd = 30}},
         {1, 2}},
        {"no laps: behind, among themselves by first passing",
         "Nonsense",
         {{.firstPass = 9e6}, {.laps = 1, .lapEnd = 90}, {.firstPass = 3e6}, {.firstPass = 3e6}},
         {4, 1, 2, 3}},
        {"inactive racers keep their place",
         "Total Laps",
         {{.active = false, .laps = 9, .lapEnd = 1}, {.laps = 1, .lapEnd = 20}, {.laps = 2, .lapEnd = 30}},
         {7, 2, 1}},
        {"best lap: shorter first, equal best set later first, no best behind",
         "Best Lap",
         {{.best = 11.0, .bestLap = 3}, {.best = 999.0, .bestLap = 4}, {.best = 11.0, .bestLap = 7}, {.best = 10.5}},
         {3, 4, 2, 1}},
        {"best lap in small letters",
         "best lap",
         {{.laps = 5, .lapEnd = 10, .best = 12}, {.laps = 1, .lapEnd = 90, .best = 11}},
         {2, 1}},
        {"average: smaller first; an equal average with more laps first",
         "Average Lap",
         {{.laps = 2, .average = 31.0}, {.laps = 3, .average = 30.0}, {.laps = 4, .average = 31.0}},
         {3, 1, 2}},
    };
    // The field is cleared for each case, so racer numbers and roster order start again at 1.
    for (const Case& c : cases) {
        race().racers.clear();
        race().rankMethod = c.method;
        for (const Standing& s : c.racers) {
            const auto racer = addRacer(int(race().racers.size()) + 1);
            racer->Active = s.active;
            // Seven is a place no case could give, so an unchanged 7 shows that CalculatePlace
            // left that racer alone, as the inactive-racer case expects.
            racer->currentPlace = 7;
            racer->lapCount = s.laps;
            if (s.lapEnd >= 0) {
                // A single entry holding the time the last lap ended, which is what the tie-breaks
                // in these cases compare.
                racer->lapTimes = {s.lapEnd};
            }
            racer->firstPass = s.firstPass;
            racer->best_time = s.best;
            racer->best_lap = s.bestLap;
            racer->average = s.average;
        }
        race().CalculatePlace(-1, 0);
        std::vector<int> places;
        // std::as_const keeps the Qt container from detaching while it is iterated.
        for (const raceCarPtr& racer : std::as_const(race().racers)) {
            places.push_back(racer->currentPlace);
        }
        EXPECT_EQ(places, c.places) << c.name;
    }
}

// The clock values are in microseconds: now minus 40e6 means a current lap that has run 40 s.
TEST_F(RankingTest, StaggeredTimeRanksByAdjustedAverageUnderTheLapMethod)
{
    race().setRaceType("Staggered Time");
    race().timeLimit = 300;
    const double now = 1000e6;
    const auto late = addRacer(1);  // current lap 40 s, average 30
    const auto exact = addRacer(2); // current lap exactly its average
    const auto ended = addRacer(3);
    const auto none = addRacer(4); // no lap yet, already longer than its average
    for (const auto& r : race().racers) {
        r->Active = true;
    }
    late->lapCount = 2;
    late->average = late->adjustedaverage = 30;
    late->timeSinceLastCheck = now - 40e6;
    exact->lapCount = 2;
    exact->average = exact->adjustedaverage = 32;
    exact->timeSinceLastCheck = now - 32e6;
    exact->Pace = 10;
    ended->raceEnded = true;
    ended->lapCount = 1;
    ended->average = 20;
    ended->adjustedaverage = 50;
    ended->Pace = 15;
    none->average = 5;
    none->timeSinceLastCheck = now - 10e6;
    none->Pace = 3;

    // Worked through: late's 35 matches the mean of its 30 s average and its 40 s running lap, and
    // its pace becomes 9 from the 300 s limit over 35 s (8.57). exact's running lap equals its
    // average, so nothing changes. ended gets its average 20 back and keeps its pace. none has no
    // lap, so it gets an infinite average and a pace of 0. The places then follow the adjusted
    // averages from smallest to largest.
    race().CalculatePlace(-1, now);
    EXPECT_EQ(late->adjustedaverage, 35.0);
    EXPECT_EQ(late->Pace, 9.0);
    EXPECT_EQ(exact->adjustedaverage, 32.0);
    EXPECT_EQ(exact->Pace, 10.0);
    EXPECT_EQ(ended->adjustedaverage, 20.0);
    EXPECT_EQ(ended->Pace, 15.0);
    EXPECT_TRUE(std::isinf(none->adjustedaverage));
    EXPECT_EQ(none->Pace, 0.0);
    EXPECT_EQ(ended->currentPlace, 1);
    EXPECT_EQ(exact->currentPlace, 2);
    EXPECT_EQ(late->currentPlace, 3);
    EXPECT_EQ(none->currentPlace, 4);

    // Equal adjusted averages: the racer whose last lap ended further back is ahead.
    exact->average = exact->adjustedaverage = 20;
    // Both racers now have ended with an average of 20; exact's last check, 100 s back, is earlier
    // than ended's, 50 s back.
    exact->raceEnded = true;
    exact->timeSinceLastCheck = now - 100e6;
    ended->timeSinceLastCheck = now - 50e6;
    race().CalculatePlace(-1, now);
    EXPECT_EQ(exact->currentPlace, 1);
    EXPECT_EQ(ended->currentPlace, 2);

    // Under another rank method nothing is adjusted; the race clock's final ranking ("Timed"
    // for the call) goes by laps.
    late->adjustedaverage = 30;
    race().rankMethod = "Average Lap";
    race().CalculatePlace(-1, now);
    EXPECT_EQ(late->adjustedaverage, 30.0);
    race().rankMethod = "Total Laps";
    race().setRaceType("Timed");
    // late and exact both have 2 laps, so the earlier lap end, 60 against 70, puts exact first;
    // ended has 1 lap and comes last.
    late->lapTimes = {70};
    exact->lapTimes = {60};
    race().CalculatePlace(-1, 0);
    EXPECT_EQ(late->adjustedaverage, 30.0);
    EXPECT_EQ(exact->currentPlace, 1);
    EXPECT_EQ(late->currentPlace, 2);
    EXPECT_EQ(ended->currentPlace, 3);
}

TEST_F(RankingTest, AverageAndPaceByRaceType)
{
    struct Case
    {
        const char* raceType;
        QVector<double> lapTimes;
        double timeLimit;
        int numLaps;
        double average;
        double pace;
    };

    // In these cases the average is the last lap end over the lap count, so {30, 60, 90} gives
    // 90/3 = 30. A timed pace matches the limit over the average, rounded: 300/31.04 = 9.66 gives
    // 10. A lap pace matches laps times average: 20 × 31.04 = 620.8 gives 621. Free Play's pace is
    // the average itself, and a zero limit or zero laps gives 0.
    const Case cases[] = {
        {"Timed", {31.04}, 300, 0, 31.04, 10},
        {"Timed", {30, 60, 90}, 300, 0, 30, 10},
        {"lap and timed", {31.04}, 300, 0, 31.04, 10},
        {"Staggered Time", {31.04}, 300, 0, 31.04, 10},
        {"Lap", {31.04}, 0, 20, 31.04, 621},
        {"Lap", {30.1}, 0, 10, 30.1, 301},
        {"Free Play", {31.04}, 0, 0, 31.04, 31.04},
        {"Timed", {31.04}, 0, 0, 31.04, 0},
        {"Lap", {31.04}, 0, 0, 31.04, 0},
    };
    // One racer is reused; lapCount follows the size of lapTimes so that the average divides by
    // the right number.
    const auto racer = addRacer(1);
    for (const Case& c : cases) {
        race().setRaceType(c.raceType);
        race().timeLimit = c.timeLimit;
        race().numLaps = c.numLaps;
        racer->lapTimes = c.lapTimes;
        racer->lapCount = int(c.lapTimes.size());
        race().CalculatePace(0);
        EXPECT_DOUBLE_EQ(racer->average, c.average) << c.raceType;
        EXPECT_DOUBLE_EQ(racer->adjustedaverage, c.average) << c.raceType;
        EXPECT_DOUBLE_EQ(racer->Pace, c.pace) << c.raceType << " " << c.lapTimes.last();
    }
    EXPECT_TRUE(notifier.notices.isEmpty());

    // "Drag" still gets its average but keeps its old pace. Its notice arrives as a posted event,
    // so it shows only after sendPostedEvents.
    race().setRaceType("Drag");
    racer->Pace = 7;
    racer->lapTimes = {40};
    racer->lapCount = 1;
    race().CalculatePace(0);
    EXPECT_EQ(racer->average, 40.0);
    EXPECT_EQ(racer->Pace, 7.0);
    EXPECT_TRUE(notifier.notices.isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(notifier.notices, QStringList{"CalculatePace: -> Error unknown race type!"});
}

TEST_F(RankingTest, TimeBehindTheLeader)
{
    const auto leader = addRacer(1);
    const auto a = addRacer(2);
    for (const auto& r : race().racers) {
        r->Active = true;
    }
    leader->currentPlace = 1;
    a->currentPlace = 2;
    leader->lapTimes = {10, 21, 33};
    // The leader's lap durations; they sum to its lap ends 10, 21 and 33.
    leader->timeAtLap = {10, 11, 12};

    a->lapTimes = {12, 24, 36}; // the same lap as the leader: the clock plays no part
    race().timeElapsed = 500;
    // Each call on an active racer appends one lag; A's place-2 leader is the racer at place 1.
    // Here 36 − 33 = 3.
    race().CalculateLag(1);
    EXPECT_DOUBLE_EQ(a->lagTimes.last(), 3.0);

    // This gives 33.02: the leader's 10 + 11 + 12 s of timeAtLap, plus the 0.02 s A has run since
    // its lap at 35.
    a->lapTimes = {35}; // laps behind: the leader's laps from A's, plus A's time since its lap
    race().timeElapsed = 35.02;
    race().CalculateLag(1);
    EXPECT_DOUBLE_EQ(a->lagTimes.last(), 33.02);

    a->lapTimes = {5, 10, 15, 20}; // more laps than the leader by place
    race().CalculateLag(1);
    EXPECT_EQ(a->lagTimes.last(), 0.0);

    // Here 30 − 33 = −3.
    a->lapTimes = {8, 19, 30}; // ahead on time at the same lap: negative
    race().CalculateLag(1);
    EXPECT_DOUBLE_EQ(a->lagTimes.last(), -3.0);

    // With index 0 the leader is measured against itself and gets 0.
    race().CalculateLag(0);
    EXPECT_EQ(leader->lagTimes, QVector<double>{0.0});

    leader->lapTimes.clear(); // a leader without laps
    race().CalculateLag(1);
    EXPECT_EQ(a->lagTimes.last(), 0.0);
    // Five calls on A so far, each adding one entry.
    EXPECT_EQ(a->lagTimes.size(), 5);

    a->currentPlace = 1; // a shared lowest place: the lower index leads
    leader->lapTimes = {10, 21, 33};
    a->lapTimes = {12, 24, 36};
    race().CalculateLag(1);
    EXPECT_DOUBLE_EQ(a->lagTimes.last(), 3.0);

    // The count stays at the six entries from earlier.
    a->Active = false; // not in the race: nothing appended
    race().CalculateLag(1);
    EXPECT_EQ(a->lagTimes.size(), 6);
}

TEST_F(RankingTest, AScriptedRaceRecordsPlacesLeadsAndLags)
{
    race().bestlapannouncement = "None";
    race().M_StartTime = 0;
    const auto a = addRacer(1);
    const auto b = addRacer(2);
    // Each racer's first passing only starts it; laps begin with the passings at 10 s and 11 s.
    passAtClock(1, 0.5);
    passAtClock(2, 0.7);
    passAtClock(1, 10.0);
    passAtClock(2, 11.0);
    passAtClock(2, 20.0); // B overtakes
    passAtClock(1, 21.0);
    passAtClock(2, 30.0);

    EXPECT_EQ(a->lapPlaces, (QVector<double>{1, 2}));
    EXPECT_EQ(b->lapPlaces, (QVector<double>{2, 1, 1}));
    EXPECT_EQ(a->lapsLeading, 1);
    EXPECT_EQ(b->lapsLeading, 2);
    EXPECT_EQ(a->currentPlace, 2);
    EXPECT_EQ(b->currentPlace, 1);
    EXPECT_EQ(a->lagTimes, (QVector<double>{0.0, 1.0}));
    // B's first lag is 11 − 10 = 1 s behind A, and A's second lag is 21 − 20 = 1 s behind B; the
    // leader of each lap records 0.
    EXPECT_EQ(b->lagTimes, (QVector<double>{1.0, 0.0, 0.0}));
    // B moved into the lead on its second lap.
    ASSERT_FALSE(host.speech.empty());
    EXPECT_EQ(host.speech.front().text, "Car 2 takes the lead");
}

// A racer deleted while it leads races on in the field: the racers behind it are measured to it.
TEST_F(RankingTest, TheGapOfTheRacersBehindIsToALeaderDeletedDuringTheRace)
{
    race().bestlapannouncement = "None";
    race().M_StartTime = 0;
    const auto a = addRacer(1);
    addRacer(2);
    passAtClock(1, 0.5);
    passAtClock(2, 0.6);
    passAtClock(2, 10.0);
    passAtClock(2, 20.0);
    StoredRacer deleted;
    deleted.racerId = 2;
    // Hiding removes B from racers, yet A's later places and lags are still measured against B.
    ASSERT_TRUE(RacerStore(db(), race()).hide(deleted));
    ASSERT_EQ(race().racers.size(), 1);
    passAtClock(1, 21.0); // a lap behind: the leader's laps from A's, plus A's time since its lap
    passAtClock(1, 30.0); // the same lap: 10 s after the leader
    passAtClock(1, 40.0); // ahead of the deleted racer now
    EXPECT_EQ(a->lapPlaces, (QVector<double>{2, 2, 1}));
    EXPECT_EQ(a->lagTimes, (QVector<double>{20.0, 10.0, 0.0}));
}

TEST_F(RankingTest, ARacerWithoutALapIsNotRankedByAnOldAverage)
{
    race().rankMethod = "Average Lap";
    const auto a = addRacer(1);
    const auto b = addRacer(2);
    a->average = 10.0; // from an earlier race
    a->adjustedaverage = 10.0;
    // A only crosses the line once, so it has no lap of its own in this race.
    pass(1, 1.0);
    pass(2, 1.5);
    pass(2, 31.0);
    // The old average of 10 is replaced by 999, with 9999 as the adjusted average, so A ranks
    // behind B, who has a lap.
    EXPECT_EQ(a->average, 999.0);
    EXPECT_EQ(a->adjustedaverage, 9999.0);
    EXPECT_EQ(b->currentPlace, 1);
    EXPECT_EQ(a->currentPlace, 2);
}

} // namespace
