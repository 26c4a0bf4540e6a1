#include "ui/main/StatisticsPage.h"

#include <QPainter>

#include "charts/StatisticsGraph.h"
#include "texts/Translations.h"
#include "themes/theme.h"

#define BRENMOOR_CONTROLS "ui/main/StatisticsPage.def"
#define BRENMOOR_CONTROL_OWNER StatisticsPage
#include "ui/widgets/ControlDefinitions.inc"

namespace {

/// A caption longer than this is drawn at 11 pixels on the merge and split buttons.
constexpr qsizetype kLongestFullSizeCaption = 11;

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
    return text.section(QLatin1Char('/'), -1).trimmed().toDouble();
}

} // namespace

StatisticsPage::StatisticsPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}

QString StatisticsPage::graphTypeName(int index)
{
    static const char* const names[] = {"Laps Versus Time", "Laps Versus Lag", "Time Per Lap", "Rank Versus Time"};
    return index >= 0 && index < int(std::size(names)) ? QString::fromLatin1(names[index]) : QString();
}

int StatisticsPage::compareNumbers(double first, double second)
{
    // Equal numbers sort as equal: a list sorted with "less" on both sides has no order at all.
    if (first > second) {
        return 1;
    }
    return first < second ? -1 : 0;
}

void StatisticsPage::paintEvenRow(QPainter& g, int row)
{
    // The painter is clipped to the cell.
    if (row % 2 == 0) {
        g.fillRect(g.clipBoundingRect(), kEvenRowColor);
    }
}

// The event list

void StatisticsPage::ListBox_ST_Events_Open(Listbox* control)
{
    control->setHeadings({Translations::t_racename(), Translations::t_date()});
}

void StatisticsPage::ListBox_ST_Events_Change(Listbox*)
{
    // Showing the selected race belongs to the statistics of stored races.
}

bool StatisticsPage::ListBox_ST_Events_CellBackgroundPaint(Listbox*, QPainter& g, int row, int)
{
    paintEvenRow(g, row);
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
    // Showing the selected racer's laps belongs to the statistics of stored races.
}

bool StatisticsPage::ListBox_ST_Racers_CompareRows(Listbox* control, int row1, int row2, int column, int& result)
{
    // Best laps read "lap/time": the time decides.
    const QString first = control->cell(row1, column);
    const QString second = control->cell(row2, column);
    if (first.isEmpty() || second.isEmpty()) {
        return false;
    }
    result = compareNumbers(lastNumberOf(first), lastNumberOf(second));
    return true;
}

bool StatisticsPage::ListBox_ST_Racers_CellBackgroundPaint(Listbox*, QPainter& g, int row, int)
{
    paintEvenRow(g, row);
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
    result = compareNumbers(control->cell(row1, column).toDouble(), control->cell(row2, column).toDouble());
    return true;
}

bool StatisticsPage::ListBox_ST_IndividualRacerTable_CellBackgroundPaint(Listbox*, QPainter& g, int row, int)
{
    paintEvenRow(g, row);
    return false;
}

// The graph

void StatisticsPage::PopUpMenu_ST_GraphType_Open(PopupMenu* control)
{
    control->clear();
    control->addItems({Translations::t_lapsversustime(),
                       Translations::t_lapsversuslag(),
                       Translations::t_timeperlap(),
                       Translations::t_rankversustime()});
    control->setListIndex(0);
}

void StatisticsPage::PopUpMenu_ST_GraphType_Change(PopupMenu* control)
{
    if (!windowOpened) {
        return;
    }
    const QString name = graphTypeName(control->listIndex());
    if (!name.isEmpty()) {
        m_graphTypeSelected = name;
    }
    // Drawing the selected race again belongs to the statistics of stored races.
}

bool StatisticsPage::statisticsCanvas_MouseOverTrace(
    FigureCanvas* control, Graph& graph, Trace& trace, int x, int y, double xValue, double yValue)
{
    return emphasiseHoveredTrace(control->figure(), graph, trace, x, y, xValue, yValue);
}

void StatisticsPage::statisticsCanvas_Open(FigureCanvas*) {}

// The buttons. What they do to stored races (files, reports, e-mail, deletions, merges) belongs
// to the statistics of stored races.

void StatisticsPage::BevelButton_ST_ExportTVNAOLPS_Action(PushButton*) {}

void StatisticsPage::BevelButton_ST_ViewReport_Action(PushButton*) {}

void StatisticsPage::BevelButton_ST_DeleteEvent_Action(PushButton*) {}

void StatisticsPage::BevelButton_ST_DeleteRacer_Action(PushButton*) {}

void StatisticsPage::BevelButton_ST_EmailReport_Action(PushButton*) {}

void StatisticsPage::BevelButton_ST_ReassignRacer_Action(PushButton*) {}

void StatisticsPage::PushButton_ST_Merge_Action(PushButton*) {}

void StatisticsPage::PushButton_ST_Split_Action(PushButton*) {}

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
    GraphTypeText()->setTextColor(applied.statisticsScreenText);
    // The graph draws its texts in the same colour.
    update();
}
