#include "race/raceObject.h"

#include <algorithm>
#include <utility>

#include "core/Clock.h"
#include "core/Notifier.h"
#include "core/SameText.h"
#include "prefs/Preferences.h"
#include "race/RaceHost.h"
#include "race/RaceNumbers.h"
#include "texts/SpokenPhrases.h"
#include "texts/Translations.h"

namespace {

// Live values of a racer that enters a race, or of the previous race's racers at a start.
// average and adjustedaverage go back to their creation values too: a racer without a lap in
// this race must not be ranked by an average left from an earlier one.
void resetLiveValues(raceCar& racer)
{
    racer.lapTimes.clear();
    racer.lapCounts.clear();
    racer.timeAtLap.clear();
    racer.lapPlaces.clear();
    racer.lagTimes.clear();
    racer.lapCount = 0;
    racer.best_time = raceCar::kNoBestLap;
    // A race whose laps set no best lap (one lap timed from the device's zero) stores this
    // number beside the no-best time: it must not be a lap of another race.
    racer.best_lap = 0;
    racer.Pace = 0.0;
    racer.lastLapTime = 0.0;
    racer.lapsLeading = 0;
    racer.firstPass = 0.0;
    racer.average = raceCar().average;
    racer.adjustedaverage = raceCar().adjustedaverage;
    // A racer taken off the race screen after its finish would otherwise pass over every
    // passing of the race it enters next.
    racer.raceEnded = false;
    racer.EndingRace = false;
}

} // namespace

raceObject::raceObject(Preferences& prefs, Database* db, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_db(db)
{}

void raceObject::loadSettings()
{
    Preferences& p = m_prefs;
    setRaceType(p.readS(QStringLiteral("raceType")));
    numLaps = p.readI(QStringLiteral("numLaps"));
    timeLimit = p.readD(QStringLiteral("timeLimit"));
    minLapTime = p.readD(QStringLiteral("minLapTime"));
    roundType = p.readS(QStringLiteral("roundType"));
    countDownTime = p.readI(QStringLiteral("countDownTime"));
    endingCountDown = p.readI(QStringLiteral("endCountDownTime"));
    timeOut = p.readI(QStringLiteral("timeOut"));
    countdowntype = p.readS(QStringLiteral("countdowntype"));
    endinghorn = p.readB(QStringLiteral("endinghorn"));
    lapIndication = p.readS(QStringLiteral("lapIndication"));
    rankMethod = p.readS(QStringLiteral("rankMethod"));
    rankchangeannouncement = p.readS(QStringLiteral("rankchangeannouncement"));
    bestlapannouncement = p.readS(QStringLiteral("bestlapannouncement"));
}

void raceObject::followSettings()
{
    loadSettings();
    disconnect(m_settingsConnection);
    m_settingsConnection = connect(&m_prefs, &Preferences::preferencesRead, this, [this] { loadSettings(); });
}

void raceObject::setRaceType(const QString& text)
{
    RaceType = raceTypeOf(text);
    raceTypeText = text;
}

double raceObject::roundLap(double seconds) const
{
    return RaceNumbers::roundTo(seconds, prefs().lapTimeFormat);
}

QString raceObject::phrase(const QString& key) const
{
    return prefs().speechText.value(key);
}

// ---- Race time ----

namespace {

/// The earliest race time of a passing (microseconds): 0 would read as "no passing yet".
constexpr double kEarliestRaceTime = 1.0;

} // namespace

void raceObject::startRaceTime()
{
    M_StartTime = GM_Microseconds();
    m_raceTimeAtRunStart = 0.0;
    m_pausedMicros = 0.0;
    m_pausedAt = -1.0;
}

void raceObject::pauseRaceTime()
{
    if (m_pausedAt < 0) {
        m_pausedAt = GM_Microseconds();
    }
}

void raceObject::resumeRaceTime()
{
    if (m_pausedAt < 0) {
        return;
    }
    const double now = GM_Microseconds();
    m_raceTimeAtRunStart += m_pausedAt - M_StartTime;
    m_pausedMicros += now - m_pausedAt;
    M_StartTime = now;
    m_pausedAt = -1.0;
}

double raceObject::pausedMicros(double now) const
{
    return m_pausedMicros + (m_pausedAt >= 0 ? now - m_pausedAt : 0.0);
}

double raceObject::raceTimeOf(double time) const
{
    const double now = GM_Microseconds();
    // A device's clock runs on through the pauses; the program clock's run stands at the pause.
    const double raceTime =
        time > 0 ? time - pausedMicros(now) : m_raceTimeAtRunStart + (m_pausedAt >= 0 ? m_pausedAt : now) - M_StartTime;
    return std::max(raceTime, kEarliestRaceTime);
}

QVector<int> raceObject::FindActiveRacerIndexes() const
{
    QVector<int> indexes;
    for (int i = 0; i < racers.size(); ++i) {
        if (racers[i] && racers[i]->Active) {
            indexes.append(i);
        }
    }
    return indexes;
}

void raceObject::ResetBestLap(int racerId)
{
    for (const QVector<raceCarPtr>* list : {&racers, &activeRacers}) {
        for (const raceCarPtr& racer : *list) {
            if (racer && racer->RacerID == racerId) {
                racer->best_time = raceCar::kNoBestLap;
                break;
            }
        }
    }
}

bool raceObject::ValueInArray(const QVector<int>& values, int value) const
{
    return values.contains(value);
}

QString raceObject::intToRank(int place) const
{
    return Translations::placeOrdinal(place);
}

bool raceObject::StartRace()
{
    RaceHost& host = GM_RaceHost();

    const QVector<int> previousField = FindActiveRacerIndexes();

    M_SelectingRacers = false;

    for (int row = 0; row < kSlots; ++row) {
        if (slotsEnabled[row]) {
            RemoveRacerSlot(row);
        }
    }

    endedTime = 0.0;

    activeRacers.clear();
    int fieldSize = 0;
    for (const raceCarPtr& racer : std::as_const(racers)) {
        if (racer && racer->Active) {
            activeRacers.append(racer);
            ++fieldSize;
        }
    }

    const bool stored = [&] {
        if (raceTypeIs(RaceType::FreePlay)) {
            return true;
        }
        QString error;
        if (!StoreEventToDatabase(&error)) {
            GM_MsgBox(error);
            GM_MsgBox(QStringLiteral("Error storing the event to database!"));
            return false;
        }
        if (fieldSize > 0 && !StoreRacersToDatabase(&error)) {
            GM_MsgBox(error);
            GM_MsgBox(QStringLiteral("Error storing racers to database! event worked though!"));
            return false;
        }
        return true;
    }();

    if (stored) {
        host.DisableInRaceControls();
        for (int index : previousField) {
            if (index < racers.size() && racers[index]) {
                resetLiveValues(*racers[index]);
                racers[index]->currentPlace = 1;
            }
        }
        host.resetRaceRows();
        host.showRaceScreen();
        host.setTimeHeaderText(Translations::t_countdown(QString()) + QStringLiteral(": "));
        timeRemainingText = sameText(countdowntype, "F1") ? QStringLiteral("0") : QString::number(countDownTime);
        M_CountDownTime = countDownTime;
        countDownTimerActive = true;
        timeRemaining = timeLimit;
        host.AnimateRaceScreen();
    }
    host.refreshTimeRemaining();
    return stored;
}

void raceObject::RemoveRacerSlot(int row)
{
    if (row < 0 || row >= kSlots) {
        return;
    }
    slotsEnabled[row] = false;
    const raceCarPtr car = std::exchange(M_Slots[row], nullptr);
    if (car) {
        for (const raceCarPtr& racer : std::as_const(racers)) {
            if (racer && racer->RacerID == car->RacerID) {
                racer->Active = false;
                break;
            }
        }
        for (int i = 0; i < activeRacers.size(); ++i) {
            if (activeRacers[i] && activeRacers[i]->RacerID == car->RacerID) {
                activeRacers.remove(i);
                break;
            }
        }
        car->Active = false;
    }
    GM_RaceHost().AnimateRaceScreen();
}

void raceObject::AddRacerToRace(const QString& /*code*/, int index, double /*time*/)
{
    RaceHost& host = GM_RaceHost();
    Preferences& p = prefs();
    const raceCarPtr racer = racers.value(index);
    if (!racer) {
        return;
    }

    int row = -1;
    for (int i = 0; i <= p.maxRacers - 1 && i < kSlots; ++i) {
        if (!slotsEnabled[i]) {
            row = i;
            break;
        }
    }
    if (row < 0) {
        racer->Active = false;
        return;
    }

    M_Slots[row] = racer;
    slotsEnabled[row] = true;
    racer->textColor = p.slotColors.value(row);
    racer->Active = true;
    // The race start in race time, whichever clock times the racer's passings.
    racer->timeSinceLastCheck = 0.0;
    resetLiveValues(*racer);
    racer->currentPlace = int(activeRacers.size()) + 1;
    activeRacers.append(racer);

    QString storeError;
    if (!raceTypeIs(RaceType::FreePlay) && !StoreRacerToDatabase(*racer, &storeError)) {
        // Queued: a passing from a serial handler or a clock tick lands here.
        GM_MsgBoxLater(storeError);
        GM_MsgBoxLater(QStringLiteral("An Error Occured while trying to store just the single racer to the database "
                                      "system, report this to admin"));
    }
    host.AnimateRaceScreen();
    if (p.useAudio) {
        host.appendSound(p.S_CarLapBeep);
    }
}
