// The end rules of the five race types, tick by tick, with the light tree on a pseudo-terminal.
#include "RaceClockFixture.h"

namespace {

const QString kTimeLimitPhrase = QStringLiteral("Time limit reached, complete your final lap");

// ---- "Timed" ----

class TimedRace : public RaceClockFixture
{
protected:
    TimedRace()
    {
        race.setRaceType("Timed");
        race.timeLimit = 300;
        race.timeOut = 30;
    }
};

// The whole road: counting down, the limit with its lights and phrase, the racer without laps
// finished by the rule, the other by its next passing, the end once.
TEST_F(TimedRace, TheLimitLightsSpeaksAndTheRaceEndsWhenEveryRacerHasFinished)
{
    useRelayBoard();
    const raceCarPtr a = seat(0, 1);
    giveLaps(*a, 3);
    a->firstPass = 1;
    const raceCarPtr b = seat(3, 2);
    startRace();
    EXPECT_EQ(relayBytes(4), lit(1));

    tickRemaining(120);
    EXPECT_EQ(race.timeRemainingText, "2:00.00");
    EXPECT_EQ(timeCues, std::vector<double>{120});
    EXPECT_EQ(rankCues, std::vector<double>{120});
    tickRemaining(0.01);
    EXPECT_EQ(race.timeRemainingText, ".01");
    EXPECT_FALSE(race.M_RaceEnding);

    timeCues.clear();
    tickAt(300.013); // the first tick past the limit
    EXPECT_DOUBLE_EQ(race.timeRemaining, -0.01);
    EXPECT_EQ(race.timeRemainingText, "0.00");
    EXPECT_TRUE(timeCues.empty());
    EXPECT_TRUE(race.M_RaceEnding);
    EXPECT_EQ(relayBytes(4), lit(2));
    EXPECT_EQ(spoken(), QStringList{"!" + kTimeLimitPhrase});
    EXPECT_TRUE(a->EndingRace);
    EXPECT_TRUE(b->EndingRace);
    EXPECT_FALSE(b->raceEnded); // not on the tick of the limit

    tickAt(300.02);
    EXPECT_TRUE(b->raceEnded);
    EXPECT_FALSE(a->raceEnded);
    EXPECT_EQ(ends, 0);

    passAt(1, 305); // a passing without device time after the limit finishes the racer
    EXPECT_TRUE(a->raceEnded);
    EXPECT_EQ(a->lapCount, 4);
    tickAt(305.01);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(clock->raceTimerOn());
    EXPECT_EQ(relayBytes(0), QByteArray()); // the lights switched once; the race end has its own
    EXPECT_EQ(spoken().count("!" + kTimeLimitPhrase), 1);
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(TimedRace, ARacerWhoNeverPassesAgainEndsTheRaceByTheTimeOut)
{
    struct Case
    {
        int timeOut;
        double lastTickWithoutEnd; // seconds past the limit; < 0: none
        double endTick;
    };

    const Case cases[] = {{30, 29.99, 30.00}, {5, 4.99, 5.0}, {0, -1, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeOut);
        clock->stop();
        race.racers.clear();
        race.activeRacers.clear();
        race.M_Slots = {};
        race.timeOut = c.timeOut;
        giveLaps(*seat(0, 1), 2);
        ends = 0;
        startRace();
        tickAt(300);
        if (c.lastTickWithoutEnd >= 0) {
            tickAt(300 + c.lastTickWithoutEnd);
            EXPECT_EQ(ends, 0);
        }
        tickAt(300 + c.endTick);
        EXPECT_EQ(ends, 1);
    }
}

// timeOut 0: the limit, its phrase and the end in one tick, the phrase before the end.
TEST_F(TimedRace, NoTimeOutEndsTheRaceOnTheTickOfTheLimitAfterItsPhrase)
{
    race.timeOut = 0;
    giveLaps(*seat(0, 1), 2);
    startRace();
    tickRemaining(0);
    EXPECT_EQ(host.events, (QStringList{"speak! " + kTimeLimitPhrase, "EndTheRace"}));
    EXPECT_EQ(timeCues, std::vector<double>{0.0}); // 0.00 exactly is still a cue point
}

TEST_F(TimedRace, ARaceWithNoRacerOrOnlyFinishedRacersEndsOnTheSecondTickAtTheLimit)
{
    for (bool withRacer : {false, true}) {
        SCOPED_TRACE(withRacer);
        clock->stop();
        ends = 0;
        if (withRacer) {
            const raceCarPtr a = seat(0, 1);
            giveLaps(*a, 2);
            a->raceEnded = true; // finished by a device time at or after the limit
        }
        startRace();
        tickRemaining(0);
        EXPECT_EQ(ends, 0);
        EXPECT_TRUE(race.M_RaceEnding);
        tickAt(300.01);
        EXPECT_EQ(ends, 1);
    }
}

TEST_F(TimedRace, TheEndingHornPlaysBeforeFiveBlanksAndThePhrase)
{
    race.endinghorn = true;
    giveLaps(*seat(0, 1), 2);
    startRace();
    tickRemaining(0);
    const QString blank = QStringLiteral("speak  ");
    EXPECT_EQ(host.events, (QStringList{"play", blank, blank, blank, blank, blank, "speak " + kTimeLimitPhrase}));
    ASSERT_EQ(host.played.size(), 1u);
    EXPECT_EQ(host.played[0], liveTheme.endingHorn);
}

// Fault mended: a theme without an ending horn is skipped and the tick goes on.
TEST_F(TimedRace, ThemeWithoutAnEndingHornPlaysNothingAndGoesOn)
{
    race.endinghorn = true;
    liveTheme.endingHorn = nullptr;
    const raceCarPtr a = seat(0, 1);
    startRace();
    tickRemaining(0);
    EXPECT_TRUE(host.played.empty());
    EXPECT_EQ(host.speech.size(), 6u);
    EXPECT_TRUE(a->EndingRace);
}

TEST_F(TimedRace, AudioOffSpeaksAndSoundsNothingButTheLimitStillActs)
{
    prefs->useAudio = false;
    race.endinghorn = true;
    const raceCarPtr a = seat(0, 1);
    startRace();
    tickRemaining(0);
    EXPECT_TRUE(host.events.isEmpty());
    EXPECT_TRUE(a->EndingRace);
    EXPECT_TRUE(race.M_RaceEnding);
}

TEST_F(TimedRace, TheLightsAreSwitchedOnlyWhenThereIsARelayBoard)
{
    useRelayBoard();
    const QString boardPort = prefs->relayPort;
    for (const QString& port : {QStringLiteral("none"), QStringLiteral("NONE"), QStringLiteral("None"), boardPort}) {
        SCOPED_TRACE(port.toStdString());
        clock->stop();
        prefs->relayPort = port;
        startRace();
        tickRemaining(0);
        const bool board = port == boardPort;
        EXPECT_EQ(relayBytes(board ? 8 : 0), board ? lit(1) + lit(2) : QByteArray());
    }
    // No board given at all: nothing is sent and nothing is reported.
    clock->setDevices(nullptr, nullptr, nullptr);
    startRace();
    tickRemaining(0);
    EXPECT_EQ(relayBytes(0), QByteArray());
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(TimedRace, ARelayBoardThatWillNotOpenIsReportedAndTheTickGoesOn)
{
    board = std::make_unique<DLPIOR4>();
    board->setPortName(folder.filePath("no-such-port"));
    prefs->relayPort = board->portName();
    clock->setDevices(board.get(), nullptr, nullptr);
    race.timeOut = 0;
    startRace();
    EXPECT_EQ(notices(), QStringList(4, "error opening port"));
    notifier.notices.clear();
    tickRemaining(0);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(notices(), QStringList(4, "error opening port"));
}

// ---- "Staggered Time" ----

class StaggeredTimeRace : public RaceClockFixture
{
protected:
    StaggeredTimeRace()
    {
        race.setRaceType("Staggered Time");
        race.timeLimit = 300;
        race.timeOut = 20;
    }

    /// A racer whose own clock started `offset` seconds into the race.
    raceCarPtr seatFrom(int slot, int n, double offset, int laps)
    {
        raceCarPtr racer = seat(slot, n);
        racer->firstPass = 1;
        racer->laptimeDeviation = offset;
        giveLaps(*racer, laps);
        racer->average = 20;
        return racer;
    }

    /// Ticks at `seconds` until one of them is a display tick (every fourth).
    void displayTickAt(double seconds)
    {
        racerClocks.clear();
        do {
            host.calls.clear();
            tickAt(seconds);
        } while (!host.calls.contains("refreshTimeRemaining"));
    }
};

TEST_F(StaggeredTimeRace, EachRacerRunsOnItsOwnClockAndTheRaceEndsWithTheLast)
{
    useRelayBoard();
    const raceCarPtr a = seatFrom(0, 1, 0, 16);
    const raceCarPtr b = seatFrom(1, 2, 30, 15);
    const raceCarPtr c = seatFrom(2, 3, 100, 0); // joined, no lap yet
    b->average = 18;                             // the better average, fewer laps
    startRace();
    EXPECT_EQ(relayBytes(4), lit(1));

    displayTickAt(10.03);
    EXPECT_EQ(race.timeRemainingText, "4:49.97");
    // C has joined but its clock started later; it has no lap and is not out yet.
    EXPECT_EQ(racerClocks, (QStringList{"0 4:49.97", "1 5:19.97", "2 6:29.97"}));
    EXPECT_TRUE(timeCues.empty()); // no cues, standings or ending count-down in this type
    EXPECT_TRUE(rankCues.empty());

    tickAt(300); // the race's time and A's own time are up
    EXPECT_EQ(race.timeRemainingText, "0.00");
    EXPECT_TRUE(race.M_RaceEnding);
    EXPECT_EQ(relayBytes(4), lit(2));
    EXPECT_TRUE(c->raceEnded); // no lap: out at once, without a word
    EXPECT_TRUE(a->EndingRace);
    EXPECT_FALSE(b->EndingRace);
    EXPECT_EQ(spoken(), QStringList{"!Racer 1, " + kTimeLimitPhrase});

    a->raceEnded = true; // A's final lap, as the engine records it
    displayTickAt(329.99);
    EXPECT_EQ(racerClocks, QStringList{"1 .01"});
    tickAt(330);
    EXPECT_TRUE(b->EndingRace);
    EXPECT_EQ(spoken(), (QStringList{"!Racer 1, " + kTimeLimitPhrase, "!Racer 2, " + kTimeLimitPhrase}));
    displayTickAt(335);
    EXPECT_EQ(racerClocks, QStringList{"1 0.00"});

    host.raceScreenRedraws = 0;
    tickAt(349.99);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(relayBytes(0), QByteArray()); // the lights switch once
    // B's time-out.
    tickAt(350);
    EXPECT_TRUE(b->raceEnded);
    EXPECT_EQ(spoken().last(), "Racer 2, timed out");
    EXPECT_EQ(host.raceScreenRedraws, 1);
    EXPECT_EQ(ends, 1);
    // The final places count laps as a "Timed" race does; the race type is back for the end.
    EXPECT_EQ(raceTypeAtEnd, RaceType::StaggeredTime);
    EXPECT_EQ(a->currentPlace, 1);
    EXPECT_EQ(b->currentPlace, 2);
    EXPECT_EQ(c->currentPlace, 3);
}

TEST_F(StaggeredTimeRace, WithNoTimeOutTimeUpAndTimeOutComeInOneTick)
{
    race.timeOut = 0;
    seatFrom(0, 1, 0, 5);
    startRace();
    tickAt(300);
    EXPECT_EQ(
        host.events,
        (QStringList{
            "speak! Racer 1, " + kTimeLimitPhrase, "speak Racer 1, timed out", "AnimateRaceScreen", "EndTheRace"}));
}

TEST_F(StaggeredTimeRace, NoRacerEndsTheRaceWhenTheTimeRunsOut)
{
    startRace();
    tickAt(299.99);
    EXPECT_EQ(ends, 0);
    tickAt(300);
    EXPECT_EQ(ends, 1);
}

TEST_F(StaggeredTimeRace, OffTheRaceScreenNoClocksAreWrittenButTheRacersStillEnd)
{
    race.timeOut = 0;
    const raceCarPtr a = seatFrom(0, 1, 0, 5);
    startRace();
    clock->setRaceScreenShown(false);
    displayTickAt(100);
    EXPECT_TRUE(racerClocks.isEmpty());
    EXPECT_EQ(race.timeRemainingText, "0"); // as the count-down left it
    tickAt(300);
    EXPECT_TRUE(a->raceEnded);
    EXPECT_EQ(ends, 1);
}

// ---- "Lap" ----

class LapRace : public RaceClockFixture
{
protected:
    LapRace()
    {
        race.setRaceType("Lap");
        race.numLaps = 3;
        race.timeOut = 20;
    }

    raceCarPtr seatWithLaps(int slot, int n, int laps)
    {
        raceCarPtr racer = seat(slot, n);
        racer->firstPass = 1;
        giveLaps(*racer, laps);
        return racer;
    }
};

TEST_F(LapRace, TheFirstFinisherStartsTheEndAndTheOthersFinishOnTheirNextLap)
{
    useRelayBoard();
    const raceCarPtr a = seatWithLaps(0, 1, 2);
    const raceCarPtr b = seatWithLaps(2, 2, 1);
    startRace();
    EXPECT_EQ(relayBytes(4), lit(1));

    tickAt(5);
    EXPECT_EQ(race.timeRemainingText, "5.00");
    EXPECT_EQ(rankCues, std::vector<double>{5});
    EXPECT_TRUE(timeCues.empty());

    giveLaps(*a, 1); // lap 3 of 3
    host.raceScreenRedraws = 0;
    tickAt(60);
    EXPECT_TRUE(a->raceEnded);
    EXPECT_DOUBLE_EQ(race.endedTime, 60);
    EXPECT_EQ(spoken(), (QStringList{"!Racer 1 finished.  ", " Lap limit reached, complete your final lap"}));
    EXPECT_EQ(host.raceScreenRedraws, 1);
    EXPECT_TRUE(race.M_RaceEnding);
    EXPECT_TRUE(a->EndingRace);
    EXPECT_TRUE(b->EndingRace);
    EXPECT_EQ(relayBytes(4), lit(2));
    EXPECT_EQ(ends, 0);

    tickAt(65); // nothing announced or switched again
    EXPECT_EQ(host.speech.size(), 2u);
    EXPECT_EQ(relayBytes(0), QByteArray());

    passAt(2, 70); // B's next lap finishes B
    EXPECT_TRUE(b->raceEnded);
    tickAt(70.01);
    EXPECT_EQ(ends, 1);
}

TEST_F(LapRace, ARacerWhoNeverPassesAgainEndsTheRaceMoreThanTheTimeOutAfterTheFirstFinish)
{
    for (int timeOut : {20, 0}) {
        SCOPED_TRACE(timeOut);
        clock->stop();
        race.racers.clear();
        race.activeRacers.clear();
        race.M_Slots = {};
        race.timeOut = timeOut;
        ends = 0;
        seatWithLaps(0, 1, 3);
        seatWithLaps(1, 2, 1);
        startRace();
        tickAt(60);
        tickAt(60 + timeOut);
        EXPECT_EQ(ends, 0);
        tickAt(60 + timeOut + 0.01);
        EXPECT_EQ(ends, 1);
    }
}

TEST_F(LapRace, RacersAtTheLimitInOneTickAreAllFinishedInSlotOrder)
{
    useRelayBoard();
    race.endinghorn = true;
    const raceCarPtr a = seatWithLaps(4, 1, 3);
    const raceCarPtr b = seatWithLaps(1, 2, 4);
    const raceCarPtr c = seatWithLaps(7, 3, 1);
    startRace();
    relayBytes(4);
    tickAt(42);
    const QString blank = QStringLiteral(" ");
    const QString lapLimit = QStringLiteral(" Lap limit reached, complete your final lap");
    EXPECT_EQ(spoken(),
              (QStringList{blank,
                           blank,
                           blank,
                           blank,
                           blank,
                           "Racer 2 finished.  ",
                           lapLimit,
                           blank,
                           blank,
                           blank,
                           blank,
                           blank,
                           "Racer 1 finished.  ",
                           lapLimit}));
    EXPECT_EQ(host.played.size(), 2u);
    EXPECT_EQ(relayBytes(8), lit(2) + lit(2));
    EXPECT_DOUBLE_EQ(race.endedTime, 42);
    EXPECT_TRUE(c->EndingRace);
    EXPECT_FALSE(c->raceEnded);
    EXPECT_EQ(ends, 0);
}

TEST_F(LapRace, ALapLimitOfZeroFinishesEveryRacerAndEndsTheRaceAtOnce)
{
    race.numLaps = 0;
    seat(0, 1);
    seat(1, 2);
    startRace();
    tickAt(0.01);
    EXPECT_EQ(spoken(),
              (QStringList{"!Racer 1 finished.  ",
                           " Lap limit reached, complete your final lap",
                           "!Racer 2 finished.  ",
                           " Lap limit reached, complete your final lap"}));
    EXPECT_EQ(ends, 1);
}

TEST_F(LapRace, WithoutARacerTheRaceRunsOnAndSaysNothing)
{
    startRace();
    for (double t : {1.0, 600.0, 7200.0}) {
        tickAt(t);
    }
    EXPECT_EQ(race.timeRemainingText, "2:00:00.00");
    EXPECT_TRUE(host.events.isEmpty());
    EXPECT_TRUE(rankCues.empty());
    EXPECT_EQ(ends, 0);
}

TEST_F(LapRace, AudioOffFinishesWithoutPhraseOrRedraw)
{
    prefs->useAudio = false;
    const raceCarPtr a = seatWithLaps(0, 1, 3);
    seatWithLaps(1, 2, 0);
    startRace();
    tickAt(30);
    EXPECT_TRUE(a->raceEnded);
    EXPECT_TRUE(race.M_RaceEnding);
    EXPECT_TRUE(host.events.isEmpty());
}

// ---- "Lap and Timed" ----

class LapAndTimedRace : public RaceClockFixture
{
protected:
    LapAndTimedRace()
    {
        race.setRaceType("Lap and Timed");
        race.numLaps = 5;
        race.timeLimit = 300;
        race.timeOut = 30;
        race.endedTime = 0;
    }

    raceCarPtr seatWithLaps(int slot, int n, int laps)
    {
        raceCarPtr racer = seat(slot, n);
        racer->firstPass = 1;
        giveLaps(*racer, laps);
        return racer;
    }
};

TEST_F(LapAndTimedRace, ASingleRacerAtTheLapLimitEndsTheRaceInThatTick)
{
    useRelayBoard();
    seatWithLaps(0, 1, 5);
    startRace();
    relayBytes(4);
    tickRemaining(100);
    EXPECT_EQ(spoken(), QStringList{"!Racer 1 finished.  "});
    EXPECT_DOUBLE_EQ(race.endedTime, 100);
    EXPECT_EQ(relayBytes(4), lit(2));
    EXPECT_EQ(ends, 1);
}

TEST_F(LapAndTimedRace, TheTimeLimitFirstFinishesRacersOnTheirNextLapOrByTheTimeOut)
{
    useRelayBoard();
    race.endingCountDown = 10;
    const raceCarPtr a = seatWithLaps(0, 1, 2);
    const raceCarPtr b = seatWithLaps(1, 2, 0);
    startRace();
    relayBytes(4);

    tickRemaining(11.1);
    EXPECT_TRUE(clock->endCountDownTimerOn());
    EXPECT_EQ(timeCues, std::vector<double>{11.1});
    tickRemaining(0);
    EXPECT_EQ(race.timeRemainingText, "0.00");
    EXPECT_EQ(relayBytes(4), lit(2));
    EXPECT_EQ(spoken(), QStringList{"!" + kTimeLimitPhrase});
    EXPECT_TRUE(a->EndingRace);
    EXPECT_TRUE(b->EndingRace);
    EXPECT_FALSE(b->raceEnded);

    tickAt(300.01);
    EXPECT_TRUE(b->raceEnded); // no lap
    EXPECT_FALSE(a->raceEnded);
    tickAt(329.99);
    EXPECT_EQ(ends, 0);
    tickAt(330);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(relayBytes(0), QByteArray());
}

TEST_F(LapAndTimedRace, TheLapLimitFirstEndsTheRaceMoreThanTheTimeOutAfterTheFinish)
{
    const raceCarPtr a = seatWithLaps(0, 1, 5);
    const raceCarPtr b = seatWithLaps(1, 2, 3);
    startRace();
    tickRemaining(200);
    EXPECT_DOUBLE_EQ(race.endedTime, 200);
    EXPECT_TRUE(b->EndingRace);
    // The clock, its cues and the standings go on while time remains.
    timeCues.clear();
    tickRemaining(175);
    EXPECT_EQ(race.timeRemainingText, "2:55.00");
    EXPECT_EQ(timeCues, std::vector<double>{175});
    tickRemaining(170);
    EXPECT_EQ(ends, 0);
    tickRemaining(169.99);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(host.speech.size(), 1u);
}

TEST_F(LapAndTimedRace, ARacerTheEngineHasFinishedIsNotAnnouncedAgain)
{
    useRelayBoard();
    const raceCarPtr a = seatWithLaps(0, 1, 5);
    a->raceEnded = true;
    const raceCarPtr b = seatWithLaps(1, 2, 3);
    startRace();
    relayBytes(4);
    tickRemaining(200);
    EXPECT_TRUE(host.speech.empty());
    EXPECT_DOUBLE_EQ(race.endedTime, 0);
    EXPECT_TRUE(race.M_RaceEnding);
    EXPECT_TRUE(b->EndingRace);
    EXPECT_EQ(relayBytes(4), lit(2));
}

TEST_F(LapAndTimedRace, NoTimeOutEndsTheRaceOnTheTickOfTheTimeLimit)
{
    race.timeOut = 0;
    seatWithLaps(0, 1, 2);
    startRace();
    tickRemaining(0);
    EXPECT_EQ(host.events, (QStringList{"speak! " + kTimeLimitPhrase, "EndTheRace"}));
}

// Nobody to finish and nobody to time out: the race runs on past its time limit and its
// time-out until it is ended by hand; the lights and the time-limit phrase come once.
TEST_F(LapAndTimedRace, WithoutARacerTheRaceRunsOnUntilEndedByHand)
{
    useRelayBoard();
    startRace();
    relayBytes(4);
    tickRemaining(0);
    EXPECT_EQ(race.timeRemainingText, "0.00");
    EXPECT_EQ(relayBytes(4), lit(2));
    EXPECT_EQ(spoken(), QStringList{"!" + kTimeLimitPhrase});
    for (double seconds : {300.01, 330.0, 330.01, 3600.0}) {
        tickAt(seconds);
    }
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(race.M_RaceActive);
    EXPECT_TRUE(race.M_RaceEnding);
    EXPECT_EQ(race.timeRemainingText, "0.00");
    EXPECT_EQ(relayBytes(0), QByteArray());
    EXPECT_EQ(host.speech.size(), 1u);
}

// A practice round whose racers were all taken off once its time ran out runs on as well,
// where their time-out would have ended it.
TEST_F(LapAndTimedRace, ARaceEveryRacerWasTakenOffRunsOn)
{
    seatWithLaps(0, 1, 2);
    seatWithLaps(1, 2, 3);
    startRace();
    tickRemaining(0);
    ASSERT_TRUE(race.M_RaceEnding);
    race.RemoveRacerSlot(0);
    race.RemoveRacerSlot(1);
    for (double seconds : {300.01, 330.0, 331.0}) {
        tickAt(seconds);
    }
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(race.M_RaceActive);
    EXPECT_EQ(race.timeRemainingText, "0.00");
}

// ---- "Free Play" ----

class FreePlayRace : public RaceClockFixture
{
protected:
    FreePlayRace()
    {
        race.setRaceType("Free Play");
        race.timeOut = 5;
    }
};

TEST_F(FreePlayRace, IdleRacersLeaveAndTheRaceNeverEndsByItself)
{
    useRelayBoard();
    const raceCarPtr a = seat(3, 1); // first passing at 2 s, last lap ending 10 s later
    a->laptimeDeviation = 2;
    giveLaps(*a, 1, 10);
    const raceCarPtr b = seat(1, 2); // first passing at 3 s, no lap
    b->laptimeDeviation = 3;
    const raceCarPtr c = seat(0, 3); // passes again later
    c->laptimeDeviation = 0;
    giveLaps(*c, 1, 10);
    startRace();
    EXPECT_EQ(relayBytes(4), lit(1));

    tickAt(8);
    EXPECT_EQ(race.timeRemainingText, "8.00");
    tickAt(8.01);
    EXPECT_FALSE(b->Active);
    EXPECT_FALSE(race.slotsEnabled[1]);
    EXPECT_TRUE(a->Active);
    giveLaps(*c, 1, 10); // C's lap ending at 20 s pushes its moment back
    host.raceScreenRedraws = 0;
    tickAt(17);
    EXPECT_TRUE(a->Active);
    tickAt(17.01);
    EXPECT_FALSE(a->Active);
    EXPECT_TRUE(c->Active);
    EXPECT_EQ(host.raceScreenRedraws, 1);
    tickAt(25.01);
    EXPECT_FALSE(c->Active);
    EXPECT_TRUE(race.activeRacers.isEmpty());

    for (double t : {600.0, 90000.0}) {
        tickAt(t);
    }
    EXPECT_EQ(race.timeRemainingText, "1:01:00:00.00");
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(race.M_RaceEnding);
    EXPECT_TRUE(host.speech.empty());
    EXPECT_TRUE(host.played.empty());
    EXPECT_TRUE(rankCues.empty());
    EXPECT_EQ(relayBytes(0), QByteArray());
}

TEST_F(FreePlayRace, SeveralIdleRacersLeaveInOneTickLowestSlotFirst)
{
    race.timeOut = 0;
    std::vector<raceCarPtr> seated{seat(5, 1), seat(2, 2), seat(9, 3)};
    startRace();
    host.events.clear();
    tickAt(0.01);
    for (const raceCarPtr& r : seated) {
        EXPECT_FALSE(r->Active);
    }
    EXPECT_EQ(host.events, QStringList(3, "AnimateRaceScreen"));
    EXPECT_EQ(ends, 0);
}

} // namespace
