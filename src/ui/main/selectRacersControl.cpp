/*
 * Fills and paints the racer picker's list, whose controls come from selectRacersControl.def
 * through the control include files. initialize must bind a database before PopulateRacerListBox
 * reads the rows through readRacerPickerRows. rowsSelected then reads the selection back as (id,
 * name) pairs. The paint handlers stripe the even rows and, under the colour preference, turn the
 * colour column into swatches.
 */
#include "ui/main/selectRacersControl.h"

#include <QPainter>

#include "core/Conversions.h"
#include "events/RacerPickerRows.h"
#include "prefs/Preferences.h"

#define BRENMOOR_CONTROLS "ui/main/selectRacersControl.def"
#define BRENMOOR_CONTROL_OWNER selectRacersControl
#include "ui/widgets/ControlDefinitions.inc"

namespace {

// After the ten columns from racer_id to email, column 10 holds the colour text and column 11 the
// enabled tick.
constexpr int kPickerColorColumn = 10;
constexpr int kPickerEnabledColumn = 11;

} // namespace

selectRacersControl::selectRacersControl(QWidget* parent)
    : Container(parent)
{
    setDesignedSize(QSize(768, 400));
    buildControls(QPoint(0, 0));
    RacerListBox()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    runOpenHandlers();
}

void selectRacersControl::PopulateRacerListBox()
{
    // Without a database, or when the read fails, the list is left as it is.
    if (!db) {
        return;
    }
    const std::optional<QList<RacerPickerRow>> rows = readRacerPickerRows(*db);
    if (!rows) {
        return;
    }
    Listbox& list = *RacerListBox();
    list.removeAllRows();
    for (const RacerPickerRow& r : *rows) {
        const int row = list.addRow(
            {r.racerId, r.name, r.className, r.chassis, r.make, r.model, r.motor, r.uid, r.crystal, r.email, r.color});
        list.setCellCheck(row, kPickerEnabledColumn, r.enabled);
    }
    // No row starts selected, so OK without a choice returns no racers.
    list.clearSelection();
}

EventItemList selectRacersControl::rowsSelected() const
{
    EventItemList chosen;
    const Listbox& list = *RacerListBox();
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.topLevelItem(row)->isSelected()) {
            chosen.append({list.cell(row, 0), list.cell(row, 1)});
        }
    }
    return chosen;
}

void selectRacersControl::RacerListBox_CellAction(Listbox* control, int row, int column)
{
    // Ticking a box only selects its row; nothing is stored.
    if (column == kPickerEnabledColumn) {
        control->setListIndex(row);
    }
}

bool selectRacersControl::showsSwatch(int row, int column) const
{
    // A swatch needs the colour column, bound preferences, a row inside the list, a non-empty
    // colour text and editRacersColor equal to "*".
    return column == kPickerColorColumn && pref && row < RacerListBox()->rowCount() &&
           !RacerListBox()->cell(row, column).isEmpty() && pref->readS(QStringLiteral("editRacersColor")) == "*";
}

bool selectRacersControl::RacerListBox_CellBackgroundPaint(Listbox*, QPainter& g, int row, int column)
{
    // The clip rectangle's size, placed at the origin, stands for the cell. The swatch fill paints
    // over the stripe.
    const QRect cell(QPoint(0, 0), g.clipBoundingRect().size().toSize());
    if (row % 2 == 0) {
        g.fillRect(cell, QColor(237, 243, 254));
    }
    if (showsSwatch(row, column)) {
        g.fillRect(cell, GM_StringToColor(RacerListBox()->cell(row, column)));
    }
    return false;
}

bool selectRacersControl::RacerListBox_CellTextPaint(Listbox*, QPainter& g, int row, int column, int, int)
{
    if (showsSwatch(row, column)) {
        // The text is drawn in the swatch's own colour, so it does not stand out from it.
        g.setPen(GM_StringToColor(RacerListBox()->cell(row, column)));
    }
    return false;
}
