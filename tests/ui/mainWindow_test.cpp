/*
 * Tests the main window as start-up builds it. Each page's control table (ControlSpec rows) is
 * checked against the built widgets: accessors, placement, texts, settings, hidden state and focus
 * order. Further tests cover the single instance, the idle non-visual controls, edge locks on
 * resize, the start page links, the hover faces of the navigation strip, the race screen rows, row
 * presses in a live free-play race, and the RaceHost calls the engine makes. The helpers in the
 * anonymous namespaces read a table row's columns (texts, settings, events) and compare them with
 * the widgets. Tests that show the window, switch pages or fill rows undo that before they end.
 */
#include <QAbstractButton>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "RecordingUrlOpener.h"
#include "WindowFixture.h"
#include "events/eventManager.h"
#include "hardware/DLPIOR4.h"
#include "hardware/SerialLapCounters.h"
#include "race/AudioThread.h"
#include "race/RaceHost.h"
#include "race/TTSThread.h"
#include "race/raceObject.h"
#include "raceday/RaceClock.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/ClubEventsPage.h"
#include "ui/main/ContactPage.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StartPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/widgets/ControlBuilder.h"

namespace {

/// The window and its pages: every owner of a control table.
QList<DesignedWidget*> owners(mainWindow& window)
{
    // The window comes first because it owns the navigation strip's table. Pages 0 to 7 follow;
    // the count of eight matches the pageCount checked in OneWindowOpensOnTheStartPage.
    QList<DesignedWidget*> all{&window};
    for (int number = 0; number < 8; ++number) {
        all.append(window.page(number));
    }
    return all;
}

// The table's name column is a Latin-1 C string; every lookup below goes through this QString
// form.
QString nameOf(const ControlSpec& designRow)
{
    return QString::fromLatin1(designRow.name);
}

/// The texts column as the widget must show it: entries resolved, "\r" between entries.
QStringList expectedEntries(const ControlSpec& designRow)
{
    // Each "\r"-separated entry is resolved on its own, so "A\rB" gives two resolved entries. An
    // empty texts column gives one empty entry, which is why expectTexts returns early on empty
    // texts.
    QStringList entries;
    for (const QString& entry : QString::fromUtf8(designRow.texts).split(QLatin1Char('\r'))) {
        entries.append(ControlBuilder::resolveText(entry));
    }
    return entries;
}

// Item texts in menu order, so they can be compared with the entries list as a whole.
QStringList popupItems(const PopupMenu& popup)
{
    QStringList items;
    for (int i = 0; i < popup.count(); ++i) {
        items.append(popup.itemText(i));
    }
    return items;
}

/// Checks a built control's texts against its table row.
void expectTexts(QWidget& control, const ControlSpec& designRow)
{
    const QString name = nameOf(designRow);
    // The tooltip is always checked against the resolved help column, even when the row has no
    // texts.
    EXPECT_EQ(control.toolTip(), ControlBuilder::resolveText(QString::fromUtf8(designRow.help))) << name.toStdString();
    // With no texts column there is nothing else to compare.
    if (QString::fromUtf8(designRow.texts).isEmpty()) {
        return;
    }
    const QStringList entries = expectedEntries(designRow);
    // qobject_cast also matches subclasses, so the first branch whose type the control has decides
    // where its texts belong.
    if (auto* label = qobject_cast<Label*>(&control)) {
        EXPECT_EQ(label->text(), entries.join(QLatin1Char('\n'))) << name.toStdString();
    } else if (auto* popup = qobject_cast<PopupMenu*>(&control)) {
        EXPECT_EQ(popupItems(*popup), entries) << name.toStdString();
    } else if (auto* list = qobject_cast<Listbox*>(&control)) {
        // For a list box each entry is a row of tab-separated cells. With headings, entry 0 fills
        // the headings and does not use up a list row. Example: "Name\tLaps\rAnn\t3" gives
        // heading(0) "Name", heading(1) "Laps", cell(0,0) "Ann" and cell(0,1) "3".
        const bool headings = list->hasHeading();
        int row = 0;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // The raw texts are split again here because entries holds whole resolved entries,
            // while each cell has to be resolved on its own.
            const QStringList cells = QString::fromUtf8(designRow.texts).split(QLatin1Char('\r'))[i].split('\t');
            for (qsizetype c = 0; c < cells.size(); ++c) {
                const QString expected = ControlBuilder::resolveText(cells[c]);
                if (headings && i == 0) {
                    EXPECT_EQ(list->heading(static_cast<int>(c)), expected) << name.toStdString();
                } else {
                    EXPECT_EQ(list->cell(row, static_cast<int>(c)), expected) << name.toStdString();
                }
            }
            // The row counter advances only for data entries, so cell rows start at 0 after a
            // heading.
            if (!(headings && i == 0)) {
                ++row;
            }
        }
    } else if (auto* field = qobject_cast<TextField*>(&control)) {
        EXPECT_EQ(field->text(), entries.join('\n')) << name.toStdString();
    } else if (auto* area = qobject_cast<TextArea*>(&control)) {
        EXPECT_EQ(area->text(), entries.join('\n')) << name.toStdString();
    } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        EXPECT_EQ(button->text(), entries.join('\n')) << name.toStdString();
    } else if (auto* group = qobject_cast<QGroupBox*>(&control)) {
        // A group box shows one title line, so its entries are joined with a space, not a newline.
        EXPECT_EQ(group->title(), entries.join(' ')) << name.toStdString();
    } else {
        // A control kind missing from the branches above, but given texts, fails instead of
        // passing silently.
        ADD_FAILURE() << name.toStdString() << " has texts but no place for them";
    }
}

/// Checks the settings a table row gives that every kind shares.
void expectSettings(QWidget& control, const ControlSpec& designRow)
{
    const QString name = nameOf(designRow);
    // Settings are ";"-separated parts, each a keyword and an optional value. "size 24; bold"
    // gives size with "24", then bold with an empty value. Keywords not handled here are ignored.
    for (const QString& part : QString::fromUtf8(designRow.settings).split(';', Qt::SkipEmptyParts)) {
        const QStringList words = part.trimmed().split(' ');
        const QString word = words.first().toLower();
        const QString value = words.size() > 1 ? words[1] : QString();
        if (word == "size") {
            // The designed size, unless the text is too wide for the control at that size.
            QFont designed = control.font();
            // The copy carries the designed pixel size, so textFits can ask whether the text would
            // have fit at that size.
            designed.setPixelSize(value.toInt());
            // The built size may differ from the designed one only by shrinking to fit. It must
            // then be smaller, and the text must not fit at the designed size.
            if (control.font().pixelSize() != value.toInt()) {
                EXPECT_LT(control.font().pixelSize(), value.toInt()) << name.toStdString();
                EXPECT_FALSE(ControlBuilder::textFits(control, designed)) << name.toStdString();
            }
        } else if (word == "bold") {
            EXPECT_TRUE(control.font().bold()) << name.toStdString();
        } else if (word == "disabled") {
            EXPECT_FALSE(control.isEnabled()) << name.toStdString();
        } else if (word == "color") {
            // A text colour is checked only on labels; other kinds with a color setting pass
            // unchecked.
            if (auto* label = qobject_cast<Label*>(&control)) {
                EXPECT_EQ(label->textColor(), QColor(value)) << name.toStdString();
            }
        }
    }
}

} // namespace

// The test cases use the fixture's window() and its s_program.
class MainWindowTest : public WindowFixture
{
};

TEST_F(MainWindowTest, OneWindowOpensOnTheStartPage)
{
    // instance() must hand back the same object on repeated calls. openInstance() and the global
    // race host must be that object as well.
    mainWindow* first = mainWindow::instance();
    EXPECT_EQ(mainWindow::instance(), first);
    EXPECT_EQ(mainWindow::openInstance(), first);
    EXPECT_TRUE(first->windowOpened);
    EXPECT_EQ(&GM_RaceHost(), static_cast<RaceHost*>(first));
    EXPECT_EQ(first->size(), QSize(1024, 768));
    EXPECT_EQ(first->minimumSize(), QSize(300, 400));
    EXPECT_EQ(first->windowTitle(), G_Preferences->readS("clubName"));
    EXPECT_EQ(first->PagePanel1()->value(), mainWindow::kStartPage);
    EXPECT_EQ(first->PagePanel1()->pageCount(), 8);
    // The page panel sits below the 91-pixel strip and takes the rest of the 768 height: 768 - 91
    // = 677.
    EXPECT_EQ(first->PagePanel1()->geometry(), QRect(0, 91, 1024, 677));

    // The window is shown so that isVisible reflects the pages: only the start page may be
    // visible.
    first->show();
    EXPECT_TRUE(first->startPage()->isVisible());
    for (int number = 1; number < 8; ++number) {
        EXPECT_FALSE(first->page(number)->isVisible()) << number;
    }
    // The six navigation canvases run left to right from x 122, each 120 wide with a 12-pixel gap,
    // so left grows by 132: 122, 254, 386, 518, 650, 782. The point (182, 74) used below is the
    // middle of the first one: 122 + 60 and 57 + 17.
    const QList<Canvas*> strip = {first->mainCButton(),
                                  first->raceConfigCButton(),
                                  first->editRacersCButton(),
                                  first->raceScreenCButton(),
                                  first->statisticsCButton(),
                                  first->generalConfigCButton()};
    int left = 122;
    for (Canvas* canvas : strip) {
        EXPECT_TRUE(canvas->isVisible());
        EXPECT_EQ(canvas->geometry(), QRect(left, 57, 120, 35)) << canvas->objectName().toStdString();
        EXPECT_FALSE(canvas->backdrop().isNull()) << "the theme's face on " << canvas->objectName().toStdString();
        EXPECT_FALSE(canvas->mouseOverBackdrop().isNull()) << canvas->objectName().toStdString();
        left += 132;
    }
    // The strip lies above the page panel: the canvas is what the window shows at its middle.
    EXPECT_EQ(first->childAt(182, 74), first->mainCButton());
    // These counts pin the two tables' sizes, so a row added or dropped shows up here.
    EXPECT_EQ(first->startPage()->controlTable().size(), 13u);
    EXPECT_EQ(first->raceScreenPage()->controlTable().size(), 22u);
    // Hidden again, so the next test starts from a hidden window.
    first->hide();
}

TEST_F(MainWindowTest, EveryAccessorReturnsItsOwnControlOfItsKind)
{
    mainWindow& w = window();
    // Names must be unique ignoring case across the window and all pages, because findControl
    // searches the whole window.
    QSet<QString> lowerNames;
    for (DesignedWidget* owner : owners(w)) {
        EXPECT_EQ(owner->buildProblems(), QStringList()) << owner->objectName().toStdString();
        for (const ControlSpec& designRow : owner->controlTable()) {
            const QString name = nameOf(designRow);
            EXPECT_FALSE(lowerNames.contains(name.toLower())) << "unique in the window: " << name.toStdString();
            lowerNames.insert(name.toLower());

            // Index 0 is valid for plain and array rows alike. Calling access a second time must
            // give the same object, not a new one.
            QWidget* control = designRow.access(*owner, 0);
            ASSERT_NE(control, nullptr) << name.toStdString();
            EXPECT_EQ(designRow.access(*owner, 0), control) << "the same object on every call";
            EXPECT_EQ(owner->controlByName(name), control);
            EXPECT_EQ(w.findControl(name), control);
            EXPECT_EQ(control->objectName(), name);
            EXPECT_STREQ(control->metaObject()->className(), designRow.kind) << name.toStdString();
            // controlByNameIndex(name, 1) is null exactly for plain rows, since only array rows
            // have a second member.
            EXPECT_EQ(owner->controlByNameIndex(name, 1) == nullptr, !designRow.array) << name.toStdString();
            if (!designRow.array) {
                // Only plain controls are also looked up with findChild; array rows are checked
                // member by member below.
                EXPECT_EQ(w.findChild<QWidget*>(name), control) << "found by name: " << name.toStdString();
                continue;
            }
            QSet<QWidget*> members;
            // Every one of the kControlArraySize members exists, has the row's class and is a
            // distinct object. The indices -1 and kControlArraySize fall outside and must give
            // null.
            for (int index = 0; index < kControlArraySize; ++index) {
                QWidget* member = designRow.access(*owner, index);
                ASSERT_NE(member, nullptr) << name.toStdString() << " " << index;
                EXPECT_EQ(owner->controlByNameIndex(name, index), member);
                EXPECT_EQ(w.findControl(name, index), member);
                EXPECT_STREQ(member->metaObject()->className(), designRow.kind);
                members.insert(member);
            }
            EXPECT_EQ(members.size(), kControlArraySize) << name.toStdString();
            EXPECT_EQ(designRow.access(*owner, kControlArraySize), nullptr);
            EXPECT_EQ(designRow.access(*owner, -1), nullptr);
        }
    }
    // Unknown names, index 50 (one past the last of the 50 rows), index -1 and a name differing
    // only in case all give null.
    EXPECT_EQ(w.findControl(u"noSuchControl"), nullptr);
    EXPECT_EQ(w.findControl(u"RankText", 50), nullptr);
    EXPECT_EQ(w.findControl(u"RankText", -1), nullptr);
    EXPECT_EQ(w.findControl(u"ranktext"), nullptr) << "names are matched exactly";

    RaceScreenPage& race = *w.raceScreenPage();
    // Each array member knows its own row through index().
    for (int row = 0; row < kControlArraySize; ++row) {
        EXPECT_EQ(race.RankText(row)->index(), row);
        EXPECT_EQ(race.RcCanvas(row)->index(), row);
        EXPECT_EQ(race.LapTimeText(row)->index(), row);
    }
}

TEST_F(MainWindowTest, TheSeventeenNonVisualControlsAreThereAndIdle)
{
    mainWindow& w = window();
    // The names must come back from nonVisualControls in exactly this order, each paired with the
    // child object of that name.
    const QStringList names = {"raceTimer",
                               "countDownTimer",
                               "Shell_CustomHardware",
                               "Serial1",
                               "scanUIDTimer",
                               "trackUIDtimer",
                               "TTSThread1",
                               "AudioThread1",
                               "relayBoard",
                               "SerialLapCounters1",
                               "SerialLapCounters2",
                               "checkUpdateSocket",
                               "endCountDownTimer",
                               "bmTheme",
                               "emailThread1",
                               "Thread_Core166",
                               "bmEventManager"};
    const auto controls = w.nonVisualControls();
    ASSERT_EQ(controls.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(controls[i].first, names[i]);
        EXPECT_EQ(w.findChild<QObject*>(names[i]), controls[i].second) << names[i].toStdString();
    }
    // Timer periods in milliseconds. None of the timers may be running on a freshly opened window.
    const std::pair<QTimer*, int> timers[] = {{w.raceTimer(), 10},
                                              {w.countDownTimer(), 1000},
                                              {w.scanUIDTimer(), 50},
                                              {w.trackUIDtimer(), 10},
                                              {w.endCountDownTimer(), 1000}};
    for (const auto& [timer, period] : timers) {
        EXPECT_EQ(timer->interval(), period) << timer->objectName().toStdString();
        EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
    }
    EXPECT_FALSE(w.Thread_Core166()->isActive());
    EXPECT_FALSE(w.Serial1()->isOpen());
    EXPECT_EQ(w.Serial1()->dataBits(), QSerialPort::Data8);
    EXPECT_FALSE(w.SerialLapCounters1()->isOpen());
    EXPECT_FALSE(w.SerialLapCounters2()->isOpen());
    EXPECT_EQ(w.SerialLapCounters1()->commandmode, "none");
    EXPECT_EQ(w.SerialLapCounters2()->hardwareversion, "00");
    // The window's opening starts the two queues when audio is on.
    EXPECT_EQ(w.TTSThread1()->isRunning(), G_Preferences->useAudio);
    // The serial, process and thread controls must all be idle, with their default settings.
    EXPECT_EQ(w.AudioThread1()->isRunning(), G_Preferences->useAudio);
    EXPECT_EQ(w.Shell_CustomHardware()->state(), QProcess::NotRunning);
    EXPECT_NE(w.relayBoard(), nullptr);
    EXPECT_NE(w.checkUpdateSocket(), nullptr);
    EXPECT_NE(w.bmEventManager(), nullptr);
    EXPECT_EQ(w.bmTheme()->themeDB, G_Database);
}

/// Walks a freshly built owner against its table: nothing has run on it but the build.
void expectTableBuilt(DesignedWidget& owner)
{
    // Checks every row of one owner's table; the caller passes an owner on which only the build
    // has run.
    EXPECT_EQ(owner.buildProblems(), QStringList()) << owner.metaObject()->className();
    QHash<QString, QList<const ControlSpec*>> byContainer;
    for (const ControlSpec& designRow : owner.controlTable()) {
        const QString name = nameOf(designRow);
        // A plain row is checked once, an array row for each of its kControlArraySize members.
        for (int index = 0; index < (designRow.array ? kControlArraySize : 1); ++index) {
            QWidget* control = owner.controlByNameIndex(name, index);
            ASSERT_NE(control, nullptr) << name.toStdString() << " " << index;
            // The position is mapped into the owner and shifted by the owner's designed origin, so
            // it compares with the design's window coordinates. With origin (0, 91), a control at
            // (10, 20) on the page is placed at (10, 111).
            const QRect placed(control->mapTo(&owner, QPoint(0, 0)) + owner.designedOrigin(), control->size());
            EXPECT_EQ(placed, DesignedWidget::designedBounds(designRow)) << name.toStdString() << " " << index;
            expectTexts(*control, designRow);
            expectSettings(*control, designRow);
            // Only member 0 of an array row is shown after the build; the copies stay hidden. A
            // plain row is hidden only when its settings say "hidden".
            EXPECT_EQ(control->isHidden(), index > 0 || ControlBuilder::hasSetting(designRow, "hidden"))
                << name.toStdString() << " " << index;
        }
        // Only rows with a tab index of 0 or more take part in the focus order, grouped by their
        // container's name.
        if (designRow.tab >= 0) {
            byContainer[QString::fromLatin1(designRow.container)].append(&designRow);
        }
    }
    // Focus order: within a container, each control that takes the focus by Tab follows the one
    // with the next lower tab index, with no other table control that takes it between them
    // (Qt leaves controls without focus where they are in the chain).
    for (auto& specs : byContainer) {
        // stable_sort keeps table order among equal tab indices; duplicate indices are reported by
        // the table test further down.
        std::stable_sort(specs.begin(), specs.end(), [](auto* a, auto* b) { return a->tab < b->tab; });
        QList<QWidget*> focusable;
        for (const ControlSpec* designRow : specs) {
            QWidget* control = owner.controlByName(nameOf(*designRow));
            // Controls that cannot take focus by Tab are left out; Qt leaves them in the chain,
            // and the walk below skips them.
            if (control->focusPolicy() & Qt::TabFocus) {
                focusable.append(control);
            }
        }
        // From each focusable control the walk steps through the chain, skipping widgets that are
        // not table controls or not Tab-focusable. It must land on the next control in tab order;
        // stopping at another focusable table control, or at null, fails.
        for (qsizetype i = 1; i < focusable.size(); ++i) {
            QWidget* next = focusable[i - 1]->nextInFocusChain();
            while (next && next != focusable[i] &&
                   (!owner.controlByName(next->objectName()) || !(next->focusPolicy() & Qt::TabFocus))) {
                next = next->nextInFocusChain();
            }
            EXPECT_EQ(next, focusable[i]) << focusable[i - 1]->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowTest, EveryControlIsBuiltAsItsTableSays)
{
    mainWindow& w = window();
    // The placement checks rely on the designed 1024x768 size.
    ASSERT_EQ(w.size(), QSize(1024, 768));
    expectTableBuilt(w);

    raceObject& race = s_program->race;
    theme& look = *w.bmTheme();
    const QPoint pageOrigin = w.PagePanel1()->pos();
    // Each page is built again as a standalone object with the window's race, preferences, theme
    // and database. Its controls have then been touched only by the build, not by the window's
    // start-up.
    const std::function<std::unique_ptr<WindowPage>()> pages[] = {
        [&] { return std::make_unique<StartPage>(race, *G_Preferences, look); },
        [&] { return std::make_unique<RaceConfigPage>(race, *G_Preferences, look, G_Database); },
        [&] { return std::make_unique<ContactPage>(race, *G_Preferences, look, G_Database); },
        [&] { return std::make_unique<EditRacersPage>(race, *G_Preferences, look, G_Database); },
        [&] {
            auto page = std::make_unique<RaceScreenPage>(race, *G_Preferences, look);
            // The race screen is built at the panel's position. createRaceScreenControls then adds
            // the copy rows that expectTableBuilt walks for each array row.
            page->buildControls(QPoint(0, 91));
            page->createRaceScreenControls(); // rows 1 to 49 are copies of row 0
            return page;
        },
        [&] { return std::make_unique<StatisticsPage>(race, *G_Preferences, look, G_Database); },
        [&] { return std::make_unique<GeneralConfigPage>(race, *G_Preferences, look, G_Database); },
        [&] { return std::make_unique<ClubEventsPage>(race, *G_Preferences, look); },
    };
    for (const auto& make : pages) {
        std::unique_ptr<WindowPage> page = make();
        // A page whose build origin is not the panel's position is built again there, so its
        // placements compare in window coordinates.
        if (page->designedOrigin() != pageOrigin) {
            page->buildControls(pageOrigin);
        }
        expectTableBuilt(*page);
    }
}

namespace {

/// The handlers a class's source files define as Owner::Name_Event: the bound ones and any
/// written for a control or event its table does not list.
QSet<QString> definedHandlers(const QString& owner, const QSet<QString>& eventNames)
{
    QSet<QString> handlers;
    // \w also matches "_", so the first group runs up to the last underscore:
    // "StartPage::BevelButton_SetUp_Action(" gives control "BevelButton_SetUp" and event "Action".
    const QRegularExpression definition(QStringLiteral("\\b") + owner + QStringLiteral("::(\\w+)_(\\w+)\\s*\\("));
    // Every file named Owner*.cpp anywhere under src/ui is searched, so files whose names only
    // begin with the class name are read too.
    QDirIterator sources(QStringLiteral(BRENMOOR_SOURCE_DIR "/src/ui"),
                         {owner + QStringLiteral("*.cpp")},
                         QDir::Files,
                         QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        QFile file(sources.next());
        // A file that fails to open is reported, and reading it yields no text.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = definition.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            // Event_Open and the like are the window's own events, not a control's.
            if (found.captured(1) != QLatin1String("Event") && eventNames.contains(found.captured(2))) {
                // Only suffixes that some table lists as an event count, so helpers whose names
                // merely contain an underscore are ignored.
                handlers.insert(found.captured(1) + QLatin1Char('_') + found.captured(2));
            }
        }
    }
    return handlers;
}

/// The events column's names: "(Change, Open)" gives Change and Open.
QStringList eventsOf(const ControlSpec& designRow)
{
    // Parentheses and spaces are dropped before splitting. An empty column gives an empty list,
    // since empty parts are skipped.
    QString events = QString::fromLatin1(designRow.events);
    events.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char(' '));
    return events.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

// What a table itself can get wrong: a control outside its page or group box, two controls of
// one container at the same place in the focus order, a handler written but never bound.
TEST_F(MainWindowTest, EveryTablePlacesItsControlsInsideTheirContainersInOneTabOrderWithItsHandlersBound)
{
    mainWindow& w = window();
    // Event names are collected from every table first, because definedHandlers needs them to tell
    // a handler from other functions with underscores.
    QSet<QString> eventNames;
    for (DesignedWidget* owner : owners(w)) {
        for (const ControlSpec& designRow : owner->controlTable()) {
            for (const QString& event : eventsOf(designRow)) {
                eventNames.insert(event);
            }
        }
    }
    for (DesignedWidget* owner : owners(w)) {
        const std::string ownerName = owner->metaObject()->className();
        // The window's own table is laid out from (0, 0), the pages from the panel's position. The
        // page area runs from that origin to the designed window's far corner, so origin (0, 91)
        // loses 91 pixels of height.
        const QPoint origin = owner == &w ? QPoint(0, 0) : w.PagePanel1()->pos();
        const QRect page(origin, DesignedWidget::kDesignedWindowSize - QSize(origin.x(), origin.y()));
        QHash<QString, QHash<int, QString>> tabs;
        QSet<QString> bound;
        for (const ControlSpec& designRow : owner->controlTable()) {
            const QString name = nameOf(designRow);
            const QString container = QString::fromLatin1(designRow.container);
            // A row inside a group box must lie within that box's designed bounds; a row with no
            // container must lie within the page area.
            const ControlSpec* holder = container.isEmpty() ? nullptr : owner->specOf(container);
            if (!container.isEmpty()) {
                EXPECT_NE(holder, nullptr) << ownerName << ": " << name.toStdString() << " in an unknown container";
            }
            const QRect area = holder ? DesignedWidget::designedBounds(*holder) : page;
            const QRect bounds = DesignedWidget::designedBounds(designRow);
            // The race configuration's line is designed on the window's top edge, above the page
            // panel, where it is never seen; it is kept as designed.
            const bool designedOutside = name == QLatin1String("Line2") && ownerName == "RaceConfigPage";
            EXPECT_TRUE(designedOutside || area.contains(bounds))
                << ownerName << ": " << name.toStdString() << " " << ::testing::PrintToString(bounds)
                << " lies outside " << ::testing::PrintToString(area);
            if (designRow.tab >= 0) {
                // Tab indices are tracked per container. value() returns an empty string for an
                // unused index, so a non-empty result means two rows share it.
                const QString before = tabs[container].value(designRow.tab);
                EXPECT_TRUE(before.isEmpty()) << ownerName << ": " << name.toStdString() << " and "
                                              << before.toStdString() << " share tab " << designRow.tab;
                tabs[container].insert(designRow.tab, name);
            }
            for (const QString& event : eventsOf(designRow)) {
                // Bound handlers take the same "Control_Event" form that definedHandlers returns,
                // so the set difference below lists handlers no row binds.
                bound.insert(name + QLatin1Char('_') + event);
            }
        }
        const QSet<QString> unbound =
            definedHandlers(QString::fromLatin1(owner->metaObject()->className()), eventNames) - bound;
        EXPECT_TRUE(unbound.isEmpty()) << ownerName << ": handlers no table row binds: "
                                       << QStringList(unbound.begin(), unbound.end()).join(", ").toStdString();
    }
}

TEST_F(MainWindowTest, ResizingMovesTheEdgeLockedControls)
{
    mainWindow& w = window();
    // The window is shown first, so the resize below reaches the layout code.
    w.show(); // a hidden window gets its resize event only when shown
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.resize(1200, 900);
    // dx and dy are the growth over the designed size: 1200 - 1024 = 176 and 900 - 768 = 132.
    const int dx = 176;
    const int dy = 132;
    auto placed = [&](QWidget* control) { return QRect(control->mapTo(&w, QPoint(0, 0)), control->size()); };

    // The panel keeps its top at 91 and grows to 900 - 91 = 809. Hidden pages are resized along
    // with the visible one.
    EXPECT_EQ(w.PagePanel1()->geometry(), QRect(0, 91, 1200, 809));
    EXPECT_EQ(w.startPage()->size(), QSize(1200, 809));
    EXPECT_EQ(w.raceScreenPage()->size(), QSize(1200, 809)) << "hidden pages follow too";
    EXPECT_EQ(w.mainCButton()->geometry(), QRect(122, 57, 120, 35));
    StartPage& start = *w.startPage();
    // The contact text follows the bottom-right corner: (804, 705) moves to (980, 837). The logo
    // only moves down, the version text keeps its left edge, and the welcome text does not move.
    EXPECT_EQ(placed(start.StaticText_EmailContact()), QRect(804 + dx, 705 + dy, 200, 40));
    EXPECT_EQ(placed(start.canvas_M_mainLogo()), QRect(251, 534 + dy, 522, 191));
    EXPECT_EQ(placed(start.StaticText_BuildVersion()), QRect(17, 725 + dy, 128, 20));
    EXPECT_EQ(placed(start.StaticText_WelcomeText()), QRect(290, 115, 444, 24));
    EXPECT_EQ(placed(w.raceScreenPage()->stopRaceButton()), QRect(850, 169, 154, 41)) << "no locks on the race screen";

    // Every locked control of every table, by the rule.
    for (DesignedWidget* owner : owners(w)) {
        // Rows inside a container are skipped; only locked rows placed directly on their owner are
        // checked against the rule.
        for (const ControlSpec& designRow : owner->controlTable()) {
            const QString locks = QString::fromLatin1(designRow.locks);
            if (locks.isEmpty() || designRow.container[0] != '\0') {
                continue;
            }
            QRect expected = DesignedWidget::designedBounds(designRow);
            // Locks on both sides stretch a control by the growth; a lock on the right or bottom
            // alone moves it by the growth. A row locked only left or top keeps its designed
            // place.
            if (locks.contains('L') && locks.contains('R')) {
                expected.setWidth(expected.width() + dx);
            } else if (locks.contains('R')) {
                expected.translate(dx, 0);
            }
            if (locks.contains('T') && locks.contains('B')) {
                expected.setHeight(expected.height() + dy);
            } else if (locks.contains('B')) {
                expected.translate(0, dy);
            }
            EXPECT_EQ(placed(owner->controlByName(nameOf(designRow))), expected) << designRow.name;
        }
    }

    // Going back to the designed size puts controls back at their designed places. 300x400 is the
    // minimum size, where the panel is 400 - 91 = 309 high.
    w.resize(1024, 768);
    EXPECT_EQ(placed(start.StaticText_EmailContact()), QRect(804, 705, 200, 40));
    w.resize(300, 400);
    EXPECT_EQ(w.PagePanel1()->geometry(), QRect(0, 91, 300, 309));
    // Restored to the designed size and hidden, as the other tests expect.
    w.resize(1024, 768);
    w.hide();
}

TEST_F(MainWindowTest, StartPageLinksOpenTheirTopicsAndTheContactPage)
{
    mainWindow& w = window();
    StartPage& start = *w.startPage();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(start.StaticText_EmailContact()->text(),
              Translations::t_clicktocontact() + ":\n" + BRENMOOR_CONTACT_ADDRESS);
    EXPECT_EQ(start.StaticText_BuildVersion()->text(), Translations::versionLabel(0, 0, true))
        << "a test has no application version";

    // Collects, in opened, every URL the program asks to open while the test runs.
    RecordingUrlOpener browser;
    const std::pair<Canvas*, QString> topics[] = {{start.BevelButton_GettingStarted(), "ch01.html"},
                                                  {start.BevelButton_SetUp(), "ch01s02.html"},
                                                  {start.BevelButton_StartARace(), "ch01s04.html"},
                                                  {start.BevelButton_AdvancedTopics(), "ch10.html"}};
    for (const auto& [button, page] : topics) {
        // The click lands inside the button at (100, 16). Each click must record exactly one URL;
        // takeLast empties the list for the next button.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(100, 16));
        ASSERT_EQ(browser.opened.size(), 1) << page.toStdString();
        EXPECT_EQ(browser.opened.takeLast(),
                  QUrl::fromLocalFile(s_program->folder.filePath("documentation/en/chunks/" + page)));
    }
    EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kStartPage) << "the start page stays";

    // A click on the contact text switches pages and opens no URL.
    QTest::mouseClick(start.StaticText_EmailContact(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kContactPage);
    EXPECT_TRUE(w.contactPage()->isVisible());
    EXPECT_FALSE(start.isVisible());
    EXPECT_TRUE(browser.opened.isEmpty());
    // Back on the start page and hidden, as this test found the window.
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(MainWindowTest, NavigationFaceChangesUnderTheMouseOnlyWhileEnabled)
{
    mainWindow& w = window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Canvas* config = w.raceConfigCButton();
    QTest::mouseMove(config, QPoint(60, 17));
    // The enter event is sent directly, so the canvas gets it whether or not the mouse move alone
    // produces one.
    QEnterEvent enter(QPointF(60, 17), QPointF(60, 17), QPointF(60, 17));
    QApplication::sendEvent(config, &enter);
    EXPECT_EQ(config->shownBackdrop(), w.raceConfig_MouseOver);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(config, &leave);
    EXPECT_EQ(config->shownBackdrop(), w.raceConfig_Button);

    // Disabled, the canvas must ignore the enter and keep its normal face. It is enabled again
    // before the test ends.
    config->setEnabled(false);
    QApplication::sendEvent(config, &enter);
    EXPECT_EQ(config->shownBackdrop(), w.raceConfig_Button) << "a disabled canvas keeps its picture";
    QApplication::sendEvent(config, &leave);
    config->setEnabled(true);
    w.hide();
}

TEST_F(MainWindowTest, RaceScreenHasFiftyEmptyHiddenRowsAndAZeroClock)
{
    mainWindow& w = window();
    RaceScreenPage& race = *w.raceScreenPage();
    EXPECT_FALSE(race.stopRaceButton()->isEnabled());
    EXPECT_TRUE(race.startStopButton()->isEnabled());
    EXPECT_EQ(race.startStopButton()->text(), Translations::t_startrace());
    EXPECT_EQ(race.TimeHeaderText()->text(), Translations::t_timeremaining());
    EXPECT_EQ(race.TimeHeaderText()->textColor(), QColor(255, 0, 0));
    // A window that has not raced shows a zero clock, and the engine's remaining-time text agrees.
    EXPECT_EQ(s_program->race.timeRemainingText, "0:00");

    const int separatorTop = race.Separator_RS()->y();
    const int spacing = G_Preferences->rowSpacing;
    for (int row = 0; row < kControlArraySize; ++row) {
        // Row tops step by 40 plus the spacing, and only a positive spacing adds a gap above row
        // 0. With the separator at 200 and spacing 4, rows sit at 205, 249, ...; with spacing -16
        // they sit at 201, 225, ..., overlapping by 16.
        const int top = separatorTop + 1 + std::max(spacing, 0) + row * (40 + spacing);
        EXPECT_EQ(race.RankText(row)->text(), "1");
        EXPECT_EQ(race.NameRankText(row)->text(), "Empty");
        for (Label* number : {race.LapsRankText(row),
                              race.LapTimeText(row),
                              race.lastLapRankText(row),
                              race.PageRankText(row),
                              race.BestLapRankText(row)}) {
            EXPECT_EQ(number->text(), "0");
            EXPECT_EQ(number->textColor(), QColor(186, 186, 186));
            EXPECT_TRUE(number->isHidden());
            EXPECT_EQ(number->y(), top);
        }
        EXPECT_TRUE(race.RankText(row)->isHidden());
        EXPECT_TRUE(race.RcCanvas(row)->isHidden());
        EXPECT_EQ(race.RcCanvas(row)->backdrop(), w.raceScreenPage()->emptyRacerPicture());
        EXPECT_EQ(race.RcCanvas(row)->geometry(), QRect(80, top, 100, 40));
        EXPECT_EQ(race.NameRankText(row)->geometry(), QRect(208, top, 183, 40));
        EXPECT_EQ(race.LapsRankText(row)->alignment() & Qt::AlignRight, Qt::AlignRight);
        EXPECT_EQ(race.LapsRankText(row)->font().pixelSize(), 24);
        EXPECT_TRUE(race.BestLapRankText(row)->font().bold());
    }
    EXPECT_FALSE(w.raceScreenPage()->emptyRacerPicture().isNull()) << "the built-in theme has an empty-racer picture";

    // Counts strongly red pixels in the clock's leftmost 80 columns. More than 50 shows that
    // "0:00" is drawn in the red time colour.
    const QImage clock = race.DB_TimeRemaining()->grab().toImage();
    int red = 0;
    for (int y = 0; y < clock.height(); ++y) {
        for (int x = 0; x < 80; ++x) {
            const QColor pixel = clock.pixelColor(x, y);
            red += pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
        }
    }
    EXPECT_GT(red, 50) << "\"0:00\" drawn in red";
}

// In a free-play race the director takes a racer out with a double press on its name or a double
// click on its picture, and clears its best lap with a double press on that; a press on a time
// does nothing. Each acts on the racer of the row pressed.
TEST_F(MainWindowTest, RowPressesActOnTheRacerOfTheirRow)
{
    // Three racers get the letters A, B and C; the keys typed below are those same letters.
    mainWindow& w = window();
    raceObject& race = s_program->race;
    RaceScreenPage& screen = *w.raceScreenPage();
    RaceConfigPage& config = *w.raceConfigPage();
    const QStringList names{"Ann", "Ben", "Cid"};
    for (int i = 0; i < names.size(); ++i) {
        s_program->addRacer(i + 1, names[i], QString(QChar('A' + i)));
    }
    // With manual ticks the race clock only advances when the test asks it to.
    w.raceClock()->setManualTicks(true);
    w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(chooseWithMouse(*config.raceTypePopUpBox(), "Free Play"));
    // A one-second countdown, and a minimum lap time of 0 so that passings typed moments apart
    // count as laps.
    config.countDownTimeField()->setText("1");
    race.minLapTime = 0;
    QTest::mouseClick(config.startRaceButton(), Qt::LeftButton);
    // Runs the countdown out so the race is active before any passing is typed.
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    w.PagePanel1()->setValue(mainWindow::kRaceScreenPage);
    // Passings typed on the window: each racer joins, Ben drives laps.
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_B, Qt::Key_B, Qt::Key_B}) {
        // A 20 ms pause separates each typed passing from the previous one.
        QTest::qWait(20);
        QTest::keyClick(&w, key);
    }
    // Draws the rows now, so the name labels hold the racers before rowOf looks for them.
    w.AnimateRaceScreen();

    // The row showing a racer's name, or -1 when no visible row shows it.
    const auto rowOf = [&](const QString& name) {
        for (int row = 0; row < kControlArraySize; ++row) {
            if (screen.NameRankText(row)->isVisible() && screen.NameRankText(row)->text() == name) {
                return row;
            }
        }
        return -1;
    };
    const auto inRace = [&](const QString& name) {
        return std::any_of(race.M_Slots.begin(), race.M_Slots.end(), [&](const raceCarPtr& racer) {
            return racer && racer->theName == name;
        });
    };
    const auto racer = [&](const QString& name) {
        for (const raceCarPtr& each : race.M_Slots) {
            if (each && each->theName == name) {
                return each;
            }
        }
        return raceCarPtr();
    };
    // Two single clicks make the double press the name and best-lap labels react to. The picture
    // canvas is instead given a real double click below.
    const auto doublePress = [](QWidget* label) {
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    };
    for (const QString& name : names) {
        ASSERT_GE(rowOf(name), 0) << name.toStdString() << " is shown";
    }
    // Ben's laps must have set a best lap, or clearing it would prove nothing.
    ASSERT_NE(racer("Ben")->best_time, raceCar::kNoBestLap);

    // A double press on a time must leave the racer in the race, while the same press on the name
    // takes the racer out.
    doublePress(screen.LapTimeText(rowOf("Ann")));
    EXPECT_TRUE(inRace("Ann")) << "a time binds nothing";
    doublePress(screen.BestLapRankText(rowOf("Ben")));
    EXPECT_EQ(racer("Ben")->best_time, raceCar::kNoBestLap);
    EXPECT_TRUE(inRace("Ben"));
    doublePress(screen.NameRankText(rowOf("Ann")));
    EXPECT_FALSE(inRace("Ann"));
    EXPECT_EQ(rowOf("Ann"), -1);
    EXPECT_TRUE(inRace("Ben") && inRace("Cid"));
    QTest::mouseDClick(screen.RcCanvas(rowOf("Cid")), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(inRace("Cid"));
    EXPECT_TRUE(inRace("Ben"));

    // The live statistics button switches to the statistics page.
    QTest::mouseClick(screen.lookAtLiveStatisticsButton(), Qt::LeftButton);
    EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kStatisticsPage);
    EXPECT_TRUE(w.statisticsPage()->isVisible());
    w.PagePanel1()->setValue(mainWindow::kRaceScreenPage);
    // The race is stopped, the clock returned to normal ticks, and the rows emptied and hidden, so
    // later tests find an idle race screen.
    QTest::mouseClick(screen.stopRaceButton(), Qt::LeftButton);
    EXPECT_FALSE(race.M_RaceActive);
    w.raceClock()->setManualTicks(false);
    w.resetRaceRows();
    screen.hideRows();
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(MainWindowTest, Screenshots)
{
    mainWindow& w = window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The start page is saved as an image first. The Main canvas must then show its drawn face at
    // (182, 60), not black.
    saveShot(w, "start-page.png");
    const QImage start = w.grab().toImage();
    EXPECT_NE(start.pixelColor(182, 60), QColor(0, 0, 0)) << "the Main face is drawn";

    RaceScreenPage& race = *w.raceScreenPage();
    w.PagePanel1()->setValue(mainWindow::kRaceScreenPage);
    const QImage car = race.emptyRacerPicture();
    // Fields in Row order: rank, name, laps, time, last lap, pace, best lap, colour and picture.
    const RaceScreenPage::Row rows[] = {
        {"1", "Anna", "12", "305.42", "24.87", "25", "24.12", QColor(255, 210, 0), car},
        {"2", "Ben", "12", "309.90", "25.31", "25", "24.90", QColor(80, 200, 255), car},
        {"3", "Carla", "11", "301.04", "26.02", "27", "25.47", QColor(120, 255, 120), car},
    };
    for (int row = 0; row < 3; ++row) {
        race.setRow(row, rows[row]);
    }
    // Setting a row shows it; row 3 was never set and stays hidden.
    EXPECT_TRUE(race.NameRankText(0)->isVisible());
    EXPECT_FALSE(race.NameRankText(3)->isVisible());
    saveShot(w, "race-screen.png");
    // Rows emptied and hidden, and the start page shown again before hiding.
    w.resetRaceRows();
    race.hideRows();
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(MainWindowTest, ANewWindowIsBuiltOnlyWhenNoneIsOpen)
{
    mainWindow* first = mainWindow::instance();
    // After the window is deleted, openInstance() gives null and the race host is no longer that
    // window.
    delete first;
    EXPECT_EQ(mainWindow::openInstance(), nullptr);
    EXPECT_NE(&GM_RaceHost(), static_cast<RaceHost*>(first)) << "a deleted window is no host";
    // instance() then builds a new, opened window, which becomes the race host.
    mainWindow* second = mainWindow::instance();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->windowOpened);
    EXPECT_EQ(&GM_RaceHost(), static_cast<RaceHost*>(second));
}

TEST_F(MainWindowTest, TheEngineReachesTheWindowThroughItsHost)
{
    mainWindow& w = window();
    RaceScreenPage& race = *w.raceScreenPage();
    raceObject& engine = s_program->race;
    RaceHost& host = GM_RaceHost();
    // The engine's host must be this very window, so calls through host act on these pages.
    ASSERT_EQ(&host, static_cast<RaceHost*>(&w));

    // Row 4 is filled directly. resetRaceRows then empties it back to "Empty", "0", grey text and
    // the empty-racer picture, but leaves it shown; hideRows hides it.
    race.setRow(4, {"2", "Dora", "7", "170.10", "24.30", "24", "23.90", QColor(255, 0, 0), QImage()});
    host.resetRaceRows();
    EXPECT_EQ(race.NameRankText(4)->text(), "Empty");
    EXPECT_EQ(race.LapTimeText(4)->text(), "0");
    EXPECT_EQ(race.RankText(4)->textColor(), QColor(186, 186, 186));
    EXPECT_EQ(race.RcCanvas(4)->backdrop(), w.raceScreenPage()->emptyRacerPicture());
    EXPECT_FALSE(race.NameRankText(4)->isHidden()) << "emptying leaves the rows shown";
    race.hideRows();
    EXPECT_TRUE(race.NameRankText(4)->isHidden());

    // Through the host the engine can switch to the race screen and set the header text.
    host.showRaceScreen();
    EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kRaceScreenPage);
    host.setTimeHeaderText("Count Down: ");
    EXPECT_EQ(race.TimeHeaderText()->text(), "Count Down: ");

    engine.timeRemainingText = "1:23";
    // The display is drawn from the engine's timeRemainingText, so changing that text and
    // refreshing must change the drawn image.
    host.refreshTimeRemaining();
    const QImage before = race.DB_TimeRemaining()->grab().toImage();
    engine.timeRemainingText = "0:00";
    host.refreshTimeRemaining();
    EXPECT_NE(race.DB_TimeRemaining()->grab().toImage(), before) << "the display draws the engine's text";

    // The header text and start page are put back for the tests that follow.
    race.TimeHeaderText()->setText(Translations::t_timeremaining());
    w.PagePanel1()->setValue(mainWindow::kStartPage);
}
