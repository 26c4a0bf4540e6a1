// The statistics page's reads of stored races and its two deletions, on a real database file,
// checked against rows worked out by hand.
#include <QFile>

#include "StoredRacesFixture.h"
#include "race/StoredResults.h"

namespace {

// Adds helpers for racer rows, summary values and counts read on the fixture's own connection, and
// builds one three-racer race that several cases below share.
class StoredResultsTest : public StoredRacesFixture
{
protected:
    // Inserts a visible racer (hidden 0) whose uid is built from its id, so id 3 gets "uid3". The
    // colour is "r,g,b" text and defaults to 10,20,30. The commit lets committedCount's second
    // connection see the row.
    void addRacerRow(int id, const QString& name, const QString& color = QStringLiteral("10,20,30"))
    {
        db().sqlExecute(QStringLiteral("INSERT INTO racer_table(racer_id,name,uid,color,hidden) VALUES (?,?,?,?,0);"),
                        {id, name, QStringLiteral("uid%1").arg(id), color});
        db().commit();
    }

    // Overwrites the placeholder values addRacer stored (rank 99). It matches on event and racer,
    // so a racer without a summary row is left as it is. The arguments come in the order rank,
    // average, best lap, best time, laps leading, which is not the column order of the UPDATE.
    void
    setSummary(const QString& event, int racer, int rank, double average, int bestLap, double bestTime, int leading)
    {
        db().sqlExecute(QStringLiteral("UPDATE summary_table SET rank=?,average_time=?,best_lap=?,best_time=?,"
                                       "laps_leading=? WHERE event_id=? AND racer_id=?;"),
                        {rank, average, bestLap, bestTime, leading, event, racer});
        db().commit();
    }

    // Unlike committedCount, this reads through the fixture's own connection. It gives -1 when the
    // select fails or returns no row.
    int count(const QString& sql, const QVariantList& params = {})
    {
        const auto set = db().sqlSelect(sql, params);
        return set && !set->eof() ? set->idxField(1).integerValue() : -1;
    }

    /// Three racers: 1 "Ann" (3 laps), 2 "Bob" (summary row but no laps), 3 "ann" (2 laps).
    QString clubNight()
    {
        // Ann and ann differ only in letter case, so any lookup that matched names without case
        // would confuse racers 1 and 3.
        addRacerRow(1, QStringLiteral("Ann"), QStringLiteral("255,0,0"));
        addRacerRow(2, QStringLiteral("Bob"));
        addRacerRow(3, QStringLiteral("ann"), QStringLiteral("0,0,255"));
        const QString event = addEvent(QStringLiteral("Club Night"));
        // Ann's laps end at 31, 60 and 90 s, lasting 31, 29 and 30 s. Her final time is therefore
        // 90 s and her best lap is lap 2 at 29 s.
        addRacer(event, 1, {{31.0, 31.0}, {60.0, 29.0}, {90.0, 30.0}});
        // An empty lap list leaves Bob with a summary row and no lap rows at all.
        addRacer(event, 2, {});
        // ann's two laps both last 30.5 s and end at 30.5 and 61.0 s.
        addRacer(event, 3, {{30.5, 30.5}, {61.0, 30.5}});
        setSummary(event, 1, 1, 30, 2, 29.0, 2);
        // Bob's 999 placeholders are never expected to show, because a racer without laps gets
        // empty cells.
        setSummary(event, 2, 3, 0, 999, 999, 0);
        setSummary(event, 3, 2, 30.5, 1, 30.5, 1);
        return event;
    }
};

// Every summary row becomes a result row in stored order. Only racers with laps get a chart
// series, so Bob adds no series and does not shift the racers after him.
TEST_F(StoredResultsTest, ResultsListEveryRacerAndARacerWithoutLapsStopsNothing)
{
    // Series colours follow the summary row's position: Ann at row 0 takes slot 0, and ann at row
    // 2 takes slot 2. Bob's slot 1 goes unused.
    prefs->slotColors[0] = QColor(1, 1, 1);
    prefs->slotColors[2] = QColor(3, 3, 3);
    const QString event = clubNight();
    // Reads with the fixture's lap format "0.00", which is set in its constructor.
    const StoredResults::EventResults results = StoredResults::eventResults(db(), *prefs, event);

    ASSERT_EQ(results.rows.size(), 3);
    const StoredResults::ResultRow& ann = results.rows[0];
    EXPECT_EQ(ann.racerId, "1");
    EXPECT_EQ(ann.name, "Ann");
    EXPECT_EQ(ann.rank, "1");
    EXPECT_EQ(ann.laps, "3");
    // 90 s is shown as minutes and seconds with two decimals, giving 1:30.00.
    EXPECT_EQ(ann.finalTime, "1:30.00");
    // The best lap is written as "lap/time": lap 2 at 29 s gives "2/29.00".
    EXPECT_EQ(ann.bestLap, "2/29.00");
    // The stored average of 30 comes back as "30", without the lap format's decimals.
    EXPECT_EQ(ann.average, "30");
    EXPECT_EQ(ann.lapsLeading, "2");
    EXPECT_EQ(results.rows[1].name, "Bob");
    EXPECT_EQ(results.rows[1].laps, "") << "no laps: empty cells";
    EXPECT_EQ(results.rows[1].finalTime, "");
    EXPECT_EQ(results.rows[2].laps, "2") << "the racer after the one without laps is still filled";
    // ann's last lap ends at 61.0 s, which is 1 minute 1 second.
    EXPECT_EQ(results.rows[2].finalTime, "1:01.00");

    ASSERT_EQ(results.series.size(), 2);
    EXPECT_EQ(results.series[0].name, "Ann");
    EXPECT_EQ(results.series[0].lapNumbers, QVector<double>({1, 2, 3}));
    EXPECT_EQ(results.series[0].elapsedTimes, QVector<double>({31, 60, 90}));
    EXPECT_EQ(results.series[0].lapDurations, QVector<double>({31, 29, 30}));
    // Places are read as stored. addLapRow writes 99 for every lap and nothing here rebuilds them.
    EXPECT_EQ(results.series[0].places, QVector<double>({99, 99, 99}));
    EXPECT_EQ(results.series[0].color, QColor(1, 1, 1)) << "slot colour of its position";
    EXPECT_EQ(results.series[1].color, QColor(3, 3, 3)) << "third summary row: slot 2, whatever its rank";

    // With "*" in editRacersColor, each series takes the racer's own colour, and ann's stored
    // "0,0,255" becomes the series colour.
    prefs->write(QStringLiteral("editRacersColor"), QStringLiteral("*"));
    const StoredResults::EventResults own = StoredResults::eventResults(db(), *prefs, event);
    EXPECT_EQ(own.series[1].color, QColor(0, 0, 255)) << "the racer's own colour";

    // The format is read again on each call: three decimals turn the best lap into "2/29.000".
    prefs->lapTimeFormat = QStringLiteral("0.000");
    EXPECT_EQ(StoredResults::eventResults(db(), *prefs, event).rows[0].bestLap, "2/29.000");
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('|').toStdString();
}

// Names holding quotes and SQL text must be matched as plain values on every lookup.
TEST_F(StoredResultsTest, LookupsAndEventsBindTheirValues)
{
    const QString event = clubNight();
    // A name with a quote and a comment marker is only found again exactly if the lookup binds it
    // as a parameter.
    const QString quoted = addEvent(QStringLiteral("Joe's ' OR 1=1 --"));
    EXPECT_EQ(StoredResults::eventId(db(), QStringLiteral("Club Night")), event);
    EXPECT_EQ(StoredResults::eventId(db(), QStringLiteral("Joe's ' OR 1=1 --")), quoted);
    // An unknown name is not an error here: it gives an empty id.
    EXPECT_EQ(StoredResults::eventId(db(), QStringLiteral("gone")), "");
    EXPECT_EQ(StoredResults::racerIds(db(), event), QStringList({"1", "2", "3"}));
    EXPECT_EQ(StoredResults::racerName(db(), QStringLiteral("3")), "ann");
    EXPECT_EQ(StoredResults::racerName(db(), QStringLiteral("77")), "");
    // events() returns an optional, which is empty only on failure. Both races come back, with the
    // quoted name unchanged.
    const auto events = StoredResults::events(db());
    ASSERT_TRUE(events);
    ASSERT_EQ(events->size(), 2);
    EXPECT_EQ(events->at(1).name, "Joe's ' OR 1=1 --");
    EXPECT_TRUE(notifier.notices.isEmpty());

    // Dropping the three tables makes every lookup below fail.
    db().sqlExecute(QStringLiteral("DROP TABLE summary_table; DROP TABLE race_table; DROP TABLE racer_table;"));
    db().commit();
    // Failures come back as messages for the caller; the lookups show none themselves.
    QStringList errors(3);
    // On failure racerIds gives no value at all. This differs from an event without rows, which
    // gives an empty list (see the index test).
    EXPECT_FALSE(StoredResults::racerIds(db(), event, &errors[0]).has_value());
    EXPECT_EQ(StoredResults::eventId(db(), QStringLiteral("Club Night"), &errors[1]), "");
    EXPECT_EQ(StoredResults::racerName(db(), QStringLiteral("3"), &errors[2]), "");
    EXPECT_EQ(errors,
              (QStringList{"Error, no records returned in summary_table",
                           "Error, no such event in race_table",
                           "Error finding racer name"}));
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('|').toStdString();
}

TEST_F(StoredResultsTest, RacerLapsGoByIdSkipLapZeroAndMarkTheBestLap)
{
    const QString event = clubNight();
    // Lap 0 (ending at 0 s) is stored for ann, and the listing is expected to skip it.
    addLapRow(event, 3, 0, {0.0, 0.0});
    const StoredResults::RacerLaps laps = StoredResults::racerLaps(db(), *prefs, event, QStringLiteral("3"));
    // racer "3" is ann. Matching "Ann" without letter case would have found racer 1 first.
    EXPECT_EQ(laps.name, "ann") << "by id: not the first racer whose name matches without letter case";
    // Both of ann's laps last 30.5 s, and lap 1 is the one reported as best.
    EXPECT_EQ(laps.bestLap, 1);
    ASSERT_EQ(laps.laps.size(), 2) << "lap 0 is not listed";
    EXPECT_EQ(laps.series.lapNumbers, QVector<double>({1, 2}));

    // The chart type, the heading expected for its value column and the expected text of one lap's
    // value.
    struct Case
    {
        const char* type;
        const char* heading;
        const char* value;
    };

    // A lap numbered 2 that ends at 61.0 s, trails by 0.5 s, lasts 30.5 s and is in place 2. The
    // cases below show which field each chart type reads.
    const StoredResults::LapRow lap{2, 61.0, 0.5, 30.5, 2};
    // Chart types match without letter case ("laps versus lag"). Values print without trailing
    // zeros (61, not 61.00). An unknown type such as "Pie Chart" gives an empty heading and empty
    // text.
    for (const Case& c : {Case{"Laps Versus Time", "Time", "61"},
                          Case{"laps versus lag", "Lag", "0.5"},
                          Case{"Time Per Lap", "Time", "30.5"},
                          Case{"Rank Versus Time", "Rank", "2"},
                          Case{"Pie Chart", "", ""}}) {
        EXPECT_EQ(StoredResults::lapValueHeading(QLatin1String(c.type)), QLatin1String(c.heading)) << c.type;
        EXPECT_EQ(StoredResults::lapValueText(lap, QLatin1String(c.type)), QLatin1String(c.value)) << c.type;
    }
}

// lapPosition gives the 1-based row holding a lap number, or 0 when no row holds it.
TEST_F(StoredResultsTest, LapPositionFollowsTheNumberShownNotTheRow)
{
    using L = StoredResults::LapRow;
    // With laps 1 to 3 in order, lap 3 is at row 3, and lap 4 is absent so it gives 0.
    const QVector<L> contiguous{{1, 30, 0, 30, 1}, {2, 60, 0, 30, 1}, {3, 90, 0, 30, 1}};
    EXPECT_EQ(StoredResults::lapPosition(contiguous, 3), 3);
    EXPECT_EQ(StoredResults::lapPosition(contiguous, 4), 0);
    // When numbers skip, lap 4 is still found at the second row.
    const QVector<L> gaps{{1, 30, 0, 30, 1}, {4, 60, 0, 30, 1}, {5, 90, 0, 30, 1}};
    EXPECT_EQ(StoredResults::lapPosition(gaps, 4), 2);
    // The first lap ends at 0 s, so it is dropped. Lap 3 then sits at row 2, and lap 1 is no
    // longer found.
    const QVector<L> startLap{{1, 0, 0, 0, 1}, {2, 30, 0, 30, 1}, {3, 60, 0, 30, 1}};
    EXPECT_EQ(StoredResults::lapPosition(startLap, 3), 2) << "the corrections drop a lap that ends at the start";
    EXPECT_EQ(StoredResults::lapPosition(startLap, 1), 0);
}

// Fields separated by colons build up: "1:02.35" is 60 + 2.35 = 62.35 s and "1:00:00.00" is 3600
// s. A leading minus negates the whole time, so "-1:00.00" is -60. Empty or non-numeric text gives
// no value.
TEST_F(StoredResultsTest, RaceTimeTextsReadBackAsSeconds)
{
    struct Case
    {
        const char* text;
        std::optional<double> seconds;
    };

    for (const Case& c : {Case{"1:02.35", 62.35},
                          Case{"58.20", 58.2},
                          Case{".50", 0.5},
                          Case{"1:00:00.00", 3600.0},
                          Case{"-1:00.00", -60.0},
                          Case{"", std::nullopt},
                          Case{"abc", std::nullopt}}) {
        const std::optional<double> read = StoredResults::raceTimeSeconds(QLatin1String(c.text));
        ASSERT_EQ(read.has_value(), c.seconds.has_value()) << c.text;
        if (read) {
            // A tolerance is used because decimal text such as 62.35 has no exact double.
            EXPECT_NEAR(*read, *c.seconds, 1e-9) << c.text;
        }
    }
}

// deleteEvent removes a race from race_table, laps_table and summary_table. Either all three
// changes are committed or none is.
TEST_F(StoredResultsTest, DeletingARaceIsOneTransaction)
{
    const QString event = clubNight();
    const QString other = addEvent(QStringLiteral("Other"));
    addRacer(other, 1, {{40.0, 40.0}});

    // A failure at the last table leaves all three as they were.
    db().sqlExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON summary_table BEGIN SELECT "
                                   "RAISE(ABORT, 'refused by the test'); END;"));
    db().commit();
    QString message;
    // The message names the table that refused the deletion.
    EXPECT_FALSE(StoredResults::deleteEvent(db(), event, &message));
    EXPECT_EQ(message, "Error deleting from summary_table");
    // A second connection still sees the race row and its 5 laps (Ann's 3 plus ann's 2). The
    // earlier deletions were therefore rolled back, not committed.
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM race_table WHERE event_id=?"), {event}), 1);
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM laps_table WHERE event_id=?"), {event}), 5);

    db().sqlExecute(QStringLiteral("DROP TRIGGER refuse;"));
    db().commit();
    // Once the trigger is dropped, the same deletion succeeds.
    EXPECT_TRUE(StoredResults::deleteEvent(db(), event, &message));
    for (const char* table : {"race_table", "laps_table", "summary_table"}) {
        EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM %1 WHERE event_id=?").arg(table), {event}), 0)
            << table;
    }
    // laps_backup_table is left alone and keeps all 5 laps of the deleted race.
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM laps_backup_table WHERE event_id=?"), {event}), 5);
    // Another race's lap under the same racer survives.
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM laps_table WHERE event_id=?"), {other}), 1);
}

// Only the races marked as begun in the database go, whatever file lies beside it: a file of an
// older program naming another race's id changes nothing, and a race whose results are kept in
// a file beside the database (one cut short by the crash at its rename included) stays for them
// to come back. Such a race is not listed empty meanwhile; a race with results always is.
TEST_F(StoredResultsTest, OnlyMarkedRacesLeftWithoutAnyResultRowAndNotKeptAreLost)
{
    // This race is added directly, not begun through the race object, so it is never marked as
    // begun.
    const QString older = addEvent(QStringLiteral("Club Final"));
    // Stores a race through the race object, which marks it as begun, and returns the new event_id
    // as text.
    const auto begin = [this](const QString& name) {
        race.eventName = name;
        QString error;
        EXPECT_TRUE(race.StoreEventToDatabase(&error)) << error.toStdString();
        return QString::number(race.currentEventID);
    };
    // Heat 1 gets no result rows and no file beside the database, which makes it the only race
    // expected to be lost.
    const QString lost = begin(QStringLiteral("Heat 1"));
    const QString summaryOnly = begin(QStringLiteral("Heat 2"));
    const QString lapsOnly = begin(QStringLiteral("Heat 3"));
    const QString backupOnly = begin(QStringLiteral("Heat 4"));
    const QString kept = begin(QStringLiteral("Heat 5"));
    const QString cut = begin(QStringLiteral("Heat 6"));
    // Each statement binds one id, in the order summaryOnly, lapsOnly, backupOnly. The extra
    // backup rows, one with a NULL event id and one with id 99, belong to no marked race.
    db().sqlExecute(QStringLiteral("INSERT INTO summary_table (event_id, racer_id) VALUES (?, 7);"
                                   "INSERT INTO laps_table (event_id, racer_id, lap_number) VALUES (?, 7, 1);"
                                   "INSERT INTO laps_backup_table (event_id, racer_id, lap_number) VALUES (?, 7, 1),"
                                   // Rows of no race, and without an event id, make no race look stored.
                                   " (NULL, 7, 1), (99, 7, 1);"),
                    {summaryOnly, lapsOnly, backupOnly});
    db().commit();
    // The old file of started races, naming the older race; a kept file that cannot even be read.
    folder.writeFile(QStringLiteral("BrenmoorDB.races"), QByteArray(older.toLatin1() + "\n"));
    // Heat 5 has a kept file with unreadable content, and Heat 6 has only a .part file. Both races
    // stay.
    folder.writeFile(QStringLiteral("BrenmoorDB-kept-race-") + kept + QStringLiteral(".json"), "{\"cut");
    folder.writeFile(QStringLiteral("BrenmoorDB-kept-race-") + cut + QStringLiteral(".json.part"), "{\"cut");
    // A file named like a kept one proves nothing of a race with results.
    folder.writeFile(QStringLiteral("BrenmoorDB-kept-race-") + summaryOnly + QStringLiteral(".json"), "{\"cut");

    // Only Heat 1 is both marked and without any result row or kept file.
    const StoredResults::LostRaces removed = StoredResults::removeRacesLostInACrash(db());
    EXPECT_EQ(removed.names, QStringList{"Heat 1"});
    EXPECT_EQ(removed.error, QString());
    // All six other races remain, and the total of 6 shows that nothing else was removed.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM race_table WHERE event_id IN (?,?,?,?,?,?)"),
                    {older, summaryOnly, lapsOnly, backupOnly, kept, cut}),
              6);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM race_table")), 6);
    // Only the kept races stay marked, until their results are stored.
    EXPECT_EQ(selectRows(db(), QStringLiteral("SELECT event_id FROM started_races_table ORDER BY event_id")),
              (QStringList{kept, cut}));
    // A second run finds no race left to remove.
    EXPECT_EQ(StoredResults::removeRacesLostInACrash(db()).names, QStringList()) << "none left to remove";
    // Until its results come back the kept race is not listed empty.
    QStringList listed;
    // The listing hides Heat 5 and Heat 6 (marked, kept, with no results yet) and the removed Heat
    // 1. It shows unmarked Club Final even though it has no results.
    for (const StoredResults::Event& event : StoredResults::events(db()).value_or(QVector<StoredResults::Event>())) {
        listed.append(event.name);
    }
    EXPECT_EQ(listed, (QStringList{"Club Final", "Heat 2", "Heat 3", "Heat 4"}));
    // The removal posts no notice of its own; it reports through its return value.
    EXPECT_EQ(notifier.notices, QStringList()) << "the start-up says what was removed";
}

// A copy of the database that stored a race from the user's folder leaves a note naming it by its
// number and its start, and notes are never removed: a copy or move of a program folder meets
// them again. A race this database holds with results stays whatever note names it (marked as
// begun or not), and so does a race of the note's number begun at another time (the number given
// again); only the race the note names, without results here, goes.
TEST_F(StoredResultsTest, ANoteOfAnotherDatabaseRemovesOnlyTheRaceItNamesWithoutResults)
{
    const auto begin = [this](const QString& name) {
        race.eventName = name;
        QString error;
        EXPECT_TRUE(race.StoreEventToDatabase(&error)) << error.toStdString();
        return QString::number(race.currentEventID);
    };
    // Heat 1 has no result rows here and its note will match both its id and its start, so it is
    // the race expected to go.
    const QString storedElsewhere = begin(QStringLiteral("Heat 1"));
    const QString summaryOnly = begin(QStringLiteral("Heat 2"));
    const QString lapsOnly = begin(QStringLiteral("Heat 3"));
    const QString backupOnly = begin(QStringLiteral("Heat 4"));
    const QString numberAgain = begin(QStringLiteral("Heat 5"));
    // One result row each for Heat 2, Heat 3 and Heat 4, bound in that order.
    db().sqlExecute(QStringLiteral("INSERT INTO summary_table (event_id, racer_id) VALUES (?, 7);"
                                   "INSERT INTO laps_table (event_id, racer_id, lap_number) VALUES (?, 7, 1);"
                                   "INSERT INTO laps_backup_table (event_id, racer_id, lap_number) VALUES (?, 7, 1);"),
                    {summaryOnly, lapsOnly, backupOnly});
    db().commit();
    const QString other = QStringLiteral("/elsewhere/BrenmoorDB");
    // Writes one note per race, naming the race's id and its start time as stored in race_table.
    for (const QString& id : {storedElsewhere, summaryOnly, lapsOnly, backupOnly, numberAgain}) {
        const auto began = db().sqlSelect(QStringLiteral("SELECT date_added FROM race_table WHERE event_id=?"), {id});
        ASSERT_TRUE(began && !began->eof());
        // Heat 5's note carries a different start, so it describes an earlier race that was given
        // the same number.
        const QString start =
            id == numberAgain ? QStringLiteral("2020-01-01 10:00:00") : began->idxField(1).stringValue();
        folder.writeFile(QStringLiteral("BrenmoorDB-stored-race-%1.json").arg(id),
                         QStringLiteral("{\"database\": \"%1\", \"key\": \"\", \"event_id\": %2, "
                                        "\"date_added\": \"%3\", \"event_name\": \"Race %2\", \"stored_as\": "
                                        "\"Race %2\"}")
                             .arg(other, id, start)
                             .toUtf8());
    }

    // Heat 2 to 4 are spared by their results and Heat 5 by the start mismatch, which leaves only
    // Heat 1.
    const StoredResults::RacesStoredElsewhere removed = StoredResults::removeRacesStoredElsewhere(db());
    ASSERT_EQ(removed.races.size(), 1);
    EXPECT_EQ(removed.races[0].name, QStringLiteral("Heat 1"));
    // The removed race reports the database path written in its note.
    EXPECT_EQ(removed.races[0].database, other);
    EXPECT_EQ(removed.error, QString());
    EXPECT_EQ(selectRows(db(), QStringLiteral("SELECT event_name FROM race_table ORDER BY event_id")),
              (QStringList{"Heat 2", "Heat 3", "Heat 4", "Heat 5"}));
}

TEST_F(StoredResultsTest, LostRacesStayWhenTheirRemovalFailsAndTheCauseIsReturned)
{
    // Makes sure the marking table exists, because races added by addEvent are never marked on
    // their own.
    ASSERT_TRUE(StoredResults::ensureStartedRacesTable(db()));
    const QString first = addEvent(QStringLiteral("Heat 1"));
    const QString second = addEvent(QStringLiteral("Heat 2"));
    // Marks both races and refuses the deletion of Heat 2 only.
    db().sqlExecute(QStringLiteral("INSERT INTO started_races_table (event_id) VALUES (?), (?);"
                                   "CREATE TRIGGER refuse BEFORE DELETE ON race_table WHEN old.event_name = 'Heat 2' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"),
                    {first, second});
    db().commit();

    const StoredResults::LostRaces removed = StoredResults::removeRacesLostInACrash(db());
    // Both names are reported even though the removal failed. The error carries the trigger's
    // message.
    EXPECT_EQ(removed.names, (QStringList{"Heat 1", "Heat 2"}));
    EXPECT_EQ(removed.error, "refused by the test");
    // Heat 1 also survives, so the deletions are undone together.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM race_table")), 2) << "none removed";
    // The marks stay, so a later start can try again.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM started_races_table")), 2) << "kept for a later start";
    EXPECT_EQ(notifier.notices, QStringList()) << "the start-up says what was removed, or not";
}

TEST_F(StoredResultsTest, DeletingARacersResultsRebuildsTheOthersOrChangesNothing)
{
    addRacerRow(1, QStringLiteral("A"));
    addRacerRow(2, QStringLiteral("B"));
    addRacerRow(3, QStringLiteral("C"));
    const QString event = addEvent(QStringLiteral("Three"));
    // Racer 1 (A) ends laps at 30.5 and 61.0 s, racer 2 (B) at 31, 60 and 90 s, and racer 3 (C) at
    // 29 s.
    addRacer(event, 1, {{30.5, 30.5}, {61.0, 30.5}});
    addRacer(event, 2, {{31.0, 31.0}, {60.0, 29.0}, {90.0, 30.0}});
    addRacer(event, 3, {{29.0, 29.0}});

    // A rebuild that cannot write undoes the deletion too.
    failInserts("laps_table", "1");
    EXPECT_FALSE(StoredResults::deleteRacerResults(db(), *prefs, event, QStringLiteral("3")));
    // 6 laps (2 + 3 + 1) and 3 summary rows remain: the deletion was rolled back along with the
    // failed rebuild.
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM laps_table WHERE event_id=?"), {event}), 6);
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM summary_table WHERE event_id=?"), {event}), 3);
    db().sqlExecute(QStringLiteral("DROP TRIGGER fail_laps_table;"));
    db().commit();
    // Drops any notice from the failed attempt, so the final check covers only the calls that
    // follow.
    notifier.notices.clear();

    EXPECT_TRUE(StoredResults::deleteRacerResults(db(), *prefs, event, QStringLiteral("3")));
    EXPECT_TRUE(lapRows(event, 3).isEmpty());
    EXPECT_FALSE(summary(event, 3));
    // Racer 3's single lap is still in the backup table.
    EXPECT_EQ(lapRows(event, 3, "laps_backup_table").size(), 1) << "the backup keeps the racer's laps";
    // Without racer 3, A leads lap 1 (30.5 against 31.0), B laps 2 and 3; B wins on laps.
    const QVector<LapRow> a = lapRows(event, 1);
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0].place, 1);
    // At lap 2 B ended at 60.0 s and A at 61.0 s, so A trails by 1.0 s in second place.
    EXPECT_DOUBLE_EQ(a[1].lag, 1.0);
    EXPECT_EQ(a[1].place, 2);
    EXPECT_EQ(summary(event, 1)->rank, 2);
    // B completed 3 laps against A's 2, so B ranks first.
    EXPECT_EQ(summary(event, 2)->rank, 1);
    EXPECT_EQ(summary(event, 2)->lapsLeading, 2);

    // A second deletion finds nothing to remove and reports false.
    EXPECT_FALSE(StoredResults::deleteRacerResults(db(), *prefs, event, QStringLiteral("3")))
        << "nothing left to delete: no change, so no correction e-mail";
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('|').toStdString();
}

// A race of a recovered file, whose laps of two racers were lost: deleting a third racer's
// results leaves theirs, as stored, and rebuilds the one racer with laps.
TEST_F(StoredResultsTest, DeletingOneRacersResultsKeepsTheResultsOfRacersWhoseLapsWereLost)
{
    for (int id = 1; id <= 4; ++id) {
        addRacerRow(id, QStringLiteral("Racer %1").arg(id));
    }
    const QString event = addEvent(QStringLiteral("Recovered"));
    addRacer(event, 1, {{29.5, 29.5}, {58.6, 29.1}});
    addRacer(event, 2, {{31.0, 31.0}, {60.0, 29.0}});
    addRacer(event, 3, {{31.5, 31.5}, {62.4, 30.9}});
    addRacer(event, 4, {{30.0, 30.0}, {59.0, 29.0}});
    // Stored values for racers 1 and 3, whose laps_table rows are deleted next. These values are
    // expected to survive unchanged.
    setSummary(event, 1, 1, 29.3, 2, 29.1, 2);
    setSummary(event, 3, 4, 31.2, 2, 30.9, 0);
    // Their laps_table rows lost; the backup holds them.
    db().sqlExecute(QStringLiteral("DELETE FROM laps_table WHERE racer_id IN (1,3);"));
    db().commit();

    EXPECT_TRUE(StoredResults::deleteRacerResults(db(), *prefs, event, QStringLiteral("4")));

    // Racers 1, 2 and 3 keep their summary rows and only racer 4's goes.
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM summary_table WHERE event_id=?"), {event}), 3);
    ASSERT_TRUE(summary(event, 1));
    ASSERT_TRUE(summary(event, 3));
    EXPECT_DOUBLE_EQ(summary(event, 1)->average, 29.3);
    EXPECT_DOUBLE_EQ(summary(event, 1)->bestTime, 29.1);
    EXPECT_EQ(summary(event, 1)->bestLap, 2);
    EXPECT_EQ(summary(event, 1)->lapsLeading, 2);
    EXPECT_DOUBLE_EQ(summary(event, 3)->average, 31.2);
    // Racer 2, the only one left with laps, ranks first. Racers 1 and 3 follow as 2 and 3.
    EXPECT_EQ(summary(event, 2)->rank, 1) << "the racer with laps first";
    EXPECT_EQ(summary(event, 1)->rank, 2);
    EXPECT_EQ(summary(event, 3)->rank, 3);
    EXPECT_FALSE(summary(event, 4));
    EXPECT_EQ(lapRows(event, 2).size(), 2);
    // The page reads every summary row, including those of racers with no laps.
    const StoredResults::EventResults shown = StoredResults::eventResults(db(), *prefs, event);
    QStringList names;
    for (const StoredResults::ResultRow& row : shown.rows) {
        names.append(row.name + ':' + row.rank);
    }
    EXPECT_EQ(names, QStringList({"Racer 1:2", "Racer 2:1", "Racer 3:3"})) << "the page lists all three";
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('|').toStdString();
}

TEST_F(StoredResultsTest, StartUpCreatesTheIndexesTheReadsUse)
{
    // Drop them as an older file would lack them; the start-up step makes them again.
    db().sqlExecute(QStringLiteral("DROP INDEX IF EXISTS laps_table_event_racer;"
                                   "DROP INDEX IF EXISTS laps_backup_table_event;"
                                   "DROP INDEX IF EXISTS summary_table_event_racer;"));
    db().commit();
    // The second call must not fail on indexes that already exist.
    GM_EnsureQueryIndexes(db());
    GM_EnsureQueryIndexes(db());
    // The backup's index gives a new race its number without reading every lap of the club.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN "
                                   "('laps_table_event_racer','laps_backup_table_event','summary_table_event_racer')")),
              2);
    // An event with no rows gives an empty list, not a missing value.
    EXPECT_EQ(StoredResults::racerIds(db(), QStringLiteral("1")), QStringList()) << "no racer order changed";
    // SQLite's query plan shows which index the lap read uses.
    const auto plan = db().sqlSelect(QStringLiteral("EXPLAIN QUERY PLAN SELECT racer_id,lap_number,lap_time,lag_time,"
                                                    "time_at_lap,lap_place FROM laps_table WHERE event_id==? "
                                                    "ORDER BY racer_id,id"),
                                     {1});
    ASSERT_TRUE(plan);
    QStringList details;
    for (; !plan->eof(); plan->moveNext()) {
        details.append(plan->field(QStringLiteral("detail")).stringValue());
    }
    EXPECT_TRUE(details.join('|').contains("laps_table_event_racer")) << details.join('|').toStdString();
    // Without a TEMP B-TREE step, the ORDER BY is served by the index rather than by a separate
    // sort.
    EXPECT_FALSE(details.join('|').contains("TEMP B-TREE")) << details.join('|').toStdString();
}

} // namespace
