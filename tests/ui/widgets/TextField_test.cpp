/*
 * Tests that text reaching a TextField by Ctrl+V, by the context menu's Paste or by a drop goes
 * through the onKeyDown filter one character at a time. Each swallowed character is left out.
 * Without a filter, a paste is limited only by the mask.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "ui/widgets/TextField.h"

namespace {

/// A field whose KeyDown hook swallows digits and counts what it is asked.
struct DigitFreeField
{
    DigitFreeField()
    {
        // Returns true, swallowing the key, only for a single digit; every key asked is recorded
        // first.
        field.onKeyDown = [this](const QString& key) {
            asked.append(key);
            return key.size() == 1 && key[0].isDigit();
        };
    }

    TextField field;
    QStringList asked;
};

/// The standard menu's paste action of an open context menu of the field, or null.
QAction* openMenuPaste(TextField& field)
{
    // Sends a mouse context-menu event to open the field's standard menu. It then searches the
    // visible top-level menus for the action whose text, before any tab and shortcut, is
    // QLineEdit's translated Paste.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), field.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&field, &event);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) {
            for (QAction* action : menu->actions()) {
                if (action->text().section('\t', 0, 0) == QCoreApplication::translate("QLineEdit", "&Paste")) {
                    return action;
                }
            }
        }
    }
    return nullptr;
}

} // namespace

TEST(TextField, PastedTextPassesTheKeyFilterOneCharacterAtATime)
{
    DigitFreeField f;
    f.field.show();
    QApplication::clipboard()->setText("a1b22c");
    f.field.setFocus();
    QTest::keyClick(&f.field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.field.text(), "abc");
    // Each pasted character is asked separately, digits included, though the digits are then
    // dropped.
    EXPECT_EQ(f.asked, (QStringList{"a", "1", "b", "2", "2", "c"}));

    // The context menu's paste filters the same way.
    f.field.clear();
    QAction* paste = openMenuPaste(f.field);
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(f.field.text(), "abc");
    qobject_cast<QMenu*>(paste->parent())->close();

    // A drop from elsewhere too.
    f.field.clear();
    QMimeData dragged;
    dragged.setText("x9y");
    // The drag enter is sent before the drop, as a real drag does; the filter again removes the
    // digit.
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.field, &enter);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.field, &drop);
    EXPECT_EQ(f.field.text(), "xy");
}

TEST(TextField, WithoutAKeyFilterPasteTakesEverythingTheMaskAllows)
{
    TextField open;
    QApplication::clipboard()->setText("a1!");
    QTest::keyClick(&open, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(open.text(), "a1!");

    TextField port;
    // Five places for digits: 8025 fills four of them.
    port.setMask("#####");
    QApplication::clipboard()->setText("8025");
    QTest::keyClick(&port, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(port.text(), "8025");
    QApplication::clipboard()->setText("x");
    QTest::keyClick(&port, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(port.text(), "8025") << "the mask refuses a letter";
}
