// Average and pace, places by rank method, time behind the leader.
#include <algorithm>
#include <limits>

#include "core/Notifier.h"
#include "core/SameText.h"
#include "race/RaceHost.h"
#include "race/RaceNumbers.h"
#include "race/raceObject.h"

namespace {

// Where a racer without a counted lap stands under the lap method: its first passing.
double lapEnd(const raceCar& racer)
{
    return racer.lapTimes.isEmpty() ? racer.firstPass : racer.lapTimes.last();
}

} // namespace

void raceObject::CalculatePace(int index)
{
    raceCar& racer = *racers[index];
    const double average = racer.lapTimes.last() / racer.lapCount;
    racer.average = average;
    racer.adjustedaverage = average;

    if (raceTypeIs(RaceType::Timed) || raceTypeIs(RaceType::LapAndTimed) || raceTypeIs(RaceType::StaggeredTime)) {
        racer.Pace = RaceNumbers::ceilWhole(timeLimit / average);
    } else if (raceTypeIs(RaceType::Lap)) {
        racer.Pace = RaceNumbers::ceilWhole(average * numLaps);
    } else if (raceTypeIs(RaceType::FreePlay)) {
        racer.Pace = average;
    } else {
        GM_MsgBoxLater(QStringLiteral("CalculatePace: -> Error unknown race type!"));
    }
}

QVector<raceCar*> raceObject::racingField() const
{
    QVector<raceCar*> field;
    field.reserve(racers.size());
    for (const raceCarPtr& racer : std::as_const(racers)) {
        if (racer && racer->Active) {
            field.append(racer.get());
        }
    }
    for (const raceCarPtr& racer : std::as_const(activeRacers)) {
        if (racer && racer->Active && !field.contains(racer.get())) {
            field.append(racer.get());
        }
    }
    return field;
}

void raceObject::CalculatePlace(int index, double time)
{
    const raceCar* lapper = index >= 0 && index < racers.size() ? racers[index].get() : nullptr;
    const int oldPlace = lapper ? lapper->currentPlace : 0;

    // A racer deleted during the race is ranked with the others, or its old place would be
    // stored beside another racer's.
    QVector<raceCar*> standings = racingField();

    // Each comparison says whether a ranks strictly ahead of b. A stable sort by it gives the
    // same order as exchanging neighbours from the front until none is out of order.
    if (sameText(rankMethod, "Best Lap")) {
        std::stable_sort(standings.begin(), standings.end(), [](const raceCar* a, const raceCar* b) {
            if (a->best_time != b->best_time) {
                return a->best_time < b->best_time;
            }
            return a->best_lap > b->best_lap;
        });
    } else if (sameText(rankMethod, "Average Lap")) {
        // Of two equal averages, the racer with more laps has shown it over a longer race.
        std::stable_sort(standings.begin(), standings.end(), [](const raceCar* a, const raceCar* b) {
            if (a->average != b->average) {
                return a->average < b->average;
            }
            return a->lapCount > b->lapCount;
        });
    } else if (raceTypeIs(RaceType::StaggeredTime)) {
        const double now = time > 0 ? time : raceTimeOf(0);
        for (raceCar* racer : std::as_const(standings)) {
            if (racer->raceEnded) {
                racer->adjustedaverage = racer->average;
                continue;
            }
            const double since = (now - racer->timeSinceLastCheck) / 1e6;
            if (racer->average < since) {
                if (racer->lapCount == 0) {
                    racer->adjustedaverage = std::numeric_limits<double>::infinity();
                    racer->Pace = 0.0;
                } else {
                    racer->adjustedaverage = racer->average + (since - racer->average) / racer->lapCount;
                    racer->Pace = RaceNumbers::ceilWhole(timeLimit / racer->adjustedaverage);
                }
            }
        }
        std::stable_sort(standings.begin(), standings.end(), [now](const raceCar* a, const raceCar* b) {
            if (a->adjustedaverage != b->adjustedaverage) {
                return a->adjustedaverage < b->adjustedaverage;
            }
            return now - a->timeSinceLastCheck > now - b->timeSinceLastCheck;
        });
    } else {
        std::stable_sort(standings.begin(), standings.end(), [](const raceCar* a, const raceCar* b) {
            if (a->lapCount != b->lapCount) {
                return a->lapCount > b->lapCount;
            }
            return lapEnd(*a) < lapEnd(*b);
        });
    }

    for (int k = 0; k < standings.size(); ++k) {
        standings[k]->currentPlace = k + 1;
    }

    if (!lapper || raceTypeIs(RaceType::FreePlay)) {
        return;
    }
    const int newPlace = lapper->currentPlace;
    if (!lapper->Active || lapper->lapCount <= 1 || newPlace >= oldPlace || sameText(rankchangeannouncement, "None")) {
        return;
    }
    const QString blank = QStringLiteral(" ");
    if (newPlace == 1) {
        GM_RaceHost().robotSpeak(lapper->speakName + blank + phrase(QStringLiteral("takesthelead")), true);
    } else if (sameText(rankchangeannouncement, "Any Change")) {
        GM_RaceHost().robotSpeak(lapper->speakName + blank + phrase(QStringLiteral("takes")) + blank +
                                     intToRank(newPlace) + blank + phrase(QStringLiteral("place")),
                                 false);
    }
}

void raceObject::CalculateLag(int index)
{
    const double clock = timeElapsed;
    if (index < 0 || index >= racers.size() || !racers[index] || !racers[index]->Active) {
        return;
    }

    // The leader is the racer placed first among all who race, a racer deleted during the race
    // among them, as CalculatePlace ranks them. Of a shared lowest place the earlier one leads.
    const raceCar* leader = nullptr;
    for (const raceCar* candidate : racingField()) {
        if (!leader || candidate->currentPlace < leader->currentPlace) {
            leader = candidate;
        }
    }

    raceCar& racer = *racers[index];
    double lag = 0.0;
    if (&racer != leader && leader) {
        const qsizetype n = racer.lapTimes.size() - 1;
        const qsizetype m = leader->lapTimes.size() - 1;
        if (n == -1) {
            return;
        }
        if (n == m) {
            lag = racer.lapTimes[n] - leader->lapTimes[n];
        } else if (n < m) {
            for (qsizetype j = n; j < m; ++j) {
                lag += leader->timeAtLap[j];
            }
            lag += clock - racer.lapTimes[n];
            lag += leader->timeAtLap[m];
        }
    }
    // Rounded as the laps are: a difference of two rounded times carries binary noise
    // (20.36 - 20.3 is 0.05999999999999872).
    racer.lagTimes.append(roundLap(lag));
}
