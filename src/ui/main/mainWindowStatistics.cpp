#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "themes/theme.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/main/mainWindow.h"

void mainWindow::connectStatistics()
{
    StatisticsPage& statistics = *m_statisticsPage;
    statistics.setDatabase(G_Database);
    if (G_Database && G_Database->isConnected()) {
        GM_EnsureQueryIndexes(*G_Database);
    }
    // The reassign window takes the edit-racers list's widths as they are at that moment.
    statistics.racerListColumnWidths = [this] { return m_editRacersPage->RacerListBox()->columnWidths(); };
    StatisticsCanvasLook look;
    look.backdrop = m_bmTheme->backgroundImage;
    statistics.setCanvasLook(look);
}
