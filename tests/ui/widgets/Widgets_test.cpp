/*
 * Tests for the smaller widgets. They check the text a key filter receives for each key and how a
 * TextField's mask limits typing but not code. They also check which events a ComboBox reports and
 * how a Canvas layers its backdrop, paint hook and hover face. The rest cover how PagePanel
 * switches and sizes its pages, Label's plain text and colour, and Rectangle's fill and border.
 */
#include <QKeyEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "ui/widgets/Canvas.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/KeyText.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/Line.h"
#include "ui/widgets/PagePanel.h"
#include "ui/widgets/Rectangle.h"
#include "ui/widgets/TextField.h"

TEST(KeyText, WhatAKeyFilterReceives)
{
    // Each case is a key press with its modifiers and text, plus the string typedKeyText should
    // give the filter. Printable characters pass as typed, and Return and keypad Enter both give a
    // carriage return. Left and Down become characters 28 and 31 though they carry no text. Tab,
    // Escape, F5 and the Control and Meta combinations give an empty string.
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        QString expected;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", "a"},
        {Qt::Key_At, Qt::ShiftModifier, "@", "@"},
        {Qt::Key_Return, Qt::NoModifier, "\r", "\r"},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", "\r"},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", "\b"},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", QString(QChar(127))},
        {Qt::Key_Left, Qt::NoModifier, "", QString(QChar(28))},
        {Qt::Key_Down, Qt::NoModifier, "", QString(QChar(31))},
        {Qt::Key_Tab, Qt::NoModifier, "\t", ""},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", ""},
        {Qt::Key_F5, Qt::NoModifier, "", ""},
        {Qt::Key_C, Qt::ControlModifier, "\x03", ""},
        {Qt::Key_V, Qt::MetaModifier, "v", ""},
    };

    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
        // The key code is printed with a failure to tell the cases apart.
        EXPECT_EQ(typedKeyText(event), c.expected) << c.key;
    }
}

TEST(TextField, MaskLimitsTypingNotCode)
{
    TextField field;
    field.setMask("9999.99");
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    // Under 9999.99 the letters a and x are refused, and the last 7 finds no third decimal place,
    // leaving 12.57.
    QTest::keyClicks(&field, "12a.5x77");
    EXPECT_EQ(field.text(), "12.57");
    field.setText("-1");
    EXPECT_EQ(field.text(), "-1") << "text set by code is taken as it is";
    field.clear();
    // Five digit places take only the first five of six digits.
    field.setMask("#####");
    QTest::keyClicks(&field, "123456");
    EXPECT_EQ(field.text(), "12345");
    field.clear();
    // Forty-eight places for any character take the whole typed text.
    field.setMask(QString(48, '&'));
    QTest::keyClicks(&field, "club@example.org");
    EXPECT_EQ(field.text(), "club@example.org");
}

TEST(ComboBox, ValueFocusAndKeys)
{
    ComboBox box;
    box.addItems({"", "Associated", "Losi"});
    QStringList log;
    box.onChange = [&] { log.append("Change " + box.currentText()); };
    box.onGotFocus = [&] { log.append("GotFocus"); };
    box.onKeyDown = [&](const QString& key) {
        log.append("KeyDown " + QString(key).replace('\r', "\\r"));
        return key == "\r";
    };
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    // Lets the focus-in event arrive before the value changes, so GotFocus comes first in the log.
    QApplication::processEvents();
    box.setListIndex(2);
    // Typing x into the editable box raises KeyDown, then a Change with the current text plus x.
    QTest::keyClicks(&box, "x");
    // The hook swallows Return, so the box adds no item for the typed text.
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(log, QStringList({"GotFocus", "Change Losi", "KeyDown x", "Change Losix", "KeyDown \\r"}))
        << "focus reported once, the value's changes, each key once";
    EXPECT_EQ(box.count(), 3) << "a swallowed Return inserts nothing";
}

TEST(Canvas, DrawsItsBackdropThenThePaintHookAndItsHoverFace)
{
    Canvas canvas;
    canvas.resize(20, 10);
    QImage face(20, 10, QImage::Format_RGB32);
    face.fill(Qt::blue);
    QImage hover = face;
    hover.fill(Qt::green);
    canvas.setBackdrop(face);
    canvas.setMouseOverBackdrop(hover);
    // The hook draws over the backdrop: red in its 5 by 5 corner, the blue face elsewhere.
    canvas.onPaint = [](QPainter& g) { g.fillRect(0, 0, 5, 5, Qt::red); };
    QImage shot = canvas.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(15, 8), QColor(Qt::blue));

    int entered = 0;
    canvas.onMouseEnter = [&] { ++entered; };
    // Entering shows the green hover face; leaving brings back the blue one.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(&canvas, &enter);
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(canvas.isMouseOver());
    EXPECT_EQ(canvas.grab().toImage().pixelColor(15, 8), QColor(Qt::green));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&canvas, &leave);
    EXPECT_EQ(canvas.grab().toImage().pixelColor(15, 8), QColor(Qt::blue));

    canvas.setEnabled(false);
    QApplication::sendEvent(&canvas, &enter);
    EXPECT_EQ(entered, 1) << "a disabled canvas raises no MouseEnter";
    EXPECT_EQ(canvas.grab().toImage().pixelColor(15, 8), QColor(Qt::blue)) << "and keeps its face";
    int exited = 0;
    canvas.onMouseExit = [&] { ++exited; };
    QApplication::sendEvent(&canvas, &leave);
    EXPECT_EQ(exited, 1) << "a disabled canvas still raises MouseExit";
}

TEST(PagePanel, ShowsOnePageAndReportsChanges)
{
    PagePanel panel;
    panel.resize(200, 100);
    // Three pages; the panel shows page 0 first and hides the others.
    QWidget* pages[3] = {new QWidget, new QWidget, new QWidget};
    for (QWidget* page : pages) {
        panel.addPage(page);
    }
    int changes = 0;
    panel.onChange = [&] { ++changes; };
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_FALSE(pages[1]->isVisible());

    panel.setValue(2);
    EXPECT_EQ(panel.value(), 2);
    EXPECT_TRUE(pages[2]->isVisible());
    EXPECT_FALSE(pages[0]->isVisible());
    // Setting the same page again, or a page outside 0 to 2, changes nothing and raises no Change.
    panel.setValue(2);
    panel.setValue(3);
    panel.setValue(-1);
    EXPECT_EQ(changes, 1) << "only a change of page is a Change";

    // The pages follow the panel's size on resize.
    panel.resize(300, 150);
    for (QWidget* page : pages) {
        EXPECT_EQ(page->geometry(), QRect(0, 0, 300, 150)) << "every page covers the panel";
    }
    EXPECT_EQ(panel.page(3), nullptr);
}

TEST(Label, PlainTextLineBreaksAndColour)
{
    Label label;
    // setCaption turns \r into a line break and shows markup as plain characters.
    label.setCaption("<b>Click</b>\rhere");
    EXPECT_EQ(label.text(), "<b>Click</b>\nhere");
    EXPECT_EQ(label.textFormat(), Qt::PlainText) << "a racer's name is never markup";
    label.setTextColor(QColor(186, 186, 186));
    label.setEnabled(false);
    EXPECT_EQ(label.textColor(), QColor(186, 186, 186));
    // The text colour stays as set, while the disabled palette's text colour differs, so a
    // disabled label still shows greyed.
    EXPECT_NE(label.palette().color(QPalette::Disabled, QPalette::WindowText), QColor(186, 186, 186))
        << "a disabled label is greyed";
}

TEST(Rectangle, FillAndBorder)
{
    Rectangle rectangle;
    rectangle.resize(20, 10);
    rectangle.setFillColor(QColor(255, 255, 255));
    const QImage shot = rectangle.grab().toImage();
    // The corners show the black border and the middle shows the fill.
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(19, 9), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(10, 5), QColor(255, 255, 255));
}
