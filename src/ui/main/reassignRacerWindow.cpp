/*
 * Builds the reassign window by hand: a prompt label over an eleven-column racer list, with OK at
 * the bottom left and Cancel at the bottom right. After construction the caller must call
 * Constructor, which takes the race and racer, sizes the columns, writes the prompt and fills the
 * list from racer_table; it does not show the window. OK passes the source racer, the chosen row's
 * racer id and the race to StoredRaceCorrections, then calls onReassigned and closes. A failed
 * move keeps the window open; an empty racer or race id closes it. Closing deletes the window.
 */
#include "ui/main/reassignRacerWindow.h"

#include <QPainter>

#include "core/Database.h"
#include "core/Notifier.h"
#include "prefs/Preferences.h"
#include "race/StoredRaceCorrections.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"
#include "ui/widgets/ControlBuilder.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/Listbox.h"
#include "ui/widgets/PushButton.h"

namespace {

// Ten text columns from racer_id to email, then the enabled tick box as the eleventh column, at
// index 10.
constexpr int kColumns = 11;
constexpr int kReassignEnabledColumn = 10;

} // namespace

reassignRacerWindow::reassignRacerWindow(Database& db, Preferences& prefs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_db(db)
    , m_prefs(prefs)
{
    setObjectName(QStringLiteral("reassignRacerWindow"));
    // Closing deletes the window, so nothing may use it after close() returns.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Translations::t_racers());
    setMinimumSize(kDesignedSize);
    resize(kDesignedSize);

    m_list = new Listbox(this);
    m_list->setObjectName(QStringLiteral("RacerListBox"));
    m_list->setGeometry(20, 46, 694, 500);
    m_list->setVerticalGrid(1);
    m_list->setHorizontalGrid(0);
    m_list->setColumnsResizable(true);
    m_list->setSelectionRequired(true);
    m_list->onCellBackgroundPaint = [this](QPainter& g, int row, int column) {
        return RacerListBox_CellBackgroundPaint(g, row, column);
    };

    m_overview = new Label(this);
    m_overview->setObjectName(QStringLiteral("Label_Overview"));
    m_overview->setGeometry(20, 14, 694, 20);
    m_overview->setTextColor(Qt::black);
    m_overview->setCaption(Translations::t_pleaseselectracertoreassignto());
    // A long race or racer name makes the prompt smaller, not cut.
    ControlBuilder::enableTextFit(*m_overview);

    m_ok = new PushButton(this);
    m_ok->setObjectName(QStringLiteral("PushButton_OK"));
    m_ok->setText(Translations::t_ok());
    m_ok->setAutoDefault(false);
    m_ok->onAction = [this] { PushButton_OK_Action(); };

    m_cancel = new PushButton(this);
    m_cancel->setObjectName(QStringLiteral("PushButton_Cancel"));
    m_cancel->setText(Translations::t_cancel());
    m_cancel->setAutoDefault(false);
    m_cancel->onAction = [this] { PushButton_Cancel_Action(); };

    setTabOrder(m_list, m_ok);
    setTabOrder(m_ok, m_cancel);
    RacerListBox_Open();
}

void reassignRacerWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The list grows with the window; OK keeps to the bottom left, Cancel to the bottom right.
    const int growX = width() - kDesignedSize.width();
    const int growY = height() - kDesignedSize.height();
    // Example: a window 834 by 692 grows 100 each way. The list becomes 794 by 600, OK moves to y
    // 658 and Cancel moves to (734, 658).
    m_list->setGeometry(20, 46, 694 + growX, 500 + growY);
    m_ok->setGeometry(20, 558 + growY, 80, 20);
    m_cancel->setGeometry(634 + growX, 558 + growY, 80, 20);
}

QString reassignRacerWindow::ownColumnWidths(const QString& racerListWidths)
{
    // Example: a text of twelve entries loses its entry at index 10, the racer list's colour
    // width, so its last entry moves to index 10, the tick-box column. A text of eleven entries,
    // the default's length, passes through unchanged.
    QStringList entries = racerListWidths.split(QLatin1Char(','));
    if (entries.size() == kColumns + 1) {
        // The racer list's colour column (second last) has no counterpart here.
        entries.removeAt(kColumns - 1);
    }
    return entries.join(QLatin1Char(','));
}

void reassignRacerWindow::Constructor(const QString& eventId,
                                      const QString& eventName,
                                      const QString& racerId,
                                      const QString& racerName,
                                      const QString& columnWidths)
{
    event_id = eventId;
    event_name = eventName;
    racer_id = racerId;
    racer_name = racerName;
    m_list->setColumnWidths(
        ownColumnWidths(columnWidths.isEmpty() ? QStringLiteral("0,1.5*,*,*,*,*,*,1.5*,64,*,54") : columnWidths));
    showOverview(Translations::reassignOverview(racer_name, event_name));
    m_list->setColumnCheckable(kReassignEnabledColumn, true);
    PopulateRacerListBox();
    // The rows are sorted by name (column 1), ascending, and only when any came back.
    if (m_list->rowCount() > 0) {
        m_list->sortRows(1, Qt::AscendingOrder);
    }
}

void reassignRacerWindow::showOverview(const QString& text)
{
    m_overview->setWordWrap(false);
    m_overview->setCaption(text);
    // An empty result from wholeTextIfCut means the one-line caption shows whole.
    if (ControlBuilder::wholeTextIfCut(*m_overview).isEmpty()) {
        return;
    }
    // Too long for one line even in the smallest font: two lines in the label's own room, and
    // beyond that the whole text as its tooltip.
    m_overview->setWordWrap(true);
    ControlBuilder::fitText(*m_overview);
}

void reassignRacerWindow::RacerListBox_Open()
{
    m_list->setHeadings(Translations::racerListHeadings(false));
}

bool reassignRacerWindow::RacerListBox_CellBackgroundPaint(QPainter& g, int row, int)
{
    Listbox::paintEvenRow(g, row);
    return false;
}

void reassignRacerWindow::PopulateRacerListBox()
{
    // Lists only visible racers (hidden == 0) that have no summary_table row for this race. A
    // racer that already has results there therefore cannot be chosen, and neither can the racer
    // whose results move. event_id is bound to the query, not spliced into its text.
    const auto rows = m_db.sqlSelect(QStringLiteral("SELECT * FROM racer_table WHERE hidden == 0 AND racer_id NOT IN "
                                                    "(SELECT racer_id FROM summary_table WHERE event_id == ?)"),
                                     {event_id});
    // On a query error, or when no record set comes back, a message is shown and the list keeps
    // the rows it had.
    if (m_db.error()) {
        GM_MsgBox(QStringLiteral("Error in PopulateRacerListBox(): ") + m_db.errorMessage());
        return;
    }
    if (!rows) {
        GM_MsgBox(QStringLiteral("No RecordSet Returned, so no Racers Found."));
        return;
    }
    m_list->removeAllRows();
    static const char* const columns[] = {
        "racer_id", "name", "class", "chassis", "make", "model", "motor", "uid", "crystal", "email"};
    for (; !rows->eof(); rows->moveNext()) {
        QStringList cells;
        for (const char* column : columns) {
            cells.append(rows->field(QLatin1String(column)).stringValue());
        }
        const int row = m_list->addRow(cells);
        m_list->setCellCheck(row, kReassignEnabledColumn, rows->field(QStringLiteral("enabled")).booleanValue());
    }
}

void reassignRacerWindow::PushButton_OK_Action()
{
    reassignRacer();
}

void reassignRacerWindow::PushButton_Cancel_Action()
{
    close();
}

void reassignRacerWindow::reassignRacer()
{
    // listIndex is below zero when no row is selected; the window then stays open for a choice.
    const int row = m_list->listIndex();
    if (row < 0) {
        GM_MsgBox(Translations::t_pleaseselectracertoreassignto());
        return;
    }
    if (racer_id.isEmpty() || event_id.isEmpty()) {
        GM_MsgBox(QStringLiteral("Invalid racer id or event id"));
        close();
        return;
    }
    // Column 0 of the chosen row holds the target racer's id, and the results of racer_id in
    // event_id move to that racer. On failure a message is shown and the window stays open, so
    // another racer can be tried.
    StoredRaceCorrections corrections(m_db, m_prefs);
    if (!corrections.ReassignRacerResults(racer_id, m_list->cell(row, 0), event_id)) {
        GM_MsgBox(QStringLiteral("Failed to reassign the racer results"));
        return;
    }
    // onReassigned may be unset. It runs before the notice and before close(), which deletes the
    // window.
    if (onReassigned) {
        onReassigned(event_name);
    }
    GM_TimedNotice(Translations::t_updated(), 1);
    close();
}
