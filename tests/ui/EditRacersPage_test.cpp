#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <functional>

#include "PtyPair.h"
#include "ScriptedColorDialogs.h"
#include "ScriptedFileDialogs.h"
#include "WindowFixture.h"
#include "hardware/SerialLapCounters.h"
#include "race/TTSThread.h"
#include "raceday/LapInput.h"
#include "raceday/RaceClock.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"

class EditRacersPageTest : public WindowFixture
{
};

TEST_F(EditRacersPageTest, EachFieldTakesTheNameCharactersAndItsOwnExtras)
{
    mainWindow& w = window();
    EditRacersPage& page = *w.editRacersPage();
    const std::pair<QWidget*, QString> fields[] = {
        {page.nameField(), "Ann*Driver"},
        {page.pronounceNameField(), "AnnDriver"},
        {page.EditField_ER_Email(), "Ann@Driver"},
        {page.uidField()->lineEdit(), "AnnDriver"},
    };
    for (const auto& [field, expected] : fields) {
        auto* edit = qobject_cast<QLineEdit*>(field);
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(field, "Ann*@Driver");
        EXPECT_EQ(edit->text(), expected) << field->objectName().toStdString();
    }
}

TEST_F(EditRacersPageTest, RacerListHasItsHeadingsCheckColumnStripesAndSwatches)
{
    mainWindow& w = window();
    EditRacersPage& page = *w.editRacersPage();
    Listbox& list = *page.RacerListBox();
    EXPECT_TRUE(list.isColumnCheckable(EditRacersPage::kEnabledColumn));
    EXPECT_EQ(list.heading(0), "racer_id");
    EXPECT_EQ(list.heading(7), Translations::t_uid());
    EXPECT_EQ(list.heading(11), Translations::t_enabled());
    EXPECT_EQ(page.modelPopUpMenu()->count(), 1);
    EXPECT_EQ(page.modelPopUpMenu()->currentText(), QString());

    const QString colors = G_Preferences->readS("editRacersColor");
    G_Preferences->write("editRacersColor", "*");
    list.addRow({"1", "Ann", "Stock", "", "", "", "", "A1", "", "", "255,0,0", ""});
    list.addRow({"2", "Ben", "Mod", "", "", "", "", "B2", "", "", "", ""});
    list.addRow({"3", "Cid", "Mod", "", "", "", "", "C3", "", "", "0,0,255", ""});
    list.setListIndex(-1);
    w.PagePanel1()->setValue(mainWindow::kEditRacersPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    saveShot(w, "edit-racers-page.png");

    // A point near a cell's top right corner: the cell's background, clear of its text.
    const auto colorAt = [&](int row, int column) {
        const QImage shot = list.viewport()->grab().toImage();
        const QRect cell = list.visualItemRect(list.topLevelItem(row));
        const int x = list.header()->sectionViewportPosition(column) + list.header()->sectionSize(column) - 4;
        return shot.pixelColor(x, cell.top() + 2);
    };
    const QColor stripe(0xED, 0xF3, 0xFE);
    EXPECT_EQ(colorAt(0, 1), stripe) << "even rows are striped";
    EXPECT_NE(colorAt(1, 1), stripe);
    EXPECT_EQ(colorAt(2, 1), stripe);
    EXPECT_EQ(colorAt(0, EditRacersPage::kColorColumn), QColor(255, 0, 0)) << "the swatch";
    EXPECT_EQ(colorAt(2, EditRacersPage::kColorColumn), QColor(0, 0, 255));
    EXPECT_EQ(colorAt(1, EditRacersPage::kColorColumn), colorAt(1, 1)) << "a row without a colour";

    G_Preferences->write("editRacersColor", "0");
    EXPECT_EQ(colorAt(0, EditRacersPage::kColorColumn), stripe) << "colours hidden";
    G_Preferences->write("editRacersColor", colors);
    list.removeAllRows();
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

// Speak hands the spoken name, or else the name, to the window's speech queue, ahead of
// whatever waits there.
TEST_F(EditRacersPageTest, SpeakAsksForTheSpokenNameOrElseTheName)
{
    mainWindow& w = window();
    EditRacersPage& page = *w.editRacersPage();
    const TTSThread& speech = *w.TTSThread1();
    const bool audio = G_Preferences->useAudio;
    G_Preferences->useAudio = true;
    page.nameField()->clear();
    QTest::keyClicks(page.nameField(), "Ann Driver");
    page.pronounceNameField()->clear();
    QTest::keyClicks(page.pronounceNameField(), "Anne Dryver");
    QTest::mouseClick(page.PushButton_ER_Speak(), Qt::LeftButton);
    EXPECT_EQ(speech.waitingTexts().value(0), "Anne Dryver");
    page.pronounceNameField()->selectAll();
    QTest::keyClick(page.pronounceNameField(), Qt::Key_Backspace);
    QTest::mouseClick(page.PushButton_ER_Speak(), Qt::LeftButton);
    EXPECT_EQ(speech.waitingTexts().value(0), "Ann Driver");
    G_Preferences->useAudio = audio;
}

namespace {

/// The racer page on a table of its own: each test starts with no racers and no notices.
class RacerManagementTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        G_Database->sqlExecute("DELETE FROM racer_table;");
        G_Database->commit();
        s_program->race.racers.clear();
        s_program->notes.notices.clear();
        s_program->notes.questions.clear();
        // The makes and models a first start stores, and no others.
        run("DELETE FROM lu_model WHERE fk_make_id NOT IN (SELECT make_id FROM lu_make WHERE make = 'Lamborghini');"
            "DELETE FROM lu_make WHERE make <> 'Lamborghini';");
        page().populateRacerList();
    }

    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == "racersMakeWindow") {
                top->close();
            }
        }
        window().PagePanel1()->setValue(mainWindow::kStartPage);
        window().hide();
    }

    EditRacersPage& page()
    {
        return *window().editRacersPage();
    }

    Listbox& list()
    {
        return *page().RacerListBox();
    }

    QStringList& notices()
    {
        return s_program->notes.notices;
    }

    QVector<raceCarPtr>& racers()
    {
        return s_program->race.racers;
    }

    int count(const QString& where)
    {
        return G_Database->sqlSelect("SELECT count(*) AS n FROM racer_table WHERE " + where)->field("n").integerValue();
    }

    void click(QWidget* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
    }

    /// Creates a racer with the button and saves it under this name and code.
    void createAndSave(const QString& name, const QString& code)
    {
        click(page().createNewRacerButton());
        page().nameField()->setText(name);
        page().uidField()->setCurrentText(code);
        click(page().saveButton());
    }

    /// Shows the window on this page, active, so clicks and keys reach its controls.
    void showPage()
    {
        mainWindow& w = window();
        w.PagePanel1()->setValue(mainWindow::kEditRacersPage);
        w.show();
        // The offscreen platform does not activate a window shown again whose handle still has the
        // focus, so the window is made active by hand.
        QApplication::setActiveWindow(&w);
        ASSERT_EQ(QApplication::activeWindow(), &w);
    }

    /// Opens the make and model editor with its button on the general settings page.
    QWidget& openMakeEditor()
    {
        QTest::mouseClick(window().generalConfigPage()->PushButton_EditMakeModel(), Qt::LeftButton);
        QWidget* editor = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == "racersMakeWindow" && top->isVisible()) {
                editor = top;
            }
        }
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
        QApplication::setActiveWindow(editor);
        return *editor;
    }

    /// The stored make and model of the racer of that name, as "make/model".
    static QString storedMakeAndModel(const QString& name)
    {
        const auto set = G_Database->sqlSelect("SELECT make, model FROM racer_table WHERE name = ?", {name});
        return set && !set->eof() ? set->field("make").stringValue() + '/' + set->field("model").stringValue()
                                  : QString();
    }

    int rowOf(const QString& name)
    {
        for (int row = 0; row < list().rowCount(); ++row) {
            if (list().cell(row, 1) == name) {
                return row;
            }
        }
        return -1;
    }

    /// The window on the racer page, shown, so clicks land where the list draws its rows.
    /// Starts a practice race of 100 laps on the race settings page, as a director does, and
    /// runs its count-down of one second.
    void startPracticeRace()
    {
        mainWindow& w = window();
        RaceConfigPage& config = *w.raceConfigPage();
        w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        config.raceTypePopUpBox()->setListIndex(1); // laps
        config.lapsField()->setText("100");
        config.countDownTimeField()->setText("1");
        config.timeOutField()->setText("600");
        config.roundTypePopUpMenu()->setListIndex(0);
        ASSERT_EQ(s_program->race.roundType, "Practice");
        s_program->race.minLapTime = 0;
        QTest::mouseClick(config.startRaceButton(), Qt::LeftButton);
        s_program->runCountDown();
    }

    /// Stops the race with the race screen's Stop button; its results are stored.
    void stopRace()
    {
        window().PagePanel1()->setValue(mainWindow::kRaceScreenPage);
        QTest::mouseClick(window().raceScreenPage()->stopRaceButton(), Qt::LeftButton);
        QApplication::processEvents();
    }

    void showRacerPage()
    {
        mainWindow& w = window();
        w.PagePanel1()->setValue(mainWindow::kEditRacersPage);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    /// The list row of the racer of this id, or -1.
    int rowOfRacer(int racerId)
    {
        for (int row = 0; row < list().rowCount(); ++row) {
            if (list().cell(row, EditRacersPage::kKeyColumn) == QString::number(racerId)) {
                return row;
            }
        }
        return -1;
    }

    /// Clicks the middle of the enabled box of the racer's row, where the list's style draws it.
    /// The click saves from inside the list's own signal for that row, so when it returns every
    /// row must still be the one the list held before: a refill then would have deleted the row
    /// Qt was handling. Each row is marked before the click; a refilled list has no marks.
    void clickEnabledBox(const QString& name)
    {
        for (int row = 0; row < list().rowCount(); ++row) {
            list().topLevelItem(row)->setData(0, kRowMark, row);
        }
        clickEnabledBoxOfRow(rowOf(name));
        for (int row = 0; row < list().rowCount(); ++row) {
            ASSERT_EQ(list().topLevelItem(row)->data(0, kRowMark), QVariant(row))
                << "row " << row << " was replaced while the click on " << name.toStdString() << " was handled";
        }
    }

    static constexpr int kRowMark = Qt::UserRole + 77;

    void clickEnabledBoxOfRow(int index)
    {
        const int column = EditRacersPage::kEnabledColumn;
        QTreeWidgetItem* row = list().topLevelItem(index);
        ASSERT_NE(row, nullptr) << index;
        list().scrollToItem(row);
        const QRect shown = list().visualItemRect(row);
        QStyleOptionViewItem cell;
        cell.initFrom(&list());
        cell.rect = QRect(list().header()->sectionViewportPosition(column),
                          shown.top(),
                          list().header()->sectionSize(column),
                          shown.height());
        cell.features = QStyleOptionViewItem::HasCheckIndicator;
        cell.checkState = row->checkState(column);
        cell.widget = &list();
        const QRect box = list().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &cell, &list());
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, box.center());
    }

    /// Whether the racer's row in the table is enabled.
    bool storedEnabled(const QString& name)
    {
        const auto rows = G_Database->sqlSelect("SELECT enabled FROM racer_table WHERE name = ?", {name});
        return rows && !rows->eof() && rows->field("enabled").booleanValue();
    }

    /// Clicks the enabled boxes of the racers in turn, fifty times, and checks after each click
    /// that the racer was saved with the new state and that the list, once the click has been
    /// handled, shows what was saved. `between` runs after each click.
    void clickFiftyEnabledBoxes(const QStringList& names, const std::function<void(int)>& between = {})
    {
        const int rows = list().rowCount();
        for (int click = 0; click < 50; ++click) {
            const QString& name = names[(click * 3) % names.size()];
            const bool was = list().cellCheck(rowOf(name), EditRacersPage::kEnabledColumn);
            ASSERT_NO_FATAL_FAILURE(clickEnabledBox(name));
            ASSERT_EQ(storedEnabled(name), !was) << "click " << click << " on " << name.toStdString();
            EXPECT_EQ(page().nameField()->text(), name) << "the form shows the clicked racer";
            // The list is refilled once the click has been handled.
            QApplication::processEvents();
            ASSERT_EQ(list().cellCheck(rowOf(name), EditRacersPage::kEnabledColumn), !was) << "click " << click;
            EXPECT_EQ(list().listIndex(), -1) << "no row selected after the refill";
            EXPECT_EQ(list().rowCount(), rows);
            if (between) {
                between(click);
            }
        }
    }
};

TEST_F(RacerManagementTest, ADirectorCreatesEditsSavesCopiesAndHidesRacers)
{
    auto& shown = s_program->notes.timedNotices;
    shown.clear();
    click(page().createNewRacerButton());
    click(page().createNewRacerButton());
    EXPECT_EQ(count("name = ''"), 1);
    ASSERT_EQ(racers().size(), 1) << "two creates never give two records of one racer";
    ASSERT_EQ(list().rowCount(), 1);
    EXPECT_EQ(list().listIndex(), 0) << "the blank racer is selected";
    EXPECT_EQ(window().PagePanel1()->value(), mainWindow::kEditRacersPage);

    page().nameField()->setText("Ann O'Neil");
    page().uidField()->setCurrentText("O'17");
    EditRacersPage::selectPopUpMenuOption(page().makePopUpMenu(), "Lamborghini");
    EditRacersPage::selectPopUpMenuOption(page().modelPopUpMenu(), "Diablo");
    click(page().saveButton());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->message, Translations::t_saved());
    EXPECT_EQ(shown[0]->timeLimit, 1);
    EXPECT_EQ(count("name = 'Ann O''Neil' AND uid = 'O''17' AND make = 'Lamborghini' AND model = 'Diablo' "
                    "AND enabled = 1"),
              1);
    EXPECT_EQ(racers()[0]->theName, "Ann O'Neil");
    EXPECT_EQ(racers()[0]->UID, "O'17");
    EXPECT_EQ(list().cell(list().listIndex(), 1), "Ann O'Neil") << "the saved racer stays selected";

    click(page().PushButton_ER_Copy());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1]->message, Translations::t_copied());
    EXPECT_EQ(shown[1]->timeLimit, 1);
    EXPECT_EQ(list().cell(list().listIndex(), 1), "Copy of Ann O'Neil");
    EXPECT_EQ(page().nameField()->text(), "Copy of Ann O'Neil") << "the copy is in the form";
    EXPECT_FALSE(list().cellCheck(rowOf("Ann O'Neil"), EditRacersPage::kEnabledColumn));
    ASSERT_EQ(racers().size(), 2);
    EXPECT_FALSE(racers()[0]->Enabled);
    EXPECT_TRUE(racers()[1]->Enabled);

    s_program->notes.answers = {true};
    click(page().deleteButton());
    EXPECT_EQ(s_program->notes.questions.size(), 1);
    EXPECT_TRUE(s_program->notes.questions[0].contains("Copy of Ann O'Neil?"));
    EXPECT_EQ(count("name = 'Copy of Ann O''Neil' AND hidden = 1 AND enabled = 0"), 1);
    EXPECT_EQ(list().rowCount(), 1);
    EXPECT_EQ(racers().size(), 1);
    EXPECT_EQ(page().nameField()->text(), "Ann O'Neil") << "the first row is shown";
    EXPECT_TRUE(notices().isEmpty()) << notices().join("|").toStdString();
}

TEST_F(RacerManagementTest, AHeadingClickSortsTheRacersAndLaterFillsKeepThatOrder)
{
    createAndSave("cy", "30");
    createAndSave("Bea", "4");
    createAndSave("Al", "100");
    mainWindow& w = window();
    w.PagePanel1()->setValue(mainWindow::kEditRacersPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto names = [&] {
        QStringList cells;
        for (int row = 0; row < list().rowCount(); ++row) {
            cells.append(list().cell(row, 1));
        }
        return cells;
    };
    clickHeading(list(), 1);
    EXPECT_EQ(names(), QStringList({"Al", "Bea", "cy"})) << "names as text, letter case aside";
    clickHeading(list(), 1);
    EXPECT_EQ(names(), QStringList({"cy", "Bea", "Al"}));
    const int uidColumn = 7;
    clickHeading(list(), uidColumn);
    EXPECT_EQ(names(), QStringList({"Al", "cy", "Bea"})) << "transponder codes are text: 100, 30, 4";

    // A save refills the list, in the order the director chose.
    list().setListIndex(rowOf("Bea"));
    page().nameField()->setText("Bee");
    click(page().saveButton());
    EXPECT_EQ(names(), QStringList({"Al", "cy", "Bee"}));
    list().setListIndex(rowOf("cy"));
    EXPECT_EQ(page().nameField()->text(), "cy") << "a row loads its own racer after sorting";
    saveShot(w, "edit-racers-sorted.png");
    list().sortRows(1, Qt::AscendingOrder);
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(RacerManagementTest, ACarPictureIsFittedShownAndSaved)
{
    createAndSave("Ann", "A1");
    createAndSave("Ben", "B2");
    QImage picture(300, 100, QImage::Format_ARGB32);
    picture.fill(QColor(200, 30, 30));
    QPainter(&picture).fillRect(100, 30, 100, 40, Qt::yellow);
    const QString file = s_program->folder.filePath("car_images/red car.png");
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(picture.save(file));
    ScriptedFileDialogs dialogs;
    dialogs.answers = {file};
    list().setListIndex(rowOf("Ann"));
    click(page().browseForNewImageButton());
    EXPECT_EQ(dialogs.titles, QStringList{"Select an image file"});
    EXPECT_EQ(page().carCanvas()->backdrop().size(), QSize(100, 33));
    ScriptedColorDialogs colours;
    colours.answers = {QColor(40, 90, 220)};
    click(page().Rectangle_ER_Color());
    EXPECT_EQ(colours.prompts, QStringList{Translations::t_selectacolor()});
    click(page().saveButton());
    EXPECT_EQ(count("name = 'Ann' AND image <> '' AND color = '40,90,220'"), 1);
    EXPECT_EQ(racers()[0]->theImage.size(), QSize(100, 33));

    // Another racer and back: the picture comes from the table.
    list().setListIndex(rowOf("Ben"));
    EXPECT_TRUE(page().carCanvas()->backdrop().isNull());
    list().setListIndex(rowOf("Ann"));
    EXPECT_EQ(page().carCanvas()->backdrop().size(), QSize(100, 33));

    dialogs.answers = {s_program->folder.filePath("BrenmoorDB")};
    click(page().browseForNewImageButton());
    EXPECT_EQ(notices(), QStringList{Translations::t_badpicture()});

    const QString colors = G_Preferences->readS("editRacersColor");
    G_Preferences->write("editRacersColor", "*");
    page().rearrange();
    window().PagePanel1()->setValue(mainWindow::kEditRacersPage);
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    saveShot(window(), "edit-racers-with-picture.png");
    G_Preferences->write("editRacersColor", colors);
    page().rearrange();
    window().hide();
}

TEST_F(RacerManagementTest, AFailedSaveShowsTheDatabaseMessageAndNeverSaved)
{
    createAndSave("Ann", "A1");
    G_Database->sqlExecute("CREATE TRIGGER no_boom BEFORE UPDATE ON racer_table WHEN NEW.name = 'Boom' "
                           "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END;");
    G_Database->commit();
    s_program->notes.timedNotices.clear();
    page().nameField()->setText("Boom");
    click(page().saveButton());
    G_Database->sqlExecute("DROP TRIGGER no_boom;");
    G_Database->commit();
    EXPECT_TRUE(s_program->notes.timedNotices.empty()) << "no \"Saved\" for a failed save";
    ASSERT_EQ(notices().size(), 1);
    EXPECT_TRUE(notices()[0].contains("the disk is full")) << notices()[0].toStdString();
    EXPECT_EQ(count("name = 'Ann'"), 1);
    EXPECT_EQ(racers()[0]->theName, "Ann");
}

TEST_F(RacerManagementTest, SaveAndCopyRefuseWhatTheyCannotDo)
{
    delete mainWindow::openInstance(); // a window that has never shown a racer
    click(page().saveButton());
    click(page().PushButton_ER_Copy());
    click(page().deleteButton());
    click(page().createNewRacerButton());
    page().nameField()->setText("none");
    page().uidField()->setCurrentText("7");
    click(page().saveButton());
    EXPECT_EQ(notices(),
              (QStringList{Translations::t_youfirstcreateorselecttosave(),
                           Translations::t_youmustselectracertocopy(),
                           Translations::t_noracerselectedtodelete(),
                           Translations::t_pleaseenteranameanduid()}));
}

TEST_F(RacerManagementTest, TheEnabledBoxOfARowSavesThatRacer)
{
    createAndSave("Ann", "T1");
    createAndSave("Ben", "T1");
    showRacerPage();
    EXPECT_FALSE(list().cellCheck(rowOf("Ann"), EditRacersPage::kEnabledColumn));
    ASSERT_NO_FATAL_FAILURE(clickEnabledBox("Ann"));
    EXPECT_EQ(count("name = 'Ann' AND enabled = 1"), 1);
    EXPECT_EQ(count("name = 'Ben' AND enabled = 0"), 1);
    QApplication::processEvents();
    EXPECT_TRUE(list().cellCheck(rowOf("Ann"), EditRacersPage::kEnabledColumn));
    EXPECT_FALSE(list().cellCheck(rowOf("Ben"), EditRacersPage::kEnabledColumn));
    EXPECT_EQ(list().listIndex(), -1);
    window().PagePanel1()->setValue(mainWindow::kStartPage);
    window().hide();
}

TEST_F(RacerManagementTest, AMakeAndItsModelAreChosenFromTheListsWithTheMouseAndWithTheKeys)
{
    run("INSERT INTO lu_make(make) VALUES ('Ferrari');");
    run("INSERT INTO lu_model(model, fk_make_id) SELECT 'Enzo', make_id FROM lu_make WHERE make = 'Ferrari';");
    createAndSave("Ann", "A1");
    showPage();
    ComboBox& make = *page().makePopUpMenu();
    ComboBox& model = *page().modelPopUpMenu();

    ASSERT_TRUE(chooseWithMouse(make, "Lamborghini"));
    EXPECT_EQ(make.currentText(), "Lamborghini");
    EXPECT_EQ(model.count(), 5) << "the empty row and the four models";
    ASSERT_TRUE(chooseWithMouse(model, "Diablo"));
    EXPECT_EQ(model.currentText(), "Diablo");
    click(page().saveButton());
    EXPECT_EQ(storedMakeAndModel("Ann"), "Lamborghini/Diablo");

    // The keys: a click into the box's text gives it the focus, F4 opens the list.
    QTest::mouseClick(make.lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(make.hasFocus() || make.lineEdit()->hasFocus());
    ASSERT_TRUE(chooseWithKeys(make, "Ferrari"));
    EXPECT_EQ(make.currentText(), "Ferrari");
    EXPECT_EQ(model.count(), 2) << "the empty row and Enzo";
    QTest::mouseClick(model.lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(chooseWithKeys(model, "Enzo"));
    EXPECT_EQ(model.currentText(), "Enzo");
    click(page().saveButton());
    EXPECT_EQ(storedMakeAndModel("Ann"), "Ferrari/Enzo");
    EXPECT_TRUE(notices().isEmpty()) << notices().join("|").toStdString();
}

// Each click saves from inside the list's own signal for the clicked row; the list is refilled
// only after the click, so the row Qt is handling is never deleted under it.
TEST_F(RacerManagementTest, FiftyClicksOnEnabledBoxesEachSaveTheirRacer)
{
    const QStringList names{"Ann", "Ben", "Cid", "Dot", "Eve"};
    for (int i = 0; i < names.size(); ++i) {
        s_program->addRacer(i + 1, names[i], QString(QChar('K' + i)));
    }
    // Rows of the same code: checking one box leaves the other racer of that code disabled.
    createAndSave("Fay", "K");
    createAndSave("Gus", "L");
    page().populateRacerList();
    showRacerPage();
    clickFiftyEnabledBoxes(names);
    for (const raceCarPtr& racer : racers()) {
        if (names.contains(racer->theName)) {
            EXPECT_EQ(racer->Enabled, storedEnabled(racer->theName)) << "the engine's record follows the save";
        }
    }
    EXPECT_FALSE(storedEnabled("Ann") && storedEnabled("Fay")) << "one enabled racer per code";
    window().PagePanel1()->setValue(mainWindow::kStartPage);
    window().hide();
}

// The same clicks while a practice race runs: the race goes on, takes its passings, and its laps
// are stored when it ends.
TEST_F(RacerManagementTest, EnabledBoxClicksDuringAPracticeRaceKeepTheRacesLaps)
{
    G_Database->sqlExecute("DELETE FROM race_table; DELETE FROM summary_table; DELETE FROM laps_table;"
                           "DELETE FROM laps_backup_table;");
    G_Database->commit();
    // Typed on the window, "a" and "b" are the passings of Ann and Ben.
    s_program->addRacer(1, "Ann", "A");
    s_program->addRacer(2, "Ben", "B");
    const QStringList clicked{"Cid", "Dot", "Eve"};
    for (int i = 0; i < clicked.size(); ++i) {
        s_program->addRacer(i + 3, clicked[i], QString(QChar('K' + i)));
    }
    page().populateRacerList();

    mainWindow& w = window();
    w.raceClock()->setManualTicks(true);
    startPracticeRace();
    ASSERT_TRUE(s_program->race.M_RaceActive);

    showRacerPage();
    // The passings alternate: 25 of each racer, 24 laps each.
    clickFiftyEnabledBoxes(clicked, [&](int click) { QTest::keyClick(&w, click % 2 == 0 ? Qt::Key_A : Qt::Key_B); });
    ASSERT_TRUE(s_program->race.M_RaceActive);
    stopRace();
    ASSERT_FALSE(s_program->race.M_RaceActive);
    const auto laps = [](const QString& name) {
        return G_Database
            ->sqlSelect("SELECT count(*) AS n FROM laps_table l JOIN racer_table r ON r.racer_id = l.racer_id"
                        " WHERE r.name = ? AND l.event_id = (SELECT max(event_id) FROM race_table)",
                        {name})
            ->field("n")
            .integerValue();
    };
    EXPECT_EQ(laps("Ann"), 24);
    EXPECT_EQ(laps("Ben"), 24);
    w.raceClock()->setManualTicks(false);
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

// Two racers of one name and code, "Bob" with the key "b": racer 2 races while the other is
// disabled. Whatever the director does to them on the racer page during the practice race, the
// race holds each racer once and stores its laps under the racer who drove them.
TEST_F(RacerManagementTest, RacersOfOneNameAndCodeEditedDuringAPracticeRaceAreStoredOnceEach)
{
    using Edit = std::function<void()>;
    const auto selectRacer = [this](int racerId) { clickListRow(list(), rowOfRacer(racerId), 1); };

    const struct
    {
        const char* name;
        Edit edit;
        /// The laps stored for each racer, as "racer id: lap numbers".
        QStringList stored;
    } cases[] = {
        {"the racing one renamed and saved",
         [&] {
             selectRacer(2);
             page().nameField()->selectAll();
             QTest::keyClicks(page().nameField(), "Rob");
             click(page().saveButton());
         },
         {"2: 1,2,3,4,5"}},
        {"the racing one deleted",
         [&] {
             selectRacer(2);
             s_program->notes.answers = {true};
             click(page().deleteButton());
         },
         // A deleted racer's later passings count for nobody; its laps so far are stored.
         {"2: 1,2"}},
        {"the racing one deleted, the other copied",
         [&] {
             selectRacer(2);
             s_program->notes.answers = {true};
             click(page().deleteButton());
             selectRacer(1);
             click(page().PushButton_ER_Copy());
         },
         // The copy takes the code and races on as a racer of its own.
         {"2: 1,2", "3: 1,2"}},
        {"the racing one disabled by its box",
         [&] { clickEnabledBoxOfRow(rowOfRacer(2)); },
         // Its later passings count for nobody.
         {"2: 1,2"}},
    };

    const QString make = G_Preferences->hardwareType;
    G_Preferences->hardwareType = QStringLiteral("Keyboard");
    mainWindow& w = window();
    w.raceClock()->setManualTicks(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run("DELETE FROM race_table; DELETE FROM summary_table; DELETE FROM laps_table; DELETE FROM laps_backup_table;"
            "DELETE FROM racer_table;");
        racers().clear();
        s_program->addRacer(1, "Bob", "b")->Enabled = false;
        run("UPDATE racer_table SET enabled = 0 WHERE racer_id = 1;");
        s_program->addRacer(2, "Bob", "b");
        page().populateRacerList();

        startPracticeRace();
        ASSERT_TRUE(s_program->race.M_RaceActive);

        // Racer 2 joins and drives two laps, the edit follows, then three more passings.
        showRacerPage();
        for (int key = 0; key < 3; ++key) {
            QTest::keyClick(&w, Qt::Key_B);
        }
        c.edit();
        QApplication::processEvents();
        showRacerPage();
        for (int key = 0; key < 3; ++key) {
            QTest::keyClick(&w, Qt::Key_B);
        }
        stopRace();
        ASSERT_FALSE(s_program->race.M_RaceActive);

        QStringList stored;
        const auto summary = G_Database->sqlSelect(
            "SELECT s.racer_id, (SELECT group_concat(lap_number, ',') FROM (SELECT lap_number FROM laps_table l"
            " WHERE l.racer_id = s.racer_id AND l.event_id = s.event_id ORDER BY lap_number)) AS laps"
            " FROM summary_table s ORDER BY s.racer_id, s.id");
        for (; summary && !summary->eof(); summary->moveNext()) {
            stored.append(summary->field("racer_id").stringValue() + ": " + summary->field("laps").stringValue());
        }
        EXPECT_EQ(stored, c.stored);
        const auto laps = G_Database->sqlSelect(
            "SELECT (SELECT count(*) FROM laps_table) AS laps, (SELECT count(*) FROM laps_backup_table) AS backup,"
            " (SELECT count(DISTINCT racer_id) FROM laps_table WHERE racer_id NOT IN"
            " (SELECT racer_id FROM summary_table)) AS orphans");
        EXPECT_EQ(laps->field("laps").integerValue(), laps->field("backup").integerValue());
        EXPECT_EQ(laps->field("orphans").integerValue(), 0) << "laps without their racer's result";
        EXPECT_TRUE(notices().isEmpty()) << notices().join("|").toStdString();
    }
    G_Preferences->hardwareType = make;
    w.raceClock()->setManualTicks(false);
}

// A racer deleted while it leads a practice race keeps its laps so far, and its place in the
// stored race is ranked with the others: no two racers share a place. The racers behind it are
// measured to it while it leads.
TEST_F(RacerManagementTest, ARacerDeletedWhileLeadingAPracticeRaceIsRankedWithTheOthers)
{
    const QString make = G_Preferences->hardwareType;
    G_Preferences->hardwareType = QStringLiteral("Keyboard");
    run("DELETE FROM race_table; DELETE FROM summary_table; DELETE FROM laps_table; DELETE FROM laps_backup_table;"
        "DELETE FROM racer_table;");
    racers().clear();
    s_program->addRacer(1, "Ann", "a");
    s_program->addRacer(2, "Ben", "b");
    page().populateRacerList();

    FakeClock clock;
    mainWindow& w = window();
    w.raceClock()->setManualTicks(true);
    startPracticeRace();
    ASSERT_TRUE(s_program->race.M_RaceActive);
    // A key ten seconds after the last, with the race clock's tick in between.
    const auto keyLater = [&](Qt::Key key) {
        clock.advanceSeconds(10);
        w.raceClock()->raceTimer_Action();
        QTest::keyClick(&w, key);
    };

    // Ben leads with three laps to Ann's one, is deleted, and Ann drives on past him.
    showRacerPage();
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_B, Qt::Key_A, Qt::Key_B, Qt::Key_B}) {
        keyLater(key);
    }
    clickListRow(list(), rowOfRacer(2), 1);
    s_program->notes.answers = {true};
    click(page().deleteButton());
    QApplication::processEvents();
    showRacerPage();
    for (int lap = 0; lap < 4; ++lap) {
        keyLater(Qt::Key_A);
    }
    stopRace();
    ASSERT_FALSE(s_program->race.M_RaceActive);

    QStringList ranks;
    const auto summary = G_Database->sqlSelect("SELECT racer_id, rank FROM summary_table ORDER BY rank, racer_id");
    for (; summary && !summary->eof(); summary->moveNext()) {
        ranks.append(summary->field("racer_id").stringValue() + ": " + summary->field("rank").stringValue());
    }
    EXPECT_EQ(ranks, (QStringList{"1: 1", "2: 2"}));

    // Ann's laps end at 40, 70, 80, 90 and 100 s, Ben's at 30, 50 and 60 s. Behind by a lap, the
    // gap is Ben's laps from Ann's on plus Ann's time since her lap.
    QStringList annLaps;
    const auto laps = G_Database->sqlSelect(
        "SELECT lap_number, lap_place, lag_time FROM laps_table WHERE racer_id = 1 ORDER BY lap_number");
    for (; laps && !laps->eof(); laps->moveNext()) {
        annLaps.append(laps->field("lap_number").stringValue() + ": " + laps->field("lap_place").stringValue() + " " +
                       laps->field("lag_time").stringValue());
    }
    EXPECT_EQ(annLaps, (QStringList{"1: 2 10", "2: 2 30", "3: 2 20", "4: 1 0", "5: 1 0"}));
    G_Preferences->hardwareType = make;
    w.raceClock()->setManualTicks(false);
}

TEST_F(RacerManagementTest, TypedMakesAndModelsAreAskedForAndAModelNeedsAStoredMake)
{
    ComboBox* make = page().makePopUpMenu();
    ComboBox* model = page().modelPopUpMenu();
    make->setCurrentText("Ferrari");
    model->setCurrentText("Testa");
    QTest::keyClick(model, Qt::Key_Return);
    EXPECT_EQ(notices(), QStringList{"Invalid Make"});
    EXPECT_TRUE(s_program->notes.questions.isEmpty()) << "nothing asked, nothing written";
    EXPECT_EQ(G_Database->sqlSelect("SELECT * FROM lu_model WHERE model = 'Testa'")->recordCount(), 0);

    s_program->notes.answers = {true};
    make->setFocus();
    make->setCurrentText("Ferrari");
    QTest::keyClick(make, Qt::Key_Return);
    EXPECT_EQ(s_program->notes.questions, QStringList{"Do you want to insert Ferrari into the database?"});
    EXPECT_EQ(make->itemText(0), "none");
    EXPECT_EQ(make->currentText(), "Ferrari");

    s_program->notes.answers = {true};
    model->setCurrentText("Testa'rossa");
    QTest::keyClick(model, Qt::Key_Return);
    EXPECT_EQ(G_Database->sqlSelect("SELECT * FROM lu_model WHERE model = 'Testa''rossa'")->recordCount(), 1);
    EXPECT_EQ(model->currentText(), "Testa'rossa");
    G_Database->sqlExecute(
        "DELETE FROM lu_make WHERE make = 'Ferrari'; DELETE FROM lu_model WHERE model = 'Testa''rossa';");
    G_Database->commit();
}

TEST_F(RacerManagementTest, ASaveKeepsStoredValuesThatTheListsDoNotHold)
{
    createAndSave("Ann", "A1");
    createAndSave("Ben", "B2");
    // As an imported racer file leaves them: none of these are in the lookup lists.
    G_Database->sqlExecute("UPDATE racer_table SET make = 'Zonda Custom', model = 'R-1', scale = '1/7', "
                           "motor = 'Homebuilt' WHERE name = 'Ann';");
    G_Database->commit();
    list().setListIndex(rowOf("Ben"));
    list().setListIndex(rowOf("Ann"));
    EXPECT_EQ(page().makePopUpMenu()->currentText(), "Zonda Custom");
    EXPECT_EQ(page().modelPopUpMenu()->currentText(), "R-1");
    window().PagePanel1()->setValue(mainWindow::kEditRacersPage);
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    saveShot(window(), "edit-racers-unlisted-make.png");
    window().hide();

    page().EditField_ER_Email()->setText("ann@club.example");
    click(page().saveButton());
    EXPECT_EQ(count("name = 'Ann' AND email = 'ann@club.example' AND make = 'Zonda Custom' AND model = 'R-1' "
                    "AND scale = '1/7' AND motor = 'Homebuilt'"),
              1);
    click(page().saveButton());
    EXPECT_EQ(count("name = 'Ann' AND make = 'Zonda Custom' AND scale = '1/7'"), 1) << "a second save too";

    // A make typed without Return is saved, shown again, and kept by the next save.
    page().makePopUpMenu()->setCurrentText("Typed Make");
    click(page().saveButton());
    list().setListIndex(rowOf("Ben"));
    list().setListIndex(rowOf("Ann"));
    EXPECT_EQ(page().makePopUpMenu()->currentText(), "Typed Make");
    page().nameField()->setText("Ann B");
    click(page().saveButton());
    EXPECT_EQ(count("name = 'Ann B' AND make = 'Typed Make' AND motor = 'Homebuilt'"), 1);
    EXPECT_TRUE(notices().isEmpty()) << notices().join("|").toStdString();
}

// A LapZ lap counter on a real serial line, opened by the start-up from the stored port: a
// passing read during the scan Scan UID starts brings a known code's racer into the form and
// selects its row; an unknown code, or any code while the form's code reads "none", only goes
// into the code field.
TEST_F(RacerManagementTest, AScannedCodeFillsTheFormOrShowsItsRacer)
{
    PtyPair line;
    ASSERT_TRUE(line.isReady()) << line.errorText().toStdString();
    createAndSave("Ann", "A1");
    createAndSave("Ben", "B2");
    const QString make = G_Preferences->hardwareType;
    G_Preferences->hardwareType = "LapZ";
    G_Preferences->write("hardwareType", "LapZ");
    G_Preferences->write("comPort", line.driverPath());
    delete mainWindow::openInstance();
    ASSERT_TRUE(window().SerialLapCounters1()->isOpen());
    showPage();
    QLineEdit& code = *page().uidField()->lineEdit();

    const struct
    {
        const char* typedCode; ///< typed into the code field before the scan; none: left as shown
        QByteArray frame;
        const char* name;
        const char* code;
    } scans[] = {
        {nullptr, "#xA1000100$", "Ann", "A1"},
        {nullptr, "#xC3000200$", "Ann", "C3"},
        {"none", "#xB2000300$", "Ann", "B2"},
    };

    clickListRow(list(), rowOf("Ben"), 1);
    ASSERT_EQ(page().nameField()->text(), "Ben");
    for (const auto& scan : scans) {
        SCOPED_TRACE(scan.frame.toStdString());
        if (scan.typedCode) {
            QTest::keyClick(&code, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(&code, scan.typedCode);
        }
        click(page().scanForUIDButton());
        ASSERT_TRUE(window().lapInput()->editorScanActive());
        ASSERT_TRUE(line.writeDevice(scan.frame));
        ASSERT_TRUE(PtyPair::waitFor([&] { return !window().lapInput()->editorScanActive(); }));
        EXPECT_EQ(page().nameField()->text(), scan.name);
        EXPECT_EQ(page().uidField()->currentText(), scan.code);
        EXPECT_EQ(list().cell(list().listIndex(), 1), scan.name);
    }

    G_Preferences->hardwareType = make;
    G_Preferences->write("hardwareType", make);
    G_Preferences->write("comPort", "none");
    delete mainWindow::openInstance(); // closes the port before the line goes
}

TEST_F(RacerManagementTest, TheExchangeFileButtonsExportAndImportAndTheEngineFollows)
{
    createAndSave("Ann", "A1");
    createAndSave("Smith, Bob", "B2");
    ScriptedFileDialogs dialogs;
    const QString file = s_program->folder.filePath("racers.txt");
    dialogs.answers = {file};
    click(window().generalConfigPage()->PushButton_GC_RacerExport());
    ASSERT_EQ(notices().size(), 1);
    EXPECT_TRUE(notices()[0].contains("Smith, Bob"));
    EXPECT_TRUE(dialogs.suggested[0].contains("_racecars_"));

    // Ann gets a new code in the file; a bad last line ends the import, yet all follows.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    text.replace("Ann,A1", "Cid,C3");
    text += "broken line\n";
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    notices().clear();
    dialogs.answers = {file};
    click(window().generalConfigPage()->PushButton_GC_RacerImport());
    const QString badLine = "Error importing, check file for valid format\n\nLine 2 does not hold 14 fields.";
    EXPECT_EQ(notices(), QStringList{badLine});
    EXPECT_GE(rowOf("Cid"), 0) << "the list is refreshed";
    EXPECT_EQ(racers().size(), 3) << "the engine is rebuilt";

    // The same file again: the racer it holds is named, in the one message of the file.
    notices().clear();
    dialogs.answers = {file};
    click(window().generalConfigPage()->PushButton_GC_RacerImport());
    EXPECT_EQ(notices(), QStringList{"Error, duplicate racer import attempted (1):\nCid (C3)\n\n" + badLine});
    EXPECT_EQ(racers().size(), 3);
}

TEST_F(RacerManagementTest, TheMakeAndModelEditorKeepsTheFormsMakeBoxInStep)
{
    createAndSave("Ann", "A1");
    run("UPDATE racer_table SET make = 'Lamborghini', model = 'Diablo' WHERE name = 'Ann';");
    createAndSave("Ben", "B2");
    showPage();
    clickListRow(list(), rowOf("Ann"), 1);
    ComboBox& make = *page().makePopUpMenu();
    ComboBox& model = *page().modelPopUpMenu();
    ASSERT_EQ(make.currentText(), "Lamborghini");
    ASSERT_EQ(model.currentText(), "Diablo");

    QTest::mouseClick(window().generalConfigPage()->PushButton_EditMakeModel(), Qt::LeftButton);
    QWidget* editor = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == "racersMakeWindow") {
            editor = top;
        }
    }
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    auto* field = editor->findChild<QLineEdit*>("EditField_Make");
    auto* insert = editor->findChild<QPushButton*>("PushButton_InsertMake");
    const auto formShows = [&] { return make.currentText() + '/' + model.currentText(); };

    // Insert with an empty field still refills the lists; then a make that sorts first.
    QTest::mouseClick(insert, Qt::LeftButton);
    EXPECT_EQ(formShows(), "Lamborghini/Diablo");
    for (const char* name : {"Alfa", "Zonda"}) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, name);
        QTest::mouseClick(insert, Qt::LeftButton);
        EXPECT_EQ(formShows(), "Lamborghini/Diablo") << name;
    }
    EXPECT_EQ(make.rowTexts().mid(0, 2), QStringList({"", "Alfa"}))
        << "the form's list holds its empty row and the stored makes";
    saveShot(*editor, "make-model-editor.png");
    auto* deleteList = editor->findChild<QComboBox*>("PopupMenu_DeleteMake");
    ASSERT_TRUE(chooseWithMouse(*deleteList, "Zonda"));
    QTest::mouseClick(editor->findChild<QPushButton*>("PushButton_DeleteMake"), Qt::LeftButton);
    EXPECT_LT(make.findText("Zonda"), 0);
    EXPECT_EQ(formShows(), "Lamborghini/Diablo");
    editor->close();

    click(page().saveButton());
    EXPECT_EQ(storedMakeAndModel("Ann"), "Lamborghini/Diablo");
    EXPECT_TRUE(notices().isEmpty()) << notices().join("|").toStdString();
}

// The editor's make pop-up is refilled when it gets the focus, also the focus its own popup gives
// back as it closes; the make chosen there stays chosen, and the model goes under it.
TEST_F(RacerManagementTest, AModelIsInsertedUnderTheMakeChosenInTheEditorWithTheMouseOrTheKeys)
{
    run("INSERT INTO lu_make(make) VALUES ('Ferrari'), ('Alfa');");
    showPage();
    QWidget& editor = openMakeEditor();
    auto& make = *editor.findChild<PopupMenu*>("PopupMenu_Make");
    auto& model = *editor.findChild<QLineEdit*>("EditField_Model");
    auto& insertModel = *editor.findChild<QPushButton*>("PushButton_InsertModel");
    const auto modelsOf = [](const QString& name) {
        QStringList models;
        auto set = G_Database->sqlSelect(
            "SELECT model FROM lu_model JOIN lu_make ON make_id = fk_make_id WHERE make = ? ORDER BY model_id", {name});
        for (; set && !set->eof(); set->moveNext()) {
            models.append(set->field("model").stringValue());
        }
        return models;
    };

    ASSERT_TRUE(chooseWithMouse(make, "Ferrari"));
    QApplication::processEvents(); // the refill the focus asked for
    EXPECT_EQ(make.currentText(), "Ferrari");
    QTest::mouseClick(&model, Qt::LeftButton);
    QTest::keyClicks(&model, "F40");
    QTest::mouseClick(&insertModel, Qt::LeftButton);
    EXPECT_EQ(modelsOf("Ferrari"), QStringList{"F40"});
    EXPECT_EQ(editor.findChild<PopupMenu*>("PopupMenu_DeleteModel")->currentText(), "F40");

    // The keys: back from the model field to the make pop-up, F4, the arrows and Return; Tab
    // to Insert Model and Space.
    QTest::mouseClick(&model, Qt::LeftButton);
    QTest::keyClick(&model, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), &make);
    ASSERT_TRUE(chooseWithKeys(make, "Alfa"));
    QApplication::processEvents();
    EXPECT_EQ(make.currentText(), "Alfa");
    // The offscreen platform gives the window no activation back when the popup closes.
    QApplication::setActiveWindow(&editor);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &model);
    QTest::keyClicks(&model, "Giulia");
    QTest::keyClick(&model, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &insertModel);
    QTest::keyClick(&insertModel, Qt::Key_Space);
    EXPECT_EQ(modelsOf("Alfa"), QStringList{"Giulia"});
    EXPECT_EQ(modelsOf("Ferrari"), QStringList{"F40"});

    // A make stored by another editor shows on the next focus; the chosen make stays.
    run("INSERT INTO lu_make(make) VALUES ('Bugatti');");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), &make);
    QApplication::processEvents();
    EXPECT_GE(make.findText("Bugatti"), 0);
    EXPECT_EQ(make.currentText(), "Alfa");
    EXPECT_TRUE(notices().isEmpty()) << notices().join("|").toStdString();
}

// Once the editor has refilled the form's make box, a racer without a make shows none (not the
// first make): left alone it stays without one, a make chosen is saved.
TEST_F(RacerManagementTest, ARacerWithoutAMakeShowsNoneAfterTheEditorRefilledTheMakeBox)
{
    createAndSave("Ann", "A1");
    createAndSave("Ben", "B2");
    showPage();
    QWidget& editor = openMakeEditor();
    QTest::mouseClick(editor.findChild<QLineEdit*>("EditField_Make"), Qt::LeftButton);
    QTest::keyClicks(editor.findChild<QLineEdit*>("EditField_Make"), "Alfa");
    QTest::mouseClick(editor.findChild<QPushButton*>("PushButton_InsertMake"), Qt::LeftButton);
    editor.close();
    QApplication::setActiveWindow(&window());

    clickListRow(list(), rowOf("Ann"), 1);
    ComboBox& make = *page().makePopUpMenu();
    ASSERT_EQ(make.currentText(), "") << "no make, for a racer without one";
    saveShot(window(), "racer-without-make-after-the-editor.png");
    click(page().saveButton());
    EXPECT_EQ(storedMakeAndModel("Ann"), "/") << "a box the user left alone keeps the stored value";

    ASSERT_TRUE(chooseWithMouse(make, "Alfa"));
    click(page().saveButton());
    EXPECT_EQ(storedMakeAndModel("Ann"), "Alfa/");
    clickListRow(list(), rowOf("Ben"), 1);
    clickListRow(list(), rowOf("Ann"), 1);
    EXPECT_EQ(make.currentText(), "Alfa");
    EXPECT_EQ(storedMakeAndModel("Ben"), "/");
    EXPECT_TRUE(notices().isEmpty()) << notices().join("|").toStdString();
}

} // namespace

TEST_F(EditRacersPageTest, ANewWindowShowsTheRacerFormAsTheStoredSettingsSay)
{
    const struct
    {
        const char* make;
        const char* email;
        bool scanButton;
        bool progress;
    } cases[] = {
        {"Keyboard", "0", false, false},
        {"CoreSpeedway", "*", true, false}, // a tag reader scans with one request
        {"Kyosho IC", "0", true, true},
    };

    for (const auto& c : cases) {
        delete mainWindow::openInstance();
        G_Preferences->hardwareType = QString::fromLatin1(c.make);
        G_Preferences->write("editRacersEmail", QString::fromLatin1(c.email));
        EditRacersPage& page = *window().editRacersPage();
        const bool emailShown = QLatin1String(c.email) != QLatin1String("0");
        EXPECT_EQ(page.EditField_ER_Email()->isHidden(), !emailShown) << c.make;
        EXPECT_EQ(page.StaticText_ER_Email()->isHidden(), !emailShown) << c.make;
        EXPECT_EQ(page.RacerListBox()->columnWidths().split(',').value(9), emailShown ? "*" : "0") << c.make;
        EXPECT_EQ(page.scanForUIDButton()->isHidden(), !c.scanButton) << c.make;
        EXPECT_EQ(page.editRacerScanProgressBar()->isHidden(), !c.progress) << c.make;
    }
}
