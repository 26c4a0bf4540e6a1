#include "core/Globals.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/mainWindow.h"
#include "ui/main/racersMakeWindow.h"

void mainWindow::openMakeModelEditor()
{
    // Each click opens another editor, as the button always did; each closes on its own.
    auto* editor = new racersMakeWindow(G_Database, editRacersPage()->makePopUpMenu());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->show();
}
