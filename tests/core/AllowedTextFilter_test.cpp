/*
 * Checks the set of characters allowed in text fields and the key filter that enforces it. A key
 * counts as accepted when it reaches the field's own keyPressEvent, and the static accepts check
 * must agree with that event path for every case. A per-field extra string adds characters, such
 * as "@" for e-mail fields.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "core/AllowedTextFilter.h"
#include "core/Globals.h"

namespace {

TEST(AllowedText, SetIsTheSeventyTwoCharacters)
{
    const QString set = GM_AllowedTextSet();
    // These are 66 printable characters followed by six control codes, which are checked below by
    // code point.
    ASSERT_EQ(set.size(), 72);
    EXPECT_TRUE(set.startsWith("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_."));
    const QList<int> tail = {8, 29, 30, 31, 28, 127};
    for (int i = 0; i < tail.size(); ++i) {
        EXPECT_EQ(set[66 + i].unicode(), tail[i]) << i;
    }
}

/// A field that counts the key presses that reach it.
class CountingField final : public QLineEdit
{
public:
    // Stays 0 when the filter swallows the key.
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++presses;
        QLineEdit::keyPressEvent(event);
    }
};

struct KeyCase
{
    const char* what;
    Qt::Key key;
    QString text;
    QString extra;
    bool accepted;
};

class KeyFilterTable : public ::testing::Test
{
protected:
    // The filter reads the global set, so it is filled before each test and cleared after it,
    // keeping other tests from seeing it.
    void SetUp() override
    {
        G_allowedtext = GM_AllowedTextSet();
    }

    void TearDown() override
    {
        G_allowedtext.clear();
    }
};

TEST_F(KeyFilterTable, AcceptsOrSwallowsEachKey)
{
    const QString none;
    const QString email = "@";
    const QString admins = "@,";
    const QString name = "*";
    // Arrow keys carry no text and are still accepted. A character outside the set passes only
    // when the field's extra string holds it: "," needs the admins string, which also holds "@".
    const KeyCase cases[] = {
        {"a", Qt::Key_A, "a", none, true},
        {"Z", Qt::Key_Z, "Z", none, true},
        {"7", Qt::Key_7, "7", none, true},
        {"blank", Qt::Key_Space, " ", none, true},
        {"-", Qt::Key_Minus, "-", none, true},
        {"_", Qt::Key_Underscore, "_", none, true},
        {".", Qt::Key_Period, ".", none, true},
        {"backspace", Qt::Key_Backspace, "\b", none, true},
        {"left", Qt::Key_Left, "", none, true},
        {"right", Qt::Key_Right, "", none, true},
        {"up", Qt::Key_Up, "", none, true},
        {"down", Qt::Key_Down, "", none, true},
        {"forward delete", Qt::Key_Delete, QString(QChar(127)), none, true},
        {"accented letter", Qt::Key_Eacute, QString::fromUtf8("é"), none, false},
        {"slash", Qt::Key_Slash, "/", none, false},
        {"tab", Qt::Key_Tab, "\t", none, false},
        {"return", Qt::Key_Return, "\r", none, false},
        {"@ plain", Qt::Key_At, "@", none, false},
        {"@ e-mail", Qt::Key_At, "@", email, true},
        {"@ admins", Qt::Key_At, "@", admins, true},
        {", plain", Qt::Key_Comma, ",", none, false},
        {", e-mail", Qt::Key_Comma, ",", email, false},
        {", admins", Qt::Key_Comma, ",", admins, true},
        {"* plain", Qt::Key_Asterisk, "*", none, false},
        {"* e-mail", Qt::Key_Asterisk, "*", email, false},
        {"* racer name", Qt::Key_Asterisk, "*", name, true},
        {"control character", Qt::Key_V, QString(QChar(22)), none, false},
    };
    for (const KeyCase& c : cases) {
        CountingField field;
        // Each case gets a fresh field, so the press count and the extra string belong to that
        // case alone.
        AllowedTextFilter::attach(&field, c.extra);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        QApplication::sendEvent(&field, &press);
        EXPECT_EQ(field.presses, c.accepted ? 1 : 0) << c.what;
        // Turning the same event into text and checking it directly must give the same answer as
        // sending the event.
        EXPECT_EQ(AllowedTextFilter::accepts(AllowedTextFilter::keyText(press), c.extra), c.accepted) << c.what;
    }
}

TEST_F(KeyFilterTable, LetterCaseCounts)
{
    // A three-letter set shows that "A" is not taken to match "a", while an extra "A" lets it
    // through.
    G_allowedtext = "abc";
    EXPECT_TRUE(AllowedTextFilter::accepts("a"));
    EXPECT_FALSE(AllowedTextFilter::accepts("A"));
    EXPECT_TRUE(AllowedTextFilter::accepts("A", "A"));
}

} // namespace
