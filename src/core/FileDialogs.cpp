#include "core/FileDialogs.h"

#include <QDebug>

namespace {

class CancellingFileDialogs final : public FileDialogs
{
public:
    QString openFile(const QString& title, const QString&) override
    {
        qWarning().noquote() << title << "(no file dialog installed: cancelled)";
        return QString();
    }

    QString saveFile(const QString& title, const QString&, const QString&) override
    {
        qWarning().noquote() << title << "(no file dialog installed: cancelled)";
        return QString();
    }
};

CancellingFileDialogs s_cancelling;
FileDialogs* s_dialogs = &s_cancelling;

} // namespace

void GM_SetFileDialogs(FileDialogs* dialogs)
{
    s_dialogs = dialogs ? dialogs : &s_cancelling;
}

FileDialogs* GM_FileDialogs()
{
    return s_dialogs;
}
