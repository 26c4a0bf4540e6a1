/*
 * Checks that secondsToTimeText turns seconds and a lap-time format into text, using one table of
 * cases run by a single test. Each case also goes through the race object's secondsToTime, so the
 * two must give the same text. Fields are added as the time grows: seconds, then minutes, hours
 * and days. A second test feeds in NaN and infinity.
 */
#include <limits>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "prefs/Preferences.h"
#include "race/RaceTimeText.h"
#include "race/raceObject.h"

namespace {

// One row of the table: the input seconds, the format string, and the exact text expected.
struct TimeCase
{
    double seconds;
    const char* format;
    const char* text;
};

constexpr double kDay = 86400.0;

// Example: 3725.25 s is 1 hour, 2 minutes and 5.25 s, so it reads "1:02:05.25". Below one second
// there is no leading zero (0.5 reads ".50"). Rounding comes first: 59.999 at two decimals becomes
// 60.00, which carries into "1:00.00".
const TimeCase kCases[] = {
    {0, "0.00", ".00"},
    {0, "0.000", ".000"},
    {0.5, "#.##", ".50"},
    {5.25, "0.00", "5.25"},
    {12.3456, "0.00", "12.35"},
    {12.3456, "0.000", "12.346"},
    {59.5, "#.##", "59.50"},
    {60, "#.##", "1:00.00"},
    {65.5, "0.00", "1:05.50"},
    {65.5, "0.000", "1:05.500"},
    {600, "#.##", "10:00.00"},
    {3599.25, "#.##", "59:59.25"},
    {3600, "#.##", "1:00:00.00"},
    {3725.25, "0.00", "1:02:05.25"},
    {kDay, "0.00", "1:00:00:00.00"},
    {kDay + 3600 + 60 + 1.5, "0.00", "1:01:01:01.50"},
    {12 * kDay, "0.00", "12:00:00:00.00"},
    {123 * kDay + 5, "0.00", "123:00:00:05.00"},
    // Only "0.000" gives three decimals.
    {5.25, "", "5.25"},
    {5.25, "0.0000", "5.25"},
    {5.2567, "0.0", "5.26"},
    // The time is rounded before it is split: a second rounded up to 60 carries.
    {59.999, "0.00", "1:00.00"},
    {59.9999, "0.000", "1:00.000"},
    {59.9994, "0.000", "59.999"},
    {119.999, "#.##", "2:00.00"},
    {3599.999, "0.00", "1:00:00.00"},
    {kDay - 0.001, "0.00", "1:00:00:00.00"},
    {0.004, "0.00", ".00"},
    {0.996, "0.00", "1.00"},
    // Nobody passes these; they still give a text.
    {-65.5, "0.00", "-1:05.50"},
    {-0.001, "0.00", ".00"},
};

} // namespace

TEST(RaceTimeText, FieldsRoundingAndDecimals)
{
    TempProgramFolder folder;
    RecordingNotifier notifier;
    Preferences prefs;
    // The race object is made without a database; the folder, notifier and preferences are set up
    // before it.
    raceObject race(prefs, nullptr);
    for (const TimeCase& c : kCases) {
        const QString format = QString::fromLatin1(c.format);
        EXPECT_EQ(secondsToTimeText(c.seconds, format), QString::fromLatin1(c.text))
            << c.seconds << " \"" << c.format << "\"";
        // The race object and the main window share the one routine.
        EXPECT_EQ(race.secondsToTime(c.seconds, format), QString::fromLatin1(c.text));
    }
}

TEST(RaceTimeText, NotANumberReadsAsZero)
{
    // NaN and infinity both give the zero text ".00".
    EXPECT_EQ(secondsToTimeText(std::numeric_limits<double>::quiet_NaN(), QStringLiteral("0.00")), ".00");
    EXPECT_EQ(secondsToTimeText(std::numeric_limits<double>::infinity(), QStringLiteral("0.00")), ".00");
}
