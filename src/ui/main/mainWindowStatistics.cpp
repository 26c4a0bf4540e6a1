#include "core/Database.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "raceday/RaceControl.h"
#include "reports/MailQueue.h"
#include "reports/ResultsMail.h"
#include "themes/theme.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/main/mainWindow.h"

void mainWindow::connectStatisticsPage(StatisticsPage& page)
{
    // The reassign window takes the edit-racers list's widths as they are at that moment.
    page.racerListColumnWidths = [this] { return m_editRacersPage->RacerListBox()->columnWidths(); };
    page.setMailQueue(m_emailThread);

    // A stored race shows in the list at once and, when anybody had a lap, its results are
    // mailed; this runs on the event loop's turn after the race end, never inside a tick.
    connect(m_raceControl, &RaceControl::resultsStored, &page, [this, &page](const QString& eventName, bool hadLaps) {
        page.ShowAllEvents();
        page.selectStoredRace(eventName);
        if (hadLaps) {
            emailStoredRaceResults(eventName);
        }
    });
}

void mainWindow::emailStoredRaceResults(const QString& eventName)
{
    if (!G_Database || !m_emailThread) {
        return;
    }
    ResultsMailRequest request;
    request.eventName = eventName;
    const ResultsMailOutcome outcome = emailRaceResults(*G_Database, m_preferences, *m_emailThread, request);
    for (const QString& message : outcome.messages) {
        GM_MsgBoxLater(message);
    }
}
