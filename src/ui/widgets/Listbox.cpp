#include "ui/widgets/Listbox.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// The smallest font a heading or cell text is drawn in to fit its column: smaller is no longer
// read at a glance. A text that does not fit even so is cut, and shows whole as a tooltip.
constexpr int kSmallestPixels = 8;

/// True when the text, laid out in one line as the style lays it, is no wider than the room.
bool textFitsRoom(const QFont& font, const QString& text, int room)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text)) <= room;
}

/// The font, one pixel smaller at a time, in which the text fits the room; the smallest tried
/// when none does.
QFont fittedFont(QFont font, const QString& text, int room)
{
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    while (pixels > kSmallestPixels && !textFitsRoom(font, text, room)) {
        font.setPixelSize(--pixels);
    }
    return font;
}

} // namespace

/// A row that sorts through the list's CompareRows hook where it decides.
class Listbox::Row : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem& other) const override
    {
        auto* list = static_cast<Listbox*>(treeWidget());
        const int column = list ? list->m_sortColumn : 0;
        if (list && list->onCompareRows) {
            int result = 0;
            const int row1 = list->indexOfTopLevelItem(const_cast<Row*>(this));
            const int row2 = list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(&other));
            if (list->onCompareRows(row1, row2, column, result)) {
                return result < 0;
            }
        }
        return compareTexts(text(column), other.text(column)) < 0;
    }
};

/// Draws a cell through the paint hooks: background, then the check box and text.
class Listbox::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(Listbox* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int column = index.column();
        m_list->paintCellBackground(*painter, option.rect, row, column);
        bool textDrawn = false;
        QColor textColor;
        if (m_list->onCellTextPaint) {
            const QFontMetrics metrics(option.font);
            const int baseline = (option.rect.height() + metrics.ascent() - metrics.descent()) / 2;
            painter->save();
            painter->setClipRect(option.rect);
            painter->translate(option.rect.topLeft());
            painter->setFont(option.font);
            const QColor pen = painter->pen().color();
            textDrawn = m_list->onCellTextPaint(*painter, row, column, 3, baseline);
            if (painter->pen().color() != pen) {
                textColor = painter->pen().color();
            }
            painter->restore();
        }
        if (textDrawn) {
            // Everything but the text: selection, check box.
            QStyleOptionViewItem cell = option;
            initStyleOption(&cell, index);
            cell.text.clear();
            QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
            style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        } else if (textColor.isValid()) {
            // The hook chose the text's colour and leaves the drawing to the list.
            QStyleOptionViewItem cell = option;
            cell.palette.setColor(QPalette::Text, textColor);
            cell.palette.setColor(QPalette::HighlightedText, textColor);
            QStyledItemDelegate::paint(painter, cell, index);
        } else {
            QStyledItemDelegate::paint(painter, option, index);
        }
        m_list->paintGridLines(*painter, option.rect);
    }

    /// The width a cell's text has before the style cuts it: the cell less its check box and
    /// the margins the style keeps on both sides of the text.
    int textRoom(QStyleOptionViewItem cell, const QModelIndex& index) const
    {
        initStyleOption(&cell, index);
        const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
        return room.width() - 2 * margin;
    }

    /// A cell fitted to its column in a smaller font keeps the size the list's own font gives
    /// it. Rows that shrank with the fit could hide the scroll bar, which widens the columns,
    /// which grows the fonts and the rows again, and so on without end.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const bool bold = cell.font.bold();
        cell.font = m_list->font();
        cell.font.setBold(bold);
        cell.fontMetrics = QFontMetrics(cell.font);
        const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
        return style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), cell.widget);
    }

    /// A cell too narrow for its text, even in the smallest font, shows it whole as a tooltip.
    bool helpEvent(QHelpEvent* event,
                   QAbstractItemView* view,
                   const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            QStyleOptionViewItem cell = option;
            initStyleOption(&cell, index);
            if (!cell.text.isEmpty() && !textFitsRoom(cell.font, cell.text, textRoom(option, index))) {
                QToolTip::showText(event->globalPos(), cell.text, view);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

    /// A heading too narrow for its text shows it whole as a tooltip.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QHeaderView* heading = m_list->header();
        if (watched != heading->viewport()) {
            return QStyledItemDelegate::eventFilter(watched, event);
        }
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const int column = heading->logicalIndexAt(help->pos());
            const QString text = column >= 0 ? m_list->heading(column) : QString();
            if (!text.isEmpty() && !textFitsRoom(m_list->headingFont(column), text, m_list->headingRoom(column))) {
                QToolTip::showText(help->globalPos(), text, heading);
                return true;
            }
        }
        return false; // the heading is no cell editor
    }

private:
    Listbox* m_list;
};

Listbox::Listbox(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* delegate = new Delegate(this);
    setItemDelegate(delegate);
    header()->viewport()->installEventFilter(delegate);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setSortIndicatorShown(false);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &Listbox::headingClicked);
    connect(header(), &QHeaderView::sectionResized, this, [this](int column) { fitColumn(column); });
    setColumnCount(1);
    setHeaderLabels({QString()});

    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (onChange) {
            onChange();
        }
    });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_settingCheck || !m_checkColumns.contains(column) || !onCellAction) {
            return;
        }
        onCellAction(indexOfTopLevelItem(item), column);
    });
}

Listbox::~Listbox()
{
    // The heading's viewport outlives this part of the object; its events during the tree's own
    // destruction must not reach the delegate, which reads the list.
    header()->viewport()->removeEventFilter(itemDelegate());
}

bool Listbox::hasHeading() const
{
    return !isHeaderHidden();
}

void Listbox::setHasHeading(bool heading)
{
    setHeaderHidden(!heading);
}

void Listbox::setHeadings(const QStringList& headings)
{
    if (headings.size() > columnCount()) {
        setColumnCount(static_cast<int>(headings.size()));
    }
    QStringList labels = headings;
    while (labels.size() < columnCount()) {
        labels.append(QString());
    }
    setHeaderLabels(labels);
    applyColumnWidths();
    fitAll();
}

QString Listbox::heading(int column) const
{
    return headerItem()->text(column);
}

void Listbox::setColumnWidths(const QString& widths)
{
    m_columnWidths = widths;
    applyColumnWidths();
}

QList<int> Listbox::resolveColumnWidths(const QString& widths, int columns, int available)
{
    QStringList entries = widths.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& entry : entries) {
        entry = entry.trimmed();
    }
    while (entries.size() < columns) {
        entries.append(QStringLiteral("*"));
    }
    QList<double> shares(columns, 0.0);
    QList<int> result(columns, 0);
    int used = 0;
    double totalShares = 0;
    for (int c = 0; c < columns; ++c) {
        const QString& entry = entries[c];
        if (entry.endsWith(QLatin1Char('*'))) {
            const QString number = entry.chopped(1);
            shares[c] = number.isEmpty() ? 1.0 : number.toDouble();
            totalShares += shares[c];
        } else if (entry.endsWith(QLatin1Char('%'))) {
            result[c] = static_cast<int>(std::floor(available * entry.chopped(1).toDouble() / 100.0));
            used += result[c];
        } else {
            result[c] = entry.toInt();
            used += result[c];
        }
    }
    const int left = std::max(0, available - used);
    if (totalShares > 0) {
        int given = 0;
        int lastShared = -1;
        for (int c = 0; c < columns; ++c) {
            if (shares[c] > 0) {
                result[c] = static_cast<int>(std::floor(left * shares[c] / totalShares));
                given += result[c];
                lastShared = c;
            }
        }
        // Rounding leftovers go to the last shared column, so the columns fill the list.
        if (lastShared >= 0) {
            result[lastShared] += left - given;
        }
    }
    return result;
}

void Listbox::applyColumnWidths()
{
    const int columns = columnCount();
    if (columns == 0) {
        return;
    }
    const QList<int> widths = resolveColumnWidths(m_columnWidths, columns, viewport()->width());
    for (int c = 0; c < columns; ++c) {
        setColumnHidden(c, widths[c] == 0);
        setColumnWidth(c, widths[c]);
    }
}

void Listbox::setColumnCheckable(int column, bool checkable)
{
    if (checkable) {
        m_checkColumns.insert(column);
    } else {
        m_checkColumns.remove(column);
    }
    m_settingCheck = true;
    for (int r = 0; r < topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = topLevelItem(r);
        if (checkable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(column, Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setData(column, Qt::CheckStateRole, QVariant());
        }
    }
    m_settingCheck = false;
    fitColumn(column);
}

bool Listbox::isColumnCheckable(int column) const
{
    return m_checkColumns.contains(column);
}

int Listbox::addRow(const QStringList& cells)
{
    if (cells.size() > columnCount()) {
        setColumnCount(static_cast<int>(cells.size()));
        applyColumnWidths();
    }
    auto* item = new Row(cells);
    m_settingCheck = true;
    if (!m_checkColumns.isEmpty()) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        for (const int column : m_checkColumns) {
            item->setCheckState(column, Qt::Unchecked);
        }
    }
    addTopLevelItem(item);
    m_settingCheck = false;
    for (int column = 0; column < columnCount(); ++column) {
        fitCell(*item, column);
    }
    return topLevelItemCount() - 1;
}

int Listbox::rowCount() const
{
    return topLevelItemCount();
}

QTreeWidgetItem* Listbox::rowItem(int row) const
{
    return row >= 0 && row < topLevelItemCount() ? topLevelItem(row) : nullptr;
}

QString Listbox::cell(int row, int column) const
{
    const QTreeWidgetItem* item = rowItem(row);
    return item ? item->text(column) : QString();
}

void Listbox::setCell(int row, int column, const QString& text)
{
    if (QTreeWidgetItem* item = rowItem(row)) {
        item->setText(column, text);
        fitCell(*item, column);
    }
}

QVariant Listbox::cellTag(int row, int column) const
{
    const QTreeWidgetItem* item = rowItem(row);
    return item ? item->data(column, Qt::UserRole) : QVariant();
}

void Listbox::setCellTag(int row, int column, const QVariant& tag)
{
    if (QTreeWidgetItem* item = rowItem(row)) {
        item->setData(column, Qt::UserRole, tag);
    }
}

void Listbox::setCellBold(int row, int column, bool bold)
{
    if (QTreeWidgetItem* item = rowItem(row)) {
        QFont font = this->font();
        font.setBold(bold);
        m_settingCheck = true;
        item->setFont(column, font);
        m_settingCheck = false;
        fitCell(*item, column);
    }
}

bool Listbox::cellBold(int row, int column) const
{
    const QTreeWidgetItem* item = rowItem(row);
    return item && item->font(column).bold();
}

bool Listbox::cellCheck(int row, int column) const
{
    const QTreeWidgetItem* item = rowItem(row);
    return item && item->checkState(column) == Qt::Checked;
}

void Listbox::setCellCheck(int row, int column, bool checked)
{
    if (QTreeWidgetItem* item = rowItem(row)) {
        m_settingCheck = true;
        item->setCheckState(column, checked ? Qt::Checked : Qt::Unchecked);
        m_settingCheck = false;
    }
}

void Listbox::removeRow(int row)
{
    delete rowItem(row);
}

void Listbox::removeAllRows()
{
    clear();
}

int Listbox::listIndex() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void Listbox::setListIndex(int row)
{
    QTreeWidgetItem* item = rowItem(row);
    if (!item) {
        clearSelection();
        return;
    }
    setCurrentItem(item);
    item->setSelected(true);
}

void Listbox::paintEvenRow(QPainter& g, int row)
{
    if (row % 2 == 0) {
        g.fillRect(g.clipBoundingRect(), QColor(0xED, 0xF3, 0xFE));
    }
}

int Listbox::compareTexts(const QString& first, const QString& second)
{
    const int result = QString::compare(first, second, Qt::CaseInsensitive);
    return result != 0 ? result : QString::compare(first, second);
}

void Listbox::sortRows(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount()) {
        return;
    }
    m_sortColumn = column;
    m_sortOrders.insert(column, order);
    sortItems(column, order);
}

void Listbox::sortRows(int column)
{
    sortRows(column, columnSortOrder(column));
}

void Listbox::resort()
{
    if (m_sortColumn >= 0) {
        sortRows(m_sortColumn);
    }
}

void Listbox::headingClicked(int column)
{
    // A click on the sorted column turns its direction; another column sorts in its own.
    Qt::SortOrder order = columnSortOrder(column);
    if (column == m_sortColumn) {
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    sortRows(column, order);
}

void Listbox::setHorizontalGrid(int value)
{
    m_horizontalGrid = value;
    viewport()->update();
}

void Listbox::setVerticalGrid(int value)
{
    m_verticalGrid = value;
    viewport()->update();
}

void Listbox::setColumnsResizable(bool resizable)
{
    header()->setSectionResizeMode(resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
}

QFont Listbox::headingFont(int column) const
{
    const QVariant set = headerItem()->data(column, Qt::FontRole);
    return set.isValid() ? qvariant_cast<QFont>(set) : header()->font();
}

int Listbox::headingRoom(int column) const
{
    const QHeaderView& heading = *header();
    return heading.sectionSize(column) - 2 * heading.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &heading);
}

void Listbox::fitHeading(int column)
{
    const QString text = heading(column);
    const QFont start = header()->font();
    const QFont shown = text.isEmpty() || isColumnHidden(column) ? start : fittedFont(start, text, headingRoom(column));
    const QVariant wanted = shown == start ? QVariant() : QVariant(shown);
    if (headerItem()->data(column, Qt::FontRole) != wanted) {
        headerItem()->setData(column, Qt::FontRole, wanted);
    }
}

void Listbox::fitCell(QTreeWidgetItem& item, int column)
{
    QFont start = font();
    const QVariant set = item.data(column, Qt::FontRole);
    start.setBold(set.isValid() ? qvariant_cast<QFont>(set).bold() : font().bold());
    const QString text = item.text(column);
    QFont shown = start;
    if (!text.isEmpty() && !isColumnHidden(column) && columnWidth(column) > 0) {
        QStyleOptionViewItem cell;
        initViewItemOption(&cell);
        cell.rect = QRect(0, 0, columnWidth(column), std::max(fontMetrics().height(), 16));
        const int room = static_cast<Delegate*>(itemDelegate())->textRoom(cell, indexFromItem(&item, column));
        shown = fittedFont(start, text, room);
    }
    const QVariant wanted = shown == font() ? QVariant() : QVariant(shown);
    if (set != wanted) {
        // A font is no check of the user's: CellAction stays quiet.
        m_settingCheck = true;
        item.setData(column, Qt::FontRole, wanted);
        m_settingCheck = false;
    }
}

void Listbox::fitColumn(int column)
{
    if (column < 0 || column >= columnCount()) {
        return;
    }
    fitHeading(column);
    for (int row = 0; row < topLevelItemCount(); ++row) {
        fitCell(*topLevelItem(row), column);
    }
}

void Listbox::fitAll()
{
    for (int column = 0; column < columnCount(); ++column) {
        fitColumn(column);
    }
}

bool Listbox::event(QEvent* event)
{
    if (event->type() != QEvent::Paint) {
        return QTreeWidget::event(event);
    }
    m_framePainting = true;
    const bool handled = QTreeWidget::event(event);
    m_framePainting = false;
    return handled;
}

void Listbox::doItemsLayout()
{
    QTreeWidget::doItemsLayout();
    if (m_framePainting) {
        // The view lays out changed rows (a refill) when its frame is painted. In the window's
        // paint pass (the window's own focus change repaints it whole) the viewport update that
        // layout asks for comes after the viewport's region for the pass was taken, and is lost
        // with it: only the rows dirty before (the old selected row) were painted, the others
        // kept the old rows. Asked for after the pass, every row is painted.
        QMetaObject::invokeMethod(viewport(), qOverload<>(&QWidget::update), Qt::QueuedConnection);
    }
}

void Listbox::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitAll();
    }
}

void Listbox::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    applyColumnWidths();
}

bool Listbox::clickWouldEmptySelection(const QMouseEvent& event) const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        return false;
    }
    const QModelIndex index = indexAt(event.position().toPoint());
    if (!index.isValid()) {
        return true;
    }
    // A control-click takes the only selected row out of the selection.
    return selectionMode() != QAbstractItemView::NoSelection && (event.modifiers() & Qt::ControlModifier) &&
           selected.size() == 1 && itemFromIndex(index) == selected.first();
}

void Listbox::mousePressEvent(QMouseEvent* event)
{
    if (m_selectionRequired && clickWouldEmptySelection(*event)) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    if (onCellClick) {
        const QPoint at = event->position().toPoint();
        const QModelIndex index = indexAt(at);
        if (index.isValid()) {
            const QRect cell = visualRect(index);
            if (onCellClick(index.row(), index.column(), at.x() - cell.left(), at.y() - cell.top())) {
                event->accept();
                return;
            }
        }
    }
    QTreeWidget::mousePressEvent(event);
}

void Listbox::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    if (onCellBackgroundPaint) {
        paintEmptyRows();
    }
}

void Listbox::paintEmptyRows()
{
    // The rows the list draws below its last row: the background hook sees them too, with
    // row numbers that go on from the last one, so stripes run down to the bottom.
    int top = 0;
    int height = 0;
    int row = topLevelItemCount();
    QTreeWidgetItem* last = row > 0 ? topLevelItem(row - 1) : nullptr;
    while (last && last->isExpanded() && last->childCount() > 0) {
        last = last->child(last->childCount() - 1);
    }
    if (last) {
        const QRect shown = visualItemRect(last);
        top = shown.bottom() + 1;
        height = shown.height();
    }
    if (height <= 0) {
        height = std::max(fontMetrics().height() + 4, 16);
    }
    QPainter painter(viewport());
    for (int y = top; y < viewport()->height(); y += height, ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            if (isColumnHidden(column) || columnWidth(column) <= 0) {
                continue;
            }
            const QRect cell(header()->sectionViewportPosition(column), y, columnWidth(column), height);
            paintCellBackground(painter, cell, row, column);
            paintGridLines(painter, cell);
        }
    }
}

void Listbox::paintCellBackground(QPainter& painter, const QRect& cell, int row, int column) const
{
    if (!onCellBackgroundPaint) {
        return;
    }
    painter.save();
    painter.setClipRect(cell);
    painter.translate(cell.topLeft());
    onCellBackgroundPaint(painter, row, column);
    painter.restore();
}

void Listbox::paintGridLines(QPainter& painter, const QRect& cell) const
{
    const QColor grid(192, 192, 192);
    painter.save();
    painter.setPen(grid);
    if (m_horizontalGrid > 0) {
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
    }
    if (m_verticalGrid > 0) {
        painter.drawLine(cell.topRight(), cell.bottomRight());
    }
    painter.restore();
}
