/*
 * Drives GeneralConfigPage through its pop-ups, text fields, lists and buttons, and checks what
 * reaches G_Preferences, the signals the page emits, the program's notices and the serial devices
 * the main window holds. Most tests first write the settings they depend on, then either build a
 * lone page with openedPage or show the fixture's window, act on it with QTest mouse and key
 * clicks, and finally write the settings back to "none" ports and the kept hardware make. Port
 * tests use PtyPair objects for device paths that really open. Deleting the open window instance
 * makes the next window() read the stored ports afresh, and it also closes the window's ports
 * before the pairs are destroyed.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>
#include <vector>

#include "PtyPair.h"
#include "WindowFixture.h"
#include "hardware/DLPIOR4.h"
#include "hardware/LapCounterMakes.h"
#include "hardware/SerialLapCounters.h"
#include "race/raceObject.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/GeneralConfigPage.h"

namespace {

// Returns every row text in row order, empty rows included, so a whole pop-up can be compared in
// one EXPECT_EQ.
QStringList itemsOf(const PopupMenu& popup)
{
    QStringList items;
    for (int i = 0; i < popup.count(); ++i) {
        items.append(popup.itemText(i));
    }
    return items;
}

// Port names in the order QSerialPortInfo lists them; the port pop-ups are expected to begin with
// exactly these rows.
QStringList systemPorts()
{
    QStringList names;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        names.append(port.portName());
    }
    return names;
}

} // namespace

// Adds page construction to WindowFixture's shared program, preferences and window; m_look is the
// theme handed to each page openedPage builds.
class GeneralConfigPageTest : public WindowFixture
{
protected:
    /// A page as the window leaves it once opened: built, Open handlers run, windowOpened set.
    std::unique_ptr<GeneralConfigPage> openedPage()
    {
        // The page takes the fixture's race, preferences and database, so whatever a test writes
        // to G_Preferences before this call decides what the Open handlers put in the controls.
        auto page = std::make_unique<GeneralConfigPage>(s_program->race, *G_Preferences, m_look, G_Database);
        page->resize(1024, 677);
        // Controls are laid out from the origin (0, 91); 91 plus the page height of 677 gives 768,
        // the full height of a 1024×768 window.
        page->buildControls(QPoint(0, 91));
        page->runOpenHandlers();
        // Set after the handlers have run; SettingsAreWrittenOnlyOnceTheWindowHasOpened clears it
        // again to check that edits are not stored while it is false.
        page->windowOpened = true;
        return page;
    }

    // Lives as long as the fixture, which outlives every page built from it.
    theme m_look;
};

TEST_F(GeneralConfigPageTest, PortsKnownByPathAppearInThePortPopups)
{
    // One path is stored before the page opens and the other is typed in later, so each pop-up can
    // be checked against both a known and a new path.
    PtyPair stored;
    PtyPair typed;
    ASSERT_TRUE(stored.isReady()) << stored.errorText().toStdString();
    ASSERT_TRUE(typed.isReady()) << typed.errorText().toStdString();
    G_Preferences->write("comPort", stored.driverPath());
    // "none" and "None" match no row, which leaves only the primary pop-up with a stored path to
    // choose.
    G_Preferences->write("secondaryComPort", "none");
    G_Preferences->relayPort = QStringLiteral("None");

    auto page = openedPage();
    PopupMenu* popups[] = {
        page->selectDevicePopUpMenu(), page->secondarySelectDevicePopUpMenu(), page->PopUpMenu_GC_RelayBoard()};
    for (PopupMenu* popup : popups) {
        // Each of the three pop-ups gets the same rows: the system ports, then the stored pty
        // path, then one blank row that stands for no device.
        EXPECT_EQ(itemsOf(*popup), (systemPorts() + QStringList{stored.driverPath(), QString()}))
            << "the system's ports, the stored pty, one empty row: " << popup->objectName().toStdString();
    }
    EXPECT_EQ(page->selectDevicePopUpMenu()->currentText(), stored.driverPath()) << "the stored port is chosen";
    // A listIndex of -1 means no row is chosen.
    EXPECT_EQ(page->secondarySelectDevicePopUpMenu()->listIndex(), -1);
    EXPECT_EQ(page->PopUpMenu_GC_RelayBoard()->listIndex(), -1) << "\"None\" matches no row";

    // A path typed into one pop-up is offered by that pop-up.
    QLineEdit* relayText = page->PopUpMenu_GC_RelayBoard()->lineEdit();
    ASSERT_NE(relayText, nullptr);
    relayText->clear();
    QTest::keyClicks(relayText, typed.driverPath());
    // Return commits the typed path; without it the path is only edit text and is not added as a
    // row.
    QTest::keyClick(relayText, Qt::Key_Return);
    EXPECT_TRUE(itemsOf(*page->PopUpMenu_GC_RelayBoard()).contains(typed.driverPath()));
    EXPECT_EQ(itemsOf(*page->PopUpMenu_GC_RelayBoard()).last(), QString()) << "the empty row stays last";
    EXPECT_EQ(page->PopUpMenu_GC_RelayBoard()->currentText(), typed.driverPath());
    // The current row must be the one holding the typed path, not merely the edit text.
    EXPECT_EQ(page->PopUpMenu_GC_RelayBoard()->listIndex(),
              itemsOf(*page->PopUpMenu_GC_RelayBoard()).indexOf(typed.driverPath()));
    EXPECT_EQ(page->selectDevicePopUpMenu()->currentText(), stored.driverPath()) << "the others keep their choice";
    EXPECT_EQ(page->secondarySelectDevicePopUpMenu()->listIndex(), -1);

    // Saving opens only what exists.
    QSignalSpy saves(page.get(), &GeneralConfigPage::portSaveRequested);
    // Cleared so that only the notice raised by the next Save is compared.
    s_program->notes.notices.clear();
    page->PopUpMenu_GC_RelayBoard()->setEditText(QStringLiteral("/no/such/port"));
    QTest::mouseClick(page->PushButton_GC_RelaySave(), Qt::LeftButton);
    // A path that does not exist raises exactly one could-not-open notice, emits no
    // portSaveRequested, and is not added to the other pop-ups.
    EXPECT_EQ(s_program->notes.notices, QStringList{Translations::t_couldnotopen()});
    EXPECT_TRUE(saves.isEmpty());
    EXPECT_FALSE(itemsOf(*page->selectDevicePopUpMenu()).contains("/no/such/port"));

    // The typed path is chosen by row this time, so saving is checked from a chosen row as well as
    // from typed text.
    page->PopUpMenu_GC_RelayBoard()->setListIndex(page->PopUpMenu_GC_RelayBoard()->findText(typed.driverPath()));
    QTest::mouseClick(page->PushButton_GC_RelaySave(), Qt::LeftButton);
    ASSERT_EQ(saves.size(), 1);
    // The signal carries the Port first and the path second.
    EXPECT_EQ(saves[0].at(0).value<GeneralConfigPage::Port>(), GeneralConfigPage::Port::RelayBoard);
    EXPECT_EQ(saves[0].at(1).toString(), typed.driverPath());

    // openButton is the primary's Save; it sends the stored path even though that pop-up was never
    // touched.
    QTest::mouseClick(page->openButton(), Qt::LeftButton);
    ASSERT_EQ(saves.size(), 2);
    EXPECT_EQ(saves[1].at(0).value<GeneralConfigPage::Port>(), GeneralConfigPage::Port::LapCounter);
    EXPECT_EQ(saves[1].at(1).toString(), stored.driverPath());
    // Only comPort was changed away from "none" in this test.
    G_Preferences->write("comPort", "none");
}

// Each port's Save button in the window: the path typed into its pop-up is opened, stored, and
// "Connection Established" shows.
TEST_F(GeneralConfigPageTest, ASavedPortIsOpenedStoredAndAnnounced)
{
    PtyPair lapCounter;
    PtyPair second;
    PtyPair relays;
    // One pair per port, so none of the three saves has to give way to another.
    for (const PtyPair* pty : {&lapCounter, &second, &relays}) {
        ASSERT_TRUE(pty->isReady()) << pty->errorText().toStdString();
    }
    const QString keptMake = G_Preferences->hardwareType;
    // The make is set both in the live field and in storage, because the fresh window below reads
    // the stored value.
    G_Preferences->hardwareType = QStringLiteral("LapZ");
    G_Preferences->write("hardwareType", G_Preferences->hardwareType);
    for (const char* key : {"comPort", "secondaryComPort", "relayPort"}) {
        G_Preferences->write(key, "none");
    }
    G_Preferences->relayPort = QStringLiteral("none");
    // window() below must hand back a window created after these writes.
    delete mainWindow::openInstance(); // a window that reads these settings
    mainWindow& w = window();
    GeneralConfigPage& page = *w.generalConfigPage();
    w.PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // Each row pairs a port's pop-up and Save button with its pty, its settings key and two
    // lambdas that read the device the window holds for that port.
    const struct
    {
        PopupMenu* popup;
        QPushButton* save;
        const PtyPair& pty;
        const char* setting;
        // The lambdas capture w by reference, so they are valid only while this window lives.
        std::function<bool()> opened;
        std::function<QString()> openedName;
    } ports[] = {
        {page.selectDevicePopUpMenu(),
         page.openButton(),
         lapCounter,
         "comPort",
         [&] { return w.SerialLapCounters1()->isOpen(); },
         [&] { return w.SerialLapCounters1()->portName(); }},
        {page.secondarySelectDevicePopUpMenu(),
         page.secondaryOpenButton(),
         second,
         "secondaryComPort",
         [&] { return w.SerialLapCounters2()->isOpen(); },
         [&] { return w.SerialLapCounters2()->portName(); }},
        {page.PopUpMenu_GC_RelayBoard(),
         page.PushButton_GC_RelaySave(),
         relays,
         "relayPort",
         [&] { return w.relayBoard()->isOpen(); },
         [&] { return w.relayBoard()->portName(); }},
    };

    for (const auto& port : ports) {
        SCOPED_TRACE(port.setting);
        // timedNotices gets the "Connection Established" message and notices would get the
        // could-not-open text; both are cleared so each port is judged on its own.
        auto& shown = s_program->notes.timedNotices;
        shown.clear();
        s_program->notes.notices.clear();
        QLineEdit& typed = *port.popup->lineEdit();
        QTest::mouseClick(&typed, Qt::LeftButton);
        // Ctrl+A selects any text already in the field, so the typed path replaces it instead of
        // being appended.
        QTest::keyClick(&typed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&typed, port.pty.driverPath());
        // Save is clicked without Return, so it is the edit text rather than a chosen row that
        // gets opened.
        QTest::mouseClick(port.save, Qt::LeftButton);
        EXPECT_TRUE(port.opened());
        EXPECT_EQ(port.openedName(), port.pty.driverPath());
        // The setting is read back from storage, not from a live field.
        EXPECT_EQ(G_Preferences->readS(port.setting), port.pty.driverPath());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->message, "Connection Established");
        EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();
    }
    // Reads from the pty what the window wrote to the relay board's port after opening it; four
    // bytes are asked for.
    EXPECT_EQ(relays.readDevice(4), QByteArray("QWE4")) << "the relay board is set to rest";

    for (const char* key : {"comPort", "secondaryComPort", "relayPort"}) {
        G_Preferences->write(key, "none");
    }
    G_Preferences->relayPort = QStringLiteral("none");
    G_Preferences->hardwareType = keptMake;
    G_Preferences->write("hardwareType", keptMake);
    // Left for last so the window's ports close while the three pairs still exist.
    delete mainWindow::openInstance(); // closes the ports before the lines go
}

// A path typed into one port pop-up goes into that pop-up alone: the other two pop-ups and their
// Save buttons stay as they were.
TEST_F(GeneralConfigPageTest, APathTypedIntoOnePortPopupChangesOnlyThatPopup)
{
    PtyPair typed;
    ASSERT_TRUE(typed.isReady()) << typed.errorText().toStdString();
    G_Preferences->write("comPort", "none");
    G_Preferences->write("secondaryComPort", "none");
    G_Preferences->write("relayPort", "none");
    // relayPort is written both to storage and to the live field, because the window can read
    // either one.
    G_Preferences->relayPort = QStringLiteral("none");
    delete mainWindow::openInstance(); // a window that reads these settings
    mainWindow& w = window();
    GeneralConfigPage& page = *w.generalConfigPage();
    w.PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    using Port = GeneralConfigPage::Port;
    // The loop indexes this array with int(port), so the rows follow the Port order LapCounter,
    // SecondLapCounter, RelayBoard.
    const std::pair<PopupMenu*, QPushButton*> rows[] = {
        {page.selectDevicePopUpMenu(), page.openButton()},
        {page.secondarySelectDevicePopUpMenu(), page.secondaryOpenButton()},
        {page.PopUpMenu_GC_RelayBoard(), page.PushButton_GC_RelaySave()},
    };
    // Snapshot of a row as one comparable string, e.g. rows "A" and a blank with nothing chosen
    // and Save disabled give "A| row -1 text '' save off".
    const auto shown = [&](int row) {
        const auto& [popup, save] = rows[row];
        return itemsOf(*popup).join('|') + QStringLiteral(" row %1 text '%2' save %3")
                                               .arg(popup->listIndex())
                                               .arg(popup->currentText())
                                               .arg(save->isEnabled() ? "on" : "off");
    };
    // Each pass types the same path into the next pop-up. before is taken again at the start of
    // every pass, so the paths left in earlier pop-ups are part of the snapshot and only the
    // pop-ups not typed into are compared.
    for (const Port port : {Port::LapCounter, Port::SecondLapCounter, Port::RelayBoard}) {
        const int typedInto = int(port);
        QStringList before;
        for (int row = 0; row < 3; ++row) {
            before.append(shown(row));
        }
        PopupMenu& popup = *rows[typedInto].first;
        QTest::mouseClick(popup.lineEdit(), Qt::LeftButton);
        QTest::keyClick(popup.lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(popup.lineEdit(), typed.driverPath());
        QTest::keyClick(popup.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(popup.currentText(), typed.driverPath()) << typedInto;
        EXPECT_EQ(popup.listIndex(), itemsOf(popup).indexOf(typed.driverPath())) << "the typed row is chosen";
        EXPECT_EQ(itemsOf(popup).last(), QString()) << "the empty row stays last";
        // Typing the path and pressing Return must be enough to enable that pop-up's own Save
        // button.
        EXPECT_TRUE(rows[typedInto].second->isEnabled()) << "its own Save button offers the typed port";
        for (int row = 0; row < 3; ++row) {
            if (row != typedInto) {
                EXPECT_EQ(shown(row), before[row]) << "typed into " << typedInto << ", row " << row;
            }
        }
    }
    // The fixture's window is shared, so the start page is shown again and the window hidden for
    // later tests.
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(GeneralConfigPageTest, AStoredPortSharedWithTheLapCounterLeavesTheRelayBoard)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << pty.errorText().toStdString();
    // All three ports are given the same path, so the page has to settle which port keeps it.
    G_Preferences->write("comPort", pty.driverPath());
    G_Preferences->write("secondaryComPort", pty.driverPath());
    G_Preferences->relayPort = pty.driverPath();
    auto page = openedPage();
    EXPECT_EQ(page->selectDevicePopUpMenu()->currentText(), pty.driverPath());
    // The secondary gives way to the primary: no row is chosen.
    EXPECT_EQ(page->secondarySelectDevicePopUpMenu()->listIndex(), -1);
    // The relay board gives way as well, and its live setting is emptied.
    EXPECT_EQ(G_Preferences->relayPort, QString());
    // The test checks only that the path has left storage, not what takes its place.
    EXPECT_NE(G_Preferences->readS("relayPort"), pty.driverPath()) << "the stored relay port is emptied";
    // The blank row is the one chosen, which means no relay board.
    EXPECT_EQ(page->PopUpMenu_GC_RelayBoard()->currentText(), QString()) << "the empty row: no relay board";
    // Every port setting is reset because all three were pointed at this pty.
    G_Preferences->write("comPort", "none");
    G_Preferences->write("secondaryComPort", "none");
    G_Preferences->write("relayPort", "none");
    G_Preferences->relayPort = QStringLiteral("none");
}

// The window reopens the stored ports as it starts, and the hardware pop-ups show the rows that
// came back: a port that gave way to another, or did not open, shows no row (the relay board's
// cleared setting the blank row). A TI reader's row stays even when its port does not open.
TEST_F(GeneralConfigPageTest, PortPopupsShowThePortsReopenedAtStartUp)
{
    PtyPair first;
    PtyPair second;
    PtyPair board;
    for (const PtyPair* pty : {&first, &second, &board}) {
        ASSERT_TRUE(pty->isReady()) << pty->errorText().toStdString();
    }
    QTemporaryDir dir;
    // An empty regular file: a path that exists but does not open as a port.
    const QString notATty = dir.filePath(QStringLiteral("not-a-port"));
    QFile file(notATty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString a = first.driverPath();
    const QString b = second.driverPath();
    const QString r = board.driverPath();

    // One start-up scenario: the make and three stored paths, then the rows, stored secondary,
    // live relay setting and notices expected once the window exists.
    struct Case
    {
        const char* name;
        const char* make;
        QString primary;
        QString secondary;
        QString relay;
        std::optional<QString> rows[3]; // primary, secondary, relay; none: no row
        // What the secondaryComPort setting must hold after start-up, e.g. "none" once it has
        // given way to the primary.
        QString storedSecondary;
        // Expected value of the live relayPort field, e.g. "" once the board has given way to the
        // secondary.
        QString relaySetting;
        QStringList notices;
    };

    // Expected notice text, e.g. the could-not-open text, a space, then the file's full path.
    const QString couldNot = Translations::t_couldnotopen() + QLatin1Char(' ') + notATty;
    // Case 2 shares a between primary and secondary, so the secondary gets no row and is stored as
    // "none". Case 3 shares b with the relay, so the relay shows the blank row and its setting is
    // "". Cases 4 and 5 differ only in the make: with Keyboard the failing primary loses its row,
    // with CoreSpeedway it keeps it, and both raise the notice.
    const std::vector<Case> cases{
        {"all three open", "Keyboard", a, b, r, {a, b, r}, b, r, {}},
        {"the secondary gives way to the primary", "Keyboard", a, a, r, {a, {}, r}, "none", r, {}},
        {"the relay board gives way to the secondary", "Keyboard", a, b, b, {a, b, QString()}, b, "", {}},
        {"a primary that does not open", "Keyboard", notATty, b, r, {{}, b, r}, b, r, {couldNot}},
        {"a TI reader's port that does not open", "CoreSpeedway", notATty, b, r, {notATty, b, r}, b, r, {couldNot}},
    };
    const QString keptMake = G_Preferences->hardwareType;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's window and closes its ports, so window() below starts from
        // this case's settings.
        delete mainWindow::openInstance();
        G_Preferences->hardwareType = QString::fromLatin1(c.make);
        G_Preferences->write("hardwareType", G_Preferences->hardwareType);
        G_Preferences->write("comPort", c.primary);
        G_Preferences->write("secondaryComPort", c.secondary);
        G_Preferences->write("relayPort", c.relay);
        G_Preferences->relayPort = c.relay;
        s_program->notes.notices.clear();

        // The pop-ups are checked without showing the window, so what they hold comes from
        // start-up alone.
        GeneralConfigPage& page = *window().generalConfigPage();
        const PopupMenu* popups[] = {
            page.selectDevicePopUpMenu(), page.secondarySelectDevicePopUpMenu(), page.PopUpMenu_GC_RelayBoard()};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            if (c.rows[i]) {
                // ASSERT stops the case before itemText could be called with -1.
                ASSERT_GE(popups[i]->listIndex(), 0);
                EXPECT_EQ(popups[i]->itemText(popups[i]->listIndex()), *c.rows[i]);
            } else {
                EXPECT_EQ(popups[i]->listIndex(), -1) << popups[i]->currentText().toStdString();
            }
        }
        EXPECT_EQ(G_Preferences->readS("secondaryComPort"), c.storedSecondary);
        EXPECT_EQ(G_Preferences->relayPort, c.relaySetting);
        EXPECT_EQ(s_program->notes.notices, c.notices);
        // Only the first case, with all three ports open, is saved as a picture.
        if (&c == &cases.front()) {
            window().resize(1024, 768);
            window().PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
            window().show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
            saveShot(window(), "general-config-page-startup-ports.png");
            window().hide();
        }
    }
    // The ports close with the window, before their lines go.
    delete mainWindow::openInstance();
    // Clears the notices the failing cases raised, so later tests start without them.
    s_program->notes.notices.clear();
    G_Preferences->hardwareType = keptMake;
    G_Preferences->write("hardwareType", keptMake);
    G_Preferences->write("comPort", "none");
    G_Preferences->write("secondaryComPort", "none");
    G_Preferences->write("relayPort", "none");
    G_Preferences->relayPort = QStringLiteral("none");
}

namespace {

/// One key of a key case: a character (typed as itself) or a key with modifiers.
struct Stroke
{
    // Either an ASCII code below 0x80 or a Qt::Key value; Qt::Key_A through Key_Z equal their
    // upper-case ASCII codes, so Ctrl+A is sent as the character 'A' with Control.
    int key;
    Qt::KeyboardModifiers modifiers = {};
};

struct KeyCase
{
    const char* what;
    // Accessor called on the page inside the loop to find the field a case types into.
    TextField* (GeneralConfigPage::*field)() const;
    QString start;
    // Sent in order, one key click per stroke.
    std::vector<Stroke> strokes;
    QString expected;
};

} // namespace

TEST_F(GeneralConfigPageTest, KeyFiltersLetAllowedKeysEditingKeysAndShortcutsThrough)
{
    auto page = openedPage();
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));

    using P = GeneralConfigPage;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Filters by field: club name keeps letters, digits, space and '-'; server drops '@' and ',';
    // user name and from address take '@' but not ','; admin addresses take both; the password
    // takes any key; the port takes digits only. In "arrows", Left moves the caret before 'c' and
    // Up leaves it there, so 'x' gives "abxc".
    const KeyCase cases[] = {
        {"letter in club name", &P::EditField_GC_ClubName, "", {{'a'}, {'Z'}, {'7'}, {' '}, {'-'}}, "aZ7 -"},
        {"! in club name", &P::EditField_GC_ClubName, "", {{'!'}, {'/'}, {'@'}}, ""},
        {"@ , in server", &P::EditField_GC_EmailServer, "x", {{'@'}, {','}, {'.'}}, "x."},
        {"@ , in user name", &P::EditField_GC_EmailUsername, "", {{'@'}, {','}}, "@"},
        {"@ , in from address", &P::EditField_GC_EmailFrom, "", {{'@'}, {','}}, "@"},
        {"@ , in admin addresses", &P::EditField_GC_EmailAdmins, "", {{'@'}, {','}}, "@,"},
        {"any key in password", &P::EditField_GC_EmailPassword, "", {{'!'}, {'@'}, {','}}, "!@,"},
        {"port takes digits only", &P::EditField_GC_EmailPort, "", {{'2'}, {'x'}, {'5'}}, "25"},
        {"Home", &P::EditField_GC_ClubName, "abc", {{Qt::Key_Home}, {'x'}}, "xabc"},
        {"End", &P::EditField_GC_ClubName, "abc", {{Qt::Key_Home}, {Qt::Key_End}, {'x'}}, "abcx"},
        {"arrows", &P::EditField_GC_ClubName, "abc", {{Qt::Key_Left}, {Qt::Key_Up}, {'x'}}, "abxc"},
        {"backspace", &P::EditField_GC_ClubName, "abc", {{Qt::Key_Backspace}}, "ab"},
        {"forward delete", &P::EditField_GC_ClubName, "abc", {{Qt::Key_Home}, {Qt::Key_Delete}}, "bc"},
        {"function key", &P::EditField_GC_ClubName, "abc", {{Qt::Key_F5}, {'d'}}, "abcd"},
        {"select all", &P::EditField_GC_EmailServer, "abc", {{Qt::Key_A, ctrl}, {'q'}}, "q"},
        {"undo", &P::EditField_GC_EmailServer, "abc", {{'d'}, {Qt::Key_Z, ctrl}}, "abc"},
        {"copy and paste",
         &P::EditField_GC_EmailServer,
         "abc",
         {{Qt::Key_A, ctrl}, {Qt::Key_C, ctrl}, {Qt::Key_End}, {Qt::Key_V, ctrl}},
         "abcabc"},
        {"cut", &P::EditField_GC_EmailServer, "abc", {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}}, ""},
    };
    for (const KeyCase& c : cases) {
        // The field is taken afresh for each case, and setFocus gives it the key clicks that
        // follow.
        TextField* field = (page.get()->*c.field)();
        field->setText(c.start);
        field->setFocus();
        for (const Stroke& stroke : c.strokes) {
            // Character codes go through the char overload, which sends the key together with its
            // text; Key_Home and other non-character keys are far above 0x80 and are sent as plain
            // keys.
            if (stroke.key < 0x80) {
                QTest::keyClick(field, char(stroke.key), stroke.modifiers);
            } else {
                QTest::keyClick(field, Qt::Key(stroke.key), stroke.modifiers);
            }
        }
        EXPECT_EQ(field->text(), c.expected) << c.what;
    }

    // Pasted text passes the field's filter one character at a time.
    const std::pair<TextField* (P::*)() const, QString> pastes[] = {
        {&P::EditField_GC_EmailServer, "abcd"},
        {&P::EditField_GC_EmailUsername, "a@bcd"},
        {&P::EditField_GC_EmailAdmins, "a@b,cd"},
        {&P::EditField_GC_EmailPassword, "a@b,c!\td"},
    };
    // The clipboard holds "a@b,c!\td". The server keeps only the letters ("abcd"), the user name
    // also keeps '@', the admin list keeps '@' and ',', and the password keeps everything, the tab
    // included.
    for (const auto& [accessor, expected] : pastes) {
        TextField* field = (page.get()->*accessor)();
        QApplication::clipboard()->setText(QStringLiteral("a@b,c!\td"));
        field->clear();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, ctrl);
        EXPECT_EQ(field->text(), expected) << field->objectName().toStdString() << " Ctrl+V";
        field->clear();
        // Shift+Insert is a second paste shortcut and must go through the same filter as Ctrl+V.
        QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(field->text(), expected) << field->objectName().toStdString() << " Shift+Insert";
    }

    // Tab leaves the field for the next in the designed order.
    page->EditField_GC_EmailServer()->setFocus();
    // Tab must move focus from the server field to the port field.
    QTest::keyClick(page->EditField_GC_EmailServer(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page->EditField_GC_EmailPort());
}

TEST_F(GeneralConfigPageTest, GroupBoxesStandAtTheirTwoHeights)
{
    mainWindow& w = window();
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    GeneralConfigPage& page = *w.generalConfigPage();
    const QList<GroupBox*> upper = {
        page.GroupBox_GC_Clubs(), page.GroupBox_GC_GeneralSettings(), page.GroupBox_GC_GUI()};
    // The upper row of boxes is checked against tops.first and the lower row against tops.second.
    const QList<GroupBox*> lower = {page.GroupBox_GC_Hardware(), page.GroupBox_GC_Database(), page.GroupBox_GC_Email()};
    auto top = [&](QWidget* control) { return control->mapTo(&w, QPoint(0, 0)).y(); };

    // Resized while another page shows: the page places its boxes when it comes to the front.
    w.resize(1024, 599);
    w.PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
    // Windows under 600 pixels high put the boxes at 92 and 330; 600 and taller put them at 100
    // and 350. The list goes up and down again, so the layout must switch back both ways.
    const std::pair<int, std::pair<int, int>> heights[] = {
        {599, {92, 330}},
        {400, {92, 330}},
        {600, {100, 350}},
        {768, {100, 350}},
        {900, {100, 350}},
        {500, {92, 330}},
        {768, {100, 350}},
    };
    for (const auto& [height, tops] : heights) {
        w.resize(1024, height);
        for (GroupBox* box : upper) {
            EXPECT_EQ(top(box), tops.first) << height << " " << box->objectName().toStdString();
            // Box heights stay 238 and 250 at every window height; only their tops move.
            EXPECT_EQ(box->height(), 238);
        }
        for (GroupBox* box : lower) {
            EXPECT_EQ(top(box), tops.second) << height << " " << box->objectName().toStdString();
            EXPECT_EQ(box->height(), 250);
        }
        // The contents ride with their box, the locked ones too.
        EXPECT_EQ(top(page.PushButton_GC_EmailTest()), tops.second + 565 - 350) << height;
        EXPECT_EQ(top(page.Listbox_GC_EditRacerFields()), tops.first + 134 - 100) << height;
        EXPECT_EQ(top(page.EditField_GC_ClubName()), tops.first + 159 - 100) << height;
    }
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(GeneralConfigPageTest, SettingsAreWrittenOnlyOnceTheWindowHasOpened)
{
    auto page = openedPage();
    // Turned off to act as the page does before the window has opened.
    page->windowOpened = false;
    QSignalSpy spacing(page.get(), &GeneralConfigPage::rowSpacingChanged);
    const int stored = G_Preferences->readI("rowSpacing");
    page->PopupMenu_GC_rowSpacing()->setCurrentText("5");
    page->EditField_GC_ClubName()->setText("Not Yet");
    EXPECT_EQ(G_Preferences->readI("rowSpacing"), stored);
    EXPECT_NE(G_Preferences->readS("clubName"), "Not Yet");
    // Neither edit reaches storage, and no rowSpacing signal is emitted.
    EXPECT_TRUE(spacing.isEmpty());

    page->windowOpened = true;
    // Negative spacing is accepted, stored, copied into the live field and emitted exactly once.
    page->PopupMenu_GC_rowSpacing()->setCurrentText("-3");
    EXPECT_EQ(G_Preferences->readI("rowSpacing"), -3);
    EXPECT_EQ(G_Preferences->rowSpacing, -3);
    ASSERT_EQ(spacing.size(), 1);
    EXPECT_EQ(spacing[0].at(0).toInt(), -3);

    // Email reports store the row index as text, while the close prompt stores the row's word,
    // e.g. row 2 is "Never".
    page->PopupMenu_GC_EmailReports()->setListIndex(2);
    EXPECT_EQ(G_Preferences->readS("emailRaceReports"), "2");
    page->PopupMenu1_GC_ClosePrompt()->setListIndex(2);
    EXPECT_EQ(G_Preferences->readS("closePrompt"), "Never");
    // Column 1 of row 3 is the check box for the class field; checking it stores "*".
    page->Listbox_GC_EditRacerFields()->topLevelItem(3)->setCheckState(1, Qt::Checked);
    EXPECT_EQ(G_Preferences->readS("editRacersClass"), "*");

    // Every setting this test changed is put back.
    G_Preferences->write("rowSpacing", stored);
    G_Preferences->rowSpacing = stored;
    G_Preferences->write("closePrompt", "When Racing");
    G_Preferences->write("emailRaceReports", "0");
}

// The racer form and list follow the switches at once, not at the next start.
TEST_F(GeneralConfigPageTest, TheRacerFormFollowsTheFieldAndColourSwitchesAtOnce)
{
    mainWindow& w = window();
    GeneralConfigPage& settings = *w.generalConfigPage();
    EditRacersPage& racers = *w.editRacersPage();
    Listbox& fields = *settings.Listbox_GC_EditRacerFields();

    // Each case pairs a row of the field list with its settings key and the racer page's label and
    // control for that field.
    const struct
    {
        int row;
        const char* key;
        QWidget* label;
        QWidget* control;
    } cases[] = {
        {0, "editRacersEmail", racers.StaticText_ER_Email(), racers.EditField_ER_Email()},
        {3, "editRacersClass", racers.StaticText_ER_Class(), racers.classPopUpMenu()},
        {7, "editRacersCrystal", racers.StaticText_ER_Crystal(), racers.PopUpMenu_ER_Crystal()},
    };

    for (const auto& c : cases) {
        const QString stored = G_Preferences->readS(QLatin1String(c.key));
        // Shown, hidden, then shown again, so both directions are checked and the loop ends with
        // the field shown.
        for (const bool shown : {true, false, true}) {
            fields.topLevelItem(c.row)->setCheckState(1, shown ? Qt::Checked : Qt::Unchecked);
            // "*" is stored for a shown field and "0" for a hidden one.
            EXPECT_EQ(G_Preferences->readS(QLatin1String(c.key)), shown ? "*" : "0") << c.key;
            EXPECT_EQ(c.label->isHidden(), !shown) << c.key;
            EXPECT_EQ(c.control->isHidden(), !shown) << c.key;
        }
        // Any stored value other than "0" counts as shown when the row is restored.
        fields.topLevelItem(c.row)->setCheckState(1, stored == "0" ? Qt::Unchecked : Qt::Checked);
    }

    CheckBox& colours = *settings.CheckBox_GC_RacerColors();
    const bool coloursBefore = colours.isChecked();
    for (const bool shown : {true, false}) {
        colours.setChecked(shown);
        EXPECT_EQ(racers.Rectangle_ER_Color()->isHidden(), !shown);
        // columnWidths is a comma-separated list; the colour column is "*" while shown and "0"
        // while hidden.
        const QStringList widths = racers.RacerListBox()->columnWidths().split(',');
        ASSERT_GT(widths.size(), EditRacersPage::kColorColumn);
        EXPECT_EQ(widths[EditRacersPage::kColorColumn], shown ? "*" : "0") << "the list's colour column";
    }
    // Puts the check box back to the state it had before the test.
    colours.setChecked(coloursBefore);
}

TEST_F(GeneralConfigPageTest, TheAutomaticAccuracyFollowsTheChosenMake)
{
    G_Preferences->hardwareType = QStringLiteral("Keyboard");
    auto page = openedPage();
    ASSERT_EQ(page->PopupMenu1_GC_HWType()->currentText(), "Keyboard");
    ASSERT_EQ(page->PopupMenu_GC_HWAccuracy()->listIndex(), 0);
    // Two decimals, so the switch to the new make can be seen to change the format.
    G_Preferences->lapTimeFormat = QStringLiteral("0.00");

    // The accuracy shows automatic already: the new make's thousandths still apply.
    page->PopupMenu1_GC_HWType()->setCurrentText("AMBrc");
    EXPECT_EQ(G_Preferences->hardwareType, "AMBrc");
    EXPECT_EQ(G_Preferences->readS("hardwareType"), "AMBrc");
    EXPECT_EQ(G_Preferences->lapTimeFormat, "0.000");

    // Row 1 forces hundredths and stores 1 as the lap time setting.
    page->PopupMenu_GC_HWAccuracy()->setListIndex(1);
    EXPECT_EQ(G_Preferences->lapTimeFormat, "0.00");
    EXPECT_EQ(G_Preferences->readI("lapTimeSetting"), 1);

    // Choosing this make puts the accuracy back to row 0 and stores 0, and the format is "0.00".
    page->PopupMenu1_GC_HWType()->setCurrentText("Kyosho IC");
    EXPECT_EQ(page->PopupMenu_GC_HWAccuracy()->listIndex(), 0);
    EXPECT_EQ(G_Preferences->readI("lapTimeSetting"), 0);
    EXPECT_EQ(G_Preferences->lapTimeFormat, "0.00");

    G_Preferences->write("hardwareType", "Keyboard");
    G_Preferences->hardwareType = QStringLiteral("Keyboard");

    // The page offers exactly the makes the program knows, in their order.
    QStringList offered;
    for (int row = 0; row < page->PopupMenu1_GC_HWType()->count(); ++row) {
        offered << page->PopupMenu1_GC_HWType()->itemText(row);
    }
    // Compares the whole ordered list, so no extra, missing or reordered make passes.
    EXPECT_EQ(offered, LapCounterMake::offeredNames());
}

TEST_F(GeneralConfigPageTest, EachSlotIsNamedInItsOwnColour)
{
    const QVector<QColor> kept = G_Preferences->slotColors;
    // Pure red and pure blue, so exact pixel matches can tell the two rows apart.
    G_Preferences->slotColors[0] = QColor(255, 0, 0);
    G_Preferences->slotColors[1] = QColor(0, 0, 255);
    auto page = openedPage();
    Listbox& slotList = *page->Listbox_GC_SlotColors();
    // One row per slot, named from Slot1 to Slot50.
    ASSERT_EQ(slotList.rowCount(), 50);
    EXPECT_EQ(slotList.heading(0), Translations::t_slotcolors());
    EXPECT_EQ(slotList.cell(0, 0), Translations::t_slot() + "1");
    EXPECT_EQ(slotList.cell(49, 0), Translations::t_slot() + "50");
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // Grabbed after the page is exposed, so the rows have been painted.
    const QImage shot = slotList.viewport()->grab().toImage();
    // Counts the pixels inside the rectangle that exactly equal the colour.
    auto count = [&](const QRect& cell, const QColor& color) {
        int found = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                found += shot.pixelColor(x, y) == color;
            }
        }
        return found;
    };
    const QRect first = slotList.visualItemRect(slotList.topLevelItem(0));
    const QRect second = slotList.visualItemRect(slotList.topLevelItem(1));
    // More than 20 exact pixels count as the row's text being drawn in that colour; the first row
    // must contain no blue at all.
    EXPECT_GT(count(first, QColor(255, 0, 0)), 20);
    EXPECT_EQ(count(first, QColor(0, 0, 255)), 0);
    EXPECT_GT(count(second, QColor(0, 0, 255)), 20);
    // Restores all the slot colours, including the two changed here.
    G_Preferences->slotColors = kept;
}
