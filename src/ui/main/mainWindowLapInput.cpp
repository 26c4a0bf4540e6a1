#include "raceday/LapInput.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/mainWindow.h"

void mainWindow::connectLapInput()
{
    // The stored ports come back as the program starts; the port pop-ups, which open later,
    // show the rows that came back.
    m_generalConfigPage->setStartupPorts(m_lapInput->reopenStoredPorts());
}
