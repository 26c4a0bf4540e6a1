/*
 * Tests for the builder that creates a designed widget's controls from its control table. Each
 * test builds a TestPanel or a BadPanel with buildControls, then checks the results: designed
 * values, names, parents and window positions, how handlers are bound to events, array members
 * copied from member 0, edge locks under a resized window, the problem report for a faulty table,
 * and the shrinking of texts too wide for their control. The panel's handlers only append to its
 * log, so most checks compare that log. runOpenHandlers and applyEdgeLocks are called here only
 * after buildControls.
 */
#include <QApplication>
#include <QPainter>
#include <QTest>
#include <functional>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestPanel.h"
#include "texts/Translations.h"
#include "ui/widgets/ControlBuilder.h"

namespace {

// Gives a control's rectangle in the owner's designed coordinates. The control's top-left is
// mapped through any group box up to the owner, then designedOrigin is added; the size is the
// control's own.
QRect inWindow(const DesignedWidget& owner, const QWidget* control)
{
    return QRect(control->mapTo(&owner, QPoint(0, 0)) + owner.designedOrigin(), control->size());
}

} // namespace

TEST(ControlBuilder, BuildsInCreationOrderAndRunsNoHandler)
{
    TestPanel panel;
    panel.resize(DesignedWidget::kDesignedWindowSize);
    panel.buildControls(QPoint(0, 0));
    // An empty problem list means every row of the table was understood.
    EXPECT_EQ(panel.buildProblems(), QStringList());
    EXPECT_EQ(panel.log, QStringList()) << "designed values raise no event";

    // Designed values are in place.
    EXPECT_EQ(panel.choice()->listIndex(), 2);
    EXPECT_EQ(panel.choice()->itemText(2), Translations::t_lap());
    EXPECT_EQ(panel.field()->text(), "60");
    EXPECT_EQ(panel.field()->toolTip(), "Literal help");
    EXPECT_EQ(panel.field()->mask(), "9999");
    EXPECT_TRUE(panel.box()->isChecked());
    EXPECT_FALSE(panel.go()->isEnabled());
    EXPECT_EQ(panel.go()->text(), Translations::t_save());
    EXPECT_EQ(panel.title()->text(), Translations::t_racetype() + "\nsecond line");
    EXPECT_EQ(panel.title()->toolTip(), Translations::h_racetype());
    EXPECT_EQ(panel.title()->font().pixelSize(), 15);
    EXPECT_TRUE(panel.title()->font().bold());
    EXPECT_TRUE(panel.title()->wordWrap());
    EXPECT_EQ(panel.title()->textColor(), QColor(0xCE, 0x10, 0x04));
    EXPECT_EQ(panel.list()->heading(1), Translations::t_name()) << "named texts ignore letter case";
    EXPECT_EQ(panel.list()->rowCount(), 2);
    EXPECT_EQ(panel.list()->cell(1, 1), "Ben");
    EXPECT_TRUE(panel.list()->selectionRequired());

    // Names, parents and window coordinates, also inside the group box.
    EXPECT_EQ(panel.choice()->objectName(), "choice");
    EXPECT_EQ(panel.choice()->parentWidget(), panel.group());
    // geometry() is relative to the parent group box, while inWindow on the next line gives window
    // coordinates.
    EXPECT_EQ(panel.choice()->geometry(), QRect(10, 30, 100, 24));
    EXPECT_EQ(inWindow(panel, panel.field()), QRect(110, 170, 100, 22));
    // Creation order decides what lies above: the title (3) was made after the group box (1).
    const QObjectList children = panel.children();
    EXPECT_LT(children.indexOf(panel.group()), children.indexOf(panel.title()));

    // Focus order per container follows the tab column: field (0) before choice (1).
    EXPECT_EQ(panel.field()->nextInFocusChain(), panel.choice());
}

TEST(ControlBuilder, OpenHandlersRunOnceThenEventsReachTheHandlers)
{
    TestPanel panel;
    panel.buildControls(QPoint(0, 0));
    // buildControls does not run the Open handlers; this call does, here those of choice and list,
    // in that order, the only controls with an Open handler.
    panel.runOpenHandlers();
    EXPECT_EQ(panel.log, QStringList({"choice_Open", "list_Open"}));
    panel.log.clear();

    panel.choice()->setListIndex(0);
    panel.field()->setText("61");
    panel.box()->setChecked(false);
    panel.list()->setListIndex(1);
    // go is designed disabled, as the first test checks, and a disabled button ignores click(), so
    // it is enabled first.
    panel.go()->setEnabled(true);
    panel.go()->click();
    EXPECT_EQ(panel.log,
              QStringList({"choice_Change 0", "field_TextChange 61", "box_Action 0", "list_Change 1", "go_Action"}))
        << "changes made by code raise their events";

    panel.log.clear();
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.field()->setFocus();
    // Clearing the field raises its TextChange, so the log is cleared again after it.
    panel.field()->clear();
    panel.log.clear();
    // TestPanel swallows the key x: field_KeyDown returns true for it and the field drops it, so
    // "12" remains while all three keys are logged.
    QTest::keyClicks(panel.field(), "1x2");
    EXPECT_EQ(panel.field()->text(), "12") << "the handler swallowed x";
    EXPECT_EQ(panel.log.filter("KeyDown"), QStringList({"field_KeyDown 1", "field_KeyDown x", "field_KeyDown 2"}));
    panel.log.clear();
    QTest::keyClick(panel.field(), Qt::Key_Backspace);
    // Ctrl+C gives the key filter no text, so only the backspace is logged.
    QTest::keyClick(panel.field(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(panel.log.filter("KeyDown"), QStringList({"field_KeyDown \b"})) << "shortcuts pass the filter";

    panel.log.clear();
    // The handler gets the press point in the canvas's own coordinates, here 7,9.
    QTest::mouseClick(panel.picture(), Qt::LeftButton, {}, QPoint(7, 9));
    EXPECT_EQ(panel.log, QStringList({"picture_MouseDown 7,9"}));
    panel.log.clear();
    // grab() renders the canvas, which runs its Paint handler once.
    panel.picture()->grab();
    EXPECT_EQ(panel.log, QStringList({"picture_Paint"}));
}

TEST(ControlBuilder, ArrayMembersAreCopiesOfMemberZero)
{
    TestPanel panel;
    panel.buildControls(QPoint(0, 0));
    // Only member 0 comes from the table; further members exist only once createArrayMember makes
    // them.
    EXPECT_EQ(panel.cell(0)->index(), 0);
    EXPECT_EQ(panel.cell(1), nullptr) << "only member 0 is designed";

    // Member 3 is made without 1 and 2. It copies member 0's geometry, text, font, colour and
    // parent and is bound to the same handlers, as the checks below show.
    Label* third = static_cast<Label*>(panel.createArrayMember(u"cell", 3));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(panel.cell(3), third);
    EXPECT_EQ(panel.createArrayMember(u"cell", 3), third) << "an existing member is kept";
    EXPECT_EQ(third->index(), 3);
    EXPECT_EQ(third->objectName(), "cell");
    EXPECT_EQ(third->geometry(), panel.cell(0)->geometry());
    EXPECT_EQ(third->text(), "0");
    EXPECT_EQ(third->font().pixelSize(), 24);
    EXPECT_EQ(third->textColor(), QColor(0xBA, 0xBA, 0xBA));
    EXPECT_EQ(third->parentWidget(), &panel);
    EXPECT_EQ(panel.controlByNameIndex(u"cell", 3), third);

    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The click needs the panel shown; the shared cell_MouseDown handler tells the copies apart by
    // index().
    QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(panel.log.filter("MouseDown"), QStringList({"cell_MouseDown 3"}))
        << "the copy is bound and tells its index";

    // These are refused: index 50, index 0 though member 0 exists, a name designed as a single
    // control, and an unknown name. cell() also gives null for indices with no member made.
    EXPECT_EQ(panel.createArrayMember(u"cell", 50), nullptr);
    EXPECT_EQ(panel.createArrayMember(u"cell", 0), nullptr);
    EXPECT_EQ(panel.createArrayMember(u"title", 1), nullptr) << "a single control is no array";
    EXPECT_EQ(panel.createArrayMember(u"nothing", 1), nullptr);
    EXPECT_EQ(panel.cell(50), nullptr);
    EXPECT_EQ(panel.cell(-1), nullptr);
    EXPECT_EQ(panel.controlByNameIndex(u"title", 1), nullptr);
}

TEST(ControlBuilder, EdgeLocksFollowTheWindowEdges)
{
    TestPanel panel;
    panel.buildControls(QPoint(0, 91));
    // The window is 100 pixels wider and taller than designed, as the list's growth from 400 by
    // 100 to 500 by 200 shows. So the R-locked group box moves 100 to the right, and the
    // bottom-locked field moves 100 down, from y 170 to 270.
    panel.applyEdgeLocks(QSize(1124, 868));
    EXPECT_EQ(inWindow(panel, panel.group()), QRect(200, 100, 300, 200)) << "R moves right";
    EXPECT_EQ(inWindow(panel, panel.choice()), QRect(210, 130, 100, 24)) << "members move with their group box";
    EXPECT_EQ(inWindow(panel, panel.field()), QRect(110, 270, 100, 22))
        << "a locked member keeps its distances to the window's edges, wherever its group box went";
    EXPECT_EQ(inWindow(panel, panel.list()), QRect(10, 320, 500, 200)) << "LTRB stretches";
    EXPECT_EQ(inWindow(panel, panel.go()), QRect(600, 800, 80, 20));
    EXPECT_EQ(inWindow(panel, panel.title()), QRect(10, 20, 200, 40)) << "no lock, no move";
    panel.box()->move(15, 65);
    panel.applyEdgeLocks(QSize(1200, 900));
    EXPECT_EQ(panel.box()->pos(), QPoint(15, 65)) << "left and top locks leave a control where code put it";

    // Back at the designed size, the stretched list returns to its designed 400 by 100.
    panel.applyEdgeLocks(DesignedWidget::kDesignedWindowSize);
    EXPECT_EQ(inWindow(panel, panel.list()), QRect(10, 320, 400, 100));
    panel.applyEdgeLocks(QSize(300, 400));
    // From 1124 to 300 the window narrows by 824, which would take the list's width of 500 to
    // -324; it stops at 0.
    EXPECT_EQ(panel.list()->width(), 0) << "never below nothing";
}

TEST(ControlBuilder, ReportsWhatATableGetsWrong)
{
    // buildControls does not stop at a fault: it collects one message per fault, and the list
    // below must match exactly, order included.
    BadPanel panel;
    panel.buildControls(QPoint(0, 0));
    const QStringList problems = panel.buildProblems();
    const QStringList expected = {
        "words: no named text #t_nosuchtext",
        "words: unknown setting \"sparkly\"",
        "tick: a Label has no setting \"checked\"",
        "tick: bad value \"big\" for size",
        "Words: the name is taken (letter case ignored)",
        "orphan: no container nowhere made before it",
        "blank: a Canvas has no text",
    };
    EXPECT_EQ(problems, expected);
    // No control answers to the name that clashed with words.
    EXPECT_EQ(panel.controlByName(u"Words"), nullptr);
}

TEST(ControlBuilder, ATextTooWideForItsControlIsDrawnSmallerUntilItFitsAndGrowsBack)
{
    QWidget window;
    window.resize(400, 300);
    Label label(&window);
    Label wrapped(&window);
    wrapped.setWordWrap(true);
    PushButton button(&window);
    CheckBox box(&window);
    GroupBox group(&window);
    window.show(); // hidden widgets get their resize events only when shown

    // Each case sets its text through its own call, since a group box shows a title rather than a
    // text.
    const struct
    {
        QWidget* control;
        QRect bounds;
        std::function<void(const QString&)> setText;
    } cases[] = {
        {&label, QRect(0, 0, 120, 40), [&](const QString& t) { label.setText(t); }},
        {&wrapped, QRect(0, 40, 120, 50), [&](const QString& t) { wrapped.setText(t); }},
        {&button, QRect(0, 100, 120, 30), [&](const QString& t) { button.setText(t); }},
        {&box, QRect(0, 140, 120, 30), [&](const QString& t) { box.setText(t); }},
        {&group, QRect(0, 180, 120, 60), [&](const QString& t) { group.setTitle(t); }},
    };

    for (const auto& c : cases) {
        const std::string name = c.control->metaObject()->className();
        QFont font = c.control->font();
        font.setPixelSize(20);
        c.control->setFont(font);
        c.control->setGeometry(c.bounds);
        c.setText(QStringLiteral("Rank Announcement Interval"));
        EXPECT_EQ(c.control->font().pixelSize(), 20) << name << ": nothing happens before the builder places it";

        // Once fitting is on, the long text in 120 pixels shrinks the font. The two checks after
        // it show the result is the largest size that fits, since one pixel more does not.
        ControlBuilder::enableTextFit(*c.control);
        EXPECT_LT(c.control->font().pixelSize(), 20) << name;
        EXPECT_TRUE(ControlBuilder::textFits(*c.control, c.control->font())) << name;
        font.setPixelSize(c.control->font().pixelSize() + 1);
        EXPECT_FALSE(ControlBuilder::textFits(*c.control, font)) << name << ": no smaller than needed";

        c.setText(QStringLiteral("Ok"));
        EXPECT_EQ(c.control->font().pixelSize(), 20) << name << ": a short text returns to the designed size";
    }

    // A font that code sets is where the next fit starts.
    QFont big = label.font();
    big.setPixelSize(26);
    // A font set by code replaces the size the fit returns to, so a short text later comes back to
    // 26, not 20.
    label.setFont(big);
    label.setText(QStringLiteral("Laps Leading"));
    EXPECT_TRUE(ControlBuilder::textFits(label, label.font()));
    label.setText(QStringLiteral("1"));
    EXPECT_EQ(label.font().pixelSize(), 26);

    // A wider control needs no smaller font.
    label.setText(QStringLiteral("Rank Announcement Interval"));
    label.resize(600, 40);
    EXPECT_EQ(label.font().pixelSize(), 26);
}
