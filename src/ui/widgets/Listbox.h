#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QVariant>
#include <functional>

#include "ui/widgets/OpenEvent.h"

class QPainter;

/// A list of rows in columns under a heading row. Column widths are designed as text: pixels
/// ("64"), a percentage of the list's width ("37%"), or shares of the width the others leave
/// ("*", "1.5*"); a width of 0 hides the column. Columns may hold check boxes. One row can be
/// selected at a time. Rows and columns count from 0; the heading row is not a row.
///
/// Hooks run for the list's events; the paint hooks draw into a painter whose origin is the
/// cell's top-left and return true when they have drawn what the list would otherwise draw.
class Listbox : public QTreeWidget, public OpenEvent
{
    Q_OBJECT

public:
    explicit Listbox(QWidget* parent = nullptr);
    ~Listbox() override;

    bool hasHeading() const;
    void setHasHeading(bool heading);
    /// Sets the headings; the list gets at least as many columns.
    void setHeadings(const QStringList& headings);
    QString heading(int column) const;

    QString columnWidths() const
    {
        return m_columnWidths;
    }

    /// Takes the designed notation; fewer entries than columns leave the rest sharing "*".
    void setColumnWidths(const QString& widths);
    /// The widths the notation gives for a list `available` pixels wide.
    static QList<int> resolveColumnWidths(const QString& widths, int columns, int available);

    void setColumnCheckable(int column, bool checkable);
    bool isColumnCheckable(int column) const;

    /// Appends a row; returns its index.
    int addRow(const QStringList& cells);
    int rowCount() const;
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    /// A value kept with a cell and never shown (the statistics lists keep stored ids there).
    QVariant cellTag(int row, int column) const;
    void setCellTag(int row, int column, const QVariant& tag);
    void setCellBold(int row, int column, bool bold);
    bool cellBold(int row, int column) const;
    bool cellCheck(int row, int column) const;
    /// Sets a check-box cell without raising CellAction.
    void setCellCheck(int row, int column, bool checked);
    void removeRow(int row);
    void removeAllRows();

    /// The selected row, -1 for none.
    int listIndex() const;
    void setListIndex(int row);

    /// Sorts the rows by a column, through CompareRows where it decides, and makes it the
    /// sort column; the order becomes that column's direction.
    void sortRows(int column, Qt::SortOrder order);
    /// Sorts by a column in that column's direction (ascending until it has been given one).
    void sortRows(int column);
    /// Sorts again by the sort column, if there is one: a refill keeps the order the user chose.
    void resort();

    /// The column the rows were last sorted by, by code or by a heading click; -1 before.
    int sortedColumn() const
    {
        return m_sortColumn;
    }

    Qt::SortOrder columnSortOrder(int column) const
    {
        return m_sortOrders.value(column, Qt::AscendingOrder);
    }

    /// How two cell texts compare when no CompareRows hook decides: as text, letter case
    /// aside, then exactly, so the order is total.
    static int compareTexts(const QString& first, const QString& second);

    /// Tints the cell of an even row (the first, the third, ...) as the program's racer and
    /// setting lists show them; `g` is clipped to the cell.
    static void paintEvenRow(QPainter& g, int row);

    /// Designed grid lines: 0 none, 1 and 2 a thin line.
    void setHorizontalGrid(int value);
    void setVerticalGrid(int value);

    int horizontalGrid() const
    {
        return m_horizontalGrid;
    }

    int verticalGrid() const
    {
        return m_verticalGrid;
    }

    void setColumnsResizable(bool resizable);

    /// Lays out the rows; a layout made while the list's frame paints has its rows painted
    /// once that paint pass ends.
    void doItemsLayout() override;

    /// The font a column's heading is drawn in: the heading row's own, or a smaller one where
    /// the text would not fit the column otherwise. Cells fit the same way, from the list's font
    /// (see fitCell); a text that does not fit even at 8 pixels is cut and shows whole as a tooltip.
    QFont headingFont(int column) const;

    /// A required selection, once made, cannot be emptied by a click (code still clears it).
    bool selectionRequired() const
    {
        return m_selectionRequired;
    }

    void setSelectionRequired(bool required)
    {
        m_selectionRequired = required;
    }

    /// The selected row changed, by the user or by code.
    std::function<void()> onChange;
    /// The user checked or cleared a check-box cell.
    std::function<void(int row, int column)> onCellAction;
    /// A click on a cell, x and y in the cell's pixels; true when the handler has dealt with it.
    std::function<bool(int row, int column, int x, int y)> onCellClick;
    std::function<bool(QPainter& g, int row, int column)> onCellBackgroundPaint;
    /// x and y are where the list would draw the text (left edge, baseline). A hook that
    /// returns false after setting the painter's pen colour has the list draw the text in it.
    std::function<bool(QPainter& g, int row, int column, int x, int y)> onCellTextPaint;
    /// Sets result below, at or above 0 when row1 sorts before, with or after row2; returns
    /// false to let the list compare the texts.
    std::function<bool(int row1, int row2, int column, int& result)> onCompareRows;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Row;
    class Delegate;
    friend class Row;
    friend class Delegate;

    void applyColumnWidths();
    QTreeWidgetItem* rowItem(int row) const;
    void headingClicked(int column);
    void paintEmptyRows();
    /// Runs the cell-background hook, if any, clipped to the cell and with its top-left as origin.
    void paintCellBackground(QPainter& painter, const QRect& cell, int row, int column) const;
    /// The designed grid lines along the cell's bottom and right edges.
    void paintGridLines(QPainter& painter, const QRect& cell) const;
    bool clickWouldEmptySelection(const QMouseEvent& event) const;
    /// The width a heading's text has inside its section.
    int headingRoom(int column) const;
    /// Draws the text one pixel smaller at a time until it fits its room (down to 8 pixels), as
    /// the builder fits labels; a text that fits keeps the heading's or list's font.
    void fitHeading(int column);
    void fitCell(QTreeWidgetItem& item, int column);
    void fitColumn(int column);
    void fitAll();

    QString m_columnWidths;
    QSet<int> m_checkColumns;
    int m_horizontalGrid = 1;
    int m_verticalGrid = 0;
    bool m_selectionRequired = false;
    bool m_settingCheck = false;
    bool m_framePainting = false;
    int m_sortColumn = -1;
    QHash<int, Qt::SortOrder> m_sortOrders;
};
