/*
 * Drives the statistics page of the main window as a user would, and checks both what it shows and
 * what it stores. StatisticsPageTest shows the shared window on that page before each test and
 * returns it to the start page afterwards. StoredRacePageTest also empties the race tables and
 * stores two races, Heat and Main, for four racers, two of them named Anna and anna. Tests act
 * through the page's lists, buttons and graph canvas and read laps_table and summary_table back
 * with SQL. They answer the page's questions through the test program's recording notifier or,
 * with RealBoxes, in real message boxes. State left on the shared window, such as windowOpened,
 * racerListColumnWidths or a sort order, is put back before the test ends.
 */
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "RealBoxes.h"
#include "RecordingUrlOpener.h"
#include "WindowFixture.h"
#include "charts/Graph.h"
#include "charts/Trace.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "prefs/Preferences.h"
#include "reports/RaceReport.h"
#include "ui/main/StatisticsPage.h"
#include "ui/main/reassignRacerWindow.h"
#include "ui/widgets/ControlBuilder.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/Listbox.h"

namespace {

/// The rows of a report page's results table, each its cells' texts joined by "|".
QStringList resultRows(const QString& page)
{
    // The lazy match takes the first results table only; with none, the empty capture yields no
    // rows.
    const QRegularExpression table(QStringLiteral("<table class=\"results\">.*?</table>"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"),
                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QStringList rows;
    for (auto r = row.globalMatch(table.match(page).captured(0)); r.hasNext();) {
        QStringList cells;
        for (auto c = cell.globalMatch(r.next().captured(1)); c.hasNext();) {
            // Tags inside a cell are stripped and its whitespace collapsed, so "<b> 1 </b>" reads
            // as "1".
            cells.append(c.next().captured(1).remove(tag).simplified());
        }
        // A heading row made only of th cells has no td match and is left out.
        if (!cells.isEmpty()) {
            rows.append(cells.join('|'));
        }
    }
    return rows;
}

} // namespace

class StatisticsPageTest : public WindowFixture
{
protected:
    // Each test starts with the window at 1024 by 768 showing the statistics page; a failed wait
    // for exposure ends the test before its body runs.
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
        // The shared window goes back to the start page and is hidden, so the next SetUp switches
        // pages again.
        window().PagePanel1()->setValue(mainWindow::kStartPage);
        window().hide();
    }

    /// One graph with two crossing traces, "a" rising and "b" falling, drawn once.
    static Graph& plotCrossingTraces(Figure& figure)
    {
        // Initialize clears the figure, so the graph built here is its only one.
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
    // At (25, 25) the pointer lies on the rising trace only. The falling one passes through (25,
    // 75), so only Anna widens to 2.
    EXPECT_EQ(anna.LineWidth, 2);
    EXPECT_EQ(ben.LineWidth, 1);
    EXPECT_NE(canvas.grab().toImage(), before) << "the wider trace is shown";

    // At (75, 25) the roles swap, because that point lies on the falling trace.
    QTest::mouseMove(&canvas, QPoint(graph.Value2PixelX(75), graph.Value2PixelY(25)));
    EXPECT_EQ(anna.LineWidth, 1);
    EXPECT_EQ(ben.LineWidth, 2);

    // Clicks reach the figure too.
    bool clicked = false;
    canvas.figure().FigureClick = [&](Figure&, int, int) { clicked = true; };
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(clicked);
    // The handler captures a local, so it is removed before the test ends.
    canvas.figure().FigureClick = nullptr;

    // The figure follows the canvas when the window grows.
    window().resize(1200, 900);
    // Growing the window by 176 by 132 grows the figure by the same amounts from the same corner,
    // so it follows both the right and the bottom edge.
    EXPECT_EQ(canvas.figure().geometry(), QRect(254, 324, 750 + 176, 427 + 132));
    EXPECT_EQ(canvas.figure().surface().size(), QSize(750 + 176, 427 + 132)) << "drawn again at the new size";
    // Back to the fixture size for the tests that follow.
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
    // 7 is no valid result, so a call that leaves result unset fails the check.
    int result = 7;
    // Column 4 holds lap/time. Anna's 3/24.51 and Carla's 7/24.51 compare equal because only the
    // time after the slash counts.
    EXPECT_TRUE(page.ListBox_ST_Racers_CompareRows(&racers, 0, 2, 4, result));
    EXPECT_EQ(result, 0) << "the same best lap time";
    EXPECT_TRUE(page.ListBox_ST_Racers_CompareRows(&racers, 0, 1, 4, result));
    EXPECT_EQ(result, 1) << "24.51 after 24.1, whatever the lap numbers";
    // Dan's empty best lap counts as less than any time.
    EXPECT_TRUE(page.ListBox_ST_Racers_CompareRows(&racers, 3, 0, 4, result));
    EXPECT_EQ(result, -1) << "an empty cell (a racer without laps) comes first";
    EXPECT_TRUE(page.ListBox_ST_Racers_CompareRows(&racers, 0, 3, 4, result));
    EXPECT_EQ(result, 1);
    // Column 2 holds the lap counts, 12 and 12.
    EXPECT_TRUE(page.ListBox_ST_Racers_CompareRows(&racers, 0, 1, 2, result));
    EXPECT_EQ(result, 0);

    // Column 3 ascending: Dan's 0 first, then Ben at 301.10, Anna at 305.42 and Carla at 310.00.
    racers.sortRows(3);
    EXPECT_EQ(racers.cell(0, 0), "Dan");
    EXPECT_EQ(racers.cell(1, 0), "Ben");
    EXPECT_EQ(racers.cell(3, 0), "Carla");

    Listbox& laps = *page.ListBox_ST_IndividualRacerTable();
    laps.removeAllRows();
    // As text, "10" and "100" would sort before "9"; as numbers the order is 9, 9, 10, 100.
    for (const char* lap : {"10", "9", "100", "9"}) {
        laps.addRow({"Anna", lap, "24.5"});
    }
    laps.sortRows(1);
    EXPECT_EQ(laps.cell(0, 1), "9");
    EXPECT_EQ(laps.cell(2, 1), "10");
    EXPECT_EQ(laps.cell(3, 1), "100");
    // The lists belong to the shared window, so the rows made here are removed.
    racers.removeAllRows();
    laps.removeAllRows();
}

TEST_F(StatisticsPageTest, TheGraphTypeIsKeptByItsFixedNameOnceTheWindowHasOpened)
{
    StatisticsPage& page = *window().statisticsPage();
    PopupMenu& type = *page.PopUpMenu_ST_GraphType();
    // Rows 0 to 3 hold Laps Versus Time, Laps Versus Lag, Time Per Lap and Rank Versus Time.
    EXPECT_EQ(type.count(), 4) << "the Open handler's items replace the designed ones";
    EXPECT_EQ(type.listIndex(), 0);
    // Before the window has opened, a change of row leaves the chosen type as it was: row 2 is
    // Time Per Lap, yet Laps Versus Time stays.
    page.windowOpened = false;
    type.setListIndex(2);
    EXPECT_EQ(page.graphTypeSelected(), "Laps Versus Time");
    page.windowOpened = true;
    type.setListIndex(3);
    EXPECT_EQ(page.graphTypeSelected(), "Rank Versus Time");
    type.setListIndex(0);
    EXPECT_EQ(page.graphTypeSelected(), "Laps Versus Time");
    // Left false for the other tests.
    page.windowOpened = false;
}

namespace {

// The cells of one column, top row first.
QStringList column(const Listbox& list, int column)
{
    QStringList cells;
    for (int r = 0; r < list.rowCount(); ++r) {
        cells.append(list.cell(r, column));
    }
    return cells;
}

/// laps_table rows of a racer as "number:end:duration".
QStringList storedLaps(const QString& event, int racer)
{
    QStringList rows;
    // idxField counts from 1, so fields 1 to 3 are lap_number, lap_time and time_at_lap, with rows
    // in id order. A lap 2 ending at 60.5 s after 30.5 s reads "2:60.5:30.5".
    const auto set = G_Database->sqlSelect(
        QStringLiteral("SELECT lap_number,lap_time,time_at_lap FROM laps_table WHERE event_id=? AND racer_id=? "
                       "ORDER BY id"),
        {event, racer});
    // A null result set gives an empty list.
    for (; set && !set->eof(); set->moveNext()) {
        rows.append(set->idxField(1).stringValue() + ':' + set->idxField(2).stringValue() + ':' +
                    set->idxField(3).stringValue());
    }
    return rows;
}

} // namespace

// Replaces every stored race with two known ones before each test. In Heat, Ben is first and Dora
// second, on one lap each. In Main, Anna has four laps, Ben three and anna none.
class StoredRacePageTest : public StatisticsPageTest
{
protected:
    void SetUp() override
    {
        StatisticsPageTest::SetUp();
        // laps_backup_table is emptied too, since addRacer writes each lap there as well.
        run("DELETE FROM racer_table; DELETE FROM race_table; DELETE FROM summary_table; DELETE FROM laps_table;"
            "DELETE FROM laps_backup_table;");
        // Ids 1 to 4 get these names in order, so Anna is 1 and anna is 3, and tests can tell them
        // apart by id.
        const char* names[] = {"Anna", "Ben", "anna", "Dora"};
        for (int id = 1; id <= 4; ++id) {
            run("INSERT INTO racer_table(racer_id,name,uid,color,hidden,enabled) VALUES (?,?,?,?,0,1);",
                {id, names[id - 1], QString("u%1").arg(id), "200,30,30"});
        }
        // Main is dated after Heat on the same day, so it is the newer race.
        run("INSERT INTO race_table(event_id,event_name,race_type,rankmethod,date_added) VALUES "
            "(1,'Heat','Lap','Total Laps','2024-05-03 19:40:51'),(2,'Main','Lap','Total Laps','2024-05-03 20:14:07');");
        // Main: Anna 4 laps, Ben 3 laps, "anna" none (a summary row without laps).
        addRacer("2", 1, 1, {{30.0, 30.0}, {60.5, 30.5}, {90.0, 29.5}, {121.0, 31.0}});
        addRacer("2", 2, 2, {{31.0, 31.0}, {62.0, 31.0}, {93.0, 31.0}});
        addRacer("2", 3, 3, {});
        // Heat: Ben ranks 1 with one 40 s lap, and Dora ranks 2 with one 45 s lap.
        addRacer("1", 2, 1, {{40.0, 40.0}});
        addRacer("1", 4, 2, {{45.0, 45.0}});
        // Whatever the setup caused is forgotten, so each test sees only its own notices and
        // questions.
        notes().notices.clear();
        notes().questions.clear();
        notes().questionLooks.clear();
    }

    static RecordingNotifier& notes()
    {
        return s_program->notes;
    }

    // Every summary row gets average 30.25, best lap 3 at 29.5 and one lap leading. Each pair is a
    // lap's end time and then its duration, numbered from 1 and stored in both lap tables.
    static void addRacer(const QString& event, int racer, int rank, const QVector<QPair<double, double>>& laps)
    {
        run("INSERT INTO summary_table(event_id,racer_id,rank,average_time,best_lap,best_time,laps_leading) "
            "VALUES (?,?,?,30.25,3,29.5,1);",
            {event, racer, rank});
        for (int k = 0; k < laps.size(); ++k) {
            for (const char* table : {"laps_table", "laps_backup_table"}) {
                run(QString("INSERT INTO %1(event_id,racer_id,lap_number,lap_time,lag_time,time_at_lap,lap_place) "
                            "VALUES (?,?,?,?,0,?,1);")
                        .arg(table),
                    {event, racer, k + 1, laps[k].first, laps[k].second});
            }
        }
    }

    StatisticsPage& page()
    {
        return *window().statisticsPage();
    }

    /// Shows every stored race, clicks `event` and then `racer`: the racer's lap table.
    Listbox& clickRacerOf(const char* event, const char* racer)
    {
        // The events list is filled again first, so the event's row is looked up in its current
        // order.
        page().ShowAllEvents();
        Listbox& events = *page().ListBox_ST_Events();
        clickListRow(events, column(events, 0).indexOf(event));
        Listbox& racers = *page().ListBox_ST_Racers();
        clickListRow(racers, column(racers, 0).indexOf(racer));
        return *page().ListBox_ST_IndividualRacerTable();
    }
};

TEST_F(StoredRacePageTest, ListsEventsResultsLapsAndTheFourGraphs)
{
    page().ShowAllEvents();
    Listbox& events = *page().ListBox_ST_Events();
    // Main, dated 20:14, comes before Heat, dated 19:40.
    EXPECT_EQ(column(events, 0), QStringList({"Main", "Heat"})) << "newest first";
    // A fill selects nothing.
    EXPECT_EQ(events.listIndex(), -1);

    events.setListIndex(0);
    Listbox& racers = *page().ListBox_ST_Racers();
    EXPECT_EQ(column(racers, 0), QStringList({"Anna", "Ben", "anna"})) << "sorted by rank";
    // anna has a summary row but no laps: her count is empty, and Anna and Ben still show.
    EXPECT_EQ(column(racers, 2), QStringList({"4", "3", ""})) << "a racer without laps stops nothing";
    // The last lap ends, 121 s and 93 s, shown as minutes and seconds.
    EXPECT_EQ(column(racers, 3), QStringList({"2:01.00", "1:33.00", ""}));
    // Best lap 3 at 29.5, from the summary row addRacer stored.
    EXPECT_EQ(racers.cell(0, 4), "3/29.50");
    Figure& figure = page().statisticsCanvas()->figure();
    ASSERT_EQ(figure.GraphCount(), 1);
    // One trace each for Anna and Ben; anna has no laps to draw.
    EXPECT_EQ(figure.Graph(0)->TraceCount(), 2);
    EXPECT_EQ(figure.Graph(0)->Title, "Laps Versus Time");

    // Times sort as times: 2:01.00 after 1:33.00, the empty cell first.
    racers.sortRows(3);
    // Ascending by final time: the empty cell, then 1:33.00, then 2:01.00.
    EXPECT_EQ(column(racers, 0), QStringList({"anna", "Ben", "Anna"}));
    racers.sortRows(0);
    EXPECT_EQ(column(racers, 0), QStringList({"Anna", "anna", "Ben"})) << "names as text";

    // The racer by the id of the row: "anna" (no laps) is not "Anna".
    racers.setListIndex(0);
    Listbox& laps = *page().ListBox_ST_IndividualRacerTable();
    // Anna's four laps, with the end times addRacer stored.
    EXPECT_EQ(column(laps, 1), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(column(laps, 2), QStringList({"30", "60.5", "90", "121"}));
    // Row 2 is lap 3, the stored best lap, and its number and time cells are bold.
    EXPECT_TRUE(laps.cellBold(2, 0) && laps.cellBold(2, 2)) << "best lap 3";
    EXPECT_FALSE(laps.cellBold(1, 0));
    // With a racer chosen, the graph holds only that racer's trace.
    EXPECT_EQ(figure.Graph(0)->TraceCount(), 1);
    // After the sort by name, row 1 is anna.
    racers.setListIndex(1);
    EXPECT_EQ(laps.rowCount(), 0) << "the racer without laps";

    struct Case
    {
        int row;
        const char* title;
        const char* heading;
        const char* lap2;
    };

    // With windowOpened set, the graph type menu takes effect.
    page().windowOpened = true;
    // Each case gives the menu row, the graph title, the lap table's third heading and Anna's lap
    // 2 in that column. From the laps addRacer stored, these are lag 0, lap time 30.5, place 1 and
    // end time 60.5.
    for (const Case& c : {Case{1, "Laps Versus Lag", "Lag", "0"},
                          Case{2, "Time Per Lap", "Time", "30.5"},
                          Case{3, "Rank Versus Time", "Rank", "1"},
                          Case{0, "Laps Versus Time", "Time", "60.5"}}) {
        page().PopUpMenu_ST_GraphType()->setListIndex(c.row);
        EXPECT_EQ(figure.Graph(0)->Title, c.title);
        // A new graph type redraws the whole race with two traces, even while a racer is selected.
        EXPECT_EQ(figure.Graph(0)->TraceCount(), 2) << "the whole race again";
        // Anna's row is found again in whatever order the refill left; if neither of the first two
        // rows is hers, row 2 is used.
        racers.setListIndex(racers.cell(0, 0) == "Anna" ? 0 : (racers.cell(1, 0) == "Anna" ? 1 : 2));
        EXPECT_EQ(laps.heading(2), c.heading) << c.title;
        EXPECT_EQ(laps.cell(1, 2), c.lap2) << c.title;
        saveShot(window(), QString("statistics-stored-%1.png").arg(c.row));
    }
    page().windowOpened = false;

    // Hover widens the trace under the pointer.
    events.setListIndex(-1);
    events.setListIndex(0);
    Graph& graph = *figure.Graph(0);
    Trace& first = *graph.Trace(0);
    FigureCanvas& canvas = *page().statisticsCanvas();
    // The pointer goes to the second point of the first trace.
    QTest::mouseMove(&canvas, QPoint(graph.Value2PixelX(first.x.at(1)), graph.Value2PixelY(first.y.at(1))));
    EXPECT_EQ(first.LineWidth, 2);
    EXPECT_EQ(graph.Trace(1)->LineWidth, 1);
    saveShot(window(), "statistics-stored-hover.png");
    // The whole walk raised no notice.
    EXPECT_TRUE(notes().notices.isEmpty()) << notes().notices.join('|').toStdString();
}

TEST_F(StoredRacePageTest, HeadingClicksSortEachListByItsColumnsRule)
{
    mainWindow& w = window();
    // The window is shown on the page again, and the test waits until it is exposed.
    w.PagePanel1()->setValue(mainWindow::kStatisticsPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    page().ShowAllEvents();
    Listbox& events = *page().ListBox_ST_Events();
    // Column 1 holds the dates; a first click sorts ascending.
    clickHeading(events, 1);
    EXPECT_EQ(column(events, 0), QStringList({"Heat", "Main"})) << "dates, oldest first";
    clickHeading(events, 1);
    EXPECT_EQ(column(events, 0), QStringList({"Main", "Heat"})) << "a second click turns the order";

    events.setListIndex(0);
    Listbox& racers = *page().ListBox_ST_Racers();

    struct Case
    {
        int column;
        QStringList names;
    };

    // Final times 2:01.00 and 1:33.00 as times, not as the text "1" or "2"; the empty cell first.
    for (const Case& c : {Case{3, {"anna", "Ben", "Anna"}},
                          Case{3, {"Anna", "Ben", "anna"}},
                          Case{0, {"Anna", "anna", "Ben"}},
                          Case{2, {"anna", "Ben", "Anna"}},
                          Case{1, {"Anna", "Ben", "anna"}},
                          Case{1, {"anna", "Ben", "Anna"}}}) {
        clickHeading(racers, c.column);
        EXPECT_EQ(column(racers, 0), c.names) << "column " << c.column;
    }
    // Going to Heat and back to Main refills the racer list.
    events.setListIndex(1);
    events.setListIndex(0);
    EXPECT_EQ(column(racers, 0), QStringList({"anna", "Ben", "Anna"})) << "a refill keeps the rank order chosen";

    // In the rank-descending order, row 2 is Anna, rank 1.
    racers.setListIndex(2);
    Listbox& laps = *page().ListBox_ST_IndividualRacerTable();
    ASSERT_EQ(column(laps, 2), QStringList({"30", "60.5", "90", "121"}));
    // Lap end times sort as numbers: 121 stays last, where text order would put it second.
    clickHeading(laps, 2);
    EXPECT_EQ(column(laps, 2), QStringList({"30", "60.5", "90", "121"})) << "numbers as numbers";
    clickHeading(laps, 2);
    EXPECT_EQ(column(laps, 2), QStringList({"121", "90", "60.5", "30"}));
    // After the descending sort, row 1 is lap 3 at 90 s, so the bold mark moved with its lap.
    EXPECT_TRUE(laps.cellBold(1, 0) && !laps.cellBold(2, 0)) << "bold stays with the best lap, 90";
    saveShot(w, "statistics-sorted.png");
    // The rank order is put back for the tests that follow, and the window then returns to the
    // start page.
    racers.sortRows(1, Qt::AscendingOrder);
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(StoredRacePageTest, MergeAndSplitTakeTheLapShownInTheRowAndMailOnlyOnChange)
{
    page().ShowAllEvents();
    page().ListBox_ST_Events()->setListIndex(0);
    Listbox& racers = *page().ListBox_ST_Racers();
    racers.setListIndex(column(racers, 0).indexOf("Anna"));
    Listbox& laps = *page().ListBox_ST_IndividualRacerTable();

    // Sorted by time descending, the top row is lap 4: merging it joins it to lap 3.
    laps.sortRows(1, Qt::DescendingOrder);
    ASSERT_EQ(laps.cell(0, 1), "4");
    laps.setListIndex(0);
    // The recording notifier answers the one question Yes.
    notes().answers = {true};
    QTest::mouseClick(page().PushButton_ST_Merge(), Qt::LeftButton);
    EXPECT_EQ(notes().questions.size(), 1);
    const RecordedQuestionLook yesFirst{QuestionDefault::Yes, QuestionIcon::Question};
    EXPECT_EQ(notes().questionLooks.last(), yesFirst) << "Yes is the default button";
    // Lap 4 (31 s) merged into lap 3 (29.5 s) leaves lap 3 ending at 121 after 60.5 s.
    EXPECT_EQ(storedLaps("2", 1), QStringList({"1:30:30", "2:60.5:30.5", "3:121:60.5"}));
    // Racer 1 is Anna, and her table now has three laps.
    EXPECT_EQ(page().selectedRacerId(), "1") << "the racer is selected again";
    EXPECT_EQ(column(laps, 1), QStringList({"1", "2", "3"}));

    // Split lap 1 (30 s): two laps of 15 s, the later ones move up.
    laps.setListIndex(0);
    notes().answers = {true};
    QTest::mouseClick(page().PushButton_ST_Split(), Qt::LeftButton);
    // Lap 1 now ends at 15 and lap 2 at 30, where lap 1 used to end. The old laps 2 and 3 keep
    // their times as laps 3 and 4.
    EXPECT_EQ(storedLaps("2", 1), QStringList({"1:15:15", "2:30:15", "3:60.5:30.5", "4:121:60.5"}));
    // The race was rebuilt: Anna (4 laps) ranks first, Ben's lap 1 place follows the split.
    EXPECT_EQ(racers.cell(0, 0), "Anna");

    // No lap selected: a message, no question.
    notes().questions.clear();
    // With no lap row selected, Merge shows a notice and asks nothing.
    laps.clearSelection();
    QTest::mouseClick(page().PushButton_ST_Merge(), Qt::LeftButton);
    EXPECT_TRUE(notes().questions.isEmpty());
    EXPECT_EQ(notes().notices.value(0), "Please select the lap you want to change.");
}

// A lap made by a merge or a split is rounded as recorded laps are: 1.1 + 2.2 is
// 3.3000000000000003 in binary, and 21.4 + 10.15 is 31.549999999999997.
TEST_F(StoredRacePageTest, MergedAndSplitLapsAreStoredWithoutBinaryNoise)
{
    run("INSERT INTO race_table(event_id,event_name,race_type,rankmethod,date_added) VALUES "
        "(3,'Club Night','Lap','Total Laps','2024-05-04 19:00:00');");
    // Dora's laps end at 1.1, 3.3, 21.4 and 41.7 s and last 1.1, 2.2, 18.1 and 20.3 s.
    addRacer("3", 4, 1, {{1.1, 1.1}, {3.3, 2.2}, {21.4, 18.1}, {41.7, 20.3}});
    Listbox& laps = clickRacerOf("Club Night", "Dora");
    ASSERT_EQ(column(laps, 1), QStringList({"1", "2", "3", "4"}));

    // Merging lap 1 into lap 2 gives a lap of 1.1 + 2.2, stored as 3.3.
    clickListRow(laps, 0);
    notes().answers = {true};
    QTest::mouseClick(page().PushButton_ST_Merge(), Qt::LeftButton);
    EXPECT_EQ(storedLaps("3", 4), QStringList({"1:3.3:3.3", "2:21.4:18.1", "3:41.7:20.3"}));

    // Splitting lap 3 (20.3 s) gives halves of 10.15 s. The first half ends at 21.4 + 10.15,
    // stored as 31.55.
    clickListRow(laps, column(laps, 1).indexOf("3"));
    notes().answers = {true};
    QTest::mouseClick(page().PushButton_ST_Split(), Qt::LeftButton);
    EXPECT_EQ(storedLaps("3", 4), QStringList({"1:3.3:3.3", "2:21.4:18.1", "3:31.55:10.15", "4:41.7:10.15"}));
    // Neither change raised a notice.
    EXPECT_TRUE(notes().notices.isEmpty()) << notes().notices.join('|').toStdString();
}

// A lap timed in thousandths is split into a first half in hundredths and the rest of the lap:
// the halves add up to the lap, and the next lap starts where the second half ends.
TEST_F(StoredRacePageTest, ASplitLapKeepsItsThousandths)
{
    run("INSERT INTO race_table(event_id,event_name,race_type,rankmethod,date_added) VALUES "
        "(3,'Club Night','Lap','Total Laps','2024-05-04 19:00:00');");
    // Lap 2 runs from 10 to 35.951 s, which is 25.951 s.
    addRacer("3", 4, 1, {{10.0, 10.0}, {35.951, 25.951}, {60.0, 24.049}});
    Listbox& laps = clickRacerOf("Club Night", "Dora");
    // Lap 2 is found by its number, not by its row.
    clickListRow(laps, column(laps, 1).indexOf("2"));

    // Here the page's own message box is shown and answered Yes, instead of a recorded question.
    RealBoxes boxes;
    boxes.answers = {{QMessageBox::Yes, {}}};
    QTest::mouseClick(page().PushButton_ST_Split(), Qt::LeftButton);
    EXPECT_EQ(boxes.texts.size(), 1) << "the question, answered Yes";
    // Half of 25.951 in hundredths is 12.97, ending at 22.97. The rest, 25.951 - 12.97 = 12.981,
    // ends at the lap's old end of 35.951, so lap 4 keeps its start.
    EXPECT_EQ(storedLaps("3", 4), QStringList({"1:10:10", "2:22.97:12.97", "3:35.951:12.981", "4:60:24.049"}));
}

// A lag is the difference of two stored times, which carries binary noise (20.36 - 20.3 is
// 0.05999999999999872): the rebuild after a correction rounds it. What older versions stored
// with noise is shown without: times to thousandths, other numbers with at most 15 significant
// digits.
TEST_F(StoredRacePageTest, LagsAndAveragesAreShownAndRebuiltWithoutBinaryNoise)
{
    run("INSERT INTO race_table(event_id,event_name,race_type,rankmethod,date_added) VALUES "
        "(3,'Club Night','Lap','Total Laps','2024-05-04 19:00:00');");
    // Ben's laps end at 5, 20.3 and 40 s; Dora's end at 20.36 and 40.5 s.
    addRacer("3", 2, 1, {{5.0, 5.0}, {20.3, 15.3}, {40.0, 19.7}});
    addRacer("3", 4, 2, {{20.36, 20.36}, {40.5, 20.14}});
    // Dora's lags and average are overwritten with noisy doubles: 0.06 plus noise, 40.5 - 40.36,
    // and 20.25 less 1e-14.
    run("UPDATE laps_table SET lag_time = ? WHERE event_id = 3 AND racer_id = 4 AND lap_number = 1;"
        "UPDATE laps_table SET lag_time = ? WHERE event_id = 3 AND racer_id = 4 AND lap_number = 2;"
        "UPDATE summary_table SET average_time = ? WHERE event_id = 3 AND racer_id = 4;",
        {0.06000000000000005, 40.5 - 40.36, 20.25 - 1e-14});
    page().ShowAllEvents();
    Listbox& events = *page().ListBox_ST_Events();
    clickListRow(events, column(events, 0).indexOf("Club Night"));
    page().windowOpened = true;
    // One step down the menu, from Laps Versus Time to Laps Versus Lag, so the lap table's third
    // column shows lags.
    QTest::keyClick(page().PopUpMenu_ST_GraphType(), Qt::Key_Down);
    ASSERT_EQ(page().graphTypeSelected(), "Laps Versus Lag");
    Listbox& racers = *page().ListBox_ST_Racers();
    const int dora = int(column(racers, 0).indexOf("Dora"));
    EXPECT_EQ(racers.cell(dora, 5), "20.25") << "the average";
    clickListRow(racers, dora);
    Listbox& laps = *page().ListBox_ST_IndividualRacerTable();
    // The noisy lags display as 0.06 and 0.14.
    EXPECT_EQ(column(laps, 2), QStringList({"0.06", "0.14"}));

    // Ben's first lap merged into his second: the race is rebuilt, and Dora ends lap 1 0.06 s
    // after him.
    clickListRow(racers, column(racers, 0).indexOf("Ben"));
    clickListRow(laps, 0);
    notes().answers = {true};
    // After the merge, Ben's laps end at 20.3 and 40, so Dora's lags become 20.36 - 20.3 and 40.5
    // - 40.
    QTest::mouseClick(page().PushButton_ST_Merge(), Qt::LeftButton);
    QStringList lags;
    const auto stored = G_Database->sqlSelect(
        "SELECT lag_time FROM laps_table WHERE event_id = 3 AND racer_id = 4 ORDER BY lap_number");
    for (; stored && !stored->eof(); stored->moveNext()) {
        lags.append(stored->idxField(1).stringValue());
    }
    // The rebuilt lags are stored without noise.
    EXPECT_EQ(lags, QStringList({"0.06", "0.5"}));
    clickListRow(racers, column(racers, 0).indexOf("Dora"));
    EXPECT_EQ(column(laps, 2), QStringList({"0.06", "0.5"}));
    saveShot(window(), "statistics-lags-without-noise.png");
    // One step up restores Laps Versus Time, and windowOpened is then cleared for the other tests.
    QTest::keyClick(page().PopUpMenu_ST_GraphType(), Qt::Key_Up);
    page().windowOpened = false;
    EXPECT_TRUE(notes().notices.isEmpty()) << notes().notices.join('|').toStdString();
}

// A racer with one lap holds the best time of "no best lap" (999) and a lap number left from an
// earlier race: the report the director opens shows no best lap for it.
TEST_F(StoredRacePageTest, TheListAndTheOpenedReportShowNoBestLapForARacerWithOneLap)
{
    // Records the URL the page asks to open.
    RecordingUrlOpener opener;
    // Dora has one lap in Heat, yet her summary claims lap 3 at 999.
    run("UPDATE summary_table SET best_time=999, best_lap=3 WHERE event_id=1 AND racer_id=4;");
    page().ShowAllEvents();
    Listbox& events = *page().ListBox_ST_Events();
    clickListRow(events, column(events, 0).indexOf("Heat"));
    Listbox& racers = *page().ListBox_ST_Racers();
    ASSERT_EQ(column(racers, 0), QStringList({"Ben", "Dora"}));
    // Ben's best lap shows, and Dora's cell is empty.
    EXPECT_EQ(column(racers, 4), QStringList({"3/29.50", ""})) << "the no-best time is no lap";

    QTest::mouseClick(page().BevelButton_ST_ViewReport(), Qt::LeftButton);
    ASSERT_EQ(opener.opened.size(), 1) << notes().notices.join('|').toStdString();
    // race.xml is read from the folder of the opened page.
    QFile xml(QFileInfo(opener.opened[0].toLocalFile()).dir().filePath("race.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    QStringList best;
    // Each racer's name with the text of its best element; an empty <best/> captures nothing,
    // which gives "Dora=".
    const QRegularExpression racer(QStringLiteral("<racer>.*?<name>(.*?)</name>.*?<best(?:/>|>(.*?)</best>)"),
                                   QRegularExpression::DotMatchesEverythingOption);
    for (auto it = racer.globalMatch(QString::fromUtf8(xml.readAll())); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        best.append(m.captured(1) + '=' + m.captured(2));
    }
    EXPECT_EQ(best, QStringList({"Ben=3/29.5", "Dora="})) << "the best lap as stored";
    QFile html(opener.opened[0].toLocalFile());
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    // No best time of 999 is printed anywhere in the page.
    EXPECT_FALSE(html.readAll().contains("999.")) << "no best lap is printed";

    // Nor is a lap of its table marked as the best.
    run("UPDATE summary_table SET best_time=999, best_lap=2 WHERE event_id=2 AND racer_id=2;");
    const Listbox& laps = clickRacerOf("Main", "Ben");
    ASSERT_EQ(laps.rowCount(), 3);
    for (int row = 0; row < laps.rowCount(); ++row) {
        EXPECT_FALSE(laps.cellBold(row, 0)) << "lap " << row + 1;
    }
}

// A race timed to the thousandth and listed with the lap counter's two decimals: the report the
// director opens shows the time and the best lap as stored, as the e-mailed report does, never a
// rounded text padded with a zero.
TEST_F(StoredRacePageTest, TheOpenedReportShowsTimesAsStoredNotAsTheListRoundsThem)
{
    RecordingUrlOpener opener;
    // Anna's lap 3 becomes 29.501 s ending at 90.001, her lap 4 ends at 121.001, and her best time
    // becomes 29.501.
    run("UPDATE laps_table SET time_at_lap=29.501, lap_time=90.001 WHERE event_id=2 AND racer_id=1 AND lap_number=3;"
        "UPDATE laps_table SET lap_time=121.001 WHERE event_id=2 AND racer_id=1 AND lap_number=4;"
        "UPDATE summary_table SET best_time=29.501 WHERE event_id=2 AND racer_id=1;");
    page().ShowAllEvents();
    Listbox& events = *page().ListBox_ST_Events();
    clickListRow(events, column(events, 0).indexOf("Main"));
    Listbox& racers = *page().ListBox_ST_Racers();
    // The list rounds to two decimals: 2:01.00 and 3/29.50.
    ASSERT_EQ(racers.cell(0, 3), "2:01.00");
    ASSERT_EQ(racers.cell(0, 4), "3/29.50");

    QTest::mouseClick(page().BevelButton_ST_ViewReport(), Qt::LeftButton);
    ASSERT_EQ(opener.opened.size(), 1) << notes().notices.join('|').toStdString();
    QFile html(opener.opened[0].toLocalFile());
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QStringList shown = resultRows(QString::fromUtf8(html.readAll()));
    ASSERT_GE(shown.size(), 2);
    // The cells are rank, name, laps, final time, average, best lap with its number, and laps
    // leading, with every time in thousandths.
    EXPECT_EQ(shown[0], "1|Anna|4|2:01.001|30.250|29.501 (Lap 3)|1");
    EXPECT_EQ(shown[1], "2|Ben|3|1:33.000|30.250|29.500 (Lap 3)|1");

    // The e-mailed report is built from the same database, and its first two rows must match the
    // opened page's.
    const ReportText emailed = generateHtmlReport(*G_Database, *G_Preferences, "Main", true);
    EXPECT_EQ(resultRows(emailed.text).mid(0, 2), shown.mid(0, 2));
}

TEST_F(StoredRacePageTest, DeletingARaceOrARacerAsksAndRemovesEveryRow)
{
    page().ShowAllEvents();
    // Row 1 is Heat, the older race.
    page().ListBox_ST_Events()->setListIndex(1);
    Listbox& racers = *page().ListBox_ST_Racers();
    racers.setListIndex(column(racers, 0).indexOf("Dora"));
    // A No answer leaves both racers in place.
    notes().answers = {false};
    QTest::mouseClick(page().BevelButton_ST_DeleteRacer(), Qt::LeftButton);
    EXPECT_EQ(racers.rowCount(), 2) << "No changes nothing";
    notes().answers = {true};
    QTest::mouseClick(page().BevelButton_ST_DeleteRacer(), Qt::LeftButton);
    EXPECT_EQ(column(racers, 0), QStringList({"Ben"}));
    EXPECT_TRUE(storedLaps("1", 4).isEmpty());

    // Ben is now the race's only racer, so deleting him asks nothing and shows a notice instead.
    racers.setListIndex(0);
    notes().notices.clear();
    QTest::mouseClick(page().BevelButton_ST_DeleteRacer(), Qt::LeftButton);
    EXPECT_EQ(notes().notices.value(0), "Last racer in race, can not delete racer from race");

    // Deleting Heat removes its rows from all three tables.
    notes().answers = {true};
    QTest::mouseClick(page().BevelButton_ST_DeleteEvent(), Qt::LeftButton);
    EXPECT_EQ(column(*page().ListBox_ST_Events(), 0), QStringList({"Main"}));
    for (const char* table : {"race_table", "summary_table", "laps_table"}) {
        const auto set = G_Database->sqlSelect(QString("SELECT count(*) FROM %1 WHERE event_id=1").arg(table));
        EXPECT_EQ(set->idxField(1).integerValue(), 0) << table;
    }
    // Both questions make Yes the default button.
    const RecordedQuestionLook yesFirst{QuestionDefault::Yes, QuestionIcon::Question};
    // Three questions: two for Dora and one for the race. The last-racer case asked none.
    EXPECT_EQ(notes().questionLooks.size(), 3);
    for (const RecordedQuestionLook& look : notes().questionLooks) {
        EXPECT_EQ(look, yesFirst);
    }
}

// "anna" has results in Main but no laps, as on a file whose laps were lost: deleting Ben's
// results keeps hers as they were stored, placed after the racer with laps.
TEST_F(StoredRacePageTest, DeletingOneRacersResultsKeepsEveryOtherRacersResultsAlsoWithoutLaps)
{
    clickRacerOf("Main", "Ben");
    Listbox& racers = *page().ListBox_ST_Racers();
    ASSERT_EQ(page().selectedRacerId(), "2");
    {
        // The box object lives only in this block, so its destructor puts the previous notifier
        // back before the checks below.
        RealBoxes boxes;
        boxes.answers = {{QMessageBox::Yes, {}}};
        QTest::mouseClick(page().BevelButton_ST_DeleteRacer(), Qt::LeftButton);
        EXPECT_EQ(boxes.texts.size(), 1) << "the question, answered Yes: " << boxes.texts.join('|').toStdString();
    }
    // anna keeps her results without laps and moves up behind Anna, with ranks 1 and 2.
    EXPECT_EQ(column(racers, 0), QStringList({"Anna", "anna"}));
    EXPECT_EQ(column(racers, 1), QStringList({"1", "2"}));
    EXPECT_TRUE(storedLaps("2", 2).isEmpty());
    const auto kept = G_Database->sqlSelect(
        "SELECT rank,average_time,best_lap,best_time,laps_leading FROM summary_table WHERE event_id=2 AND racer_id=3");
    ASSERT_TRUE(kept && !kept->eof());
    // Her rank is now 2; her average, best lap, best time and laps leading keep the values
    // addRacer stored.
    EXPECT_EQ(kept->idxField(1).integerValue(), 2);
    EXPECT_EQ(kept->idxField(2).doubleValue(), 30.25);
    EXPECT_EQ(kept->idxField(3).integerValue(), 3);
    EXPECT_EQ(kept->idxField(4).doubleValue(), 29.5);
    EXPECT_EQ(kept->idxField(5).integerValue(), 1);
}

// A file named like a kept race beside the database, even one that cannot be read, hides no race
// whose results are stored: after the list is filled again (here by deleting another race), the
// race is listed and opens with its results.
TEST_F(StoredRacePageTest, AStoredRaceStaysListedWhateverFileIsNamedAfterIt)
{
    // A file named after race 2, Main, holding cut-off JSON, sits beside the database file.
    const QString kept = G_Database->databaseFile() + "-kept-race-2.json";
    QFile junk(kept);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("{\"cut");
    junk.close();
    // Heat is selected, so the delete below removes Heat and refills the list.
    clickRacerOf("Heat", "Dora");
    {
        RealBoxes boxes;
        boxes.answers = {{QMessageBox::Yes, {}}};
        QTest::mouseClick(page().BevelButton_ST_DeleteEvent(), Qt::LeftButton);
        EXPECT_EQ(boxes.texts.size(), 1) << "the question, answered Yes: " << boxes.texts.join('|').toStdString();
    }
    Listbox& events = *page().ListBox_ST_Events();
    // Only Main is left, and it is still listed despite the file.
    EXPECT_EQ(column(events, 0), QStringList({"Main"}));
    clickListRow(events, column(events, 0).indexOf("Main"));
    EXPECT_EQ(column(*page().ListBox_ST_Racers(), 0), QStringList({"Anna", "Ben", "anna"}));
    saveShot(window(), "statistics-listed-beside-a-kept-file.png");
    // Otherwise the file would stay beside the shared database for later tests.
    QFile::remove(kept);
}

TEST_F(StoredRacePageTest, TheReassignWindowMovesTheResultsToTheChosenRacer)
{
    page().ShowAllEvents();
    QTest::mouseClick(page().BevelButton_ST_ReassignRacer(), Qt::LeftButton);
    // With no event or racer selected, the button only shows a notice.
    EXPECT_EQ(notes().notices.value(0), "Please select an event and racer that you want to reassign");

    page().ListBox_ST_Events()->setListIndex(1);
    Listbox& racers = *page().ListBox_ST_Racers();
    racers.setListIndex(column(racers, 0).indexOf("Dora"));
    // The page's racer list widths are replaced with twelve known ones for this test.
    page().racerListColumnWidths = [] { return QStringLiteral("0,1.5*,*,*,*,*,*,1.5*,64,*,32,54"); };
    QTest::mouseClick(page().BevelButton_ST_ReassignRacer(), Qt::LeftButton);
    auto* reassign = window().findChild<reassignRacerWindow*>();
    ASSERT_TRUE(reassign);
    Listbox& list = *reassign->RacerListBox();
    // The reassign list keeps eleven of them, dropping the 32 at index 10.
    EXPECT_EQ(list.columnWidths(), "0,1.5*,*,*,*,*,*,1.5*,64,*,54") << "its own eleven columns";
    EXPECT_EQ(list.columnWidth(10), 54) << "Enabled keeps its width, not the colour column's";
    // Heat's results belong to Ben and Dora, so only Anna and anna can receive Dora's.
    EXPECT_EQ(column(list, 1), QStringList({"Anna", "anna"})) << "racers without a result in the race, by name";
    EXPECT_EQ(reassign->Label_Overview()->text(),
              "Please select the racer to assign the results of racer 'Dora' in race 'Heat' to");
    saveShot(*reassign, "reassign-racer-window.png");

    list.setListIndex(column(list, 1).indexOf("Anna"));
    // Earlier timed notices are dropped, so the one from OK is counted alone.
    notes().timedNotices.clear();
    QTest::mouseClick(reassign->PushButton_OK(), Qt::LeftButton);
    // Lets the work queued by the click run before the checks.
    QCoreApplication::processEvents();
    ASSERT_EQ(notes().timedNotices.size(), 1u);
    EXPECT_EQ(notes().timedNotices[0]->message, "Updated");
    EXPECT_EQ(notes().timedNotices[0]->timeLimit, 1);
    // Dora's 45 s lap now belongs to Anna, racer 1.
    EXPECT_EQ(storedLaps("1", 4), QStringList());
    EXPECT_EQ(storedLaps("1", 1), QStringList({"1:45:45"}));
    EXPECT_EQ(column(racers, 0).contains("Anna"), true) << "the page shows the race again";
    // The default widths come back for later tests.
    page().racerListColumnWidths = nullptr;
}

// The reassign window's prompt names the racer and the race: with a long race name it is drawn
// smaller, and in two lines when one is too short even so (a name of some 250 characters), in the
// label's own place, never cut.
TEST_F(StoredRacePageTest, TheReassignPromptReadsWholeWithALongRaceName)
{
    const QString longName = QStringLiteral("Spring Championship Round 7, Senior Electric Touring Cars 1:10, "
                                            "A Main (run again after the rain break)");
    // About 250 characters: too long for one line even in the smallest font.
    const QString longestName = longName + QStringLiteral(", Regional Series Qualifier for the Northern Counties "
                                                          "Club Championship, Senior Electric Touring Cars, Final Day, "
                                                          "Evening Session, Round Two");
    ASSERT_GE(longestName.size(), 240);
    const QString shortName = QStringLiteral("Club Night Heat 3 of the Electric Touring Cars");
    // The short name fits on one line, the long one needs a smaller font, and the longest needs
    // two lines as well.
    for (const QString& name : {shortName, longName, longestName}) {
        SCOPED_TRACE(name.toStdString());
        run("UPDATE race_table SET event_name = ? WHERE event_id = 1;", {name});
        // The event is renamed first, so the list is searched by its new name.
        clickRacerOf(name.toUtf8().constData(), "Dora");
        QTest::mouseClick(page().BevelButton_ST_ReassignRacer(), Qt::LeftButton);
        // The QPointer turns null once the window is deleted, which the end of the loop checks.
        QPointer<reassignRacerWindow> reassign = window().findChild<reassignRacerWindow*>();
        ASSERT_TRUE(reassign);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(reassign));
        const Label& prompt = *reassign->Label_Overview();
        EXPECT_EQ(prompt.text(),
                  "Please select the racer to assign the results of racer 'Dora' in race '" + name + "' to");
        EXPECT_EQ(prompt.geometry(), QRect(20, 14, 694, 20)) << "the label keeps its designed place";
        EXPECT_GE(QFontInfo(prompt.font()).pixelSize(), 8);
        const QRect room = prompt.contentsRect();
        // The space the text needs in the label's font, laid out in its contents area with its
        // alignment, and wrapped only if the label wraps.
        const QRect drawn = QFontMetrics(prompt.font())
                                .boundingRect(room,
                                              int(prompt.alignment()) | (prompt.wordWrap() ? Qt::TextWordWrap : 0),
                                              prompt.text());
        EXPECT_TRUE(room.contains(drawn)) << "the text needs " << drawn.width() << "x" << drawn.height() << " in "
                                          << room.width() << "x" << room.height();
        // An empty result is expected, meaning the text is shown whole.
        EXPECT_EQ(ControlBuilder::wholeTextIfCut(*reassign->Label_Overview()), QString());
        EXPECT_EQ(prompt.wordWrap(), name != shortName) << "two lines only where one is too short";
        if (name == longName) {
            saveShot(*reassign, "reassign-racer-window-long-race-name.png");
        }
        reassign->close();
        // Delivers pending deferred deletes, so the closed window is gone before the next name
        // opens a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(reassign);
    }
}

TEST_F(StoredRacePageTest, TheLiveGraphDrawsTheActiveRacersOnlyWhenShownAndEnabled)
{
    // Two live cars on three laps each, with B one second behind A on every lap.
    raceObject& race = s_program->race;
    for (int r = 0; r < 2; ++r) {
        auto car = std::make_shared<raceCar>();
        car->theName = r == 0 ? QStringLiteral("Live A") : QStringLiteral("Live B");
        car->lapCounts = {1, 2, 3};
        car->lapTimes = {30.0 + r, 60.0 + r, 90.0 + r};
        car->timeAtLap = {30, 30, 30};
        car->lagTimes = {0, double(r), double(r)};
        car->lapPlaces = {double(r + 1), double(r + 1), double(r + 1)};
        race.activeRacers.append(car);
    }
    Figure& figure = page().statisticsCanvas()->figure();
    figure.Initialize();
    // The setting is written before each redraw; while it is disabled, the graph gets no traces.
    G_Preferences->write(QStringLiteral("disableLiveGraphing"), true);
    window().AnimateStatisticScreen();
    EXPECT_EQ(figure.Graph(0)->TraceCount(), 0) << "switched off";
    G_Preferences->write(QStringLiteral("disableLiveGraphing"), false);
    window().AnimateStatisticScreen();
    EXPECT_EQ(figure.Graph(0)->TraceCount(), 2);
    EXPECT_EQ(figure.Graph(0)->Title, "Laps Versus Time");
    // The live racers are removed, so later tests see none.
    race.activeRacers.clear();
}

TEST_F(StoredRacePageTest, AFailedReadOfTheStoredRaceIsShownByThePage)
{
    struct Case
    {
        const char* table;
        const char* notice;
    };

    // Each read of the selected race, paired with the notice its failure should show.
    const Case cases[] = {
        {"laps_table", "Error finding laps table information"},
        {"summary_table", "Error, no records returned in summary_table"},
    };
    page().ShowAllEvents();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.table);
        // Renaming the table away makes the page's read of it fail.
        run(QString("ALTER TABLE %1 RENAME TO gone;").arg(each.table));
        notes().notices.clear();
        // Clearing the selection and setting it again makes the page read the race anew.
        page().ListBox_ST_Events()->setListIndex(-1);
        page().ListBox_ST_Events()->setListIndex(0);
        // The table gets its name back before the check, so a failed check still leaves the
        // database whole for the next case.
        run(QString("ALTER TABLE gone RENAME TO %1;").arg(each.table));
        EXPECT_EQ(notes().notices, QStringList{each.notice});
    }
    // Without race_table, filling the list fails.
    run("ALTER TABLE race_table RENAME TO gone;");
    notes().notices.clear();
    page().ShowAllEvents();
    run("ALTER TABLE gone RENAME TO race_table;");
    EXPECT_EQ(notes().notices, QStringList{"No Events Found!"});
}

TEST_F(StoredRacePageTest, TheLapTableAlwaysBelongsToTheRacerSelectedInTheSelectedRace)
{
    page().ShowAllEvents();
    Listbox& events = *page().ListBox_ST_Events();
    Listbox& racers = *page().ListBox_ST_Racers();
    Listbox& laps = *page().ListBox_ST_IndividualRacerTable();
    clickListRow(events, column(events, 0).indexOf("Main"));
    clickListRow(racers, column(racers, 0).indexOf("Anna"));
    // Four rows, each naming Anna.
    ASSERT_EQ(column(laps, 0), QStringList(4, "Anna"));
    clickListRow(laps, 1);
    ASSERT_EQ(laps.listIndex(), 1);

    // Another race: none of its racers is selected, so no laps are shown and nothing is changed.
    clickListRow(events, column(events, 0).indexOf("Heat"));
    EXPECT_EQ(racers.listIndex(), -1);
    EXPECT_EQ(laps.rowCount(), 0);
    // Three Yes answers are ready, yet none of the three actions may ask.
    notes().answers = {true, true, true};
    QTest::mouseClick(page().PushButton_ST_Merge(), Qt::LeftButton);
    QTest::mouseClick(page().PushButton_ST_Split(), Qt::LeftButton);
    QTest::mouseClick(page().BevelButton_ST_DeleteRacer(), Qt::LeftButton);
    EXPECT_EQ(notes().notices,
              QStringList({"Please select the lap you want to change.",
                           "Please select the lap you want to change.",
                           "You must select a racer to delete"}));
    EXPECT_TRUE(notes().questions.isEmpty()) << notes().questions.join('|').toStdString();
    // All four of Anna's laps in Main are still stored.
    EXPECT_EQ(storedLaps("2", 1).size(), 4);
    EXPECT_EQ(column(racers, 0), QStringList({"Ben", "Dora"})) << "nobody's results deleted";

    // Dora's results move to Anna: Dora's laps no longer show.
    clickListRow(racers, column(racers, 0).indexOf("Dora"));
    ASSERT_EQ(column(laps, 0), QStringList{"Dora"});
    page().racerListColumnWidths = [] { return QStringLiteral("0,1.5*,*,*,*,*,*,1.5*,64,*,32,54"); };
    QTest::mouseClick(page().BevelButton_ST_ReassignRacer(), Qt::LeftButton);
    auto* reassign = window().findChild<reassignRacerWindow*>();
    ASSERT_TRUE(reassign);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reassign));
    Listbox& to = *reassign->RacerListBox();
    // The row is clicked in column 1, the name.
    clickListRow(to, column(to, 1).indexOf("Anna"), 1);
    QTest::mouseClick(reassign->PushButton_OK(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Heat now lists Ben and Anna, who took Dora's results.
    EXPECT_EQ(column(racers, 0), QStringList({"Ben", "Anna"}));
    // The refill selects nobody, so the lap table stays empty.
    EXPECT_EQ(racers.listIndex(), -1);
    EXPECT_EQ(column(laps, 0), QStringList()) << "no racer selected, no laps";
    page().racerListColumnWidths = nullptr;
}

// At 1024 x 768 the three lists fit their texts by shrinking them, but never below 8 pixels: a
// heading or cell that still does not fit is cut, and shows its whole text as a tooltip.
TEST_F(StoredRacePageTest, TheListsDrawNoTextBelowEightPixelsAndShowCutHeadingsWhole)
{
    page().ShowAllEvents();
    Listbox& events = *page().ListBox_ST_Events();
    Listbox& racers = *page().ListBox_ST_Racers();
    Listbox& laps = *page().ListBox_ST_IndividualRacerTable();
    clickListRow(events, column(events, 0).indexOf("Main"));
    clickListRow(racers, column(racers, 0).indexOf("Anna"));
    ASSERT_GT(laps.rowCount(), 0);
    saveShot(window(), "statistics-1024x768.png");
    saveShot(racers, "statistics-result-list.png");

    // A font set in points has pixelSize -1, so its size in pixels comes from QFontInfo.
    const auto pixels = [](const QFont& font) {
        return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    };
    int cut = 0;
    for (Listbox* list : {&events, &racers, &laps}) {
        const std::string name = list->objectName().toStdString();
        for (int c = 0; c < list->columnCount(); ++c) {
            // Hidden columns draw nothing and are skipped.
            if (list->isColumnHidden(c)) {
                continue;
            }
            EXPECT_GE(pixels(list->headingFont(c)), 8) << name << " heading " << c;
            for (int r = 0; r < list->rowCount(); ++r) {
                EXPECT_GE(pixels(list->topLevelItem(r)->font(c)), 8) << name << " row " << r << " column " << c;
            }
            // A heading wider than its column in its font is cut: hovering it shows it whole.
            const QString heading = list->heading(c);
            QHeaderView& header = *list->header();
            // A heading's room is its section width less the style's margin on both sides.
            const int room =
                header.sectionSize(c) - 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
            if (QFontMetrics(list->headingFont(c)).horizontalAdvance(heading) > room) {
                ++cut;
                // Any earlier tooltip is hidden first, so isVisible reports this heading's
                // tooltip.
                QToolTip::hideText();
                const QPoint at = headingCentre(header, c);
                // A tooltip request at the heading's centre, as a hovering pointer would send it.
                QHelpEvent help(QEvent::ToolTip, at, header.viewport()->mapToGlobal(at));
                QApplication::sendEvent(header.viewport(), &help);
                EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1000)) << name << " " << c;
                EXPECT_EQ(QToolTip::text(), heading) << name << " heading " << c;
            }
        }
    }
    // At least one heading must be cut, or the tooltip checks never ran.
    EXPECT_GT(cut, 0) << "\"Laps Leading\" does not fit its column at 8 pixels";
    QToolTip::hideText();
}

// View Report writes the race's pages and opens them in the browser; when no browser starts,
// the director is told where the report is.
TEST_F(StoredRacePageTest, ViewReportSaysWhereTheReportIsWhenNoBrowserStarts)
{
    RecordingUrlOpener browser;
    page().ShowAllEvents();
    Listbox& events = *page().ListBox_ST_Events();
    clickListRow(events, column(events, 0).indexOf("Main"));
    for (const bool starts : {true, false}) {
        SCOPED_TRACE(starts ? "a browser starts" : "no browser starts");
        // Sets whether the recorded opener reports the browser as started.
        browser.opens = starts;
        browser.opened.clear();
        notes().notices.clear();
        QTest::mouseClick(page().BevelButton_ST_ViewReport(), Qt::LeftButton);
        ASSERT_EQ(browser.opened.size(), 1);
        const QString report = browser.opened[0].toLocalFile();
        // The page is written under a folder named after the race.
        EXPECT_TRUE(report.endsWith("/Main/race.html")) << report.toStdString();
        EXPECT_TRUE(QFile::exists(report));
        if (starts) {
            EXPECT_TRUE(notes().notices.isEmpty()) << notes().notices.join('|').toStdString();
        } else {
            ASSERT_EQ(notes().notices.size(), 1);
            // The notice names the page's path.
            EXPECT_TRUE(notes().notices[0].contains(report)) << notes().notices[0].toStdString();
            EXPECT_TRUE(notes().notices[0].contains("could not be opened")) << notes().notices[0].toStdString();
        }
    }
}

namespace {

/// What the window's own copy of its pixels holds over a widget: what was painted there, stale
/// or not, and no new drawing of it.
QImage shownOnScreen(QWidget& widget)
{
    QWidget& top = *widget.window();
    const QRect area(widget.mapTo(&top, QPoint(0, 0)), widget.size());
    // Grabs, from the window's screen, the area of the top-level window over the widget, in window
    // coordinates. It is converted to one format so that two grabs compare pixel by pixel.
    return top.screen()
        ->grabWindow(top.winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

/// A point of the page that no control covers, between the stored-race list and the results.
QPoint pageBackground(QWidget& page, const QWidget& left, const QWidget& right)
{
    // The middle of the gap between left's right edge and right's left edge, at left's vertical
    // centre, mapped from their parent's coordinates into the page's.
    const QPoint between((left.geometry().right() + right.geometry().left()) / 2, left.geometry().center().y());
    return page.mapFrom(left.parentWidget(), between);
}

} // namespace

// A list refilled after the focus went to the window (a click on a navigation button or on the
// page) paints every row of its new contents, as a full repaint of the list shows them.
TEST_F(StoredRacePageTest, ARefilledListPaintsAllItsRowsWhateverHadTheFocus)
{
    mainWindow& w = window();
    // The window is not maximized, sits at 1024 by 768, and is active before any click.
    w.setWindowState(Qt::WindowNoState);
    w.resize(1024, 768);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    StatisticsPage& shown = page();
    Listbox& events = *shown.ListBox_ST_Events();
    Listbox& racers = *shown.ListBox_ST_Racers();
    Listbox& laps = *shown.ListBox_ST_IndividualRacerTable();
    // (40, 15) lies inside the navigation button.
    const auto clickStatistics = [&] { QTest::mouseClick(w.statisticsCButton(), Qt::LeftButton, {}, QPoint(40, 15)); };
    const auto clickMainThenStatistics = [&] {
        QTest::mouseClick(w.mainCButton(), Qt::LeftButton, {}, QPoint(40, 15));
        // A pause between the two clicks, as a user would leave.
        QTest::qWait(100);
        clickStatistics();
    };
    const auto clickBackground = [&] {
        const QPoint at = pageBackground(shown, events, racers);
        // The point must hit the page itself, not a child control.
        ASSERT_EQ(shown.childAt(at), nullptr);
        QTest::mouseClick(&shown, Qt::LeftButton, {}, at);
    };

    struct Case
    {
        const char* name;
        std::function<void()> away;
        bool pickLap;  // a lap is selected before the focus goes
        Listbox* next; // the list clicked next, and its row's name
        const char* row;
        Listbox* refilled;
    };

    // Three ways of moving the focus to the window before choosing another race, and one, after
    // picking a lap, before choosing another racer.
    const Case cases[] = {
        {"the Statistics button, then another race", clickStatistics, false, &events, "Heat", &racers},
        {"Main and Statistics, then another race", clickMainThenStatistics, false, &events, "Heat", &racers},
        {"the page, then another race", clickBackground, false, &events, "Heat", &racers},
        {"a lap, the page, then another racer", clickBackground, true, &racers, "Ben", &laps},
    };
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a refilled race list and then selects Main and Anna.
        shown.ShowAllEvents();
        // A user's clicks come apart, and the window paints between them.
        const auto settle = [] { QTest::qWait(100); };
        settle();
        clickListRow(events, column(events, 0).indexOf("Main"));
        settle();
        clickListRow(racers, column(racers, 0).indexOf("Anna"));
        settle();
        // Anna's four laps in Main must show before the focus moves away.
        ASSERT_EQ(laps.rowCount(), 4);
        if (c.pickLap) {
            clickListRow(laps, 2);
            settle();
        }
        c.away();
        settle();
        // Each way of moving away leaves the focus on the window itself.
        ASSERT_EQ(QApplication::focusWidget(), &w) << "the window took the focus";
        clickListRow(*c.next, column(*c.next, 0).indexOf(c.row));
        ASSERT_GT(c.refilled->rowCount(), 0);
        // Long enough for any update the refill asked for.
        QTest::qWait(300);
        const QImage painted = shownOnScreen(*c.refilled);
        // What a full repaint of the list shows.
        c.refilled->viewport()->repaint();
        const QImage repainted = shownOnScreen(*c.refilled);
        ASSERT_FALSE(repainted.isNull());
        // Both images are saved, numbered per case, in the screenshots folder the build names.
        const QString shots = QStringLiteral(BRENMOOR_SCREENSHOTS_DIR);
        QDir().mkpath(shots);
        painted.save(QDir(shots).filePath(QString("refilled-list-%1-painted.png").arg(shot)));
        repainted.save(QDir(shots).filePath(QString("refilled-list-%1-repainted.png").arg(shot)));
        ++shot;
        // Equal images mean the refill painted all its rows without a forced repaint.
        EXPECT_TRUE(painted == repainted) << "the rows painted after the refill are the rows it holds";
    }
    EXPECT_TRUE(notes().notices.isEmpty()) << notes().notices.join('|').toStdString();
}
