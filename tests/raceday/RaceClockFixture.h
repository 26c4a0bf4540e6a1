#pragma once

#include <QCoreApplication>
#include <QObject>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "PtyPair.h"
#include "QtPrinters.h"
#include "RecordingRaceHost.h"
#include "TestSupport.h"
#include "hardware/DLPIOR4.h"
#include "prefs/Preferences.h"
#include "race/raceObject.h"
#include "raceday/RaceClock.h"
#include "themes/theme.h"

/// A race clock on a race object and preferences of its own (G_Preferences stays null), a fake
/// program clock, a recording host and notifier, and ticks fired by the test. The race end is
/// answered as race control answers it: the clock stops and the race state is reset.
class RaceClockFixture : public ::testing::Test
{
protected:
    RaceClockFixture()
        : database(folder.filePath(QStringLiteral("BrenmoorDB")))
        , prefs(preferencesOn(database.db()))
        , race(*prefs, &database.db())
    {
        race.loadSettings();
        prefs->useAudio = true;
        prefs->relayPort = QStringLiteral("none");
        prefs->hardwareType = QStringLiteral("Keyboard");
        prefs->lapTimeFormat = QStringLiteral("0.00");
        prefs->S_Countdown0 = GM_MakeSound("starting horn");
        liveTheme.endingHorn = GM_MakeSound("ending horn");
        liveTheme.countdownBeep = GM_MakeSound("count-down beep");

        race.setRaceType(QStringLiteral("Timed"));
        race.timeLimit = 300;
        race.timeOut = 30;
        race.numLaps = 10;
        race.endingCountDown = 0;
        race.endinghorn = false;
        race.countdowntype = QStringLiteral("Standard");
        race.rankMethod = QStringLiteral("Total Laps");
        race.minLapTime = 0;

        clock = std::make_unique<RaceClock>(race, *prefs);
        clock->setManualTicks(true);
        clock->setTheme(&liveTheme);
        QObject::connect(clock.get(), &RaceClock::raceEndReached, [this] { endTheRace(); });
        QObject::connect(clock.get(), &RaceClock::timeRemainingCue, [this](double s) { timeCues.push_back(s); });
        QObject::connect(clock.get(), &RaceClock::rankCue, [this](double s) { rankCues.push_back(s); });
        QObject::connect(clock.get(), &RaceClock::racerClockText, [this](int slot, const QString& text) {
            racerClocks << QStringLiteral("%1 %2").arg(slot).arg(text);
        });
        notifier.notices.clear();
    }

    ~RaceClockFixture() override
    {
        clock.reset();
    }

    /// Seats an enabled racer "Car n" (code "Tn", id n) in race slot `slot`, active in the race.
    raceCarPtr seat(int slot, int n)
    {
        auto racer = std::make_shared<raceCar>();
        racer->RacerID = n;
        racer->theName = QStringLiteral("Car %1").arg(n);
        racer->speakName = QStringLiteral("Racer %1").arg(n);
        racer->UID = QStringLiteral("T%1").arg(n);
        racer->Enabled = true;
        racer->Active = true;
        race.racers.append(racer);
        race.activeRacers.append(racer);
        race.M_Slots[slot] = racer;
        race.slotsEnabled[slot] = true;
        return racer;
    }

    /// Gives a seated racer `laps` laps of `lapSeconds` each, as the engine would have recorded.
    static void giveLaps(raceCar& racer, int laps, double lapSeconds = 20.0)
    {
        for (int i = 0; i < laps; ++i) {
            ++racer.lapCount;
            racer.lapTimes.append(racer.lapCount * lapSeconds);
            racer.timeAtLap.append(lapSeconds);
        }
    }

    /// Runs the count-down's zero tick, which starts the race clock at the fake clock's now.
    void startRace()
    {
        race.M_CountDownTime = 0;
        race.countDownTimerActive = true;
        race.M_RaceEnding = false;
        clock->countDownTimer_Action();
        raceStart = race.M_StartTime;
        clearRecords();
    }

    void clearRecords()
    {
        host.calls.clear();
        host.events.clear();
        host.speech.clear();
        host.sounds.clear();
        host.played.clear();
        host.raceScreenRedraws = 0;
        timeCues.clear();
        rankCues.clear();
        racerClocks.clear();
    }

    /// One race tick `seconds` of running time after the start.
    void tickAt(double seconds)
    {
        fakeClock.now = raceStart + seconds * 1e6;
        clock->raceTimer_Action();
    }

    /// One race tick with `remaining` seconds left of the time limit (no pause).
    void tickRemaining(double remaining)
    {
        tickAt(race.timeLimit - remaining);
    }

    /// A passing without a device time, timed by the fake clock `seconds` after the start.
    void passAt(int n, double seconds)
    {
        fakeClock.now = raceStart + seconds * 1e6;
        race.timeElapsed = seconds;
        race.CalculateNewRacerValues(QStringLiteral("T%1").arg(n), 0);
    }

    /// A relay board on a pseudo-terminal, stored as the relay port.
    void useRelayBoard()
    {
        relayPty = std::make_unique<PtyPair>();
        ASSERT_TRUE(relayPty->isReady()) << relayPty->errorText().toStdString();
        board = std::make_unique<DLPIOR4>();
        board->setPortName(relayPty->driverPath());
        prefs->relayPort = relayPty->driverPath();
        clock->setDevices(board.get(), nullptr, nullptr);
    }

    /// What reached the relay board since the last look.
    QByteArray relayBytes(qsizetype expected)
    {
        QByteArray got = relayPty->readDevice(expected, 2000);
        return got + relayPty->drainDevice(60);
    }

    /// Delivers notices that wait for the event loop.
    QStringList notices()
    {
        QCoreApplication::processEvents();
        return notifier.notices;
    }

    /// What race control does with the clock's end of the race: the clock stops, the race is
    /// no longer active and its times go back to 0.
    void endTheRace()
    {
        ++ends;
        host.events << QStringLiteral("EndTheRace");
        raceTypeAtEnd = race.RaceType;
        clock->stop();
        race.M_RaceActive = false;
        race.M_RaceEnding = false;
        race.state = RaceState::Stopped;
        race.timeElapsed = 0;
        race.timeRemaining = 0;
        race.tempTimeElapsed = 0;
        race.tempTimeLimit = 0;
        race.M_StartTime = 0;
    }

    /// The spoken texts, "!" marking the urgent ones.
    QStringList spoken() const
    {
        QStringList texts;
        for (const auto& s : host.speech) {
            texts << (s.urgent ? QStringLiteral("!") : QString()) + s.text;
        }
        return texts;
    }

    /// Preferences read from an empty preferences table made in `db`.
    static std::unique_ptr<Preferences> preferencesOn(Database& db)
    {
        db.sqlExecute(
            QStringLiteral("CREATE TABLE preferences_table (id INTEGER PRIMARY KEY, name VARCHAR, value VARCHAR, "
                           "UNIQUE(name));"));
        db.commit();
        return std::make_unique<Preferences>();
    }

    TempProgramFolder folder;
    RecordingNotifier notifier;
    FakeClock fakeClock;
    RecordingRaceHost host;
    TestDatabase database;
    std::unique_ptr<Preferences> prefs;
    raceObject race;
    theme liveTheme;
    std::unique_ptr<PtyPair> relayPty;
    std::unique_ptr<DLPIOR4> board;
    std::unique_ptr<RaceClock> clock;

    double raceStart = 0;
    int ends = 0;
    RaceType raceTypeAtEnd = RaceType::Unknown;
    std::vector<double> timeCues;
    std::vector<double> rankCues;
    QStringList racerClocks;
};

/// The relay commands of the light patterns: relay n lit, the others off.
inline QByteArray lit(int relay)
{
    QByteArray bytes("QWER");
    bytes[relay - 1] = char('0' + relay);
    return bytes;
}
