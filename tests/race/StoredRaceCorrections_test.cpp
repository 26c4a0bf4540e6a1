// Corrections of stored races on a real database file: every stored value is checked against
// values worked out by hand.
#include <cmath>

#include "StoredRacesFixture.h"
#include "race/StoredRaceCorrections.h"

namespace {

// Tolerance for stored doubles where a test does not ask for exact equality.
constexpr double kTolerance = 1e-9;

// Adds comparison helpers on top of StoredRacesFixture's helpers, which seed events, racers and
// laps and read rows back. Seeded laps carry a lag of -1 and place 99, and summaries rank 99, so
// any row a rebuild touched can be told apart from one it did not.
class StoredRaceCorrectionsTest : public StoredRacesFixture
{
protected:
    // Declared as a member of the derived class, so it is built after the base fixture has opened
    // db() and set up prefs. prefs->lapTimeFormat then decides how averages are rounded.
    StoredRaceCorrections corrections{db(), *prefs};

    // The row count is compared first; ASSERT_EQ only leaves this helper, so the calling test goes
    // on. A tolerance of 0 demands exact values.
    void expectLaps(const QString& event, int racer, const QVector<LapRow>& expected, double tolerance = kTolerance)
    {
        const QVector<LapRow> rows = lapRows(event, racer);
        ASSERT_EQ(rows.size(), expected.size()) << "racer " << racer;
        for (int k = 0; k < rows.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "racer " << racer << " row " << k);
            EXPECT_EQ(rows[k].number, expected[k].number);
            EXPECT_NEAR(rows[k].end, expected[k].end, tolerance);
            EXPECT_NEAR(rows[k].lag, expected[k].lag, tolerance);
            EXPECT_NEAR(rows[k].duration, expected[k].duration, tolerance);
            EXPECT_EQ(rows[k].place, expected[k].place);
        }
    }

    // The rank, best lap and laps leading must match exactly; the average and best time only
    // within kTolerance.
    void expectSummary(const QString& event, int racer, const SummaryRow& expected)
    {
        const std::optional<SummaryRow> row = summary(event, racer);
        ASSERT_TRUE(row) << "racer " << racer;
        EXPECT_EQ(row->rank, expected.rank) << "racer " << racer;
        EXPECT_NEAR(row->average, expected.average, kTolerance) << "racer " << racer;
        EXPECT_NEAR(row->bestTime, expected.bestTime, kTolerance) << "racer " << racer;
        EXPECT_EQ(row->bestLap, expected.bestLap) << "racer " << racer;
        EXPECT_EQ(row->lapsLeading, expected.lapsLeading) << "racer " << racer;
    }
};

// Racers 1 (A) and 2 (B): A leads lap 1, B laps 2 and 3.
TEST_F(StoredRaceCorrectionsTest, RebuildWritesGapsPlacesAndSummaryOfEveryRacer)
{
    // Lap 1: A at 30.5 leads and B, 0.5 behind at 31.0, is second. Lap 2: B at 60.0 leads and A is
    // 1.0 behind at 61.0. Lap 3: B is alone.
    const QString event = addEvent(QStringLiteral("Club Night"));
    addRacer(event, 1, {{30.5, 30.5}, {61.0, 30.5}});
    addRacer(event, 2, {{31.0, 31.0}, {60.0, 29.0}, {90.0, 30.0}});
    const QString other = addEvent(QStringLiteral("Other night"));
    addRacer(other, 1, {{40.0, 40.0}});

    EXPECT_TRUE(corrections.RecalculateRaceValues(event));

    expectLaps(event, 1, {{1, 30.5, 0.0, 30.5, 1}, {2, 61.0, 1.0, 30.5, 2}});
    expectLaps(event, 2, {{1, 31.0, 0.5, 31.0, 2}, {2, 60.0, 0.0, 29.0, 1}, {3, 90.0, 0.0, 30.0, 1}});
    // A: rank 2 (two laps against three), average 30.5, best 30.5 on lap 1, leading 1 lap. B: rank
    // 1, average (31 + 29 + 30) / 3 = 30, best 29 on lap 2, leading 2 laps.
    expectSummary(event, 1, {2, 30.5, 30.5, 1, 1});
    expectSummary(event, 2, {1, 30.0, 29.0, 2, 2});
    // Summary rows in list order, not place order; the other event and the backup untouched.
    EXPECT_EQ(summaryRacers(event), QStringList({"1", "2"}));
    // The other event's lap and the backup keep their seeded lag of -1. The single remaining place
    // of 99 is that other event's lap.
    EXPECT_EQ(lapRows(other, 1).front().lag, -1.0);
    EXPECT_EQ(lapRows(event, 1, "laps_backup_table").front().lag, -1.0);
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM laps_table WHERE lap_place=99")), 1);
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('\n').toStdString();
}

// One ranking scenario: per-racer laps in stored order, then the expected rank and laps leading of
// each racer.
struct RankCase
{
    const char* name;
    const char* rankMethod;
    QVector<QVector<StoredLap>> racers; // racers 1, 2, 3 ... in stored order
    QVector<int> ranks;
    QVector<int> lapsLeading;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const RankCase& c, std::ostream* out)
{
    *out << c.name;
}

class FinalPlaces : public StoredRaceCorrectionsTest, public testing::WithParamInterface<RankCase>
{
};

TEST_P(FinalPlaces, FollowTheRankMethodStoredWithTheRace)
{
    const RankCase& c = GetParam();
    // The rank method is stored with the event row; the rebuild ranks by that stored method, in
    // any letter case.
    const QString event = addEvent(QStringLiteral("Race"), QLatin1String(c.rankMethod));
    for (int i = 0; i < c.racers.size(); ++i) {
        addRacer(event, i + 1, c.racers[i]);
    }
    prefs->lapTimeFormat = QStringLiteral("0.00");

    corrections.RecalculateRaceValues(event);

    for (int i = 0; i < c.racers.size(); ++i) {
        const std::optional<SummaryRow> row = summary(event, i + 1);
        ASSERT_TRUE(row) << "racer " << i + 1;
        EXPECT_EQ(row->rank, c.ranks[i]) << "racer " << i + 1;
        EXPECT_EQ(row->lapsLeading, c.lapsLeading[i]) << "racer " << i + 1;
    }
}

// A: three laps of 30; B: two laps, the fastest of the race (28) first.
const QVector<StoredLap> kSteady{{30, 30}, {60, 30}, {90, 30}};
// Lap 1: B leads at 28 against 30. Lap 2: A leads at 60 against 68. Lap 3: only A. So A leads 2
// laps and B leads 1. By laps A ranks first; by best lap B's 28 ranks first.
const QVector<StoredLap> kQuickButShort{{28, 28}, {68, 40}};

// In the equal-best case both best at 29, A on lap 1 and B on lap 2, so B ranks ahead; A leads at
// 29 and 60, so B leads none. In the equal-laps case B ends lap 2 at 60.5 against 61 and leads
// both laps. In the full tie both end at 60, so list order decides. A racer without laps ranks
// last under either method.
INSTANTIATE_TEST_SUITE_P(
    StoredRace,
    FinalPlaces,
    testing::Values(
        RankCase{"TotalLapsByLaps", "Total Laps", {kSteady, kQuickButShort}, {1, 2}, {2, 1}},
        RankCase{"BestLapByBestTime", "Best Lap", {kSteady, kQuickButShort}, {2, 1}, {2, 1}},
        RankCase{"BestLapIgnoresLetterCase", "best lap", {kSteady, kQuickButShort}, {2, 1}, {2, 1}},
        RankCase{"AverageLapRanksByLaps", "Average Lap", {kSteady, kQuickButShort}, {1, 2}, {2, 1}},
        RankCase{"EmptyMethodRanksByLaps", "", {kSteady, kQuickButShort}, {1, 2}, {2, 1}},
        // Equal best times: the later best lap ranks ahead.
        RankCase{"EqualBestTimesLaterBestLapAhead",
                 "Best Lap",
                 {{{29, 29}, {60, 31}}, {{31, 31}, {60.5, 29}}},
                 {2, 1},
                 {2, 0}},
        // Equal laps: the earlier end of the last lap; equal again: the racer listed first.
        RankCase{"EqualLapsEarlierFinishAhead",
                 "Total Laps",
                 {{{30, 30}, {61, 31}}, {{29, 29}, {60.5, 31.5}}},
                 {2, 1},
                 {0, 2}},
        RankCase{"FullTieKeepsListOrder", "Total Laps", {{{30, 30}, {60, 30}}, {{31, 31}, {60, 29}}}, {1, 2}, {2, 1}},
        // The same elapsed time at a lap: both lead it.
        RankCase{"SharedLeadCountsForBoth", "Total Laps", {{{30, 30}}, {{30, 30}}}, {1, 2}, {1, 1}},
        // A racer without laps (its laps lost) keeps its summary row and comes after everyone
        // with laps.
        RankCase{"RacerWithoutLapsKeepsItsRow", "Total Laps", {{}, kQuickButShort, kSteady}, {3, 2, 1}, {0, 1, 2}},
        RankCase{"RacerWithoutLapsUnderBestLap", "Best Lap", {{}, kQuickButShort, kSteady}, {3, 1, 2}, {0, 1, 2}}),
    [](const testing::TestParamInfo<RankCase>& info) { return std::string(info.param.name); });

TEST_F(StoredRaceCorrectionsTest, AverageIsRoundedToTheLapTimeFormatAndTheBestTimeIsNot)
{
    // Each format gets an event of its own. The laps of 10, 10 and 10.005 give an average of
    // 30.005 / 3 = 10.00166…, stored as 10.00 with "0.00" and as 10.002 with "0.000".
    for (const auto& [format, average] : {std::pair{"0.00", 10.0}, std::pair{"0.000", 10.002}}) {
        const QString event = addEvent(QLatin1String(format));
        addRacer(event, 1, {{10.0, 10.0}, {20.0, 10.0}, {30.005, 10.005}});
        prefs->lapTimeFormat = QLatin1String(format);

        corrections.RecalculateRaceValues(event);

        // Best time 10.0 on lap 1 and three laps led; the racer is alone, so it ranks 1.
        expectSummary(event, 1, {1, average, 10.0, 1, 3});
    }
}

// Results whose laps were lost (a recovered file): the rebuild keeps them as stored, placed after
// the racers with laps in list order, and commits.
TEST_F(StoredRaceCorrectionsTest, RacersWithoutLapsKeepTheirStoredResults)
{
    // Racer 1 has no laps but stored summary values set by hand; racer 3 has no laps and the
    // seeded values.
    const QString event = addEvent(QStringLiteral("Laps lost"));
    addRacer(event, 1, {});
    addRacer(event, 2, {{30.0, 30.0}});
    addRacer(event, 3, {});
    db().sqlExecute(QStringLiteral("UPDATE summary_table SET average_time=30.25,best_time=29.5,best_lap=3,"
                                   "laps_leading=4 WHERE racer_id=1;"));
    db().commit();

    EXPECT_TRUE(corrections.RecalculateRaceValues(event));

    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM summary_table WHERE event_id=?"), {event}), 3);
    // Racer 2, the only one with laps, ranks 1. Racers 1 and 3 follow in list order as 2 and 3;
    // racer 1 keeps every stored value apart from its rank.
    expectSummary(event, 1, {2, 30.25, 29.5, 3, 4});
    expectSummary(event, 2, {1, 30.0, 30.0, 1, 1});
    EXPECT_EQ(summary(event, 3)->rank, 3);
    EXPECT_TRUE(lapRows(event, 1).isEmpty());
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('\n').toStdString();

    // Nobody with laps: every row stays, and what the deletes began is committed.
    const QString none = addEvent(QStringLiteral("Nobody lapped"));
    addRacer(none, 1, {});
    addRacer(none, 2, {});
    // With no racer holding laps, the rebuild still succeeds and leaves no transaction open.
    EXPECT_TRUE(corrections.RecalculateRaceValues(none));
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(summaryRacers(none), QStringList({"1", "2"}));
    EXPECT_EQ(summary(none, 2)->rank, 2);
}

TEST_F(StoredRaceCorrectionsTest, NothingToRebuildWritesNothingAndSaysNothing)
{
    const QString empty = addEvent(QStringLiteral("No racers"));
    // An event without summary rows has nothing to rebuild, so the call returns false.
    EXPECT_FALSE(corrections.RecalculateRaceValues(empty));

    // Summary rows of an event whose race row is gone.
    addRacer(QStringLiteral("77"), 1, {{30, 30}});
    EXPECT_FALSE(corrections.RecalculateRaceValues(QStringLiteral("77")));
    EXPECT_EQ(lapRows(QStringLiteral("77"), 1).front().place, 99);

    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(notifier.notices.isEmpty());
}

TEST_F(StoredRaceCorrectionsTest, FailedLapInsertsLeaveTheRaceAsItWas)
{
    const QString event = addEvent(QStringLiteral("Club Night"));
    addRacer(event, 1, {{30.5, 30.5}, {61.0, 30.5}});
    addRacer(event, 2, {{31.0, 31.0}});
    // Rebuilt laps carry a place, so every rebuild insert is refused. The old laps, with lag -1,
    // and the summary rank of 99 remain, with no transaction left open.
    failInserts("laps_table", "NEW.lap_place IS NOT NULL");

    EXPECT_FALSE(corrections.RecalculateRaceValues(event));

    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_TRUE(notifier.notices[0].startsWith("Error inserting racers data to laps_table\n\nrefused by the test\n"));
    EXPECT_EQ(lapRows(event, 1).size(), 2);
    EXPECT_EQ(lapRows(event, 1).front().lag, -1.0);
    EXPECT_EQ(summary(event, 1)->rank, 99);
    EXPECT_FALSE(db().inTransaction());
}

// One merge or split of racer 1's lap: which lap, the laps before, and the laps expected
// afterwards.
struct LapEditCase
{
    const char* name;
    bool split;
    int lap;
    QVector<StoredLap> before;
    QVector<StoredLap> after;
};

void PrintTo(const LapEditCase& c, std::ostream* out)
{
    *out << c.name;
}

class LapEdits : public StoredRaceCorrectionsTest, public testing::WithParamInterface<LapEditCase>
{
};

TEST_P(LapEdits, RewriteTheRacersLapsAndRebuildTheRace)
{
    const LapEditCase& c = GetParam();
    const QString event = addEvent(QStringLiteral("Race"));
    addRacer(event, 1, c.before);
    // Racer 2 ends lap 1 at 100, after racer 1's first lap in every case, so racer 1 leads every
    // lap it has.
    addRacer(event, 2, {{100, 100}}); // behind at lap 1: place 2 there

    const bool done = c.split ? corrections.SplitRacerLap(event, QStringLiteral("1"), c.lap)
                              : corrections.MergeRacerLap(event, QStringLiteral("1"), c.lap);

    EXPECT_TRUE(done);
    QVector<LapRow> expected;
    for (int k = 0; k < c.after.size(); ++k) {
        // Every rewritten lap of racer 1 is numbered from 1 in order, with no gap and place 1.
        expected.append({k + 1, c.after[k].end, 0.0, c.after[k].duration, 1});
    }
    // Exactly: a lap made here is rounded as recorded laps are, without binary noise.
    expectLaps(event, 1, expected, 0.0);
    // Gaps are stored to the thousandth, as a rebuild rounds them.
    const double gap = std::round((100 - c.after[0].end) * 1000) / 1000;
    expectLaps(event, 2, {{1, 100, gap, 100, 2}}, 0.0);
    // The backup keeps the laps as the race ended.
    EXPECT_EQ(lapRows(event, 1, "laps_backup_table").size(), c.before.size());
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('\n').toStdString();
}

const QVector<StoredLap> kThreeLaps{{30, 30}, {61, 31}, {90, 29}};

INSTANTIATE_TEST_SUITE_P(
    StoredRace,
    LapEdits,
    testing::Values(
        LapEditCase{"MergeFirstIntoNext", false, 1, kThreeLaps, {{61, 61}, {90, 29}}},
        LapEditCase{"MergeMiddleIntoNext", false, 2, kThreeLaps, {{30, 30}, {90, 60}}},
        LapEditCase{"MergeLastIntoPrevious", false, 3, kThreeLaps, {{30, 30}, {90, 60}}},
        LapEditCase{"SplitMiddleOddHundredthToSecondHalf",
                    true,
                    2,
                    {{30, 30}, {91.25, 61.25}, {120, 28.75}},
                    {{30, 30}, {60.62, 30.62}, {91.25, 30.63}, {120, 28.75}}},
        LapEditCase{
            "SplitFirst", true, 1, {{30.25, 30.25}, {60, 29.75}}, {{15.12, 15.12}, {30.25, 15.13}, {60, 29.75}}},
        // 16.08 * 100 is 1607.999... in binary: the stored hundredth must not be lost.
        LapEditCase{"SplitKeepsEveryStoredHundredth", true, 1, {{16.08, 16.08}}, {{8.04, 8.04}, {16.08, 8.04}}},
        LapEditCase{"SplitSingleLap", true, 1, {{30, 30}}, {{15, 15}, {30, 15}}},
        // Halved in hundredths, 25.951 would lose its thousandth: the second half is the rest.
        LapEditCase{"SplitKeepsTheThousandths",
                    true,
                    2,
                    {{10, 10}, {35.951, 25.951}, {60, 24.049}},
                    {{10, 10}, {22.97, 12.97}, {35.951, 12.981}, {60, 24.049}}},
        LapEditCase{"SplitFirstKeepsTheThousandths", true, 1, {{0.035, 0.035}}, {{0.01, 0.01}, {0.035, 0.025}}},
        // Unrounded, 2.2 + 1.1 is 3.3000000000000003, 90.4 + 30.2 is 120.60000000000001 and
        // 3.3 + 9.05 is 12.350000000000001.
        LapEditCase{"MergeIsRounded", false, 1, {{1.1, 1.1}, {3.3, 2.2}, {21.4, 18.1}}, {{3.3, 3.3}, {21.4, 18.1}}},
        LapEditCase{"MergeLastIsRounded", false, 3, {{30, 30}, {90.4, 60.4}, {120.6, 30.2}}, {{30, 30}, {120.6, 90.6}}},
        LapEditCase{"SplitIsRounded",
                    true,
                    3,
                    {{1.1, 1.1}, {3.3, 2.2}, {21.4, 18.1}},
                    {{1.1, 1.1}, {3.3, 2.2}, {12.35, 9.05}, {21.4, 9.05}}}),
    [](const testing::TestParamInfo<LapEditCase>& info) { return std::string(info.param.name); });

TEST_F(StoredRaceCorrectionsTest, RewriteDropsLapZeroAndAFirstLapEndingAtTheStart)
{
    const QString event = addEvent(QStringLiteral("Race"));
    // A first lap ending at 0 plus a lap 0 row. Both are dropped from the rewrite, so lap 1 is the
    // one ending at 30, and merging it into the next leaves one lap of 61.
    addRacer(event, 1, {{0, 0}, {30, 30}, {61, 31}});
    addLapRow(event, 1, 0, {5, 5});

    EXPECT_TRUE(corrections.MergeRacerLap(event, QStringLiteral("1"), 1));

    expectLaps(event, 1, {{1, 61, 0, 61, 1}});
}

TEST_F(StoredRaceCorrectionsTest, EditsThatCannotBeMadeChangeNothing)
{
    const QString event = addEvent(QStringLiteral("Race"));
    addRacer(event, 1, {{30, 30}});
    addRacer(event, 2, {{31, 31}, {62, 31}});

    struct Attempt
    {
        bool split;
        int racer;
        int lap;
        const char* message;
    };

    // Merging the single lap of racer 1 fails without any notice. Lap 0, a lap past the last, a
    // negative lap and a lap racer 1 does not have each give "Not a valid lap".
    for (const Attempt& a : {Attempt{false, 1, 1, nullptr},
                             Attempt{false, 2, 0, "Not a valid lap"},
                             Attempt{false, 2, 3, "Not a valid lap"},
                             Attempt{true, 2, -1, "Not a valid lap"},
                             Attempt{true, 1, 2, "Not a valid lap"}}) {
        notifier.notices.clear();
        const QString racer = QString::number(a.racer);
        EXPECT_FALSE(a.split ? corrections.SplitRacerLap(event, racer, a.lap)
                             : corrections.MergeRacerLap(event, racer, a.lap));
        EXPECT_EQ(notifier.notices, a.message ? QStringList{a.message} : QStringList{});
    }
    // Not rebuilt: the places no rebuild writes are still there.
    EXPECT_EQ(lapRows(event, 1).front().place, 99);
    EXPECT_EQ(lapRows(event, 2).size(), 2);
    EXPECT_EQ(lapRows(event, 2).back().place, 99);
}

TEST_F(StoredRaceCorrectionsTest, FailedRewriteKeepsTheLapsAndStillRebuilds)
{
    const QString event = addEvent(QStringLiteral("Race"));
    addRacer(event, 1, kThreeLaps);
    // The rewrite leaves the place empty; the rebuild fills it.
    failInserts("laps_table", "NEW.lap_place IS NULL");

    // The rewrite's inserts are refused, so the call fails, yet the laps stay as seeded and the
    // rebuild gives them lag 0 and place 1.
    EXPECT_FALSE(corrections.MergeRacerLap(event, QStringLiteral("1"), 2));

    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_TRUE(notifier.notices[0].startsWith("Error inserting racers data to laps_table\n\nrefused by the test\n"));
    expectLaps(event, 1, {{1, 30, 0, 30, 1}, {2, 61, 0, 31, 1}, {3, 90, 0, 29, 1}});
}

TEST_F(StoredRaceCorrectionsTest, MovedResultsCarryTheNewRacerInEveryTable)
{
    const QString event = addEvent(QStringLiteral("Race"));
    addRacer(event, 1, {{30, 30}, {61, 31}});
    addRacer(event, 2, {{31, 31}});
    const QString other = addEvent(QStringLiteral("Other"));
    addRacer(other, 1, {{40, 40}});

    // Only the given event's rows move from racer 1 to racer 5; racer 1's laps in the other event
    // stay where they were.
    EXPECT_TRUE(corrections.ReassignRacerResults(QStringLiteral("1"), QStringLiteral("5"), event));

    for (const char* table : {"laps_table", "laps_backup_table"}) {
        EXPECT_TRUE(lapRows(event, 1, table).isEmpty()) << table;
        const QVector<LapRow> moved = lapRows(event, 5, table);
        ASSERT_EQ(moved.size(), 2) << table;
        EXPECT_EQ(moved[1].end, 61.0);
        EXPECT_EQ(moved[1].place, 99); // values unchanged, not rebuilt
        EXPECT_EQ(lapRows(other, 1, table).size(), 1) << table;
    }
    // The summary rows keep their order, with the moved row still first.
    EXPECT_EQ(summaryRacers(event), QStringList({"5", "2"}));
    EXPECT_EQ(summaryRacers(other), QStringList({"1"}));
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(StoredRaceCorrectionsTest, MoveIsAllOrNothingAndCommitsWhatWasPendingFirst)
{
    const QString event = addEvent(QStringLiteral("Race"));
    addRacer(event, 1, {{30, 30}});
    // Any update of summary_table is refused, so the move fails at the summary step. The insert
    // left uncommitted beforehand must still end up committed.
    failUpdates("summary_table");
    // A change of another operation, still uncommitted when the move begins.
    db().sqlExecute(QStringLiteral("INSERT INTO racer_table(name) VALUES ('Pending');"));

    EXPECT_FALSE(corrections.ReassignRacerResults(QStringLiteral("1"), QStringLiteral("5"), event));

    EXPECT_EQ(notifier.notices, QStringList{"Error updating summary_table records"});
    // The lap and backup rows already moved go back to racer 1, so the move leaves nothing half
    // done.
    EXPECT_EQ(lapRows(event, 1).size(), 1);
    EXPECT_EQ(lapRows(event, 1, "laps_backup_table").size(), 1);
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM racer_table WHERE name='Pending'")), 1);
}

TEST_F(StoredRaceCorrectionsTest, MoveOfARacerWithoutBackupRowsStillMovesTheRest)
{
    const QString event = addEvent(QStringLiteral("Race"));
    addRacer(event, 1, {{30, 30}});
    // With no backup rows, moving the backup table changes nothing, and that must not fail the
    // move.
    db().sqlExecute(QStringLiteral("DELETE FROM laps_backup_table;"));
    db().commit();

    EXPECT_TRUE(corrections.ReassignRacerResults(QStringLiteral("1"), QStringLiteral("5"), event));

    EXPECT_EQ(lapRows(event, 5).size(), 1);
    EXPECT_EQ(summaryRacers(event), QStringList({"5"}));
}

} // namespace
