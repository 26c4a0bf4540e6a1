/*
 * Measures how fast the statistics page fills its race list and shows a chosen race with its
 * racer's laps, over a database holding 1,000 generated races. main builds the application and the
 * test program, stores the races, prints SQLite's query plans for the page's reads and only then
 * runs the benchmarks. Each benchmark takes the shared main window through shownPage. Both report
 * row counts as counters, so a run over an empty or partial list is visible in the output.
 */
#include <QApplication>
#include <QTest>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "BenchmarkMain.h"
#include "WindowFixture.h"
#include "ui/main/StatisticsPage.h"

namespace {

/// 1,000 stored races of 10 racers each, drawn from 200 racers, 30 laps each: 300,000 laps.
void storeRaces(Database& db)
{
    // Four recursive inserts generate every row. Summary row j belongs to race j/10+1 at rank
    // j%10+1. Lap row i belongs to race i/300+1, racer slot (i%300)/30 and lap i%30+1. For i=331
    // that is race 2, racer (1*10+1)%200+1 = 12, lap 2, end time 60+1 = 61 s, lag 1 and place 2.
    // Race i is dated i hours after the base time, so race 1000 is the newest.
    db.sqlExecute(QStringLiteral(
        "INSERT INTO racer_table(racer_id,name,uid,color,hidden) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
        "SELECT i+1 FROM n WHERE i<200) SELECT i,'Racer '||i,'uid'||i,'200,40,40',0 FROM n;"
        "INSERT INTO race_table(event_id,event_name,race_type,rankmethod,date_added) WITH RECURSIVE n(i) AS "
        "(SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) SELECT i,'Race '||i,'Lap','Total Laps',"
        "datetime('2020-01-01 10:00:00','+'||i||' hours') FROM n;"
        "INSERT INTO summary_table(event_id,racer_id,rank,average_time,best_lap,best_time,laps_leading) "
        "WITH RECURSIVE n(j) AS (SELECT 0 UNION ALL SELECT j+1 FROM n WHERE j<9999) "
        "SELECT j/10+1,((j/10)*10+j%10)%200+1,j%10+1,30.0,3,29.5,0 FROM n;"
        "INSERT INTO laps_table(event_id,racer_id,lap_number,lap_time,lag_time,time_at_lap,lap_place) "
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<299999) "
        "SELECT i/300+1,((i/300)*10+(i%300)/30)%200+1,i%30+1,(i%30+1)*30.0+(i%300)/30,(i%300)/30,30.0,"
        "(i%300)/30+1 FROM n;"));
    // A failure is only printed; the commit runs either way.
    if (db.error()) {
        std::fprintf(stderr, "storing failed: %s\n", qPrintable(db.errorMessage()));
    }
    db.commit();
}

// Prints SQLite's plan for a query with the given values bound, one line for each row's detail
// column. A null result prints only the heading line.
void printPlan(Database& db, const QString& sql, const QVariantList& values)
{
    std::fprintf(stderr, "EXPLAIN QUERY PLAN %s\n", qPrintable(sql));
    const auto plan = db.sqlSelect(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
    for (; plan && !plan->eof(); plan->moveNext()) {
        std::fprintf(stderr, "  %s\n", qPrintable(plan->field(QStringLiteral("detail")).stringValue()));
    }
}

// Shows the singleton main window at 1024 by 768 on the statistics page and waits until it is
// exposed. The wait's result is dropped, so the page is returned even if the wait times out.
StatisticsPage& shownPage()
{
    mainWindow* window = mainWindow::instance();
    window->resize(1024, 768);
    window->PagePanel1()->setValue(mainWindow::kStatisticsPage);
    window->show();
    (void)QTest::qWaitForWindowExposed(window);
    return *window->statisticsPage();
}

/// Refilling the event list from race_table (1,000 races), newest first.
void BM_FillEventList(benchmark::State& state)
{
    StatisticsPage& page = shownPage();
    // Only ShowAllEvents is timed; the row count is read once, after the loop.
    for (auto _ : state) {
        page.ShowAllEvents();
    }
    state.counters["rows"] = page.ListBox_ST_Events()->rowCount();
}

/// Choosing a race: its results and graph, then its first racer's laps and graph, painted.
void BM_ShowRaceAndRacerLaps(benchmark::State& state)
{
    StatisticsPage& page = shownPage();
    page.ShowAllEvents();
    Listbox& events = *page.ListBox_ST_Events();
    Listbox& racers = *page.ListBox_ST_Racers();
    int row = 0;
    for (auto _ : state) {
        // Steps 37 rows at a time, modulo the list size. Since 37 and 1,000 share no factor, every
        // race is chosen once before any repeats: 37, 74, …, 999, then 36.
        row = (row + 37) % events.rowCount();
        events.setListIndex(row);
        racers.setListIndex(0);
        // repaint paints at once, so drawing the graph falls inside the timed iteration rather
        // than waiting for the event loop.
        page.statisticsCanvas()->repaint();
    }
    state.counters["laps"] = page.ListBox_ST_IndividualRacerTable()->rowCount();
    state.counters["racers"] = racers.rowCount();
}

} // namespace

// Times in milliseconds over five repetitions, and only the aggregates across them are reported.
BENCHMARK(BM_FillEventList)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShowRaceAndRacerLaps)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    TestProgram program;
    // The races are stored once, before any benchmark, after the test program has been set up.
    storeRaces(*G_Database);
    printPlan(*G_Database, QStringLiteral("SELECT event_id,event_name,date_added FROM race_table"), {});
    printPlan(*G_Database, QStringLiteral("SELECT event_id FROM race_table WHERE event_name==?"), {"Race 5"});
    printPlan(*G_Database,
              QStringLiteral("SELECT s.racer_id,s.rank,s.average_time,s.best_lap,s.best_time,s.laps_leading,r.name,"
                             "r.color FROM summary_table s LEFT JOIN racer_table r ON r.racer_id==s.racer_id WHERE "
                             "s.event_id==? ORDER BY s.id"),
              {5});
    printPlan(*G_Database,
              QStringLiteral("SELECT racer_id,lap_number,lap_time,lag_time,time_at_lap,lap_place FROM laps_table "
                             "WHERE event_id==? ORDER BY racer_id,id"),
              {5});
    // Racer 41 runs in race 5: race index 4 times 10, plus slot 0, modulo 200, plus 1.
    printPlan(*G_Database,
              QStringLiteral("SELECT best_lap,best_time FROM summary_table WHERE event_id==? AND racer_id==?"),
              {5, 41});
    printPlan(*G_Database,
              QStringLiteral("SELECT lap_number,lap_time,lag_time,time_at_lap,lap_place FROM laps_table WHERE "
                             "event_id==? AND racer_id==? ORDER BY id"),
              {5, 41});
    // The benchmarks see the stored races; the window is hidden afterwards.
    runBenchmarks(argc, argv);
    mainWindow::instance()->hide();
    return 0;
}
