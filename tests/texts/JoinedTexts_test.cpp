/*
 * Checks the English output of the text-joining helpers, the spoken phrase table and the place
 * ordinals while no translator is installed. Each test fills a table of calls and their expected
 * strings, then compares the table row by row, so adding a case means adding one row. The phrase
 * test also checks every phrase default against the named-text lookup, which ties the two tables
 * to each other.
 */
#include <QHash>

#include <gtest/gtest.h>

#include "texts/JoinedTexts.h"
#include "texts/SpokenPhrases.h"
#include "texts/Translations.h"

namespace {

using namespace Translations;

// The rows cover numbered labels, dialog titles built around a named text, questions that wrap a
// name, and calls with an optional argument. With no argument, couldNotOpenMessage drops the
// trailing blank. The label for 6 reads "6+" but the dialog title for 6 does not. In the "100%t"
// row the name holds the template's own placeholder, and it must be inserted exactly as written.
TEST(JoinedTexts, SentencesAndLabelsWithNoTranslation)
{
    // Each got value is computed while the array is built, before any check runs.
    const struct
    {
        QString got;
        QString expected;
    } cases[] = {
        {slotRowText(1), "Slot1"},
        {slotRowText(50), "Slot50"},
        {countdownHeading(), "Count Down: "},
        {raceTimeHeading(true), "Time Elapsed: "},
        {raceTimeHeading(false), "Time Remaining: "},
        {countdownPictureLabel(0), "Count Down 0"},
        {countdownPictureLabel(5), "Count Down 5"},
        {countdownPictureLabel(6), "Count Down 6+"},
        {countdownPictureDialogTitle(3), "Select a Count Down 3 image file"},
        {countdownPictureDialogTitle(6), "Select a Count Down 6 image file"},
        {imageFileDialogTitle(t_gettingstarted()), "Select a Getting Started image file"},
        {maskFileDialogTitle(t_empty()), "Select a Empty mask file"},
        {buttonImageFileDialogTitle(t_statisticsbutton()), "Select a Statistics Button button image file"},
        {buttonMaskFileDialogTitle(t_mainbutton()), "Select a Main Button button mask file"},
        {buttonMouseOverFileDialogTitle(t_navigationbuttons()),
         "Select a Navigation Buttons button mouse over image file"},
        {deleteEventQuestion("Club Night"),
         "Are you sure you really want to delete the event, Club Night?\n\n"
         "Once deleted there will be no way to recover the data."},
        {deleteRacerResultsQuestion("Zur"),
         "Are you sure you really want to delete the racer Zur results\n\n"
         "Once deleted there will be no way to recover the data."},
        {deleteRacerQuestion("Zur"),
         "Are you sure you really want to delete Zur?\n\nOnce deleted there will be no way to recover the data."},
        {mergeLapQuestion(), "Are you sure you really want to merge?\n\nYou will not be able to undo this action."},
        {splitLapQuestion(), "Are you sure you really want to split?\n\nYou will not be able to undo this action."},
        {reassignOverview("Zur", "Club Night"),
         "Please select the racer to assign the results of racer 'Zur' in race 'Club Night' to"},
        {couldNotOpenMessage(), "Could not open"},
        {couldNotOpenMessage("/dev/ttyUSB0"), "Could not open /dev/ttyUSB0"},
        {insertIntoDatabaseQuestion("Losi"), "Do you want to insert Losi into the database?"},
        {insertIntoDatabaseQuestion("100%t"), "Do you want to insert 100%t into the database?"},
        {contactLabelOpened("a@b.c"), "Click to Contact:\na@b.c"},
        {resultsEmailSubject("Brenmoor RC", "Club Night", false), "Brenmoor RC, Club Night"},
        {resultsEmailSubject("Brenmoor RC", "Club Night", true), "Brenmoor RC, Correction: Club Night"},
        {heatName(3), "Heat 3"},
        {roundItemName(2), "Round 2"},
    };

    // EXPECT rather than ASSERT, so one run reports every mismatching row.
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

// The minor number is shown as two digits with a trailing zero dropped. For example, 5 gives "05",
// 15 gives "15", 50 gives "5" and 0 gives "0". A release that is not final gets the "Beta "
// prefix.
TEST(JoinedTexts, VersionLabel)
{
    const struct
    {
        int major;
        int minor;
        bool finalRelease;
        const char* expected;
    } cases[] = {
        {2, 5, true, "Version 2.05"},
        {2, 50, true, "Version 2.5"},
        {2, 0, true, "Version 2.0"},
        {2, 15, true, "Version 2.15"},
        {1, 99, true, "Version 1.99"},
        {2, 4, false, "Beta Version 2.04"},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(versionLabel(c.major, c.minor, c.finalRelease), QString::fromLatin1(c.expected));
    }
}

// Each graph name gives its title and its two axis labels. Two graphs put time on the horizontal
// axis and the other two put laps there. A name that is not in the table, such as "Pie", gives an
// empty title.
TEST(JoinedTexts, GraphLabelsPerGraph)
{
    const struct
    {
        const char* key;
        const char* title;
        const char* horizontal;
        const char* vertical;
    } cases[] = {
        {"Laps Versus Time", "Laps Versus Time", "Time (Seconds)", "Laps"},
        {"Laps Versus Lag", "Laps Versus Lag", "Laps", "Lag (Seconds)"},
        {"Time Per Lap", "Time Per Lap", "Laps", "Time (Seconds)"},
        {"Rank Versus Time", "Rank Versus Time", "Time (Seconds)", "Rank"},
    };

    for (const auto& c : cases) {
        const GraphLabels labels = graphLabels(c.key);
        EXPECT_EQ(labels.title, c.title);
        // The key is streamed into the message so that a failure shows which graph broke.
        EXPECT_EQ(labels.horizontal, c.horizontal) << c.key;
        EXPECT_EQ(labels.vertical, c.vertical) << c.key;
    }
    EXPECT_TRUE(graphLabels("Pie").title.isEmpty());
}

// With colour on, the headings list "Color" between Email and Enabled. With colour off, only that
// heading is missing and the order is otherwise the same.
TEST(JoinedTexts, ListHeadingsAndReportLabels)
{
    EXPECT_EQ(racerListHeadings(true),
              (QStringList{"racer_id",
                           "Name",
                           "Class",
                           "Chassis",
                           "Make",
                           "Model",
                           "Motor",
                           "UID",
                           "Crystal",
                           "Email",
                           "Color",
                           "Enabled"}));
    EXPECT_EQ(
        racerListHeadings(false),
        (QStringList{
            "racer_id", "Name", "Class", "Chassis", "Make", "Model", "Motor", "UID", "Crystal", "Email", "Enabled"}));

    QStringList reportTexts;
    // Only the text half of each (element, text) pair is collected, so the comparison checks the
    // texts and their order.
    for (const auto& [element, text] : raceReportLabels()) {
        reportTexts << text;
    }
    EXPECT_EQ(reportTexts,
              (QStringList{"Position",
                           "Laps",
                           "Time",
                           "Average",
                           "Best",
                           "Laps Leading",
                           "Name",
                           "Lap Times",
                           "Lap",
                           "Race Results"}));
    // Only the first and last inventory labels are checked, with both their element and their
    // text.
    EXPECT_EQ(inventoryReportLabels().first(),
              qMakePair(QStringLiteral("racer_inventory"), QStringLiteral("Racer Inventory")));
    EXPECT_EQ(inventoryReportLabels().last(), qMakePair(QStringLiteral("uid"), QStringLiteral("UID")));
}

// The phrase table must hold 38 entries with 38 distinct keys, because duplicate keys would
// collapse in the hash and the size check would fail. Phrase keys are not the same as text names:
// "hoursandremaining" reads the text named s_hoursand, and no key "hoursand" exists.
TEST(SpokenPhrases, PhraseKeysAndOrdinals)
{
    const auto phrases = spokenPhraseDefaults();
    ASSERT_EQ(phrases.size(), 38u);
    QHash<QString, QString> byKey;
    for (const SpokenPhraseDefault& phrase : phrases) {
        byKey.insert(phrase.phraseKey, phrase.text(QString()));
        // Each phrase's text accessor must return exactly what a lookup of its text name returns.
        EXPECT_EQ(phrase.text(QString()), textByName(phrase.textName)) << phrase.phraseKey;
    }
    EXPECT_EQ(byKey.size(), 38);
    EXPECT_EQ(byKey.value("bestlap"), "'s best lap");
    EXPECT_EQ(byKey.value("hoursandremaining"), "hours and");
    EXPECT_FALSE(byKey.contains("hoursand"));
    EXPECT_EQ(byKey.value("preparetorace"), "Prepare to Race");
    EXPECT_EQ(byKey.value("timelimitreached"), "Time limit reached, complete your final lap");
    EXPECT_EQ(byKey.value("laplimitreached"), "Lap limit reached, complete your final lap");
    EXPECT_EQ(byKey.value("first"), "1st");
    // The table's order matters: it must start with "seconds" and end with "place".
    EXPECT_EQ(QString(phrases.front().phraseKey), "seconds");
    EXPECT_EQ(QString(phrases.back().phraseKey), "place");

    // Ordinals exist only for places 1 through 24. Places 11 to 13 take "th", and 21 to 23 take
    // "st", "nd" and "rd". Zero, negative numbers and anything from 25 up give an empty string.
    const struct
    {
        int place;
        const char* expected;
    } ordinals[] = {{1, "1st"},
                    {2, "2nd"},
                    {3, "3rd"},
                    {4, "4th"},
                    {11, "11th"},
                    {12, "12th"},
                    {13, "13th"},
                    {21, "21st"},
                    {22, "22nd"},
                    {23, "23rd"},
                    {24, "24th"},
                    {0, ""},
                    {-1, ""},
                    {25, ""},
                    {50, ""}};

    for (const auto& c : ordinals) {
        EXPECT_EQ(placeOrdinal(c.place), QString::fromLatin1(c.expected)) << c.place;
    }
}

} // namespace
