#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "raceday/RaceControl.h"
#include "reports/MailQueue.h"
#include "reports/ResultsMail.h"
#include "themes/theme.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/main/mainWindow.h"

void mainWindow::connectStatistics()
{
    StatisticsPage& statistics = *m_statisticsPage;
    if (G_Database && G_Database->isConnected()) {
        GM_EnsureQueryIndexes(*G_Database);
    }
    // The reassign window takes the edit-racers list's widths as they are at that moment.
    statistics.racerListColumnWidths = [this] { return m_editRacersPage->RacerListBox()->columnWidths(); };
    statistics.setMailQueue(m_emailThread);

    // A stored race shows in the list at once and, when anybody had a lap, its results are
    // mailed; this runs on the event loop's turn after the race end, never inside a tick.
    connect(m_raceControl, &RaceControl::resultsStored, this, [this](const QString& eventName, bool hadLaps) {
        m_statisticsPage->ShowAllEvents();
        m_statisticsPage->selectStoredRace(eventName);
        if (!hadLaps || !G_Database || !m_emailThread) {
            return;
        }
        ResultsMailRequest request;
        request.eventName = eventName;
        const ResultsMailOutcome outcome = emailRaceResults(*G_Database, m_preferences, *m_emailThread, request);
        for (const QString& message : outcome.messages) {
            GM_MsgBoxLater(message);
        }
    });
}
