#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "NoticeReading.h"
#include "TestSupport.h"
#include "core/Notifier.h"
#include "ui/main/messageWindow.h"

namespace {

bool isUp(const QPointer<messageWindow>& window)
{
    return window && window->isVisible();
}

struct TickCase
{
    const char* name;
    int timeLimit;
    int timeOutAfterTick; // -1: never
    int closingTick;
};

} // namespace

/// What the screen shows of the notice window: the platform's own copy of it, not a new
/// drawing of the widget.
QImage onScreen(messageWindow& window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Ticks are driven by hand, so each count is exact whatever the machine's load.
TEST(messageWindow, ClosesAtTheFirstTickPastItsLimit)
{
    const TickCase cases[] = {
        {"a confirmation closes at the 11th tick, not the 10th", 1, -1, 11},
        {"a limit of 0 closes at the first tick", 0, -1, 1},
        {"a negative limit closes at the first tick", -5, -1, 1},
        {"timeOut after 5 ticks waits for the 11th", 100, 5, 11},
        {"timeOut after 50 ticks closes at the 51st", 100, 50, 51},
        {"a long operation's limit is the outer bound", 100, -1, 1001},
        {"the import's limit", 30, -1, 301},
    };
    for (const TickCase& c : cases) {
        QPointer<messageWindow> window = new messageWindow;
        window->closeTimer()->stop();
        window->message = QStringLiteral("Saving");
        window->timeLimit = c.timeLimit;
        EXPECT_TRUE(window->isVisible()) << c.name << ": on the screen from its creation";
        int tick = 0;
        while (isUp(window) && tick < 2000) {
            ++tick;
            if (tick - 1 == c.timeOutAfterTick) {
                window->timeOut();
            }
            window->closeTimer_Action();
        }
        EXPECT_EQ(tick, c.closingTick) << c.name;
        QTest::qWait(0);
        delete window.data();
    }
}

TEST(messageWindow, ShowsTheMessageFromTheNextTickAndSetMessageAtOnce)
{
    QPointer<messageWindow> window = new messageWindow;
    window->closeTimer()->stop();
    EXPECT_EQ(window->windowTitle(), "Hey, Listen");
    EXPECT_EQ(window->size(), QSize(168, 48));
    EXPECT_EQ(window->Label_Message()->geometry(), QRect(0, 12, 168, 24));
    window->message = QStringLiteral("Racer saved");
    EXPECT_EQ(window->Label_Message()->text(), "") << "a written message waits for the tick";
    window->closeTimer_Action();
    EXPECT_EQ(window->Label_Message()->text(), "Racer saved");
    window->SetMessage(QStringLiteral("Port connected"));
    EXPECT_EQ(window->Label_Message()->text(), "Port connected");
    EXPECT_EQ(window->currentTime, 1);
    delete window.data();
}

// The real timer: the handle the program's notifier gives out closes by itself, two notices
// live independently, and a handle outlives its window harmlessly.
TEST(messageWindow, NoticesCloseThemselvesIndependently)
{
    const std::shared_ptr<TimedNotice> quick = messageWindow::open(QStringLiteral("Profile saved"), 1);
    const std::shared_ptr<TimedNotice> slow = messageWindow::open(QStringLiteral("Changing Theme"), 100);
    slow->show();
    auto notices = [] {
        int up = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            up += qobject_cast<messageWindow*>(widget) && widget->isVisible();
        }
        return up;
    };
    EXPECT_EQ(notices(), 2);
    QTest::qWait(300);
    EXPECT_EQ(notices(), 2) << "nothing closes before its second";
    QTRY_COMPARE_WITH_TIMEOUT(notices(), 1, 5000);
    slow->timeOut();
    QTRY_COMPARE_WITH_TIMEOUT(notices(), 0, 2000);

    // Closed windows: every call on the handles does nothing.
    quick->setMessage(QStringLiteral("late"));
    quick->setTimeLimit(5);
    quick->show();
    quick->timeOut();
    quick->close();
    slow->close();
    EXPECT_EQ(notices(), 0);
}

TEST(messageWindow, CloseRemovesTheNoticeAtOnce)
{
    const std::shared_ptr<TimedNotice> notice = messageWindow::open(QStringLiteral("Sending Message"), 1);
    messageWindow* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* each = qobject_cast<messageWindow*>(widget); each && each->isVisible()) {
            window = each;
        }
    }
    ASSERT_NE(window, nullptr);
    window->closeTimer_Action();
    QDir().mkpath(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR));
    window->grab().save(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR "/messageWindow.png"));
    QPointer<messageWindow> watched = window;
    notice->close();
    EXPECT_FALSE(isUp(watched));
    notice->close();
}

// A long operation holds the event loop right after show(): no tick and no queued paint comes
// before it ends, so the notice must be on the screen, with its text, when show() returns.
TEST(messageWindow, AShownNoticeIsOnTheScreenBeforeTheWorkItAnnounces)
{
    const std::shared_ptr<TimedNotice> notice = messageWindow::open(QStringLiteral("Optimizing"), 100);
    notice->show();
    // From here on the test is the blocking operation: it never returns to the event loop.
    messageWindow* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* each = qobject_cast<messageWindow*>(widget); each && each->isVisible()) {
            window = each;
        }
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->currentTime, 0) << "no tick ran";
    EXPECT_EQ(window->Label_Message()->text(), "Optimizing");
    const QImage shown = onScreen(*window);
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), drawn.size()) << "the window is on the screen";
    EXPECT_TRUE(hasDarkPixels(drawn)) << "the text is drawn";
    EXPECT_EQ(shown, drawn) << "the screen shows the notice as it is, text included";
    QDir().mkpath(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR));
    shown.save(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR "/messageWindow-on-screen.png"));
    notice->close();
}

// The notice a close shows while it waits for a database another program holds is a sentence,
// far too long for the one designed line: it reads whole, in lines over the window's own size.
// Short notices keep their designed line, font and place, and look as they did before it.
TEST(messageWindow, ALongNoticeReadsWholeAndAShortOneKeepsItsLine)
{
    const QString waiting = QStringLiteral("Another program is using the database: waiting up to 5 seconds for it to "
                                           "let go, to store the race results…");
    QPointer<messageWindow> window = new messageWindow;
    window->closeTimer()->stop();
    const QFont designed = window->Label_Message()->font();
    const Qt::Alignment designedAlignment = window->Label_Message()->alignment();
    QDir().mkpath(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR));
    QImage firstWait;
    for (const QString& text :
         {QStringLiteral("Please Wait"), waiting, QStringLiteral("Saved"), QStringLiteral("Please Wait")}) {
        SCOPED_TRACE(text.toStdString());
        window->message = text;
        window->closeTimer_Action();
        EXPECT_EQ(window->Label_Message()->text(), text);
        EXPECT_EQ(whyNotReadWhole(*window), "");
        const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(hasDarkPixels(drawn));
        EXPECT_TRUE(clearAtTheSides(drawn)) << "a line runs off the window";
        const Label& label = *window->Label_Message();
        if (text == waiting) {
            drawn.save(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR "/messageWindow-long-notice.png"));
            continue;
        }
        EXPECT_EQ(label.geometry(), QRect(0, 12, 168, 24));
        EXPECT_FALSE(label.wordWrap());
        EXPECT_EQ(label.alignment(), designedAlignment);
        EXPECT_EQ(label.font(), designed);
        if (firstWait.isNull()) {
            firstWait = drawn;
        } else if (text == "Please Wait") {
            EXPECT_EQ(drawn, firstWait) << "drawn as before the long notice";
        }
    }
    delete window.data();
}
