#pragma once

#include <QString>

/// How lower layers ask the user for a folder without knowing about windows. The program
/// installs one that shows QFileDialog; tests install one that answers with a prepared path.
class FolderDialog
{
public:
    virtual ~FolderDialog() = default;
    /// A modal folder dialog with the given title; the chosen folder, or the empty text when
    /// the user cancelled.
    virtual QString chooseFolder(const QString& title) = 0;
};

/// Installs the dialog (not owned); null restores the default, which cancels every dialog.
void GM_SetFolderDialog(FolderDialog* dialog);
FolderDialog* GM_FolderDialog();

/// Shows the installed folder dialog; the empty text when cancelled.
QString GM_ChooseFolder(const QString& title);
