/*
 * Routes notices, questions and prompts to the installed Notifier, or to a built-in one that logs
 * and answers No. Each of these blocking calls is counted by a BoxAsked guard while it runs.
 * GM_WhenNoBoxIsOpen waits on that count and on the notifier's modal-window report, rechecking by
 * timer until both are clear, before it runs its work. After GM_AnswerNoMore, these three calls go
 * to the logging notifier instead, until GM_AnswerAgain.
 */
#include "core/Notifier.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace {

/// The handle of a notice nobody shows.
class InertNotice final : public TimedNotice
{
public:
    void setMessage(const QString&) override {}

    void setTimeLimit(int) override {}

    void show() override {}

    void timeOut() override {}

    void close() override {}
};

class LogNotifier final : public Notifier
{
public:
    void notice(const QString& text) override
    {
        qWarning().noquote() << text;
    }

    bool question(const QString& text, QuestionDefault, QuestionIcon) override
    {
        qWarning().noquote() << text << "(answered No)";
        return false;
    }
};

LogNotifier s_logNotifier;
// Never null: GM_SetNotifier maps null back to the logging notifier, so the calls below use it
// without checking.
Notifier* s_notifier = &s_logNotifier;
/// Boxes asked through the functions below that have not returned their answer yet.
int s_boxesAsked = 0;
/// Nobody is left to answer: boxes are logged instead.
bool s_answerNoMore = false;
/// How often work waiting for the open box looks again.
constexpr int kBoxPollMs = 100;

/// Counts a box from its opening until its caller has the answer.
class BoxAsked
{
public:
    BoxAsked()
    {
        ++s_boxesAsked;
    }

    ~BoxAsked()
    {
        --s_boxesAsked;
    }

    BoxAsked(const BoxAsked&) = delete;
    BoxAsked& operator=(const BoxAsked&) = delete;
};

// The timer is tied to target, so work is dropped if the context is deleted before it fires. Each
// recheck comes kBoxPollMs later. For example, if a box stays open 250 ms after the first check,
// the work runs on about the third recheck.
void runWhenNoBoxIsOpen(QPointer<QObject> context, std::function<void()> work, int delayMs)
{
    QObject* target = context.data();
    if (!target) {
        return;
    }
    QTimer::singleShot(delayMs, target, [context, work = std::move(work)]() mutable {
        if (s_boxesAsked > 0 || s_notifier->modalWindowOpen()) {
            runWhenNoBoxIsOpen(context, std::move(work), kBoxPollMs);
            return;
        }
        work();
    });
}

} // namespace

std::shared_ptr<TimedNotice> Notifier::timedNotice(const QString& text, int)
{
    qWarning().noquote() << text;
    return std::make_shared<InertNotice>();
}

std::pair<bool, QString> Notifier::promptInput(const QString& title, const QString& message, bool)
{
    qWarning().noquote() << title << message << "(no answer)";
    return {false, QString()};
}

void GM_SetNotifier(Notifier* notifier)
{
    s_notifier = notifier ? notifier : &s_logNotifier;
}

Notifier* GM_Notifier()
{
    return s_notifier;
}

void GM_MsgBox(const QString& text)
{
    if (s_answerNoMore) {
        s_logNotifier.notice(text);
        return;
    }
    // The guard keeps the count raised until notice returns, so work deferred meanwhile still
    // waits even if the window itself has already gone.
    BoxAsked asked;
    s_notifier->notice(text);
}

void GM_MsgBoxLater(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // Without an application there is no event loop to defer to, so the notice is shown at
        // once.
        GM_MsgBox(text);
        return;
    }
    GM_WhenNoBoxIsOpen(app, [text] { GM_MsgBox(text); });
}

void GM_WhenNoBoxIsOpen(QObject* context, std::function<void()> work)
{
    runWhenNoBoxIsOpen(context, std::move(work), 0);
}

void GM_AnswerNoMore()
{
    s_answerNoMore = true;
    // The flag is set before closing, so a caller whose box closes and then asks again is answered
    // by the log, not by a new box.
    s_notifier->closeModalWindows();
}

void GM_AnswerAgain()
{
    s_answerNoMore = false;
}

bool GM_Question(const QString& text, QuestionDefault defaultButton, QuestionIcon icon)
{
    if (s_answerNoMore) {
        return s_logNotifier.question(text, defaultButton, icon);
    }
    BoxAsked asked;
    return s_notifier->question(text, defaultButton, icon);
}

std::shared_ptr<TimedNotice> GM_TimedNotice(const QString& text, int seconds)
{
    return s_notifier->timedNotice(text, seconds);
}

std::pair<bool, QString> GM_PromptInput(const QString& title, const QString& message, bool requireInput)
{
    if (s_answerNoMore) {
        return s_logNotifier.promptInput(title, message, requireInput);
    }
    BoxAsked asked;
    return s_notifier->promptInput(title, message, requireInput);
}
