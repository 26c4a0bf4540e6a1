#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

#include "core/Globals.h"
#include "race/RaceKinds.h"
#include "race/raceCar.h"

class Database;
class Preferences;

/// The race engine: the settings of the next race, the live state of the running one, the
/// racer roster and the field of the current race, and the race operations.
///
/// One instance for the run, made at start-up with the preferences it reads (whose race settings
/// it follows, followSettings) and the database it stores races in; whoever needs it is given a
/// reference.
/// It reaches the main window only through GM_RaceHost(), message boxes through GM_MsgBox
/// and the program clock through GM_Microseconds. Fields are read and written directly by
/// the subsystems that use them. Times are seconds, except countDownTime, endingCountDown and
/// timeOut (whole seconds) and passing times (microseconds). Setting texts are compared
/// without regard to letter case.
class raceObject : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSlots = kRaceRows;
    /// The most laps the engine counts of one racer in a race that is stored: the racer's race
    /// ends at that lap, so that every lap counted is stored and kept whole.
    static constexpr int kMostLaps = int(kMostLapsOfARacer);

    /// `prefs` and `db` must outlive the engine. `db` may be null for an engine that stores
    /// nothing: the storage then fails and the roster loads nothing.
    raceObject(Preferences& prefs, Database* db, QObject* parent = nullptr);

    /// The racer shown in each race-screen row, or null while the row is free; row i goes with
    /// slotsEnabled[i].
    std::array<raceCarPtr, kSlots> M_Slots;
    /// Program clock (microseconds) when the race's current run began (start or resume); the
    /// race time then was the sum of the runs before. Written by the race time's owner below.
    double M_StartTime = 0.0;
    /// The race has met its end condition; racers may no longer join.
    bool M_RaceEnding = false;
    /// A race is running (paused or not): set when the start count-down reaches zero, cleared
    /// by the race end. Passings count only while it is set.
    bool M_RaceActive = false;
    /// The running race (or its count-down) is paused: the primary port and the keys count no
    /// passing. Race control sets it at a pause and clears it at a resume and at every start.
    bool M_GamePaused = false;
    /// Program clock (microseconds) at the last pause.
    double M_PauseTimePoint = 0.0;
    /// Racers are being chosen by their transponders; a race start clears it.
    bool M_SelectingRacers = false;
    /// Seconds left in the start count-down.
    int M_CountDownTime = 0;
    /// True while the start count-down runs.
    bool countDownTimerActive = false;
    /// The text the remaining-time display draws.
    QString timeRemainingText;

    /// The racers of the current race, in joining order; shared with racers and M_Slots.
    QVector<raceCarPtr> activeRacers;
    /// "Personal", "Overall" or "None".
    QString bestlapannouncement = QStringLiteral("Personal");
    int countDownTime = 0;
    /// "Standard" or "F1".
    QString countdowntype = QStringLiteral("Standard");
    /// race_table event_id of the race last started with storage.
    int currentEventID = 0;
    double endedTime = 0.0;
    int endingCountDown = 0;
    bool endinghorn = false;
    QString eventName;
    /// date_added of the race_table row last written for a race.
    QString eventDateAdded;
    /// "Beep", "Lap Time", "Lap Difference", each of the latter two also with " 1 Decimal"
    /// and " 2 Decimals".
    QString lapIndication = QStringLiteral("Beep");
    double minLapTime = 0.0;
    int numLaps = 0;
    /// Every racer that is not hidden, in table order; a racer's index here names it.
    QVector<raceCarPtr> racers;
    /// The race type the engine follows. Set it with setRaceType where a stored text is read;
    /// code may switch it for a moment (the final ranking of a "Staggered Time" race).
    ::RaceType RaceType = ::RaceType::Timed;
    /// The race type's text as read (preferences, profile, menu): stored and reported as it
    /// is, also when it names no known type.
    QString raceTypeText = QStringLiteral("Timed");
    /// "Lead Change", "Any Change" or "None".
    QString rankchangeannouncement = QStringLiteral("Lead Change");
    /// "Total Laps", "Best Lap" or "Average Lap"; any other text ranks like "Total Laps".
    QString rankMethod = QStringLiteral("Total Laps");
    QString roundType = QStringLiteral("Practice");
    /// True while race-screen row i holds a racer of the current race.
    std::array<bool, kSlots> slotsEnabled{};
    /// Race control writes it at start, pause, resume and end; the count-down's first tick
    /// sets Started.
    RaceState state = RaceState::Stopped;
    double tempTimeElapsed = 0.0;
    double tempTimeLimit = 0.0;
    double timeElapsed = 0.0;
    /// Seconds once the configuration page has been filled (minutes straight after loading).
    double timeLimit = 0.0;
    int timeOut = 30;
    double timeRemaining = 0.0;

    /// Sets the race type from its stored text (any letter case; Unknown for another text),
    /// keeping the text as given.
    void setRaceType(const QString& text);
    /// Copies the fourteen stored race settings from the engine's preferences. The time limit is
    /// copied in minutes; the configuration page turns it into seconds.
    void loadSettings();
    /// Loads the settings now and again each time the preferences are read anew (an import of an
    /// older installation re-reads them).
    void followSettings();

    /// The preferences the engine reads.
    Preferences& prefs() const
    {
        return m_prefs;
    }

    /// The database the engine stores races in and loads its roster from; may be null.
    Database* database() const
    {
        return m_db;
    }

    /// Puts racer `index` (not in the race) into the first free row and resets its live values.
    /// The code is not consulted. `time` is the passing time in microseconds, <= 0 for none.
    void AddRacerToRace(const QString& code, int index, double time);
    /// Appends the racer's time behind the leader after the lap just recorded.
    void CalculateLag(int index);
    /// Processes one passing: a join, a first passing, a lap or nothing.
    /// `time` is the device time in microseconds, <= 0 when the device gave none. The passing
    /// is taken in race time (raceTimeOf), and so are the racer's marks.
    void CalculateNewRacerValues(const QString& code, double time);
    /// Average, adjusted average and pace after the lap just recorded.
    void CalculatePace(int index);
    /// Places of the active racers by the rank method, with the place-change announcement for
    /// racer `index`; -1 concerns no racer and announces nothing. `time` is the race time of
    /// the passing (microseconds), <= 0 for the race time now.
    void CalculatePlace(int index, double time);
    /// Indexes into racers of the active racers, ascending.
    QVector<int> FindActiveRacerIndexes() const;
    /// Every racer who races: the active racers in list order, then those deleted during the
    /// race, who have left the racer list but race on in the field.
    QVector<raceCar*> racingField() const;
    /// The spoken ordinal of a place from 1 to 24; the empty text otherwise.
    QString intToRank(int place) const;
    /// Frees race-screen row `row`: its slot flag, its racer's Active flag and activeRacers
    /// entry; then asks the window to redraw. Rows out of range are ignored.
    void RemoveRacerSlot(int row);
    /// Forgets the best lap of the first racer of this id in racers and in activeRacers.
    void ResetBestLap(int racerId);
    /// Prepares a race: clears the previous field, stores the event row, arms the count-down.
    /// Returns whether the count-down is armed (false when the event row could not be stored);
    /// race control then starts its timer.
    bool StartRace();
    bool ValueInArray(const QVector<int>& values, int value) const;

    // Race time: microseconds since the race start, pauses left out. This is its one owner:
    // every passing becomes race time here, whichever clock timed it (a device's own clock or
    // the program's), and every lap mark is kept in it, so a pause or a resume moves no mark.

    /// The race starts now (the count-down's end); the devices' clocks restart with it.
    void startRaceTime();
    /// The race time stands still from now until resumeRaceTime; a second pause changes nothing.
    void pauseRaceTime();
    /// The race time runs on from where the pause left it; without a pause nothing changes.
    void resumeRaceTime();
    /// The race time of a passing: `time` > 0 is a device time (microseconds since the devices'
    /// clocks restarted at the start, pauses included), else the passing is timed now by the
    /// program clock. Never below 1 microsecond, so that a passing always leaves a mark.
    double raceTimeOf(double time) const;

    /// The wall clock that names a race and dates its stored row; tests and the exerciser set
    /// one of their own, so that both follow the same time.
    void setDateTimeSource(std::function<QDateTime()> now);

    QDateTime dateTimeNow() const
    {
        return m_now();
    }

    // The storage below shows nothing itself: a failure returns false (or nothing, or an empty
    // text) and sets `error` to the message for the caller to show.

    /// Inserts the race_table row of the race being started and sets currentEventID.
    bool StoreEventToDatabase(QString* error = nullptr);
    /// Gives the active racers that have no racer id yet the id of their code's enabled
    /// racer_table row; a racer with an id keeps it.
    bool StoreRacersToDatabase(QString* error = nullptr);
    /// Gives the joining racer, when it has no racer id yet, the id of its code's enabled
    /// racer_table row; a racer with an id keeps it.
    bool StoreRacerToDatabase(raceCar& racer, QString* error = nullptr);

    // Standings texts and the race-time text; defined in raceObjectStandings.cpp.
    /// The live standings for speech: the racers with laps, best place first, at most the
    /// preference maxRankAnnounced plus one of them; empty when no racer has a lap.
    QString LiveRankString() const;
    /// The final standings for speech, worded by lap count or by best lap.
    QString RankString() const;
    /// The race-time text of `seconds`; three decimals when `format` is "0.000", else two.
    QString secondsToTime(double seconds, const QString& format) const;

private:
    bool raceTypeIs(::RaceType type) const
    {
        return RaceType == type;
    }

    /// Lap-time rounding: formatted with lapTimeFormat and read back.
    double roundLap(double seconds) const;
    QString phrase(const QString& key) const;
    /// The best-lap sentence for a new personal best `d` on a later lap; returns whether the
    /// lap is the fastest of the roster.
    bool announceBestLap(const raceCar& racer, double d);
    void signalLap(const raceCar& racer, bool fastestLap);
    /// `time` as handed in, `t` its race time.
    void processLap(int index, double time, double t);
    void joinRace(int index, const QString& code, double time, double t);
    /// Microseconds the race stood paused, a pause still running included.
    double pausedMicros(double now) const;

    Preferences& m_prefs;
    Database* m_db = nullptr;
    QMetaObject::Connection m_settingsConnection;
    /// Race time at M_StartTime (microseconds).
    double m_raceTimeAtRunStart = 0.0;
    /// Pauses since the start that have ended (microseconds).
    double m_pausedMicros = 0.0;
    /// Program clock at the start of the pause that runs, or a negative value.
    double m_pausedAt = -1.0;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};
