#pragma once

#include <QString>

/// How lower layers ask the user for a file without knowing about windows. The program
/// installs one that shows QFileDialog; tests install one that answers with prepared paths.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    /// A modal open dialog; the chosen path, or the empty text when cancelled.
    virtual QString openFile(const QString& title, const QString& folder) = 0;
    /// A modal save dialog suggesting a file name; the chosen path, or the empty text when cancelled.
    virtual QString saveFile(const QString& title, const QString& folder, const QString& suggestedName) = 0;
};

/// Installs the dialogs (not owned); null restores the default, which cancels every dialog.
void GM_SetFileDialogs(FileDialogs* dialogs);
FileDialogs* GM_FileDialogs();
