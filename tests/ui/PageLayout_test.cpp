/*
 * Checks the main window's pages, and the small windows they open, for text that a control cuts or
 * draws too small, and tests how controls act when text does not fit. The free functions in the
 * anonymous namespace do the measuring. cutText handles labels, check boxes, other buttons and
 * group boxes. cutBoxTexts handles drop-downs and fields, and cutListTexts handles list headings
 * and cells. cutTexts walks every descendant of a root through all of them and tags each hit with
 * the control's object name. The fixture's cutTextsOfEveryWindow shows every page at the designed
 * size, opens the theme editor, make editor, profile-name window and racer picker, and collects
 * every cut text, so an empty list passes. Other tests drive tooltips through tooltipAt, resize
 * the window, switch themes, and reopen the main window after changing the race object or the
 * database.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolTip>
#include <QTreeWidgetItem>
#include <cmath>

#include "PreferencesFixture.h"
#include "WindowFixture.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/FigureCanvas.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/StartPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/main/selectRacersWindow.h"
#include "ui/themeeditor/TabPanel.h"
#include "ui/themeeditor/themeWindow.h"
#include "ui/widgets/ControlBuilder.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/Listbox.h"
#include "ui/widgets/PagePanel.h"

namespace {

/// The smallest text a label, list, drop-down or field draws: below it nothing is read at a glance.
constexpr int kSmallestPixels = 8;

/// What of a control's own text is cut, measured here with the control's font: empty when
/// the text is whole.
QString cutText(const QWidget& control)
{
    // The metrics use the control's current font, so a control that has already shrunk its font to
    // fit is measured at the shrunk size.
    const QFontMetrics metrics(control.font());
    const QStyle& style = *control.style();
    // tooBig is true when either dimension overflows; e.g. a need of 90x14 in a room of 80x20 is
    // too big by width alone.
    auto tooBig = [](QSize need, QSize room) { return need.width() > room.width() || need.height() > room.height(); };
    // QCheckBox derives from QAbstractButton, so it must be tried before the general button
    // branch; otherwise its indicator width would never be taken off the room.
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        // As in a list, a text cut at the smallest size is allowed: it shows whole as a tooltip
        // (LabelTextsTooLongForTheSmallestFontShowWholeAsATooltip). One line is laid out in
        // fractional advances, as it is drawn.
        const QString& text = label->text();
        // Word wrapping is added to the alignment flags, so boundingRect breaks the text into
        // lines of the room's width as the label does.
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect room = label->contentsRect();
        // QFontInfo gives the resolved pixel size, which has a value even when the font was set in
        // points.
        const int pixels = QFontInfo(label->font()).pixelSize();
        // A label counts as one line only when it neither wraps nor holds a hard line break; only
        // then is the width measured by advance alone.
        const bool oneLine = !label->wordWrap() && !text.contains(QLatin1Char('\n'));
        // The fractional advance is rounded up, so a text 80.3 px wide counts as 81 and is cut in
        // an 80 px room.
        const bool cut = oneLine ? std::ceil(QFontMetricsF(label->font()).horizontalAdvance(text)) > room.width() ||
                                       metrics.height() > room.height()
                                 : tooBig(metrics.boundingRect(room, flags, text).size(), room.size());
        // A nonempty text below the smallest size is always reported, and a cut text only above
        // it; at exactly 8 px a cut is allowed, and an empty text is never reported.
        if (!text.isEmpty() && (pixels < kSmallestPixels || (pixels > kSmallestPixels && cut))) {
            return text;
        }
    } else if (const auto* box = qobject_cast<const QCheckBox*>(&control)) {
        // The check box text starts after the indicator and the gap to it, so both are taken off
        // the width left for the text.
        const int beside = style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                           style.pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        // Only the width is compared for a check box; its height is not checked.
        if (!box->text().isEmpty() && metrics.horizontalAdvance(box->text()) > box->width() - beside) {
            return box->text();
        }
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        // A button's room is its size less one frame width on each side; e.g. a 100x24 button with
        // a 2 px frame leaves 96x20.
        const int frame = style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const QSize room = button->size() - QSize(2 * frame, 2 * frame);
        // TextShowMnemonic measures the text with its ampersand shortcut markers as drawn, not as
        // stored.
        if (!button->text().isEmpty() && tooBig(metrics.size(Qt::TextShowMnemonic, button->text()), room)) {
            return button->text();
        }
    } else if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
        // The option is filled as the style fills it for painting, so subControlRect returns where
        // the title is really drawn.
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title = style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // The title counts as cut when its label rectangle leaves the group box's own rectangle on
        // any side.
        if (!group->title().isEmpty() && !group->rect().contains(title)) {
            return group->title();
        }
    }
    // Other controls, including drop-downs, fields and lists, yield nothing here; cutBoxTexts and
    // cutListTexts measure those.
    return {};
}

/// The headings and cell texts of a list that are drawn below the smallest size, or cut in a
/// font the list could still have made smaller, each measured in the font it is drawn in
/// against the room the style leaves it. A text cut at the smallest size is allowed: it shows
/// whole as a tooltip (ListTextsTooLongForTheSmallestFontShowWholeAsATooltip).
QStringList cutListTexts(const Listbox& list)
{
    // Hits are appended column by column, the heading before its cells; the same text may appear
    // more than once.
    QStringList cut;
    const QHeaderView& heading = *list.header();
    const QStyle& style = *list.style();
    // The header margin is taken on both sides of a heading, and the focus-frame margin plus one
    // on both sides of a cell.
    const int headingMargin = style.pixelMetric(QStyle::PM_HeaderMargin, nullptr, &heading);
    const int cellMargin = style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    // misfit is the rule shared by headings and cells: a nonempty text below the smallest size
    // always misfits, one at exactly the smallest size never does, and one above it misfits only
    // when its rounded-up advance exceeds the room.
    auto misfit = [](const QFont& font, const QString& text, int room) {
        // An explicit pixel size is used directly; a point-sized font reports -1 there and is
        // resolved through QFontInfo instead.
        const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
        if (!text.isEmpty() && pixels < kSmallestPixels) {
            return true;
        }
        return pixels > kSmallestPixels && std::ceil(QFontMetricsF(font).horizontalAdvance(text)) > room;
    };
    for (int column = 0; column < list.columnCount(); ++column) {
        const int width = heading.sectionSize(column);
        // Hidden or zero-width columns draw nothing, so their texts cannot be cut.
        if (list.isColumnHidden(column) || width <= 0) {
            continue;
        }
        const QTreeWidgetItem& head = *list.headerItem();
        // A heading with its own font role is measured in that font, else in the header view's
        // font; cells below do the same with the list's font.
        const QFont headFont = head.data(column, Qt::FontRole).isValid() ? head.font(column) : heading.font();
        // Headings count only when the list shows a heading row.
        if (list.hasHeading() && misfit(headFont, head.text(column), width - 2 * headingMargin)) {
            cut.append(head.text(column));
        }
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            const QTreeWidgetItem& item = *list.topLevelItem(row);
            const QString text = item.text(column);
            // The text keeps a margin on each side; a check box takes its width and its margins.
            int room = width - 2 * cellMargin;
            // A valid check-state role means the cell draws a check box beside its text.
            if (item.data(column, Qt::CheckStateRole).isValid()) {
                room -= style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &list) + 2 * cellMargin;
            }
            const QFont font = item.data(column, Qt::FontRole).isValid() ? item.font(column) : list.font();
            if (misfit(font, text, room)) {
                cut.append(text);
            }
        }
    }
    // Only top-level rows are measured; child items are not visited.
    return cut;
}

/// Every text a drop-down can show (each row, and the typed text of an editable box) or the
/// text of a field that is drawn below the smallest size, or cut in a font the control could
/// still have made smaller. As in a list, a text cut at the smallest size is allowed: it shows
/// whole as a tooltip (BoxAndFieldTextsTooLongForTheSmallestFontShowWholeAsATooltip).
QStringList cutBoxTexts(const QWidget& control)
{
    QStringList texts;
    // The box's font is used unless the box is editable; then the line edit's font is used for
    // every row as well as for the typed text.
    QFont font = control.font();
    // room stays 0 for any other control, but texts stays empty then too, so nothing is reported.
    int room = 0;
    if (const auto* box = qobject_cast<const QComboBox*>(&control)) {
        for (int row = 0; row < box->count(); ++row) {
            texts.append(box->itemText(row));
        }
        if (box->isEditable()) {
            // The typed text of an editable box is measured as well as its rows, since it may
            // match none of them.
            texts.append(box->currentText());
            font = box->lineEdit()->font();
        }
        // One room from ControlBuilder::boxRoom serves every row, as the box shows one row at a
        // time in the same space.
        room = ControlBuilder::boxRoom(*box);
    } else if (const auto* field = qobject_cast<const QLineEdit*>(&control)) {
        // The line edit inside an editable drop-down is a descendant that cutTexts also visits;
        // returning empty here keeps its text from being reported twice.
        if (qobject_cast<const QComboBox*>(field->parentWidget())) {
            return {}; // measured with its box
        }
        // displayText is what is drawn, so a password field is measured by its mask characters,
        // not its stored text.
        texts.append(field->displayText());
        room = ControlBuilder::fieldRoom(*field);
    }
    // One pixel size serves every text, since all of them are drawn in the same font.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    QStringList cut;
    for (const QString& text : std::as_const(texts)) {
        // Empty texts and repeats are skipped, so a typed text equal to a row is listed once.
        if (text.isEmpty() || cut.contains(text)) {
            continue;
        }
        const bool whole = std::ceil(QFontMetricsF(font).horizontalAdvance(text)) <= room;
        // Same rule as in lists: below the smallest size always reported, at it never, above it
        // only when the text overflows.
        if (pixels < kSmallestPixels || (pixels > kSmallestPixels && !whole)) {
            cut.append(text);
        }
    }
    return cut;
}

/// "name: text" for every label, button, check box, group box, list heading, list cell,
/// drop-down row and field under `root` whose text is cut.
QStringList cutTexts(const QWidget& root)
{
    // findChildren is recursive, so every descendant of root is visited, not only its direct
    // children.
    QStringList cut;
    for (const QWidget* control : root.findChildren<QWidget*>()) {
        if (const QString text = cutText(*control); !text.isEmpty()) {
            cut.append(control->objectName() + QStringLiteral(": ") + text);
        }
        // cutBoxTexts returns empty for anything but a drop-down or a field, and lists add their
        // own hits; every hit gets the object name as its prefix.
        QStringList texts = cutBoxTexts(*control);
        if (const auto* list = qobject_cast<const Listbox*>(control)) {
            texts += cutListTexts(*list);
        }
        for (const QString& text : std::as_const(texts)) {
            cut.append(control->objectName() + QStringLiteral(": ") + text);
        }
    }
    return cut;
}

/// A language of long words, as German is: every word of three letters or more of every named
/// text half as long again, and the texts that German made too long for their controls in its
/// own words.
QHash<QString, QString> longWords()
{
    // The pattern matches runs of three or more Unicode letters; it is static, so it is compiled
    // once.
    static const QRegularExpression word(QStringLiteral("\\p{L}{3,}"));
    QHash<QString, QString> texts;
    for (const Translations::NamedText& row : Translations::namedTexts()) {
        // Each named text starts from its English form.
        QString text = QString::fromUtf8(row.english);
        for (qsizetype at = 0;;) {
            const QRegularExpressionMatch found = word.match(text, at);
            if (!found.hasMatch()) {
                break;
            }
            // A word gets its last half, rounded up, appended again: "Race" (4 letters) adds
            // (4+1)/2 = 2 letters, giving "Racece"; "Lap" gives "Lapap".
            const QString longer = found.captured() + found.captured().right((found.capturedLength() + 1) / 2);
            text.replace(found.capturedStart(), found.capturedLength(), longer);
            // The search resumes after the lengthened word, so the appended letters are not
            // matched and lengthened again.
            at = found.capturedStart() + longer.size();
        }
        texts.insert(QString::fromLatin1(row.name), text);
    }
    // These four names replace the generated text with fixed wording; insert overwrites the entry
    // already stored under each name.
    texts.insert(QStringLiteral("t_uid"), QStringLiteral("Transponder"));
    texts.insert(QStringLiteral("t_selectmake"), QStringLiteral("Hersteller auswählen"));
    texts.insert(QStringLiteral("t_insertmake"), QStringLiteral("Hersteller einfügen"));
    texts.insert(QStringLiteral("t_deletemake"), QStringLiteral("Hersteller löschen"));
    return texts;
}

/// The shown window of that class, null for none.
QWidget* openedWindow(const char* className)
{
    // Only top-level widgets are searched, and the first visible one wins; inherits also matches
    // subclasses of the class.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits(className) && top->isVisible()) {
            return top;
        }
    }
    return nullptr;
}

/// Clicks `button` on `page` and returns the window of class `className` it opened, once shown;
/// null when none opened or it never showed.
QWidget* openedBy(QWidget& page, const char* button, const char* className)
{
    // The window is looked for right after the click returns, with no wait, so only a window shown
    // while the click is handled is found.
    QTest::mouseClick(page.findChild<QWidget*>(QString::fromLatin1(button)), Qt::LeftButton);
    QWidget* opened = openedWindow(className);
    // A window found but never exposed within the wait also yields null.
    return opened && QTest::qWaitForWindowExposed(opened) ? opened : nullptr;
}

/// Shows the tooltip a pointer resting at `at` of `target` asks for; its text, empty for none.
QString tooltipAt(QWidget& target, QPoint at)
{
    // The wait is capped at 2000 ms in 20 ms steps, so a tooltip that stays visible cannot hang
    // the test.
    QToolTip::hideText(); // it fades: wait until it is gone
    for (int waited = 0; QToolTip::isVisible() && waited < 2000; waited += 20) {
        QTest::qWait(20);
    }
    // The help event carries both the local point and its global position, as a resting pointer
    // would, and is delivered at once by sendEvent.
    QHelpEvent help(QEvent::ToolTip, at, target.mapToGlobal(at));
    QApplication::sendEvent(&target, &help);
    // Whatever tooltip is visible after the event is taken as the target's; no visible tooltip
    // gives an empty string.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// Fixture on WindowFixture holding the reopen, whole-walk and sizing helpers the tests below
// share.
class PageLayoutTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        // Notices are cleared before each test, so a test that reads them sees only what its own
        // steps added.
        s_program->notes.notices.clear();
    }

    /// A new window, opened with what the race object and the database hold now.
    mainWindow& reopen()
    {
        // The open window is deleted first, so the window returned is built afresh rather than
        // reused.
        delete mainWindow::openInstance();
        return window();
    }

    /// "window: control: text" for every text cut in the main window's pages, the theme editor
    /// and the pages' small windows, each opened by its button, in the language in force; with
    /// screenshots named after `shot`.
    QStringList cutTextsOfEveryWindow(const QString& shot)
    {
        QStringList cut;
        // measure prefixes each hit with the window's name, giving "window: control: text".
        auto measure = [&](QWidget& root, const QString& where) {
            for (const QString& text : cutTexts(root)) {
                cut.append(where + QStringLiteral(": ") + text);
            }
        };
        mainWindow& w = shownAtDesignedSize();
        // A failure here is recorded, but the walk goes on and still returns the cut list under
        // whatever theme is in force.
        EXPECT_EQ(G_Preferences->readS(QStringLiteral("themeName")), QStringLiteral("Brenmoor"))
            << "the built-in theme";
        // The statistics lists with a club night's results in them.
        StatisticsPage& statistics = *w.statisticsPage();
        // Rows with long names, times and lap texts are added so cell texts are measured, not only
        // empty lists; they are removed once the pages are measured.
        statistics.ListBox_ST_Events()->addRow({"Club Night Main", "2024-05-03 20:14:07"});
        statistics.ListBox_ST_Events()->addRow({"Club Night Heat 2", "2024-05-03 19:40:51"});
        statistics.ListBox_ST_Racers()->addRow({"Anna", "1", "12", "5:05.42", "7/12.345", "25.452", "7"});
        statistics.ListBox_ST_Racers()->addRow({"Benedikt", "2", "112", "10:09.90", "105/24.901", "25.812", "105"});
        for (int lap = 1; lap <= 5; ++lap) {
            statistics.ListBox_ST_IndividualRacerTable()->addRow(
                {"Benedikt", QString::number(lap), QString::number(24 + lap * 25.123)});
        }
        // Each page is made current and events are processed before it is measured, so its layout
        // and any font shrinking have run.
        for (int number = 0; number < w.PagePanel1()->pageCount(); ++number) {
            w.PagePanel1()->setValue(number);
            QApplication::processEvents();
            saveShot(w, shot + QStringLiteral("-page-%1.png").arg(number));
            measure(*w.PagePanel1()->page(number), QStringLiteral("page %1").arg(number));
        }
        w.PagePanel1()->setValue(mainWindow::kStartPage);
        // onPages is a snapshot of the page hits, taken before the whole window is measured again.
        const QStringList onPages = cut;
        // Measuring the whole window finds every page hit again; only hits matching no page hit
        // are kept, which leaves the controls outside the pages.
        for (const QString& text : cutTexts(w)) {
            const bool onAPage = std::any_of(
                onPages.begin(), onPages.end(), [&](const QString& found) { return found.endsWith(": " + text); });
            if (!onAPage) {
                cut.append(QStringLiteral("main window: ") + text); // the navigation
            }
        }
        // The added rows are removed so they do not stay in the lists for later steps or tests.
        statistics.ListBox_ST_Events()->removeAllRows();
        statistics.ListBox_ST_Racers()->removeAllRows();
        statistics.ListBox_ST_IndividualRacerTable()->removeAllRows();

        w.PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
        // The theme editor's button is on the general configuration page, so that page is made
        // current first.
        if (QWidget* editor = openedBy(*w.generalConfigPage(), "PushButton_GC_EditTheme", "themeWindow")) {
            auto& tabs = *static_cast<themeWindow*>(editor)->TabPanel_Theme();
            // Each tab is shown for its screenshot, but the editor is measured once, since
            // findChildren also reaches widgets on hidden tabs.
            for (int tab = 0; tab < tabs.pageCount(); ++tab) {
                tabs.setValue(tab);
                QApplication::processEvents();
                saveShot(*editor, shot + QStringLiteral("-theme-editor-%1.png").arg(tab));
            }
            measure(*editor, QStringLiteral("theme editor"));
            editor->close();
        } else {
            ADD_FAILURE() << "no theme editor";
        }

        // Two makes are inserted so the make boxes have rows to measure; they are deleted once the
        // window has closed.
        run(QStringLiteral("INSERT INTO lu_make (make) VALUES ('Kyosho'),('Team Associated');"));
        if (QWidget* makes = openedBy(*w.generalConfigPage(), "PushButton_EditMakeModel", "racersMakeWindow")) {
            for (const char* box : {"PopupMenu_DeleteMake", "PopupMenu_Make"}) {
                // End selects each box's last row before the screenshot and the measuring.
                QTest::keyClick(makes->findChild<QComboBox*>(QString::fromLatin1(box)), Qt::Key_End);
            }
            saveShot(*makes, shot + QStringLiteral("-make-model-editor.png"));
            measure(*makes, QStringLiteral("make and model editor"));
            makes->close();
        } else {
            ADD_FAILURE() << "no make and model editor";
        }
        run(QStringLiteral("DELETE FROM lu_make WHERE make IN ('Kyosho','Team Associated');"));

        w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
        if (QWidget* profile = openedBy(*w.raceConfigPage(), "PushButton_RC_Create", "manageRaceProfiles")) {
            // A long profile name is typed into the focused field, so the field's cut rule is
            // exercised.
            QTest::keyClicks(profile->focusWidget(), QStringLiteral("Club Night Stock Buggy 1/10 Heats"));
            saveShot(*profile, shot + QStringLiteral("-profile-name.png"));
            measure(*profile, QStringLiteral("profile name window"));
            profile->close();
        } else {
            ADD_FAILURE() << "no profile name window";
        }
        w.PagePanel1()->setValue(mainWindow::kStartPage);

        // A racer with a very long name is added so the picker's list has a row worth measuring.
        run(QStringLiteral("INSERT INTO racer_table (name, uid, enabled, hidden, color) VALUES "
                           "('Maximilian Oberholzer-Featherstonehaugh','M1',1,0,'184,184,184');"));
        // The picker is built directly rather than by a button, and is resized to its own designed
        // size once exposed.
        selectRacersWindow picker;
        picker.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&picker));
        picker.resize(selectRacersWindow::kSize);
        QApplication::processEvents();
        saveShot(picker, shot + QStringLiteral("-racer-picker.png"));
        measure(picker, QStringLiteral("racer picker"));
        picker.close();
        run(QStringLiteral("DELETE FROM racer_table WHERE uid='M1';"));
        // Hiding leaves the main window in place for the next test without deleting it.
        w.hide();
        return cut;
    }

    // Shows the window, waits for it to be exposed, then resizes it to the designed size and
    // processes events so layout has run before anything is measured.
    mainWindow& shownAtDesignedSize()
    {
        mainWindow& w = window();
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.resize(DesignedWidget::kDesignedWindowSize);
        QApplication::processEvents();
        return w;
    }
};

TEST_F(PageLayoutTest, EveryDesignedTextFitsItsControlAtTheDesignedSize)
{
    // In English at the designed size no window may cut any text; on failure the hits are printed.
    EXPECT_EQ(cutTextsOfEveryWindow(QStringLiteral("fit")), QStringList());

    // A text set while the program runs is fitted too: the race screen's clock caption.
    mainWindow& w = shownAtDesignedSize();
    // The clock caption is set while the program runs, so it is checked apart from the static
    // walk.
    Label& clock = *qobject_cast<Label*>(w.findControl(QStringLiteral("TimeHeaderText")));
    const QString before = clock.text();
    const int designed = clock.font().pixelSize();
    w.PagePanel1()->setValue(mainWindow::kRaceScreenPage);
    // A longer caption must fit by the label shrinking its font rather than by being cut.
    w.setTimeHeaderText(Translations::t_timeremaining() + QStringLiteral(": "));
    EXPECT_EQ(cutText(clock), QString());
    EXPECT_LT(clock.font().pixelSize(), designed);
    QApplication::processEvents();
    saveShot(w, QStringLiteral("fit-race-clock.png"));
    w.setTimeHeaderText(before);
    EXPECT_EQ(clock.font().pixelSize(), designed) << "a shorter text grows back";
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(PageLayoutTest, EveryTextFitsOrShowsWholeInALanguageOfLongWords)
{
    // The fake translation is in force while language lives; the window is reopened so it is built
    // with the lengthened texts.
    const FakeTranslation language(longWords());
    reopen();
    // The assert confirms that the fixed wording from longWords is in force before anything is
    // measured.
    ASSERT_EQ(Translations::t_selectmake(), QStringLiteral("Hersteller auswählen"));
    // In this language a text may be cut only at the smallest size, where it shows as a tooltip;
    // every other cut is reported.
    EXPECT_EQ(cutTextsOfEveryWindow(QStringLiteral("long")), QStringList());
    delete mainWindow::openInstance(); // the next window speaks English again
}

TEST_F(PageLayoutTest, ListTextsTooLongForTheSmallestFontShowWholeAsATooltip)
{
    mainWindow& w = shownAtDesignedSize();
    w.PagePanel1()->setValue(mainWindow::kStatisticsPage);
    QApplication::processEvents();
    Listbox& racers = *w.statisticsPage()->ListBox_ST_Racers();
    QHeaderView& heading = *racers.header();
    const QStringList designed = [&] {
        QStringList texts;
        for (int column = 0; column < racers.columnCount(); ++column) {
            texts.append(racers.heading(column));
        }
        return texts;
    }();

    // The designed headings fit, in a smaller font where they must; one far too long does not.
    const int narrow = 4;
    // The test expects column 4 to cut a long heading even at the smallest size, and column 1 to
    // hold its heading whole.
    const int wide = 1;
    QStringList headings = designed;
    // A heading far longer than its column stays cut at the smallest size, so it must show whole
    // as a tooltip.
    headings[narrow] = QStringLiteral("Best Lap of the Whole Evening in Seconds");
    racers.setHeadings(headings);
    QApplication::processEvents();
    // The help event goes to the header's viewport, the widget in which the header draws its
    // sections.
    EXPECT_EQ(tooltipAt(*heading.viewport(), headingCentre(heading, narrow)), headings[narrow]);
    EXPECT_EQ(tooltipAt(*heading.viewport(), headingCentre(heading, wide)), QString()) << "a whole heading has none";
    racers.setHeadings(designed);
    QApplication::processEvents();
    // With the designed headings restored, having no tooltip at column 4 shows that the designed
    // heading fits once shrunk.
    EXPECT_EQ(tooltipAt(*heading.viewport(), headingCentre(heading, narrow)), QString())
        << "the designed heading fits in a smaller font";

    // Cells: a best lap too long for its column, and a short one.
    racers.addRow({QStringLiteral("Anna"),
                   QStringLiteral("1"),
                   QStringLiteral("12"),
                   QStringLiteral("5:01.23"),
                   QStringLiteral("4/1234567.8910111213"),
                   QStringLiteral("14.2"),
                   QStringLiteral("3")});
    QApplication::processEvents();
    // The added row is the last one, so its index is rowCount minus one.
    QTreeWidgetItem* row = racers.topLevelItem(racers.rowCount() - 1);
    // The pointer rests 4 px into the column and the row, inside the cell, measured from the row's
    // rectangle in viewport coordinates.
    EXPECT_EQ(tooltipAt(*racers.viewport(),
                        racers.visualItemRect(row).topLeft() + QPoint(heading.sectionViewportPosition(4) + 4, 4)),
              QStringLiteral("4/1234567.8910111213"));
    EXPECT_EQ(tooltipAt(*racers.viewport(),
                        racers.visualItemRect(row).topLeft() + QPoint(heading.sectionViewportPosition(1) + 4, 4)),
              QString());
    // The row is removed so the statistics list is left as the test found it.
    racers.removeRow(racers.rowCount() - 1);
    QToolTip::hideText();
    w.hide();
}

TEST_F(PageLayoutTest, BoxAndFieldTextsTooLongForTheSmallestFontShowWholeAsATooltip)
{
    mainWindow& w = shownAtDesignedSize();
    w.PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
    QWidget* const makesWindow = openedBy(*w.generalConfigPage(), "PushButton_EditMakeModel", "racersMakeWindow");
    ASSERT_NE(makesWindow, nullptr);
    QWidget& makes = *makesWindow;
    // The window and its five controls are checked at their designed sizes first, so the cut
    // checks below run against those bounds.
    EXPECT_EQ(makes.size(), QSize(300, 312)) << "the designed window";
    for (const char* name :
         {"EditField_Make", "PopupMenu_DeleteMake", "PopupMenu_Make", "EditField_Model", "PopupMenu_DeleteModel"}) {
        EXPECT_EQ(makes.findChild<QWidget*>(QString::fromLatin1(name))->width(), 80) << name;
    }
    auto& field = *makes.findChild<QLineEdit*>(QStringLiteral("EditField_Make"));
    auto& box = *makes.findChild<QComboBox*>(QStringLiteral("PopupMenu_DeleteMake"));
    const QString longMake = QStringLiteral("Zandvoort Scale Replica Racing Company");

    // The long make typed into the 80 px field must be cut, and so must show whole as a tooltip.
    QTest::keyClicks(&field, longMake);
    const QPoint middle(field.width() / 2, field.height() / 2);
    EXPECT_EQ(tooltipAt(field, middle), longMake) << "a field shows its cut text";
    // The long make is inserted, so the delete box later holds it as a row; the test then expects
    // only a short text in the field.
    QTest::mouseClick(makes.findChild<QWidget*>(QStringLiteral("PushButton_InsertMake")), Qt::LeftButton);
    QTest::keyClicks(&field, QStringLiteral("Xray"));
    EXPECT_EQ(tooltipAt(field, middle), QString()) << "and nothing for a whole one";

    box.setFocus();
    // Home selects the first row, which must not be the long make.
    QTest::keyClick(&box, Qt::Key_Home);
    ASSERT_NE(box.currentText(), longMake);
    EXPECT_EQ(tooltipAt(box, QPoint(box.width() / 3, box.height() / 2)), QString()) << box.currentText().toStdString();
    // End selects the long make; it must then show as a tooltip, and the box's font must be at the
    // smallest size.
    QTest::keyClick(&box, Qt::Key_End);
    ASSERT_EQ(box.currentText(), longMake);
    saveShot(makes, QStringLiteral("fit-make-model-long.png"));
    EXPECT_EQ(tooltipAt(box, QPoint(box.width() / 3, box.height() / 2)), longMake);
    const QFontInfo shown(box.font());
    EXPECT_EQ(shown.pixelSize(), kSmallestPixels) << "drawn as small as a list draws";

    QToolTip::hideText();
    makes.close();

    // A password too long for its field is drawn small, but never shown as a tooltip.
    w.PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
    auto& password = *w.generalConfigPage()->findChild<QLineEdit*>(QStringLiteral("EditField_GC_EmailPassword"));
    // The stored password is kept so it can be typed back after the check.
    const QString stored = password.text();
    password.setFocus();
    QTest::keyClicks(&password, QStringLiteral("correct-horse-battery-staple-9421"));
    // The expected tooltip is the field's own help, so the typed password is never shown.
    EXPECT_EQ(tooltipAt(password, QPoint(password.width() / 2, password.height() / 2)), password.toolTip());
    password.selectAll();
    QTest::keyClick(&password, Qt::Key_Delete);
    QTest::keyClicks(&password, stored);
    // The long make is deleted straight from the database and committed, so later tests and
    // reopened windows do not see it.
    G_Database->sqlExecute(QStringLiteral("DELETE FROM lu_make WHERE make = ?;"), {longMake});
    G_Database->commit();

    // The longest designed rows, chosen by keys, show in the box's designed bounds: whole in a
    // smaller font, or whole as a tooltip before the box's own help.
    const struct
    {
        int page;
        const char* box;
        // A default, invalid rect skips the bounds check for that box.
        QRect bounds;
        const char* shot;
    } pages[] = {
        {mainWindow::kRaceConfigPage, "LapIndicationPopUpMenu", {638, 309, 136, 24}, "fit-race-config-longest.png"},
        {mainWindow::kGeneralConfigPage, "PopupMenu_GC_EmailRecipients", {}, "fit-general-config-longest.png"},
    };

    // Each box is taken to its longest row, measured, and stepped back up to its designed row, so
    // the stored choice is left as it was.
    for (const auto& c : pages) {
        w.PagePanel1()->setValue(c.page);
        QWidget& page = *w.PagePanel1()->page(c.page);
        auto& chosen = *page.findChild<QComboBox*>(QString::fromLatin1(c.box));
        if (c.bounds.isValid()) {
            // The bounds are in main-window coordinates, so the box's position inside the nested
            // pages counts.
            EXPECT_EQ(QRect(chosen.mapTo(&w, QPoint()), chosen.size()), c.bounds) << c.box;
        }
        const int designed = chosen.currentIndex();
        chosen.setFocus();
        QTest::keyClick(&chosen, Qt::Key_End);
        QApplication::processEvents();
        saveShot(w, QString::fromLatin1(c.shot));
        ASSERT_EQ(chosen.currentIndex(), chosen.count() - 1);
        // No row may be cut above the smallest size or be drawn below it.
        EXPECT_EQ(cutBoxTexts(chosen), QStringList()) << c.box;
        const QString tip = tooltipAt(chosen, QPoint(chosen.width() / 3, chosen.height() / 2));
        // A cut current row shows as a tooltip: the row first, then a line break, then the box's
        // own help.
        const QString cut = chosen.currentText() + QLatin1Char('\n') + chosen.toolTip();
        // The tooltip is either the plain help, when the row fits, or row plus help, which is
        // allowed only when the box is at the smallest size.
        EXPECT_TRUE(tip == chosen.toolTip() || (tip == cut && QFontInfo(chosen.font()).pixelSize() == kSmallestPixels))
            << c.box << ": " << tip.toStdString();
        // Up is pressed once per row above the designed one; e.g. going from row 5 back to
        // designed row 2 takes three presses.
        for (int row = chosen.currentIndex(); row > designed; --row) {
            QTest::keyClick(&chosen, Qt::Key_Up);
        }
        EXPECT_EQ(chosen.currentIndex(), designed);
    }
    // The right column of the race configuration page ends at one edge, the interval menu's.
    for (const char* box : {"Popupmenu_RC_CountdownType",
                            "LapIndicationPopUpMenu",
                            "PopupMenu_GC_RankAnnoucementTiming",
                            "Popupmenu_RC_RankMethod",
                            "Popupmenu_RC_RankChangeAnnounce",
                            "Popupmenu_RC_BestLapAnnounce"}) {
        const QWidget& menu = *w.raceConfigPage()->findChild<QWidget*>(QString::fromLatin1(box));
        // For each box, its right edge (its width mapped to window x) must be 774.
        EXPECT_EQ(menu.mapTo(&w, QPoint(menu.width(), 0)).x(), 774) << box;
    }
    QToolTip::hideText();
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(PageLayoutTest, LabelTextsTooLongForTheSmallestFontShowWholeAsATooltip)
{
    // Only t_uid is replaced, with a word the test expects to be too long for its label even at
    // the smallest size.
    const FakeTranslation german({{QStringLiteral("t_uid"), QStringLiteral("Transponder")}});
    reopen();
    mainWindow& w = shownAtDesignedSize();
    w.PagePanel1()->setValue(mainWindow::kEditRacersPage);
    QApplication::processEvents();
    auto& uid = *w.editRacersPage()->findChild<Label*>(QStringLiteral("StaticText_ER_UID"));
    auto& name = *w.editRacersPage()->findChild<Label*>(QStringLiteral("StaticText_ER_Name"));
    saveShot(w, QStringLiteral("label-cut-transponder.png"));
    ASSERT_EQ(uid.text(), QStringLiteral("Transponder"));
    // The label has shrunk to the smallest size and still cuts, so its whole text is offered as a
    // tooltip.
    EXPECT_EQ(QFontInfo(uid.font()).pixelSize(), kSmallestPixels) << "drawn no smaller than a list draws";
    EXPECT_EQ(tooltipAt(uid, QPoint(4, uid.height() / 2)), QStringLiteral("Transponder"));
    // The name label holds its text whole, so it must have no tooltip.
    EXPECT_EQ(tooltipAt(name, QPoint(4, name.height() / 2)), QString()) << "a whole text has none";
    QToolTip::hideText();
    w.hide();
    delete mainWindow::openInstance(); // the next window speaks English again
}

TEST_F(PageLayoutTest, TheStartPageLogoHidesInWindowsLowerThan720)
{
    mainWindow& w = shownAtDesignedSize();
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    QWidget& logo = *w.startPage()->canvas_M_mainLogo();

    const struct
    {
        int height;
        // The cases straddle the threshold, 719 hidden and 720 shown; 768 comes last, so the
        // window is left at that height.
        bool shown;
    } cases[] = {{700, false}, {719, false}, {720, true}, {900, true}, {768, true}};

    for (const auto& c : cases) {
        // The width stays at 1024, so only the height decides.
        w.resize(1024, c.height);
        QApplication::processEvents();
        EXPECT_EQ(logo.isVisible(), c.shown) << c.height;
        // Only the 700-high case is saved as a screenshot.
        if (c.height == 700) {
            saveShot(w, QStringLiteral("start-page-700.png"));
        }
    }
    w.hide();
}

TEST_F(PageLayoutTest, TheStatisticsGraphDrawsOnTheThemesBackdrop)
{
    mainWindow& w = shownAtDesignedSize();
    w.PagePanel1()->setValue(mainWindow::kStatisticsPage);
    QApplication::processEvents();
    FigureCanvas& canvas = *w.statisticsPage()->statisticsCanvas();
    // Pixel (1,1) of the canvas is mapped into window coordinates, so the graph's corner can be
    // compared with the backdrop at the same place.
    const QPoint corner = canvas.mapTo(&w, QPoint(1, 1));
    auto graphCorner = [&] { return canvas.figure().surface().pixelColor(1, 1); };
    ASSERT_FALSE(w.backdropPicture().isNull());
    EXPECT_EQ(graphCorner(), w.backdropPicture().pixelColor(corner)) << "the built-in backdrop, from the opening";
    saveShot(canvas, QStringLiteral("statistics-graph-builtin.png"));

    // Another theme: a plain dark-blue backdrop and yellow texts.
    if (!theme().listThemes().contains(QStringLiteral("Midnight"))) {
        theme midnight(G_Database);
        midnight.set(QStringLiteral("Brenmoor"));
        // A single solid colour makes the backdrop under the canvas the same wherever the canvas
        // sits.
        midnight.backgroundImage = QImage(1024, 768, QImage::Format_RGB32);
        midnight.backgroundImage.fill(QColor(10, 20, 90));
        midnight.statisticsScreenText = QColor(255, 220, 0);
        ASSERT_TRUE(midnight.create(QStringLiteral("Midnight")));
    }
    w.bmTheme()->set(QStringLiteral("Midnight"));
    // Setting the theme must repaint the graph already drawn at once.
    EXPECT_EQ(graphCorner(), QColor(10, 20, 90)) << "again at a theme change";
    // A graph drawn after the change, here from an empty set, must also start from the new
    // backdrop.
    w.statisticsPage()->UpdateStatisticsScreen({});
    const QImage drawn = canvas.figure().surface();
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(10, 20, 90)) << "and for every graph drawn later";
    bool yellowText = false;
    // The loops stop at the first pixel of exactly the theme's text colour.
    for (int y = 0; y < drawn.height() && !yellowText; ++y) {
        for (int x = 0; x < drawn.width() && !yellowText; ++x) {
            yellowText = drawn.pixelColor(x, y) == QColor(255, 220, 0);
        }
    }
    EXPECT_TRUE(yellowText) << "title and labels in the theme's statistics colour";
    saveShot(canvas, QStringLiteral("statistics-graph-midnight.png"));
    // The built-in theme is set again, so later tests run under Brenmoor, as cutTextsOfEveryWindow
    // expects.
    w.bmTheme()->set(QStringLiteral("Brenmoor"));
    w.hide();
}

TEST_F(PageLayoutTest, OpeningReportsAStoredRaceOrRoundTypeTheMenusLack)
{
    raceObject& race = s_program->race;
    // The stored types are kept so they can be restored after the check.
    const QString raceType = race.raceTypeText;
    const QString roundType = race.roundType;
    // Neither type is a row of the race configuration menus, so opening must report both.
    race.setRaceType(QStringLiteral("Drag Race"));
    race.roundType = QStringLiteral("Sprint");

    mainWindow& w = reopen();

    // Exactly two notices are expected, the race type first, and no others.
    EXPECT_EQ(s_program->notes.notices,
              QStringList({"Error: Race Type Unreconizable", "Error: Round Type Unreconizable"}));
    EXPECT_EQ(w.raceConfigPage()->raceTypePopUpBox()->listIndex(), 0) << "the designed row stays";
    // After opening, the race object follows the rows shown, so its types become Timed and
    // Practice.
    EXPECT_EQ(race.raceTypeText, "Timed") << "the race takes the row shown";
    EXPECT_EQ(race.RaceType, RaceType::Timed);
    EXPECT_EQ(race.roundType, "Practice");

    race.setRaceType(raceType);
    race.roundType = roundType;
    s_program->notes.notices.clear();
    reopen();
    // With the stored types restored, opening adds no notice.
    EXPECT_EQ(s_program->notes.notices, QStringList()) << "known types open silently";
}

TEST_F(PageLayoutTest, FreePlayOpensWithTheRankAnnouncementBoxUnticked)
{
    raceObject& race = s_program->race;
    const QString raceType = race.raceTypeText;
    // Rank announcements are stored as on, so Free Play's unticking shows against the stored
    // value.
    G_Preferences->write(QStringLiteral("rankAnnoucements"), true);

    race.setRaceType(QStringLiteral("Timed"));
    EXPECT_TRUE(reopen().raceConfigPage()->CheckBox_GC_AnnouceRanks()->isChecked()) << "as stored otherwise";

    race.setRaceType(QStringLiteral("Free Play"));
    mainWindow& w = reopen();
    // The test expects Free Play at row 4 of the race type menu.
    EXPECT_EQ(w.raceConfigPage()->raceTypePopUpBox()->listIndex(), 4);
    EXPECT_FALSE(w.raceConfigPage()->CheckBox_GC_AnnouceRanks()->isChecked());

    race.setRaceType(raceType);
    G_Preferences->write(QStringLiteral("rankAnnoucements"), false);
    // The stored race type and preference are restored, and a window is reopened with them for
    // later tests.
    reopen();
}

TEST_F(PageLayoutTest, TheEditRacersFormShowsTheFirstRacerWhenTheWindowOpens)
{
    // Two racers are inserted out of name order, so the list's own sorting shows.
    G_Database->sqlExecute(QStringLiteral("INSERT INTO racer_table (name, uid, enabled, hidden, color) VALUES "
                                          "('Zora Quint','Z9',1,0,'184,184,184'),"
                                          "('Abel Marsh','A1',1,0,'184,184,184');"));
    G_Database->commit();

    EditRacersPage& page = *reopen().editRacersPage();
    Listbox& list = *page.RacerListBox();

    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.listIndex(), 0);
    // Column 1 of row 0 holds the racer's name.
    EXPECT_EQ(list.cell(0, 1), "Abel Marsh") << "sorted by name";
    EXPECT_EQ(page.nameField()->text(), "Abel Marsh");

    G_Database->sqlExecute(QStringLiteral("DELETE FROM racer_table WHERE uid IN ('Z9','A1');"));
    G_Database->commit();
    // With both racers deleted, the reopened list has no rows and no selection.
    EXPECT_EQ(reopen().editRacersPage()->RacerListBox()->listIndex(), -1) << "no racer, nothing selected";
}
