#pragma once

#include <QColor>
#include <QString>
#include <QVector>
#include <algorithm>

#include "charts/StatisticsGraph.h"

/// Racers of a made-up race as the statistics graph takes them, with the five per-lap lists
/// filled as the race engine fills them: lap numbers, elapsed time, time behind the first
/// racer to finish that lap, place among the racers at that moment, and lap duration.
/// Deterministic for a given seed.
inline QVector<StatisticsSeries> simulatedRace(int racerCount, int laps, unsigned seed = 7)
{
    unsigned state = seed;
    auto jitter = [&state]() {
        state = state * 1103515245u + 12345u;
        return double((state >> 16) & 0x7fff) / 32767.0 - 0.5; // -0.5 .. 0.5
    };
    QVector<StatisticsSeries> racers;
    for (int r = 0; r < racerCount; ++r) {
        StatisticsSeries racer;
        racer.name = QStringLiteral("Racer %1").arg(r + 1);
        racer.color = QColor(QColor::fromHsv((r * 360 / std::max(1, racerCount)) % 360, 200, 220).rgb());
        // Not everybody finishes the same number of laps.
        const int own = std::max(0, laps - r % 3);
        double elapsed = 0;
        for (int k = 1; k <= own; ++k) {
            const double lap = 20.0 + r * 0.35 + 3.0 * jitter() + (k == 1 ? 4.0 : 0.0);
            elapsed += lap;
            racer.lapNumbers.append(k);
            racer.elapsedTimes.append(elapsed);
            racer.lapDurations.append(lap);
        }
        racers.append(racer);
    }
    for (StatisticsSeries& racer : racers) {
        for (int k = 0; k < racer.elapsedTimes.size(); ++k) {
            const double t = racer.elapsedTimes[k];
            double leader = t;
            int ahead = 0;
            for (const StatisticsSeries& other : racers) {
                if (&other != &racer && k < other.elapsedTimes.size()) {
                    leader = std::min(leader, other.elapsedTimes[k]);
                    ahead += other.elapsedTimes[k] < t ? 1 : 0;
                }
            }
            racer.lagTimes.append(t - leader);
            racer.places.append(1 + ahead);
        }
    }
    return racers;
}
