#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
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
        // As the start does: kept files in the user's folder go to the database's own.
        GM_EnsureKeptRacesKey(*G_Database);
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

    /// The e-mail settings of a club that mails every race's results to one admin through the
    /// loopback mail server on `port` (an SmtpSink of user "club", password "pw").
    static void mailResultsTo(int port)
    {
        G_Preferences->write(QStringLiteral("clubName"), QStringLiteral("Riverside RC"));
        G_Preferences->write(QStringLiteral("emailServer"), QStringLiteral("127.0.0.1"));
        G_Preferences->write(QStringLiteral("emailPort"), double(port));
        G_Preferences->write(QStringLiteral("emailUsername"), QStringLiteral("club"));
        G_Preferences->write(QStringLiteral("emailPassword"), QStringLiteral("pw"));
        G_Preferences->write(QStringLiteral("emailFrom"), QStringLiteral("results@club.example"));
        G_Preferences->write(QStringLiteral("emailAdmins"), QStringLiteral("boss@club.example"));
        G_Preferences->write(QStringLiteral("emailRaceReports"), QStringLiteral("1"));
        G_Preferences->write(QStringLiteral("emailRecipients"), 1);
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

    /// Clicks a row of a shown list, as the director picks it.
    static void clickListRow(QTreeView& list, int row, int column = 0)
    {
        const QModelIndex index = list.model()->index(row, column);
        list.scrollTo(index);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
    }

    /// Clicks the check box of a cell of a shown list.
    static void clickCheckBox(QTreeView& list, int row, int column)
    {
        const QModelIndex index = list.model()->index(row, column);
        list.scrollTo(index);
        QStyleOptionViewItem cell;
        cell.initFrom(list.viewport());
        cell.rect = list.visualRect(index);
        cell.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &cell, &list);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
    }

    /// Opens a shown combo box's popup with a click on its arrow; true when the popup shows.
    static bool openPopup(QComboBox& box)
    {
        QStyleOptionComboBox frame;
        frame.initFrom(&box);
        frame.editable = box.isEditable();
        const QRect arrow = box.style()->subControlRect(QStyle::CC_ComboBox, &frame, QStyle::SC_ComboBoxArrow, &box);
        QTest::mouseClick(&box, Qt::LeftButton, {}, arrow.center());
        return QTest::qWaitFor([&] { return box.view()->isVisible(); }, 2000);
    }

    /// Chooses a row of a shown combo box as a user does with the mouse: the box's arrow, then
    /// the row in its popup. False when the popup did not show or holds no such row.
    static bool chooseWithMouse(QComboBox& box, const QString& text)
    {
        if (!openPopup(box)) {
            return false;
        }
        QAbstractItemView& rows = *box.view();
        const QModelIndexList found =
            rows.model()->match(rows.model()->index(0, box.modelColumn()), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        if (found.isEmpty()) {
            box.hidePopup();
            return false;
        }
        rows.scrollTo(found[0]);
        const QPoint at = rows.visualRect(found[0]).center();
        QTest::mouseMove(rows.viewport(), at);
        QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, at);
        return QTest::qWaitFor([&] { return !rows.isVisible(); }, 2000);
    }

    /// Chooses a row of a shown combo box with the keys: F4 opens the popup, the arrow keys
    /// walk to the row, Return takes it. Keys go to whatever holds the focus, as typed keys do.
    static bool chooseWithKeys(QComboBox& box, const QString& text)
    {
        const auto type = [](Qt::Key key) {
            QWidget* focus = QApplication::focusWidget();
            if (focus) {
                QTest::keyClick(focus, key);
            }
            return focus != nullptr;
        };
        if (!type(Qt::Key_F4)) {
            return false;
        }
        QAbstractItemView& rows = *box.view();
        if (!QTest::qWaitFor([&] { return rows.isVisible(); }, 2000)) {
            return false;
        }
        const int target = box.findText(text, Qt::MatchExactly);
        if (target < 0) {
            return false;
        }
        for (int step = 0; step < box.count() && rows.currentIndex().row() != target; ++step) {
            type(rows.currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
        }
        if (!type(Qt::Key_Return)) {
            return false;
        }
        return QTest::qWaitFor([&] { return !rows.isVisible(); }, 2000);
    }

    static inline std::unique_ptr<TestProgram> s_program;
};
