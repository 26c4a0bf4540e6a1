// The racers as the statistics graph takes them.
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "race/RacerStatistics.h"

namespace {

// Every list gets a value for each lap that differs from the other lists, so a series fed from the
// wrong list would fail the comparison.
raceCarPtr racer(const QString& name, int laps)
{
    auto car = std::make_shared<raceCar>();
    car->theName = name;
    car->theColor = QColor(10, 20, 30);
    car->textColor = QColor(200, 100, 0);
    for (int k = 1; k <= laps; ++k) {
        car->lapCounts << k;
        car->lapTimes << 10.0 * k + 0.5;
        car->lagTimes << 0.25 * k;
        car->lapPlaces << 1 + k % 3;
        car->timeAtLap << 10.0 + 0.1 * k;
    }
    return car;
}

TEST(RacerStatistics, EachListGoesToItsPlaceInListOrder)
{
    const raceCarPtr ann = racer("Ann", 3);
    // The null slot is dropped, and Ben, who has no laps, still gets an empty series, so there are
    // two series.
    const QVector<StatisticsSeries> series = racerStatistics({ann, nullptr, racer("Ben", 0)}, "*");
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(series[0].name, "Ann");
    EXPECT_EQ(series[0].lapNumbers, ann->lapCounts);
    EXPECT_EQ(series[0].elapsedTimes, ann->lapTimes);
    // lapDurations come from timeAtLap, and elapsedTimes come from lapTimes.
    EXPECT_EQ(series[0].lapDurations, ann->timeAtLap);
    EXPECT_EQ(series[0].lagTimes, ann->lagTimes);
    EXPECT_EQ(series[0].places, ann->lapPlaces);
    EXPECT_EQ(series[1].name, "Ben");
    EXPECT_TRUE(series[1].lapNumbers.isEmpty());
}

TEST(RacerStatistics, ColourPreferenceChoosesTheRacersOrTheRowsColour)
{
    struct Case
    {
        const char* preference;
        QColor colour;
    };

    // "*" picks the racer's theColor; "0" and an empty preference both pick textColor.
    for (const Case& c :
         {Case{"*", QColor(10, 20, 30)}, Case{"0", QColor(200, 100, 0)}, Case{"", QColor(200, 100, 0)}}) {
        const QVector<StatisticsSeries> series =
            racerStatistics({racer("A", 3), racer("B", 3)}, QString::fromUtf8(c.preference));
        ASSERT_EQ(series.size(), 2);
        for (const StatisticsSeries& s : series) {
            EXPECT_EQ(s.color, c.colour) << "preference '" << c.preference << "'";
        }
    }
}

} // namespace
