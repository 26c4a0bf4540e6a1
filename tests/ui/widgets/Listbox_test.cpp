/*
 * Tests for Listbox, a tree widget used as a list of several columns. They cover how the designed
 * column-width notation becomes pixel widths, and how rows, cells and check boxes are read and
 * written. They check which of those changes raise onChange or onCellAction, and how the sorting
 * and painting hooks take over when they return true. They also cover how heading and cell fonts
 * shrink to their columns, grow back, and settle without the list resizing itself again.
 */
#include <QHeaderView>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "ui/widgets/Listbox.h"

namespace {

// One row of the width table: the notation, the column count, the pixels available and the widths
// expected.
struct WidthCase
{
    const char* widths;
    int columns;
    int available;
    QList<int> expected;
};

} // namespace

TEST(Listbox, ColumnWidthsFromTheDesignedNotation)
{
    // In the first case, 0 and 64 are fixed, leaving 356 for shares of 1.5 and 1, that is 213.6
    // and 142.4, kept as 213 and 143. 63% and 37% of 337 truncate to 212 and 124, leaving one
    // pixel unused. In the last case the percentages take 32, 32 and 60, and the star gets the
    // remaining 276.
    const WidthCase cases[] = {
        {"0,1.5*,*,64", 4, 420, {0, 213, 143, 64}}, // pixels first, shares of the rest, leftovers to the last share
        {"63%,37%", 2, 337, {212, 124}},
        {"*,54", 2, 128, {74, 54}},
        {"", 3, 90, {30, 30, 30}},       // nothing designed: equal shares
        {"64", 2, 100, {64, 36}},        // missing entries share what is left
        {"100,100", 2, 150, {100, 100}}, // pixels are kept even when they overflow
        {"*,8%,8%,15%", 4, 400, {276, 32, 32, 60}},
    };
    for (const WidthCase& c : cases) {
        EXPECT_EQ(Listbox::resolveColumnWidths(c.widths, c.columns, c.available), c.expected) << c.widths;
    }
}

TEST(Listbox, RowsCellsChecksAndTheirEvents)
{
    Listbox list;
    list.resize(300, 200);
    list.setHeadings({"racer_id", "Name", "Enabled"});
    list.setColumnWidths("0,*,54");
    // Column 2 gets check boxes, whose changes by the user raise onCellAction.
    list.setColumnCheckable(2, true);
    QStringList log;
    list.onChange = [&] { log.append(QStringLiteral("Change %1").arg(list.listIndex())); };
    list.onCellAction = [&](int row, int column) {
        log.append(QStringLiteral("CellAction %1 %2").arg(row).arg(column));
    };

    EXPECT_EQ(list.addRow({"7", "Anna"}), 0);
    EXPECT_EQ(list.addRow({"9", "Ben"}), 1);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.cell(1, 0), "9") << "a hidden column keeps its cells";
    EXPECT_TRUE(list.isColumnHidden(0));
    // A row past the end reads as an empty string, and a fresh row's check is off.
    EXPECT_EQ(list.cell(5, 0), QString());
    EXPECT_FALSE(list.cellCheck(0, 2));

    list.setCellCheck(0, 2, true);
    EXPECT_TRUE(list.cellCheck(0, 2));
    EXPECT_EQ(log, QStringList()) << "a check set by code is no user action";
    // Setting the item's check state directly takes the path a click takes, so it raises
    // CellAction with row and column.
    list.topLevelItem(1)->setCheckState(2, Qt::Checked); // as a click on the box does
    EXPECT_EQ(log, QStringList({"CellAction 1 2"}));

    log.clear();
    list.setListIndex(1);
    // Setting -1 deselects, and it still raises Change.
    list.setListIndex(-1);
    EXPECT_EQ(log, QStringList({"Change 1", "Change -1"}));
    list.setCell(0, 1, "Anne");
    EXPECT_EQ(list.cell(0, 1), "Anne");
    // Removing row 0 moves the remaining row up to 0.
    list.removeRow(0);
    EXPECT_EQ(list.cell(0, 1), "Ben");
    list.removeAllRows();
    EXPECT_EQ(list.rowCount(), 0);
}

TEST(Listbox, SortingAndPaintingGoThroughTheHooks)
{
    Listbox list;
    list.resize(300, 200);
    list.setHeadings({"Name", "Laps"});
    for (const auto& [name, laps] : {std::pair{"Anna", "9"}, {"Ben", "12"}, {"Carla", "10"}}) {
        list.addRow({name, laps});
    }
    // Without a compare hook, the laps compare as text: 10 before 12 before 9.
    list.sortRows(1);
    EXPECT_EQ(list.cell(0, 1), "10") << "texts compare as texts";
    // The hook returns true when it has set result, which is signed like a difference. For any
    // other column it returns false, leaving that column to the default order.
    list.onCompareRows = [&](int row1, int row2, int column, int& result) {
        if (column != 1) {
            return false;
        }
        result = list.cell(row1, 1).toInt() - list.cell(row2, 1).toInt();
        return true;
    };
    // Compared as numbers, 9 comes before 10 before 12, so the rows come out in order of laps.
    list.sortRows(1);
    EXPECT_EQ(list.cell(0, 0), "Anna");
    EXPECT_EQ(list.cell(2, 0), "Ben");

    QList<QPair<int, int>> backgrounds;
    // A hook returning true has painted the cell's background itself; the recorded pairs show
    // which cells were asked.
    list.onCellBackgroundPaint = [&](QPainter& g, int row, int column) {
        backgrounds.append({row, column});
        if (row == 0) {
            g.fillRect(0, 0, 500, 500, QColor(0xED, 0xF3, 0xFE));
            return true;
        }
        return false;
    };
    list.onCellTextPaint = [&](QPainter& g, int row, int column, int x, int y) {
        if (row == 1 && column == 0) {
            g.setPen(Qt::red);
            g.drawText(x, y, "X");
            return true;
        }
        return false;
    };
    // grab() paints every visible cell and so runs both hooks.
    const QImage shot = list.grab().toImage();
    EXPECT_TRUE(backgrounds.contains({0, 0}));
    EXPECT_TRUE(backgrounds.contains({2, 1}));
    const QRect firstCell = list.visualItemRect(list.topLevelItem(0));
    // The sample point lies 3 pixels inside the right end of row 0, 2 down. It is moved from
    // viewport into list coordinates because the image is of the whole list.
    const QPoint inViewport = list.viewport()->mapTo(&list, firstCell.topLeft() + QPoint(firstCell.width() - 3, 2));
    EXPECT_EQ(shot.pixelColor(inViewport), QColor(0xED, 0xF3, 0xFE)) << "the background stays in its cell";
}

// Texts too wide for their columns are drawn smaller, as labels are, and grow back with room;
// the font is no check of the user's and no change of boldness.
TEST(Listbox, HeadingsAndCellsShrinkToTheirColumnsAndGrowBack)
{
    Listbox list;
    QFont designed = list.font();
    designed.setPixelSize(11);
    list.setFont(designed);
    list.resize(400, 200);
    list.setColumnWidths(QStringLiteral("*,60"));
    list.setHeadings({QStringLiteral("Name"), QStringLiteral("Laps Leading")});
    list.setColumnCheckable(0, true);
    int actions = 0;
    list.onCellAction = [&](int, int) { ++actions; };
    const int row = list.addRow({QStringLiteral("Anna"), QStringLiteral("105/24.901")});
    list.setCellBold(row, 0, true);
    auto pixels = [](const QFont& font) { return font.pixelSize(); };
    const QTreeWidgetItem& item = *list.topLevelItem(row);

    EXPECT_LT(pixels(list.headingFont(1)), 11) << "\"Laps Leading\" does not fit 60 pixels at 11";
    EXPECT_GE(pixels(list.headingFont(1)), 8) << "nothing is drawn below 8 pixels";
    EXPECT_EQ(pixels(list.headingFont(0)), 11);
    EXPECT_LT(pixels(item.font(1)), 11);
    EXPECT_TRUE(item.font(0).bold());
    EXPECT_EQ(pixels(item.font(0)), 11);

    // Widening the second column to 200 gives the heading room at 11 again, and the cell drops a
    // font of its own.
    list.setColumnWidths(QStringLiteral("*,200"));
    EXPECT_EQ(pixels(list.headingFont(1)), 11) << "room again: the designed size";
    EXPECT_FALSE(item.data(1, Qt::FontRole).isValid()) << "the list's own font";
    // A text too long even at 8 pixels stays at 8.
    list.setCell(row, 1, QStringLiteral("7/12.345 and a good deal more than two hundred pixels can hold"));
    EXPECT_EQ(pixels(item.font(1)), 8) << "the smallest, and the rest shows as a tooltip";
    list.setCellBold(row, 0, false);
    EXPECT_FALSE(item.font(0).bold());
    EXPECT_EQ(actions, 0);
}

// A list whose rows just fill it settles: the fit of its texts must not change the row or
// heading heights, or the scroll bar comes and goes, the columns' room with it, and the list
// fits again without end (the race director's window stops answering).
TEST(Listbox, AListOfFittedTextsSettlesAtEveryHeight)
{
    Listbox list;
    QFont designed = list.font();
    designed.setPixelSize(16);
    list.setFont(designed);
    // The header gets the same 16-pixel font, so row and heading heights both start from it.
    list.header()->setFont(designed);
    list.setColumnWidths(QStringLiteral("*,80"));
    list.setHeadings({QStringLiteral("Event"), QStringLiteral("Date added to the database")});
    constexpr int kRows = 15;
    for (int row = 0; row < kRows; ++row) {
        list.addRow({QStringLiteral("Club Night Main 2026-01-01 12:06:%1 and more").arg(row),
                     QStringLiteral("2026-01-01 12:06:23")});
    }
    list.resize(300, 900);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const int rowHeight = list.visualItemRect(list.topLevelItem(0)).height();
    // This is the height at which the 15 rows just fill the viewport: the frame and header (list
    // height minus viewport height) plus 15 row heights.
    const int filled = list.height() - list.viewport()->height() + kRows * rowHeight;

    int resizes = 0;

    // Counts resize events of the viewport, and lets each pass on by returning false.
    struct Counter : QObject
    {
        int& count;

        explicit Counter(int& c)
            : count(c)
        {}

        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Resize;
            return false;
        }
    } counter(resizes);

    list.viewport()->installEventFilter(&counter);
    // Around the height at which the rows, in the list's font, just fill it.
    for (int height = filled - rowHeight; height <= filled + 2; height += 2) {
        list.resize(300, height);
        // The first wait lets the resize itself settle. Resizes are then counted only over the
        // next 60 ms, when a settled list has none.
        QTest::qWait(20);
        resizes = 0;
        QTest::qWait(60);
        ASSERT_EQ(resizes, 0) << "the list still resizes itself at a height of " << height;
    }
}
