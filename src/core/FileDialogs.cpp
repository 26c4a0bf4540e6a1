#include "core/FileDialogs.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

class CancellingFileDialogs final : public FileDialogs
{
public:
    QString openFile(const QString& title, const QString&) override
    {
        return cancelled(title);
    }

    QString saveFile(const QString& title, const QString&, const QString&) override
    {
        return cancelled(title);
    }

    QString chooseFolder(const QString& title) override
    {
        return cancelled(title);
    }

private:
    static QString cancelled(const QString& title)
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

QString GM_ChooseFolder(const QString& title)
{
    return s_dialogs->chooseFolder(title);
}

QString GM_OpenPicture(const QString& title, const QString& folder)
{
    if (!folder.isEmpty() && !QFileInfo(folder).isFile()) {
        QDir().mkpath(folder);
    }
    return s_dialogs->openPicture(title, folder);
}
