/*
 * Shows the loaded event as a tree that fills itself only when a folder is opened, and turns the
 * selected row into button actions on the event manager. Each row carries five text cells (name,
 * kind code, id, parent kind code, parent id). fillChildren reads the kind code to choose which
 * manager list to fetch, and setEMListBoxButtons reads it to choose the buttons. When a folder
 * opens or closes, followFolderLater handles it one event-loop turn later by fetching or dropping
 * its children. setItemInfo copies the selected row's cells into the public fields that runAction
 * reads, and every change of rows ends in fitNameColumn.
 */
#include "ui/main/eventControlTree.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>
#include <algorithm>

#include "core/Notifier.h"
#include "core/SameText.h"
#include "prefs/Preferences.h"

// Selects the control table and owner class that the definitions include below is built for.
#define BRENMOOR_CONTROLS "ui/main/eventControlTree.def"
#define BRENMOOR_CONTROL_OWNER eventControlTree
#include "ui/widgets/ControlDefinitions.inc"

namespace {

/// Row kind codes of the tree's rows (its own, not the manager's item types).
const QString kClassRow = QStringLiteral("1");
const QString kRacerFolderRow = QStringLiteral("2");
const QString kHeatsFolderRow = QStringLiteral("3");
const QString kMainsFolderRow = QStringLiteral("4");
const QString kClassRacerRow = QStringLiteral("5");
const QString kHeatRow = QStringLiteral("6");
const QString kMainRow = QStringLiteral("7");
const QString kHeatRacerRow = QStringLiteral("8");
const QString kMainRacerRow = QStringLiteral("9");
// Codes are compared as whole strings, so "1" and "10" never match each other.
const QString kRoundRow = QStringLiteral("10");

// Fill of every other visible row, painted by emListbox_CellBackgroundPaint.
const QColor kStripe(237, 243, 254);
/// Room for the text's margins in the names column, and the least each other column keeps.
constexpr int kNameMargin = 12;
// fitNameColumn holds back four of these, one per column after the names, so a 600-pixel viewport
// leaves the names at most 600 - 96 = 504.
constexpr int kBookkeepingWidth = 24;

// Folder kinds are the class row, the three fixed folders, heats, mains and rounds; the three
// racer kinds are leaves with no children.
bool isFolderCode(const QString& code)
{
    return code == kClassRow || code == kRacerFolderRow || code == kHeatsFolderRow || code == kMainsFolderRow ||
           code == kHeatRow || code == kMainRow || code == kRoundRow;
}

// Builds a row from its five cells, and the kind code in cell 1 decides whether it gets an expand
// arrow; the caller takes the row into the tree.
QTreeWidgetItem* makeRow(const QStringList& cells)
{
    auto* row = new QTreeWidgetItem(cells);
    // value(1) gives an empty string when fewer than two cells are passed, so such a row is never
    // a folder.
    if (isFolderCode(cells.value(1))) {
        // Children are fetched when the folder opens, so it shows as openable while it has none.
        row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    return row;
}

/// The leading decimal number of a text, 0 when there is none.
int leadingDigits(const QString& text)
{
    // Only the leading digits count: "12a" gives 12, while "a12" and "" give 0 because toInt of an
    // empty text returns 0.
    int end = 0;
    while (end < text.size() && text[end].isDigit()) {
        ++end;
    }
    return text.left(end).toInt();
}

} // namespace

// Sets the designed list up as an expandable, pixel-scrolled tree and watches its viewport for
// resizes; the open handlers run last, once the list is configured.
eventControlTree::eventControlTree(QWidget* parent)
    : Container(parent)
{
    setDesignedSize(QSize(600, 400));
    buildControls(QPoint(0, 0));
    Listbox& list = *emListbox();
    list.setRootIsDecorated(true);
    list.setItemsExpandable(true);
    list.setExpandsOnDoubleClick(true);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Kept so the event filter can recognise the viewport by its address alone.
    m_listViewport = list.viewport();
    m_listViewport->installEventFilter(this);
    // A closed folder forgets its children; opening it again fetches them anew.
    connect(&list, &QTreeWidget::itemExpanded, this, &eventControlTree::followFolderLater);
    connect(&list, &QTreeWidget::itemCollapsed, this, &eventControlTree::followFolderLater);
    runOpenHandlers();
}

// Passes every event on unchanged; viewport resizes only trigger a refit of the names column
// first.
bool eventControlTree::eventFilter(QObject* watched, QEvent* event)
{
    // The list's own width follows the container later than the container's resize.
    if (event->type() == QEvent::Resize && watched == m_listViewport) {
        fitNameColumn();
    }
    return Container::eventFilter(watched, event);
}

// The first selected row, or null when none is selected; only the first row is used here.
QTreeWidgetItem* eventControlTree::selectedRow() const
{
    const QList<QTreeWidgetItem*> rows = emListbox()->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

// Gives an empty string when nothing is selected, which setEMListBoxButtons treats as the
// class-level set and setItemInfo turns into "0".
QString eventControlTree::selectedCell(int column) const
{
    const QTreeWidgetItem* row = selectedRow();
    return row ? row->text(column) : QString();
}

// The list

void eventControlTree::emListbox_Open(Listbox*)
{
    // Shows the class-level buttons whatever is selected.
    setEMListBoxButtons(kClassRow);
    setItemInfo();
}

void eventControlTree::emListbox_Change(Listbox*)
{
    // Each selection change re-derives both the buttons and the item fields from the new row.
    setEMListBoxButtons(selectedCell(1));
    setItemInfo();
}

// Stripes every other row as seen on screen. The painter's vertical translation is the row's top
// in viewport pixels, the scroll offset is added back, and dividing by the row height gives an
// absolute row index.
bool eventControlTree::emListbox_CellBackgroundPaint(Listbox* control, QPainter& g, int, int)
{
    // The hook's row counts within the parent; the stripes follow the rows as shown.
    const int rowHeight = control->fontMetrics().height();
    // Probes one pixel inside the row being painted to learn its real height; the font height is
    // only the fallback when no item is found there.
    const QModelIndex shown = control->indexAt(QPoint(1, int(g.transform().dy()) + 1));
    const int height = shown.isValid() ? control->visualRect(shown).height() : rowHeight;
    // With 20-pixel rows, a row drawn at dy 40 while the list is scrolled 60 pixels is row (40 +
    // 60) / 20 = 5, which is odd and gets no stripe; max(1, …) keeps a zero height from dividing.
    const int visualRow = (int(g.transform().dy()) + control->verticalScrollBar()->value()) / std::max(1, height);
    if (visualRow % 2 == 0) {
        // The width runs past the names column by the whole list width, so the stripe covers every
        // column.
        g.fillRect(QRect(0, 0, control->columnWidth(0) + control->width(), height), kStripe);
    }
    return false;
}

// Existing children are deleted first, so fetching again never duplicates rows.
void eventControlTree::fillChildren(QTreeWidgetItem* row)
{
    qDeleteAll(row->takeChildren());
    const QString code = row->text(1);
    const QString ownId = row->text(2);
    const QString parentId = row->text(4);
    // A class's three folders are built here rather than fetched, and each takes the class id as
    // its parent id, which the folder lists below read from cell 4.
    if (code == kClassRow) {
        row->addChild(
            makeRow({QStringLiteral("Registered Racers"), kRacerFolderRow, QStringLiteral("5"), code, ownId}));
        row->addChild(makeRow({QStringLiteral("Heats"), kHeatsFolderRow, QStringLiteral("6"), code, ownId}));
        row->addChild(makeRow({QStringLiteral("Mains"), kMainsFolderRow, QStringLiteral("7"), code, ownId}));
        fitNameColumn();
        return;
    }
    // Without a manager, a non-class folder stays emptied and childless.
    if (!bmEventManager) {
        return;
    }
    EventItemList items;
    QString childCode;
    // The three fixed folders list by their parent class id; heat, main and round rows list by
    // their own id.
    if (code == kRacerFolderRow) {
        items = bmEventManager->listClassRacers(parentId);
        childCode = kClassRacerRow;
    } else if (code == kHeatsFolderRow) {
        items = bmEventManager->listHeatRounds(parentId);
        childCode = kRoundRow;
    } else if (code == kMainsFolderRow) {
        items = bmEventManager->listMains(parentId);
        childCode = kMainRow;
    } else if (code == kHeatRow) {
        // A heat's racers are filed under the heat itself, as a main's are.
        items = bmEventManager->listHeatRacers(ownId);
        childCode = kHeatRacerRow;
    } else if (code == kMainRow) {
        items = bmEventManager->listMainRacers(ownId);
        childCode = kMainRacerRow;
    } else if (code == kRoundRow) {
        // A round's children are heats, whose own children are their racers.
        items = bmEventManager->listHeats(ownId);
        childCode = kHeatRow;
    }
    // Each child takes this row's kind and own id as its parent cells; for any other kind the list
    // stays empty and no rows are added.
    for (const auto& [key, name] : std::as_const(items)) {
        row->addChild(makeRow({name, childCode, key, code, ownId}));
    }
    fitNameColumn();
}

void eventControlTree::followFolderLater(QTreeWidgetItem* row)
{
    // The tree is still handling the click or key that opened or closed the folder: its rows
    // change once that is done, so no row the tree holds is deleted under it.
    const QPersistentModelIndex folder(emListbox()->indexFromItem(row));
    QMetaObject::invokeMethod(
        this,
        [this, folder] {
            QTreeWidgetItem* row = folder.isValid() ? emListbox()->itemFromIndex(folder) : nullptr;
            if (!row) {
                return;
            }
            // The state is read when the call runs, not when it was queued, so a quick
            // open-then-close ends with the folder emptied.
            if (row->isExpanded()) {
                fillChildren(row);
            } else {
                qDeleteAll(row->takeChildren());
                fitNameColumn();
            }
        },
        Qt::QueuedConnection);
}

void eventControlTree::showChildrenOfSelected()
{
    // The folder is fetched anew rather than given rows: its rows carry the manager's own keys.
    QTreeWidgetItem* selected = selectedRow();
    if (!selected) {
        return;
    }
    if (selected->isExpanded()) {
        fillChildren(selected);
    } else {
        // Opening a closed folder raises itemExpanded, which fills it through followFolderLater on
        // the next turn.
        selected->setExpanded(true);
    }
}

void eventControlTree::fitNameColumn()
{
    // The names column is as wide as its widest row, indentation included, and never narrower
    // than an equal share; the four bookkeeping columns share what is left.
    Listbox& list = *emListbox();
    const QFontMetrics metrics(list.font());
    int widest = 0;
    for (QTreeWidgetItemIterator it(&list); *it; ++it) {
        // Depth starts at 1 for top-level rows, since the root decoration also takes one
        // indentation.
        int depth = 1;
        for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) {
            ++depth;
        }
        // With indentation 20, a heat racer row sits at depth 5 (class, folder, round, heat,
        // racer), so a name 80 pixels wide needs 5*20 + 80 + 12 = 192.
        widest = std::max(widest, depth * list.indentation() + metrics.horizontalAdvance((*it)->text(0)) + kNameMargin);
    }
    const int available = list.viewport()->width();
    const int share = available / std::max(1, list.columnCount());
    // The upper bound is raised to the share when the room left is smaller, which keeps clamp's
    // bounds in order. With a 600-pixel viewport and five columns, the share is 120 and the bound
    // is 504: a need of 192 stays 192 and a need of 700 becomes 504.
    const int width = std::clamp(widest, share, std::max(share, available - 4 * kBookkeepingWidth));
    list.setColumnWidths(QString::number(width));
}

// With no row selected, or with empty cells such as a class row's parent cells, the field becomes
// "0"; this replaces parentID's empty start value.
void eventControlTree::setItemInfo()
{
    auto orZero = [this](int column) {
        const QString text = selectedCell(column);
        return text.isEmpty() ? QStringLiteral("0") : text;
    };
    itemID = orZero(2);
    itemType = orZero(1);
    itemName = orZero(0);
    parentType = orZero(3);
    parentID = orZero(4);
}

// Buttons

void eventControlTree::updateButton(
    int button, bool enabled, bool visible, const QString& caption, const QString& action)
{
    PushButton* buttons[] = {PushButton1(), PushButton2(), PushButton3(), PushButton4()};
    // Buttons are numbered from 1; a number outside 1 to 4 changes nothing.
    if (button < 1 || button > 4) {
        return;
    }
    PushButton* target = buttons[button - 1];
    target->setEnabled(enabled);
    target->setVisible(visible);
    target->setText(caption);
    // The matching PushButtonN_Action hands this text to runAction, so a button's caption and its
    // action are always set together.
    m_actions[size_t(button - 1)] = action;
}

void eventControlTree::setEMListBoxButtons(const QString& code)
{
    // All four buttons are first hidden, disabled and cleared, so a kind with no entry below, or
    // an unknown code, leaves every button inert.
    for (int button = 1; button <= 4; ++button) {
        updateButton(button, false, false, QString(), QString());
    }
    // Actions that have no effect yet (sorting, deleting, starting a race from the tree) show
    // disabled rather than pretending to work.
    const QString c = code.toLower();
    if (c.isEmpty() || c == kClassRow) {
        // With no row selected the tree still offers a new class for the current event.
        const bool eventCurrent = bmEventManager && bmEventManager->eventID > 0;
        updateButton(1, eventCurrent, true, QStringLiteral("Add Class"), QStringLiteral("Add Class"));
        updateButton(2, false, true, QStringLiteral("Delete Class"), QStringLiteral("Delete Class"));
    } else if (c == kRacerFolderRow) {
        // Where one caption serves several kinds, the action texts differ, for example "Event Add
        // Racer" and "Heat Add Racer", and runAction tells them apart.
        updateButton(1, true, true, QStringLiteral("Add Racer"), QStringLiteral("Event Add Racer"));
    } else if (c == kHeatsFolderRow) {
        updateButton(1, true, true, QStringLiteral("Add Round"), QStringLiteral("Add Round"));
    } else if (c == kMainsFolderRow) {
        updateButton(1, false, true, QStringLiteral("Sort Mains"), QStringLiteral("Sort Mains"));
        updateButton(2, true, true, QStringLiteral("Add Main"), QStringLiteral("Add Main"));
    } else if (c == kClassRacerRow) {
        updateButton(1, false, true, QStringLiteral("Delete Racer"), QStringLiteral("Event Delete Racer"));
    } else if (c == kHeatRow) {
        updateButton(1, true, true, QStringLiteral("Add Racer"), QStringLiteral("Heat Add Racer"));
        updateButton(2, false, true, QStringLiteral("Start Race"), QStringLiteral("Heat Start Race"));
    } else if (c == kMainRow) {
        updateButton(1, false, true, QStringLiteral("Start Race"), QStringLiteral("Main Start Race"));
        updateButton(2, true, true, QStringLiteral("Add Racer"), QStringLiteral("Main Add Racer"));
    } else if (c == kHeatRacerRow) {
        updateButton(1, false, true, QStringLiteral("Delete Racer"), QStringLiteral("Heat Delete Racer"));
    } else if (c == kMainRacerRow) {
        updateButton(1, false, true, QStringLiteral("Delete Racer"), QStringLiteral("Main Delete Racer"));
    } else if (c == kRoundRow) {
        updateButton(1, false, true, QStringLiteral("Sort Heats"), QStringLiteral("Sort Heats"));
        updateButton(2, true, true, QStringLiteral("Add Heat"), QStringLiteral("Add Heat"));
    }
}

void eventControlTree::PushButton1_Action(PushButton*)
{
    // Runs the action stored for this button by the last setEMListBoxButtons.
    runAction(m_actions[0]);
}

void eventControlTree::PushButton2_Action(PushButton*)
{
    runAction(m_actions[1]);
}

void eventControlTree::PushButton3_Action(PushButton*)
{
    runAction(m_actions[2]);
}

void eventControlTree::PushButton4_Action(PushButton*)
{
    runAction(m_actions[3]);
}

EventItemList eventControlTree::pickRacers()
{
    // Without a picker no racers are offered, so nothing is filed.
    return promptRacers ? promptRacers() : EventItemList();
}

void eventControlTree::addPickedRacers(const std::function<void(const QString&, const QString&)>& add)
{
    // Reset first, so only racerAdded calls made while these racers are filed lead to the fetch
    // below.
    m_racersAdded = false;
    for (const auto& [racerId, racerName] : pickRacers()) {
        add(racerId, racerName);
    }
    // One fetch after all the racers rather than one per racer, and none when no add was reported.
    if (m_racersAdded) {
        showChildrenOfSelected();
    }
}

void eventControlTree::racerAdded()
{
    m_racersAdded = true;
}

void eventControlTree::runAction(const QString& action)
{
    // Without a manager no action runs.
    if (!bmEventManager) {
        return;
    }
    eventManager& manager = *bmEventManager;
    if (sameText(action, QStringLiteral("Add Class"))) {
        // The window gives the prompt; without one no class can be named.
        const std::optional<QString> name =
            promptInput ? promptInput(QStringLiteral("imatitle"), QStringLiteral("imamessage")) : std::nullopt;
        // A cancelled prompt gives no value, so nothing is added; the tree gains the class row
        // only through classAdded, not here.
        if (name) {
            manager.addClass(*name);
        }
    } else if (sameText(action, QStringLiteral("Event Add Racer"))) {
        // The selected row is the Registered Racers folder, whose parent id is the class id.
        addPickedRacers([&](const QString& id, const QString& name) { manager.addClassRacer(id, name, parentID); });
    } else if (sameText(action, QStringLiteral("Add Round"))) {
        // The class id comes from parentID through leadingDigits ("12" gives 12); the second
        // argument is always 0.
        manager.addHeatRound(leadingDigits(parentID), 0);
    } else if (sameText(action, QStringLiteral("Add Main"))) {
        manager.addMain(parentID);
    } else if (sameText(action, QStringLiteral("Heat Add Racer"))) {
        // Heat and main racers are filed under the selected heat or main's own id.
        addPickedRacers([&](const QString& id, const QString& name) { manager.addHeatRacer(id, name, itemID); });
    } else if (sameText(action, QStringLiteral("Main Add Racer"))) {
        addPickedRacers([&](const QString& id, const QString& name) { manager.addMainRacer(id, name, itemID); });
    } else if (sameText(action, QStringLiteral("Add Heat"))) {
        // The selected row is a round, so itemID is the round's id, read as 0 when it does not
        // start with digits.
        manager.addHeat(leadingDigits(itemID), 0);
    }
}

// What the manager reports

void eventControlTree::clearEvent()
{
    emListbox()->clear();
    // An empty code brings the class-level buttons, with Add Class enabled only while an event is
    // current.
    setEMListBoxButtons(QString());
    setItemInfo();
}

void eventControlTree::eventLoaded(const QString&)
{
    // Rebuilds only the top level; each class gets its folders when it is opened.
    emListbox()->clear();
    for (const auto& [id, name] : bmEventManager ? bmEventManager->listClasses() : EventItemList()) {
        emListbox()->addTopLevelItem(makeRow({name, kClassRow, id, QString(), QString()}));
    }
    fitNameColumn();
    // Buttons and fields follow whatever row is selected after the rebuild.
    setEMListBoxButtons(selectedCell(1));
    setItemInfo();
}

void eventControlTree::classAdded(const QString& name, const QString& id)
{
    // A new class always shows at the top level, whatever row is selected.
    emListbox()->addTopLevelItem(makeRow({name, kClassRow, id, QString(), QString()}));
    fitNameColumn();
}

void eventControlTree::heatRoundAdded(const QString& name, const QString& id)
{
    // The new round is placed only when the Heats folder is selected.
    insertFolder(name, kRoundRow, id, kHeatsFolderRow);
}

void eventControlTree::heatAdded(const QString& name, const QString& id)
{
    // The new heat is placed only when its round is selected.
    insertFolder(name, kHeatRow, id, kRoundRow);
}

void eventControlTree::mainAdded(const QString& name, const QString& id)
{
    // The new main is placed only when the Mains folder is selected.
    insertFolder(name, kMainRow, id, kMainsFolderRow);
}

void eventControlTree::insertFolder(const QString& name,
                                    const QString& code,
                                    const QString& id,
                                    const QString& parentCode)
{
    // With any other row selected, the tree is left as it is, and the new item shows the next time
    // its folder opens.
    QTreeWidgetItem* selected = selectedRow();
    if (!selected || !sameText(selected->text(1), parentCode)) {
        return;
    }
    if (selected->isExpanded()) {
        // Inserted at the top, with the selected row's kind and id as its parent cells, as
        // fillChildren would give it.
        selected->insertChild(0, makeRow({name, code, id, parentCode, selected->text(2)}));
        fitNameColumn();
    } else {
        // Opening fetches the children, the new item among them.
        selected->setExpanded(true);
    }
}
