#pragma once

#include <QColor>
#include <QString>
#include <memory>

#include <gtest/gtest.h>

#include "RecordingRaceHost.h"
#include "SchemaDatabase.h"
#include "TestSupport.h"
#include "prefs/Preferences.h"
#include "race/raceObject.h"

/// The race engine as start-up leaves it, for any test that needs one: a program folder, a
/// database of the current schema, the preferences (installed as G_Preferences) with the race
/// object that stores in that database and follows their settings, a recording host, notifier and a fake clock. Speech
/// phrases are the English ones; the race settings are those of a plain timed race.
/// A member of a test fixture, or a base of one (RaceFixture).
class RaceSetup
{
public:
    RaceSetup()
        : database(folder.filePath(QStringLiteral("BrenmoorDB")))
        , prefs(std::make_unique<Preferences>())
        , m_race(std::make_unique<raceObject>(*prefs, &database.db()))
    {
        G_Preferences = prefs.get();
        m_race->followSettings();
        prefs->speechText = {
            {QStringLiteral("bestlap"), QStringLiteral("'s best lap")},
            {QStringLiteral("fastestlap"), QStringLiteral("fastest lap by")},
            {QStringLiteral("seconds"), QStringLiteral("seconds")},
            {QStringLiteral("lapsremaining"), QStringLiteral("laps remaining")},
            {QStringLiteral("lastlap"), QStringLiteral("last lap")},
            {QStringLiteral("takesthelead"), QStringLiteral("takes the lead")},
            {QStringLiteral("takes"), QStringLiteral("takes")},
            {QStringLiteral("place"), QStringLiteral("place")},
        };
        prefs->lapTimeFormat = QStringLiteral("0.00");
        prefs->useAudio = true;
        prefs->S_CarLapBeep = GM_MakeSound("beep");
        for (int i = 0; i < raceObject::kSlots; ++i) {
            prefs->slotColors[i] = QColor(i, 100, 200);
        }
        race().setRaceType(QStringLiteral("Timed"));
        race().numLaps = 0;
        race().timeLimit = 300;
        race().minLapTime = 0;
        race().lapIndication = QStringLiteral("Beep");
        race().rankMethod = QStringLiteral("Total Laps");
        race().rankchangeannouncement = QStringLiteral("Lead Change");
        race().bestlapannouncement = QStringLiteral("Personal");
        notifier.notices.clear();
    }

    ~RaceSetup()
    {
        m_race.reset();
        if (G_Preferences == prefs.get()) {
            G_Preferences = nullptr;
        }
        prefs.reset();
    }

    RaceSetup(const RaceSetup&) = delete;
    RaceSetup& operator=(const RaceSetup&) = delete;

    raceObject& race()
    {
        return *m_race;
    }

    Database& db()
    {
        return database.db();
    }

    /// Appends an enabled racer "Car n" with code "Tn" and id n to the roster (not the table).
    raceCarPtr addRacer(int n)
    {
        auto racer = std::make_shared<raceCar>();
        racer->RacerID = n;
        racer->theName = QStringLiteral("Car %1").arg(n);
        racer->speakName = racer->theName;
        racer->UID = QStringLiteral("T%1").arg(n);
        racer->Enabled = true;
        race().racers.append(racer);
        return racer;
    }

    /// A passing with a device time in seconds.
    void pass(int n, double seconds)
    {
        race().CalculateNewRacerValues(QStringLiteral("T%1").arg(n), seconds * 1e6);
    }

    /// A passing with no device time, after moving the fake clock to `seconds` after M_StartTime.
    void passAtClock(int n, double seconds)
    {
        clock.now = race().M_StartTime + seconds * 1e6;
        race().timeElapsed = seconds;
        race().CalculateNewRacerValues(QStringLiteral("T%1").arg(n), 0);
    }

    TempProgramFolder folder;
    RecordingNotifier notifier;
    FakeClock clock;
    RecordingRaceHost host;
    SchemaDatabase database;
    std::unique_ptr<Preferences> prefs;

private:
    std::unique_ptr<raceObject> m_race;
};

/// RaceSetup as a GoogleTest fixture.
class RaceFixture : public ::testing::Test, public RaceSetup
{
};
