#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "LapCounterRecords.h"
#include "PtyPair.h"
#include "WindowFixture.h"
#include "hardware/SerialLapCounters.h"
#include "race/TTSThread.h"
#include "raceday/LapInput.h"
#include "raceday/RaceClock.h"
#include "raceday/RaceControl.h"
#include "texts/Translations.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/widgets/BevelButton.h"
#include "ui/widgets/Label.h"

namespace {

class RaceScreenTest : public WindowFixture
{
protected:
    int count(const char* sql)
    {
        const auto rows = G_Database->sqlSelect(QString::fromLatin1(sql));
        return rows ? rows->field(QStringLiteral("n")).integerValue() : -1;
    }

    void addRacer(int n)
    {
        // Car 1 is timed by the key "a", the others by the decoder.
        s_program->addRacer(n,
                            QStringLiteral("Car %1").arg(n),
                            n == 1 ? QStringLiteral("A") : QStringLiteral("CAR%1").arg(n) + QStringLiteral("000"));
    }

    /// A practice race of `type` set up on the race configuration page as a director does: the
    /// type and the round chosen with the mouse, each field typed over. False when a choice is
    /// not offered.
    template <typename Field>
    static bool setUpPractice(RaceConfigPage& config,
                              const char* type,
                              std::initializer_list<std::pair<Field*, const char*>> fields)
    {
        if (!chooseWithMouse(*config.raceTypePopUpBox(), QString::fromLatin1(type)) ||
            !chooseWithMouse(*config.roundTypePopUpMenu(), Translations::t_practice())) {
            return false;
        }
        for (const auto& [field, text] : fields) {
            field->selectAll();
            QTest::keyClicks(field, text);
        }
        return true;
    }

    /// Races timed by keys: the Keyboard make, the race clock ticked by hand on a fake clock and
    /// the window shown on the race configuration page; the make, the clock and the start page
    /// are put back when it goes.
    class KeyboardRaces
    {
    public:
        explicit KeyboardRaces(mainWindow& w)
            : m_window(w)
            , m_make(G_Preferences->hardwareType)
        {
            G_Preferences->hardwareType = QStringLiteral("Keyboard");
            w.raceClock()->setManualTicks(true);
            w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
            w.show();
        }

        ~KeyboardRaces()
        {
            m_window.raceClock()->setManualTicks(false);
            G_Preferences->hardwareType = m_make;
            m_window.PagePanel1()->setValue(mainWindow::kStartPage);
            m_window.hide();
        }

        KeyboardRaces(const KeyboardRaces&) = delete;
        KeyboardRaces& operator=(const KeyboardRaces&) = delete;

        FakeClock clock;

    private:
        mainWindow& m_window;
        QString m_make;
    };
};

TEST(RaceScreenRows, TheSpacingFitsTheFieldAndNeverDividesByZero)
{
    EXPECT_EQ(RaceScreenPage::fittedRowSpacing(500, 0, 13), 13);
    EXPECT_EQ(RaceScreenPage::fittedRowSpacing(500, 1, 13), 13);
    EXPECT_EQ(RaceScreenPage::fittedRowSpacing(500, 10, 13), 9);
    EXPECT_EQ(RaceScreenPage::fittedRowSpacing(500, 10, -20), -20);
    EXPECT_EQ(RaceScreenPage::fittedRowSpacing(500, 50, -20), -16);
}

// The rows are fitted to the height below the separator as the window places it: the page
// lies inside the page panel, below the window's own top controls.
TEST_F(RaceScreenTest, AFullFieldFitsBelowTheSeparator)
{
    mainWindow& w = window();
    w.show();
    w.setWindowState(Qt::WindowNoState);
    w.resize(1024, 1500);
    ASSERT_EQ(w.height(), 1500);
    raceObject& race = s_program->race;
    for (int slot = 0; slot < raceObject::kSlots; ++slot) {
        auto racer = std::make_shared<raceCar>();
        racer->RacerID = slot + 1;
        racer->theName = QStringLiteral("Car %1").arg(slot + 1);
        racer->currentPlace = slot + 1;
        racer->Active = true;
        race.M_Slots[slot] = racer;
        race.activeRacers.append(racer);
    }
    w.PagePanel1()->setValue(mainWindow::kRaceScreenPage);
    w.AnimateRaceScreen();

    RaceScreenPage& screen = *w.raceScreenPage();
    const QRect last = screen.LapsRankText(raceObject::kSlots - 1)->geometry();
    EXPECT_FALSE(screen.LapsRankText(raceObject::kSlots - 1)->isHidden());
    EXPECT_LE(last.bottom(), screen.height()) << "the last row falls below the window";
    EXPECT_GT(last.top(), screen.LapsRankText(raceObject::kSlots - 2)->geometry().top());

    race.M_Slots.fill(nullptr);
    race.activeRacers.clear();
    screen.hideRows();
}

// A race run in the window: started with the race screen's button, passings from an I-Lap
// decoder on a pty and from keys, rows in place order, paused and resumed, ended by the lap rule.
TEST_F(RaceScreenTest, AWholeRaceOnTheRaceScreen)
{
    mainWindow& w = window();
    w.resize(1024, 768);
    w.show();
    raceObject& race = s_program->race;
    Preferences& prefs = *G_Preferences;
    for (int n = 1; n <= 3; ++n) {
        addRacer(n);
    }
    PtyPair line;
    ASSERT_TRUE(line.isReady()) << line.errorText().toStdString();
    w.lapInput()->selectHardwareType(QStringLiteral("I-Lap"));
    ASSERT_EQ(w.lapInput()->savePrimaryPort(line.driverPath()), LapInput::SaveOutcome::Connected);
    prefs.useAudio = true;
    race.setRaceType(QStringLiteral("Lap"));
    race.numLaps = 3;
    race.countDownTime = 1;
    race.timeOut = 600;
    race.minLapTime = 0;
    race.eventName = QStringLiteral("Club night");
    w.raceClock()->setManualTicks(true);

    RaceScreenPage& screen = *w.raceScreenPage();
    // A scan for the racer editor still runs: the start ends it.
    w.scanUIDTimer()->start();
    QTest::mouseClick(screen.startStopButton(), Qt::LeftButton);
    ASSERT_TRUE(race.countDownTimerActive);
    EXPECT_TRUE(w.raceClock()->countDownTimerOn());
    EXPECT_FALSE(w.scanUIDTimer()->isActive());
    EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kRaceScreenPage);
    QTest::mouseClick(screen.startStopButton(), Qt::LeftButton);
    EXPECT_EQ(count("SELECT count(*) AS n FROM race_table"), 1);
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    // An I-Lap race pauses from the keyboard only: the count-down locked the button and left
    // its caption as it was.
    EXPECT_FALSE(screen.startStopButton()->isEnabled());
    EXPECT_EQ(screen.startStopButton()->text(), Translations::t_startrace());

    QSignalSpy passings(w.SerialLapCounters1(), &SerialLapCounters::DetectedUIDs);
    // Car 3 joins first and laps fastest: it leads.
    line.writeDevice(iLapRecord("CAR3000", 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return race.activeRacers.size() == 1; }, 3000));
    QTest::keyClick(&w, Qt::Key_A);
    line.writeDevice(iLapRecord("CAR2000", 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return race.activeRacers.size() == 3; }, 3000))
        << s_program->notes.notices.join('|').toStdString() << " racers " << race.racers.size() << " active "
        << race.activeRacers.size() << " open " << w.SerialLapCounters1()->isOpen() << " passings " << passings.size()
        << " paused " << race.M_GamePaused << race.M_RaceActive;
    line.writeDevice(iLapRecord("CAR3000", 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return race.M_Slots[0]->lapCount == 1; }, 3000));
    QTest::keyClick(&w, Qt::Key_A);
    line.writeDevice(iLapRecord("CAR2000", 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.LapsRankText(2)->text() == "1"; }, 3000));
    // Rows in place order.
    EXPECT_EQ(screen.RankText(0)->text(), "1");
    EXPECT_EQ(screen.RankText(1)->text(), "2");
    EXPECT_EQ(screen.RankText(2)->text(), "3");
    EXPECT_FALSE(screen.NameRankText(2)->isHidden());
    EXPECT_TRUE(screen.NameRankText(3)->isHidden());
    saveShot(w, QStringLiteral("race-screen-mid-race.png"));

    // "p" pauses (its own passing is nobody's); a passing now is dropped. The start/stop
    // button stays locked, so only "p" resumes, but its caption shows the pause.
    QTest::keyClick(&w, Qt::Key_P);
    EXPECT_EQ(race.state, RaceState::Paused);
    EXPECT_FALSE(screen.startStopButton()->isEnabled());
    EXPECT_EQ(screen.startStopButton()->text(), Translations::t_resume());
    EXPECT_FALSE(screen.stopRaceButton()->isEnabled());
    saveShot(w, QStringLiteral("race-screen-keyboard-pause.png"));
    line.writeDevice(iLapRecord("CAR3000", 40));
    QTest::qWait(100);
    EXPECT_EQ(race.M_Slots[0]->lapCount, 1);
    QTest::mouseClick(screen.startStopButton(), Qt::LeftButton);
    EXPECT_EQ(race.state, RaceState::Paused);
    QTest::keyClick(&w, Qt::Key_P);
    EXPECT_EQ(race.state, RaceState::Started);
    EXPECT_FALSE(screen.startStopButton()->isEnabled());
    EXPECT_EQ(screen.startStopButton()->text(), Translations::t_pause());
    EXPECT_TRUE(screen.stopRaceButton()->isEnabled());

    // A key is a passing too: Car 1's code typed on the window.
    for (int lap = 2; lap <= 3; ++lap) {
        line.writeDevice(iLapRecord("CAR3000", 40 + lap * 20) + iLapRecord("CAR2000", 45 + lap * 20));
        QTest::keyClick(&w, Qt::Key_A);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return race.M_Slots[1] && race.M_Slots[1]->lapCount == 3; }, 3000));
    for (int i = 0; i < 20 && race.M_RaceActive; ++i) {
        w.raceClock()->raceTimer_Action();
        if (race.M_RaceActive) {
            QTest::qWait(5);
        }
    }
    EXPECT_FALSE(race.M_RaceActive) << "the lap rule ends the race";
    // The end is spoken: "Race complete" before anything waiting, the standings behind it all.
    // The queue has not taken a step since, so they are still waiting.
    TTSThread& speech = *w.TTSThread1();
    const QString raceComplete = prefs.speechText.value(QStringLiteral("racecomplete"));
    const QStringList waiting = speech.waitingTexts();
    ASSERT_GE(waiting.size(), 2);
    EXPECT_EQ(waiting.first(), raceComplete);
    EXPECT_EQ(waiting.last(), race.RankString());
    EXPECT_TRUE(race.RankString().contains(QStringLiteral("Car 3")));
    EXPECT_TRUE(speech.isRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !speech.waitingTexts().contains(raceComplete); }, 3000))
        << "the queue takes the texts";
    EXPECT_EQ(race.state, RaceState::Stopped);
    EXPECT_EQ(screen.startStopButton()->text(), Translations::t_startrace());
    EXPECT_TRUE(screen.startStopButton()->isEnabled());
    EXPECT_EQ(count("SELECT count(*) AS n FROM race_table"), 1);
    EXPECT_EQ(count("SELECT count(*) AS n FROM summary_table"), 3);
    int laps = 0;
    for (const raceCarPtr& racer : race.activeRacers) {
        laps += racer->lapCount;
    }
    EXPECT_GE(laps, 7);
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_table"), laps);
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_backup_table"), laps);
    EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();

    // "m" shows the club-event page.
    QTest::keyClick(&w, Qt::Key_M);
    EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kClubEventsPage);
    w.lapInput()->savePrimaryPort(QString());
}

// Keys typed on the window are race commands: "m" the club-event page, "s" starts or ends, "p"
// pauses and resumes, "r" speaks the ranks, "e" ends. With the keyboard as the lap counter
// every key is a passing and none is a command.
TEST_F(RaceScreenTest, KeysAreCommandsUnlessTheLapCounterIsTheKeyboard)
{
    mainWindow& w = window();
    w.show();
    raceObject& race = s_program->race;
    TTSThread& speech = *w.TTSThread1();
    const QString make = G_Preferences->hardwareType;
    const bool audio = G_Preferences->useAudio;
    G_Preferences->useAudio = true;
    w.raceClock()->setManualTicks(true);
    addRacer(1);
    race.setRaceType(QStringLiteral("Timed"));
    race.countDownTime = 1;
    const auto showRaceScreen = [&] {
        w.PagePanel1()->setValue(mainWindow::kRaceScreenPage);
        w.AnimateRaceScreen();
    };

    w.lapInput()->selectHardwareType(QStringLiteral("I-Lap"));
    showRaceScreen();
    QTest::keyClick(&w, Qt::Key_M);
    EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kClubEventsPage);
    showRaceScreen();
    QTest::keyClick(&w, Qt::Key_E);
    EXPECT_FALSE(race.countDownTimerActive || race.M_RaceActive) << "no race to end";
    QTest::keyClick(&w, Qt::Key_S);
    ASSERT_TRUE(race.countDownTimerActive)
        << "\"s\" starts a race: " << s_program->notes.notices.join('|').toStdString();
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    QTest::keyClick(&w, Qt::Key_P);
    EXPECT_EQ(race.state, RaceState::Paused);
    QTest::keyClick(&w, Qt::Key_P);
    EXPECT_EQ(race.state, RaceState::Started);
    QTest::keyClick(&w, Qt::Key_R);
    EXPECT_TRUE(speech.waitingTexts().contains(race.LiveRankString()));
    QTest::keyClick(&w, Qt::Key_S);
    EXPECT_FALSE(race.M_RaceActive) << "\"s\" ends a running race";
    EXPECT_EQ(race.state, RaceState::Stopped);

    w.lapInput()->selectHardwareType(QStringLiteral("Keyboard"));
    QTest::mouseClick(w.raceScreenPage()->startStopButton(), Qt::LeftButton);
    ASSERT_TRUE(race.countDownTimerActive) << s_program->notes.notices.join('|').toStdString();
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    showRaceScreen();
    ASSERT_TRUE(race.activeRacers.isEmpty());
    const QStringList waiting = speech.waitingTexts();
    for (const Qt::Key key : {Qt::Key_M, Qt::Key_S, Qt::Key_P, Qt::Key_E, Qt::Key_Q, Qt::Key_R, Qt::Key_A}) {
        QTest::keyClick(&w, key);
    }
    EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kRaceScreenPage);
    EXPECT_TRUE(race.M_RaceActive);
    EXPECT_EQ(race.state, RaceState::Started);
    EXPECT_EQ(speech.waitingTexts(), waiting) << "nothing spoken";
    ASSERT_TRUE(race.M_Slots[0]);
    EXPECT_EQ(race.M_Slots[0]->theName, "Car 1") << "\"a\" is Car 1's passing";

    QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    EXPECT_FALSE(race.M_RaceActive);
    w.lapInput()->selectHardwareType(make);
    G_Preferences->useAudio = audio;
    w.raceClock()->setManualTicks(false);
    w.hide();
}

// A make that gives the program's clock: the button pauses and resumes, with its captions.
TEST_F(RaceScreenTest, TheStartStopButtonPausesWhereTheMakeAllowsIt)
{
    mainWindow& w = window();
    w.show();
    raceObject& race = s_program->race;
    if (race.racers.isEmpty()) {
        addRacer(1);
    }
    w.lapInput()->selectHardwareType(QStringLiteral("GiroZ USB"));
    race.setRaceType(QStringLiteral("Timed"));
    race.timeLimit = 300;
    race.countDownTime = 1;
    w.raceClock()->setManualTicks(true);
    RaceScreenPage& screen = *w.raceScreenPage();
    QTest::mouseClick(screen.startStopButton(), Qt::LeftButton);
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    EXPECT_TRUE(screen.startStopButton()->isEnabled());
    EXPECT_EQ(screen.startStopButton()->text(), Translations::t_pause());
    QTest::mouseClick(screen.startStopButton(), Qt::LeftButton);
    EXPECT_EQ(race.state, RaceState::Paused);
    EXPECT_EQ(screen.startStopButton()->text(), Translations::t_resume());
    QTest::mouseClick(screen.startStopButton(), Qt::LeftButton);
    EXPECT_EQ(race.state, RaceState::Started);
    EXPECT_EQ(screen.startStopButton()->text(), Translations::t_pause());
    QTest::mouseClick(screen.stopRaceButton(), Qt::LeftButton);
    EXPECT_EQ(race.state, RaceState::Stopped);
    w.lapInput()->selectHardwareType(QStringLiteral("Keyboard"));
}

// A free-play racer idle longer than the time-out leaves the race and its row; coming back, it
// joins as new, its row empty of the old race's times.
TEST_F(RaceScreenTest, ARacerBackFromIdlingInFreePlayShowsNoOldTime)
{
    mainWindow& w = window();
    raceObject& race = s_program->race;
    RaceScreenPage& screen = *w.raceScreenPage();
    RaceConfigPage& config = *w.raceConfigPage();
    s_program->addRacer(7, QStringLiteral("Gil"), QStringLiteral("G"));
    KeyboardRaces keys(w);
    FakeClock& clock = keys.clock;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(chooseWithMouse(*config.raceTypePopUpBox(), "Free Play"));
    config.timeOutField()->selectAll();
    QTest::keyClicks(config.timeOutField(), "2");
    config.countDownTimeField()->selectAll();
    QTest::keyClicks(config.countDownTimeField(), "1");
    race.minLapTime = 0;
    QTest::mouseClick(config.startRaceButton(), Qt::LeftButton);
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    const auto tickAt = [&](double seconds) {
        clock.now = race.M_StartTime + seconds * 1e6;
        w.raceClock()->raceTimer_Action();
    };
    const auto passAt = [&](double seconds) {
        clock.now = race.M_StartTime + seconds * 1e6;
        QTest::keyClick(&w, Qt::Key_G);
        w.raceClock()->raceTimer_Action();
    };
    passAt(1);
    passAt(5.5);
    passAt(9.25);
    ASSERT_EQ(screen.NameRankText(0)->text(), "Gil");
    ASSERT_EQ(screen.LapsRankText(0)->text(), "2");
    ASSERT_NE(screen.LapTimeText(0)->text(), "0");

    tickAt(11.3); // idle past the time-out
    EXPECT_TRUE(race.activeRacers.isEmpty());
    EXPECT_TRUE(screen.NameRankText(0)->isHidden());
    passAt(12);
    ASSERT_FALSE(screen.NameRankText(0)->isHidden());
    EXPECT_EQ(screen.NameRankText(0)->text(), "Gil");
    EXPECT_EQ(screen.LapsRankText(0)->text(), "0");
    EXPECT_EQ(screen.LapTimeText(0)->text(), "0") << "no time of before the drop";
    saveShot(w, QStringLiteral("race-screen-free-play-back.png"));

    QTest::mouseClick(screen.stopRaceButton(), Qt::LeftButton);
    EXPECT_FALSE(race.M_RaceActive);
}

// A racer taken off the race screen after its finish (a practice round) starts the next race
// afresh: its passings there make laps.
TEST_F(RaceScreenTest, ARacerTakenOffAfterItsFinishLapsInTheNextRace)
{
    mainWindow& w = window();
    raceObject& race = s_program->race;
    RaceScreenPage& screen = *w.raceScreenPage();
    RaceConfigPage& config = *w.raceConfigPage();
    s_program->addRacer(7, QStringLiteral("Gil"), QStringLiteral("G"));
    s_program->addRacer(8, QStringLiteral("Hal"), QStringLiteral("H"));
    KeyboardRaces keys(w);
    FakeClock& clock = keys.clock;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(setUpPractice(config,
                              "Lap",
                              {std::pair{config.lapsField(), "1"},
                               std::pair{config.countDownTimeField(), "1"},
                               std::pair{config.timeOutField(), "600"}}));
    race.minLapTime = 0;
    const auto start = [&] {
        w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
        QTest::mouseClick(config.startRaceButton(), Qt::LeftButton);
        s_program->runCountDown();
        w.PagePanel1()->setValue(mainWindow::kRaceScreenPage);
    };
    const auto passAt = [&](double seconds, Qt::Key key) {
        clock.now = race.M_StartTime + seconds * 1e6;
        QTest::keyClick(&w, key);
        w.raceClock()->raceTimer_Action();
    };
    const auto rowOf = [&](const QString& name) {
        for (int row = 0; row < kControlArraySize; ++row) {
            if (screen.NameRankText(row)->isVisible() && screen.NameRankText(row)->text() == name) {
                return row;
            }
        }
        return -1;
    };

    start();
    ASSERT_TRUE(race.M_RaceActive);
    passAt(1, Qt::Key_G);
    passAt(2, Qt::Key_H);
    passAt(3, Qt::Key_G); // Gil's one lap: its race is over, Hal's goes on
    ASSERT_TRUE(race.M_RaceActive);
    ASSERT_TRUE(race.M_RaceEnding);
    w.AnimateRaceScreen();
    const int gil = rowOf(QStringLiteral("Gil"));
    ASSERT_GE(gil, 0);
    ASSERT_EQ(screen.LapsRankText(gil)->text(), "1");
    QTest::mouseClick(screen.NameRankText(gil), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(screen.NameRankText(gil), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(rowOf(QStringLiteral("Gil")), -1) << "taken off the race screen";
    QTest::mouseClick(screen.stopRaceButton(), Qt::LeftButton);
    ASSERT_FALSE(race.M_RaceActive);

    start();
    ASSERT_TRUE(race.M_RaceActive);
    passAt(1, Qt::Key_G);
    passAt(2.5, Qt::Key_G);
    w.AnimateRaceScreen();
    ASSERT_GE(rowOf(QStringLiteral("Gil")), 0);
    EXPECT_EQ(screen.LapsRankText(rowOf(QStringLiteral("Gil")))->text(), "1") << "its second passing is a lap";

    QTest::mouseClick(screen.stopRaceButton(), Qt::LeftButton);
    EXPECT_FALSE(race.M_RaceActive);
    w.resetRaceRows();
    screen.hideRows();
}

// A practice Lap and Timed race whose only racer was taken off has nobody to finish or to time
// out: it runs on past its time limit and its time-out, showing "0.00", until it is ended by hand.
TEST_F(RaceScreenTest, ALapAndTimedRaceWithNobodyLeftRunsOnUntilEndedByHand)
{
    mainWindow& w = window();
    raceObject& race = s_program->race;
    RaceScreenPage& screen = *w.raceScreenPage();
    RaceConfigPage& config = *w.raceConfigPage();
    s_program->addRacer(7, QStringLiteral("Gil"), QStringLiteral("G"));
    KeyboardRaces keys(w);
    FakeClock& clock = keys.clock;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(setUpPractice(config,
                              "Lap and Timed",
                              {std::pair{config.lapsField(), "10"},
                               std::pair{config.countDownTimeField(), "1"},
                               std::pair{config.timeLimitField(), "1"},
                               std::pair{config.timeOutField(), "5"}}));
    ASSERT_EQ(race.timeLimit, 60);
    race.minLapTime = 0;
    QTest::mouseClick(config.startRaceButton(), Qt::LeftButton);
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    w.PagePanel1()->setValue(mainWindow::kRaceScreenPage);
    const auto tickAt = [&](double seconds) {
        clock.now = race.M_StartTime + seconds * 1e6;
        w.raceClock()->raceTimer_Action();
    };

    tickAt(1);
    QTest::keyClick(&w, Qt::Key_G);
    ASSERT_EQ(race.activeRacers.size(), 1);
    w.AnimateRaceScreen();
    ASSERT_EQ(screen.NameRankText(0)->text(), "Gil");
    QTest::mouseClick(screen.NameRankText(0), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(screen.NameRankText(0), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(race.activeRacers.isEmpty()) << "taken off the race screen";

    for (double seconds : {30.0, 60.0, 60.01, 65.0, 65.01, 600.0}) {
        tickAt(seconds);
    }
    EXPECT_TRUE(race.M_RaceActive);
    EXPECT_EQ(race.timeRemainingText, "0.00");
    EXPECT_TRUE(screen.stopRaceButton()->isEnabled());
    saveShot(w, QStringLiteral("race-screen-lap-and-timed-nobody-left.png"));

    QTest::mouseClick(screen.stopRaceButton(), Qt::LeftButton);
    EXPECT_FALSE(race.M_RaceActive);
    w.resetRaceRows();
    screen.hideRows();
}

// Closing the window during a race, with Yes to the question, stores the race so far.
TEST_F(RaceScreenTest, ClosingDuringARaceStoresTheRaceSoFar)
{
    mainWindow& w = window();
    w.show();
    raceObject& race = s_program->race;
    addRacer(1);
    race.setRaceType(QStringLiteral("Lap"));
    race.numLaps = 5;
    race.countDownTime = 1;
    race.timeOut = 600;
    race.minLapTime = 0;
    G_Preferences->write("closePrompt", "When Racing");
    w.raceClock()->setManualTicks(true);
    w.startOrStopRace();
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    QTest::keyClick(&w, Qt::Key_A);
    QTest::keyClick(&w, Qt::Key_A);
    ASSERT_EQ(race.M_Slots[0]->lapCount, 1);

    s_program->notes.answers = {true};
    EXPECT_TRUE(w.close());
    EXPECT_EQ(s_program->notes.questions, QStringList{Translations::t_areyousuretoclose()});
    EXPECT_FALSE(race.M_RaceActive);
    EXPECT_EQ(count("SELECT count(*) AS n FROM summary_table"), 1);
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_table"), 1);
    EXPECT_EQ(count("SELECT count(*) AS n FROM laps_backup_table"), 1);
}

} // namespace
