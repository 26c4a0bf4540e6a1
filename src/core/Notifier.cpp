#include "core/Notifier.h"

#include <QCoreApplication>
#include <QDebug>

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
Notifier* s_notifier = &s_logNotifier;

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
    s_notifier->notice(text);
}

void GM_MsgBoxLater(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        GM_MsgBox(text);
        return;
    }
    QMetaObject::invokeMethod(
        app, [text] { GM_MsgBox(text); }, Qt::QueuedConnection);
}

bool GM_Question(const QString& text, QuestionDefault defaultButton, QuestionIcon icon)
{
    return s_notifier->question(text, defaultButton, icon);
}

std::shared_ptr<TimedNotice> GM_TimedNotice(const QString& text, int seconds)
{
    return s_notifier->timedNotice(text, seconds);
}

std::pair<bool, QString> GM_PromptInput(const QString& title, const QString& message, bool requireInput)
{
    return s_notifier->promptInput(title, message, requireInput);
}
