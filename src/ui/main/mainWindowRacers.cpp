#include "prefs/Preferences.h"
#include "raceday/LapInput.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/mainWindow.h"
#include "ui/main/racersMakeWindow.h"

void mainWindow::connectRacers()
{
    // The editor's transponder scan runs on the lap input's ports.
    connect(m_editRacersPage, &EditRacersPage::scanRequested, m_lapInput, &LapInput::startEditorScan);
    connect(m_lapInput, &LapInput::transponderScanned, m_editRacersPage, &EditRacersPage::applyScannedTransponder);
    connect(m_lapInput, &LapInput::scanProgress, m_editRacersPage, &EditRacersPage::setScanProgress);

    EditRacersPage* racers = editRacersPage();
    racers->fillPartLists();
    racers->rearrange();
    // The tag readers scan with one request and show no progress; ScanButtonsVisible's argument.
    const QString type = m_preferences.hardwareType;
    racers->showScanButtons(type.compare(QLatin1String("CoreSpeedway"), Qt::CaseInsensitive) == 0 ||
                            type.compare(QLatin1String("CoreSpeedway i166"), Qt::CaseInsensitive) == 0);
    connect(racers, &EditRacersPage::speakRequested, this, [this](const QString& text) { robotSpeak(text, true); });
    connect(racers, &EditRacersPage::showRequested, this, [this] { PagePanel1()->setValue(kEditRacersPage); });
    // The exchange file and the make and model editor are reached from the general configuration
    // page; the racer page does the work so that its lists follow at once.
    connect(generalConfigPage()->PushButton_GC_RacerExport(), &QAbstractButton::clicked, racers, [racers] {
        racers->exportRacers();
    });
    connect(generalConfigPage()->PushButton_GC_RacerImport(), &QAbstractButton::clicked, racers, [racers] {
        racers->importRacers();
    });
    connect(generalConfigPage(), &GeneralConfigPage::makeModelEditorRequested, this, &mainWindow::openMakeModelEditor);
}

void mainWindow::openMakeModelEditor()
{
    // Each click opens another editor, as the button always did; each closes on its own.
    auto* editor = new racersMakeWindow(editRacersPage()->makePopUpMenu());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->show();
}
