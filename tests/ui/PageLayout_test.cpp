#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolTip>
#include <QTreeWidgetItem>
#include <cmath>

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
#include "ui/widgets/Label.h"
#include "ui/widgets/Listbox.h"
#include "ui/widgets/PagePanel.h"

namespace {

/// What of a control's own text is cut, measured here with the control's font: empty when
/// the text is whole.
QString cutText(const QWidget& control)
{
    const QFontMetrics metrics(control.font());
    const QStyle& style = *control.style();
    auto tooBig = [](QSize need, QSize room) { return need.width() > room.width() || need.height() > room.height(); };
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect room = label->contentsRect();
        if (!label->text().isEmpty() && tooBig(metrics.boundingRect(room, flags, label->text()).size(), room.size())) {
            return label->text();
        }
    } else if (const auto* box = qobject_cast<const QCheckBox*>(&control)) {
        const int beside = style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                           style.pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        if (!box->text().isEmpty() && metrics.horizontalAdvance(box->text()) > box->width() - beside) {
            return box->text();
        }
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        const int frame = style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const QSize room = button->size() - QSize(2 * frame, 2 * frame);
        if (!button->text().isEmpty() && tooBig(metrics.size(Qt::TextShowMnemonic, button->text()), room)) {
            return button->text();
        }
    } else if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title = style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        if (!group->title().isEmpty() && !group->rect().contains(title)) {
            return group->title();
        }
    }
    return {};
}

/// The smallest text a list draws: below it nothing is read at a glance.
constexpr int kSmallestListPixels = 8;

/// The headings and cell texts of a list that are drawn below the smallest size, or cut in a
/// font the list could still have made smaller, each measured in the font it is drawn in
/// against the room the style leaves it. A text cut at the smallest size is allowed: it shows
/// whole as a tooltip (ListTextsTooLongForTheSmallestFontShowWholeAsATooltip).
QStringList cutListTexts(const Listbox& list)
{
    QStringList cut;
    const QHeaderView& heading = *list.header();
    const QStyle& style = *list.style();
    const int headingMargin = style.pixelMetric(QStyle::PM_HeaderMargin, nullptr, &heading);
    const int cellMargin = style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    auto misfit = [](const QFont& font, const QString& text, int room) {
        const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
        if (!text.isEmpty() && pixels < kSmallestListPixels) {
            return true;
        }
        return pixels > kSmallestListPixels && std::ceil(QFontMetricsF(font).horizontalAdvance(text)) > room;
    };
    for (int column = 0; column < list.columnCount(); ++column) {
        const int width = heading.sectionSize(column);
        if (list.isColumnHidden(column) || width <= 0) {
            continue;
        }
        const QTreeWidgetItem& head = *list.headerItem();
        const QFont headFont = head.data(column, Qt::FontRole).isValid() ? head.font(column) : heading.font();
        if (list.hasHeading() && misfit(headFont, head.text(column), width - 2 * headingMargin)) {
            cut.append(head.text(column));
        }
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            const QTreeWidgetItem& item = *list.topLevelItem(row);
            const QString text = item.text(column);
            // The text keeps a margin on each side; a check box takes its width and its margins.
            int room = width - 2 * cellMargin;
            if (item.data(column, Qt::CheckStateRole).isValid()) {
                room -= style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &list) + 2 * cellMargin;
            }
            const QFont font = item.data(column, Qt::FontRole).isValid() ? item.font(column) : list.font();
            if (misfit(font, text, room)) {
                cut.append(text);
            }
        }
    }
    return cut;
}

/// The width a field lays its text out in without scrolling it, as QLineEdit measures it: the
/// contents less the text margins, 2 pixels on each side and one for the caret.
int fieldRoom(const QLineEdit& field)
{
    QStyleOptionFrame panel;
    panel.initFrom(&field);
    panel.rect = field.rect();
    panel.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, &field) : 0;
    const QRect contents = field.style()->subElementRect(QStyle::SE_LineEditContents, &panel, &field);
    return contents.marginsRemoved(field.textMargins()).width() - 2 * 2 - 1;
}

/// Every text a drop-down can show (each row, and the typed text of an editable box) or the
/// text of a field that is drawn below the smallest size, or cut in a font the control could
/// still have made smaller. As in a list, a text cut at the smallest size is allowed: it shows
/// whole as a tooltip (BoxAndFieldTextsTooLongForTheSmallestFontShowWholeAsATooltip).
QStringList cutBoxTexts(const QWidget& control)
{
    QStringList texts;
    QFont font = control.font();
    int room = 0;
    if (const auto* box = qobject_cast<const QComboBox*>(&control)) {
        for (int row = 0; row < box->count(); ++row) {
            texts.append(box->itemText(row));
        }
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        const QRect edit =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        if (box->isEditable()) {
            texts.append(box->currentText());
            font = box->lineEdit()->font();
            room = fieldRoom(*box->lineEdit());
        } else {
            room = edit.width() - 2; // the style keeps a pixel free on each side
        }
    } else if (const auto* field = qobject_cast<const QLineEdit*>(&control)) {
        if (qobject_cast<const QComboBox*>(field->parentWidget())) {
            return {}; // measured with its box
        }
        texts.append(field->displayText());
        room = fieldRoom(*field);
    }
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    QStringList cut;
    for (const QString& text : std::as_const(texts)) {
        if (text.isEmpty() || cut.contains(text)) {
            continue;
        }
        const bool whole = std::ceil(QFontMetricsF(font).horizontalAdvance(text)) <= room;
        if (pixels < kSmallestListPixels || (pixels > kSmallestListPixels && !whole)) {
            cut.append(text);
        }
    }
    return cut;
}

/// "name: text" for every label, button, check box, group box, list heading, list cell,
/// drop-down row and field under `root` whose text is cut.
QStringList cutTexts(const QWidget& root)
{
    QStringList cut;
    for (const QWidget* control : root.findChildren<QWidget*>()) {
        if (const QString text = cutText(*control); !text.isEmpty()) {
            cut.append(control->objectName() + QStringLiteral(": ") + text);
        }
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

/// How far apart two colours are to the eye: 1 for the same brightness, 21 for black on white
/// (the ratio of their relative luminances, each plus 0.05).
double contrast(const QColor& first, const QColor& second)
{
    auto luminance = [](const QColor& colour) {
        auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double a = luminance(first) + 0.05;
    const double b = luminance(second) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

/// The shown window of that class, null for none.
QWidget* openedWindow(const char* className)
{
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
    QTest::mouseClick(page.findChild<QWidget*>(QString::fromLatin1(button)), Qt::LeftButton);
    QWidget* opened = openedWindow(className);
    return opened && QTest::qWaitForWindowExposed(opened) ? opened : nullptr;
}

/// Shows the tooltip a pointer resting at `at` of `target` asks for; its text, empty for none.
QString tooltipAt(QWidget& target, QPoint at)
{
    QToolTip::hideText(); // it fades: wait until it is gone
    for (int waited = 0; QToolTip::isVisible() && waited < 2000; waited += 20) {
        QTest::qWait(20);
    }
    QHelpEvent help(QEvent::ToolTip, at, target.mapToGlobal(at));
    QApplication::sendEvent(&target, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class PageLayoutTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        s_program->notes.notices.clear();
    }

    /// A new window, opened with what the race object and the database hold now.
    mainWindow& reopen()
    {
        delete mainWindow::openInstance();
        return window();
    }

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
    mainWindow& w = shownAtDesignedSize();
    ASSERT_EQ(G_Preferences->readS(QStringLiteral("themeName")), QStringLiteral("Brenmoor")) << "the built-in theme";
    // The statistics lists with a club night's results in them.
    StatisticsPage& statistics = *w.statisticsPage();
    statistics.ListBox_ST_Events()->addRow({"Club Night Main", "2024-05-03 20:14:07"});
    statistics.ListBox_ST_Events()->addRow({"Club Night Heat 2", "2024-05-03 19:40:51"});
    statistics.ListBox_ST_Racers()->addRow({"Anna", "1", "12", "5:05.42", "7/12.345", "25.452", "7"});
    statistics.ListBox_ST_Racers()->addRow({"Benedikt", "2", "112", "10:09.90", "105/24.901", "25.812", "105"});
    for (int lap = 1; lap <= 5; ++lap) {
        statistics.ListBox_ST_IndividualRacerTable()->addRow(
            {"Benedikt", QString::number(lap), QString::number(24 + lap * 25.123)});
    }
    for (int number = 0; number < w.PagePanel1()->pageCount(); ++number) {
        w.PagePanel1()->setValue(number);
        QApplication::processEvents();
        saveShot(w, QStringLiteral("fit-page-%1.png").arg(number));
        EXPECT_EQ(cutTexts(*w.PagePanel1()->page(number)), QStringList()) << "page " << number;
    }
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    EXPECT_EQ(cutTexts(w), QStringList()) << "the whole window, navigation included";
    statistics.ListBox_ST_Events()->removeAllRows();
    statistics.ListBox_ST_Racers()->removeAllRows();
    statistics.ListBox_ST_IndividualRacerTable()->removeAllRows();

    // A text set while the program runs is fitted too: the race screen's clock caption.
    Label& clock = *qobject_cast<Label*>(w.findControl(QStringLiteral("TimeHeaderText")));
    const QString before = clock.text();
    const int designed = clock.font().pixelSize();
    w.PagePanel1()->setValue(mainWindow::kRaceScreenPage);
    w.setTimeHeaderText(Translations::t_timeremaining() + QStringLiteral(": "));
    EXPECT_EQ(cutText(clock), QString());
    EXPECT_LT(clock.font().pixelSize(), designed);
    QApplication::processEvents();
    saveShot(w, QStringLiteral("fit-race-clock.png"));
    w.setTimeHeaderText(before);
    EXPECT_EQ(clock.font().pixelSize(), designed) << "a shorter text grows back";
    w.PagePanel1()->setValue(mainWindow::kStartPage);

    QTest::mouseClick(w.generalConfigPage()->findChild<QWidget*>(QStringLiteral("PushButton_GC_EditTheme")),
                      Qt::LeftButton);
    const auto editors = w.findChildren<themeWindow*>();
    ASSERT_FALSE(editors.isEmpty());
    themeWindow& editor = *editors.last();
    QApplication::processEvents();
    saveShot(editor, QStringLiteral("fit-theme-editor.png"));
    EXPECT_EQ(cutTexts(editor), QStringList()) << "the theme editor";
    // Each colour's name is drawn in that colour: on a cell it can be read against.
    editor.TabPanel_Theme()->setValue(2);
    Listbox& colours = *editor.Listbox_ItemColors();
    QApplication::processEvents();
    saveShot(colours, QStringLiteral("fit-theme-colours.png"));
    ASSERT_GT(colours.rowCount(), 10);
    for (int row = 0; row < colours.rowCount(); ++row) {
        // The most distinct pixel of the row's text against the cell beyond its end.
        colours.scrollToItem(colours.topLevelItem(row));
        const QImage drawn = colours.viewport()->grab().toImage();
        const QRect cell = colours.visualItemRect(colours.topLevelItem(row)).adjusted(0, 2, 0, -2);
        const QColor background = drawn.pixelColor(cell.right() - 2, cell.center().y());
        double best = 1;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x < cell.right() - 2; ++x) {
                best = std::max(best, contrast(drawn.pixelColor(x, y), background));
            }
        }
        EXPECT_GE(best, 4.5) << colours.cell(row, 0).toStdString();
    }
    editor.close();

    // The small windows of the pages, each opened by its button.
    G_Database->sqlExecute(QStringLiteral("INSERT INTO lu_make (make) VALUES ('Kyosho'),('Team Associated');"));
    G_Database->commit();
    w.PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
    QWidget* const makesWindow = openedBy(*w.generalConfigPage(), "PushButton_EditMakeModel", "racersMakeWindow");
    ASSERT_NE(makesWindow, nullptr);
    QWidget& makes = *makesWindow;
    for (const char* box : {"PopupMenu_DeleteMake", "PopupMenu_Make"}) {
        QTest::keyClick(makes.findChild<QComboBox*>(QString::fromLatin1(box)), Qt::Key_End);
    }
    saveShot(makes, QStringLiteral("fit-make-model-editor.png"));
    EXPECT_EQ(cutTexts(makes), QStringList()) << "the make and model editor";
    for (const char* box : {"PopupMenu_DeleteMake", "PopupMenu_Make"}) {
        EXPECT_EQ(QFontInfo(makes.findChild<QComboBox*>(QString::fromLatin1(box))->font()).pixelSize(),
                  QFontInfo(makes.font()).pixelSize())
            << box << ": a club's makes show in the window's own size";
    }
    makes.close();
    G_Database->sqlExecute(QStringLiteral("DELETE FROM lu_make WHERE make IN ('Kyosho','Team Associated');"));
    G_Database->commit();

    w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
    QWidget* const profileWindow = openedBy(*w.raceConfigPage(), "PushButton_RC_Create", "manageRaceProfiles");
    ASSERT_NE(profileWindow, nullptr);
    QWidget& profile = *profileWindow;
    QTest::keyClicks(profile.focusWidget(), QStringLiteral("Club Night Stock Buggy 1/10 Heats"));
    saveShot(profile, QStringLiteral("fit-profile-name.png"));
    EXPECT_EQ(cutTexts(profile), QStringList()) << "the profile name window";
    profile.close();
    w.PagePanel1()->setValue(mainWindow::kStartPage);

    G_Database->sqlExecute(QStringLiteral("INSERT INTO racer_table (name, uid, enabled, hidden, color) VALUES "
                                          "('Maximilian Oberholzer-Featherstonehaugh','M1',1,0,'184,184,184');"));
    G_Database->commit();
    selectRacersWindow picker;
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    picker.resize(selectRacersWindow::kSize);
    QApplication::processEvents();
    saveShot(picker, QStringLiteral("fit-racer-picker.png"));
    EXPECT_EQ(cutTexts(picker), QStringList()) << "the club events' racer picker";
    picker.close();
    G_Database->sqlExecute(QStringLiteral("DELETE FROM racer_table WHERE uid='M1';"));
    G_Database->commit();
    w.hide();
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
    const int wide = 1;
    QStringList headings = designed;
    headings[narrow] = QStringLiteral("Best Lap of the Whole Evening in Seconds");
    racers.setHeadings(headings);
    QApplication::processEvents();
    EXPECT_EQ(tooltipAt(*heading.viewport(), headingCentre(heading, narrow)), headings[narrow]);
    EXPECT_EQ(tooltipAt(*heading.viewport(), headingCentre(heading, wide)), QString()) << "a whole heading has none";
    racers.setHeadings(designed);
    QApplication::processEvents();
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
    QTreeWidgetItem* row = racers.topLevelItem(racers.rowCount() - 1);
    EXPECT_EQ(tooltipAt(*racers.viewport(),
                        racers.visualItemRect(row).topLeft() + QPoint(heading.sectionViewportPosition(4) + 4, 4)),
              QStringLiteral("4/1234567.8910111213"));
    EXPECT_EQ(tooltipAt(*racers.viewport(),
                        racers.visualItemRect(row).topLeft() + QPoint(heading.sectionViewportPosition(1) + 4, 4)),
              QString());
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
    auto& field = *makes.findChild<QLineEdit*>(QStringLiteral("EditField_Make"));
    auto& box = *makes.findChild<QComboBox*>(QStringLiteral("PopupMenu_DeleteMake"));
    const QString longMake = QStringLiteral("Zandvoort Scale Replica Racing Company");

    QTest::keyClicks(&field, longMake);
    const QPoint middle(field.width() / 2, field.height() / 2);
    EXPECT_EQ(tooltipAt(field, middle), longMake) << "a field shows its cut text";
    QTest::mouseClick(makes.findChild<QWidget*>(QStringLiteral("PushButton_InsertMake")), Qt::LeftButton);
    QTest::keyClicks(&field, QStringLiteral("Xray"));
    EXPECT_EQ(tooltipAt(field, middle), QString()) << "and nothing for a whole one";

    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Home);
    ASSERT_NE(box.currentText(), longMake);
    EXPECT_EQ(tooltipAt(box, QPoint(box.width() / 3, box.height() / 2)), QString()) << box.currentText().toStdString();
    QTest::keyClick(&box, Qt::Key_End);
    ASSERT_EQ(box.currentText(), longMake);
    saveShot(makes, QStringLiteral("fit-make-model-long.png"));
    EXPECT_EQ(tooltipAt(box, QPoint(box.width() / 3, box.height() / 2)), longMake);
    const QFontInfo shown(box.font());
    EXPECT_EQ(shown.pixelSize(), kSmallestListPixels) << "drawn as small as a list draws";

    QToolTip::hideText();
    makes.close();

    // A password too long for its field is drawn small, but never shown as a tooltip.
    w.PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
    auto& password = *w.generalConfigPage()->findChild<QLineEdit*>(QStringLiteral("EditField_GC_EmailPassword"));
    const QString stored = password.text();
    password.setFocus();
    QTest::keyClicks(&password, QStringLiteral("correct-horse-battery-staple-9421"));
    EXPECT_EQ(tooltipAt(password, QPoint(password.width() / 2, password.height() / 2)), password.toolTip());
    password.selectAll();
    QTest::keyClick(&password, Qt::Key_Delete);
    QTest::keyClicks(&password, stored);
    G_Database->sqlExecute(QStringLiteral("DELETE FROM lu_make WHERE make = ?;"), {longMake});
    G_Database->commit();

    // The longest designed rows, chosen by keys, show whole: the lap indications in the size of
    // the page's other boxes, the mail recipients in a smaller one. A whole text has only the
    // box's own help as its tooltip.
    const struct
    {
        int page;
        const char* box;
        const char* sameSizeAs;
        const char* shot;
    } pages[] = {
        {mainWindow::kRaceConfigPage, "LapIndicationPopUpMenu", "raceTypePopUpBox", "fit-race-config-longest.png"},
        {mainWindow::kGeneralConfigPage, "PopupMenu_GC_EmailRecipients", nullptr, "fit-general-config-longest.png"},
    };

    for (const auto& c : pages) {
        w.PagePanel1()->setValue(c.page);
        QWidget& page = *w.PagePanel1()->page(c.page);
        auto& chosen = *page.findChild<QComboBox*>(QString::fromLatin1(c.box));
        const int designed = chosen.currentIndex();
        chosen.setFocus();
        QTest::keyClick(&chosen, Qt::Key_End);
        QApplication::processEvents();
        saveShot(w, QString::fromLatin1(c.shot));
        ASSERT_EQ(chosen.currentIndex(), chosen.count() - 1);
        EXPECT_EQ(tooltipAt(chosen, QPoint(chosen.width() / 3, chosen.height() / 2)), chosen.toolTip()) << c.box;
        if (c.sameSizeAs) {
            const auto& other = *page.findChild<QComboBox*>(QString::fromLatin1(c.sameSizeAs));
            EXPECT_EQ(QFontInfo(chosen.font()).pixelSize(), QFontInfo(other.font()).pixelSize()) << c.box;
        }
        for (int row = chosen.currentIndex(); row > designed; --row) {
            QTest::keyClick(&chosen, Qt::Key_Up);
        }
        EXPECT_EQ(chosen.currentIndex(), designed);
    }
    QToolTip::hideText();
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(PageLayoutTest, TheStartPageLogoHidesInWindowsLowerThan720)
{
    mainWindow& w = shownAtDesignedSize();
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    QWidget& logo = *w.startPage()->canvas_M_mainLogo();

    const struct
    {
        int height;
        bool shown;
    } cases[] = {{700, false}, {719, false}, {720, true}, {900, true}, {768, true}};

    for (const auto& c : cases) {
        w.resize(1024, c.height);
        QApplication::processEvents();
        EXPECT_EQ(logo.isVisible(), c.shown) << c.height;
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
    const QPoint corner = canvas.mapTo(&w, QPoint(1, 1));
    auto graphCorner = [&] { return canvas.figure().surface().pixelColor(1, 1); };
    ASSERT_FALSE(w.backdropPicture().isNull());
    EXPECT_EQ(graphCorner(), w.backdropPicture().pixelColor(corner)) << "the built-in backdrop, from the opening";
    saveShot(canvas, QStringLiteral("statistics-graph-builtin.png"));

    // Another theme: a plain dark-blue backdrop and yellow texts.
    if (!theme().listThemes().contains(QStringLiteral("Midnight"))) {
        theme midnight(G_Database);
        midnight.set(QStringLiteral("Brenmoor"));
        midnight.backgroundImage = QImage(1024, 768, QImage::Format_RGB32);
        midnight.backgroundImage.fill(QColor(10, 20, 90));
        midnight.statisticsScreenText = QColor(255, 220, 0);
        ASSERT_TRUE(midnight.create(QStringLiteral("Midnight")));
    }
    w.bmTheme()->set(QStringLiteral("Midnight"));
    EXPECT_EQ(graphCorner(), QColor(10, 20, 90)) << "again at a theme change";
    w.statisticsPage()->UpdateStatisticsScreen({});
    const QImage drawn = canvas.figure().surface();
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(10, 20, 90)) << "and for every graph drawn later";
    bool yellowText = false;
    for (int y = 0; y < drawn.height() && !yellowText; ++y) {
        for (int x = 0; x < drawn.width() && !yellowText; ++x) {
            yellowText = drawn.pixelColor(x, y) == QColor(255, 220, 0);
        }
    }
    EXPECT_TRUE(yellowText) << "title and labels in the theme's statistics colour";
    saveShot(canvas, QStringLiteral("statistics-graph-midnight.png"));
    w.bmTheme()->set(QStringLiteral("Brenmoor"));
    w.hide();
}

TEST_F(PageLayoutTest, OpeningReportsAStoredRaceOrRoundTypeTheMenusLack)
{
    raceObject& race = s_program->race;
    const QString raceType = race.raceTypeText;
    const QString roundType = race.roundType;
    race.setRaceType(QStringLiteral("Drag Race"));
    race.roundType = QStringLiteral("Sprint");

    mainWindow& w = reopen();

    EXPECT_EQ(s_program->notes.notices,
              QStringList({"Error: Race Type Unreconizable", "Error: Round Type Unreconizable"}));
    EXPECT_EQ(w.raceConfigPage()->raceTypePopUpBox()->listIndex(), 0) << "the designed row stays";
    EXPECT_EQ(race.raceTypeText, "Timed") << "the race takes the row shown";
    EXPECT_EQ(race.RaceType, RaceType::Timed);
    EXPECT_EQ(race.roundType, "Practice");

    race.setRaceType(raceType);
    race.roundType = roundType;
    s_program->notes.notices.clear();
    reopen();
    EXPECT_EQ(s_program->notes.notices, QStringList()) << "known types open silently";
}

TEST_F(PageLayoutTest, FreePlayOpensWithTheRankAnnouncementBoxUnticked)
{
    raceObject& race = s_program->race;
    const QString raceType = race.raceTypeText;
    G_Preferences->write(QStringLiteral("rankAnnoucements"), true);

    race.setRaceType(QStringLiteral("Timed"));
    EXPECT_TRUE(reopen().raceConfigPage()->CheckBox_GC_AnnouceRanks()->isChecked()) << "as stored otherwise";

    race.setRaceType(QStringLiteral("Free Play"));
    mainWindow& w = reopen();
    EXPECT_EQ(w.raceConfigPage()->raceTypePopUpBox()->listIndex(), 4);
    EXPECT_FALSE(w.raceConfigPage()->CheckBox_GC_AnnouceRanks()->isChecked());

    race.setRaceType(raceType);
    G_Preferences->write(QStringLiteral("rankAnnoucements"), false);
    reopen();
}

TEST_F(PageLayoutTest, TheEditRacersFormShowsTheFirstRacerWhenTheWindowOpens)
{
    G_Database->sqlExecute(QStringLiteral("INSERT INTO racer_table (name, uid, enabled, hidden, color) VALUES "
                                          "('Zora Quint','Z9',1,0,'184,184,184'),"
                                          "('Abel Marsh','A1',1,0,'184,184,184');"));
    G_Database->commit();

    EditRacersPage& page = *reopen().editRacersPage();
    Listbox& list = *page.RacerListBox();

    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.listIndex(), 0);
    EXPECT_EQ(list.cell(0, 1), "Abel Marsh") << "sorted by name";
    EXPECT_EQ(page.nameField()->text(), "Abel Marsh");

    G_Database->sqlExecute(QStringLiteral("DELETE FROM racer_table WHERE uid IN ('Z9','A1');"));
    G_Database->commit();
    EXPECT_EQ(reopen().editRacersPage()->RacerListBox()->listIndex(), -1) << "no racer, nothing selected";
}
