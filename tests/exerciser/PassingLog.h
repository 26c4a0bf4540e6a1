#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "race/RaceKinds.h"

class Database;
class StepClock;
class raceObject;

/// What the walk gave the races: every passing that reached the program (a key that arrived at
/// the main window, a decoder frame the program read), with the race time it stands for by the
/// walk's own reckoning (the step clock since the start, the pauses left out). Each stored race
/// is checked against it: every lap of a racer ends at a passing of its own code, one passing a
/// lap; no passing of its code that came a least lap time after a lap is passed over; a Lap or a
/// Lap and Timed race ended by its rule stops at its lap count (the latter below it only once its
/// time ran out).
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
    /// walk can correct or delete it); the faults found, or none.
    QStringList checkStored(Database& db, const QString& name);
    /// The last stored race ended by its rule: a Lap race ends at its lap count, a Lap and Timed
    /// race at its lap count or, below it, at its time limit.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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
    };

    struct Race
    {
        int eventId = 0;
        QString name;
        ::RaceType type = ::RaceType::Unknown;
        int laps = 0;
        /// In seconds of race time.
        double timeLimit = 0;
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
        /// Racers left the race while it ran (removed from the race screen): its leader may be
        /// among them.
        bool racersLeft = false;
        int racersIn = 0;
        QList<Passing> passings;
    };

    double raceSeconds(const Race& race, double deviceSeconds) const;

    const StepClock& m_clock;
    QList<Race> m_races;
    /// The race checked last, by its place in m_races (-1: none).
    int m_lastStored = -1;
    int m_counted = 0;
    int m_checked = 0;
};
