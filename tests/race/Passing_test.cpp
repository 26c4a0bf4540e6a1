// Passings into joins and laps: slots, lap lists, rounding, minimum lap, best laps, race ends.
#include "RaceFixture.h"

namespace {

using PassingTest = RaceFixture;

TEST_F(PassingTest, PassingsThatMatchNoEnabledRacerChangeNothing)
{
    pass(1, 5.0); // empty roster
    const auto off = addRacer(1);
    off->Enabled = false;
    pass(1, 6.0);
    race().CalculateNewRacerValues("nobody", 7e6);
    EXPECT_FALSE(off->Active);
    EXPECT_TRUE(race().activeRacers.isEmpty());
    EXPECT_EQ(host.raceScreenRedraws, 0);
    EXPECT_TRUE(host.sounds.empty());
}

TEST_F(PassingTest, JoiningTakesTheLowestFreeSlotAndTheLastPlace)
{
    const auto a = addRacer(1);
    const auto b = addRacer(2);
    const auto c = addRacer(3);
    a->best_time = 20.0;
    a->best_lap = 3;
    a->lapTimes = {1, 2};
    a->average = 12.0;                         // from an earlier race
    race().CalculateNewRacerValues("t1", 2e6); // codes match without regard to letter case
    pass(2, 3.0);

    EXPECT_TRUE(a->Active);
    EXPECT_EQ(race().M_Slots[0], a);
    EXPECT_EQ(race().M_Slots[1], b);
    EXPECT_EQ(a->currentPlace, 1);
    EXPECT_EQ(b->currentPlace, 2);
    EXPECT_EQ(a->textColor, prefs->slotColors[0]);
    EXPECT_EQ(b->textColor, prefs->slotColors[1]);
    EXPECT_EQ(a->best_time, 999.0);
    EXPECT_EQ(a->best_lap, 0) << "a best lap of this race, or none";
    EXPECT_TRUE(a->lapTimes.isEmpty());
    EXPECT_EQ(a->average, 999.0);
    EXPECT_EQ(a->adjustedaverage, 9999.0);
    EXPECT_EQ(a->timeSinceLastCheck, 0.0); // device time: the device's zero
    EXPECT_EQ(a->firstPass, 2e6);
    EXPECT_EQ(a->lapCount, 0);
    EXPECT_EQ(race().activeRacers, (QVector<raceCarPtr>{a, b}));
    EXPECT_EQ(host.sounds.size(), 2u); // the lap beep per join
    EXPECT_EQ(host.raceScreenRedraws, 2);

    // A freed row goes to the next newcomer; its place counts the racers in the race.
    race().RemoveRacerSlot(0);
    EXPECT_FALSE(a->Active);
    // A negative time is no device time either: the program clock times the passing, in race
    // time (here 2 s after the race's run began at M_StartTime).
    race().M_StartTime = 7e6;
    clock.now = 9e6;
    race().CalculateNewRacerValues("T3", -5);
    EXPECT_EQ(race().M_Slots[0], c);
    EXPECT_EQ(c->currentPlace, 2);
    EXPECT_EQ(c->timeSinceLastCheck, 0.0);
    EXPECT_EQ(c->firstPass, 2e6);
}

TEST_F(PassingTest, TheStartReferenceAndOwnStartFollowTheTimeBaseAndRaceType)
{
    struct Case
    {
        const char* raceType;
        bool deviceTime;
        double expectedDeviation;
    };

    const Case cases[] = {
        {"Timed", true, 0.0},
        {"Timed", false, 0.0},
        {"Staggered Time", true, 30.0},
        {"staggered time", false, 30.0},
        {"Free Play", true, 30.0},
        {"Free Play", false, 30.0},
    };
    for (const Case& c : cases) {
        race().racers.clear();
        race().activeRacers.clear();
        race().slotsEnabled.fill(false);
        race().setRaceType(c.raceType);
        race().M_StartTime = 100e6;
        const auto racer = addRacer(1);
        if (c.deviceTime) {
            race().timeElapsed = 29.0; // the device's time wins
            pass(1, 30.0);
        } else {
            passAtClock(1, 30.0);
        }
        // Both in race time: the start, and 30 s into the race.
        EXPECT_EQ(racer->timeSinceLastCheck, 0.0) << c.raceType;
        EXPECT_EQ(racer->firstPass, 30e6) << c.raceType;
        EXPECT_EQ(racer->laptimeDeviation, c.expectedDeviation) << c.raceType << c.deviceTime;

        // The first lap runs from the start reference, less the racer's own start.
        if (c.deviceTime) {
            pass(1, 75.0);
        } else {
            passAtClock(1, 75.0);
        }
        EXPECT_DOUBLE_EQ(racer->lastLapTime, 75.0 - c.expectedDeviation) << c.raceType << c.deviceTime;
    }
}

TEST_F(PassingTest, WhoMayNotJoin)
{
    // The same name in another letter case stays out, except in "Free Play".
    const auto a = addRacer(1);
    const auto b = addRacer(2);
    b->theName = "CAR 1";
    pass(1, 1.0);
    pass(2, 2.0);
    EXPECT_FALSE(b->Active);
    EXPECT_EQ(race().activeRacers.size(), 1);
    race().setRaceType("free play");
    pass(2, 3.0);
    EXPECT_TRUE(b->Active);

    // While the race is ending nobody joins, but a racer in the race still laps; with two
    // racers of one code, the next one of that code is considered.
    const auto c = addRacer(3);
    const auto d = addRacer(4);
    d->UID = "T3";
    race().M_Slots[9] = d;
    d->Active = true;
    race().activeRacers.append(d);
    race().M_RaceEnding = true;
    pass(3, 20.0);
    EXPECT_FALSE(c->Active);
    EXPECT_EQ(d->firstPass, 20e6); // d had not passed yet: this passing is its first
    EXPECT_EQ(d->lapCount, 0);
}

TEST_F(PassingTest, WithAllFiftyRowsTakenAFurtherRacerStaysOut)
{
    for (int n = 1; n <= 51; ++n) {
        addRacer(n);
    }
    for (int n = 1; n <= 50; ++n) {
        pass(n, n);
    }
    const int redraws = host.raceScreenRedraws;
    pass(51, 60.0);
    EXPECT_FALSE(race().racers[50]->Active);
    EXPECT_EQ(race().activeRacers.size(), 50);
    EXPECT_EQ(host.sounds.size(), 50u);
    EXPECT_EQ(host.raceScreenRedraws, redraws);
    EXPECT_EQ(race().racers[49]->currentPlace, 50);

    prefs->useAudio = false;
    race().RemoveRacerSlot(7);
    pass(51, 61.0);
    EXPECT_TRUE(race().racers[50]->Active);
    EXPECT_EQ(race().M_Slots[7], race().racers[50]);
    EXPECT_EQ(host.sounds.size(), 50u); // no beep with audio off
}

TEST_F(PassingTest, LapsAreRoundedByTheLapTimeFormatAndListedInParallel)
{
    const auto a = addRacer(1);
    a->best_lap = 7; // left from an earlier race
    pass(1, 1.0);
    pass(1, 12.344);
    pass(1, 23.844);
    pass(1, 35.0);

    EXPECT_EQ(a->lapCount, 3);
    EXPECT_EQ(a->lapCounts, (QVector<double>{1, 2, 3}));
    EXPECT_EQ(a->timeAtLap, (QVector<double>{12.34, 11.5, 11.16}));
    EXPECT_EQ(a->lapTimes, (QVector<double>{12.34, 23.84, 35.0}));
    EXPECT_EQ(a->lapPlaces, (QVector<double>{1, 1, 1}));
    EXPECT_EQ(a->lagTimes, (QVector<double>{0, 0, 0}));
    EXPECT_EQ(a->lapsLeading, 3);
    EXPECT_EQ(a->lastLapTime, 11.16);
    // The first lap, timed from the device's zero, sets no best lap.
    EXPECT_EQ(a->best_time, 11.16);
    EXPECT_EQ(a->best_lap, 3);
    EXPECT_EQ(host.graphRedraws, 3);

    prefs->lapTimeFormat = "0.000";
    pass(1, 47.0005);
    EXPECT_EQ(a->timeAtLap.last(), 12.001);
}

TEST_F(PassingTest, ProgramClockLapsCountTheFirstLapAsABestLap)
{
    race().M_StartTime = 50e6;
    const auto a = addRacer(1);
    passAtClock(1, 0.5);
    passAtClock(1, 12.0);
    EXPECT_EQ(a->timeAtLap, QVector<double>{12.0});
    EXPECT_EQ(a->best_time, 12.0);
    EXPECT_EQ(a->best_lap, 1);
    passAtClock(1, 24.0);
    EXPECT_EQ(a->best_time, 12.0); // an equal lap is no new best
    EXPECT_EQ(a->best_lap, 1);
}

TEST_F(PassingTest, TheMinimumLapTimeRejectsShortLapsWhichMergeIntoTheNext)
{
    race().minLapTime = 5.0;
    const auto a = addRacer(1);
    pass(1, 1.0);
    pass(1, 4.0); // 3 s after the first passing
    EXPECT_EQ(a->lapCount, 0);
    pass(1, 5.5); // 4.5 s after the first passing
    EXPECT_EQ(a->lapCount, 0);
    pass(1, 6.5);
    pass(1, 11.496); // 4.996 rounds to 5.00: exactly the minimum counts
    pass(1, 15.0);   // 3.504: rejected
    EXPECT_EQ(a->lapCount, 2);
    pass(1, 19.0);
    EXPECT_EQ(a->timeAtLap, (QVector<double>{6.5, 5.0, 7.5}));
    EXPECT_EQ(a->lapTimes, (QVector<double>{6.5, 11.5, 19.0}));
    EXPECT_EQ(a->lapPlaces.size(), 3);
    EXPECT_EQ(a->lagTimes.size(), 3);
}

TEST_F(PassingTest, ARacerInTheRaceThatHasNotPassedTakesItsFirstPassingAsItsStart)
{
    race().setRaceType("Staggered Time");
    race().M_StartTime = 10e6;
    const auto a = addRacer(1);
    a->Active = true;
    a->timeSinceLastCheck = 0; // the start, as the count-down's end leaves it
    race().activeRacers = {a};
    passAtClock(1, 20.0);
    EXPECT_EQ(a->firstPass, 20e6);
    EXPECT_EQ(a->laptimeDeviation, 20.0);
    EXPECT_EQ(a->lapCount, 0);
    EXPECT_EQ(a->timeSinceLastCheck, 0.0);
    passAtClock(1, 50.0);
    EXPECT_EQ(a->timeAtLap, QVector<double>{30.0});
}

TEST_F(PassingTest, EachRaceTypeEndsARacersRaceByItsRule)
{
    struct Case
    {
        const char* raceType;
        bool deviceTime;
        bool endingRace;
        double lapAt;
        bool ends;
    };

    // Time limit 60 s; the racer joins at 1 s.
    const Case cases[] = {
        {"Timed", true, false, 60.0, true},
        {"Timed", true, true, 59.99, false},
        {"Staggered Time", true, false, 60.99, false},
        {"Staggered Time", true, false, 61.0, true},
        {"Lap", true, false, 100.0, false},
        {"Lap", true, true, 10.0, true},
        {"Free Play", true, true, 100.0, false},
        {"Timed", false, false, 100.0, false},
        {"Timed", false, true, 10.0, true},
        {"Free Play", false, true, 10.0, true},
    };
    for (const Case& c : cases) {
        race().racers.clear();
        race().activeRacers.clear();
        race().slotsEnabled.fill(false);
        race().setRaceType(c.raceType);
        race().timeLimit = 60;
        race().numLaps = 100;
        const auto a = addRacer(1);
        if (c.deviceTime) {
            pass(1, 1.0);
            a->EndingRace = c.endingRace;
            pass(1, c.lapAt);
        } else {
            passAtClock(1, 1.0);
            a->EndingRace = c.endingRace;
            passAtClock(1, c.lapAt);
        }
        const std::string label =
            std::string(c.raceType) + (c.deviceTime ? " device " : " clock ") + std::to_string(c.lapAt);
        EXPECT_EQ(a->lapCount, 1) << label;
        EXPECT_EQ(a->raceEnded, c.ends) << label;
        c.deviceTime ? pass(1, c.lapAt + 20) : passAtClock(1, c.lapAt + 20);
        EXPECT_EQ(a->lapCount, c.ends ? 1 : 2) << label;
    }
}

TEST_F(PassingTest, LapAndTimedEndsEveryRacerOnceOneHasTheLaps)
{
    race().setRaceType("Lap and Timed");
    race().numLaps = 3;
    race().timeLimit = 600;
    const auto a = addRacer(1);
    const auto b = addRacer(2);
    pass(1, 1.0);
    pass(2, 1.5);
    pass(1, 11.0);
    pass(2, 12.0);
    pass(1, 21.0);
    EXPECT_FALSE(a->raceEnded);
    pass(1, 31.0);
    EXPECT_TRUE(a->raceEnded);
    EXPECT_FALSE(b->raceEnded);
    pass(2, 25.0);
    EXPECT_TRUE(b->raceEnded);
    EXPECT_EQ(b->lapCount, 2);
}

} // namespace
