#include "core/Notifier.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

class LogNotifier final : public Notifier
{
public:
    void notice(const QString& text) override
    {
        qWarning().noquote() << text;
    }

    bool question(const QString& text) override
    {
        qWarning().noquote() << text << "(answered No)";
        return false;
    }
};

LogNotifier s_logNotifier;
Notifier* s_notifier = &s_logNotifier;

} // namespace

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

bool GM_Question(const QString& text)
{
    return s_notifier->question(text);
}
