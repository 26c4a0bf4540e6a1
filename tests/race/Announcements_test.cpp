// What a lap says: beeps, lap times, lap differences, best-lap sentences, laps remaining and
// place changes, with their urgency.
#include "RaceFixture.h"

namespace {

using Speech = RecordingRaceHost::Speech;
using AnnouncementTest = RaceFixture;

// Renders speech as [text] or, when urgent, [text !], so a failed comparison prints something
// readable.
std::string describe(const std::vector<Speech>& speech)
{
    std::string text;
    for (const Speech& s : speech) {
        text += "[" + s.text.toStdString() + (s.urgent ? " !]" : "]");
    }
    return text;
}

TEST_F(AnnouncementTest, LapSignalAndBestLapSentenceBySettings)
{
    struct Case
    {
        const char* indication;
        const char* bestLap;
        bool otherRacerHasFasterBest;
        std::vector<const char*> said;
        // The sounds expected from the four timed laps, on top of the one made when the racer
        // joins.
        int lapSounds;
    };

    // B is the personal-best sentence and F the fastest-overall one. With Personal, F is chosen
    // only when no racer, counting racer 2 outside the race, has a faster best. With Overall and a
    // faster best, nothing is said for the best. In the Lap Difference modes a new best is said as
    // a sentence even with None. Lowercase "beep" behaves like "Beep".
    const char* B = "Car 1's best lap 12.5 seconds";
    const char* F = "fastest lap by Car 1 12.5 seconds";
    // Laps: 13.0 (the first, timed from the device's zero: no best lap), 12.5 (a new best),
    // 13.04, and 12.5 again (equal to the best: no new best).
    const Case cases[] = {
        {"Beep", "Personal", true, {B}, 4},
        {"beep", "Personal", false, {F}, 4},
        {"Beep", "None", false, {}, 4},
        {"Lap Time", "Personal", false, {"13.00", F, "13.04", "12.50"}, 0},
        {"Lap Time", "Overall", true, {"13.00", "12.50", "13.04", "12.50"}, 0},
        {"Lap Time", "Overall", false, {"13.00", F, "13.04", "12.50"}, 0},
        {"Lap Time", "None", false, {"13.00", "12.50", "13.04", "12.50"}, 0},
        {"Lap Time 1 Decimal", "Personal", true, {"13.0", B, "13.0", "12.5"}, 0},
        {"Lap Time 2 Decimals", "Personal", true, {"13.00", B, "13.04", "12.50"}, 0},
        // The first lap has no best lap to differ from: its lap time is said.
        {"Lap Difference", "Personal", true, {"13.00", B, "0.54", "0.00"}, 0},
        {"Lap Difference 1 Decimal", "None", true, {"13.0", B, "0.5", "0.0"}, 0},
        {"Lap Difference 2 Decimals", "Overall", false, {"13.00", F, "0.54", "0.00"}, 0},
        {"Chime", "Personal", true, {B}, 0},
    };
    for (const Case& c : cases) {
        // Every case starts from no racers, no enabled slots and no recorded output, so the racers
        // and best laps of the previous case cannot leak in.
        race().racers.clear();
        race().activeRacers.clear();
        race().slotsEnabled.fill(false);
        race().lapIndication = c.indication;
        race().bestlapannouncement = c.bestLap;
        host.speech.clear();
        host.sounds.clear();
        const auto a = addRacer(1);
        a->best_lap = 5;                // left from an earlier race
        const auto other = addRacer(2); // not in the race, but its best lap counts
        // 10.0 is faster than the 12.5 best and 999.0 slower, which decides between B, F and
        // silence.
        other->best_time = c.otherRacerHasFasterBest ? 10.0 : 999.0;
        // The pass at 1.0 only joins the racer. The lap times are then 13.0, 25.5 − 13.0 = 12.5,
        // 38.54 − 25.5 = 13.04 and 51.04 − 38.54 = 12.5, and the differences from the 12.5 best
        // are 0.54 and 0.00.
        for (double t : {1.0, 13.0, 25.5, 38.54, 51.04}) {
            pass(1, t);
        }
        std::vector<Speech> expected;
        for (const char* text : c.said) {
            expected.push_back({QString::fromUtf8(text), false});
        }
        EXPECT_EQ(host.speech, expected) << c.indication << " / " << c.bestLap << ": " << describe(host.speech);
        EXPECT_EQ(int(host.sounds.size()), 1 + c.lapSounds) << c.indication; // one beep for the join
    }
}

TEST_F(AnnouncementTest, AFirstLapWithABestLapFromTheClockIsSaidAsItsTime)
{
    // Even in Lap Difference mode, a first lap timed by the clock has no earlier best to differ
    // from, so 12.5 is said as its time.
    race().lapIndication = "Lap Difference";
    race().M_StartTime = 10e6;
    addRacer(1);
    passAtClock(1, 0.2);
    passAtClock(1, 12.5);
    EXPECT_EQ(host.speech, (std::vector<Speech>{{"12.50", false}}));
}

TEST_F(AnnouncementTest, ALapEqualToAnotherRacersBestIsTheFastest)
{
    const auto a = addRacer(1);
    addRacer(2)->best_time = 12.0;
    // Laps of 14.0, 12.5 and 12.0. The last ties racer 2's best of 12.0 and is still called the
    // fastest, and a whole number is said without decimals.
    pass(1, 1.0);
    pass(1, 14.0);
    pass(1, 26.5);
    pass(1, 38.5);
    EXPECT_EQ(a->best_time, 12.0);
    EXPECT_EQ(host.speech.back(), (Speech{"fastest lap by Car 1 12 seconds", false}));
}

TEST_F(AnnouncementTest, WithoutAudioOnlyTheBestLapSentenceReachesTheHost)
{
    prefs->useAudio = false;
    race().lapIndication = "Lap Time";
    race().setRaceType("Lap");
    race().numLaps = 3;
    // A pass for a car with no racer is ignored rather than failing.
    pass(1, 0); // no racer: nothing
    addRacer(1);
    // With three laps, the second lap would bring a lap time and the urgent last-lap call. With
    // audio off, only the 12.5 best-lap sentence gets through, and no sounds.
    for (double t : {1.0, 13.0, 25.5}) {
        pass(1, t);
    }
    EXPECT_EQ(host.speech, (std::vector<Speech>{{"fastest lap by Car 1 12.5 seconds", false}}));
    EXPECT_TRUE(host.sounds.empty());
}

TEST_F(AnnouncementTest, LapsRemainingAndLastLapInterrupt)
{
    struct Case
    {
        const char* raceType;
        int numLaps;
        std::vector<std::pair<int, std::string>> said; // after lap n
    };

    // Only lap-counted types count down, and every countdown call is urgent. Lap with 12 laps says
    // 10 remaining after lap 2 and last lap after lap 11. Timed and Staggered Time stay silent
    // through all 60 laps.
    const Case cases[] = {
        {"Lap", 12, {{2, "Car 1 10 laps remaining"}, {11, "Car 1 last lap"}}},
        {"Lap and Timed",
         60,
         {{10, "Car 1 50 laps remaining"},
          {30, "Car 1 30 laps remaining"},
          {40, "Car 1 20 laps remaining"},
          {50, "Car 1 10 laps remaining"},
          {59, "Car 1 last lap"}}},
        {"Timed", 60, {}},
        {"Staggered Time", 60, {}},
    };
    for (const Case& c : cases) {
        race().racers.clear();
        race().activeRacers.clear();
        race().slotsEnabled.fill(false);
        race().setRaceType(c.raceType);
        race().numLaps = c.numLaps;
        // Passes end at 601 s, far inside this limit, so time never ends the race before the laps
        // do.
        race().timeLimit = 100000;
        // Best-lap sentences are switched off so that lap 2's new best adds no speech to the
        // laps-remaining calls.
        race().bestlapannouncement = "None";
        addRacer(1);
        pass(1, 1.0);
        std::vector<std::pair<int, std::string>> said;
        for (int lap = 1; lap <= 60; ++lap) {
            host.speech.clear();
            pass(1, 1.0 + lap * 10.0);
            for (const Speech& s : host.speech) {
                EXPECT_TRUE(s.urgent);
                said.emplace_back(lap, s.text.toStdString());
            }
        }
        EXPECT_EQ(said, c.said) << c.raceType;
    }
}

TEST_F(AnnouncementTest, TheLapTimeIsQueuedBeforeTheLapsRemaining)
{
    race().setRaceType("Lap");
    race().numLaps = 11;
    race().lapIndication = "Lap Time";
    addRacer(1);
    pass(1, 1.0);
    pass(1, 11.0);
    // The first lap is 11.0 because it is timed from zero, not from the joining pass at 1.0. With
    // 11 laps it leaves 10. The lap time, not urgent, is queued ahead of the urgent countdown.
    EXPECT_EQ(host.speech, (std::vector<Speech>{{"11.00", false}, {"Car 1 10 laps remaining", true}}));
}

TEST_F(AnnouncementTest, OneLapSaysItsBestLapThenThePlaceThenSignalsThenCountsDown)
{
    race().setRaceType("Lap");
    race().numLaps = 12;
    race().rankchangeannouncement = "Any Change";
    addRacer(1);
    addRacer(2);
    pass(1, 1.0);
    pass(2, 1.5);
    pass(1, 10.0);
    pass(2, 11.0);
    pass(1, 20.0);
    // Clearing here keeps only what racer 2's third pass produces. Racer 1 has laps of 10 and 10;
    // racer 2 has 11, then 19.5 − 11 = 8.5, ahead on equal laps.
    host.events.clear();
    pass(2, 19.5); // a new best of 8.5 s that takes the lead
    // Order: the best-lap sentence, the urgent place change, the lap sound, the urgent countdown
    // (12 − 2 = 10), then the two screen refreshes.
    EXPECT_EQ(host.events,
              (QStringList{"speak fastest lap by Car 2 8.5 seconds",
                           "speak! Car 2 takes the lead",
                           "sound",
                           "speak! Car 2 10 laps remaining",
                           "AnimateRaceScreen",
                           "AnimateStatisticScreen"}));
}

TEST_F(AnnouncementTest, PlaceChangesBySetting)
{
    struct Case
    {
        const char* rankChange;
        const char* raceType;
        int laps;
        int oldPlace;
        double lapEnd; // the others' laps end at 50, 60 and 70
        bool active;
        std::vector<Speech> said;
    };

    // A gain to first is urgent and a gain to another place is not, and a drop says nothing. Lead
    // Change, and an unknown setting like Whatever, speak only for the lead. None, a first lap,
    // Free Play and an inactive car stay silent. The setting is matched without regard to case.
    const Case cases[] = {
        {"Any Change", "Timed", 5, 3, 40, true, {{"Car 4 takes the lead", true}}},
        {"any change", "Timed", 5, 4, 55, true, {{"Car 4 takes 2nd place", false}}},
        {"Any Change", "Timed", 5, 1, 75, true, {}},
        {"Lead Change", "Timed", 5, 3, 55, true, {}},
        {"Lead Change", "Lap", 5, 3, 40, true, {{"Car 4 takes the lead", true}}},
        {"Whatever", "Timed", 5, 2, 40, true, {{"Car 4 takes the lead", true}}},
        {"Whatever", "Timed", 5, 3, 55, true, {}},
        {"None", "Timed", 5, 3, 40, true, {}},
        {"Any Change", "Timed", 1, 4, 40, true, {}},
        {"Any Change", "Free Play", 5, 3, 40, true, {}},
        {"Any Change", "Timed", 5, 3, 40, false, {}},
    };
    for (const Case& c : cases) {
        race().racers.clear();
        race().rankchangeannouncement = c.rankChange;
        race().setRaceType(c.raceType);
        host.speech.clear();
        for (int n = 1; n <= 4; ++n) {
            const auto racer = addRacer(n);
            // Only car 4's activity varies; cars 1 to 3 are always active.
            racer->Active = n < 4 || c.active;
            racer->lapCount = c.laps;
            // On equal lap counts an earlier lap end ranks higher. A lapEnd of 40 leads, 55 falls
            // between 50 and 60 for 2nd place, and 75 is last.
            racer->lapTimes = {n < 4 ? 40.0 + n * 10 : c.lapEnd};
        }
        // The change is judged from this stored place, so each case sets it directly.
        race().racers[3]->currentPlace = c.oldPlace;
        race().CalculatePlace(3, 0);
        EXPECT_EQ(host.speech, c.said) << c.rankChange << " " << c.raceType << " from " << c.oldPlace << " with "
                                       << c.lapEnd << ": " << describe(host.speech);
    }

    // The race clock's final ranking concerns no racer and says nothing.
    host.speech.clear();
    race().racers[3]->currentPlace = 4;
    race().CalculatePlace(-1, 0);
    EXPECT_TRUE(host.speech.empty());
}

} // namespace
