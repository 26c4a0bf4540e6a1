// The exerciser's check of a race ended by its lap count, on race logs laid down by hand and
// laps stored in a real database: a racer goes past the lap count only by passings that came
// before the race clock's tick that finished it.
#include <QTemporaryDir>
#include <utility>

#include <gtest/gtest.h>

#include "PassingLog.h"
#include "QtPrinters.h"
#include "SchemaDatabase.h"
#include "StepClock.h"

/// A race the walk followed: its rule, and each passing of racer 1's code with whether the race
/// was ending when it came. The database holds each passing as a lap of that racer.
struct LoggedRace
{
    const char* name;
    ::RaceType type;
    int laps;
    double timeLimit;
    QList<std::pair<double, bool>> passings;
    /// What the fault says of the lap past the count; empty when there is none.
    QString fault;
};

class PassingLogTest : public ::testing::Test
{
protected:
    static constexpr int kRacer = 1;

    /// Logs the race as the walk follows one, stores its laps as a race end does, and checks
    /// it: what the stored race's check and then the check of a race ended by its rule say.
    std::pair<QStringList, QStringList> check(const LoggedRace& logged)
    {
        PassingLog::Race race;
        race.eventId = ++event;
        race.name = QString::fromLatin1(logged.name);
        race.type = logged.type;
        race.laps = logged.laps;
        race.timeLimit = logged.timeLimit;
        race.rankMethod = QStringLiteral("Laps");
        race.maxRacers = 10;
        for (const auto& [at, ending] : logged.passings) {
            race.passings.append({QStringLiteral("a"), at, true, {{kRacer, true}}, 0, false, ending});
        }
        race.endSeconds = logged.passings.constLast().first + 0.01;
        log.m_races.append(race);

        Database& db = schema.db();
        db.sqlExecute(QStringLiteral("INSERT INTO race_table (event_id, event_name, race_type, num_laps, time_limit) "
                                     "VALUES (?, ?, ?, ?, ?);"),
                      {race.eventId, race.name, raceTypeName(race.type), race.laps, race.timeLimit});
        double before = 0;
        double best = 0;
        int bestLap = 0;
        for (int lap = 1; lap <= logged.passings.size(); ++lap) {
            const double end = logged.passings[lap - 1].first;
            if (bestLap == 0 || end - before < best) {
                best = end - before;
                bestLap = lap;
            }
            db.sqlExecute(QStringLiteral("INSERT INTO laps_backup_table (event_id, racer_id, lap_number, lap_time, "
                                         "time_at_lap, lag_time, lap_place) VALUES (?, ?, ?, ?, ?, 0, 1);"),
                          {race.eventId, kRacer, lap, end, end - before});
            before = end;
        }
        db.sqlExecute(QStringLiteral("INSERT INTO summary_table (event_id, racer_id, rank, best_lap, best_time) "
                                     "VALUES (?, ?, 1, ?, ?);"),
                      {race.eventId, kRacer, bestLap, best});
        db.commit();
        const QStringList stored = log.checkStored(db, race.name);
        return {stored, log.checkEndedByRule()};
    }

    QTemporaryDir folder;
    SchemaDatabase schema{folder.filePath(QStringLiteral("BrenmoorDB"))};
    StepClock clock;
    PassingLog log{clock};
    int event = 0;
};

namespace {

// Racer 1 reaches the lap count of 2 with its second lap; the race clock's next tick finishes
// it and the race is ending from then on. A third lap is the race rule's only when its passing
// came before that tick, or, in a Lap and Timed race, when the time ran out at that very tick
// (a racer at the count then finishes with its next lap).
TEST_F(PassingLogTest, ALapPastTheLapCountIsAFaultOnlyWhenItCameAfterTheTickThatFinishedTheRacer)
{
    const QString afterTheTick = QStringLiteral("racer 1's lap 3 (at 9.000 s) is past the lap count 2 and came once "
                                                "the race was ending, after the tick that finished the racer");
    const LoggedRace races[] = {
        {"Lap, after the tick", ::RaceType::Lap, 2, 0, {{3, false}, {6, false}, {9, true}}, afterTheTick},
        {"Lap, before the tick", ::RaceType::Lap, 2, 0, {{3, false}, {6, false}, {6.006, false}}, {}},
        {"Lap and Timed, time left", ::RaceType::LapAndTimed, 2, 60, {{3, false}, {6, false}, {9, true}}, afterTheTick},
        {"Lap and Timed, time ran out", ::RaceType::LapAndTimed, 2, 8, {{3, false}, {7.995, false}, {11, true}}, {}},
    };
    for (const LoggedRace& race : races) {
        SCOPED_TRACE(race.name);
        const auto [stored, endedByRule] = check(race);
        EXPECT_EQ(stored, QStringList());
        // The fault names the race, then what the lap count check found.
        QStringList found;
        for (const QString& fault : endedByRule) {
            found.append(fault.section(QStringLiteral(": "), 1));
        }
        EXPECT_EQ(found, race.fault.isEmpty() ? QStringList() : QStringList{race.fault});
    }
}

} // namespace
