/*
 * Keeps the one installed FileDialogs that the GM_ functions forward to, starting with a built-in
 * one that logs the dialog's title as a warning and returns the empty text for every dialog,
 * openPicture included through its default. GM_OpenPicture makes a non-empty start folder first
 * unless the path names a file.
 */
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

CancellingFileDialogs s_cancellingFiles;
FileDialogs* s_fileDialogs = &s_cancellingFiles;

} // namespace

void GM_SetFileDialogs(FileDialogs* dialogs)
{
    // Null falls back to the cancelling dialogs, so s_fileDialogs is never null and the forwarding
    // functions need no check.
    s_fileDialogs = dialogs ? dialogs : &s_cancellingFiles;
}

FileDialogs* GM_FileDialogs()
{
    return s_fileDialogs;
}

QString GM_ChooseFolder(const QString& title)
{
    return s_fileDialogs->chooseFolder(title);
}

QString GM_OpenPicture(const QString& title, const QString& folder)
{
    if (!folder.isEmpty() && !QFileInfo(folder).isFile()) {
        QDir().mkpath(folder);
    }
    return s_fileDialogs->openPicture(title, folder);
}
