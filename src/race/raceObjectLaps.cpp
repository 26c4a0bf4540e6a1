// Processing of one passing and the lap signals.
#include "core/Notifier.h"
#include "core/SameText.h"
#include "prefs/Preferences.h"
#include "race/RaceHost.h"
#include "race/RaceNumbers.h"
#include "race/raceObject.h"

namespace {

// Matches the three lap-time indications in any letter case.
bool isLapTimeGroup(const QString& indication)
{
    return sameText(indication, "Lap Time") || sameText(indication, "Lap Time 1 Decimal") ||
           sameText(indication, "Lap Time 2 Decimals");
}

bool isLapDifferenceGroup(const QString& indication)
{
    return sameText(indication, "Lap Difference") || sameText(indication, "Lap Difference 1 Decimal") ||
           sameText(indication, "Lap Difference 2 Decimals");
}

// Picks the number pattern for a spoken lap: the " 1 Decimal" and " 2 Decimals" indications fix
// it, and "Beep", plain "Lap Time" and plain "Lap Difference" fall back to the preference's
// lapTimeFormat.
QString lapPattern(const QString& indication, const QString& lapTimeFormat)
{
    if (sameText(indication, "Lap Time 1 Decimal") || sameText(indication, "Lap Difference 1 Decimal")) {
        return QStringLiteral("0.0");
    }
    if (sameText(indication, "Lap Time 2 Decimals") || sameText(indication, "Lap Difference 2 Decimals")) {
        return QStringLiteral("0.00");
    }
    return lapTimeFormat;
}

} // namespace

// Only the first enabled racer whose UID matches the code, ignoring case, is handled, and a code
// that matches none changes nothing.
void raceObject::CalculateNewRacerValues(const QString& code, double time)
{
    for (int k = 0; k < racers.size(); ++k) {
        const raceCar* racer = racers[k].get();
        if (!racer || !racer->Enabled || racer->UID.compare(code, Qt::CaseInsensitive) != 0) {
            continue;
        }
        if (racer->Active) {
            processLap(k, time, raceTimeOf(time));
            return;
        }
        // While the race is ending, an inactive racer does not join; the search goes on, so a
        // later active racer with the same code still gets its lap.
        if (M_RaceEnding) {
            continue;
        }
        joinRace(k, code, time, raceTimeOf(time));
        return;
    }
}

void raceObject::joinRace(int index, const QString& code, double time, double t)
{
    // A racer id already in the field, or outside Free Play a racer name already in it, keeps the
    // new record out of the race.
    const raceCarPtr racer = racers[index];
    // A racer is in a race at most once: a second record of one racer id takes no second row,
    // whose results would be stored twice under that id.
    for (const raceCarPtr& other : std::as_const(activeRacers)) {
        if (other && other != racer && other->RacerID == racer->RacerID) {
            return;
        }
    }
    racer->Active = true;
    if (!raceTypeIs(RaceType::FreePlay)) {
        for (const raceCarPtr& other : std::as_const(activeRacers)) {
            if (other && other != racer && sameText(other->theName, racer->theName)) {
                racer->Active = false;
                return;
            }
        }
    }
    AddRacerToRace(code, index, time);
    // Set after AddRacerToRace, because resetLiveValues inside it zeroes firstPass.
    racer->firstPass = t;
    if (raceTypeIs(RaceType::StaggeredTime) || raceTypeIs(RaceType::FreePlay)) {
        // Staggered and Free Play racers start at their own first passing. For example, a device
        // passing at race time 12.5 s stores 12.5, which the first lap subtracts and the staggered
        // limit adds.
        racer->laptimeDeviation = time > 0 ? t / 1e6 : timeElapsed;
    } else {
        racer->laptimeDeviation = 0.0;
    }
}

void raceObject::processLap(int index, double time, double t)
{
    raceCar& racer = *racers[index];
    if (racer.raceEnded) {
        return;
    }
    const bool ownStart = raceTypeIs(RaceType::StaggeredTime) || raceTypeIs(RaceType::FreePlay);

    // An active racer that has no first passing yet only records one here, and a second passing
    // sooner than minLapTime after it is ignored.
    if (racer.lapCount == 0) {
        if (racer.firstPass == 0.0) {
            racer.firstPass = t;
            racer.laptimeDeviation = ownStart ? timeElapsed : 0.0;
            return;
        }
        if ((t - racer.firstPass) / 1e6 < minLapTime) {
            return;
        }
    }

    // Seconds since the last mark, where 0 marks the race start. For example, with no mark, t of
    // 40.2 s and a deviation of 12.5, the first lap is 27.7 s.
    double d = (t - racer.timeSinceLastCheck) / 1e6;
    if (racer.lapCount == 0) {
        d -= racer.laptimeDeviation;
    }
    // Rounded before the minLapTime and best-lap checks, so both see the figure that is stored and
    // spoken.
    d = roundLap(d);
    if (d < minLapTime) {
        return;
    }

    racer.lastLapTime = d;

    bool fastestLap = false;
    // A first lap that a device timed from its zero at the start is no best lap; one the
    // program's clock timed is.
    const bool fromDeviceZero = racer.timeSinceLastCheck == 0.0 && time > 0;
    if (!fromDeviceZero && d < racer.best_time) {
        // A first lap sets the best lap silently, and only later best laps are announced.
        if (racer.lapCount >= 1) {
            fastestLap = announceBestLap(racer, d);
        }
        racer.best_time = d;
        racer.best_lap = racer.lapCount + 1;
    }

    ++racer.lapCount;
    racer.lapCounts.append(racer.lapCount);
    // lapTimes holds running totals and timeAtLap the single laps. For example, laps of 20.3 and
    // 20.06 give totals of 20.3 and 40.36.
    racer.lapTimes.append(racer.lapTimes.isEmpty() ? d : roundLap(racer.lapTimes.last() + d));
    racer.timeAtLap.append(d);

    CalculatePace(index);
    // The new mark must be set before CalculatePlace, whose staggered ranking measures the time
    // since each racer's last mark.
    racer.timeSinceLastCheck = t;
    CalculatePlace(index, t);

    // The place is recorded, and the lag computed, only after CalculatePlace, because CalculateLag
    // finds the leader by currentPlace.
    racer.lapPlaces.append(racer.currentPlace);
    if (racer.currentPlace == 1) {
        ++racer.lapsLeading;
    }
    CalculateLag(index);

    const double raceSeconds = t / 1e6;
    // Without a device time the racer's EndingRace decides. With one, the race type decides, and
    // Lap keeps EndingRace. For example, a staggered racer with a deviation of 12.5 and a limit of
    // 300 s ends at 312.5 s.
    bool ends = racer.EndingRace;
    if (time > 0) {
        if (raceTypeIs(RaceType::Timed)) {
            ends = raceSeconds >= timeLimit;
        } else if (raceTypeIs(RaceType::LapAndTimed)) {
            ends = raceSeconds >= timeLimit;
            for (const raceCarPtr& other : std::as_const(activeRacers)) {
                if (ends) {
                    break;
                }
                ends = other && other->lapCount >= numLaps;
            }
        } else if (raceTypeIs(RaceType::StaggeredTime)) {
            ends = raceSeconds >= racer.laptimeDeviation + timeLimit;
        } else if (!raceTypeIs(RaceType::Lap)) {
            ends = false;
        }
    }
    // Free Play stores nothing, so it counts on; any other race keeps no more laps than a
    // stored race can hold, and says so once the passing is done.
    const bool atMostLaps = racer.lapCount >= kMostLaps && !raceTypeIs(RaceType::FreePlay);
    // raceEnded makes processLap ignore every later passing of this racer.
    if (ends || atMostLaps) {
        racer.raceEnded = true;
    }
    if (atMostLaps) {
        GM_MsgBoxLater(QStringLiteral("%1 has run %2 laps, the most this program counts of one racer in a race: "
                                      "the racer's race has ended with them, and its later passings are not "
                                      "counted.")
                           .arg(racer.theName)
                           .arg(kMostLaps));
    }

    RaceHost& host = GM_RaceHost();
    if (prefs().useAudio) {
        signalLap(racer, fastestLap);
    }
    host.AnimateRaceScreen();
    host.AnimateStatisticScreen();
}

bool raceObject::announceBestLap(const raceCar& racer, double d)
{
    // The lap counts as the fastest when no roster racer has a strictly lower best, so a tie still
    // counts.
    bool fastest = true;
    for (const raceCarPtr& other : std::as_const(racers)) {
        if (other && other->best_time < d) {
            fastest = false;
            break;
        }
    }

    const QString seconds =
        QStringLiteral(" ") + RaceNumbers::shortest(d) + QStringLiteral(" ") + phrase(QStringLiteral("seconds"));
    const QString sentenceB = racer.speakName + phrase(QStringLiteral("bestlap")) + seconds;
    const QString sentenceF = phrase(QStringLiteral("fastestlap")) + QStringLiteral(" ") + racer.speakName + seconds;

    QString sentence;
    const bool lapDifference = isLapDifferenceGroup(lapIndication);
    // Under "Overall" only the fastest-lap sentence is spoken, and under "None" nothing. A
    // lap-difference indication overrides both and always speaks one sentence.
    if (!lapDifference && sameText(bestlapannouncement, "Overall")) {
        sentence = fastest ? sentenceF : QString();
    } else if (lapDifference || !sameText(bestlapannouncement, "None")) {
        sentence = fastest ? sentenceF : sentenceB;
    }
    if (!sentence.isEmpty()) {
        GM_RaceHost().robotSpeak(sentence, false);
    }
    return fastest;
}

void raceObject::signalLap(const raceCar& racer, bool fastestLap)
{
    RaceHost& host = GM_RaceHost();
    Preferences& p = prefs();
    const QString pattern = lapPattern(lapIndication, p.lapTimeFormat);
    // best_lap equals lapCount only when the lap just counted set the best.
    const bool newBest = racer.best_lap == racer.lapCount;
    const bool firstLap = racer.lapCount == 1;
    const QString lapTime = RaceNumbers::format(racer.lastLapTime, pattern);

    if (sameText(lapIndication, "Beep")) {
        host.appendSound(p.S_CarLapBeep);
    } else if (isLapTimeGroup(lapIndication)) {
        // Mirrors the condition under which announceBestLap spoke, so the lap time is not said on
        // top of the best-lap sentence.
        const bool sentenceSpoken = newBest && !firstLap && !sameText(bestlapannouncement, "None") &&
                                    !(sameText(bestlapannouncement, "Overall") && !fastestLap);
        if (!sentenceSpoken) {
            host.robotSpeak(lapTime, false);
        }
    } else if (isLapDifferenceGroup(lapIndication)) {
        // A new best after the first lap says nothing here, because announceBestLap already spoke
        // for every lap-difference indication.
        if (!newBest) {
            // Without a best lap yet (a first lap timed from the device's zero sets none),
            // a difference against the no-best value would be nonsense: say the lap time.
            if (racer.best_time >= raceCar::kNoBestLap) {
                host.robotSpeak(lapTime, false);
            } else {
                host.robotSpeak(RaceNumbers::format(racer.lastLapTime - racer.best_time, pattern), false);
            }
        } else if (firstLap) {
            host.robotSpeak(lapTime, false);
        }
    }

    if (raceTypeIs(RaceType::Lap) || raceTypeIs(RaceType::LapAndTimed)) {
        // Laps left after this one. For example, with numLaps 20, lap 10 announces 10 remaining
        // and lap 19 the last lap.
        const int remaining = numLaps - racer.lapCount;
        if (remaining == 1) {
            host.robotSpeak(racer.speakName + QStringLiteral(" ") + phrase(QStringLiteral("lastlap")), true);
        } else if (remaining == 10 || remaining == 20 || remaining == 30 || remaining == 50) {
            host.robotSpeak(racer.speakName + QStringLiteral(" %1 ").arg(remaining) +
                                phrase(QStringLiteral("lapsremaining")),
                            true);
        }
    }
}
