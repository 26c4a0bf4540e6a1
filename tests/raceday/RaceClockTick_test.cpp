// The race tick, the spoken ending count-down, pause and resume, and the end of the race.
#include <QSignalSpy>
#include <QTest>

#include "RaceClockFixture.h"

namespace {

using RaceTick = RaceClockFixture;

TEST_F(RaceTick, TimesComeFromTheClockInWholeHundredths)
{
    startRace();
    tickAt(1.234);
    EXPECT_DOUBLE_EQ(race.timeElapsed, 1.23);
    EXPECT_DOUBLE_EQ(race.timeRemaining, 298.77);
    EXPECT_EQ(race.timeRemainingText, "4:58.77");
}

// Ticks come late, irregularly, or not at all for a while: the times follow the clock alone.
TEST_F(RaceTick, IrregularLateAndSkippedTicksDoNotDrift)
{
    race.timeLimit = 3600;
    startRace();
    double t = 0;
    for (int i = 0; i < 2000; ++i) {
        // 3 to 37 ms apart, with a gap of several seconds now and then.
        t += 0.003 + (i * 7919 % 35) / 1000.0 + (i % 250 == 0 ? 4.321 : 0.0);
        tickAt(t);
        ASSERT_LE(std::abs(race.timeElapsed - t), 0.005 + 1e-9) << "tick " << i;
        ASSERT_DOUBLE_EQ(race.timeElapsed + race.timeRemaining, 3600.0) << "tick " << i;
    }
    EXPECT_GT(t, 60.0);
}

// Each resume carries the times over exactly; the paused stretch does not count.
TEST_F(RaceTick, PausesDoNotCountAndResumesCarryTheTimesOver)
{
    race.timeLimit = 300;
    startRace();
    double running = 0;
    double now = raceStart;
    for (int stretch = 0; stretch < 50; ++stretch) {
        const double length = 0.37 + stretch * 0.113;
        fakeClock.now = now + length * 1e6;
        clock->raceTimer_Action();
        running += length;
        clock->pause();
        EXPECT_FALSE(clock->raceTimerOn());
        now = fakeClock.now + 61.7e6; // paused for a while
        fakeClock.now = now;
        clock->resume();
        EXPECT_TRUE(clock->raceTimerOn());
        EXPECT_EQ(race.M_StartTime, now);
    }
    EXPECT_NEAR(race.timeElapsed, running, 0.01 * 50);
    EXPECT_DOUBLE_EQ(race.timeElapsed + race.timeRemaining, 300.0);
    // A race paused at 30.00 s resumes from 30.00 s.
    const double elapsed = race.timeElapsed;
    fakeClock.now = now + 0.004e6;
    clock->raceTimer_Action();
    EXPECT_DOUBLE_EQ(race.timeElapsed, elapsed);
}

TEST_F(RaceTick, TheTimeDisplayIsRepaintedOnEveryFourthTick)
{
    startRace();
    std::vector<int> repaintTicks;
    for (int i = 1; i <= 12; ++i) {
        host.calls.clear();
        tickAt(i * 0.01);
        if (host.calls.contains("refreshTimeRemaining")) {
            repaintTicks.push_back(i);
        }
    }
    // The zero tick of the count-down does not count; the race's own ticks do.
    EXPECT_EQ(repaintTicks, (std::vector<int>{4, 8, 12}));
}

TEST_F(RaceTick, TheTimeTextIsWrittenOnlyWhileTheRaceScreenShows)
{
    startRace();
    tickAt(10);
    EXPECT_EQ(race.timeRemainingText, "4:50.00");
    clock->setRaceScreenShown(false);
    tickAt(20);
    EXPECT_EQ(race.timeRemainingText, "4:50.00");
    // The zero display is written on any page.
    tickAt(300);
    EXPECT_EQ(race.timeRemainingText, "0.00");
}

TEST_F(RaceTick, RaceTypesAreMatchedWithoutRegardToCase)
{
    race.setRaceType("timed");
    startRace();
    tickAt(300);
    EXPECT_TRUE(race.M_RaceEnding);
    EXPECT_TRUE(notices().isEmpty());
}

// Fault mended: an unknown race type was reported on every 10 ms tick.
TEST_F(RaceTick, AnUnknownRaceTypeIsReportedOncePerRace)
{
    race.setRaceType("Sprint");
    startRace();
    EXPECT_EQ(notices(), QStringList{"CalculatePace: -> Error unknown race type!"});
    notifier.notices.clear();
    for (int i = 1; i <= 100; ++i) {
        tickAt(i * 0.01);
    }
    EXPECT_EQ(notices(), QStringList{"Race Timer: -> Error unknown race type!"});
    // The times still run and the display is still refreshed.
    EXPECT_DOUBLE_EQ(race.timeElapsed, 1.0);
    EXPECT_EQ(host.calls.count("refreshTimeRemaining"), 25);

    // The next race reports it again, once.
    clock->stop();
    notifier.notices.clear();
    startRace();
    for (int i = 1; i <= 10; ++i) {
        tickAt(i * 0.01);
    }
    EXPECT_EQ(notices(),
              (QStringList{"CalculatePace: -> Error unknown race type!", "Race Timer: -> Error unknown race type!"}));
}

// The rule may ask for the end several times in one tick and on later ticks: race control
// hears of it once, also when nothing stops the clock.
TEST_F(RaceTick, TheEndOfTheRaceIsReportedOnce)
{
    QObject::disconnect(clock.get(), &RaceClock::raceEndReached, nullptr, nullptr);
    QSignalSpy endSpy(clock.get(), &RaceClock::raceEndReached);
    race.timeOut = 0;
    startRace(); // no racer: all-ended and time-out both hold at the limit
    tickAt(300);
    tickAt(300.01);
    tickAt(301);
    EXPECT_EQ(endSpy.count(), 1);

    // A new race can end again.
    clock->stop();
    startRace();
    tickAt(300);
    EXPECT_EQ(endSpy.count(), 2);

    // No race running (the count-down has not reached zero): nothing to end.
    race.M_RaceActive = false;
    tickAt(400);
    EXPECT_EQ(endSpy.count(), 2);
}

TEST_F(RaceTick, TheEndingCountDownStartsWithinItsLengthPlusOnePointOneSeconds)
{
    struct Case
    {
        int endingCountDown;
        double remaining;
        bool starts;
    };

    const Case cases[] = {
        {10, 11.11, false},
        {10, 11.10, true},
        {10, 5.00, true},
        {10, 0.00, true},
        {0, 0.50, false},
        {3, 4.11, false},
        {3, 4.10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.endingCountDown << " at " << c.remaining);
        clock->stop();
        race.endingCountDown = c.endingCountDown;
        startRace();
        tickRemaining(c.remaining);
        EXPECT_EQ(clock->endCountDownTimerOn(), c.starts);
        if (c.starts) {
            EXPECT_EQ(clock->endCountDownTime(), c.endingCountDown);
        }
    }
}

// Ten seconds of ending count-down in a running race: "10" down to "1", then the timer stops.
TEST_F(RaceTick, TheEndingCountDownSpeaksTheLastSeconds)
{
    race.endingCountDown = 10;
    startRace();
    double t = 280;
    while (!clock->endCountDownTimerOn()) {
        t += 0.01;
        tickAt(t);
    }
    EXPECT_DOUBLE_EQ(race.timeRemaining, 11.10);
    for (int second = 1; second <= 11; ++second) {
        for (int i = 0; i < 100; ++i) {
            t += 0.01;
            tickAt(t);
        }
        clock->endCountDownTimer_Action();
    }
    EXPECT_EQ(spoken(), (QStringList{"!10", "!9", "!8", "!7", "!6", "!5", "!4", "!3", "!2", "!1"}));
    EXPECT_FALSE(clock->endCountDownTimerOn());
}

TEST_F(RaceTick, TheEndingCountDownStopsAtOneSecondOrWhenItsNumbersAreSpoken)
{
    struct Case
    {
        int numbers;
        double remaining;
        QStringList spoken;
        bool stillOn;
    };

    const std::vector<Case> cases{
        {3, 1.00, {}, false},
        {3, 1.01, {"!1"}, true},
        {3, 4.49, {"!4"}, true},
        {3, 4.50, {"!5"}, true},
        {0, 5.00, {}, false},
        {1, 0.00, {}, false},
    };
    race.endingCountDown = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numbers << " at " << c.remaining);
        clock->stop();
        startRace();
        tickRemaining(5.0); // starts the ending count-down
        ASSERT_TRUE(clock->endCountDownTimerOn());
        // Runs the count down to the case's numbers without a word.
        prefs->useAudio = false;
        while (clock->endCountDownTime() > c.numbers) {
            clock->endCountDownTimer_Action();
        }
        prefs->useAudio = true;
        host.speech.clear();
        race.timeRemaining = c.remaining;
        clock->endCountDownTimer_Action();
        EXPECT_EQ(spoken(), c.spoken);
        EXPECT_EQ(clock->endCountDownTimerOn(), c.stillOn);
    }
}

// Fault mended: the ending count-down went on while the race stood paused and spoke the same
// number once a second.
TEST_F(RaceTick, APauseStopsTheEndingCountDownAndTheResumeStartsItAgain)
{
    race.endingCountDown = 10;
    startRace();
    tickRemaining(5.10);
    ASSERT_TRUE(clock->endCountDownTimerOn());
    clock->pause();
    EXPECT_FALSE(clock->endCountDownTimerOn());
    EXPECT_FALSE(clock->raceTimerOn());

    fakeClock.now += 60e6;
    clock->resume();
    fakeClock.now += 1e6;
    clock->raceTimer_Action();
    EXPECT_DOUBLE_EQ(race.timeRemaining, 4.10);
    ASSERT_TRUE(clock->endCountDownTimerOn());
    EXPECT_EQ(clock->endCountDownTime(), 10);
    clock->endCountDownTimer_Action();
    EXPECT_EQ(spoken(), QStringList{"!4"});
}

TEST_F(RaceTick, TheRaceEndStopsTheEndingCountDown)
{
    race.endingCountDown = 10;
    race.timeOut = 0;
    startRace();
    tickRemaining(3);
    ASSERT_TRUE(clock->endCountDownTimerOn());
    tickRemaining(0);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(clock->endCountDownTimerOn());
    EXPECT_FALSE(clock->raceTimerOn());
    // A late tick of it finds no remaining time and says nothing.
    host.speech.clear();
    clock->endCountDownTimer_Action();
    EXPECT_TRUE(host.speech.empty());
}

TEST_F(RaceTick, AudioOffSpeaksNothingButTheCountStillRunsDown)
{
    race.endingCountDown = 10;
    prefs->useAudio = false;
    startRace();
    tickRemaining(8.5);
    clock->endCountDownTimer_Action();
    clock->endCountDownTimer_Action();
    EXPECT_TRUE(host.speech.empty());
    EXPECT_EQ(clock->endCountDownTime(), 8);
}

// The timers themselves, not fired by the test: a count-down from zero runs into a ticking race.
TEST_F(RaceTick, TheTimersRunByThemselves)
{
    GM_SetClock(nullptr); // the real clock
    clock->setManualTicks(false);
    race.M_CountDownTime = 0;
    race.countDownTimerActive = true;
    clock->startCountDown();
    EXPECT_TRUE(clock->countDownTimerOn());
    EXPECT_TRUE(QTest::qWaitFor([this] { return race.timeElapsed >= 0.3; }, 4000));
    EXPECT_TRUE(race.M_RaceActive);
    EXPECT_FALSE(clock->countDownTimerOn());
    EXPECT_EQ(race.M_CountDownTime, -1);
    clock->stop();
    const double stopped = race.timeElapsed;
    QTest::qWait(50);
    EXPECT_EQ(race.timeElapsed, stopped);
    GM_SetClock(&fakeClock);
}

} // namespace
