/*
 * Keeps the installed folder dialog that GM_ChooseFolder forwards to; installing null restores a
 * built-in one that returns the empty text, so the pointer is never null.
 */
#include "core/FolderDialog.h"

namespace {

class CancellingFolderDialog final : public FolderDialog
{
public:
    QString chooseFolder(const QString&) override
    {
        return QString();
    }
};

CancellingFolderDialog s_cancellingDialog;
FolderDialog* s_dialog = &s_cancellingDialog;

} // namespace

void GM_SetFolderDialog(FolderDialog* dialog)
{
    s_dialog = dialog ? dialog : &s_cancellingDialog;
}

FolderDialog* GM_FolderDialog()
{
    return s_dialog;
}

QString GM_ChooseFolder(const QString& title)
{
    return s_dialog->chooseFolder(title);
}
