// The start count-down: numbers, pictures, beeps and start lights, then the start of the race
// clock with the lap counters' clocks restarted on both ports.
#include <algorithm>

#include "RaceClockFixture.h"
#include "hardware/SerialLapCounters.h"

namespace {

// Fixture that records every countDownPicture count, every countDownButton flag and the number of
// raceClockStarted signals, so each test can compare the whole sequence a count-down produced.
class StartCountDown : public RaceClockFixture
{
protected:
    // The connections are made before any test body runs, so even the first tick's signals land in
    // the vectors; the lambdas capture this and live as long as the clock's connection to the
    // fixture.
    StartCountDown()
    {
        QObject::connect(clock.get(), &RaceClock::countDownPicture, [this](int count) { pictures.push_back(count); });
        QObject::connect(clock.get(), &RaceClock::countDownButton, [this](bool pause) { buttons.push_back(pause); });
        QObject::connect(clock.get(), &RaceClock::raceClockStarted, [this] { ++clockStarts; });
    }

    /// What the race start leaves for the count-down (raceObject::StartRace and the host).
    void beginCountDown(int count)
    {
        // The race fields are filled in before startCountDown is called, in the order the doc
        // comment names for the race start and the host.
        race.M_CountDownTime = count;
        race.countDownTimerActive = true;
        race.timeRemainingText = QString::number(count);
        clock->startCountDown();
    }

    /// One count-down tick, one second after the last; returns the time text it set.
    QString countTick()
    {
        // The fake clock moves one second before each tick, so the tick that starts the race
        // stamps M_StartTime with that tick's own time, which the first test compares against
        // fakeClock.now.
        fakeClock.advanceSeconds(1);
        clock->countDownTimer_Action();
        return race.timeRemainingText;
    }

    // One entry per countDownPicture signal, in the order emitted.
    std::vector<int> pictures;
    // One entry per countDownButton signal; the flag is the pause argument.
    std::vector<bool> buttons;
    // Counts raceClockStarted signals; the first test expects exactly one per start.
    int clockStarts = 0;
};

// With a count of 3 the texts run 3, 2, 1, 0 over four ticks, and the race starts on the tick that
// shows 0.
TEST_F(StartCountDown, ThreeTwoOneAndTheRaceClockStarts)
{
    // The relay board is attached so the start lights' bytes can be read after each tick.
    useRelayBoard();
    race.setRaceType("Lap and Timed");
    race.timeLimit = 300;
    const raceCarPtr a = seat(0, 1);
    // An inactive car beside an active one: at the start only the active car's timeSinceLastCheck
    // is reset (7e6 to 0), while the inactive car keeps 5e6.
    const raceCarPtr gone = seat(4, 2);
    gone->Active = false;      // taken out before the start
    // If this stale value were carried into the race, the elapsed time checked at the end would
    // not be 12.35.
    race.tempTimeElapsed = 42; // whatever the last race left
    a->timeSinceLastCheck = 7e6;
    gone->timeSinceLastCheck = 5e6;
    beginCountDown(3);
    // Before any tick, the count-down timer runs at 1000 ms and the race timer is still off.
    EXPECT_TRUE(clock->countDownTimerOn());
    EXPECT_EQ(clock->countDownInterval(), 1000);
    EXPECT_FALSE(clock->raceTimerOn());

    // The state is already Started on the first tick, long before M_RaceActive turns true on the
    // zero tick.
    EXPECT_EQ(countTick(), "3");
    EXPECT_EQ(race.state, RaceState::Started);
    EXPECT_EQ(host.calls, (QStringList{"setTimeHeaderText Count Down: ", "refreshTimeRemaining"}));
    // The lights lag one tick behind the numbers: none after "3", lit(3) after "2", lit(2) after
    // "1", lit(1) after "0".
    EXPECT_EQ(relayBytes(0), QByteArray());
    EXPECT_EQ(countTick(), "2");
    EXPECT_EQ(relayBytes(4), lit(3));
    EXPECT_EQ(countTick(), "1");
    EXPECT_EQ(relayBytes(4), lit(2));
    EXPECT_FALSE(race.M_RaceActive);

    // Clearing the calls here means the next check sees only the zero tick; it sets "Count Down: "
    // and then switches to "Time Remaining: " because the race type is "Lap and Timed".
    host.calls.clear();
    EXPECT_EQ(countTick(), "0");
    EXPECT_EQ(relayBytes(4), lit(1));
    // A picture is shown on every tick including 0, but only 3, 2 and 1 are spoken; the zero tick
    // plays S_Countdown0 instead.
    EXPECT_EQ(pictures, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(spoken(), (QStringList{"!three", "!two", "!one"}));
    ASSERT_EQ(host.played.size(), 1u);
    EXPECT_EQ(host.played[0], prefs->S_Countdown0);
    EXPECT_EQ(buttons, std::vector<bool>(4, true));

    // The start time is taken from the zero tick itself, one second after the "1" tick.
    EXPECT_EQ(race.M_StartTime, fakeClock.now);
    EXPECT_EQ(a->timeSinceLastCheck, 0.0); // the start, in race time
    EXPECT_EQ(gone->timeSinceLastCheck, 5e6);
    EXPECT_TRUE(race.M_RaceActive);
    EXPECT_FALSE(race.countDownTimerActive);
    // Once the race has started, M_CountDownTime is left at -1 and the count-down flag is cleared.
    EXPECT_EQ(race.M_CountDownTime, -1);
    // tempTimeLimit is set from timeLimit (300) at the start.
    EXPECT_DOUBLE_EQ(race.tempTimeLimit, 300);
    EXPECT_TRUE(clock->raceTimerOn());
    EXPECT_FALSE(clock->countDownTimerOn());
    // The race start leaves the count-down interval at its 1000 ms default.
    EXPECT_EQ(clock->countDownInterval(), 1000);
    EXPECT_EQ(clockStarts, 1);
    EXPECT_EQ(
        host.calls,
        (QStringList{"setTimeHeaderText Count Down: ", "setTimeHeaderText Time Remaining: ", "refreshTimeRemaining"}));

    // The race clock counts from the start.
    fakeClock.advanceSeconds(12.345);
    // Traced through: 12.345 s after the start the elapsed time reads 12.35, and the time
    // remaining is 300 - 12.35 = 287.65.
    clock->raceTimer_Action();
    EXPECT_DOUBLE_EQ(race.timeElapsed, 12.35);
    EXPECT_DOUBLE_EQ(race.timeRemaining, 287.65);
}

// For each make, two real pty ports are opened with that make, and the exact restart bytes must
// appear on both ports at the zero tick and never earlier.
TEST_F(StartCountDown, TheLapCountersClocksAreRestartedOnBothPortsAtZero)
{
    // A make name with the exact bytes its restart must put on a port; an empty value means
    // nothing is written.
    struct Case
    {
        const char* make;
        QByteArray restart;
    };

    const std::vector<Case> cases{
        {"Robitronic", QByteArray::fromHex("03B002")},
        {"I-Lap", QByteArray::fromHex("01250D0A")},
        {"Trackmate", QByteArray::fromHex("013F2C3230322C302C31312C0D0A")},
        {"AMBrc", QByteArray::fromHex("013F2C3230322C302C31312C0D0A")},
        {"lapz", QByteArray::fromHex("235324")},
        {"DCD TimeR", QByteArray::fromHex("310D")},
        {"Keyboard", {}},
        {"Kyosho IC", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make);
        PtyPair primaryPty;
        PtyPair secondaryPty;
        ASSERT_TRUE(primaryPty.isReady() && secondaryPty.isReady());
        SerialLapCounters primary;
        SerialLapCounters secondary;
        // selfOpen is given the driver side of each pty, so what the counter writes can be read
        // back from the device side.
        ASSERT_TRUE(primary.selfOpen(primaryPty.driverPath(), c.make));
        ASSERT_TRUE(secondary.selfOpen(secondaryPty.driverPath(), c.make));
        // Each make's start-up commands are drained here, so the comparison below sees only what
        // the count-down writes.
        primaryPty.drainDevice(); // the make's own start-up commands
        secondaryPty.drainDevice();
        // Only the two lap-counter ports are attached; the first device is null.
        clock->setDevices(nullptr, &primary, &secondary);

        // With a count of 1, the first tick shows 1 and must write nothing within 60 ms; the
        // second tick starts the race.
        beginCountDown(1);
        countTick();
        EXPECT_EQ(primaryPty.drainDevice(60), QByteArray());
        countTick();
        ASSERT_TRUE(race.M_RaceActive);
        // readDevice waits for the expected number of bytes, and the drain then picks up any
        // surplus, so an extra byte fails the comparison as well.
        QByteArray got = primaryPty.readDevice(c.restart.size());
        EXPECT_EQ((got + primaryPty.drainDevice(60)).toHex(' '), c.restart.toHex(' '));
        got = secondaryPty.readDevice(c.restart.size());
        EXPECT_EQ((got + secondaryPty.drainDevice(60)).toHex(' '), c.restart.toHex(' '));
        // The clock is stopped and its devices are detached before primary and secondary go out of
        // scope at the end of the iteration.
        clock->stop();
        clock->setDevices(nullptr, nullptr, nullptr);
    }
}

// A port that was opened and then closed gets no bytes and raises no notice, and the count-down of
// 0 still starts the race on the first tick.
TEST_F(StartCountDown, MissingOrClosedPortsAreSentNothingAndTheRaceStarts)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isReady());
    SerialLapCounters closed;
    ASSERT_TRUE(closed.selfOpen(pty.driverPath(), "Robitronic"));
    closed.close();
    pty.drainDevice();
    clock->setDevices(nullptr, &closed, nullptr);
    beginCountDown(0);
    countTick();
    EXPECT_TRUE(race.M_RaceActive);
    EXPECT_EQ(pty.drainDevice(60), QByteArray());
    EXPECT_TRUE(notices().isEmpty());
}

// In the F1 style, each numbered tick shows "0" as its text but shows the number as a picture and
// plays the beep; there is no speech.
TEST_F(StartCountDown, F1ShowsZeroBeepsAndStartsAfterARandomWait)
{
    useRelayBoard();
    race.countdowntype = "f1";
    // A fixed seed makes the random wait reproducible; the second clock below draws the same wait
    // from the same seed.
    clock->seedRandom(2024);
    beginCountDown(5);
    QStringList texts;
    for (int i = 0; i < 5; ++i) {
        texts << countTick();
    }
    EXPECT_EQ(texts, QStringList(5, "0"));
    EXPECT_EQ(pictures, (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_TRUE(host.speech.empty());
    EXPECT_EQ(host.played, std::vector<Sound>(5, liveTheme.countdownBeep));
    // Over five F1 ticks only lit(3) and lit(2) are sent; lit(1) comes on the start tick, after
    // the random wait.
    EXPECT_EQ(relayBytes(8), lit(3) + lit(2));
    // After the fifth tick the interval is the drawn wait, between 1000 and 10000 ms inclusive,
    // and the race has not started yet.
    const int wait = clock->countDownInterval();
    EXPECT_GE(wait, 1000);
    EXPECT_LE(wait, 10000);
    EXPECT_FALSE(race.M_RaceActive);

    // The tick after the wait starts the race, plays S_Countdown0 and puts the interval back to
    // 1000 ms.
    EXPECT_EQ(countTick(), "0");
    EXPECT_TRUE(race.M_RaceActive);
    EXPECT_EQ(host.played.back(), prefs->S_Countdown0);
    EXPECT_EQ(relayBytes(4), lit(1));
    EXPECT_EQ(clock->countDownInterval(), 1000);

    // The same seed draws the same wait; the draws cover the range.
    RaceClock other(race, *prefs);
    other.setManualTicks(true);
    std::vector<int> waits;
    // For each of 400 seeds, one tick with M_CountDownTime 1 draws a wait; the upper-case "F1"
    // draws just as the lower-case "f1" did.
    for (quint32 seed = 0; seed < 400; ++seed) {
        other.seedRandom(seed);
        race.countdowntype = "F1";
        race.M_CountDownTime = 1;
        other.countDownTimer_Action();
        waits.push_back(other.countDownInterval());
    }
    // Re-seeding with 2024 reproduces the wait the first clock drew.
    other.seedRandom(2024);
    race.M_CountDownTime = 1;
    other.countDownTimer_Action();
    EXPECT_EQ(other.countDownInterval(), wait);
    EXPECT_GE(*std::min_element(waits.begin(), waits.end()), 1000);
    EXPECT_LE(*std::max_element(waits.begin(), waits.end()), 10000);
    // All the waits stay within 1000 to 10000 ms, and the smallest is below 1500 and the largest
    // above 9500, so the draws reach both ends of the range.
    EXPECT_LT(*std::min_element(waits.begin(), waits.end()), 1500);
    EXPECT_GT(*std::max_element(waits.begin(), waits.end()), 9500);
}

TEST_F(StartCountDown, F1BeepsWithAudioOffAndGoesOnWithoutABeepInTheTheme)
{
    // With audio off the F1 beep still plays, and it is the only sound played.
    race.countdowntype = "F1";
    prefs->useAudio = false;
    beginCountDown(2);
    countTick();
    EXPECT_EQ(host.played, std::vector<Sound>(1, liveTheme.countdownBeep));
    // With the beep taken out of the theme, the later ticks play nothing, and the count-down still
    // reaches the start on the third tick (2, 1, start).
    liveTheme.countdownBeep = nullptr;
    countTick();
    countTick();
    EXPECT_TRUE(race.M_RaceActive);
    EXPECT_EQ(host.played.size(), 1u); // no starting horn with audio off
    // Played at once: the lap sounds' queue, which the audio switch stopped, is left alone.
    EXPECT_TRUE(host.sounds.empty());
}

// A count of 8 shows its numbers as text from the first tick, but pictures and speech begin only
// at 5; through these four ticks there is no sound and no light.
TEST_F(StartCountDown, ALongCountDownSpeaksOnlyFromFive)
{
    useRelayBoard();
    beginCountDown(8);
    QStringList texts;
    for (int i = 0; i < 4; ++i) {
        texts << countTick();
    }
    EXPECT_EQ(texts, (QStringList{"8", "7", "6", "5"}));
    EXPECT_EQ(pictures, std::vector<int>{5});
    EXPECT_EQ(spoken(), QStringList{"!five"});
    EXPECT_TRUE(host.played.empty());
    EXPECT_EQ(relayBytes(0), QByteArray());
}

// A count of 0 or below starts the race on the first tick; 0 still shows picture 0 and plays
// S_Countdown0, while -2 shows nothing and, in the F1 style only, plays the beep.
TEST_F(StartCountDown, ZeroAndNegativeCountDownsStartOnTheFirstTick)
{
    struct Case
    {
        int count;
        const char* type;
        std::vector<int> pictures;
        std::vector<Sound> sounds;
    };

    const std::vector<Case> cases{
        {0, "Standard", {0}, {prefs->S_Countdown0}},
        {0, "F1", {0}, {prefs->S_Countdown0}},
        {-2, "Standard", {}, {}},
        {-2, "F1", {}, {liveTheme.countdownBeep}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.type);
        // The clock is stopped, the race is made inactive and all records and pictures are
        // cleared, so each case starts from a fresh state.
        clock->stop();
        race.M_RaceActive = false;
        clearRecords();
        pictures.clear();
        race.countdowntype = c.type;
        beginCountDown(c.count);
        countTick();
        EXPECT_TRUE(race.M_RaceActive);
        EXPECT_TRUE(clock->raceTimerOn());
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_EQ(host.played, c.sounds);
        EXPECT_TRUE(host.speech.empty());
    }
}

// With audio off, no numbers are spoken and no horn is played, but pictures 2, 1, 0 and lights
// lit(3), lit(2), lit(1) (12 bytes in all) still come, and the race starts.
TEST_F(StartCountDown, AudioOffQueuesNoNumberAndNoStartingHorn)
{
    useRelayBoard();
    prefs->useAudio = false;
    beginCountDown(2);
    countTick();
    countTick();
    countTick();
    EXPECT_TRUE(host.speech.empty());
    EXPECT_TRUE(host.played.empty());
    EXPECT_EQ(pictures, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(relayBytes(12), lit(3) + lit(2) + lit(1));
    EXPECT_TRUE(race.M_RaceActive);
}

// The first tick emits one countDownButton flag for the hardware type: true for Keyboard,
// CoreSpeedway and AMB20, and false for the other makes listed.
TEST_F(StartCountDown, MakesThatCannotPauseFromTheScreenLockTheStartStopButton)
{
    const std::vector<std::pair<const char*, bool>> cases{{"Keyboard", true},
                                                          {"CoreSpeedway", true},
                                                          {"LapZ", false},
                                                          {"i-lap", false},
                                                          {"DCD TimeR", false},
                                                          {"Robitronic", false},
                                                          {"Trackmate", false},
                                                          {"AMBrc", false},
                                                          {"AMB20", true}};
    for (const auto& [make, pause] : cases) {
        SCOPED_TRACE(make);
        buttons.clear();
        prefs->hardwareType = make;
        beginCountDown(3);
        countTick();
        EXPECT_EQ(buttons, std::vector<bool>{pause});
        // The clock is stopped after each case, so the next beginCountDown starts fresh.
        clock->stop();
    }
}

// The last header set at the start depends on the race type: timed types give "Time Remaining: ",
// Lap and free play give "Time Elapsed: ", and Sprint stays at "Count Down: ".
TEST_F(StartCountDown, TheTimeHeadingFollowsTheRaceType)
{
    const std::vector<std::pair<const char*, QString>> cases{
        {"Timed", "Time Remaining: "},
        {"lap and timed", "Time Remaining: "},
        {"Staggered Time", "Time Remaining: "},
        {"Lap", "Time Elapsed: "},
        {"FREE PLAY", "Time Elapsed: "},
        {"Sprint", "Count Down: "},
    };
    for (const auto& [type, heading] : cases) {
        SCOPED_TRACE(type);
        clock->stop();
        race.setRaceType(type);
        host.calls.clear();
        beginCountDown(0);
        countTick();
        EXPECT_TRUE(race.M_RaceActive);
        // The filter keeps only the header calls; the last of them is the heading left after the
        // start.
        const QStringList headings = host.calls.filter("setTimeHeaderText");
        EXPECT_EQ(headings.last(), "setTimeHeaderText " + heading);
    }
    // Across the six cases exactly one notice is raised, the unknown-race-type error.
    EXPECT_EQ(notices(), QStringList{"CalculatePace: -> Error unknown race type!"});
}

// A pause freezes the count; the resume brings the next count a full second later, also after
// the F1 count-down has drawn its random wait.
TEST_F(StartCountDown, APauseFreezesTheCountAndTheResumeGoesOn)
{
    race.countdowntype = "F1";
    clock->seedRandom(1);
    beginCountDown(1);
    countTick();
    // With seed 1 and a count of 1, the first F1 tick has already replaced the 1000 ms interval
    // with a drawn wait.
    ASSERT_NE(clock->countDownInterval(), 1000);
    const double startTime = race.M_StartTime;
    clock->pause();
    EXPECT_FALSE(clock->countDownTimerOn());
    EXPECT_EQ(race.M_CountDownTime, 0);
    // Resuming restarts the count-down at 1000 ms rather than the drawn wait, keeps
    // M_CountDownTime at 0 and leaves the race timer off, so the next tick starts the race.
    clock->resume();
    EXPECT_TRUE(clock->countDownTimerOn());
    EXPECT_EQ(clock->countDownInterval(), 1000);
    EXPECT_EQ(race.M_CountDownTime, 0);
    EXPECT_EQ(race.M_StartTime, startTime); // the race clock's fields are not touched
    EXPECT_FALSE(clock->raceTimerOn());
    countTick();
    EXPECT_TRUE(race.M_RaceActive);
}

} // namespace
