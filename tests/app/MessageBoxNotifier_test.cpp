#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/MessageBoxNotifier.h"
#include "core/Globals.h"
#include "ui/main/messageWindow.h"
#include "ui/main/strInputWindow.h"

namespace {

template <typename Window>
Window* shownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

// The program's notifier shows the real windows behind the timed-notice and prompt seam.
TEST(MessageBoxNotifier, ShowsTheNoticeAndPromptWindows)
{
    MessageBoxNotifier program;
    GM_SetNotifier(&program);

    const std::shared_ptr<TimedNotice> notice = GM_TimedNotice(QStringLiteral("Optimizing"), 100);
    notice->show();
    messageWindow* shown = shownWindow<messageWindow>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->message, "Optimizing");
    EXPECT_EQ(shown->timeLimit, 100);
    notice->timeOut();
    EXPECT_EQ(shown->timeLimit, 1);
    QTRY_VERIFY_WITH_TIMEOUT(shownWindow<messageWindow>() == nullptr, 3000);

    G_allowedtext = GM_AllowedTextSet();
    QTimer::singleShot(0, [] {
        strInputWindow* prompt = shownWindow<strInputWindow>();
        ASSERT_NE(prompt, nullptr);
        EXPECT_TRUE(prompt->isModal());
        QTest::keyClicks(prompt->TextField_Input(), QStringLiteral("Stock"));
        QTest::mouseClick(prompt->PushButton_OK(), Qt::LeftButton);
    });
    const auto answer = GM_PromptInput(QStringLiteral("imatitle"), QStringLiteral("imamessage"), true);
    EXPECT_EQ(answer, std::make_pair(true, QStringLiteral("Stock")));
    GM_SetNotifier(nullptr);
}
