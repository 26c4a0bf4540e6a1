/*
 * Drives the shared main window with real mouse and key events to check page navigation, the lock
 * a running race puts on the controls, hover faces, theme captions, the statistics reload and the
 * documentation links. Every test works on the one window and program the WindowFixture provides
 * (window() and s_program). SetUp shows the start page and waits for the window to be exposed.
 * TearDown clears the race flag, re-enables the in-race controls and returns to the start page, so
 * each test begins unlocked on the start page. Two helpers scan grabbed images for an exact colour
 * so that caption placement can be measured in pixels.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include "RecordingUrlOpener.h"
#include "WindowFixture.h"
#include "hardware/LapCounterMakes.h"
#include "race/raceObject.h"
#include "raceday/RaceClock.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/ClubEventsPage.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StartPage.h"
#include "ui/main/StatisticsPage.h"

namespace {

/// The columns where a picture has pixels of the colour; empty when none.
std::pair<int, int> columnsOf(const QImage& shot, const QColor& colour)
{
    // first stays -1 until a column with the colour is found, and last moves to each later
    // matching column; colour in columns 5 to 9 gives {5, 9}, no match gives {-1, -1}.
    int first = -1;
    int last = -1;
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = 0; y < shot.height(); ++y) {
            if (shot.pixelColor(x, y) == colour) {
                first = first < 0 ? x : first;
                last = x;
                // One matching pixel is enough for a column, so the scan moves on to the next
                // column.
                break;
            }
        }
    }
    return {first, last};
}

/// The lowest row with pixels of the colour, or -1.
int lowestRowOf(const QImage& shot, const QColor& colour)
{
    // Scanning from the bottom row up makes the first hit the lowest row.
    for (int y = shot.height() - 1; y >= 0; --y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) == colour) {
                return y;
            }
        }
    }
    return -1;
}

} // namespace

class NavigationTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        mainWindow& w = window();
        w.PagePanel1()->setValue(mainWindow::kStartPage);
        w.show();
        // Clicks and grabs need an exposed window, so the test stops here if the window never
        // shows.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    void TearDown() override
    {
        mainWindow& w = window();
        // A test that ends mid-race, or with the strip locked, would leave disabled canvases for
        // the next test; clearing the flag and calling EnableInRaceControls undoes both.
        s_program->race.M_RaceActive = false;
        w.EnableInRaceControls();
        w.PagePanel1()->setValue(mainWindow::kStartPage);
        w.hide();
    }

    static void click(QWidget* control)
    {
        // Every canvas is clicked at the same point, (40, 15), rather than at its centre.
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(40, 15));
    }
};

// Every page by real clicks, as a user moves through the window; a screenshot of each.
TEST_F(NavigationTest, ClicksReachEveryPage)
{
    mainWindow& w = window();

    // Each row pairs a strip canvas with the page its click must show and the screenshot name; the
    // rows run in click order and end with Main, so the loop finishes on the start page.
    const struct
    {
        Canvas* canvas;
        int page;
        const char* shot;
    } strip[] = {
        {w.raceConfigCButton(), mainWindow::kRaceConfigPage, "page-1-race-config.png"},
        {w.editRacersCButton(), mainWindow::kEditRacersPage, "page-3-edit-racers.png"},
        {w.raceScreenCButton(), mainWindow::kRaceScreenPage, "page-4-race-screen.png"},
        {w.statisticsCButton(), mainWindow::kStatisticsPage, "page-5-statistics.png"},
        {w.generalConfigCButton(), mainWindow::kGeneralConfigPage, "page-6-general-config.png"},
        {w.mainCButton(), mainWindow::kStartPage, "page-0-start.png"},
    };

    for (const auto& each : strip) {
        click(each.canvas);
        // The shot name is streamed into the failure message to tell the rows apart.
        EXPECT_EQ(w.PagePanel1()->value(), each.page) << each.shot;
        EXPECT_TRUE(w.page(each.page)->isVisible()) << each.shot;
        saveShot(w, each.shot);
    }

    // The fault mended: Main leads back to the start page from every page, so the topics and
    // the contact page can be reached again.
    for (int from = 1; from < 8; ++from) {
        // Pages are set directly rather than by canvas, so pages with no canvas of their own are
        // covered as well.
        w.PagePanel1()->setValue(from);
        click(w.mainCButton());
        EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kStartPage) << "from page " << from;
    }
    // A real Main click puts the start page up before its email text is clicked.
    click(w.raceConfigCButton());
    click(w.mainCButton());
    // The contact page is reached through the start page's email text, not through a strip canvas.
    QTest::mouseClick(w.startPage()->StaticText_EmailContact(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kContactPage);
    saveShot(w, "page-2-contact.png");

    // The club-event page has no canvas (its key is race control's); shown for its picture.
    w.PagePanel1()->setValue(mainWindow::kClubEventsPage);
    EXPECT_TRUE(w.clubEventsPage()->isVisible());
    saveShot(w, "page-7-club-events.png");
    // Main must also leave the club-event page, which was reached only by setting the page.
    click(w.mainCButton());
    EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kStartPage);
}

// The lock the race start takes (the engine's DisableInRaceControls) and its end lifts.
TEST_F(NavigationTest, RaceLocksTheStripButMainRaceScreenAndStatistics)
{
    mainWindow& w = window();
    raceObject& race = s_program->race;

    // Each row gives a race type, a round type and whether racer editing must stay open; in these
    // rows it stays open for the Practice round and for Free Play.
    const struct
    {
        const char* raceType;
        const char* roundType;
        bool racerEditingOpen;
    } races[] = {
        {"Timed", "Main", false},
        {"Lap", "Qualifier", false},
        {"Timed", "Practice", true},
        {"Free Play", "Main", true},
    };

    // Racer editing stays open while racers may still join; the rest of the race's settings never.
    const char* alwaysLocked[] = {"startRaceButton",
                                  "raceTypePopUpBox",
                                  "countDownTimeField",
                                  "roundTypePopUpMenu",
                                  "scanForUIDButton",
                                  "PushButton_ST_Merge",
                                  "BevelButton_ST_DeleteEvent",
                                  "BevelButton_ST_DeleteRacer"};
    // The racer-editing controls, whose enabled state must follow racerEditingOpen during the
    // race.
    const char* racerEditing[] = {"createNewRacerButton", "saveButton", "deleteButton", "browseForNewImageButton"};
    for (const auto& each : races) {
        const std::string label = std::string(each.raceType) + " " + each.roundType;
        race.setRaceType(QString::fromLatin1(each.raceType));
        race.roundType = QString::fromLatin1(each.roundType);
        // The race is marked active before DisableInRaceControls, the order the engine uses at
        // race start.
        race.M_RaceActive = true;
        w.DisableInRaceControls();
        EXPECT_FALSE(w.raceConfigCButton()->isEnabled()) << label;
        EXPECT_FALSE(w.generalConfigCButton()->isEnabled()) << label;
        EXPECT_EQ(w.editRacersCButton()->isEnabled(), each.racerEditingOpen) << label;
        for (const char* name : alwaysLocked) {
            EXPECT_FALSE(w.findControl(QString::fromLatin1(name))->isEnabled()) << name << " in " << label;
        }
        for (const char* name : racerEditing) {
            EXPECT_EQ(w.findControl(QString::fromLatin1(name))->isEnabled(), each.racerEditingOpen)
                << name << " in " << label;
        }
        // In every row pause and stop stay enabled, so a running race can still be paused or
        // stopped.
        EXPECT_TRUE(w.raceScreenPage()->startStopButton()->isEnabled()) << "pause stays at hand";
        EXPECT_TRUE(w.raceScreenPage()->stopRaceButton()->isEnabled());

        w.PagePanel1()->setValue(mainWindow::kRaceScreenPage);
        // Clicks on the locked canvases must leave the race screen in place.
        click(w.raceConfigCButton());
        click(w.generalConfigCButton());
        EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kRaceScreenPage) << "a locked canvas takes no click";
        click(w.mainCButton());
        EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kStartPage) << "Main works during a race";
        click(w.statisticsCButton());
        EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kStatisticsPage);
        click(w.raceScreenCButton());
        EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kRaceScreenPage);

        // A face left on hover is put back when the race ends.
        w.raceConfigCButton()->setBackdrop(w.raceConfig_MouseOver);
        // The flag is cleared before EnableInRaceControls, matching the race end.
        race.M_RaceActive = false;
        w.EnableInRaceControls();
        for (Canvas* canvas : {w.raceConfigCButton(), w.editRacersCButton(), w.generalConfigCButton()}) {
            EXPECT_TRUE(canvas->isEnabled()) << canvas->objectName().toStdString();
        }
        for (const char* name : alwaysLocked) {
            EXPECT_TRUE(w.findControl(QString::fromLatin1(name))->isEnabled()) << name << " after " << label;
        }
        for (const char* name : racerEditing) {
            EXPECT_TRUE(w.findControl(QString::fromLatin1(name))->isEnabled()) << name << " after " << label;
        }
        // With no race active, stop is greyed again.
        EXPECT_FALSE(w.raceScreenPage()->stopRaceButton()->isEnabled());
        // Race config was given its hover face above; every unlocked canvas must show its normal
        // face.
        EXPECT_EQ(w.raceConfigCButton()->backdrop(), w.raceConfig_Button);
        EXPECT_EQ(w.editRacersCButton()->backdrop(), w.editRacers_Button);
        EXPECT_EQ(w.generalConfigCButton()->backdrop(), w.generalConfig_Button);
    }
}

// The race end gives each race setting back the state its race type calls for: a setting the
// race type leaves out stays greyed, and keys typed into it change and store nothing.
TEST_F(NavigationTest, AfterARaceTheSettingsTheRaceTypeLeavesOutStayGreyed)
{
    mainWindow& w = window();
    raceObject& race = s_program->race;
    RaceConfigPage& config = *w.raceConfigPage();
    // Gives the race one racer before it is started from the config page.
    s_program->addRacer(1, "Ann", "A");
    // Manual ticks keep the clock from advancing on its own; the countdown is run by runCountDown,
    // and automatic ticks are restored at the end.
    w.raceClock()->setManualTicks(true);
    // The race type in use before the test, chosen again by keys after the loop.
    const QString keptRaceType = race.raceTypeText;

    // Every race setting is checked after each race: the ones the row does not grey must be
    // enabled.
    const QStringList settings{"startRaceButton",
                               "raceTypePopUpBox",
                               "countDownTimeField",
                               "minLapTimeField",
                               "lapsField",
                               "addToLapsButton",
                               "timeLimitField",
                               "addToTimeLimitButton",
                               "endingCountDownTimeField1",
                               "CheckBox_RC_EndingHorn",
                               "CheckBox_GC_AnnouceRanks",
                               "PopupMenu_GC_RankAnnoucementTiming",
                               "Popupmenu_RC_RankChangeAnnounce",
                               "Popupmenu_RC_RankMethod",
                               "roundTypePopUpMenu",
                               "eventNameField",
                               "checkBox_RC_AutoName"};

    // Each row names a race type and the settings it leaves out; "Lap and Timed" greys none of
    // them.
    const struct
    {
        const char* raceType;
        QStringList greyed;
    } races[] = {
        {"Timed", {"lapsField", "addToLapsButton"}},
        {"Lap", {"timeLimitField", "addToTimeLimitButton", "endingCountDownTimeField1"}},
        {"Lap and Timed", {}},
        {"Staggered Time", {"lapsField", "addToLapsButton", "endingCountDownTimeField1", "CheckBox_RC_EndingHorn"}},
        {"Free Play",
         {"lapsField",
          "addToLapsButton",
          "timeLimitField",
          "addToTimeLimitButton",
          "endingCountDownTimeField1",
          "CheckBox_RC_EndingHorn",
          "CheckBox_GC_AnnouceRanks",
          "PopupMenu_GC_RankAnnoucementTiming",
          "Popupmenu_RC_RankChangeAnnounce",
          "roundTypePopUpMenu",
          "eventNameField",
          "checkBox_RC_AutoName"}},
    };

    // What a setting shows, and every stored preference and race setting the keys could reach.
    const auto shown = [](QWidget* control) -> QString {
        // What a control shows; a control that is neither a line edit nor a combo box is read as a
        // checkable button.
        if (auto* field = qobject_cast<QLineEdit*>(control)) {
            return field->text();
        }
        if (auto* box = qobject_cast<QComboBox*>(control)) {
            return box->currentText();
        }
        return QString::number(qobject_cast<QAbstractButton*>(control)->isChecked());
    };
    // A snapshot of the race fields the keys could change plus every preferences_table row as
    // name=value, ordered by name so two snapshots compare row by row.
    const auto stored = [&race] {
        QStringList rows{QString::number(race.numLaps),
                         QString::number(race.timeLimit),
                         QString::number(race.endingCountDown),
                         QString::number(race.endinghorn),
                         race.roundType,
                         race.eventName};
        auto set = G_Database->sqlSelect(QStringLiteral("SELECT name, value FROM preferences_table ORDER BY name"));
        // A null result set adds no rows, leaving the race fields alone in the snapshot.
        for (; set && !set->eof(); set->moveNext()) {
            // idxField is given 1 and 2 for the two selected columns, name and value.
            rows.append(set->idxField(1).stringValue() + QLatin1Char('=') + set->idxField(2).stringValue());
        }
        return rows;
    };

    for (const auto& each : races) {
        SCOPED_TRACE(each.raceType);
        click(w.raceConfigCButton());
        // The offscreen platform does not activate a window shown again: made active by hand.
        QApplication::setActiveWindow(&w);
        config.raceTypePopUpBox()->setFocus();
        // The race type is chosen by keys, as a user would, so the page's own handlers set
        // race.raceTypeText.
        ASSERT_TRUE(chooseWithKeys(*config.raceTypePopUpBox(), each.raceType));
        ASSERT_EQ(race.raceTypeText, each.raceType);
        QTest::mouseClick(config.countDownTimeField(), Qt::LeftButton);
        // Ctrl+A selects the field's text so the typed 1 replaces it rather than adding to it.
        QTest::keyClick(config.countDownTimeField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(config.countDownTimeField(), "1");
        ASSERT_EQ(race.countDownTime, 1);
        QTest::mouseClick(config.startRaceButton(), Qt::LeftButton);
        // If the start is refused, the program's notices are joined into the failure message to
        // tell why.
        ASSERT_TRUE(race.countDownTimerActive) << s_program->notes.notices.join('|').toStdString();
        // Runs the countdown through to the race start, since the clock does not tick by itself.
        s_program->runCountDown();
        ASSERT_TRUE(race.M_RaceActive);
        click(w.raceScreenCButton());
        // Stopping from the race screen ends the race, which restores the settings for the chosen
        // race type.
        QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
        ASSERT_FALSE(race.M_RaceActive);

        click(w.raceConfigCButton());
        for (const QString& name : settings) {
            QWidget* control = w.findControl(name);
            ASSERT_NE(control, nullptr) << name.toStdString();
            // Only greyed settings are sent keys; enabled ones just need isEnabled to hold.
            const bool greyed = each.greyed.contains(name);
            EXPECT_EQ(control->isEnabled(), !greyed) << name.toStdString();
            if (!greyed) {
                continue;
            }
            const QString before = shown(control);
            const QStringList storedBefore = stored();
            if (qobject_cast<QLineEdit*>(control)) {
                // Line edits get "10"; combo boxes get Down and buttons Space, each of which would
                // change an enabled control.
                QTest::keyClicks(control, "10");
            } else {
                QTest::keyClick(control, qobject_cast<QComboBox*>(control) ? Qt::Key_Down : Qt::Key_Space);
            }
            // Both what the control shows and the stored snapshot must be unchanged by the keys.
            EXPECT_EQ(shown(control), before) << name.toStdString();
            EXPECT_EQ(stored(), storedBefore) << name.toStdString();
        }
    }
    // The earlier race type is chosen again by the same key path, which needs the window active
    // and the combo box focused.
    QApplication::setActiveWindow(&w);
    config.raceTypePopUpBox()->setFocus();
    ASSERT_TRUE(chooseWithKeys(*config.raceTypePopUpBox(), keptRaceType));
    w.raceClock()->setManualTicks(false);
}

TEST_F(NavigationTest, HoverFacesFollowTheMouseOnlyWhileEnabled)
{
    mainWindow& w = window();

    // Each row holds a strip canvas and references to the window's own normal and hover images.
    const struct
    {
        Canvas* canvas;
        const QImage& normal;
        const QImage& over;
    } strip[] = {
        {w.mainCButton(), w.Main_Button, w.Main_mouseOver},
        {w.raceConfigCButton(), w.raceConfig_Button, w.raceConfig_MouseOver},
        {w.editRacersCButton(), w.editRacers_Button, w.editRacers_MouseOver},
        {w.raceScreenCButton(), w.raceScreen_Button, w.raceScreen_MouseOver},
        {w.statisticsCButton(), w.statistics_button, w.statistics_MouseOver},
        {w.generalConfigCButton(), w.generalConfig_Button, w.generalConfig_MouseOver},
    };

    // One enter and one leave event are reused for every canvas; the enter point lies inside the
    // canvas.
    QEnterEvent enter(QPointF(60, 17), QPointF(60, 17), QPointF(60, 17));
    QEvent leave(QEvent::Leave);
    for (const auto& each : strip) {
        const std::string name = each.canvas->objectName().toStdString();
        // Equal faces would let every check below pass trivially, so the two images must differ.
        ASSERT_NE(each.normal.cacheKey(), each.over.cacheKey()) << name;
        QApplication::sendEvent(each.canvas, &enter);
        EXPECT_EQ(each.canvas->backdrop(), each.over) << name;
        QApplication::sendEvent(each.canvas, &leave);
        EXPECT_EQ(each.canvas->backdrop(), each.normal) << name;

        // While disabled, an enter event must not bring up the hover face.
        each.canvas->setEnabled(false);
        QApplication::sendEvent(each.canvas, &enter);
        EXPECT_EQ(each.canvas->backdrop(), each.normal) << name << ": a disabled canvas keeps its face";
        // The hover face is set by hand so the leave event can show that leaving resets the face
        // even on a disabled canvas.
        each.canvas->setBackdrop(each.over);
        QApplication::sendEvent(each.canvas, &leave);
        EXPECT_EQ(each.canvas->backdrop(), each.normal) << name << ": leaving sets the normal face, enabled or not";
        // Re-enabled so later tests find the canvas usable.
        each.canvas->setEnabled(true);
    }
}

// Captions over the shared faces of a version 2 theme: bold 12, centred on 120 pixels,
// baseline 20 (navigation) or 23 (topics); none for version 1.
TEST_F(NavigationTest, CaptionsArePaintedOnlyForNewerThemes)
{
    mainWindow& w = window();
    theme& t = *w.bmTheme();
    // The theme's version and caption colours are saved here and restored at the end.
    const int oldVersion = t.version;
    const QColor oldNavigation = t.navigationText;
    const QColor oldTopic = t.topicText;
    // Caption colours that the blank canvas does not use, so every matching pixel belongs to a
    // caption.
    t.navigationText = QColor(255, 0, 255);
    t.topicText = QColor(0, 255, 255);
    StartPage& start = *w.startPage();

    const struct
    {
        Canvas* canvas;
        QString caption;
        QColor colour;
        int baseline;
    } captioned[] = {
        {w.mainCButton(), Translations::t_mainscreen(), t.navigationText, 20},
        {w.raceConfigCButton(), Translations::t_raceconfig(), t.navigationText, 20},
        {w.editRacersCButton(), Translations::t_editracers(), t.navigationText, 20},
        {w.raceScreenCButton(), Translations::t_racescreen(), t.navigationText, 20},
        {w.statisticsCButton(), Translations::t_statistics(), t.navigationText, 20},
        {w.generalConfigCButton(), Translations::t_generalconfig(), t.navigationText, 20},
        {start.BevelButton_GettingStarted(), Translations::t_gettingstarted(), t.topicText, 23},
        {start.BevelButton_SetUp(), Translations::t_setup(), t.topicText, 23},
        {start.BevelButton_StartARace(), Translations::t_startarace(), t.topicText, 23},
        {start.BevelButton_AdvancedTopics(), Translations::t_advancedtopics(), t.topicText, 23},
    };

    for (const auto& each : captioned) {
        const std::string name = each.canvas->objectName().toStdString();
        const QImage face = each.canvas->backdrop();
        // The face is cleared so its pixels cannot match the caption colour; it is put back after
        // the checks.
        each.canvas->setBackdrop(QImage());

        t.version = 1;
        // Version 1 paints no caption, so no column holds the caption colour.
        EXPECT_EQ(columnsOf(each.canvas->grab().toImage(), each.colour).first, -1) << name << ": no caption";

        t.version = 2;
        QFont font = each.canvas->font();
        font.setBold(true);
        font.setPixelSize(12);
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(each.caption);
        // Centred on 120 pixels: a caption 60 wide gives left 30, so the first coloured column
        // must be 30 to 33 and the last 86 to 90.
        const int left = (120 - width) / 2;
        const QImage shot = each.canvas->grab().toImage();
        const auto [first, last] = columnsOf(shot, each.colour);
        ASSERT_GE(first, 0) << name << ": caption painted";
        EXPECT_GE(first, left) << name;
        // The few pixels of slack allow for glyph side bearings, since only exactly coloured
        // pixels are counted.
        EXPECT_LE(first, left + 3) << name;
        EXPECT_LE(last, left + width) << name;
        EXPECT_GE(last, left + width - 4) << name;
        const int lowest = lowestRowOf(shot, each.colour);
        // The lowest coloured row must lie between baseline-2 and baseline plus descent; for
        // baseline 20 and a descent of 3 that is rows 18 to 23.
        EXPECT_GE(lowest, each.baseline - 2) << name << ": sits on its baseline";
        EXPECT_LE(lowest, each.baseline + metrics.descent()) << name;
        each.canvas->setBackdrop(face);
    }
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    // The screenshot is taken while version 2 and the test colours are still in force.
    saveShot(w, "captions-version-2.png");
    t.version = oldVersion;
    t.navigationText = oldNavigation;
    t.topicText = oldTopic;
    // Repaints the window with the restored theme.
    w.update();
}

// The statistics canvas reads the selected stored race afresh from the database.
TEST_F(NavigationTest, StatisticsReloadsTheSelectedStoredRaceAndKeepsItsRacer)
{
    mainWindow& w = window();
    StatisticsPage& stats = *w.statisticsPage();
    Listbox* events = stats.ListBox_ST_Events();
    Listbox* racers = stats.ListBox_ST_Racers();
    // Empties the tables so only the rows below exist.
    run("DELETE FROM racer_table; DELETE FROM race_table; DELETE FROM summary_table; DELETE FROM laps_table;");
    // Two stored races: Main A gets four racers in summary_table, Heat 1 gets one.
    run("INSERT INTO race_table(event_id,event_name,race_type,rankmethod,date_added) VALUES "
        "(1,'Heat 1','Lap','Total Laps','2026-05-01 19:00:00'),(2,'Main A','Lap','Total Laps','2026-05-01 20:00:00');");
    for (int racer = 1; racer <= 4; ++racer) {
        run("INSERT INTO racer_table(racer_id,name,uid,hidden,enabled) VALUES (?,?,?,0,1);",
            {racer, QStringLiteral("Racer %1").arg(racer), QStringLiteral("u%1").arg(racer)});
        run("INSERT INTO summary_table(event_id,racer_id,rank,average_time,best_lap,best_time,laps_leading) "
            "VALUES (2,?,?,30.25,1,29.5,0);",
            {racer, racer});
    }
    run("INSERT INTO summary_table(event_id,racer_id,rank,average_time,best_lap,best_time,laps_leading) "
        "VALUES (1,1,1,30.25,1,29.5,0);");
    stats.ShowAllEvents();
    // Clears the event selection, then selects the Main A row; the assertion checks that its four
    // racers were loaded, and racer row 2 is then selected.
    const auto selectMainA = [&] {
        events->setListIndex(-1);
        for (int row = 0; row < events->rowCount(); ++row) {
            if (events->cell(row, 0) == "Main A") {
                events->setListIndex(row);
            }
        }
        ASSERT_EQ(racers->rowCount(), 4);
        racers->setListIndex(2);
    };

    selectMainA();
    // A racer is removed behind the page's back, so only a fresh read on the canvas click can show
    // three rows.
    run("DELETE FROM summary_table WHERE event_id=2 AND racer_id=4;");
    click(w.statisticsCButton());
    EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kStatisticsPage);
    EXPECT_EQ(racers->rowCount(), 3) << "the stored race is read again";
    // Row 2 still exists among three rows, so it is selected again.
    EXPECT_EQ(racers->listIndex(), 2) << "the racer row is selected again";

    // With racer 3 gone only two rows remain and index 2 no longer exists, so no racer row may be
    // selected.
    run("DELETE FROM summary_table WHERE event_id=2 AND racer_id=3;");
    click(w.statisticsCButton());
    EXPECT_EQ(racers->rowCount(), 2);
    EXPECT_EQ(racers->listIndex(), -1) << "a row that is gone is not selected";

    // Both racers are stored again so Main A can be selected with four racers once more.
    run("INSERT INTO summary_table(event_id,racer_id,rank,average_time,best_lap,best_time,laps_leading) "
        "VALUES (2,3,3,30.25,1,29.5,0),(2,4,4,30.25,1,29.5,0);");
    selectMainA();
    run("DELETE FROM summary_table WHERE event_id=2 AND racer_id=4;");
    // With a race active the click must leave the lists as they are, despite the deleted row.
    s_program->race.M_RaceActive = true;
    click(w.statisticsCButton());
    EXPECT_EQ(racers->rowCount(), 4) << "during a race the lists are left alone";
    EXPECT_EQ(racers->listIndex(), 2);
    s_program->race.M_RaceActive = false;

    // With no stored race selected, the click changes only the page.
    events->setListIndex(-1);
    click(w.statisticsCButton());
    EXPECT_EQ(racers->rowCount(), 4) << "no stored race selected: only the page changes";
    // Empties the tables again and refreshes the event list so later tests see no stored races.
    run("DELETE FROM race_table; DELETE FROM summary_table; DELETE FROM racer_table;");
    stats.ShowAllEvents();
}

TEST_F(NavigationTest, TopicsOpenTheirDocumentationPagesBesideTheProgram)
{
    mainWindow& w = window();
    StartPage& start = *w.startPage();
    // browser.opened collects the URLs the program hands over to be opened while the recorder
    // exists.
    RecordingUrlOpener browser;
    // Each start-page topic canvas and the documentation page its click must open.
    const std::pair<Canvas*, QString> topics[] = {{start.BevelButton_GettingStarted(), "ch01.html"},
                                                  {start.BevelButton_SetUp(), "ch01s02.html"},
                                                  {start.BevelButton_StartARace(), "ch01s04.html"},
                                                  {start.BevelButton_AdvancedTopics(), "ch10.html"}};
    for (const auto& [button, page] : topics) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(100, 16));
        ASSERT_FALSE(browser.opened.isEmpty()) << page.toStdString();
        // Taking the last URL and then finding the list empty proves exactly one URL per click.
        const QUrl url = browser.opened.takeLast();
        EXPECT_TRUE(browser.opened.isEmpty()) << "one page per click";
        // The page must lie under the program folder in documentation/en/chunks.
        EXPECT_EQ(url, QUrl::fromLocalFile(s_program->folder.filePath("documentation/en/chunks/" + page)));
        // The named page must also exist on disk.
        EXPECT_TRUE(QFile::exists(url.toLocalFile())) << "the program ships " << page.toStdString();
        EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kStartPage) << "the start page stays";
    }
    // Asking for an empty name must open nothing.
    w.openDocs(QString());
    EXPECT_TRUE(browser.opened.isEmpty()) << "an empty name opens nothing";
}

// Where the start/stop button is greyed for the whole race, the help on pausing says that the key
// p pauses: it names exactly the offered lap counters that pause by key only.
TEST_F(NavigationTest, TheHelpOnPausingNamesTheLapCountersThatPauseByKeyOnly)
{
    RecordingUrlOpener browser;
    QTest::mouseClick(window().startPage()->BevelButton_StartARace(), Qt::LeftButton, {}, QPoint(100, 16));
    ASSERT_EQ(browser.opened.size(), 1);
    QFile page(browser.opened[0].toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // Matches one list item: before "pauses and resumes" the text may not contain "</li>", and the
    // lazy tail stops at the first closing tag; DotMatchesEverythingOption lets the item span
    // lines.
    const QRegularExpression pausing(QStringLiteral("<li>([^<]|<(?!/li>))*pauses and resumes.*?</li>"),
                                     QRegularExpression::DotMatchesEverythingOption);
    // simplified collapses the whitespace; no match gives an empty string.
    const QString item = pausing.match(html).captured(0).simplified();
    ASSERT_FALSE(item.isEmpty());
    EXPECT_TRUE(item.contains("<kbd>p</kbd>")) << item.toStdString();
    const QStringList makes = LapCounterMake::offeredNames();
    // More than ten makes are required, so an empty or short list cannot pass the loop trivially.
    ASSERT_GT(makes.size(), 10);
    for (const QString& make : makes) {
        // The make must stand alone: no word character or hyphen directly before or after it, so a
        // name inside a longer name does not count.
        const QRegularExpression named("(^|[^\\w-])" + QRegularExpression::escape(make) + "($|[^\\w-])");
        // A make must be named in the item exactly when it pauses by key only.
        EXPECT_EQ(named.match(item).hasMatch(), LapCounterMake::of(make).keyboardPauseOnly)
            << make.toStdString() << " in " << item.toStdString();
    }
}
