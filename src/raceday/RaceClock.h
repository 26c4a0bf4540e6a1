#pragma once

#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <QVector>

#include "core/Sound.h"

class DLPIOR4;
class Preferences;
class QTimer;
class SerialLapCounters;
class raceObject;
class theme;

/// The race clock: the start count-down, the 10 ms race tick with the end rules of the five race
/// types, and the spoken ending count-down. No widgets: it writes the race state into raceObject,
/// speaks, sounds and redraws through GM_RaceHost(), switches the light tree on the relay board
/// and restarts the lap counters' clocks through the devices it is given, and tells the window
/// and race control the rest through its signals.
///
/// It owns its three timers (all off at first). Each timer's action is a public method, so a test
/// fires the ticks itself, with the program clock (GM_Microseconds) faked. Race times are seconds,
/// always computed from the clock, never counted in ticks.
///
/// The race end belongs to race control: when a rule ends the race, raceEndReached() is raised
/// once per race; race control's handler then runs its race end, which calls stop() and clears
/// raceObject::M_RaceActive.
class RaceClock : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRaceTickMs = 10;
    static constexpr int kCountDownTickMs = 1000;
    static constexpr int kEndingTickMs = 1000;
    /// The F1 count-down waits this long (milliseconds, both included) between count 1 and the start.
    static constexpr int kF1ShortestWaitMs = 1000;
    static constexpr int kF1LongestWaitMs = 10000;

    RaceClock(raceObject& race, Preferences& prefs, QObject* parent = nullptr);
    ~RaceClock() override;

    /// The relay board of the light tree and the two lap-counter ports. Not owned; any may be
    /// null, and nothing is sent to a missing one. A closed lap-counter port is sent nothing;
    /// the relay board opens its port again for each command and reports once per command when
    /// it cannot.
    void setDevices(DLPIOR4* relay, SerialLapCounters* primary, SerialLapCounters* secondary);
    /// The window's live theme, for the ending horn and the F1 count-down beep. Not owned; null
    /// (or a theme without the sound) plays nothing and the tick goes on.
    void setTheme(theme* liveTheme);
    /// Whether the race screen is the page shown; the window reports every change. The time text
    /// and the racers' own clocks are written only while it is. True at first: a race start
    /// shows the race screen.
    void setRaceScreenShown(bool shown);
    /// Seeds the draw of the F1 count-down's last wait (tests); unseeded, it is drawn afresh.
    void seedRandom(quint32 seed);
    /// With manual ticks the timers keep their state (on or off, period) but never fire: the
    /// caller (a test) runs the actions itself.
    void setManualTicks(bool manual);

    // ---- What race control and the window call ----

    /// Switches the start count-down on (race control, once raceObject::StartRace has armed
    /// it and set the count); its first tick comes one period later.
    void startCountDown();
    /// The clock's part of a pause: the running count-down, or the race tick and the race time
    /// (raceObject::pauseRaceTime), stop, and so does the spoken ending count-down, which would
    /// repeat one number while the race stands still.
    void pause();
    /// The clock's part of a resume. During the start count-down, the count-down goes on one
    /// second later from the count it stood at. Otherwise the race time runs on
    /// (raceObject::resumeRaceTime, which sets M_StartTime), the time display goes on from the
    /// values the pause left (tempTimeElapsed and tempTimeLimit take timeElapsed and
    /// timeRemaining), and the race tick starts again.
    void resume();
    /// The clock's part of the race end: the race tick and both count-downs stop. The race
    /// state itself (M_RaceActive, the times, the flags) is race control's to reset.
    void stop();

    // ---- The timers' actions (public so that tests fire them) ----

    /// The race tick: elapsed and remaining time from the clock, the race type's rule, and a
    /// repaint of the time display on every fourth tick.
    void raceTimer_Action();
    /// One second of the start count-down; at count zero it starts the race.
    void countDownTimer_Action();
    /// One second of the spoken ending count-down.
    void endCountDownTimer_Action();

    // ---- State, for the window and tests ----

    bool raceTimerOn() const;
    bool countDownTimerOn() const;
    bool endCountDownTimerOn() const;
    /// The start count-down's period in milliseconds (the F1 last step draws its own).
    int countDownInterval() const;

    /// Numbers the ending count-down still has to speak.
    int endCountDownTime() const
    {
        return m_endCountDownTime;
    }

signals:
    /// Show the theme's count-down picture of `count` (0 to 5) on the count-down canvas.
    void countDownPicture(int count);
    /// Raised on every count-down tick: true gives the start/stop button the caption "Pause",
    /// false disables it (the makes whose count-down cannot be paused from the screen).
    void countDownButton(bool pauseOffered);
    /// The race clock has started at the end of the count-down: the lap input starts the
    /// tag reader's polling for its make.
    void raceClockStarted();
    /// The remaining-time cue point of this tick (seconds, not negative): race control's
    /// speakTimeRemaining decides whether a cue is due. "Timed" and "Lap and Timed" only.
    void timeRemainingCue(double seconds);
    /// The standings point of this tick: race control's speakRank decides whether the live
    /// standings are due. The remaining time, or the elapsed time in a "Lap" race.
    void rankCue(double raceTime);
    /// "Staggered Time": the own clock of the racer in race slot `slot` for its row's time
    /// column, every fourth tick while the race screen shows.
    void racerClockText(int slot, const QString& text);
    /// The race type's rule has ended the race; raised once per race. Race control ends it.
    void raceEndReached();

private:
    struct Timer
    {
        QTimer* timer = nullptr;
        bool on = false;
    };

    void switchOn(Timer& t);
    void switchOff(Timer& t);

    // The rules of the race types, one tick each.
    void timedRule(const QVector<int>& active);
    void staggeredTimeRule(const QVector<int>& active, bool displayTick);
    void lapRule(const QVector<int>& active);
    void lapAndTimedRule(const QVector<int>& active);
    void freePlayRule(const QVector<int>& active);

    // Steps the rules share.
    /// Race slots (0 to 49) that hold an active racer, ascending.
    QVector<int> activeSlots() const;
    void showTime(double seconds);
    void startEndingCountDownIfDue(double remaining);
    /// A racer at the lap limit finishes and starts the race's ending at `endedAt`.
    void endAtLapLimit(const QVector<int>& active, double endedAt, bool sayLapLimit);
    void markEndingRacers(const QVector<int>& active);
    /// Whether every racer of `active` has ended its race.
    bool allEnded(const QVector<int>& active) const;
    void endingHorn();
    /// The ending horn (when on) and the time-limit phrase, with audio on.
    void timeLimitAnnouncement();
    /// The finish phrase of a racer finished at the lap limit, with audio on.
    void finishAnnouncement(int slot);
    /// The light tree with relay `on` (1 to 4) lit and the others off.
    void lights(int on);
    void speak(const QString& text, bool urgent);
    /// Plays a sound at once, past the lap sounds' queue (which it never runs): the count-down
    /// and the horns keep their second. A missing sound is skipped.
    void play(const Sound& sound);
    QString phrase(const char* key) const;
    void startSequence();
    /// Asks race control to end the race, once per race.
    void endRace();

    raceObject& m_race;
    Preferences& m_prefs;
    QPointer<DLPIOR4> m_relay;
    QPointer<SerialLapCounters> m_primary;
    QPointer<SerialLapCounters> m_secondary;
    QPointer<theme> m_theme;

    Timer m_raceTimer;
    Timer m_countDownTimer;
    Timer m_endCountDownTimer;
    bool m_manualTicks = false;

    bool m_raceScreenShown = true;
    int m_endCountDownTime = 0;
    /// Race ticks since the last repaint of the time display; kept across races.
    int m_frames = 0;
    bool m_endReported = false;
    bool m_unknownTypeReported = false;
    bool m_seeded = false;
    QRandomGenerator m_random;
};
