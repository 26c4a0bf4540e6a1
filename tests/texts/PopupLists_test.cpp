/*
 * Checks every popup list's shown entries against the values it writes to storage, while no
 * translation is installed. Most lists store the English entry text itself. Accuracy,
 * EmailRecipients and EmailReports store the entry's position as a digit. Each row must survive
 * the round trip from position to stored value, back to position, and on to shown text. Stored
 * values that name no entry must come back as -1, or as the stored text itself.
 */
#include <gtest/gtest.h>

#include "texts/PopupLists.h"

namespace {

using Translations::PopupList;

// For every list, the shown entries, the joined initial value, each stored value and the three
// lookups between them must all agree row by row.
TEST(PopupLists, EntriesAndStoredValuesWithNoTranslation)
{
    const struct
    {
        PopupList list;
        QStringList shown;
        QStringList stored;
    } cases[] = {
        {PopupList::RaceType,
         {"Timed", "Lap", "Lap and Timed", "Staggered Time", "Free Play"},
         {"Timed", "Lap", "Lap and Timed", "Staggered Time", "Free Play"}},
        {PopupList::RoundType,
         {"Practice", "Heat", "Qualifier", "Main", "Time Trial"},
         {"Practice", "Heat", "Qualifier", "Main", "Time Trial"}},
        {PopupList::GraphType,
         {"Laps Versus Time", "Laps Versus Lag", "Time Per Lap", "Rank Versus Time"},
         {"Laps Versus Time", "Laps Versus Lag", "Time Per Lap", "Rank Versus Time"}},
        {PopupList::LapIndication,
         {"Beep",
          "Lap Time",
          "Lap Difference",
          "Lap Time 1 Decimal",
          "Lap Difference 1 Decimal",
          "Lap Time 2 Decimals",
          "Lap Difference 2 Decimals"},
         {"Beep",
          "Lap Time",
          "Lap Difference",
          "Lap Time 1 Decimal",
          "Lap Difference 1 Decimal",
          "Lap Time 2 Decimals",
          "Lap Difference 2 Decimals"}},
        {PopupList::RankMethod, {"Total Laps", "Best Lap", "Average Lap"}, {"Total Laps", "Best Lap", "Average Lap"}},
        {PopupList::RankChange, {"Lead Change", "Any Change", "None"}, {"Lead Change", "Any Change", "None"}},
        {PopupList::BestLapAnnouncement, {"Personal", "Overall", "None"}, {"Personal", "Overall", "None"}},
        {PopupList::CountdownType, {"Standard", "F1"}, {"Standard", "F1"}},
        {PopupList::ClosePrompt, {"Always", "When Racing", "Never"}, {"Always", "When Racing", "Never"}},
        {PopupList::Accuracy, {"Automatic", "0.01s", "0.001s"}, {"0", "1", "2"}},
        {PopupList::EmailRecipients, {"None", "Admins Only", "Racers Only", "Racers and Admins"}, {"0", "1", "2", "3"}},
        {PopupList::EmailReports, {"Main", "All", "All but Practice"}, {"0", "1", "2"}},
    };

    for (const auto& c : cases) {
        const QString name = Translations::popupControlName(c.list);
        EXPECT_EQ(Translations::popupEntries(c.list), c.shown) << qPrintable(name);
        // The initial value of a popup control is its entries joined with carriage returns, for
        // example "Standard\rF1".
        EXPECT_EQ(Translations::popupInitialValue(c.list), c.shown.join('\r')) << qPrintable(name);
        for (int i = 0; i < c.stored.size(); ++i) {
            EXPECT_EQ(Translations::storedValue(c.list, i), c.stored[i]) << qPrintable(name);
            EXPECT_EQ(Translations::indexOfStoredValue(c.list, c.stored[i]), i) << qPrintable(name);
            EXPECT_EQ(Translations::textForStoredValue(c.list, c.stored[i]), c.shown[i]) << qPrintable(name);
        }
        // A position before the first entry gives an empty string.
        EXPECT_EQ(Translations::storedValue(c.list, -1), QString()) << qPrintable(name);
        // A position one past the last entry also gives an empty string.
        EXPECT_EQ(Translations::storedValue(c.list, c.stored.size()), QString()) << qPrintable(name);
        // A list has no stored keys exactly when it stores positions, so the two queries can never
        // disagree.
        EXPECT_EQ(Translations::storedKeys(c.list).isEmpty(), Translations::storesPosition(c.list));
    }
}

TEST(PopupLists, StoredValuesThatNameNoEntry)
{
    // Close prompt values are compared without regard to letter case.
    EXPECT_EQ(Translations::indexOfStoredValue(PopupList::ClosePrompt, "never"), 2);
    EXPECT_EQ(Translations::indexOfStoredValue(PopupList::ClosePrompt, "Sometimes"), -1);
    // For lists that store positions, a digit one past the end, an empty string and a non-digit
    // all give -1.
    EXPECT_EQ(Translations::indexOfStoredValue(PopupList::EmailRecipients, "4"), -1);
    EXPECT_EQ(Translations::indexOfStoredValue(PopupList::EmailReports, ""), -1);
    EXPECT_EQ(Translations::indexOfStoredValue(PopupList::Accuracy, "x"), -1);
    // A report of a race stored with a type the lists no longer offer shows the stored text.
    EXPECT_EQ(Translations::textForStoredValue(PopupList::RaceType, "Endurance"), "Endurance");
}

} // namespace
