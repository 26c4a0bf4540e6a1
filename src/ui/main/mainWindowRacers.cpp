#include "core/Globals.h"
#include "hardware/LapCounterMakes.h"
#include "prefs/Preferences.h"
#include "raceday/LapInput.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/mainWindow.h"
#include "ui/main/racersMakeWindow.h"

void mainWindow::connectRacers()
{
    connect(m_lapInput, &LapInput::transponderScanned, m_editRacersPage, &EditRacersPage::applyScannedTransponder);
    connect(m_lapInput, &LapInput::scanProgress, m_editRacersPage, &EditRacersPage::setScanProgress);

    EditRacersPage* racers = editRacersPage();
    racers->fillPartLists();
    racers->rearrange();
    // The tag readers scan with one request and show no progress; ScanButtonsVisible's argument.
    racers->showScanButtons(LapCounterMake::of(m_preferences.hardwareType).tagReader);
}

void mainWindow::openMakeModelEditor()
{
    // Each click opens another editor, as the button always did; each closes on its own.
    auto* editor = new racersMakeWindow(G_Database, editRacersPage()->makePopUpMenu());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->show();
}
