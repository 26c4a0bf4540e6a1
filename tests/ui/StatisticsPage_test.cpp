#include <QSignalSpy>
#include <QTest>

#include "WindowFixture.h"
#include "charts/Graph.h"
#include "charts/Trace.h"
#include "ui/main/StatisticsPage.h"

class StatisticsPageTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        mainWindow& w = window();
        w.resize(1024, 768);
        w.PagePanel1()->setValue(mainWindow::kStatisticsPage);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    void TearDown() override
    {
        window().PagePanel1()->setValue(mainWindow::kStartPage);
        window().hide();
    }

    /// One graph with two crossing traces, "a" rising and "b" falling, drawn once.
    static Graph& plotCrossingTraces(Figure& figure)
    {
        figure.Initialize();
        Graph& graph = *figure.Graph(0);
        graph.Title = QStringLiteral("Laps Versus Time");
        graph.XLabel = QStringLiteral("Time");
        graph.YLabel = QStringLiteral("Laps");
        Trace* a = graph.Plot({0, 25, 50, 75, 100}, {0, 25, 50, 75, 100}, QStringLiteral("r-"));
        a->DisplayName = QStringLiteral("Anna");
        Trace* b = graph.Plot({0, 25, 50, 75, 100}, {100, 75, 50, 25, 0}, QStringLiteral("b-"));
        b->DisplayName = QStringLiteral("Ben");
        graph.ShowLegend(true);
        figure.Draw();
        return graph;
    }
};

TEST_F(StatisticsPageTest, TheCanvasHandsMouseMovesToItsFigureSoHoverWidensATrace)
{
    // At its designed size: a first start maximizes the window.
    window().setWindowState(Qt::WindowNoState);
    window().resize(1024, 768);
    FigureCanvas& canvas = *window().statisticsPage()->statisticsCanvas();
    EXPECT_TRUE(canvas.hasMouseTracking());
    EXPECT_EQ(canvas.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(canvas.figure().geometry(), QRect(254, 324, 750, 427)) << "its place in the window and its size";

    Graph& graph = plotCrossingTraces(canvas.figure());
    Trace& anna = *graph.Trace(0);
    Trace& ben = *graph.Trace(1);
    const QImage before = canvas.grab().toImage();

    // No button held: mouse tracking brings the move.
    QTest::mouseMove(&canvas, QPoint(graph.Value2PixelX(25), graph.Value2PixelY(25)));
    EXPECT_EQ(anna.LineWidth, 2);
    EXPECT_EQ(ben.LineWidth, 1);
    EXPECT_NE(canvas.grab().toImage(), before) << "the wider trace is shown";

    QTest::mouseMove(&canvas, QPoint(graph.Value2PixelX(75), graph.Value2PixelY(25)));
    EXPECT_EQ(anna.LineWidth, 1);
    EXPECT_EQ(ben.LineWidth, 2);

    // Clicks reach the figure too.
    bool clicked = false;
    canvas.figure().FigureClick = [&](Figure&, int, int) { clicked = true; };
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(clicked);
    canvas.figure().FigureClick = nullptr;

    // The figure follows the canvas when the window grows.
    window().resize(1200, 900);
    EXPECT_EQ(canvas.figure().geometry(), QRect(254, 324, 750 + 176, 427 + 132));
    EXPECT_EQ(canvas.figure().surface().size(), QSize(750 + 176, 427 + 132)) << "drawn again at the new size";
    window().resize(1024, 768);
}

TEST_F(StatisticsPageTest, NumberColumnsSortAsNumbersAndEqualNumbersAsEqual)
{
    StatisticsPage& page = *window().statisticsPage();
    Listbox& racers = *page.ListBox_ST_Racers();
    racers.removeAllRows();
    racers.addRow({"Anna", "2", "12", "305.42", "3/24.51", "25.4", "0"});
    racers.addRow({"Ben", "1", "12", "301.10", "12/24.1", "25.1", "10"});
    racers.addRow({"Carla", "3", "9", "310.00", "7/24.51", "34.4", "0"});
    racers.addRow({"Dan", "4", "0", "0", "", "0", "0"});
    int result = 7;
    EXPECT_TRUE(page.ListBox_ST_Racers_CompareRows(&racers, 0, 2, 4, result));
    EXPECT_EQ(result, 0) << "the same best lap time";
    EXPECT_TRUE(page.ListBox_ST_Racers_CompareRows(&racers, 0, 1, 4, result));
    EXPECT_EQ(result, 1) << "24.51 after 24.1, whatever the lap numbers";
    EXPECT_FALSE(page.ListBox_ST_Racers_CompareRows(&racers, 0, 3, 4, result))
        << "an empty cell: the list compares texts";
    EXPECT_TRUE(page.ListBox_ST_Racers_CompareRows(&racers, 0, 1, 2, result));
    EXPECT_EQ(result, 0);

    racers.sortRows(3);
    EXPECT_EQ(racers.cell(0, 0), "Dan");
    EXPECT_EQ(racers.cell(1, 0), "Ben");
    EXPECT_EQ(racers.cell(3, 0), "Carla");

    Listbox& laps = *page.ListBox_ST_IndividualRacerTable();
    laps.removeAllRows();
    for (const char* lap : {"10", "9", "100", "9"}) {
        laps.addRow({"Anna", lap, "24.5"});
    }
    laps.sortRows(1);
    EXPECT_EQ(laps.cell(0, 1), "9");
    EXPECT_EQ(laps.cell(2, 1), "10");
    EXPECT_EQ(laps.cell(3, 1), "100");
    racers.removeAllRows();
    laps.removeAllRows();
}

TEST_F(StatisticsPageTest, TheGraphTypeIsKeptByItsFixedNameOnceTheWindowHasOpened)
{
    StatisticsPage& page = *window().statisticsPage();
    PopupMenu& type = *page.PopUpMenu_ST_GraphType();
    EXPECT_EQ(type.count(), 4) << "the Open handler's items replace the designed ones";
    EXPECT_EQ(type.listIndex(), 0);
    page.windowOpened = false;
    type.setListIndex(2);
    EXPECT_EQ(page.graphTypeSelected(), "Laps Versus Time");
    page.windowOpened = true;
    type.setListIndex(3);
    EXPECT_EQ(page.graphTypeSelected(), "Rank Versus Time");
    type.setListIndex(0);
    EXPECT_EQ(page.graphTypeSelected(), "Laps Versus Time");
    page.windowOpened = false;
}

TEST_F(StatisticsPageTest, Screenshot)
{
    StatisticsPage& page = *window().statisticsPage();
    page.ListBox_ST_Events()->addRow({"Club Night Main 2024-05-03 20:14:07", "2024-05-03 20:14:07"});
    page.ListBox_ST_Events()->addRow({"Club Night Heat 2024-05-03 19:40:51", "2024-05-03 19:40:51"});
    page.ListBox_ST_Events()->setListIndex(0);
    page.ListBox_ST_Racers()->addRow({"Anna", "1", "12", "305.42", "3/24.51", "25.4", "7"});
    page.ListBox_ST_Racers()->addRow({"Ben", "2", "12", "309.90", "5/24.90", "25.8", "5"});
    for (int lap = 1; lap <= 5; ++lap) {
        page.ListBox_ST_IndividualRacerTable()->addRow(
            {"Anna", QString::number(lap), QString::number(24 + lap * 25.1)});
    }
    plotCrossingTraces(page.statisticsCanvas()->figure());
    saveShot(window(), "statistics-page.png");
    page.ListBox_ST_Events()->removeAllRows();
    page.ListBox_ST_Racers()->removeAllRows();
    page.ListBox_ST_IndividualRacerTable()->removeAllRows();
}
