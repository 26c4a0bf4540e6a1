/*
 * Runs a race on three Qt timers: the start count-down, the race tick and the ending count-down.
 * Count-down ticks lower `M_CountDownTime`, speak or beep, and set the relay lights. When the
 * count drops below 1, `startSequence` resets the lap counters, starts race time and switches the
 * race tick on. Each race tick recomputes elapsed and remaining time from the microsecond clock
 * and the bases saved at start or resume. A rule chosen by race type then updates the shown time,
 * cues, racer end flags, lights and speech, and may call `endRace`, which emits `raceEndReached`
 * once per start. Each timer's `on` flag is kept apart from its `QTimer` so manual-tick mode can
 * hold the real timers still; all switching goes through `switchOn` and `switchOff`.
 */
#include "raceday/RaceClock.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/Clock.h"
#include "core/Notifier.h"
#include "core/SameText.h"
#include "hardware/DLPIOR4.h"
#include "hardware/LapCounterMakes.h"
#include "hardware/SerialLapCounters.h"
#include "prefs/Preferences.h"
#include "race/RaceHost.h"
#include "race/RaceNumbers.h"
#include "race/raceObject.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"
#include "themes/theme.h"

namespace {

// The pattern given to `secondsToTime` for every clock text written here.
const QString kTimeFormat = QStringLiteral("#.##");
const QString kZeroTime = QStringLiteral("0.00");

// Sums of race times and offsets carry binary rounding noise; a microsecond is far below the
// 10 ms of a tick, so "at or below" and "above" are decided with that much slack.
constexpr double kSlack = 1e-6;

// For example, `atOrBelow(10.0000004, 10.0)` is true, and `above(10.0000004, 10.0)` is false.
bool atOrBelow(double a, double b)
{
    return a <= b + kSlack;
}

bool above(double a, double b)
{
    return a > b + kSlack;
}

// Keeps race times on the hundredths grid used by every limit check below.
double toHundredths(double seconds)
{
    return RaceNumbers::roundTo(seconds, QStringLiteral("0.00"));
}

} // namespace

RaceClock::RaceClock(raceObject& race, Preferences& prefs, QObject* parent)
    : QObject(parent)
    , m_race(race)
    , m_prefs(prefs)
{
    // Named as the window's timers they stand for, so tests can find them.
    const auto makeTimer = [this](Timer& t, const char* name, int ms, void (RaceClock::*action)()) {
        t.timer = new QTimer(this);
        t.timer->setObjectName(QString::fromLatin1(name));
        t.timer->setTimerType(Qt::PreciseTimer);
        t.timer->setInterval(ms);
        connect(t.timer, &QTimer::timeout, this, action);
    };
    makeTimer(m_raceTimer, "raceTimer", kRaceTickMs, &RaceClock::raceTimer_Action);
    makeTimer(m_countDownTimer, "countDownTimer", kCountDownTickMs, &RaceClock::countDownTimer_Action);
    makeTimer(m_endCountDownTimer, "endCountDownTimer", kEndingTickMs, &RaceClock::endCountDownTimer_Action);
}

RaceClock::~RaceClock() = default;

// Any of the pointers may be null. `lights` and `startSequence` check them before use.
void RaceClock::setDevices(DLPIOR4* relay, SerialLapCounters* primary, SerialLapCounters* secondary)
{
    m_relay = relay;
    m_primary = primary;
    m_secondary = secondary;
}

void RaceClock::setTheme(theme* liveTheme)
{
    m_theme = liveTheme;
}

void RaceClock::setRaceScreenShown(bool shown)
{
    m_raceScreenShown = shown;
}

void RaceClock::seedRandom(quint32 seed)
{
    m_random.seed(seed);
    m_seeded = true;
}

// Manual mode stops every real timer but leaves each `on` flag as it was. Leaving manual mode
// restarts only timers still flagged on, so a timer switched off meanwhile stays off.
void RaceClock::setManualTicks(bool manual)
{
    m_manualTicks = manual;
    for (Timer* t : {&m_raceTimer, &m_countDownTimer, &m_endCountDownTimer}) {
        if (manual) {
            t->timer->stop();
        } else if (t->on) {
            t->timer->start();
        }
    }
}

void RaceClock::switchOn(Timer& t)
{
    t.on = true;
    // In manual mode the flag is set but the `QTimer` stays stopped.
    if (!m_manualTicks) {
        t.timer->start();
    }
}

void RaceClock::switchOff(Timer& t)
{
    t.on = false;
    t.timer->stop();
}

bool RaceClock::raceTimerOn() const
{
    return m_raceTimer.on;
}

bool RaceClock::countDownTimerOn() const
{
    return m_countDownTimer.on;
}

bool RaceClock::endCountDownTimerOn() const
{
    return m_endCountDownTimer.on;
}

int RaceClock::countDownInterval() const
{
    // Reads the live interval, which an F1 count-down replaces with a random wait at count 1.
    return m_countDownTimer.timer->interval();
}

// ---- Race control ----

void RaceClock::startCountDown()
{
    // The interval is reset because an earlier F1 count-down may have left its random wait in
    // place.
    m_countDownTimer.timer->setInterval(kCountDownTickMs);
    switchOn(m_countDownTimer);
}

void RaceClock::pause()
{
    // Race time is paused only when the race tick was the running timer. The ending count-down
    // always stops. `resume` does not restart it; the next race tick restarts it from the full
    // count if the time is still inside its window.
    if (m_race.countDownTimerActive) {
        switchOff(m_countDownTimer);
    } else {
        switchOff(m_raceTimer);
        m_race.pauseRaceTime();
    }
    switchOff(m_endCountDownTimer);
}

void RaceClock::resume()
{
    if (m_race.countDownTimerActive) {
        m_countDownTimer.timer->setInterval(kCountDownTickMs);
        switchOn(m_countDownTimer);
        return;
    }
    m_race.resumeRaceTime();
    // The next tick adds the time measured from `M_StartTime` to these saved values, so the time
    // at the pause becomes the new base. For example, 42.37 s left with 1.00 s measured gives
    // 41.37.
    m_race.tempTimeLimit = m_race.timeRemaining;
    m_race.tempTimeElapsed = m_race.timeElapsed;
    switchOn(m_raceTimer);
}

void RaceClock::stop()
{
    switchOff(m_raceTimer);
    switchOff(m_countDownTimer);
    // Left running, its next tick could meet the remaining time of the next race's start.
    switchOff(m_endCountDownTimer);
}

// ---- The race tick ----

void RaceClock::raceTimer_Action()
{
    raceObject& race = m_race;
    const double rawDelta = (GM_Microseconds() - race.M_StartTime) / 1e6;
    // Taken once before the rule runs. `freePlayRule` removes racers while iterating this copy,
    // not the live slots.
    const QVector<int> active = activeSlots();
    ++m_frames;
    // `m_frames` reaches 4 on every fourth tick, and only then are display-only work and the host
    // refresh done.
    const bool displayTick = m_frames > 3;
    const double delta = toHundredths(rawDelta);
    // Kept in whole hundredths, so that the limits compare exactly after any number of resumes.
    race.timeElapsed = toHundredths(race.tempTimeElapsed + delta);
    race.timeRemaining = toHundredths(race.tempTimeLimit - delta);

    switch (race.RaceType) {
    case RaceType::Timed:
        timedRule(active);
        break;
    case RaceType::StaggeredTime:
        staggeredTimeRule(active, displayTick);
        break;
    case RaceType::Lap:
        lapRule(active);
        break;
    case RaceType::LapAndTimed:
        lapAndTimedRule(active);
        break;
    case RaceType::FreePlay:
        freePlayRule(active);
        break;
    case RaceType::Unknown:
        // Once per race: the tick comes every 10 ms and the boxes would pile up.
        if (!m_unknownTypeReported) {
            m_unknownTypeReported = true;
            GM_MsgBoxLater(QStringLiteral("Race Timer: -> Error unknown race type!"));
        }
        break;
    }

    if (displayTick) {
        m_frames = 0;
        GM_RaceHost().refreshTimeRemaining();
    }
}

// At exactly 0.00 the time is still shown and cued, and the end steps below run as well. The first
// tick at or below zero marks the race and every racer ending and switches on light 2. Later ticks
// end racers with no lap and end the race once all have ended. Separately, the race ends once the
// time passes the time-out: with `timeOut` 10 it ends at remaining -10.00.
void RaceClock::timedRule(const QVector<int>& active)
{
    raceObject& race = m_race;
    const double remaining = race.timeRemaining;

    if (remaining >= 0) {
        showTime(remaining);
        emit timeRemainingCue(remaining);
        emit rankCue(remaining);
        startEndingCountDownIfDue(remaining);
    }
    if (remaining > 0) {
        return;
    }

    race.timeRemainingText = kZeroTime;
    if (!race.M_RaceEnding) {
        race.M_RaceEnding = true;
        lights(2);
        timeLimitAnnouncement();
        markEndingRacers(active);
    } else {
        int ended = 0;
        for (int slot : active) {
            raceCar& racer = *race.M_Slots[slot];
            if (racer.lapCount < 1) {
                racer.raceEnded = true;
            }
            if (racer.raceEnded) {
                ++ended;
            }
        }
        if (ended == active.size()) {
            endRace();
        }
    }
    if (atOrBelow(race.timeOut + remaining, 0.0)) {
        endRace();
    }
}

// Each racer runs on its own clock, `remaining + laptimeDeviation`. For example, 5.00 left with
// deviation 3.20 shows 8.20. An own clock below zero shows 0.00 only after that racer is ending.
void RaceClock::staggeredTimeRule(const QVector<int>& active, bool displayTick)
{
    raceObject& race = m_race;
    const double remaining = race.timeRemaining;

    if (m_raceScreenShown) {
        if (remaining >= 0) {
            showTime(remaining);
        }
        if (displayTick) {
            for (int slot : active) {
                const raceCar& racer = *race.M_Slots[slot];
                // A racer who has ended shows its total time (the race screen writes it), not
                // a clock that would run on for a racer taken out without a lap.
                if (racer.firstPass <= 0 || racer.raceEnded) {
                    continue;
                }
                const double own = remaining + racer.laptimeDeviation;
                if (atOrBelow(0.0, own)) {
                    emit racerClockText(slot, race.secondsToTime(std::max(own, 0.0), kTimeFormat));
                } else if (racer.EndingRace) {
                    emit racerClockText(slot, kZeroTime);
                }
            }
        }
    }
    // The per-racer checks run only once the race clock has reached zero, so a racer with a
    // positive deviation runs past that zero.
    if (remaining > 0) {
        return;
    }

    race.timeRemainingText = kZeroTime;
    if (!race.M_RaceEnding) {
        race.M_RaceEnding = true;
        lights(2);
    }

    int ended = 0;
    for (int slot : active) {
        raceCar& racer = *race.M_Slots[slot];
        if (racer.lapCount < 1) {
            racer.raceEnded = true;
        }
        if (!racer.raceEnded) {
            // With deviation 4.00 and `timeOut` 5.00, this racer becomes ending at remaining -4.00
            // and is ended at -9.00.
            if (!racer.EndingRace && atOrBelow(racer.laptimeDeviation + remaining, 0.0)) {
                racer.EndingRace = true;
                speak(racer.speakName + QStringLiteral(", ") + phrase("timelimitreached"), true);
            }
            if (atOrBelow(racer.laptimeDeviation + race.timeOut + remaining, 0.0)) {
                racer.raceEnded = true;
                speak(racer.speakName + QStringLiteral(", ") + phrase("timedout"), false);
                GM_RaceHost().AnimateRaceScreen();
            }
        }
        if (racer.raceEnded) {
            ++ended;
        }
    }

    if (ended == active.size()) {
        // The final places count the laps each racer made in its own time, as a "Timed" race
        // would; during the race the adjusted averages order them.
        const RaceType type = race.RaceType;
        race.RaceType = RaceType::Timed;
        race.CalculatePlace(-1, 0.0);
        // The type is restored before `endRace`, so the race ends still typed StaggeredTime.
        race.RaceType = type;
        endRace();
    }
}

void RaceClock::lapRule(const QVector<int>& active)
{
    raceObject& race = m_race;
    const double elapsed = race.timeElapsed;

    showTime(elapsed);
    // With no active racers, no end check is made.
    if (active.isEmpty()) {
        return;
    }
    emit rankCue(elapsed);

    if (!race.M_RaceEnding) {
        endAtLapLimit(active, elapsed, true);
    }

    // `endedTime` is the elapsed time of the first finisher. With `endedTime` 95.00 and `timeOut`
    // 30, the race ends on the first tick above 125.00.
    if (race.M_RaceEnding && (allEnded(active) || above(elapsed - race.endedTime, race.timeOut))) {
        endRace();
    }
}

void RaceClock::lapAndTimedRule(const QVector<int>& active)
{
    raceObject& race = m_race;
    const double remaining = race.timeRemaining;

    if (remaining >= 0) {
        showTime(remaining);
        emit timeRemainingCue(remaining);
        emit rankCue(remaining);
        startEndingCountDownIfDue(remaining);
    }
    if (remaining <= 0) {
        race.timeRemainingText = kZeroTime;
        if (!race.M_RaceEnding) {
            race.M_RaceEnding = true;
            lights(2);
            timeLimitAnnouncement();
            markEndingRacers(active);
        } else {
            for (int slot : active) {
                raceCar& racer = *race.M_Slots[slot];
                if (racer.lapCount < 1) {
                    racer.raceEnded = true;
                }
            }
        }
    }

    if (active.isEmpty()) {
        // With nobody in it (nobody came, or every racer was taken off) no end check is made:
        // the race runs on until it is ended by hand.
        return;
    }

    if (!race.M_RaceEnding) {
        // Here `endedTime` stores remaining time, which falls as the race goes on, so `endedTime -
        // remaining` grows. With `endedTime` 40.00, `timeOut` 30 and 9.99 left, the difference is
        // 30.01 and the race ends.
        endAtLapLimit(active, remaining, false);
    }

    if (race.M_RaceEnding && (allEnded(active) || above(race.endedTime - remaining, race.timeOut) ||
                              atOrBelow(race.timeOut + remaining, 0.0))) {
        endRace();
    }
}

void RaceClock::freePlayRule(const QVector<int>& active)
{
    raceObject& race = m_race;
    const double elapsed = race.timeElapsed;

    showTime(elapsed);
    for (int slot : active) {
        const raceCar& racer = *race.M_Slots[slot];
        // The racer's time-out is counted from its last `lapTimes` entry, or from zero if it has
        // none, plus its deviation. For example, a last entry of 61.20 with `timeOut` 20 and no
        // deviation removes it once elapsed passes 81.20.
        const double lastSeen = racer.lapTimes.isEmpty()
                                    ? racer.laptimeDeviation + race.timeOut
                                    : racer.lapTimes.last() + race.timeOut + racer.laptimeDeviation;
        if (above(elapsed, lastSeen)) {
            // Emptied first: a racer who comes back before a lap would show its old time.
            GM_RaceHost().resetRaceRows();
            race.RemoveRacerSlot(slot);
        }
    }
}

// ---- Shared steps ----

QVector<int> RaceClock::activeSlots() const
{
    QVector<int> indexes;
    for (int i = 0; i < raceObject::kSlots; ++i) {
        if (m_race.M_Slots[i] && m_race.M_Slots[i]->Active) {
            indexes.append(i);
        }
    }
    return indexes;
}

// With the race screen hidden, `timeRemainingText` keeps its last value.
void RaceClock::showTime(double seconds)
{
    if (m_raceScreenShown) {
        m_race.timeRemainingText = m_race.secondsToTime(seconds, kTimeFormat);
    }
}

void RaceClock::startEndingCountDownIfDue(double remaining)
{
    const int seconds = m_race.endingCountDown;
    // In hundredths: "within the count-down plus 1.1 s" must hold at 11.10 s exactly.
    if (seconds != 0 && !m_endCountDownTimer.on && std::llround(remaining * 100) - 110 <= qint64(seconds) * 100) {
        m_endCountDownTime = seconds;
        switchOn(m_endCountDownTimer);
    }
}

bool RaceClock::allEnded(const QVector<int>& active) const
{
    // True for an empty list; both callers return before this on no active racers.
    return std::all_of(active.begin(), active.end(), [this](int slot) { return m_race.M_Slots[slot]->raceEnded; });
}

// Called only while the race is not yet ending, so `endedTime` holds the time of the racers who
// reach `numLaps` in the first tick that any does. Those who finish later are not marked by this
// function.
void RaceClock::endAtLapLimit(const QVector<int>& active, double endedAt, bool sayLapLimit)
{
    raceObject& race = m_race;
    for (int slot : active) {
        raceCar& racer = *race.M_Slots[slot];
        if (racer.lapCount < race.numLaps) {
            continue;
        }
        if (!racer.raceEnded) {
            racer.raceEnded = true;
            race.endedTime = endedAt;
            if (m_prefs.useAudio) {
                finishAnnouncement(slot);
                if (sayLapLimit) {
                    speak(QStringLiteral(" ") + phrase("laplimitreached"), false);
                }
                GM_RaceHost().AnimateRaceScreen();
            }
        }
        race.M_RaceEnding = true;
        markEndingRacers(active);
        lights(2);
    }
}

void RaceClock::markEndingRacers(const QVector<int>& active)
{
    for (int slot : active) {
        m_race.M_Slots[slot]->EndingRace = true;
    }
}

// Without a theme the horn is skipped, but the blank speech still goes out.
void RaceClock::endingHorn()
{
    if (m_theme) {
        play(m_theme->endingHorn);
    }
    for (int i = 0; i < 5; ++i) {
        speak(QStringLiteral(" "), false);
    }
}

void RaceClock::timeLimitAnnouncement()
{
    if (!m_prefs.useAudio) {
        return;
    }
    // The urgent flag is passed only when no horn precedes the words.
    if (m_race.endinghorn) {
        endingHorn();
        speak(phrase("timelimitreached"), false);
    } else {
        speak(phrase("timelimitreached"), true);
    }
}

void RaceClock::finishAnnouncement(int slot)
{
    const QString text =
        m_race.M_Slots[slot]->speakName + QStringLiteral(" ") + phrase("finished") + QStringLiteral(".  ");
    if (m_race.endinghorn) {
        endingHorn();
        speak(text, false);
    } else {
        speak(text, true);
    }
}

void RaceClock::lights(int on)
{
    // Relays are numbered 1 to 4. For example, `lights(2)` sends "a" to relay 2 and "b" to relays
    // 1, 3 and 4. Nothing is sent without a relay device, or with the port set to "None" in any
    // letter case.
    if (!m_relay || sameText(m_prefs.relayPort, "None")) {
        return;
    }
    for (int relay = 1; relay <= 4; ++relay) {
        m_relay->enablePort(m_prefs.relayPort, relay, relay == on ? QStringLiteral("a") : QStringLiteral("b"));
    }
}

void RaceClock::speak(const QString& text, bool urgent)
{
    if (m_prefs.useAudio) {
        GM_RaceHost().robotSpeak(text, urgent);
    }
}

void RaceClock::play(const Sound& sound)
{
    if (sound) {
        GM_RaceHost().playSound(sound);
    }
}

QString RaceClock::phrase(const char* key) const
{
    return m_prefs.speechText.value(QLatin1String(key));
}

void RaceClock::endRace()
{
    // `m_endReported` is cleared only in `startSequence`, so each started race reports its end
    // once even though several rules may call this on the same or later ticks.
    if (!m_race.M_RaceActive || m_endReported) {
        return;
    }
    m_endReported = true;
    emit raceEndReached();
}

// ---- The start count-down ----

void RaceClock::countDownTimer_Action()
{
    raceObject& race = m_race;
    RaceHost& host = GM_RaceHost();
    const bool f1 = sameText(race.countdowntype, "F1");
    // For example, starting from 5 a normal count-down shows 5, 4, 3, 2, 1, 0, switches light 3 on
    // at 2 and light 2 on at 1, then starts the race at 0 and leaves the count at -1.
    const int count = race.M_CountDownTime;

    race.state = RaceState::Started;
    host.setTimeHeaderText(Translations::countdownHeading());
    race.timeRemainingText = f1 ? QStringLiteral("0") : QString::number(count);
    emit countDownButton(!LapCounterMake::of(m_prefs.hardwareType).keyboardPauseOnly);

    if (count >= 0 && count <= 5) {
        emit countDownPicture(count);
    }
    if (count == 0) {
        if (m_prefs.useAudio) {
            play(m_prefs.S_Countdown0);
        }
    } else if (f1) {
        // The F1 beeps are the start signal itself: they sound with speech switched off too.
        if (m_theme) {
            play(m_theme->countdownBeep);
        }
        if (count == 1) {
            if (!m_seeded) {
                m_random.seed(QRandomGenerator::global()->generate());
            }
            // Set at count 1, so the random wait separates the final beep from the start.
            // `startSequence` puts the normal interval back.
            m_countDownTimer.timer->setInterval(int(m_random.bounded(kF1ShortestWaitMs, kF1LongestWaitMs + 1)));
        }
    } else if (count >= 1 && count <= 5) {
        static const char* const kNumbers[] = {
            "countdownone", "countdowntwo", "countdownthree", "countdownfour", "countdownfive"};
        speak(phrase(kNumbers[count - 1]), true);
    }
    if (count == 2) {
        lights(3);
    } else if (count == 1) {
        lights(2);
    }

    // A count that begins at 0 or below starts the race on the first tick.
    if (count < 1) {
        startSequence();
    }
    race.M_CountDownTime = count - 1;
    host.refreshTimeRemaining();
}

void RaceClock::startSequence()
{
    raceObject& race = m_race;

    // The lap counters are reset before race time starts. The primary then waits for its written
    // bytes, so the reset is sent before the clock runs.
    if (m_primary) {
        m_primary->resetTimer();
    }
    if (m_secondary) {
        m_secondary->resetTimer();
    }
    if (m_primary && m_primary->isOpen()) {
        m_primary->waitForBytesWritten();
    }

    m_countDownTimer.timer->setInterval(kCountDownTickMs);
    race.countDownTimerActive = false;
    switchOff(m_countDownTimer);

    race.startRaceTime();
    for (const raceCarPtr& racer : race.M_Slots) {
        if (racer && racer->Active) {
            racer->timeSinceLastCheck = 0.0; // the start, in race time
        }
    }
    lights(1);

    // The bases the race tick adds to. Starting from 0 and the full limit makes the first tick
    // show the true elapsed and remaining time.
    race.tempTimeElapsed = 0.0;
    race.tempTimeLimit = race.timeLimit;
    race.M_RaceActive = true;
    m_endReported = false;
    // Both once-per-race reports are armed again for this race.
    m_unknownTypeReported = false;
    switchOn(m_raceTimer);
    emit raceClockStarted();

    switch (race.RaceType) {
    case RaceType::Timed:
    case RaceType::LapAndTimed:
    case RaceType::StaggeredTime:
        GM_RaceHost().setTimeHeaderText(Translations::raceTimeHeading(false));
        break;
    case RaceType::Lap:
    case RaceType::FreePlay:
        GM_RaceHost().setTimeHeaderText(Translations::raceTimeHeading(true));
        break;
    case RaceType::Unknown:
        GM_MsgBoxLater(QStringLiteral("CalculatePace: -> Error unknown race type!"));
        break;
    }
}

// ---- The ending count-down ----

void RaceClock::endCountDownTimer_Action()
{
    const double remaining = m_race.timeRemaining;
    // While counts remain and more than 1.00 s is left, each tick speaks the rounded seconds and
    // uses up one count. Otherwise the timer switches itself off.
    if (m_endCountDownTime >= 1 && std::llround(remaining * 100) > 100) {
        // A half second goes up: 4.50 s left is spoken "5".
        speak(QString::number(std::llround(remaining)), true);
        --m_endCountDownTime;
    } else {
        switchOff(m_endCountDownTimer);
    }
}
