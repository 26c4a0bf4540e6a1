/*
 * Turns each non-null racer record into one series of its name, a colour and its lap counts, lap
 * times, times at lap, lag times and places, in list order.
 */
#include "race/RacerStatistics.h"

QVector<StatisticsSeries> racerStatistics(const QVector<raceCarPtr>& racers, const QString& editRacersColor)
{
    // Only the exact text "*" selects theColor.
    const bool ownColour = editRacersColor == QLatin1String("*");
    QVector<StatisticsSeries> series;
    series.reserve(racers.size());
    for (const raceCarPtr& racer : racers) {
        if (!racer) {
            continue;
        }
        series.append({racer->theName,
                       ownColour ? racer->theColor : racer->textColor,
                       racer->lapCounts,
                       racer->lapTimes,
                       racer->timeAtLap,
                       racer->lagTimes,
                       racer->lapPlaces});
    }
    return series;
}
