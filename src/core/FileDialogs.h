#pragma once

#include <QString>

/// How lower layers ask the user for a file or a folder without knowing about windows. The
/// program installs one that shows QFileDialog; tests install one that answers with prepared
/// paths. Every dialog is modal and gives the empty text when cancelled.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    /// An open dialog starting in `folder`; the chosen file.
    virtual QString openFile(const QString& title, const QString& folder) = 0;

    /// An open dialog that lists only pictures (and folders), starting in `folder`; the chosen
    /// file. The default is openFile.
    virtual QString openPicture(const QString& title, const QString& folder)
    {
        return openFile(title, folder);
    }

    /// A save dialog starting in `folder` and suggesting a file name; the chosen path.
    virtual QString saveFile(const QString& title, const QString& folder, const QString& suggestedName) = 0;
    /// A folder dialog; the chosen folder.
    virtual QString chooseFolder(const QString& title) = 0;
};

/// Installs the dialogs (not owned); null restores the default, which cancels every dialog.
void GM_SetFileDialogs(FileDialogs* dialogs);
FileDialogs* GM_FileDialogs();

/// Shows the installed folder dialog; the empty text when cancelled.
QString GM_ChooseFolder(const QString& title);

/// Shows the installed picture dialog starting in `folder`, made first when it is missing (a
/// dialog asked for a missing folder would start somewhere else, such as the program folder);
/// the empty text when cancelled.
QString GM_OpenPicture(const QString& title, const QString& folder);
