/*
 * Checks that the notifier installed with GM_SetNotifier shows real Qt windows for the timed
 * notice, the text prompt, the message box and the yes/no question. Each test installs a local
 * MessageBoxNotifier, calls a GM_ function that blocks in the window's modal loop, and answers
 * that window from a zero-delay single-shot timer. The timer fires inside the window's own loop,
 * after the window is shown. Each test uninstalls the notifier with GM_SetNotifier(nullptr) at its
 * end.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "app/MessageBoxNotifier.h"
#include "core/Globals.h"
#include "ui/main/messageWindow.h"
#include "ui/main/strInputWindow.h"

namespace {

// Returns the first visible top-level widget of type Window, or nullptr; a hidden one of that
// type, such as a closed window not yet deleted, is passed over.
template <typename Window> Window* shownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// Formats a rectangle for failure messages: an 800 by 600 rectangle at the origin gives "0,0
// 800x600".
std::string shown(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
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
    // timeOut() brings the limit down to 1, as checked next, and the window then closes itself;
    // QTRY polls up to 3 seconds for it to go.
    notice->timeOut();
    EXPECT_EQ(shown->timeLimit, 1);
    QTRY_VERIFY_WITH_TIMEOUT(shownWindow<messageWindow>() == nullptr, 3000);

    // A program start fills G_allowedtext with this same set; no start runs here, so the test sets
    // it before the prompt.
    G_allowedtext = GM_AllowedTextSet();
    // GM_PromptInput below does not return until the prompt is answered, so this lambda runs
    // inside the prompt's modal loop; an ASSERT in it only leaves the lambda.
    QTimer::singleShot(0, [] {
        strInputWindow* prompt = shownWindow<strInputWindow>();
        ASSERT_NE(prompt, nullptr);
        EXPECT_TRUE(prompt->isModal());
        QTest::keyClicks(prompt->TextField_Input(), QStringLiteral("Stock"));
        QTest::mouseClick(prompt->PushButton_OK(), Qt::LeftButton);
    });
    const auto answer = GM_PromptInput(QStringLiteral("imatitle"), QStringLiteral("imamessage"), true);
    // The answer is the pair (accepted, text): OK after typing gives (true, "Stock").
    EXPECT_EQ(answer, std::make_pair(true, QStringLiteral("Stock")));
    GM_SetNotifier(nullptr);
}

// A box asked for while a self-closing notice is the active window stays up when that notice's
// time runs out and it goes, until the box is answered.
TEST(MessageBoxNotifier, ABoxOutlivesTheSelfClosingNoticeItOpenedOver)
{
    MessageBoxNotifier program;
    GM_SetNotifier(&program);
    const std::shared_ptr<TimedNotice> notice = GM_TimedNotice(QStringLiteral("Saved"), 1);
    notice->show();
    // A QPointer, so the notice's deletion when its 1 ms runs out shows as isNull().
    QPointer<messageWindow> saved = shownWindow<messageWindow>();
    ASSERT_NE(saved, nullptr);
    saved->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(saved));

    bool answered = false;
    QTimer::singleShot(0, [&] {
        // Waits inside the box's loop until the notice has gone, then checks that the box is still
        // up.
        QTRY_VERIFY_WITH_TIMEOUT(saved.isNull(), 5000);
        auto* box = shownWindow<QMessageBox>();
        ASSERT_NE(box, nullptr) << "the box went with the notice";
        QTest::keyClick(box, Qt::Key_Return);
        answered = true;
    });
    GM_MsgBox(QStringLiteral("You must first select a racer to copy"));
    // GM_MsgBox returns only once the box is answered, so this holds only if the lambda reached
    // its end.
    EXPECT_TRUE(answered);
    GM_SetNotifier(nullptr);
}

// Only Yes answers yes: Escape and closing the question are a No. Return presses the default
// button the caller names, and the box shows the icon it names.
TEST(MessageBoxNotifier, OnlyYesAnswersTheQuestionShownAsTheCallerNamesIt)
{
    MessageBoxNotifier program;
    GM_SetNotifier(&program);
    // Five ways to close the question; the result each should give is worked out further down.
    const QList<std::pair<const char*, std::function<void(QMessageBox&)>>> answers = {
        {"Yes", [](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton); }},
        {"No", [](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton); }},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }},
        {"closed", [](QMessageBox& box) { box.close(); }},
    };

    struct Look
    {
        QuestionDefault defaultButton;
        QuestionIcon icon;
        QMessageBox::StandardButton shownDefault;
        QMessageBox::Icon shownIcon;
    };

    // Each entry pairs the caller's default and icon with what the box must show; Caution is shown
    // as Qt's Warning icon.
    const Look looks[] = {
        {QuestionDefault::No, QuestionIcon::Question, QMessageBox::No, QMessageBox::Question},
        {QuestionDefault::Yes, QuestionIcon::Question, QMessageBox::Yes, QMessageBox::Question},
        {QuestionDefault::Yes, QuestionIcon::Caution, QMessageBox::Yes, QMessageBox::Warning},
    };
    for (const Look& look : looks) {
        for (const auto& [name, answer] : answers) {
            // The references to answer and look stay valid because the lambda runs before
            // GM_Question returns.
            QTimer::singleShot(0, [&answer, &look] {
                QMessageBox* box = shownWindow<QMessageBox>();
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->defaultButton(), box->button(look.shownDefault));
                EXPECT_EQ(box->icon(), look.shownIcon);
                answer(*box);
            });
            // Only Yes, or Return where the default is Yes, answers true: with the first entry
            // (default No), Return gives false; with the second, Return gives true.
            const bool yes = QByteArray(name) == "Yes" ||
                             (QByteArray(name) == "Return" && look.defaultButton == QuestionDefault::Yes);
            EXPECT_EQ(GM_Question(QStringLiteral("Are you sure?"), look.defaultButton, look.icon), yes)
                << name << " default " << int(look.shownDefault);
        }
    }
    GM_SetNotifier(nullptr);
}

// A text far taller than the screen (a failed race store listing every statement of 50 racers,
// as one paragraph and as lines) gives a box that fits the screen with its buttons: the end of
// the text, where the question stands, stays in the box and the whole text is behind Details.
TEST(MessageBoxNotifier, ABoxFitsTheScreenWithItsButtons)
{
    MessageBoxNotifier program;
    GM_SetNotifier(&program);
    QStringList statements;
    // Fifty statements of about 150 characters each, far taller than any screen once joined.
    for (int racer = 1; racer <= 50; ++racer) {
        statements.append(QStringLiteral("INSERT INTO summary_table(racer_id,event_id,rank,average_time,best_time,"
                                         "best_lap,laps_leading) VALUES ('%1','7','%1','21.5','20.25','3','0');")
                              .arg(racer));
    }
    const QString question = QStringLiteral("The results of the race \"Club night\" are not stored yet. Answer Yes "
                                            "to store them again.");
    // Joined with no separator the statements form one long paragraph; joined with "\n" they form
    // 50 lines. Both must fit.
    for (const QString& separator : {QString(), QStringLiteral("\n")}) {
        const QString text = QStringLiteral("Error inserting racers data to summary_table\n\ndatabase is locked\n") +
                             statements.join(separator) + QStringLiteral("\n\n") + question;
        QTimer::singleShot(0, [&text, &question] {
            QMessageBox* box = shownWindow<QMessageBox>();
            ASSERT_NE(box, nullptr);
            const QRect room = box->screen()->availableGeometry();
            // The frame must lie inside the available geometry, which leaves out task bars, and so
            // must every button, mapped to global coordinates.
            EXPECT_TRUE(room.contains(box->frameGeometry())) << shown(box->frameGeometry()) << " on " << shown(room);
            for (QAbstractButton* button : box->buttons()) {
                const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
                EXPECT_TRUE(room.contains(at)) << button->text().toStdString() << " at " << shown(at);
            }
            // The shown text is shortened but keeps its end, where the question stands; the
            // detailed text holds the whole text unchanged.
            EXPECT_TRUE(box->text().endsWith(question)) << box->text().toStdString();
            EXPECT_EQ(box->detailedText(), text);
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        EXPECT_TRUE(GM_Question(text, QuestionDefault::No, QuestionIcon::Question));
    }

    // A text that fits is shown as it is.
    QTimer::singleShot(0, [] {
        QMessageBox* box = shownWindow<QMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Are you sure?");
        EXPECT_TRUE(box->detailedText().isEmpty());
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    });
    EXPECT_FALSE(GM_Question(QStringLiteral("Are you sure?"), QuestionDefault::No, QuestionIcon::Question));
    GM_SetNotifier(nullptr);
}

// Ctrl+C copies a box's whole message, also where the box shows it shortened.
TEST(MessageBoxNotifier, CtrlCCopiesTheWholeMessageOfABox)
{
    MessageBoxNotifier program;
    GM_SetNotifier(&program);
    const QString shortText = QStringLiteral("The race was removed from the stored races.");
    // 200 lines, tall enough that the box shortens them.
    const QString tallText = QStringLiteral("Error storing the race\n").repeated(200);
    for (const QString& text : {shortText, tallText}) {
        QGuiApplication::clipboard()->clear();
        QTimer::singleShot(0, [&text, &shortText] {
            QMessageBox* box = shownWindow<QMessageBox>();
            ASSERT_NE(box, nullptr);
            // The shown text equals the message only for the short one.
            EXPECT_EQ(box->text() == text, text == shortText) << "the tall one is shown shortened";
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        GM_MsgBox(text);
        // The clipboard holds the whole message, also for the tall one the box shortened.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    }
    GM_SetNotifier(nullptr);
}

// Names come from files and from what users typed: a box shows markup in them as it is written,
// the notice, the question and a box too tall for the screen alike.
TEST(MessageBoxNotifier, ABoxShowsMarkupAsItIsWritten)
{
    MessageBoxNotifier program;
    GM_SetNotifier(&program);
    // Holds tags and an entity that rich text would turn into bold, colour and "&".
    const QString marked = QStringLiteral("The race \"<b>Heat</b> <font color=\"red\">4</font> &amp; B\" is stored.");
    const auto shownAsWritten = [](const QString& start) {
        QMessageBox* box = shownWindow<QMessageBox>();
        EXPECT_NE(box, nullptr);
        if (!box) {
            return;
        }
        // "qt_msgbox_label" is the object name of QMessageBox's own text label.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        EXPECT_NE(label, nullptr);
        if (label) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            // startsWith, because the tall text is shortened and only its start is certain to
            // show.
            EXPECT_TRUE(label->text().startsWith(start)) << label->text().toStdString();
        }
        // Escape closes each box; for the question it is a No.
        QTest::keyClick(box, Qt::Key_Escape);
    };
    QTimer::singleShot(0, [&] { shownAsWritten(marked); });
    GM_MsgBox(marked);
    QTimer::singleShot(0, [&] { shownAsWritten(marked); });
    GM_Question(marked, QuestionDefault::No, QuestionIcon::Question);
    QTimer::singleShot(0, [&] { shownAsWritten(marked); });
    // 300 copies make a box too tall for the screen, so this case goes through the shortened path.
    GM_MsgBox((marked + QLatin1Char('\n')).repeated(300));
    GM_SetNotifier(nullptr);
}
