#pragma once

#include <QColor>
#include <QString>
#include <QVector>
#include <algorithm>
#include <memory>

#include "race/raceCar.h"

/// Racers of a made-up race, with the five per-lap lists filled as the race engine fills
/// them: lap numbers, elapsed time, time behind the first racer to finish that lap, place
/// among the racers at that moment, and lap duration. Deterministic for a given seed.
inline QVector<raceCarPtr> simulatedRace(int racerCount, int laps, unsigned seed = 7)
{
    unsigned state = seed;
    auto jitter = [&state]() {
        state = state * 1103515245u + 12345u;
        return double((state >> 16) & 0x7fff) / 32767.0 - 0.5; // -0.5 .. 0.5
    };
    QVector<raceCarPtr> racers;
    for (int r = 0; r < racerCount; ++r) {
        auto racer = std::make_shared<raceCar>();
        racer->theName = QStringLiteral("Racer %1").arg(r + 1);
        racer->theColor = QColor(QColor::fromHsv((r * 360 / std::max(1, racerCount)) % 360, 200, 220).rgb());
        racer->textColor = QColor(QColor::fromHsv((r * 47) % 360, 255, 160).rgb());
        // Not everybody finishes the same number of laps.
        const int own = std::max(0, laps - r % 3);
        double elapsed = 0;
        for (int k = 1; k <= own; ++k) {
            const double lap = 20.0 + r * 0.35 + 3.0 * jitter() + (k == 1 ? 4.0 : 0.0);
            elapsed += lap;
            racer->lapCounts.append(k);
            racer->lapTimes.append(elapsed);
            racer->timeAtLap.append(lap);
        }
        racers.append(racer);
    }
    for (const raceCarPtr& racer : racers) {
        for (int k = 0; k < racer->lapTimes.size(); ++k) {
            const double t = racer->lapTimes[k];
            double leader = t;
            int ahead = 0;
            for (const raceCarPtr& other : racers) {
                if (other != racer && k < other->lapTimes.size()) {
                    leader = std::min(leader, other->lapTimes[k]);
                    ahead += other->lapTimes[k] < t ? 1 : 0;
                }
            }
            racer->lagTimes.append(t - leader);
            racer->lapPlaces.append(1 + ahead);
        }
    }
    return racers;
}
