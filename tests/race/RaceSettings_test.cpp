// The field rules of the race configuration page, without its widgets, on a real database file.
#include "StoredRacesFixture.h"
#include "race/RaceSettings.h"

namespace {

using G = RaceConfigGroup;
using F = RaceNumberField;

// A fixed clock, so that built event names end with a known time.
const QDateTime kNow(QDate(2026, 12, 10), QTime(14, 3, 39));

class RaceSettingsTest : public StoredRacesFixture
{
protected:
    RaceSettingsTest()
    {
        // The clock source is swapped before any test step, so every built event name uses kNow.
        settings.setDateTimeSource([] { return kNow; });
    }

    // Loads the race from the preferences, then opens the page; the view it returns is what the
    // tests check.
    const RaceConfigView& open()
    {
        race.loadSettings();
        return settings.open();
    }

    /// The race object's value of a numeric field, in the race object's unit.
    double raceValue(F field) const
    {
        // Each numeric field is mapped to its race member. Count is not a field, and -999 marks
        // that no value was read.
        switch (field) {
        case F::Laps:
            return race.numLaps;
        case F::TimeLimit:
            return race.timeLimit;
        case F::MinLapTime:
            return race.minLapTime;
        case F::CountDown:
            return race.countDownTime;
        case F::EndCountDown:
            return race.endingCountDown;
        case F::TimeOut:
            return race.timeOut;
        case F::Count:
            break;
        }
        return -999;
    }

    /// The stored preference row, a null text when none is stored.
    QString stored(const QString& key)
    {
        const auto set = db().sqlSelect(QStringLiteral("SELECT value FROM preferences_table WHERE name=?"), {key});
        return set && !set->eof() ? set->field(QStringLiteral("value")).stringValue() : QString();
    }

    // Built over the fixture's race, preferences and database. It is declared last, after the
    // fixture's members it uses.
    RaceSettings settings{race, *prefs, &db()};
};

// The preference key of each numeric field, indexed by int(field) in RaceNumberField order.
const char* const kFieldKeys[] = {"numLaps", "timeLimit", "minLapTime", "countDownTime", "endCountDownTime", "timeOut"};

TEST_F(RaceSettingsTest, RaceTypeEnablesTheControlsThatMatterForIt)
{
    // Groups in the order lap limit, time limit, ending count-down, ending horn, rank
    // announcements, rank change, rank method, round type, event name, auto naming.
    const struct
    {
        // The race-type text stored for list row n, with one '1' or '0' per group in enabled.
        const char* stored;
        const char* enabled;
    } cases[] = {
        {"Timed", "0111111111"},
        {"Lap", "1001111111"},
        {"Lap and Timed", "1111111111"},
        {"Staggered Time", "0100111111"},
        {"Free Play", "0000001000"},
    };

    open();
    // The rows are taken in order on one open page. Each row's enabled groups, the race's text and
    // the stored "raceType" are checked.
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(cases[row].stored);
        const RaceConfigView& view = settings.raceTypeChanged(row);
        for (int group = 0; group < 10; ++group) {
            EXPECT_EQ(view.enabled[group], cases[row].enabled[group] == '1') << "group " << group;
        }
        EXPECT_EQ(view.raceTypeRow, row);
        EXPECT_EQ(race.raceTypeText, cases[row].stored);
        EXPECT_EQ(stored("raceType"), cases[row].stored);
    }
    // groupControls gives the names of the widgets that make up a group.
    EXPECT_EQ(RaceSettings::groupControls(G::TimeLimit),
              QStringList(
                  {"StaticText_RC_TimeLimit", "timeLimitField", "addToTimeLimitButton", "removeFromTimeLimitButton"}));
}

TEST_F(RaceSettingsTest, FreePlayResetsNamingRoundAndAnnouncementsUntilLeft)
{
    prefs->write(QStringLiteral("autoNameEvent"), false);
    prefs->write(QStringLiteral("rankAnnoucements"), true);
    open();
    // A round type and an event name are set first, so the switch to free play has something to
    // reset.
    settings.roundTypeChanged(1);
    settings.eventNameChanged(QStringLiteral("Club"));

    // Row 4 is "Free Play". It sets round row 0 ("Practice"), clears the event name, forces auto
    // naming on, turns rank announcements off and stores all four.
    const RaceConfigView& view = settings.raceTypeChanged(4);

    EXPECT_EQ(view.roundTypeRow, 0);
    EXPECT_EQ(view.eventNameText, "");
    EXPECT_TRUE(view.autoName);
    EXPECT_FALSE(view.announceRanks);
    EXPECT_FALSE(view.isEnabled(G::RoundType));
    EXPECT_FALSE(view.isEnabled(G::EventName));
    EXPECT_EQ(race.roundType, "Practice");
    // Auto naming is now on, so the name is built from the round type and the fixed clock.
    EXPECT_EQ(race.eventName, "Practice 2026-12-10 14:03:39");
    EXPECT_FALSE(prefs->rankAnnoucements);
    EXPECT_EQ(stored("raceType"), "Free Play");
    EXPECT_EQ(stored("roundType"), "Practice");
    EXPECT_EQ(stored("autoNameEvent"), "TRUE");
    EXPECT_EQ(stored("rankAnnoucements"), "FALSE");

    // view is a reference that keeps showing the page. Going back to "Lap" enables the groups
    // again, but the reset values stay.
    settings.raceTypeChanged(1);

    EXPECT_TRUE(view.isEnabled(G::RoundType));
    EXPECT_TRUE(view.isEnabled(G::EventName));
    EXPECT_TRUE(view.isEnabled(G::AutoName));
    EXPECT_EQ(view.eventNameText, "");
    EXPECT_EQ(view.roundTypeRow, 0);
    EXPECT_FALSE(view.announceRanks);
}

TEST_F(RaceSettingsTest, NumericFieldsCorrectWhatTheyCannotTake)
{
    const struct
    {
        // typed is the text entered; shown is the text the field then holds; cursor is 1 where the
        // text was replaced and -1 where it was left as typed; value is in the race object's unit;
        // pref is the stored text.
        F field;
        const char* typed;
        const char* shown;
        int cursor;
        double value;
        const char* pref;
    } cases[] = {
        {F::Laps, "0", "1", 1, 1, "1"},
        {F::Laps, "-3", "-3", -1, -3, "-3"},
        {F::TimeLimit, "0", "1", 1, 60, "1"},
        {F::TimeLimit, "", "", -1, 60, "1"},
        {F::TimeLimit, "1.5", "1.5", -1, 90, "1.5"},
        {F::MinLapTime, "0.0", "0.0", -1, 0, "0"},
        {F::MinLapTime, "4.1", "4.1", -1, 4.1, "4.1"},
        {F::CountDown, "00", "00", -1, 0, "0"},
        {F::CountDown, "x", "1", 1, 1, "1"},
        {F::EndCountDown, "-1", "0", 1, 0, "0"},
        {F::EndCountDown, "0", "0", -1, 0, "0"},
        {F::TimeOut, "abc", "30", 1, 30, "30"},
        {F::TimeOut, "", "", -1, 30, "30"},
    };

    open();
    // The cases run in order on one page, so an empty text keeps the value left by the case before
    // it: 60 seconds from the corrected "0", and 30 from "abc".
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << kFieldKeys[int(c.field)] << " typed \"" << c.typed << '"');
        const RaceConfigView& view = settings.fieldTextChanged(c.field, QLatin1String(c.typed));
        EXPECT_EQ(view.fieldText(c.field), c.shown);
        EXPECT_EQ(view.fieldCursor[size_t(c.field)], c.cursor);
        // The time limit field is in minutes and the race in seconds: "1" gives 60 and "1.5" gives
        // 90.
        EXPECT_DOUBLE_EQ(raceValue(c.field), c.value);
        EXPECT_EQ(stored(QLatin1String(kFieldKeys[int(c.field)])), c.pref);
    }
}

TEST_F(RaceSettingsTest, LapDifferenceLeavesOnlyThePersonalBestLap)
{
    open();
    // Row 1 of the best-lap choice is "Overall".
    settings.bestLapAnnounceChanged(1);
    EXPECT_EQ(race.bestlapannouncement, "Overall");

    // Row 2 is "Lap Difference". It disables the best-lap group and forces row 0, "Personal", into
    // the race and the preferences.
    const RaceConfigView& view = settings.lapIndicationChanged(2);

    EXPECT_FALSE(view.isEnabled(G::BestLapAnnouncement));
    EXPECT_EQ(view.bestLapRow, 0);
    EXPECT_EQ(race.bestlapannouncement, "Personal");
    EXPECT_EQ(stored("bestlapannouncement"), "Personal");
    EXPECT_EQ(race.lapIndication, "Lap Difference");
    EXPECT_EQ(stored("lapIndication"), "Lap Difference");

    // Going back to row 1 enables the group again but keeps row 0.
    settings.lapIndicationChanged(1);
    EXPECT_TRUE(view.isEnabled(G::BestLapAnnouncement));
    EXPECT_EQ(view.bestLapRow, 0);
}

TEST_F(RaceSettingsTest, ChoicesAndSwitchesWriteTheRaceAndThePreferences)
{
    // The translation is in force, yet the race and the preferences get the untranslated "Any
    // Change".
    OneTranslatedText german("t_anychange", QStringLiteral("Jeder Wechsel"));
    open();
    settings.rankMethodChanged(2);
    settings.rankChangeAnnounceChanged(1);
    settings.countdownTypeChanged(1);
    settings.endingHornToggled(true);
    settings.announceRanksToggled(true);
    settings.rankIntervalChanged(11);

    EXPECT_EQ(race.rankMethod, "Average Lap");
    EXPECT_EQ(race.rankchangeannouncement, "Any Change");
    EXPECT_EQ(race.countdowntype, "F1");
    EXPECT_TRUE(race.endinghorn);
    EXPECT_TRUE(prefs->rankAnnoucements);
    EXPECT_EQ(prefs->rankAnnInterval, 12);
    EXPECT_EQ(stored("rankMethod"), "Average Lap");
    EXPECT_EQ(stored("rankchangeannouncement"), "Any Change");
    EXPECT_EQ(stored("countdowntype"), "F1");
    EXPECT_EQ(stored("endinghorn"), "TRUE");
    EXPECT_EQ(stored("rankAnnoucements"), "TRUE");
    EXPECT_EQ(stored("rankAnnInterval"), "12");
}

TEST_F(RaceSettingsTest, EventNameJoinsFieldRoundTypeAndTime)
{
    open();
    settings.roundTypeChanged(1);
    EXPECT_EQ(race.eventName, "Heat 2026-12-10 14:03:39");

    settings.eventNameChanged(QStringLiteral("Club Night"));
    EXPECT_EQ(race.eventName, "Club Night");
    // alterEventName joins the typed name, the round type and the time. Retyping the same name
    // then keeps the built name.
    settings.alterEventName();
    EXPECT_EQ(race.eventName, "Club Night Heat 2026-12-10 14:03:39");
    settings.eventNameChanged(QStringLiteral("Club Night"));
    EXPECT_EQ(race.eventName, "Club Night Heat 2026-12-10 14:03:39");

    // Unticking keeps the built name; the typed name then stands alone.
    settings.autoNameToggled(false);
    EXPECT_EQ(stored("autoNameEvent"), "FALSE");
    EXPECT_EQ(race.eventName, "Club Night Heat 2026-12-10 14:03:39");
    settings.roundTypeChanged(3);
    EXPECT_EQ(race.eventName, "Club Night Heat 2026-12-10 14:03:39");

    // With the typed name empty, ticking auto naming again builds the name from round type and
    // time alone.
    settings.eventNameChanged(QString());
    settings.autoNameToggled(true);
    EXPECT_EQ(race.eventName, "Main 2026-12-10 14:03:39");

    // The built name uses the translated round type, while race.roundType keeps the untranslated
    // "Heat".
    OneTranslatedText german("t_heat", QStringLiteral("Vorlauf"));
    settings.roundTypeChanged(1);
    EXPECT_EQ(race.eventName, "Vorlauf 2026-12-10 14:03:39");
    EXPECT_EQ(race.roundType, "Heat");
}

TEST_F(RaceSettingsTest, OpeningShowsTheStoredSettingsAndWritesNoPreference)
{
    prefs->write(QStringLiteral("timeLimit"), 5);
    prefs->write(QStringLiteral("lapIndication"), QStringLiteral("Lap Difference"));
    prefs->write(QStringLiteral("bestlapannouncement"), QStringLiteral("Overall"));
    prefs->write(QStringLiteral("rankAnnInterval"), 10);
    prefs->write(QStringLiteral("roundType"), QStringLiteral("Qualifier"));
    const int storedRows = committedCount(QStringLiteral("SELECT count(*) FROM preferences_table"));

    // Changes while the page is built are ignored.
    settings.fieldTextChanged(F::Laps, QStringLiteral("60"));
    const RaceConfigView& view = open();

    EXPECT_TRUE(settings.isOpen());
    EXPECT_EQ(view.fieldText(F::TimeLimit), "5");
    // 5 stored minutes become 300 seconds on the race.
    EXPECT_EQ(race.timeLimit, 300);
    EXPECT_EQ(view.fieldText(F::Laps), "5");
    EXPECT_EQ(race.numLaps, 5);
    EXPECT_EQ(view.fieldText(F::MinLapTime), "4.1");
    // Row 1 is "Lap", so the lap limit group is enabled and the time limit group is not.
    EXPECT_EQ(view.raceTypeRow, 1);
    EXPECT_TRUE(view.isEnabled(G::LapLimit));
    EXPECT_FALSE(view.isEnabled(G::TimeLimit));
    EXPECT_EQ(view.roundTypeRow, 2);
    EXPECT_EQ(view.rankIntervalRow, 9);
    // The opening's reset of the best lap stores nothing: the loaded choice stays.
    EXPECT_FALSE(view.isEnabled(G::BestLapAnnouncement));
    EXPECT_EQ(race.bestlapannouncement, "Overall");
    EXPECT_EQ(view.bestLapRow, 1);
    EXPECT_EQ(race.eventName, "Qualifier 2026-12-10 14:03:39");
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM preferences_table")), storedRows);
    EXPECT_EQ(stored("timeLimit"), "5");
}

TEST_F(RaceSettingsTest, IntervalOutsideTheRowsKeepsTheDesignedRow)
{
    // Zero, a value past the last row, and a non-integer all leave the interval at row 3.
    for (const char* interval : {"0", "45", "4.5"}) {
        prefs->write(QStringLiteral("rankAnnInterval"), QString::fromLatin1(interval));
        RaceSettings fresh(race, *prefs, &db());
        EXPECT_EQ(fresh.open().rankIntervalRow, 3) << interval;
    }
}

TEST_F(RaceSettingsTest, ProfilesAreCreatedChosenSavedAndDeleted)
{
    open();
    settings.fieldTextChanged(F::TimeLimit, QStringLiteral("5"));
    settings.fieldTextChanged(F::Laps, QStringLiteral("12"));

    // "none" and the empty name are Ignored and raise no notice. A duplicate and a blank name are
    // Failed, and each raises one notice.
    EXPECT_EQ(settings.createProfile(QStringLiteral("none")), RaceSettings::CreateResult::Ignored);
    EXPECT_EQ(settings.createProfile(QString()), RaceSettings::CreateResult::Ignored);
    EXPECT_EQ(settings.createProfile(QStringLiteral("Five")), RaceSettings::CreateResult::Created);
    EXPECT_EQ(settings.createProfile(QStringLiteral("Five")), RaceSettings::CreateResult::Failed);
    EXPECT_EQ(settings.createProfile(QStringLiteral("  ")), RaceSettings::CreateResult::Failed);
    EXPECT_EQ(
        notifier.notices,
        QStringList({"Error creating event, try a different name", "Error creating event, try a different name"}));

    const RaceConfigView& view = settings.view();
    EXPECT_EQ(view.profileRows, QStringList({"", "Five"}));
    // The created profile becomes the chosen row, and its exact name is stored as "raceProfile".
    EXPECT_EQ(view.profileRow, 1);
    EXPECT_EQ(stored("raceProfile"), "Five");
    // The field showed 5 already: the loaded minutes still become seconds.
    EXPECT_EQ(race.timeLimit, 300);

    settings.fieldTextChanged(F::Laps, QStringLiteral("20"));
    EXPECT_EQ(settings.saveProfile(), RaceProfiles::SaveResult::Saved);
    settings.fieldTextChanged(F::Laps, QStringLiteral("3"));
    // Row 0 stores "none" and keeps the race's current values (3 laps). Saving with no profile
    // chosen is Refused.
    settings.profileChosen(0);
    EXPECT_EQ(stored("raceProfile"), "none");
    EXPECT_EQ(race.numLaps, 3);
    EXPECT_EQ(settings.saveProfile(), RaceProfiles::SaveResult::Refused);

    // Choosing row 1 loads the profile's 20 laps into the race, the field and the preferences, and
    // its 5 minutes into 300 seconds.
    settings.profileChosen(1);
    EXPECT_EQ(race.numLaps, 20);
    EXPECT_EQ(view.fieldText(F::Laps), "20");
    EXPECT_EQ(stored("numLaps"), "20");
    EXPECT_EQ(race.timeLimit, 300);
    EXPECT_EQ(stored("timeLimit"), "5");

    // Deleting removes the chosen profile, moves to row 0 with "none" stored, and leaves the field
    // values as they were.
    settings.deleteProfile();
    EXPECT_EQ(view.profileRows, QStringList{""});
    EXPECT_EQ(view.profileRow, 0);
    EXPECT_EQ(stored("raceProfile"), "none");
    EXPECT_EQ(view.fieldText(F::Laps), "20");
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM raceprofile_table")), 0);
}

TEST_F(RaceSettingsTest, NamesDifferingInLetterCaseAreToldApart)
{
    open();
    settings.fieldTextChanged(F::Laps, QStringLiteral("10"));
    settings.createProfile(QStringLiteral("Club"));
    settings.fieldTextChanged(F::Laps, QStringLiteral("20"));
    settings.createProfile(QStringLiteral("club"));

    // After a restart the stored choice is the exact name.
    RaceSettings restarted(race, *prefs, &db());
    const RaceConfigView& view = restarted.open();
    EXPECT_EQ(view.profileRows, QStringList({"", "Club", "club"}));
    EXPECT_EQ(view.profileRow, 2);
    EXPECT_EQ(race.numLaps, 20);

    // Only "club" is removed; "Club" stays.
    restarted.deleteProfile();
    EXPECT_EQ(view.profileRows, QStringList({"", "Club"}));
    EXPECT_EQ(committedCount(QStringLiteral("SELECT count(*) FROM raceprofile_table WHERE name='Club'")), 1);
}

TEST_F(RaceSettingsTest, RefreshShowsWhatTheProfileLoadsAndNamesWhatItCannot)
{
    open();
    settings.announceRanksToggled(true);
    // "Open track" has a lowercase "free play" and the unlisted best-lap "Shout". "Odd" has an
    // empty race type and the round type "Sprint".
    db().sqlExecute(QStringLiteral(
        "INSERT INTO raceprofile_table(name,racetype,numberoflaps,timelimit,minlaptime,countdown,roundtype,timeout,"
        "lapindication,enablerankannouncement,rankinterval,rankmethod,endcountdown,endinghorn,countdowntype,"
        "rankchangeannouncement,bestlapannouncement) VALUES "
        "('Open track','free play',5,10,3,5,'Main',20,'Beep',1,7,'Average Lap',0,0,'Standard','None','Shout'),"
        "('Odd','',5,2,3,5,'Sprint',20,'Beep',0,4,'Total Laps',0,0,'Standard','Lead Change','Personal');"));
    db().commit();
    RaceSettings reopened(race, *prefs, &db());
    reopened.setDateTimeSource([] { return kNow; });
    reopened.open();

    // The list is "", "Odd", "Open track", so row 2 is "Open track".
    const RaceConfigView& view = reopened.profileChosen(2);

    // The lowercase type is matched to "Free Play", row 4. Free play forces "Practice" and turns
    // announcements off, even though the row and the preferences had them on.
    EXPECT_EQ(race.raceTypeText, "Free Play");
    EXPECT_EQ(view.raceTypeRow, 4);
    EXPECT_EQ(view.roundTypeRow, 0);
    EXPECT_EQ(race.roundType, "Practice");
    EXPECT_FALSE(view.announceRanks);
    EXPECT_EQ(stored("rankAnnoucements"), "FALSE");
    EXPECT_EQ(view.rankMethodRow, 2);
    EXPECT_EQ(view.rankChangeRow, 2);
    // The unlisted best-lap text shows row 0. The interval 7 shows row 6, and 10 minutes become
    // 600 seconds. None of this raises a notice.
    EXPECT_EQ(view.bestLapRow, 0);
    EXPECT_EQ(view.rankIntervalRow, 6);
    EXPECT_EQ(race.timeLimit, 600);
    EXPECT_TRUE(notifier.notices.isEmpty());

    // Row 1, "Odd", has an empty race type, which raises the single notice checked below.
    reopened.profileChosen(1);

    // The row stays, and the race takes what it shows, with its rules: a race of an unknown type
    // cannot run. Free play is a practice, so the unknown round type is replaced before it is read.
    EXPECT_EQ(notifier.notices, QStringList({"Error: Race Type Unreconizable"}));
    EXPECT_EQ(view.raceTypeRow, 4);
    EXPECT_EQ(race.raceTypeText, "Free Play");
    EXPECT_EQ(race.RaceType, RaceType::FreePlay);
    EXPECT_EQ(stored("raceType"), "Free Play");
    EXPECT_EQ(view.roundTypeRow, 0);
    EXPECT_EQ(race.roundType, "Practice");
    EXPECT_EQ(stored("roundType"), "Practice");
    // Odd's 2 minutes become 120 seconds.
    EXPECT_EQ(race.timeLimit, 120);
}

} // namespace
