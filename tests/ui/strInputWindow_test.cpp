/*
 * Tests the text prompt by answering it from inside its own modal loop. Each case types text and
 * then clicks buttons from a zero-delay timer. Afterwards it checks the returned pair, how many
 * refusal notices the notifier recorded, and that the prompt ended hidden. A second test checks
 * the designed layout, and that promptInput shows its title and message while it is modal.
 */
#include <QCloseEvent>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Globals.h"
#include "ui/main/strInputWindow.h"

namespace {

enum class Step
{
    Ok,
    Cancel,
    CloseBox,
};

struct PromptCase
{
    const char* name;
    bool requireInput;
    const char* typed;
    // Steps run in order. Once the prompt is hidden, the remaining steps are skipped and
    // stayedOpen becomes false.
    std::vector<Step> steps;
    bool confirmed;
    const char* text;
    int refusals; // "Please enter a value or click Cancel" boxes
};

/// Runs one prompt, answering it with real keys and clicks from inside its modal loop.
std::pair<bool, QString> answer(strInputWindow& prompt, const PromptCase& c, bool& stayedOpen)
{
    // The timer is queued before promptInput starts its modal loop, so it fires inside that loop
    // while the prompt is shown. Any code placed after promptInput would run only after the prompt
    // had returned.
    QTimer::singleShot(0, &prompt, [&] {
        QTest::keyClicks(prompt.TextField_Input(), QString::fromUtf8(c.typed));
        for (Step step : c.steps) {
            // A step reached after the prompt closed means the case ended early. For example, an
            // empty OK that was not refused would leave Cancel nothing to click, so this is
            // recorded instead.
            if (!prompt.isVisible()) {
                stayedOpen = false;
                return;
            }
            switch (step) {
            case Step::Ok:
                QTest::mouseClick(prompt.PushButton_OK(), Qt::LeftButton);
                break;
            case Step::Cancel:
                QTest::mouseClick(prompt.PushButton_Cancel(), Qt::LeftButton);
                break;
            case Step::CloseBox:
                prompt.close();
                break;
            }
        }
    });
    return prompt.promptInput(QStringLiteral("imatitle"), QStringLiteral("imamessage"), c.requireInput);
}

} // namespace

TEST(strInputWindow, AnswersAsTheUserLeftIt)
{
    // Each test sets G_allowedtext to a freshly constructed set before building a prompt, so no
    // value carries over from earlier tests.
    G_allowedtext = GM_AllowedTextSet();
    const PromptCase cases[] = {
        {"OK with a name", true, "Stock 1-10", {Step::Ok}, true, "Stock 1-10", 0},
        {"Cancel gives nothing", true, "Stock", {Step::Cancel}, false, "", 0},
        {"closing the window is Cancel", true, "Stock", {Step::CloseBox}, false, "", 0},
        {"OK on empty is refused, the prompt stays; Cancel then", true, "", {Step::Ok, Step::Cancel}, false, "", 1},
        {"blanks only are input, returned unchanged", true, "   ", {Step::Ok}, true, "   ", 0},
        {"without required input an empty OK is confirmed", false, "", {Step::Ok}, true, "", 0},
        {"the field filters nothing", true, "1/10 Touring (Mod) #2", {Step::Ok}, true, "1/10 Touring (Mod) #2", 0},
        {"Return and Escape press no button", true, "A\r\x1b", {Step::Ok}, true, "A", 0},
    };
    for (const PromptCase& c : cases) {
        // A new notifier for each case means notices counts only that case's refusals: an empty OK
        // followed by Cancel gives exactly one.
        RecordingNotifier notes;
        strInputWindow prompt;
        bool stayedOpen = true;
        const auto [confirmed, text] = answer(prompt, c, stayedOpen);
        EXPECT_TRUE(stayedOpen) << c.name << ": closed before its last step";
        EXPECT_EQ(confirmed, c.confirmed) << c.name;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(notes.notices.size(), c.refusals) << c.name;
        for (const QString& notice : notes.notices) {
            EXPECT_EQ(notice, "Please enter a value or click Cancel");
        }
        EXPECT_FALSE(prompt.isVisible()) << c.name;
    }
}

TEST(strInputWindow, IsTheDesignedModalWindow)
{
    G_allowedtext = GM_AllowedTextSet();
    strInputWindow prompt;
    EXPECT_EQ(prompt.windowTitle(), "Untitled");
    EXPECT_EQ(prompt.size(), QSize(320, 128));
    EXPECT_EQ(prompt.TextField_Input()->geometry(), QRect(20, 46, 280, 22));
    EXPECT_EQ(prompt.PushButton_OK()->text(), "OK");
    EXPECT_EQ(prompt.PushButton_Cancel()->geometry(), QRect(172, 80, 128, 20));
    // Since OK is not the default button, the typed Return in the "A\r\x1b" case confirms nothing.
    // The prompt stays open for its explicit OK step.
    EXPECT_FALSE(prompt.PushButton_OK()->isDefault());
    bool modal = false;
    QTimer::singleShot(0, &prompt, [&] {
        modal = prompt.isModal() && prompt.isVisible();
        EXPECT_EQ(prompt.windowTitle(), "Add Class");
        EXPECT_EQ(prompt.Label_Message()->text(), "Name of the new class");
        QTest::keyClicks(prompt.TextField_Input(), QStringLiteral("Touring"));
        QDir().mkpath(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR));
        prompt.grab().save(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR "/strInputWindow.png"));
        QTest::mouseClick(prompt.PushButton_OK(), Qt::LeftButton);
    });
    const auto result = prompt.promptInput(QStringLiteral("Add Class"), QStringLiteral("Name of the new class"), true);
    // modal can only be true if the timer ran while promptInput held the prompt shown as a modal
    // window.
    EXPECT_TRUE(modal);
    EXPECT_EQ(result, std::make_pair(true, QStringLiteral("Touring")));
}
