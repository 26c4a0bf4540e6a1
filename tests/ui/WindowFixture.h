#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <QTreeView>
#include <QWidget>
#include <memory>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "prefs/Preferences.h"
#include "race/raceObject.h"
#include "raceday/RaceClock.h"
#include "themes/InitialTheme.h"
#include "ui/main/mainWindow.h"

/// A complete program folder as a first start leaves it: the data files beside the program,
/// a new database with every upgrade and the built-in theme, the preferences with their race
/// object, notices recorded. The main window is made by the test through mainWindow::instance.
class TestProgram
{
public:
    TestProgram()
        : m_prefs(prepare(folder))
        , race(*m_prefs, G_Database)
    {
        race.followSettings();
        mainWindow::setRaceObject(&race);
    }

    ~TestProgram()
    {
        delete mainWindow::openInstance();
        mainWindow::setRaceObject(nullptr);
        delete G_Preferences;
        G_Preferences = nullptr;
        if (G_Database) {
            G_Database->close();
        }
        GM_SetInitialThemeCreator(nullptr);
    }

    /// An enabled racer in the engine's roster and in the racer table, timed by `uid`.
    raceCarPtr addRacer(int id, const QString& name, const QString& uid)
    {
        auto racer = std::make_shared<raceCar>();
        racer->RacerID = id;
        racer->theName = name;
        racer->speakName = name;
        racer->UID = uid;
        racer->Enabled = true;
        race.racers.append(racer);
        G_Database->sqlExecute(
            QStringLiteral("INSERT INTO racer_table (racer_id, name, uid, enabled) VALUES (?,?,?,1);"),
            {id, name, uid});
        G_Database->commit();
        return racer;
    }

    /// Ticks the window's count-down, as its timer would, until the race runs.
    void runCountDown()
    {
        for (int i = 0; i < 5 && !race.M_RaceActive; ++i) {
            mainWindow::instance()->raceClock()->countDownTimer_Action();
        }
    }

    TempProgramFolder folder;
    RecordingNotifier notes;

private:
    /// Lays the data files into the folder, makes the database and installs the preferences.
    static Preferences* prepare(TempProgramFolder& folder)
    {
        const QDir data(QStringLiteral(BRENMOOR_DATA_DIR));
        QDirIterator files(data.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString source = files.next();
            QFile file(source);
            if (file.open(QIODevice::ReadOnly)) {
                folder.writeFile(data.relativeFilePath(source), file.readAll());
            }
        }
        GM_SetInitialThemeCreator(&GM_CreateInitialTheme);
        G_allowedtext = GM_AllowedTextSet();
        GM_PrepareDatabase();
        GM_CreateDatabaseAndTables();
        GM_UpgradeDatabase();
        G_Preferences = new Preferences;
        return G_Preferences;
    }

    Preferences* m_prefs;

public:
    raceObject race;
};

/// One program and one main window for a whole test suite; a test that needs a fresh window
/// deletes it and asks for mainWindow::instance() again.
class WindowFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_program = std::make_unique<TestProgram>();
    }

    static void TearDownTestSuite()
    {
        s_program.reset();
    }

    mainWindow& window()
    {
        return *mainWindow::instance();
    }

    /// Runs SQL on the program's database and commits it; a failure fails the test.
    static void run(const QString& sql, const QVariantList& values = {})
    {
        G_Database->sqlExecute(sql, values);
        ASSERT_FALSE(G_Database->error()) << G_Database->errorMessage().toStdString();
        G_Database->commit();
    }

    /// Saves a screenshot for people to look at into the build's screenshots folder.
    static void saveShot(QWidget& widget, const QString& name)
    {
        QDir().mkpath(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR));
        widget.grab().save(QDir(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR)).filePath(name));
    }

    /// The middle of a column's heading, in the heading's viewport.
    static QPoint headingCentre(const QHeaderView& heading, int column)
    {
        return QPoint(heading.sectionViewportPosition(column) + heading.sectionSize(column) / 2, heading.height() / 2);
    }

    /// Clicks the middle of a list's column heading, as a director sorts by that column.
    static void clickHeading(QTreeView& list, int column)
    {
        QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {}, headingCentre(*list.header(), column));
    }

    static inline std::unique_ptr<TestProgram> s_program;
};
