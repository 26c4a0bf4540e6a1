#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "prefs/Preferences.h"
#include "RecordingRaceHost.h"
#include "race/raceObject.h"

/// A program folder with a database of the current schema, the preferences with their race
/// object, a recording host, notifier and a fake clock. Speech phrases are the English ones.
class RaceFixture : public ::testing::Test
{
protected:
    RaceFixture()
    {
        const QString file = folder.filePath(QStringLiteral("BrenmoorDB"));
        QFile::copy(schemaTemplate(), file);
        m_db = std::make_unique<Database>();
        m_db->setDatabaseFile(file);
        m_db->connect();
        m_previousDb = std::exchange(G_Database, m_db.get());
        prefs = std::make_unique<Preferences>();
        G_Preferences = prefs.get();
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
        for (int i = 0; i < 50; ++i) {
            prefs->slotColors[i] = QColor(i, 100, 200);
        }
        race().RaceType = QStringLiteral("Timed");
        race().numLaps = 0;
        race().timeLimit = 300;
        race().minLapTime = 0;
        race().lapIndication = QStringLiteral("Beep");
        race().rankMethod = QStringLiteral("Total Laps");
        race().rankchangeannouncement = QStringLiteral("Lead Change");
        race().bestlapannouncement = QStringLiteral("Personal");
        notifier.notices.clear();
    }

    ~RaceFixture() override
    {
        G_Preferences = nullptr;
        prefs.reset();
        G_Database = m_previousDb;
    }

    raceObject& race()
    {
        return *prefs->theRaceObject;
    }

    Database& db()
    {
        return *m_db;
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
    std::unique_ptr<Preferences> prefs;

private:
    // The schema steps take a while; they run once per test program and each test copies the file.
    static QString schemaTemplate()
    {
        static QTemporaryDir dir;
        static QString path;
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("template"));
            Database db;
            db.setDatabaseFile(path);
            Database* previous = std::exchange(G_Database, &db);
            GM_CreateDatabaseAndTables();
            GM_UpgradeDatabase();
            db.close();
            G_Database = previous;
        }
        return path;
    }

    std::unique_ptr<Database> m_db;
    Database* m_previousDb = nullptr;
};
