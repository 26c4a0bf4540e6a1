/*
 * Drives the club events page with real mouse and key input, checking the layout, the event
 * editor's create, load, edit and delete, the class tree's classes, rounds, heats, mains and
 * racers, the racer picker and the race profile list, each against the stored rows. The fixture's
 * program notes record every prompt and notice and answer prompts from promptAnswers, so a click
 * that opens a prompt finishes without a person. A modal picker is answered by queueing a step
 * with whenModalShows before the click that opens it. Tree rows are read only after the event loop
 * has turned, because folders fill on that turn.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <functional>

#include "WindowFixture.h"
#include "events/eventManager.h"
#include "race/raceObject.h"
#include "themes/theme.h"
#include "ui/main/ClubEventsPage.h"
#include "ui/main/selectRacersWindow.h"

class ClubEventsPageTest : public WindowFixture
{
};

TEST_F(ClubEventsPageTest, BothContainersReceiveTheEventManagerWhenTheyOpen)
{
    // The page is built on its own, outside the main window. Its two containers get the manager
    // pointer only when the open handlers run, not when setEventManager is called.
    theme look;
    eventManager manager;
    ClubEventsPage page(s_program->race, *G_Preferences, look);
    page.buildControls(QPoint(0, 91));
    EXPECT_EQ(page.eventEditControl1()->bmEventManager, nullptr) << "not before they open";
    EXPECT_EQ(page.emControlTree1()->bmEventManager, nullptr);
    page.setEventManager(&manager);
    page.runOpenHandlers();
    EXPECT_EQ(page.eventEditControl1()->bmEventManager, &manager);
    EXPECT_EQ(page.emControlTree1()->bmEventManager, &manager);
}

TEST_F(ClubEventsPageTest, TheTreeGrowsWithTheWindowAndTheEditorStays)
{
    mainWindow& w = window();
    w.PagePanel1()->setValue(mainWindow::kClubEventsPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ClubEventsPage& page = *w.clubEventsPage();
    // placed maps a control's top-left corner into window coordinates. At 1200x900 the tree ends
    // 20 pixels from the right and bottom edges (395 + 785 + 20 = 1200, 124 + 756 + 20 = 900), and
    // at 1024x768 it keeps those margins, while the editor keeps its place and size.
    auto placed = [&](QWidget* control) { return QRect(control->mapTo(&w, QPoint(0, 0)), control->size()); };
    w.resize(1200, 900);
    EXPECT_EQ(placed(page.emControlTree1()), QRect(395, 124, 785, 756));
    EXPECT_EQ(placed(page.eventEditControl1()), QRect(20, 107, 358, 413));
    w.resize(1024, 768);
    EXPECT_EQ(placed(page.emControlTree1()), QRect(395, 124, 609, 624));
    saveShot(w, "club-events-page.png");
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

namespace {

/// Runs `step` on the next modal window once it shows (a prompt or a picker), so the test can
/// answer it with real input while the action that opened it waits.
void whenModalShows(std::function<void(QWidget&)> step)
{
    // The timer has no parent and deletes itself with deleteLater once it fires. It is stopped
    // before step runs, so the nested event loops that step's clicks start cannot fire it again.
    // Because the connection's context is the timer, the lambda goes away with it.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        // activeModalWidget may report a window before it shows, so the step waits until it is
        // visible as well.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            step(*modal);
        }
    });
    poll->start(20);
}

void clickRow(QTreeWidget& list, QTreeWidgetItem* row, Qt::KeyboardModifiers keys = {})
{
    // Scrolling first keeps the row's rectangle inside the viewport, so the click lands on its
    // centre.
    list.scrollToItem(row);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, keys, list.visualItemRect(row).center());
}

QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& text)
{
    // Returns the first child whose first column matches exactly, or nullptr when none does.
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == text) {
            return parent->child(i);
        }
    }
    return nullptr;
}

QStringList childTexts(QTreeWidgetItem* parent)
{
    QStringList texts;
    // A null parent gives an empty list instead of a crash.
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        texts.append(parent->child(i)->text(0));
    }
    return texts;
}

/// Picks the racers of these names in the picker with control-clicks and presses OK.
void pickRacers(const QStringList& names)
{
    // Column 1 of the picker's list holds the racer name. Control-clicks add each match to the
    // selection, and OK then closes the picker. Call this before the click that opens the picker.
    whenModalShows([names](QWidget& modal) {
        auto* list = modal.findChild<Listbox*>(QStringLiteral("RacerListBox"));
        for (int row = 0; list && row < list->rowCount(); ++row) {
            if (names.contains(list->cell(row, 1))) {
                clickRow(*list, list->topLevelItem(row), Qt::ControlModifier);
            }
        }
        QTest::mouseClick(modal.findChild<QWidget*>(QStringLiteral("PushButton_OK")), Qt::LeftButton);
    });
}

int countRows(const QString& sql, const QVariantList& values = {})
{
    auto rs = G_Database->sqlSelect(sql, values);
    // Gives the first column of the first row, where idxField counts from 1, or -1 when the query
    // fails or finds no row.
    return rs && !rs->eof() ? rs->idxField(1).integerValue() : -1;
}

QStringList rowsOf(const QComboBox& box)
{
    QStringList rows;
    for (int row = 0; row < box.count(); ++row) {
        rows.append(box.itemText(row));
    }
    return rows;
}

/// Opens the event box's list with a click on its arrow and clicks the row of exactly that text.
void chooseRow(QComboBox& box, const QString& text)
{
    // The click lands 6 pixels in from the right edge at half the height, where the box's arrow
    // is, so the list opens instead of the text being edited.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 6, box.height() / 2));
    QAbstractItemView* view = box.view();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, 2000)) << "the list did not open";
    // The row index is looked up by its exact text in the box's rows, so one of two names that
    // differ only in case is never taken for the other.
    const int row = rowsOf(box).indexOf(text);
    ASSERT_GE(row, 0) << text.toStdString() << " is not listed";
    // The open list takes no release for a moment after it shows, as a click held too long.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    // Waiting for the list to close confirms the click chose the row.
    ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isVisible(); }, 2000)) << "the list did not close";
}

/// Types the name into the event box, replacing its text.
void typeEventName(eventEditControl& editor, const QString& name)
{
    // Selecting and deleting first empties the box, so the typed name replaces any text already
    // there.
    QLineEdit* line = editor.PopupMenu_EM_Events()->lineEdit();
    QTest::mouseClick(line, Qt::LeftButton);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, name);
}

int storedRounds(const QString& eventName)
{
    // countRows returns the first column, so this is the event's stored qRounds, or -1 when no
    // event has that name.
    return countRows(QStringLiteral("SELECT qRounds FROM event_table WHERE name = ?"), {eventName});
}

} // namespace

TEST_F(ClubEventsPageTest, ADirectorBuildsAnEventReloadsItAfterARestartAndDeletesIt)
{
    // Three visible, enabled racers with two-letter uids, plus one hidden racer, committed so the
    // page's reads see them.
    for (const char* racer : {"Ann Quill", "Bo Reyes", "Cy Tann"}) {
        G_Database->sqlExecute(QStringLiteral("INSERT INTO racer_table (name, uid, enabled, hidden) VALUES (?,?,1,0);"),
                               {QString::fromLatin1(racer), QString::fromLatin1(racer).left(2)});
    }
    G_Database->sqlExecute(QStringLiteral("INSERT INTO racer_table (name, uid, enabled, hidden) VALUES ('Hidden',"
                                          "'H',1,1);"));
    G_Database->commit();

    mainWindow* w = &window();
    w->PagePanel1()->setValue(mainWindow::kClubEventsPage);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->resize(1024, 768);
    ClubEventsPage* page = w->clubEventsPage();
    eventEditControl* editor = page->eventEditControl1();
    eventControlTree* tree = page->emControlTree1();
    EXPECT_TRUE(page->buildProblems().isEmpty() && editor->buildProblems().isEmpty() && tree->buildProblems().isEmpty())
        << editor->buildProblems().join("; ").toStdString() << tree->buildProblems().join("; ").toStdString();
    // Add Class stays disabled until an event is current.
    EXPECT_FALSE(tree->PushButton1()->isEnabled()) << "no class before an event is current";

    // Create: the new event becomes the current one.
    QLineEdit* name = editor->PopupMenu_EM_Events()->lineEdit();
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClicks(name, "Club Night's Cup");
    // The name contains an apostrophe. Create makes it the current event, with a positive id and
    // the first row of the box.
    QTest::mouseClick(editor->PushButton_EM_CreateEvent(), Qt::LeftButton);
    eventManager& manager = *w->bmEventManager();
    EXPECT_EQ(manager.name, "Club Night's Cup");
    EXPECT_GT(manager.eventID, 0);
    EXPECT_EQ(editor->PopupMenu_EM_Events()->findText("Club Night's Cup"), 0);

    // Two qualifier rounds per class, saved at once.
    QTest::mouseClick(editor->BevelButton_EM_qRoundsAdd(), Qt::LeftButton);
    EXPECT_EQ(editor->EditField_EM_qRounds()->text(), "2");
    EXPECT_EQ(manager.qRounds, 2);
    // An emptied bump-ups field shows 0 rather than staying blank.
    editor->EditField_EM_mBumpUps()->selectAll();
    QTest::keyClick(editor->EditField_EM_mBumpUps(), Qt::Key_Backspace);
    EXPECT_EQ(editor->EditField_EM_mBumpUps()->text(), "0") << "an emptied bump-ups field reads 0";

    // A class through the prompt: it shows at once, with its two rounds.
    ASSERT_TRUE(tree->PushButton1()->isEnabled());
    EXPECT_EQ(tree->PushButton1()->text(), "Add Class");
    EXPECT_FALSE(tree->PushButton2()->isEnabled()) << "deleting a class does nothing yet";
    // Cancelled, nothing is added; the program's prompt asks for a name, input required.
    s_program->notes.prompts.clear();
    QTest::mouseClick(tree->PushButton1(), Qt::LeftButton);
    Listbox& list = *tree->emListbox();
    EXPECT_EQ(list.topLevelItemCount(), 0);
    // The queued answer accepts the prompt with the name "Stock", and the class row shows at once.
    s_program->notes.promptAnswers = {{true, QStringLiteral("Stock")}};
    QTest::mouseClick(tree->PushButton1(), Qt::LeftButton);
    ASSERT_EQ(s_program->notes.prompts.size(), 2u);
    EXPECT_EQ(s_program->notes.prompts[1].title, "imatitle");
    EXPECT_EQ(s_program->notes.prompts[1].message, "imamessage");
    EXPECT_TRUE(s_program->notes.prompts[1].requireInput);
    ASSERT_EQ(list.topLevelItemCount(), 1);
    QTreeWidgetItem* stock = list.topLevelItem(0);
    EXPECT_EQ(stock->text(0), "Stock");

    // Opened with a double-click, closed with another, opened with the arrow key. A folder's rows
    // change once the tree has handled the click or key (the event loop's next turn).
    clickRow(list, stock);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(stock).center());
    EXPECT_TRUE(stock->isExpanded());
    QApplication::processEvents();
    // Opening the class folder fills three children on the next turn of the event loop.
    EXPECT_EQ(stock->childCount(), 3);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(stock).center());
    EXPECT_FALSE(stock->isExpanded());
    QApplication::processEvents();
    EXPECT_EQ(stock->childCount(), 0) << "a closed folder forgets its children";
    clickRow(list, stock);
    QTest::keyClick(&list, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(childTexts(stock), QStringList({"Registered Racers", "Heats", "Mains"}));
    QTreeWidgetItem* heats = childNamed(stock, "Heats");
    // Selecting Heats turns button 1 into Add Round. Adding one opens the folder with the class's
    // two rounds plus the new one.
    clickRow(list, heats);
    EXPECT_EQ(tree->PushButton1()->text(), "Add Round");
    QTest::mouseClick(tree->PushButton1(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(heats->isExpanded());
    EXPECT_EQ(heats->childCount(), 3) << "the two rounds of the class and the one added";

    // A heat under round 1 and two racers in it.
    QTreeWidgetItem* round1 = heats->child(0);
    // Selecting a round turns button 2 into Add Heat, and the new heat appears under round 1.
    clickRow(list, round1);
    EXPECT_EQ(tree->PushButton2()->text(), "Add Heat");
    EXPECT_FALSE(tree->PushButton1()->isEnabled()) << "sorting heats does nothing yet";
    QTest::mouseClick(tree->PushButton2(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(round1->childCount(), 1);
    QTreeWidgetItem* heat = round1->child(0);
    clickRow(list, heat);
    EXPECT_EQ(tree->PushButton1()->text(), "Add Racer");
    // The picker is modal and the click waits on it, so the answer is queued before the click.
    // Picking two racers opens the heat to show them.
    pickRacers({"Ann Quill", "Cy Tann"});
    QTest::mouseClick(tree->PushButton1(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(heat->isExpanded()) << "the picked racers show at once";
    EXPECT_EQ(childTexts(heat), QStringList({"Ann Quill", "Cy Tann"}));

    // A main with one racer, and a racer registered for the class.
    QTreeWidgetItem* mains = childNamed(stock, "Mains");
    // Selecting Mains turns button 2 into Add Main, and the first main added is named "A Main".
    clickRow(list, mains);
    EXPECT_EQ(tree->PushButton2()->text(), "Add Main");
    QTest::mouseClick(tree->PushButton2(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(childTexts(mains), QStringList({"A Main"}));
    // With a main selected, button 2 adds racers to it; with a heat selected, button 1 does.
    clickRow(list, mains->child(0));
    pickRacers({"Bo Reyes"});
    QTest::mouseClick(tree->PushButton2(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(childTexts(mains->child(0)), QStringList({"Bo Reyes"}));
    QTreeWidgetItem* registered = childNamed(stock, "Registered Racers");
    clickRow(list, registered);
    pickRacers({"Bo Reyes"});
    QTest::mouseClick(tree->PushButton1(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(childTexts(registered), QStringList({"Bo Reyes"}));
    // A second pick into the open Registered Racers folder is read back at once, with no turn of
    // the event loop, and keeps the first racer.
    clickRow(list, registered);
    pickRacers({"Cy Tann"});
    QTest::mouseClick(tree->PushButton1(), Qt::LeftButton);
    EXPECT_EQ(childTexts(registered), QStringList({"Bo Reyes", "Cy Tann"})) << "an open folder is fetched anew";

    // At the designed window size every name shows whole in the names column; the other four
    // columns share the rest.
    w->resize(1024, 768);
    QApplication::processEvents();
    const QFontMetrics metrics(list.font());
    // depth counts the item's levels, with a top-level item at 1. Each name, after one indentation
    // per level, must fit the names column.
    for (QTreeWidgetItemIterator it(&list); *it; ++it) {
        int depth = 1;
        for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) {
            ++depth;
        }
        EXPECT_GE(list.columnWidth(0) - depth * list.indentation(), metrics.horizontalAdvance((*it)->text(0)))
            << (*it)->text(0).toStdString();
    }
    // Columns 1 to 4 are within a pixel of each other, all five together fill the viewport
    // exactly, and the names column is never narrower than the others.
    int total = list.columnWidth(0);
    for (int c = 1; c < 5; ++c) {
        total += list.columnWidth(c);
        EXPECT_NEAR(list.columnWidth(c), list.columnWidth(1), 1) << "column " << c;
    }
    EXPECT_EQ(total, list.viewport()->width());
    EXPECT_GE(list.columnWidth(0), list.columnWidth(1));
    saveShot(*w, "club-events-tree.png");

    // A restart: a new window reads it all back from the database file.
    const int eventId = manager.eventID;
    delete w;
    w = &window();
    w->PagePanel1()->setValue(mainWindow::kClubEventsPage);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    editor = w->clubEventsPage()->eventEditControl1();
    tree = w->clubEventsPage()->emControlTree1();
    name = editor->PopupMenu_EM_Events()->lineEdit();
    // Typed in other letter case, the name loads the stored event and shows no error.
    s_program->notes.notices.clear();
    QTest::mouseClick(name, Qt::LeftButton);
    // Typing the name in another letter case loads the stored event under its stored spelling and
    // shows no notice.
    QTest::keyClicks(name, "CLUB night's cup");
    EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join("; ").toStdString();
    EXPECT_EQ(w->bmEventManager()->eventID, eventId);
    EXPECT_EQ(w->bmEventManager()->name, "Club Night's Cup");
    name->clear();
    // Retyping the exact name keeps the same event, and the field shows the stored qRounds of 2.
    QTest::keyClicks(name, "Club Night's Cup");
    EXPECT_EQ(w->bmEventManager()->eventID, eventId);
    EXPECT_EQ(editor->EditField_EM_qRounds()->text(), "2");
    Listbox& again = *tree->emListbox();
    ASSERT_EQ(again.topLevelItemCount(), 1);
    // open expands a folder and turns the event loop so its children are filled.
    const auto open = [](QTreeWidgetItem* folder) {
        folder->setExpanded(true);
        QApplication::processEvents();
    };
    open(again.topLevelItem(0));
    QTreeWidgetItem* heatsAgain = childNamed(again.topLevelItem(0), "Heats");
    open(heatsAgain);
    EXPECT_EQ(heatsAgain->childCount(), 3);
    open(heatsAgain->child(0));
    open(heatsAgain->child(0)->child(0));
    EXPECT_EQ(childTexts(heatsAgain->child(0)->child(0)), QStringList({"Ann Quill", "Cy Tann"}));
    open(heatsAgain->child(1));
    // Round 2 gets no heat because the heat was stored under round 1.
    EXPECT_EQ(heatsAgain->child(1)->childCount(), 0) << "the heat belongs to round 1 alone";

    // Delete: the event, its items and its racers go; the tree empties.
    s_program->notes.notices.clear();
    // Delete removes the event and every item of it. The box and the tree empty, the manager's id
    // goes to 0, and Add Class is disabled again.
    QTest::mouseClick(editor->PushButton_EM_DeleteEvent(), Qt::LeftButton);
    EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join("; ").toStdString();
    EXPECT_EQ(editor->PopupMenu_EM_Events()->count(), 0);
    EXPECT_EQ(again.topLevelItemCount(), 0);
    EXPECT_EQ(w->bmEventManager()->eventID, 0);
    EXPECT_FALSE(tree->PushButton1()->isEnabled());
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM event_table")), 0);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM event_items")), 0);

    w->PagePanel1()->setValue(mainWindow::kStartPage);
    w->hide();
}

TEST_F(ClubEventsPageTest, AClassTakesTheMostRoundsTheFieldAllows)
{
    mainWindow& w = window();
    w.PagePanel1()->setValue(mainWindow::kClubEventsPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    eventEditControl& editor = *w.clubEventsPage()->eventEditControl1();
    eventControlTree& tree = *w.clubEventsPage()->emControlTree1();
    typeEventName(editor, "Endurance Weekend");
    QTest::mouseClick(editor.PushButton_EM_CreateEvent(), Qt::LeftButton);
    TextField& rounds = *editor.EditField_EM_qRounds();
    rounds.setFocus();
    rounds.selectAll();
    // The field accepts only four of the five digits typed, and 9999 is saved as it is typed.
    QTest::keyClicks(&rounds, "99999");
    EXPECT_EQ(rounds.text(), "9999") << "the field takes four digits";
    EXPECT_EQ(storedRounds("Endurance Weekend"), 9999);

    s_program->notes.notices.clear();
    // Accepting the prompt adds class "Open", which must carry all 9999 qualifier rounds.
    s_program->notes.promptAnswers = {{true, QStringLiteral("Open")}};
    QTest::mouseClick(tree.PushButton1(), Qt::LeftButton);
    EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join("; ").toStdString();
    const int event = w.bmEventManager()->eventID;
    // The class row is found by its name, its parent and its type and value; its id is the parent
    // of the rounds counted next.
    const int open = countRows(QStringLiteral("SELECT id FROM event_items WHERE event_id = ? AND name = 'Open' AND "
                                              "parent_id = ? AND type = 10 AND value = 0"),
                               {event, event});
    ASSERT_GT(open, 0);
    // Rounds 1 to 9999, each once, named after its number, under the class.
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(DISTINCT value) FROM event_items WHERE event_id = ? AND "
                                       "parent_id = ? AND type = 20 AND status = 0 AND name = 'Round ' || value AND "
                                       "value BETWEEN 1 AND 9999"),
                        {event, open}),
              9999);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM event_items WHERE event_id = ?"), {event}), 10000);
    EXPECT_FALSE(G_Database->inTransaction());
    ASSERT_EQ(tree.emListbox()->topLevelItemCount(), 1);
    EXPECT_EQ(tree.emListbox()->topLevelItem(0)->text(0), "Open");

    QTest::mouseClick(editor.PushButton_EM_DeleteEvent(), Qt::LeftButton);
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(ClubEventsPageTest, TheEditorReportsWhatFailsAndCorrectsItsFields)
{
    mainWindow& w = window();
    eventEditControl& editor = *w.clubEventsPage()->eventEditControl1();
    s_program->notes.notices.clear();

    // A name the list still shows but the store no longer has.
    editor.PopupMenu_EM_Events()->addItem("Ghost Event");
    editor.PopupMenu_EM_Events()->setCurrentIndex(editor.PopupMenu_EM_Events()->count() - 1);
    EXPECT_EQ(s_program->notes.notices, QStringList({"Error loading Event"}));

    s_program->notes.notices.clear();
    // A name of only spaces makes Create and Delete each report their own error.
    editor.PopupMenu_EM_Events()->setEditText("   ");
    QTest::mouseClick(editor.PushButton_EM_CreateEvent(), Qt::LeftButton);
    QTest::mouseClick(editor.PushButton_EM_DeleteEvent(), Qt::LeftButton);
    EXPECT_EQ(s_program->notes.notices, QStringList({"Error creating event", "Error deleting event"}));

    // Field rules, before any event is loaded: the value reaches the manager, the save fails.
    struct Case
    {
        TextField* field;
        QString typed;
        QString shown;
        int stored;
        const int* value;
    };

    eventManager& m = *w.bmEventManager();
    // In order: 0 rounds shows and stores 1; empty rounds stays empty and keeps 1; 12 drivers
    // stores 12; bump-ups store 0 whether typed as 0 or emptied, and an emptied field shows 0.
    const Case cases[] = {
        {editor.EditField_EM_qRounds(), "0", "1", 1, &m.qRounds},
        {editor.EditField_EM_qRounds(), "", "", 1, &m.qRounds},
        {editor.EditField_EM_qNumOfDrivers(), "12", "12", 12, &m.qNumOfDrivers},
        {editor.EditField_EM_mBumpUps(), "0", "0", 0, &m.mBumpUps},
        {editor.EditField_EM_mBumpUps(), "", "0", 0, &m.mBumpUps},
    };
    for (const Case& c : cases) {
        c.field->setFocus();
        c.field->selectAll();
        // With the text selected, a backspace empties the field and typing replaces what was
        // there.
        if (c.typed.isEmpty()) {
            QTest::keyClick(c.field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(c.field, c.typed);
        }
        EXPECT_EQ(c.field->text(), c.shown) << c.field->objectName().toStdString() << " " << c.typed.toStdString();
        EXPECT_EQ(*c.value, c.stored) << c.field->objectName().toStdString() << " " << c.typed.toStdString();
    }
    editor.EditField_EM_qRounds()->setText("00");
    EXPECT_EQ(m.qRounds, 0) << "a number other than the text 0 is stored as it reads";
    EXPECT_TRUE(s_program->notes.notices.contains("Failed to save Event setting"));
    editor.EditField_EM_qRounds()->setText("1");
    // With 1 round, the minus button leaves the field at 1.
    QTest::mouseClick(editor.BevelButton_EM_qRoundsSubtract(), Qt::LeftButton);
    EXPECT_EQ(editor.EditField_EM_qRounds()->text(), "1") << "minus stops at 1";
}

TEST_F(ClubEventsPageTest, ThePickerReturnsOnlyWhatOkConfirms)
{
    // The racer is not enabled. It is committed so the picker's query can list it.
    G_Database->sqlExecute(QStringLiteral("INSERT INTO racer_table (name, uid, enabled, hidden, color) VALUES "
                                          "('Dee Ortiz','D',0,0,'184,184,184');"));
    G_Database->commit();
    {
        // The first picker lives in its own scope and is destroyed before the second. A row is
        // clicked and then Cancel pressed, and promptSelect still returns nothing.
        selectRacersWindow picker;
        whenModalShows([](QWidget& modal) {
            auto* list = modal.findChild<Listbox*>(QStringLiteral("RacerListBox"));
            clickRow(*list, list->topLevelItem(0));
            QTest::mouseClick(modal.findChild<QWidget*>(QStringLiteral("PushButton_Cancel")), Qt::LeftButton);
        });
        EXPECT_TRUE(picker.promptSelect(G_Database, G_Preferences).isEmpty()) << "Cancel returns nothing";
    }
    selectRacersWindow picker;
    // The answer is queued before promptSelect, which blocks in the picker's modal loop until OK
    // is pressed.
    pickRacers({"Dee Ortiz"});
    const EventItemList chosen = picker.promptSelect(G_Database, G_Preferences);
    ASSERT_EQ(chosen.size(), 1) << "a racer not enabled can be picked";
    // Each chosen item is a pair whose second member is the racer's name.
    EXPECT_EQ(chosen[0].second, "Dee Ortiz");
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    // At 1000x600 the racer list sits 20 pixels in from each side (960 = 1000 - 2 * 20) and 14
    // from the top, with both buttons on the row at y 560. kSize then restores the designed size.
    picker.resize(1000, 600);
    QApplication::processEvents();
    EXPECT_EQ(picker.selectRacersControl1()->geometry(), QRect(20, 14, 960, 534));
    EXPECT_EQ(picker.PushButton_OK()->pos(), QPoint(20, 560));
    EXPECT_EQ(picker.PushButton_Cancel()->pos(), QPoint(892, 560));
    picker.resize(selectRacersWindow::kSize);
    QApplication::processEvents();

    // Once a racer is chosen, no click empties the choice: not one below the rows, not a
    // control-click on the chosen row.
    Listbox& list = *picker.selectRacersControl1()->RacerListBox();
    ASSERT_GT(list.rowCount(), 0);
    QTreeWidgetItem* first = list.topLevelItem(0);
    clickRow(list, first);
    // A click below the last row and a control-click on the chosen row both leave the one row
    // selected.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, list.viewport()->height() - 5));
    clickRow(list, first, Qt::ControlModifier);
    EXPECT_EQ(list.selectedItems(), QList<QTreeWidgetItem*>({first}));

    // The stripes go on below the last racer, on every other empty row.
    const QRect last = list.visualItemRect(list.topLevelItem(list.rowCount() - 1));
    const QImage shot = list.viewport()->grab().toImage();
    const int firstEmptyRow = list.rowCount();
    const QPoint inEmpty[] = {QPoint(30, last.bottom() + last.height() / 2),
                              QPoint(30, last.bottom() + last.height() * 3 / 2)};
    const QColor stripe(237, 243, 254);
    EXPECT_EQ(shot.pixelColor(inEmpty[firstEmptyRow % 2]), stripe);
    EXPECT_NE(shot.pixelColor(inEmpty[(firstEmptyRow + 1) % 2]), stripe);
    saveShot(picker, "racer-picker.png");
    picker.close();
}

TEST_F(ClubEventsPageTest, APointerEnteringARaceProfileListFillsItAfreshWithNoRowChosen)
{
    // Two race profiles, committed so the manager can list them.
    G_Database->sqlExecute(
        QStringLiteral("INSERT INTO raceprofile_table (name) VALUES ('Club 5 min'),('Open 8 min');"));
    G_Database->commit();
    mainWindow& w = window();
    w.PagePanel1()->setValue(mainWindow::kClubEventsPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    eventEditControl& editor = *w.clubEventsPage()->eventEditControl1();
    eventManager& manager = *w.bmEventManager();
    QLineEdit* name = editor.PopupMenu_EM_Events()->lineEdit();
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClicks(name, "Profile Night");
    QTest::mouseClick(editor.PushButton_EM_CreateEvent(), Qt::LeftButton);
    ASSERT_GT(manager.eventID, 0);

    PopupMenu& profiles = *editor.PopupMenu_EM_qRaceProfile();
    // The enter event is sent straight to the box, as a pointer arriving at (5, 5).
    const auto enter = [&] {
        QEnterEvent entering(QPointF(5, 5), QPointF(5, 5), profiles.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&profiles, &entering);
    };
    enter();
    // The list may hold other stored profiles as well, so the two are checked with contains and
    // the count is compared to the whole list.
    const QStringList listed = manager.listProfiles();
    ASSERT_TRUE(listed.contains("Club 5 min") && listed.contains("Open 8 min"));
    EXPECT_EQ(profiles.count(), listed.size());
    profiles.setCurrentIndex(profiles.findText("Open 8 min"));
    EXPECT_EQ(manager.qRaceProfile, "Open 8 min") << "a choice is stored";
    // A second entry replaces the rows with the same list, leaves no row chosen and keeps the
    // stored choice. The rows follow listProfiles' order.
    enter();
    EXPECT_EQ(profiles.count(), listed.size()) << "the rows are replaced, not added to";
    EXPECT_EQ(profiles.currentIndex(), -1) << "the refill leaves no row chosen";
    EXPECT_EQ(manager.qRaceProfile, "Open 8 min") << "and stores nothing";
    for (int row = 0; row < profiles.count(); ++row) {
        EXPECT_EQ(profiles.itemText(row), listed[row]);
    }
    // The event and the two profiles are removed, and the removal committed.
    QTest::mouseClick(editor.PushButton_EM_DeleteEvent(), Qt::LeftButton);
    G_Database->sqlExecute(QStringLiteral("DELETE FROM raceprofile_table WHERE name IN ('Club 5 min','Open 8 min');"));
    G_Database->commit();
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

// An event name is one name whatever its letter case: Create refuses it, Delete finds it, and a
// delete that finds nothing says nothing and changes nothing on screen.
TEST_F(ClubEventsPageTest, AnEventNameIsOneNameWhateverItsLetterCase)
{
    mainWindow& w = window();
    w.PagePanel1()->setValue(mainWindow::kClubEventsPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    eventEditControl& editor = *w.clubEventsPage()->eventEditControl1();
    eventControlTree& tree = *w.clubEventsPage()->emControlTree1();
    eventManager& manager = *w.bmEventManager();
    auto& notes = s_program->notes;

    // A name differing only in case is refused with two notices in this order, leaving one row and
    // one list entry.
    typeEventName(editor, "Spring Cup");
    QTest::mouseClick(editor.PushButton_EM_CreateEvent(), Qt::LeftButton);
    notes.notices.clear();
    typeEventName(editor, "spring cup");
    QTest::mouseClick(editor.PushButton_EM_CreateEvent(), Qt::LeftButton);
    EXPECT_EQ(notes.notices, QStringList({"Error, duplicate name", "Error creating event"}));
    EXPECT_EQ(countRows("SELECT COUNT(*) FROM event_table"), 1);
    EXPECT_EQ(rowsOf(*editor.PopupMenu_EM_Events()), QStringList{"Spring Cup"});

    // Autumn Cup is loaded, with a class in the tree.
    typeEventName(editor, "Autumn Cup");
    QTest::mouseClick(editor.PushButton_EM_CreateEvent(), Qt::LeftButton);
    ASSERT_EQ(manager.name, "Autumn Cup");
    notes.promptAnswers = {{true, QStringLiteral("Stock")}};
    QTest::mouseClick(tree.PushButton1(), Qt::LeftButton);
    ASSERT_EQ(tree.emListbox()->topLevelItemCount(), 1);

    // A name no event has: nothing to delete, and nothing happens.
    notes.notices.clear();
    // Deleting a name no event has changes nothing: no notice, the same two rows, the typed text
    // kept, and Autumn Cup still loaded with its class.
    typeEventName(editor, "Winter Cup");
    QTest::mouseClick(editor.PushButton_EM_DeleteEvent(), Qt::LeftButton);
    EXPECT_EQ(notes.notices, QStringList());
    EXPECT_EQ(rowsOf(*editor.PopupMenu_EM_Events()), QStringList({"Autumn Cup", "Spring Cup"}));
    EXPECT_EQ(editor.PopupMenu_EM_Events()->currentText(), "Winter Cup");
    EXPECT_EQ(tree.emListbox()->topLevelItemCount(), 1);
    EXPECT_EQ(manager.name, "Autumn Cup");
    EXPECT_EQ(countRows("SELECT COUNT(*) FROM event_table"), 2);

    // Typed in other letter case, the loaded event is the one deleted.
    notes.notices.clear();
    // Deleting "autumn cup" removes the loaded Autumn Cup and all its items, empties the tree and
    // loads Spring Cup, the only event left.
    typeEventName(editor, "autumn cup");
    QTest::mouseClick(editor.PushButton_EM_DeleteEvent(), Qt::LeftButton);
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join("; ").toStdString();
    EXPECT_EQ(countRows("SELECT COUNT(*) FROM event_table WHERE name = 'Autumn Cup'"), 0);
    EXPECT_EQ(countRows("SELECT COUNT(*) FROM event_items"), 0);
    EXPECT_EQ(rowsOf(*editor.PopupMenu_EM_Events()), QStringList{"Spring Cup"});
    EXPECT_EQ(manager.name, "Spring Cup") << "the first event left is loaded";
    EXPECT_EQ(tree.emListbox()->topLevelItemCount(), 0);

    // The remaining event is removed before the page is left.
    typeEventName(editor, "Spring Cup");
    QTest::mouseClick(editor.PushButton_EM_DeleteEvent(), Qt::LeftButton);
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

// A database made before names were one name whatever their case may hold both; each is chosen,
// loaded, edited and deleted as itself.
TEST_F(ClubEventsPageTest, TwoStoredNamesDifferingOnlyInCaseStayApart)
{
    // Both rows are inserted with raw SQL, with qRounds 1 and 5, so each load can be told apart by
    // its field.
    run("INSERT INTO event_table (name, open, qSortingMethod, qNumOfDrivers, qRaceProfile, qRounds, "
        "mNumOfDrivers, mRaceProfile, mBumpUps) VALUES ('Spring Cup',1,0,8,'',1,8,'',0),"
        "('spring cup',1,0,8,'',5,8,'',0);");
    mainWindow& w = window();
    w.PagePanel1()->setValue(mainWindow::kClubEventsPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    eventEditControl& editor = *w.clubEventsPage()->eventEditControl1();
    eventManager& manager = *w.bmEventManager();
    ComboBox& box = *editor.PopupMenu_EM_Events();
    s_program->notes.notices.clear();

    // Each event is chosen by clicking its own row. The plus button then raises the rounds of the
    // loaded event only: 5 becomes 6 and the other stays at 1.
    chooseRow(box, "spring cup");
    EXPECT_EQ(manager.name, "spring cup");
    EXPECT_EQ(editor.EditField_EM_qRounds()->text(), "5");
    QTest::mouseClick(editor.BevelButton_EM_qRoundsAdd(), Qt::LeftButton);
    EXPECT_EQ(storedRounds("spring cup"), 6);
    EXPECT_EQ(storedRounds("Spring Cup"), 1);

    // Choosing the other spelling loads its own rounds, and its plus leaves the first event's 6
    // untouched.
    chooseRow(box, "Spring Cup");
    EXPECT_EQ(manager.name, "Spring Cup");
    EXPECT_EQ(editor.EditField_EM_qRounds()->text(), "1");
    QTest::mouseClick(editor.BevelButton_EM_qRoundsAdd(), Qt::LeftButton);
    EXPECT_EQ(storedRounds("Spring Cup"), 2);
    EXPECT_EQ(storedRounds("spring cup"), 6);

    chooseRow(box, "spring cup");
    EXPECT_EQ(manager.name, "spring cup");
    EXPECT_EQ(editor.EditField_EM_qRounds()->text(), "6");
    EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join("; ").toStdString();

    // Deleting one leaves the other listed, and it is loaded in its place.
    chooseRow(box, "Spring Cup");
    QTest::mouseClick(editor.PushButton_EM_DeleteEvent(), Qt::LeftButton);
    EXPECT_EQ(rowsOf(box), QStringList{"spring cup"});
    EXPECT_EQ(manager.name, "spring cup");
    EXPECT_EQ(storedRounds("spring cup"), 6);
    EXPECT_EQ(countRows("SELECT COUNT(*) FROM event_table"), 1);

    // The second delete removes the remaining event, emptying the table.
    QTest::mouseClick(editor.PushButton_EM_DeleteEvent(), Qt::LeftButton);
    EXPECT_EQ(countRows("SELECT COUNT(*) FROM event_table"), 0);
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}
