/*
 * Shows the races kept in the database and lets the director inspect and correct them. Picking a
 * race in the event list calls ShowRacerData, which fills the result list and the graph. Picking a
 * racer there calls ShowIndividualRacerData, which fills the lap table and keeps those laps in
 * m_shownLaps for the merge and split corrections. Each event row and result row carries its id as
 * a cell tag, so races or racers that share a name stay apart. The graph type is kept as a fixed
 * English name and turned into a graph kind before each drawing, and every correction refills the
 * lists and then queues a results e-mail.
 */
#include "ui/main/StatisticsPage.h"

#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <algorithm>

#include "charts/StatisticsGraph.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "prefs/Preferences.h"
#include "race/RacerStatistics.h"
#include "race/StoredRaceCorrections.h"
#include "reports/RaceReport.h"
#include "reports/ResultsExport.h"
#include "reports/ResultsMail.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/reassignRacerWindow.h"

// The control-definitions include below takes the page's control list and its owner class from
// these two macros, so both must be set before it.
#define BRENMOOR_CONTROLS "ui/main/StatisticsPage.def"
#define BRENMOOR_CONTROL_OWNER StatisticsPage
#include "ui/widgets/ControlDefinitions.inc"

namespace {

/// A caption longer than this is drawn at 11 pixels on the merge and split buttons.
constexpr qsizetype kLongestFullSizeCaption = 11;

// Works on a copy of the button's font and sets it back, so only the pixel size changes; a
// 12-character caption drops to 11 pixels, while an 11-character one keeps its size.
void shrinkLongCaption(PushButton& button)
{
    if (button.text().size() > kLongestFullSizeCaption) {
        QFont font = button.font();
        font.setPixelSize(11);
        button.setFont(font);
    }
}

/// The number a cell's text ends with: the piece after the last "/" ("3/24.51" gives 24.51).
/// Text that is no number counts as 0.
double lastNumberOf(const QString& text)
{
    // Text without a "/" is read whole, so "24.51" also gives 24.51; a trailing "/" leaves an
    // empty piece, which reads as 0.
    return text.section(QLatin1Char('/'), -1).trimmed().toDouble();
}

/// Column 0 of the result list and of the lap table holds names.
constexpr int kNameColumn = 0;
/// Column 3 of the result list holds race times ("1:02.35").
constexpr int kFinalTimeColumn = 3;

// One message box per message, in list order, each closed before the next opens; an empty list
// shows nothing.
void showAll(const QStringList& messages)
{
    for (const QString& message : messages) {
        GM_MsgBox(message);
    }
}

} // namespace

// The database may be null. In that case no indexes are made, and ShowAllEvents leaves the event
// list as it is.
StatisticsPage::StatisticsPage(
    raceObject& race, Preferences& preferences, theme& liveTheme, Database* db, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
    , m_db(db)
{
    // The stored-race queries filter on columns the older schemas left unindexed.
    if (m_db && m_db->isConnected()) {
        GM_EnsureQueryIndexes(*m_db);
    }
}

// Clearing windowOpened makes a graph-type change that arrives during teardown return at once.
StatisticsPage::~StatisticsPage()
{
    for (Listbox* list : {ListBox_ST_Events(), ListBox_ST_Racers(), ListBox_ST_IndividualRacerTable()}) {
        if (list) {
            list->onChange = nullptr;
        }
    }
    if (PopUpMenu_ST_GraphType()) {
        PopUpMenu_ST_GraphType()->onChange = nullptr;
    }
    windowOpened = false;
}

Database& StatisticsPage::db() const
{
    return *m_db;
}

// The order matches the pop-up's items and the kinds in graphKindOf: index 2 gives "Time Per Lap",
// while -1 or 4 give an empty string.
QString StatisticsPage::graphTypeName(int index)
{
    static const char* const names[] = {"Laps Versus Time", "Laps Versus Lag", "Time Per Lap", "Rank Versus Time"};
    return index >= 0 && index < int(std::size(names)) ? QString::fromLatin1(names[index]) : QString();
}

QString StatisticsPage::graphKindOf(const QString& graphType)
{
    // Kinds run parallel to the names in graphTypeName, so "time per lap" matches name 2 and gives
    // "Time_Per_Lap"; any text matching no name gives an empty string.
    static const char* const kinds[] = {"Time_Graph", "Lag_Graph", "Time_Per_Lap", "Rank_Time"};
    for (int i = 0; i < int(std::size(kinds)); ++i) {
        if (graphType.compare(graphTypeName(i), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(kinds[i]);
        }
    }
    return QString();
}

// For example, (2.5, 1.0) gives 1, (1.0, 2.5) gives -1 and (2.0, 2.0) gives 0.
int StatisticsPage::compareNumbers(double first, double second)
{
    // Equal numbers sort as equal: a list sorted with "less" on both sides has no order at all.
    if (first > second) {
        return 1;
    }
    return first < second ? -1 : 0;
}

// Stored races

void StatisticsPage::ShowAllEvents()
{
    // All three lists are emptied before the query's result is checked, so a failed query leaves
    // them empty with the error shown.
    Listbox& events = *ListBox_ST_Events();
    if (!m_db) {
        return;
    }
    QString error;
    const auto list = StoredResults::events(db(), &error);
    events.removeAllRows();
    ListBox_ST_Racers()->removeAllRows();
    emptyLapTable();
    if (!list) {
        GM_MsgBox(error);
        return;
    }
    QList<QTreeWidgetItem*> rows;
    rows.reserve(list->size());
    for (const StoredResults::Event& event : *list) {
        // The event id travels with the row, so two races of one name can be told apart later.
        auto* row = new QTreeWidgetItem(QStringList{event.name, event.dateAdded});
        row->setData(0, Qt::UserRole, event.eventId);
        rows.append(row);
    }
    events.addTopLevelItems(rows);
    // The dates are SQL date-time texts: sorted as texts, the newest race comes first. A
    // heading click sorts by another column until the next fill.
    events.sortRows(1, Qt::DescendingOrder);
    // No race stays selected after a fill, so the result list stays empty until the director picks
    // one.
    events.clearSelection();
}

QString StatisticsPage::selectedEventId() const
{
    const Listbox& events = *ListBox_ST_Events();
    const int row = events.listIndex();
    return row < 0 ? QString() : events.cellTag(row, 0).toString();
}

QString StatisticsPage::selectedRacerId() const
{
    const Listbox& racers = *ListBox_ST_Racers();
    const int row = racers.listIndex();
    return row < 0 ? QString() : racers.cellTag(row, 0).toString();
}

// When nothing is selected, this selects row 0, and that change of selection fills the result list
// as a side effect; with an empty list it only moves focus there.
QString StatisticsPage::WhatEventIsSelected()
{
    Listbox& events = *ListBox_ST_Events();
    if (events.listIndex() < 0) {
        if (events.rowCount() == 0) {
            events.setFocus();
            return QString();
        }
        events.setListIndex(0);
    }
    return events.cell(events.listIndex(), 0);
}

QString StatisticsPage::WhatRacerIsSelected()
{
    Listbox& racers = *ListBox_ST_Racers();
    if (racers.listIndex() < 0) {
        if (racers.rowCount() == 0) {
            racers.setFocus();
            return QString();
        }
        racers.setListIndex(0);
    }
    return racers.cell(racers.listIndex(), 0);
}

// The racer is remembered by row position before ShowRacerData empties the list. For example, row
// 3 is selected again if the refilled list still has four or more rows, and that selection fills
// the lap table.
void StatisticsPage::refreshStoredRaceResults()
{
    Listbox* events = ListBox_ST_Events();
    Listbox* racers = ListBox_ST_Racers();
    if (events->listIndex() < 0) {
        return;
    }
    const int racer = racers->listIndex();
    ShowRacerData(events->cell(events->listIndex(), 0));
    if (racer >= 0 && racer < racers->rowCount()) {
        racers->setListIndex(racer);
    }
}

void StatisticsPage::selectStoredRace(const QString& eventName)
{
    Listbox& events = *ListBox_ST_Events();
    int found = -1;
    // The loop runs to the end, so when several rows match, the last one is chosen.
    for (int row = 0; row < events.rowCount(); ++row) {
        if (events.cell(row, 0).compare(eventName, Qt::CaseInsensitive) == 0) {
            found = row;
        }
    }
    if (found < 0) {
        return;
    }
    if (events.listIndex() == found) {
        // Selecting the row again raises no change, so its racers are filled here.
        ShowRacerData(events.cell(found, 0));
        return;
    }
    // The change of selection shows the race's racers.
    events.setListIndex(found);
}

// Empties the result list and lap table first, so a failed lookup or an empty race leaves nothing
// stale behind.
void StatisticsPage::ShowRacerData(const QString& eventName)
{
    Listbox& racers = *ListBox_ST_Racers();
    racers.removeAllRows();
    // No racer is selected now, so the laps of none are shown.
    emptyLapTable();
    // The id of the selected row tells two races of one name apart; a name alone is looked up.
    QString eventId;
    Listbox& events = *ListBox_ST_Events();
    const int selected = events.listIndex();
    // The tag is used only when the selected row carries this very name; a name from elsewhere
    // goes through a database lookup, whose error is shown but does not stop the method.
    if (selected >= 0 && events.cell(selected, 0) == eventName) {
        eventId = events.cellTag(selected, 0).toString();
    } else {
        QString error;
        eventId = StoredResults::eventId(db(), eventName, &error);
        if (!error.isEmpty()) {
            GM_MsgBox(error);
        }
    }
    if (eventId.isEmpty()) {
        return;
    }
    // Errors are shown, but whatever rows came back are still listed and drawn.
    const StoredResults::EventResults results = StoredResults::eventResults(db(), m_preferences, eventId);
    showAll(results.errors);
    // The blocker lasts to the end of the method, so neither the row additions nor the final sort
    // raise a change of the racer selection.
    const QSignalBlocker quiet(&racers);
    for (const StoredResults::ResultRow& result : results.rows) {
        const int row = racers.addRow({result.name,
                                       result.rank,
                                       result.laps,
                                       result.finalTime,
                                       result.bestLap,
                                       result.average,
                                       result.lapsLeading});
        racers.setCellTag(row, 0, result.racerId);
    }
    UpdateStatisticsScreen(results.series);
    // By rank, in the direction the rank column was last given (a heading click turns it).
    racers.sortRows(1);
}

// Resetting m_shownLaps means a correction can never take a lap from a table that is no longer
// shown.
void StatisticsPage::emptyLapTable()
{
    ListBox_ST_IndividualRacerTable()->removeAllRows();
    m_shownLaps = StoredResults::RacerLaps();
}

// Runs on every change of the racer selection, including its loss, so the lap table always matches
// the selected racer.
void StatisticsPage::ShowIndividualRacerData()
{
    emptyLapTable();
    const QString racerId = selectedRacerId();
    const QString eventId = selectedEventId();
    if (racerId.isEmpty() || eventId.isEmpty()) {
        return;
    }
    Listbox& table = *ListBox_ST_IndividualRacerTable();
    // By the id kept with the row: two racers of one name, or of names that differ in letter
    // case, each show their own laps.
    m_shownLaps = StoredResults::racerLaps(db(), m_preferences, eventId, racerId);
    showAll(m_shownLaps.errors);
    const QString heading = StoredResults::lapValueHeading(m_graphTypeSelected);
    for (const StoredResults::LapRow& lap : m_shownLaps.laps) {
        const int row = table.addRow({m_shownLaps.name,
                                      StoredResults::plainNumber(lap.number),
                                      StoredResults::lapValueText(lap, m_graphTypeSelected)});
        // The racer's best lap is set bold in all three columns.
        if (lap.number == m_shownLaps.bestLap) {
            for (int column = 0; column < 3; ++column) {
                table.setCellBold(row, column, true);
            }
        }
    }
    // The third heading is replaced only when laps were found and the graph type has a heading;
    // otherwise the heading from before stays.
    if (!m_shownLaps.laps.isEmpty() && !heading.isEmpty()) {
        table.setHeadings({QStringLiteral("Racer Name"), QStringLiteral("Lap"), heading});
    }
    UpdateStatisticsScreen({m_shownLaps.series});
}

void StatisticsPage::AnimateStatisticScreen(const QVector<raceCarPtr>& activeRacers)
{
    // Returns before any work when the page is hidden or the preference is set, so a running race
    // pays nothing for the graph.
    if (m_preferences.readB(QStringLiteral("disableLiveGraphing")) || !isVisible()) {
        return;
    }
    const QString kind = graphKindOf(m_graphTypeSelected);
    if (kind.isEmpty()) {
        // Called inside a passing: a modal box there would run further passings in it.
        GM_MsgBoxLater(QStringLiteral("Graph type for animating live race not recognized."));
        return;
    }
    UpdateStatisticsScreen(racerStatistics(activeRacers, m_preferences.readS(QStringLiteral("editRacersColor"))));
}

// Both the stored-race graphs and the live graph are drawn here, in whichever graph type is
// selected.
void StatisticsPage::UpdateStatisticsScreen(const QVector<StatisticsSeries>& racers)
{
    const QString kind = graphKindOf(m_graphTypeSelected);
    if (kind.isEmpty()) {
        GM_MsgBox(QStringLiteral("Graph type for mainWindow not recognized."));
        return;
    }
    int index = 0;
    // Maps the kind back to its row. For example, "Rank Versus Time" gives kind "Rank_Time" and
    // index 3; when nothing matches, index 0 is used.
    for (int i = 0; i < 4; ++i) {
        if (kind == graphKindOf(graphTypeName(i))) {
            index = i;
        }
    }
    const Translations::GraphLabels labels = Translations::graphLabels(graphTypeName(index));
    // The text colour is taken from the live theme on a copy, so m_look keeps the look the window
    // set.
    StatisticsCanvasLook look = m_look;
    look.textColor = m_theme.statisticsScreenText;
    GM_AnimateStatisticsCanvas(
        racers, labels.title, labels.horizontal, labels.vertical, statisticsCanvas()->figure(), kind, look);
}

// The event list

void StatisticsPage::ListBox_ST_Events_Open(Listbox* control)
{
    control->setHeadings({Translations::t_racename(), Translations::t_date()});
    ShowAllEvents();
}

void StatisticsPage::ListBox_ST_Events_Change(Listbox* control)
{
    // A loss of selection leaves the result list as it is.
    if (control->listIndex() < 0) {
        return;
    }
    ShowRacerData(WhatEventIsSelected());
}

bool StatisticsPage::ListBox_ST_Events_CellBackgroundPaint(Listbox*, QPainter& g, int row, int)
{
    Listbox::paintEvenRow(g, row);
    return false;
}

// The result list

void StatisticsPage::ListBox_ST_Racers_Open(Listbox* control)
{
    control->setHeadings({Translations::t_name(),
                          Translations::t_rank(),
                          Translations::t_laps(),
                          Translations::t_finaltime(),
                          Translations::t_bestlap(),
                          Translations::t_average(),
                          Translations::t_lapsleading()});
}

void StatisticsPage::ListBox_ST_Racers_Change(Listbox*)
{
    // Also when the selection goes: the lap table shows the selected racer's laps or none.
    ShowIndividualRacerData();
}

// Every column is handled here, so the method always returns true.
bool StatisticsPage::ListBox_ST_Racers_CompareRows(Listbox* control, int row1, int row2, int column, int& result)
{
    const QString first = control->cell(row1, column);
    const QString second = control->cell(row2, column);
    if (column == kNameColumn) {
        // Names sort as text, letter case aside, then exactly, so the order is total.
        result = QString::compare(first, second, Qt::CaseInsensitive);
        if (result == 0) {
            result = QString::compare(first, second);
        }
        return true;
    }
    // Empty cells (a racer without laps) come first, each equal to the other.
    if (first.isEmpty() || second.isEmpty()) {
        result = first.isEmpty() && second.isEmpty() ? 0 : (first.isEmpty() ? -1 : 1);
        return true;
    }
    if (column == kFinalTimeColumn) {
        // Times are compared in seconds; text that raceTimeSeconds cannot read counts as 0.
        result = compareNumbers(StoredResults::raceTimeSeconds(first).value_or(0.0),
                                StoredResults::raceTimeSeconds(second).value_or(0.0));
        return true;
    }
    // Best laps read "lap/time": the time decides.
    result = compareNumbers(lastNumberOf(first), lastNumberOf(second));
    return true;
}

bool StatisticsPage::ListBox_ST_Racers_CellBackgroundPaint(Listbox*, QPainter& g, int row, int)
{
    Listbox::paintEvenRow(g, row);
    return false;
}

// The lap table

void StatisticsPage::ListBox_ST_IndividualRacerTable_Open(Listbox* control)
{
    control->setHeadings({Translations::t_racername(), Translations::t_lap(), Translations::t_time()});
}

bool StatisticsPage::ListBox_ST_IndividualRacerTable_CompareRows(
    Listbox* control, int row1, int row2, int column, int& result)
{
    if (column == kNameColumn) {
        // Names are compared exactly, letter case included; the other columns are read as numbers,
        // where text that is no number counts as 0.
        result = QString::compare(control->cell(row1, column), control->cell(row2, column));
        return true;
    }
    result = compareNumbers(control->cell(row1, column).toDouble(), control->cell(row2, column).toDouble());
    return true;
}

bool StatisticsPage::ListBox_ST_IndividualRacerTable_CellBackgroundPaint(Listbox*, QPainter& g, int row, int)
{
    Listbox::paintEvenRow(g, row);
    return false;
}

// The graph

void StatisticsPage::PopUpMenu_ST_GraphType_Open(PopupMenu* control)
{
    // Clearing first keeps a second opening from adding the items twice. Row 0 matches the default
    // of m_graphTypeSelected, which is graphTypeName(0).
    control->clear();
    control->addItems({Translations::t_lapsversustime(),
                       Translations::t_lapsversuslag(),
                       Translations::t_timeperlap(),
                       Translations::t_rankversustime()});
    control->setListIndex(0);
}

void StatisticsPage::PopUpMenu_ST_GraphType_Change(PopupMenu* control)
{
    // Changes are ignored before the page counts as opened and after its destruction has begun.
    if (!windowOpened) {
        return;
    }
    const QString name = graphTypeName(control->listIndex());
    // A row outside 0..3 keeps the graph type from before, but the selected race is still redrawn;
    // WhatEventIsSelected may select the first race to do so.
    if (!name.isEmpty()) {
        m_graphTypeSelected = name;
    }
    ShowRacerData(WhatEventIsSelected());
}

bool StatisticsPage::statisticsCanvas_MouseOverTrace(
    FigureCanvas* control, Graph& graph, Trace& trace, int x, int y, double xValue, double yValue)
{
    return emphasiseHoveredTrace(control->figure(), graph, trace, x, y, xValue, yValue);
}

void StatisticsPage::statisticsCanvas_Open(FigureCanvas*) {}

// Reports, the results file and e-mail

void StatisticsPage::BevelButton_ST_ExportTVNAOLPS_Action(PushButton*)
{
    const QString eventName = WhatEventIsSelected();
    if (eventName.isEmpty()) {
        return;
    }
    // The export's messages are shown one after another.
    showAll(exportResultsFileWithDialog(db(), m_preferences, eventName).messages);
}

void StatisticsPage::BevelButton_ST_ViewReport_Action(PushButton*)
{
    const QString eventName = WhatEventIsSelected();
    if (eventName.isEmpty()) {
        return;
    }
    const Listbox& racers = *ListBox_ST_Racers();
    QVector<ResultListRow> rows;
    for (int r = 0; r < racers.rowCount(); ++r) {
        // Rows go to the report in the order the list shows them, each with the racer id from its
        // tag.
        rows.append({racers.cellTag(r, 0).toString(),
                     racers.cell(r, 0),
                     racers.cell(r, 1),
                     racers.cell(r, 2),
                     racers.cell(r, 3),
                     racers.cell(r, 4),
                     racers.cell(r, 5),
                     racers.cell(r, 6)});
    }
    const ReportFilesResult report = viewReport(db(), m_preferences, eventName, rows);
    showAll(reportMessagesToShow(report));
}

void StatisticsPage::BevelButton_ST_EmailReport_Action(PushButton*)
{
    const QString eventName = WhatEventIsSelected();
    if (eventName.isEmpty()) {
        return;
    }
    // A plain request (not a correction) that is forced and marked as changed.
    emailResults(eventName, false, true, true);
}

void StatisticsPage::emailResults(const QString& eventName, bool correction, bool force, bool dataChanged)
{
    // Without a mail queue, no e-mail is queued and no message is shown.
    if (!m_mailQueue) {
        return;
    }
    ResultsMailRequest request;
    request.eventName = eventName;
    request.correction = correction;
    request.force = force;
    request.dataChanged = dataChanged;
    showAll(emailRaceResults(db(), m_preferences, *m_mailQueue, request).messages);
}

// Corrections

void StatisticsPage::BevelButton_ST_DeleteEvent_Action(PushButton*)
{
    const QString eventName = WhatEventIsSelected();
    if (eventName.isEmpty()) {
        return;
    }
    // The race is deleted by the id of the selected row, not by its name. The event list is
    // refilled even when the delete fails.
    if (!GM_Question(Translations::deleteEventQuestion(eventName), QuestionDefault::Yes, QuestionIcon::Question)) {
        return;
    }
    QString message;
    if (!StoredResults::deleteEvent(db(), selectedEventId(), &message)) {
        GM_MsgBox(message);
    }
    ShowAllEvents();
}

void StatisticsPage::BevelButton_ST_DeleteRacer_Action(PushButton*)
{
    // WhatEventIsSelected may select the first race, which refills the result list and drops any
    // racer selection before selectedRacerId is read.
    const QString eventName = WhatEventIsSelected();
    const QString eventId = selectedEventId();
    QString error;
    const std::optional<QStringList> ids = StoredResults::racerIds(db(), eventId, &error);
    if (!ids) {
        GM_MsgBox(error);
        return;
    }
    if (ids->isEmpty()) {
        GM_MsgBox(QStringLiteral("Unable to get racer info to proceed with delete"));
        return;
    }
    // The last racer of a race cannot be deleted.
    if (ids->size() == 1) {
        GM_MsgBox(Translations::t_lastracerinrace());
        return;
    }
    // Results are never deleted for a racer the director did not pick.
    const QString racerId = selectedRacerId();
    if (racerId.isEmpty()) {
        GM_MsgBox(Translations::t_youmustselectracertodelete());
        return;
    }
    QString nameError;
    const QString name = StoredResults::racerName(db(), racerId, &nameError);
    // A failed name lookup is reported, but the director is still asked, with whatever name came
    // back.
    if (!nameError.isEmpty()) {
        GM_MsgBox(nameError);
    }
    if (!GM_Question(Translations::deleteRacerResultsQuestion(name), QuestionDefault::Yes, QuestionIcon::Question)) {
        return;
    }
    QString deleteError;
    const bool changed = StoredResults::deleteRacerResults(db(), m_preferences, eventId, racerId, &deleteError);
    if (!deleteError.isEmpty()) {
        GM_MsgBox(deleteError);
    }
    // The result list is refilled whatever the delete did. The e-mail then goes out as a
    // correction and reports whether anything changed.
    ShowRacerData(WhatEventIsSelected());
    emailResults(eventName, true, false, changed);
}

void StatisticsPage::PushButton_ST_Merge_Action(PushButton*)
{
    correctLap(true);
}

void StatisticsPage::PushButton_ST_Split_Action(PushButton*)
{
    correctLap(false);
}

// Merge and split differ only in their question and in which correction runs. The lap number comes
// from column 1, and m_shownLaps turns it into the position the correction takes.
void StatisticsPage::correctLap(bool merge)
{
    Listbox& table = *ListBox_ST_IndividualRacerTable();
    const int row = table.listIndex();
    if (row < 0) {
        GM_MsgBox(Translations::t_pleaseselectlapchange());
        return;
    }
    // The lap is the number shown in the row, so a re-sorted table still names the right lap.
    const int lapNumber = table.cell(row, 1).toInt();
    const QString eventName = WhatEventIsSelected();
    const QString eventId = selectedEventId();
    const QString racerId = selectedRacerId();
    if (eventId.isEmpty() || racerId.isEmpty()) {
        // Without a racer there is no lap to change.
        GM_MsgBox(Translations::t_pleaseselectlapchange());
        return;
    }
    if (!GM_Question(merge ? Translations::mergeLapQuestion() : Translations::splitLapQuestion(),
                     QuestionDefault::Yes,
                     QuestionIcon::Question)) {
        return;
    }
    // m_shownLaps still holds the laps shown when the row was picked, because nothing refills it
    // between the selection and here.
    const int position = StoredResults::lapPosition(m_shownLaps.laps, lapNumber);
    StoredRaceCorrections corrections(db(), m_preferences);
    const bool changed = merge ? corrections.MergeRacerLap(eventId, racerId, position)
                               : corrections.SplitRacerLap(eventId, racerId, position);
    // Refilling empties the racer selection, so selectRacer comes last and picks the same racer by
    // id; that change refills the lap table with the corrected laps.
    ShowRacerData(WhatEventIsSelected());
    emailResults(eventName, true, false, changed);
    selectRacer(racerId);
}

// Selects the first row whose tag equals the id; with no match, the selection stays as it is.
void StatisticsPage::selectRacer(const QString& racerId)
{
    Listbox& racers = *ListBox_ST_Racers();
    for (int r = 0; r < racers.rowCount(); ++r) {
        if (racers.cellTag(r, 0).toString() == racerId) {
            racers.setListIndex(r);
            return;
        }
    }
}

void StatisticsPage::BevelButton_ST_ReassignRacer_Action(PushButton*)
{
    Listbox& events = *ListBox_ST_Events();
    Listbox& racers = *ListBox_ST_Racers();
    if (events.listIndex() < 0) {
        GM_MsgBox(Translations::t_pleaseselecteventandracertoreassign());
        return;
    }
    if (racers.listIndex() < 0) {
        GM_MsgBox(Translations::t_pleaseselectracertoreassign());
        return;
    }
    // The window is parented to the top-level window rather than the page. The QPointer lets its
    // callback notice when the page has already been destroyed.
    auto* reassign = new reassignRacerWindow(db(), m_preferences, window());
    reassign->onReassigned = [page = QPointer<StatisticsPage>(this)](const QString& eventName) {
        if (page) {
            page->ShowRacerData(eventName);
        }
    };
    reassign->Constructor(selectedEventId(),
                          events.cell(events.listIndex(), 0),
                          selectedRacerId(),
                          racers.cell(racers.listIndex(), 0),
                          racerListColumnWidths ? racerListColumnWidths() : QString());
    reassign->show();
}

void StatisticsPage::PushButton_ST_Merge_Open(PushButton* control)
{
    shrinkLongCaption(*control);
}

void StatisticsPage::PushButton_ST_Split_Open(PushButton* control)
{
    shrinkLongCaption(*control);
}

// Theme

void StatisticsPage::applyTheme(const theme& applied)
{
    // Only the graph-type caption is coloured here; the graph takes its text colour from the live
    // theme on its next drawing.
    GraphTypeText()->setTextColor(applied.statisticsScreenText);
    // The graph draws its texts in the same colour.
    update();
}

// Race

void StatisticsPage::lockForRace(bool locked)
{
    // The graph-type pop-up and the figure are not in this list, so they stay usable during a
    // race.
    for (QWidget* control : std::initializer_list<QWidget*>{PushButton_ST_Merge(),
                                                            PushButton_ST_Split(),
                                                            BevelButton_ST_ExportTVNAOLPS(),
                                                            BevelButton_ST_ViewReport(),
                                                            BevelButton_ST_EmailReport(),
                                                            BevelButton_ST_DeleteEvent(),
                                                            BevelButton_ST_DeleteRacer(),
                                                            BevelButton_ST_ReassignRacer(),
                                                            ListBox_ST_Events(),
                                                            ListBox_ST_Racers(),
                                                            ListBox_ST_IndividualRacerTable()}) {
        control->setEnabled(!locked);
    }
}
