/*
 * GoogleTest UI tests for the race configuration page, built on WindowFixture. Some tests build a
 * standalone page through builtPage; others drive the fixture's whole window, shown on the race
 * config page. They check the step buttons, the input masks and the name filter, the choices made
 * by the Open handlers, and the logo hiding on resize. They also check that each control writes
 * both s_program->race and G_Preferences, and cover the profile dialog, including profiles created
 * during a race or stored with unknown types. These globals and G_Database are shared between
 * tests, so tests that change a preference or hardwareType put it back, and window tests end on
 * the start page with the window hidden.
 */
#include <QApplication>
#include <QTest>
#include <functional>

#include "RealBoxes.h"
#include "WindowFixture.h"
#include "race/raceObject.h"
#include "themes/theme.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/main/manageRaceProfiles.h"

class RaceConfigPageTest : public WindowFixture
{
protected:
    /// A page as the window builds it: controls made, Open handlers run.
    std::unique_ptr<RaceConfigPage> builtPage()
    {
        // The page is given the program's shared race, the global preferences, the fixture's theme
        // and the database, so edits on a built page reach s_program->race just as the window's
        // own page does.
        auto page = std::make_unique<RaceConfigPage>(s_program->race, *G_Preferences, m_look, G_Database);
        page->buildControls(QPoint(0, 91));
        page->runOpenHandlers();
        return page;
    }

    // A fixture member, so every page made by builtPage within one test gets the same theme
    // object.
    theme m_look;
};

TEST_F(RaceConfigPageTest, StepButtonsRewriteTheirOwnFieldWithNoBound)
{
    auto page = builtPage();

    struct Case
    {
        TextField* field;
        BevelButton* button;
        QString before;
        QString after;
    };

    // Each row steps by one with no clamp. An empty field steps as 0 (to 1), and "12abc" steps
    // from its leading 12 (to 13). Decimal fields print without trailing zeros, so "20.80" plus
    // one shows "21.8". Going below 1 gives 0, and "0" minus one gives "-1".
    const Case cases[] = {
        {page->lapsField(), page->addToLapsButton(), "60", "61"},
        {page->lapsField(), page->removeFromLapsButton(), "1", "0"},
        {page->lapsField(), page->addToLapsButton(), "", "1"},
        {page->lapsField(), page->addToLapsButton(), "12abc", "13"},
        {page->countDownTimeField(), page->removeFromCountDownTimeButton(), "1", "0"},
        {page->countDownTimeField(), page->addToCountDownTimeButton(), "6", "7"},
        {page->endingCountDownTimeField1(), page->removeFromEndCountDownTimeButton(), "0", "-1"},
        {page->endingCountDownTimeField1(), page->addToEndCountDownTimeButton(), "-1", "0"},
        {page->timeOutField(), page->removeFromTimeOutButton(), "1", "0"},
        {page->timeOutField(), page->addToTimeOutButton(), "30", "31"},
        {page->timeLimitField(), page->addToTimeLimitButton(), "20.80", "21.8"},
        {page->timeLimitField(), page->removeFromTimeLimitButton(), "2.3", "1.3"},
        {page->timeLimitField(), page->removeFromTimeLimitButton(), "1", "0"},
        {page->minLapTimeField(), page->addToMinLapTimeButton(), "0.05", "1.05"},
        {page->minLapTimeField(), page->removeFromMinLapTimeButton(), "20.80", "19.8"},
    };
    // Outlives the loop: a field keeps the handler below into its next case's setText.
    int changes = 0;
    for (const Case& c : cases) {
        // Set before the new handler is installed, so this write is counted by the previous case's
        // handler, not by this case's count.
        c.field->setText(c.before);
        // The race type decides which rows are enabled; a step works alike in each.
        c.button->setEnabled(true);
        // Reset after setText, so only the writes caused by the click are counted.
        changes = 0;
        // Replaces the page's own handler on the field, so the click's single setText is observed
        // here instead of running the page's rules.
        c.field->onTextChange = [&] { ++changes; };
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(c.field->text(), c.after) << c.button->objectName().toStdString() << " on " << c.before.toStdString();
        // Exactly one change shows that the button writes the field once through its text, rather
        // than never or more than once.
        EXPECT_EQ(changes, 1) << "the field's own handler stores the value";
    }
}

TEST_F(RaceConfigPageTest, RaceNameTakesOnlyNameCharactersAndGoesToTheRace)
{
    auto page = builtPage();
    TextField& name = *page->eventNameField();
    name.clear();
    // The filter drops '#', ':' and '/' and keeps letters, digits, spaces, '_', '-' and '.', so
    // the typed text becomes "Club Race 3 AB_final-1.".
    QTest::keyClicks(&name, "Club Race #3: A/B_final-1.");
    EXPECT_EQ(name.text(), "Club Race 3 AB_final-1.");
    // The race name follows each keystroke, with no separate commit step.
    EXPECT_EQ(s_program->race.eventName, name.text());
    // Backspace removes the final '.', then Home and Delete remove the leading 'C', showing that
    // the filter does not block editing keys.
    QTest::keyClick(&name, Qt::Key_Backspace);
    QTest::keyClick(&name, Qt::Key_Home);
    QTest::keyClick(&name, Qt::Key_Delete);
    EXPECT_EQ(name.text(), "lub Race 3 AB_final-1") << "the editing keys pass";
}

TEST_F(RaceConfigPageTest, OpenHandlersChooseTheIntervalAndTheEmptyProfileRow)
{
    // Kept as text so the original value can be written back at the end, whatever its type.
    const QString stored = G_Preferences->readS("rankAnnInterval");
    // 12 matches a row of the interval pop-up, so the Open handler selects that row.
    G_Preferences->write("rankAnnInterval", 12.0);
    auto page = builtPage();
    EXPECT_EQ(page->PopupMenu_GC_RankAnnoucementTiming()->currentText(), "12");
    // With no stored profiles the profile pop-up holds only its empty row, and that row is
    // selected.
    EXPECT_EQ(page->PopupMenu_RC_profile()->count(), 1);
    EXPECT_EQ(page->PopupMenu_RC_profile()->listIndex(), 0);
    EXPECT_EQ(page->PopupMenu_RC_profile()->currentText(), QString());

    // 45 matches no row, so the rebuilt page's handler leaves the pop-up on its designed row, "4".
    G_Preferences->write("rankAnnInterval", 45.0);
    page = builtPage();
    EXPECT_EQ(page->PopupMenu_GC_RankAnnoucementTiming()->currentText(), "4") << "no match keeps the design";
    G_Preferences->write("rankAnnInterval", stored);
}

TEST_F(RaceConfigPageTest, TheLogoHidesInLowWindows)
{
    mainWindow& w = window();
    RaceConfigPage& page = *w.raceConfigPage();
    // The config page must be the current page, or its logo is not visible whatever the window
    // size.
    w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    EXPECT_TRUE(page.canvas_RC_mainLogo()->isVisible());
    // At 719 pixels high the logo hides; back at 1200 by 900 it shows again.
    w.resize(1024, 719);
    EXPECT_FALSE(page.canvas_RC_mainLogo()->isVisible());
    w.resize(1200, 900);
    EXPECT_TRUE(page.canvas_RC_mainLogo()->isVisible());
    // Position is mapped to window coordinates, so the start button must sit at 748,824 with size
    // 432 by 56 in a 1200 by 900 window.
    EXPECT_EQ(QRect(page.startRaceButton()->mapTo(&w, QPoint(0, 0)), page.startRaceButton()->size()),
              QRect(748, 824, 432, 56));
    // Resized to 1024 by 768 before the screenshot so that the saved image has that size.
    w.resize(1024, 768);
    saveShot(w, "race-config-page.png");
    // Restores the start page and hides the window so that later window tests start from the same
    // state.
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(RaceConfigPageTest, NumberFieldsTakeWhatTheirMasksAllow)
{
    auto page = builtPage();
    // Integer fields keep at most four digits, and decimal fields take four digits, a point and
    // two decimals.
    const std::pair<TextField*, QString> fields[] = {
        {page->lapsField(), "1234"},
        {page->countDownTimeField(), "1234"},
        {page->endingCountDownTimeField1(), "1234"},
        {page->timeOutField(), "1234"},
        {page->timeLimitField(), "1234.56"},
        {page->minLapTimeField(), "1234.56"},
    };
    for (const auto& [field, expected] : fields) {
        // The mask alone: the page's rules and enabled states are tested on the window.
        field->onTextChange = nullptr;
        // A row the race type disables would ignore key events, so each field is enabled before
        // typing.
        field->setEnabled(true);
        field->clear();
        // Tracing "1x2-3 4.5,6789": an integer field keeps 1, 2, 3, 4 and rejects the rest, giving
        // "1234". A decimal field also takes '.', then 5 and 6, and rejects ',' and 789, giving
        // "1234.56".
        QTest::keyClicks(field, "1x2-3 4.5,6789");
        EXPECT_EQ(field->text(), expected) << field->objectName().toStdString();
    }
}

namespace {

// Returns the visible top-level profile dialog, or null if none is shown. A hidden dialog that
// still exists is skipped, so a null result also shows that a dialog has closed.
manageRaceProfiles* openDialog()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<manageRaceProfiles*>(top); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

} // namespace

TEST_F(RaceConfigPageTest, EveryControlWritesTheRaceAndThePreferencesAtOnce)
{
    mainWindow& w = window();
    RaceConfigPage& page = *w.raceConfigPage();
    raceObject& race = s_program->race;
    Preferences& prefs = *G_Preferences;
    w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The page's settings must already be open, or the checks below would test controls not yet
    // bound to the race.
    ASSERT_TRUE(page.settings().isOpen()) << "the page opens with the window";

    // Race type by keys: a lap race takes laps, not a time limit.
    page.raceTypePopUpBox()->setFocus();
    QTest::keyClick(page.raceTypePopUpBox(), Qt::Key_Home);
    // Home then Down picks the second row, "Lap"; the Up below returns to the first row, "Timed".
    QTest::keyClick(page.raceTypePopUpBox(), Qt::Key_Down);
    EXPECT_EQ(race.raceTypeText, "Lap");
    EXPECT_EQ(prefs.readS("raceType"), "Lap");
    EXPECT_TRUE(page.lapsField()->isEnabled());
    EXPECT_FALSE(page.timeLimitField()->isEnabled());
    EXPECT_FALSE(page.addToTimeLimitButton()->isEnabled());
    page.lapsField()->selectAll();
    // Typing 0 over the selected laps is replaced by 1 in both the field and the race.
    QTest::keyClick(page.lapsField(), Qt::Key_0);
    EXPECT_EQ(page.lapsField()->text(), "1") << "the field rule replaces 0";
    EXPECT_EQ(race.numLaps, 1);
    QTest::keyClick(page.raceTypePopUpBox(), Qt::Key_Up);
    EXPECT_EQ(race.raceTypeText, "Timed");
    EXPECT_FALSE(page.lapsField()->isEnabled());
    EXPECT_TRUE(page.timeLimitField()->isEnabled());

    // Minutes on the page and in the preferences, seconds in the race.
    page.timeLimitField()->selectAll();
    // The field holds minutes; 5 becomes 300 seconds in the race, while the preferences keep 5.
    QTest::keyClicks(page.timeLimitField(), "5");
    EXPECT_DOUBLE_EQ(race.timeLimit, 300.0);
    EXPECT_DOUBLE_EQ(prefs.readD("timeLimit"), 5.0);
    // One step adds a minute: 6 in the field and 360 seconds in the race.
    QTest::mouseClick(page.addToTimeLimitButton(), Qt::LeftButton);
    EXPECT_EQ(page.timeLimitField()->text(), "6");
    EXPECT_DOUBLE_EQ(race.timeLimit, 360.0);
    QTest::mouseClick(page.CheckBox_RC_EndingHorn(), Qt::LeftButton);
    EXPECT_EQ(race.endinghorn, page.CheckBox_RC_EndingHorn()->isChecked());
    EXPECT_EQ(prefs.readB("endinghorn"), race.endinghorn);

    // The other number rows by their step buttons: seconds in the race and the preferences.
    struct Steps
    {
        TextField* field;
        BevelButton* add;
        BevelButton* remove;
        std::function<double()> inRace;
        const char* key;
    };

    // For each row, typing 5, then add, add and remove, must end at 6 in the field, the race and
    // the preferences. The lambdas read the race's integer fields as double so that one comparison
    // serves all rows.
    const Steps steps[] = {
        {page.minLapTimeField(),
         page.addToMinLapTimeButton(),
         page.removeFromMinLapTimeButton(),
         [&] { return race.minLapTime; },
         "minLapTime"},
        {page.countDownTimeField(),
         page.addToCountDownTimeButton(),
         page.removeFromCountDownTimeButton(),
         [&] { return double(race.countDownTime); },
         "countDownTime"},
        {page.endingCountDownTimeField1(),
         page.addToEndCountDownTimeButton(),
         page.removeFromEndCountDownTimeButton(),
         [&] { return double(race.endingCountDown); },
         "endCountDownTime"},
        {page.timeOutField(),
         page.addToTimeOutButton(),
         page.removeFromTimeOutButton(),
         [&] { return double(race.timeOut); },
         "timeOut"},
    };
    for (const Steps& row : steps) {
        row.field->selectAll();
        QTest::keyClicks(row.field, "5");
        QTest::mouseClick(row.add, Qt::LeftButton);
        QTest::mouseClick(row.add, Qt::LeftButton);
        QTest::mouseClick(row.remove, Qt::LeftButton);
        EXPECT_EQ(row.field->text(), "6") << row.key;
        // Same number in field and race: these rows are not converted the way the time limit is.
        EXPECT_DOUBLE_EQ(row.inRace(), 6.0) << row.key;
        EXPECT_DOUBLE_EQ(prefs.readD(row.key), 6.0) << row.key;
    }

    // Each pop-up of the right column and the round type: the race and the preferences take the
    // stored English text of the row, first and last. A lap difference leaves only the racer's
    // own best lap, so the best-lap pop-up comes after the lap indication.
    struct Choice
    {
        PopupMenu* menu;
        QString* inRace;
        const char* key;
        QString first;
        QString last;
    };

    const Choice choices[] = {
        {page.roundTypePopUpMenu(), &race.roundType, "roundType", "Practice", "Time Trial"},
        {page.LapIndicationPopUpMenu(), &race.lapIndication, "lapIndication", "Beep", "Lap Difference 2 Decimals"},
        {page.Popupmenu_RC_RankMethod(), &race.rankMethod, "rankMethod", "Total Laps", "Average Lap"},
        {page.Popupmenu_RC_RankChangeAnnounce(),
         &race.rankchangeannouncement,
         "rankchangeannouncement",
         "Lead Change",
         "None"},
        {page.Popupmenu_RC_BestLapAnnounce(), &race.bestlapannouncement, "bestlapannouncement", "Personal", "None"},
        {page.Popupmenu_RC_CountdownType(), &race.countdowntype, "countdowntype", "Standard", "F1"},
    };
    for (const Choice& choice : choices) {
        ASSERT_TRUE(choice.menu->isEnabled()) << choice.key;
        choice.menu->setFocus();
        // End then Home checks the last row and then the first, so each pop-up ends on its first
        // row. This leaves the round type on "Practice" for the auto-name check below.
        for (const auto& [key, stored] : {std::pair{Qt::Key_End, choice.last}, std::pair{Qt::Key_Home, choice.first}}) {
            QTest::keyClick(choice.menu, key);
            EXPECT_EQ(*choice.inRace, stored) << choice.key;
            EXPECT_EQ(prefs.readS(choice.key), stored) << choice.key;
        }
    }

    // Spoken standings and their interval live in the preferences object.
    const bool announcing = page.CheckBox_GC_AnnouceRanks()->isChecked();
    // Two clicks: first the flipped state, then the original state, so the test leaves the tick as
    // it found it.
    for (const bool ticked : {!announcing, announcing}) {
        QTest::mouseClick(page.CheckBox_GC_AnnouceRanks(), Qt::LeftButton);
        EXPECT_EQ(prefs.rankAnnoucements, ticked);
        EXPECT_EQ(prefs.readB("rankAnnoucements"), ticked);
    }
    PopupMenu& interval = *page.PopupMenu_GC_RankAnnoucementTiming();
    interval.setFocus();
    // End then Up picks the row before the last, 29, which is stored in the preferences object as
    // an int and in the preferences as the text "29".
    QTest::keyClick(&interval, Qt::Key_End);
    QTest::keyClick(&interval, Qt::Key_Up);
    EXPECT_EQ(prefs.rankAnnInterval, 29);
    EXPECT_EQ(prefs.readS("rankAnnInterval"), "29");

    // Auto Name: off keeps the typed name; on builds it from the name, the round and the time.
    if (page.checkBox_RC_AutoName()->isChecked()) {
        QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
    }
    EXPECT_FALSE(prefs.readB("autoNameEvent"));
    page.eventNameField()->selectAll();
    QTest::keyClicks(page.eventNameField(), "Club");
    EXPECT_EQ(race.eventName, "Club");
    QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
    EXPECT_TRUE(prefs.readB("autoNameEvent"));
    // With Auto Name on, the name starts with the typed "Club" and the round "Practice", followed
    // by the date and time text.
    EXPECT_TRUE(race.eventName.startsWith("Club Practice 20")) << race.eventName.toStdString();

    // A new profile through the dialog: a quote is not a name character.
    const int rowsBefore = page.PopupMenu_RC_profile()->count();
    QTest::mouseClick(page.PushButton_RC_Create(), Qt::LeftButton);
    manageRaceProfiles* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->EditField_Name(), "Club's Six");
    // The apostrophe is filtered out as the name is typed.
    EXPECT_EQ(dialog->EditField_Name()->text(), "Clubs Six");
    QTest::mouseClick(dialog->PushButton_OK(), Qt::LeftButton);
    // Lets the dialog's closing be processed before openDialog looks for it.
    QApplication::processEvents();
    EXPECT_EQ(openDialog(), nullptr) << "OK with a new name closes the dialog";
    EXPECT_EQ(page.PopupMenu_RC_profile()->count(), rowsBefore + 1);
    EXPECT_EQ(page.PopupMenu_RC_profile()->currentText(), "Clubs Six");
    EXPECT_EQ(prefs.readS("raceProfile"), "Clubs Six");

    // The same name again: the message, and the dialog stays.
    s_program->notes.notices.clear();
    QTest::mouseClick(page.PushButton_RC_Create(), Qt::LeftButton);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->EditField_Name(), "Clubs Six");
    QTest::mouseClick(dialog->PushButton_OK(), Qt::LeftButton);
    // A duplicate name gives this single notice and leaves the dialog open, so Cancel is needed to
    // close it.
    EXPECT_EQ(s_program->notes.notices, QStringList({"Error creating event, try a different name"}));
    QTest::mouseClick(dialog->PushButton_Cancel(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(openDialog(), nullptr);

    // Save stores the page's settings; loading puts minutes x 60 into the race even when the
    // field already shows that number.
    s_program->notes.timedNotices.clear();
    QTest::mouseClick(page.PushButton_RC_Save(), Qt::LeftButton);
    ASSERT_EQ(s_program->notes.timedNotices.size(), 1u);
    EXPECT_EQ(s_program->notes.timedNotices[0]->message, "Saved");
    // Save posts one timed notice, "Saved", shown for a time limit of 1.
    EXPECT_EQ(s_program->notes.timedNotices[0]->timeLimit, 1);
    page.PopupMenu_RC_profile()->setFocus();
    // Home selects the empty row, which the preferences record as "none".
    QTest::keyClick(page.PopupMenu_RC_profile(), Qt::Key_Home);
    EXPECT_EQ(prefs.readS("raceProfile"), "none");
    // Set to the unconverted minutes, so the load must multiply by 60 itself rather than rely on
    // the field's text changing.
    race.timeLimit = 6.0; // as a bare profile load leaves it
    QTest::keyClick(page.PopupMenu_RC_profile(), Qt::Key_End);
    EXPECT_EQ(page.PopupMenu_RC_profile()->currentText(), "Clubs Six");
    EXPECT_EQ(page.timeLimitField()->text(), "6");
    EXPECT_DOUBLE_EQ(race.timeLimit, 360.0);
    saveShot(w, "race-config-profiles.png");

    // Delete: the row goes and the empty row is chosen.
    QTest::mouseClick(page.PushButton_RC_Delete(), Qt::LeftButton);
    EXPECT_EQ(page.PopupMenu_RC_profile()->count(), rowsBefore);
    EXPECT_EQ(page.PopupMenu_RC_profile()->listIndex(), 0);
    EXPECT_EQ(prefs.readS("raceProfile"), "none");
    // The Delete must also remove the database row: the count of rows with that name is the only
    // column and must read 0.
    auto rs = G_Database->sqlSelect(QStringLiteral("SELECT COUNT(*) FROM raceprofile_table WHERE name = ?"),
                                    {QStringLiteral("Clubs Six")});
    ASSERT_TRUE(rs && !rs->eof());
    EXPECT_EQ(rs->idxField(1).integerValue(), 0);

    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

// The profile dialog is not modal: one left open at the start of a race can create a profile
// while the race runs. The race keeps the name it was stored under, so once it ends it is the
// race the statistics page selects (and mails) by that name.
TEST_F(RaceConfigPageTest, AProfileCreatedDuringARaceLeavesTheRacesNameAndSettings)
{
    mainWindow& w = window();
    RaceConfigPage& page = *w.raceConfigPage();
    raceObject& race = s_program->race;
    const QString make = G_Preferences->hardwareType;
    // With the keyboard hardware type, key presses on the window count as passings, with Key_A for
    // Ann's "a".
    G_Preferences->hardwareType = QStringLiteral("Keyboard");
    s_program->addRacer(1, "Ann", "a");
    // Manual ticks stop the race timer from advancing on its own during the test.
    w.raceClock()->setManualTicks(true);
    w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Set directly, without the key path used in the previous test; row 1 is the lap race.
    page.raceTypePopUpBox()->setListIndex(1); // laps
    page.lapsField()->setText("100");
    page.countDownTimeField()->setText("1");
    if (!page.checkBox_RC_AutoName()->isChecked()) {
        QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
    }
    // Zero minimum lap time lets passings typed in quick succession each count as a lap.
    race.minLapTime = 0;
    // Names carry the time to the second: the dialog's OK comes a minute after the start.
    QDateTime now(QDate(2026, 5, 1), QTime(19, 0));
    // A fixed clock makes the auto names deterministic; moving it 60 seconds before OK gives the
    // new profile a different time in its name.
    page.settings().setDateTimeSource([&now] { return now; });

    QTest::mouseClick(page.PushButton_RC_Create(), Qt::LeftButton);
    manageRaceProfiles* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The race starts while the non-modal dialog is still open.
    QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    // Runs the countdown to its end so that the race is active before passings are typed.
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    const QString started = race.eventName;
    for (int passing = 0; passing < 3; ++passing) {
        QTest::keyClick(&w, Qt::Key_A);
    }

    now = now.addSecs(60);
    QTest::keyClicks(dialog->EditField_Name(), "Night");
    QTest::mouseClick(dialog->PushButton_OK(), Qt::LeftButton);
    QApplication::processEvents();
    // Creating the profile during the race must not rename the running race.
    EXPECT_EQ(race.eventName, started);
    // The race goes on by the settings it started with: a passing right after a lap still counts.
    EXPECT_EQ(race.minLapTime, 0.0);
    EXPECT_EQ(race.numLaps, 100);
    EXPECT_EQ(page.PopupMenu_RC_profile()->currentText(), "Night");
    // Reads -1 when there are no racers, so front() is never called on an empty list; the
    // assertion below then fails cleanly.
    const int laps = race.racers.isEmpty() ? -1 : race.racers.front()->lapCount;
    QTest::keyClick(&w, Qt::Key_A);
    ASSERT_FALSE(race.racers.isEmpty());
    EXPECT_EQ(race.racers.front()->lapCount, laps + 1);

    w.PagePanel1()->setValue(mainWindow::kRaceScreenPage);
    QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    ASSERT_FALSE(race.M_RaceActive);
    // Lets the statistics page update with the stored race before its selection is read.
    QApplication::processEvents();
    Listbox& events = *w.statisticsPage()->ListBox_ST_Events();
    ASSERT_GE(events.listIndex(), 0) << "the race just stored is selected";
    // Column 0 of the selected event is the name the race started under, not "Night".
    EXPECT_EQ(events.cell(events.listIndex(), 0), started);

    // Restores the real clock, hardware type and ticking, so later tests see the defaults.
    page.settings().setDateTimeSource([] { return QDateTime::currentDateTime(); });
    G_Preferences->hardwareType = make;
    w.raceClock()->setManualTicks(false);
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

// A stored profile whose race and round types no list holds: both are said, the pop-ups keep
// their rows, and the race that starts is the one the page shows.
TEST_F(RaceConfigPageTest, AProfileOfAnUnknownRaceTypeRunsTheRaceThePageShows)
{
    mainWindow& w = window();
    RaceConfigPage& page = *w.raceConfigPage();
    raceObject& race = s_program->race;
    Preferences& prefs = *G_Preferences;
    const QString make = prefs.hardwareType;
    prefs.hardwareType = QStringLiteral("Keyboard");
    s_program->addRacer(2, "Ben", "b");
    FakeClock clock;
    w.raceClock()->setManualTicks(true);
    w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // chooseWithMouse returns false when the row cannot be chosen, which stops the test early.
    ASSERT_TRUE(chooseWithMouse(*page.raceTypePopUpBox(), "Lap"));
    ASSERT_TRUE(chooseWithMouse(*page.roundTypePopUpMenu(), "Heat"));
    page.lapsField()->selectAll();
    QTest::keyClicks(page.lapsField(), "2");
    page.countDownTimeField()->selectAll();
    QTest::keyClicks(page.countDownTimeField(), "1");

    QTest::mouseClick(page.PushButton_RC_Create(), Qt::LeftButton);
    manageRaceProfiles* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->EditField_Name(), "Odd");
    QTest::mouseClick(dialog->PushButton_OK(), Qt::LeftButton);
    QApplication::processEvents();
    // Empties the race type and sets a round type that no list holds, so loading "Odd" meets two
    // unknown values.
    run("UPDATE raceprofile_table SET racetype = '', roundtype = 'Sprint' WHERE name = 'Odd'");

    RealBoxes boxes;
    // Two queued Ok answers, one for each expected message; boxes.texts records the text of each
    // box shown.
    boxes.answers = {{QMessageBox::Ok, {}}, {QMessageBox::Ok, {}}};
    page.PopupMenu_RC_profile()->setFocus();
    QTest::keyClick(page.PopupMenu_RC_profile(), Qt::Key_Home);
    // Home then End reloads the profile: the new profile is the last row.
    QTest::keyClick(page.PopupMenu_RC_profile(), Qt::Key_End);
    ASSERT_EQ(page.PopupMenu_RC_profile()->currentText(), "Odd");
    EXPECT_EQ(boxes.texts, QStringList({"Error: Race Type Unreconizable", "Error: Round Type Unreconizable"}));
    // The unknown values leave both pop-ups, the race and the preferences on the Lap race and the
    // Heat round that the page already showed.
    EXPECT_EQ(page.raceTypePopUpBox()->currentText(), "Lap");
    EXPECT_EQ(page.roundTypePopUpMenu()->currentText(), "Heat");
    EXPECT_EQ(race.raceTypeText, "Lap");
    EXPECT_EQ(race.RaceType, RaceType::Lap);
    EXPECT_EQ(race.roundType, "Heat");
    EXPECT_EQ(prefs.readS("raceType"), "Lap");
    EXPECT_EQ(prefs.readS("roundType"), "Heat");

    // A lap race: it counts down, is stored as one, and its lap rule ends it.
    QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    for (const double at : {1.0, 31.0, 61.0}) {
        // Passings at 1, 31 and 61 seconds after the start; 1e6 scales seconds to the clock's
        // unit.
        clock.now = race.M_StartTime + at * 1e6;
        QTest::keyClick(&w, Qt::Key_B);
    }
    // Up to 20 ticks of half a second each, stopping as soon as the lap rule ends the race.
    for (int tick = 0; tick < 20 && race.M_RaceActive; ++tick) {
        clock.now += 0.5e6;
        w.raceClock()->raceTimer_Action();
    }
    EXPECT_FALSE(race.M_RaceActive) << "the lap rule ends the race";
    // Stops the race by hand if the lap rule did not, so later tests do not start with a race
    // running.
    if (race.M_RaceActive) {
        QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    }
    QApplication::processEvents();
    const auto stored = G_Database->sqlSelect(
        QStringLiteral("SELECT race_type, round_type FROM race_table WHERE event_id = ?"), {race.currentEventID});
    ASSERT_TRUE(stored && !stored->eof());
    EXPECT_EQ(stored->field("race_type").stringValue(), "Lap");
    EXPECT_EQ(stored->field("round_type").stringValue(), "Heat");
    // Still two messages: starting and running the race raised no further boxes.
    EXPECT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();

    w.raceClock()->setManualTicks(false);
    prefs.hardwareType = make;
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}
