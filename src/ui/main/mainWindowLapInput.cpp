#include "core/Notifier.h"
#include "raceday/LapInput.h"
#include "texts/Translations.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/mainWindow.h"

void mainWindow::connectLapInput()
{
    // The hardware settings' Save buttons open, report and store through the lap input.
    connect(m_generalConfigPage,
            &GeneralConfigPage::portSaveRequested,
            this,
            [this](GeneralConfigPage::Port port, const QString& name) {
                LapInput::SaveOutcome outcome = LapInput::SaveOutcome::Failed;
                switch (port) {
                case GeneralConfigPage::Port::LapCounter:
                    outcome = m_lapInput->savePrimaryPort(name);
                    break;
                case GeneralConfigPage::Port::SecondLapCounter:
                    outcome = m_lapInput->saveSecondaryPort(name);
                    break;
                case GeneralConfigPage::Port::RelayBoard:
                    outcome = m_lapInput->saveRelayPort(name);
                    break;
                }
                if (outcome == LapInput::SaveOutcome::Connected) {
                    GM_TimedNotice(Translations::t_connectionestablished(), 1);
                }
            });
    connect(m_generalConfigPage, &GeneralConfigPage::hardwareTypeChanged, this, [this](const QString& make) {
        m_editRacersPage->showScanButtons(m_lapInput->selectHardwareType(make));
    });
    // The stored ports come back as the program starts; the port pop-ups, which open later,
    // show the rows that came back.
    m_generalConfigPage->setStartupPorts(m_lapInput->reopenStoredPorts());
}
