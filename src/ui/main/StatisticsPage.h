#pragma once

#include <QString>
#include <QVector>
#include <functional>

#include "charts/StatisticsGraph.h"
#include "race/StoredResults.h"
#include "race/raceCar.h"
#include "ui/main/FigureCanvas.h"
#include "ui/main/WindowPage.h"

class Database;
class Graph;
class MailQueue;
class Trace;

/// Page 5 of the page panel (ST): stored races, their racers and laps, graphs and reports.
///
/// The event list names the stored races, the result list the racers of the selected race, the
/// lap table the laps of the selected racer; the figure draws the chosen graph and widens the
/// trace under the mouse. The lists shade their even rows and sort their number columns as
/// numbers.
class StatisticsPage final : public WindowPage
{
    Q_OBJECT

public:
    /// `db` is the program's database (not owned); null when there is none.
    StatisticsPage(
        raceObject& race, Preferences& preferences, theme& liveTheme, Database* db, QWidget* parent = nullptr);
    /// Unhooks the lists first: while the children go, a list's selection change must not reach
    /// a page whose other lists are already gone.
    ~StatisticsPage() override;

    /// Dresses the page's own controls from a theme that has just been applied to the window.
    void applyTheme(const theme& applied);

    /// Locks the stored races' lists and the work on them while a race runs; false unlocks.
    void lockForRace(bool locked);

    /// The graph type chosen, as its fixed English name ("Laps Versus Time", "Laps Versus Lag",
    /// "Time Per Lap" or "Rank Versus Time"), whatever the items show.
    QString graphTypeSelected() const
    {
        return m_graphTypeSelected;
    }

    /// The fixed name of the graph type at a row of the graph-type pop-up; empty outside 0..3.
    static QString graphTypeName(int index);

    /// The sort order of two numbers for a list's CompareRows: -1, 0 or 1.
    static int compareNumbers(double first, double second);

    /// The window's e-mail queue for the results e-mails; none set sends no e-mail.
    void setMailQueue(MailQueue* queue)
    {
        m_mailQueue = queue;
    }

    /// The column-width text of the edit-racers page's racer list, for the reassign window; the
    /// window sets it (pages know nothing of each other).
    std::function<QString()> racerListColumnWidths;

    /// The window's backdrop picture and the theme's statistics text colour, for the graph.
    void setCanvasLook(const StatisticsCanvasLook& look)
    {
        m_look = look;
    }

    /// Refills the event list from race_table (newest first) and empties the result list.
    void ShowAllEvents();
    /// Refills the result list and the graph for the named stored race.
    void ShowRacerData(const QString& eventName);
    /// Refills the results of the selected stored race, the selected racer kept.
    void refreshStoredRaceResults();
    /// Selects the stored race of that name (letter case ignored), its racers shown.
    void selectStoredRace(const QString& eventName);
    /// Fills the lap table and the graph with the selected racer's laps; with no racer selected
    /// the lap table is emptied and the graph left as it is.
    void ShowIndividualRacerData();
    /// The live graph of the running race's active racers: drawn only while this page is shown
    /// and the preference "disableLiveGraphing" is off; rebuilt whole at every call.
    void AnimateStatisticScreen(const QVector<raceCarPtr>& activeRacers);
    /// Draws the racers on the figure as the selected graph type asks.
    void UpdateStatisticsScreen(const QVector<StatisticsSeries>& racers);
    /// The selected race's name; selects the first row when none is; empty for an empty list.
    QString WhatEventIsSelected();
    /// The selected racer's name, likewise.
    QString WhatRacerIsSelected();

    /// The event id kept with the selected event row; empty without a selection.
    QString selectedEventId() const;
    /// The racer id kept with the selected result row; empty without a selection.
    QString selectedRacerId() const;

    /// The graph kind ("Time_Graph", ...) of a graph type, letter case ignored; empty for none.
    static QString graphKindOf(const QString& graphType);

private:
    Database& db() const;
    /// Queues the results e-mail of the event when a queue is set.
    void emailResults(const QString& eventName, bool correction, bool force, bool dataChanged);
    /// Merge and split: the same steps, differing only in the question and the correction.
    void correctLap(bool merge);
    /// Empties the lap table and forgets its laps.
    void emptyLapTable();
    /// Selects the result row of the racer id again (after a correction rebuilt the list).
    void selectRacer(const QString& racerId);

    QString m_graphTypeSelected = graphTypeName(0);
    Database* m_db = nullptr;
    MailQueue* m_mailQueue = nullptr;
    StatisticsCanvasLook m_look;
    /// The laps the lap table shows, for the corrections that take a lap by its number.
    StoredResults::RacerLaps m_shownLaps;

#define BRENMOOR_CONTROLS "ui/main/StatisticsPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
