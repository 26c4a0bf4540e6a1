#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include "race/RaceKinds.h"

class Database;
class StepClock;
class raceObject;

/// What the walk gave the races: every passing that reached the program (a key that arrived at
/// the main window, a decoder frame the program read), with the race time it stands for by the
/// walk's own reckoning (the step clock since the start, the pauses left out), and the resets of
/// best laps on the race screen. Each stored race is checked against it: every lap of a racer
/// ends at a passing of its own code, one passing a lap; no passing of its code that came a least
/// lap time after its first passing or after a lap is passed over, before its first lap, between
/// laps or after its last one, unless that lap ended its race; a racer's best lap is its fastest
/// lap since the last reset; and, with the laps of all racers in the order their passings came,
/// each lap's place and gap to the leader (ranked by the race's rank method) and the racers'
/// final ranks are the ones those laps give. A Lap or a Lap and Timed race ended by its rule
/// stops at its lap count (the latter below it only once its time ran out), and a racer goes
/// past it only by passings before the race clock's tick that finished it.
class PassingLog : public QObject
{
public:
    explicit PassingLog(const StepClock& clock);

    /// Follows the race's start, pauses and end. Called before the step clock moves and after
    /// each tick of the race clock, so each change is seen at the clock it happened at.
    void follow();
    /// A passing of `code` that reached the program now; `deviceSeconds` is the time a decoder
    /// gave it (its clock runs from the start, pauses included), or negative for the program's
    /// own clock.
    void passing(const QString& code, double deviceSeconds = -1);
    /// Watches the main window's keys: those that reach it, not those a control takes.
    void watchKeys(QObject* window);

    /// Checks the race stored under `name` (read back from the database at once, before the
    /// walk can correct or delete it); the faults found, or none. A race whose row is gone (a
    /// discard reports it as its rows go) is no stored race and is not checked.
    QStringList checkStored(Database& db, const QString& name);
    /// The last stored race ended by its rule: a Lap race ends at its lap count, a Lap and Timed
    /// race at its lap count or, below it, at its time limit; laps past the count come only from
    /// passings before the race clock's tick that finished the racer.
    QStringList checkEndedByRule();

    /// Passings of a code an enabled racer carries that reached a running, unpaused race.
    int counted() const
    {
        return m_counted;
    }

    /// Stored races checked against the passings (those with laps).
    int checkedRaces() const
    {
        return m_checked;
    }

    /// Laps whose place and gap to the leader were checked, and in how many races.
    int rankedLaps() const
    {
        return m_rankedLaps;
    }

    int rankedRaces() const
    {
        return m_rankedRaces;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Its test lays down a race log of its own, without a program to follow.
    friend class PassingLogTest;

    /// A racer of the program's list that answered to the code when the passing came.
    struct Holder
    {
        int racerId;
        bool enabled;
    };

    struct Passing
    {
        QString code;
        double seconds;
        /// In a running race, not paused: the program counts it.
        bool counts;
        QList<Holder> holders;
        /// The least lap time the race held when the passing came.
        double leastLap;
        /// Timed by a decoder's clock (else by the program's own).
        bool device = false;
        /// The race was ending (its rule met, racers finishing).
        bool ending = false;
    };

    /// A racer's best lap forgotten on the race screen, after the first `at` passings of the race.
    struct Reset
    {
        int racerId;
        int at;
    };

    struct Race
    {
        int eventId = 0;
        QString name;
        ::RaceType type = ::RaceType::Unknown;
        int laps = 0;
        /// In seconds of race time.
        double timeLimit = 0;
        /// The time a racer may go without a lap once its time ran out, in seconds.
        double timeOut = 0;
        double leastLap = 0;
        /// The backup table's last row before the race: its own rows come after.
        qint64 backupFrom = 0;
        double startMicros = 0;
        double pausedMicros = 0;
        double pausedAt = -1;
        /// The race time at its end, pauses left out.
        double endSeconds = -1;
        bool running = false;
        bool checked = false;
        /// The most laps of a racer, as stored.
        int mostLaps = 0;
        /// A racer's lap past the lap count that no passing before the race clock's tick that
        /// ended its race gave it, as a fault names it; empty when there is none.
        QString pastLapCount;
        /// Racers left the race while it ran (removed from the race screen): its leader may be
        /// among them.
        bool racersLeft = false;
        int racersIn = 0;
        QString rankMethod;
        int maxRacers = 0;
        /// Two enabled racers shared a name, or a racer in the race was deleted: which racer a
        /// passing joins, or who ranks, is the program's own choice.
        bool uncertainField = false;
        /// A best lap went back to none together with a lap, so the reset's place is unknown.
        bool uncertainReset = false;
        QList<Passing> passings;
        QList<Reset> resets;
        /// Each racer's best lap time and lap count as last seen.
        QMap<int, QPair<double, int>> bestSeen;
        /// The racers taken off the race screen: the laps they had are not stored, and one that
        /// comes back starts anew. By racer, the number of passings before it last left.
        QMap<int, int> leftAfter;
        QSet<int> racing;
    };

    /// Notes the best laps the race screen forgot since last seen.
    void watchResets(Race& race, const raceObject& program);

    /// A lap row of the race as stored, in lap order.
    struct StoredLap
    {
        int number;
        /// The race time at the lap's end (lap_time), its own time (time_at_lap), its gap to the
        /// leader (lag_time) and its place (lap_place).
        double end;
        double duration;
        double gap;
        int place;
    };

    struct Summary
    {
        int rank;
        int bestLap;
        double bestTime;
    };

    /// A stored race read back: its laps and summaries by racer, and the passing that ended each
    /// lap (with the start of the racer's own time) once its laps match the passings.
    struct Stored
    {
        QMap<int, QList<StoredLap>> laps;
        QMap<int, Summary> summaries;
        QMap<int, QList<int>> ends;
        QMap<int, double> offsets;
    };

    double raceSeconds(const Race& race, double deviceSeconds) const;
    /// The racer the passing counts for: the one enabled racer carrying its code, in a running race.
    static int soleHolder(const Passing& passing);
    /// Each lap of the racer ends at a passing of its own and none between its laps is passed
    /// over; the fault, or nothing (and the passings that ended its laps go into `stored`).
    QString matchLaps(const Race& race, int racer, const QList<StoredLap>& own, Stored& stored) const;
    QStringList checkBestLaps(const Race& race, const Stored& stored) const;
    /// The first lap of the racer past the lap count that the race rule does not allow, as a
    /// fault names it; empty when there is none.
    QString checkPastLapCount(const Race& race, int racer, const Stored& stored) const;
    /// No passing before a racer's first lap or after its last one is passed over.
    QStringList checkLeftPassings(const Race& race, const Stored& stored) const;
    /// The places and gaps of the laps, and the final ranks, by the rank method.
    QStringList checkStandings(const Race& race, const Stored& stored);
    /// Which racers are in the race follows from the passings alone.
    bool fieldKnown(const Race& race, const Stored& stored) const;
    /// The first passing that counts for the racer since it last left the race (-1: none), and
    /// whether it is that racer's alone.
    static int firstPassing(const Race& race, int racer, bool* alone = nullptr);

    const StepClock& m_clock;
    QList<Race> m_races;
    /// The race checked last, by its place in m_races (-1: none).
    int m_lastStored = -1;
    int m_counted = 0;
    int m_checked = 0;
    int m_rankedLaps = 0;
    int m_rankedRaces = 0;
};
