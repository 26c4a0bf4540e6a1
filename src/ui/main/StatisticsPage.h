#pragma once

#include <QString>

#include "ui/main/FigureCanvas.h"
#include "ui/main/WindowPage.h"

class Graph;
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
    StatisticsPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);

    /// Background of the even rows of the three lists.
    static inline const QColor kEvenRowColor = QColor(0xED, 0xF3, 0xFE);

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

private:
    /// Shades the even rows of a list.
    static void paintEvenRow(QPainter& g, int row);

    QString m_graphTypeSelected = graphTypeName(0);

#define BRENMOOR_CONTROLS "ui/main/StatisticsPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
