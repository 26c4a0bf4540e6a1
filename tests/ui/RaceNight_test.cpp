// A race night in the real window: races started from either button, each named at its start
// and stored under that name, the ended race shown on the statistics page.

#include <QTest>

#include "WindowFixture.h"
#include "raceday/RaceClock.h"
#include "texts/Translations.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StatisticsPage.h"

namespace {

class RaceNightTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        G_Database->sqlExecute(
            QStringLiteral("DELETE FROM race_table; DELETE FROM summary_table; DELETE FROM laps_table;"
                           "DELETE FROM laps_backup_table; DELETE FROM racer_table;"));
        G_Database->commit();
        raceObject& race = s_program->race;
        race.racers.clear();
        // Typed on the window, "a" is this racer's passing.
        s_program->addRacer(1, QStringLiteral("Ann"), QStringLiteral("A"));
        s_program->notes.notices.clear();

        mainWindow& w = window();
        w.raceClock()->setManualTicks(true);
        RaceConfigPage& page = *w.raceConfigPage();
        page.settings().setDateTimeSource([this] { return m_now; });
        w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        page.raceTypePopUpBox()->setListIndex(1);
        page.lapsField()->setText(QStringLiteral("20"));
        page.countDownTimeField()->setText(QStringLiteral("1"));
        page.timeOutField()->setText(QStringLiteral("600"));
        page.roundTypePopUpMenu()->setListIndex(1);
        // Keys come faster than any lap the page lets a race take.
        race.minLapTime = 0;
    }

    void TearDown() override
    {
        mainWindow& w = window();
        w.raceConfigPage()->settings().setDateTimeSource([] { return QDateTime::currentDateTime(); });
        w.raceClock()->setManualTicks(false);
        w.PagePanel1()->setValue(mainWindow::kStartPage);
        w.hide();
    }

    /// Counts the race down, runs two laps of Ann by keys and ends the race with the stop button.
    void runRace()
    {
        mainWindow& w = window();
        raceObject& race = s_program->race;
        ASSERT_TRUE(race.countDownTimerActive) << "the race counts down";
        EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kRaceScreenPage);
        s_program->runCountDown();
        ASSERT_TRUE(race.M_RaceActive);
        EXPECT_FALSE(w.raceConfigPage()->startRaceButton()->isEnabled()) << "locked while the race runs";
        for (int key = 0; key < 3; ++key) {
            QTest::keyClick(&w, Qt::Key_A);
        }
        ASSERT_EQ(race.M_Slots[0]->lapCount, 2) << "min lap " << race.minLapTime << " laps " << race.numLaps << " type "
                                                << race.raceTypeText.toStdString() << " state " << int(race.state);
        QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
        ASSERT_FALSE(race.M_RaceActive);
        EXPECT_TRUE(w.raceConfigPage()->startRaceButton()->isEnabled());
    }

    /// The stored races, oldest first, with their racers' summary and lap rows.
    QStringList storedRaces()
    {
        const auto rows = G_Database->sqlSelect(
            QStringLiteral("SELECT event_name || ': ' || (SELECT count(*) FROM summary_table s WHERE s.event_id = "
                           "r.event_id) || ' racer, '"
                           " || (SELECT count(*) FROM laps_table l WHERE l.event_id = r.event_id) || ' laps' AS race"
                           " FROM race_table r ORDER BY event_id"));
        QStringList races;
        while (rows && !rows->eof()) {
            races.append(rows->field(QStringLiteral("race")).stringValue());
            rows->moveNext();
        }
        return races;
    }

    /// What the statistics page shows selected: the stored race and its racers' names.
    QStringList shownOnStatistics()
    {
        StatisticsPage& stats = *window().statisticsPage();
        Listbox& events = *stats.ListBox_ST_Events();
        Listbox& racers = *stats.ListBox_ST_Racers();
        QStringList shown{events.listIndex() < 0 ? QStringLiteral("(none)") : events.cell(events.listIndex(), 0)};
        for (int row = 0; row < racers.rowCount(); ++row) {
            shown.append(racers.cell(row, 0));
        }
        return shown;
    }

    QDateTime m_now{QDate(2026, 12, 10), QTime(19, 0, 5)};
};

TEST_F(RaceNightTest, EveryRaceOfASessionIsStoredUnderTheNameItsStartBuilds)
{
    mainWindow& w = window();
    RaceConfigPage& page = *w.raceConfigPage();
    if (!page.checkBox_RC_AutoName()->isChecked()) {
        QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
    }
    page.eventNameField()->clear();
    QTest::keyClicks(page.eventNameField(), "Club Night");

    QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    runRace();
    EXPECT_EQ(storedRaces(), QStringList({"Club Night Heat 2026-12-10 19:00:05: 1 racer, 2 laps"}));
    EXPECT_EQ(shownOnStatistics(), QStringList({"Club Night Heat 2026-12-10 19:00:05", "Ann"}))
        << "the ended race is selected with its racers";

    // The next heat, from the race configuration page's own button.
    m_now = m_now.addSecs(7 * 60 + 36);
    w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
    QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    runRace();
    EXPECT_EQ(storedRaces(),
              QStringList({"Club Night Heat 2026-12-10 19:00:05: 1 racer, 2 laps",
                           "Club Night Heat 2026-12-10 19:07:41: 1 racer, 2 laps"}));
    EXPECT_EQ(shownOnStatistics(), QStringList({"Club Night Heat 2026-12-10 19:07:41", "Ann"}));
    w.PagePanel1()->setValue(mainWindow::kStatisticsPage);
    saveShot(w, QStringLiteral("statistics-after-race-end.png"));
    EXPECT_EQ(page.eventNameField()->text(), "Club Night") << "the field keeps the user's part";
    EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();
}

TEST_F(RaceNightTest, WithoutAutoNamingATypedNameIsKeptAndAnEmptyOneIsBuilt)
{
    mainWindow& w = window();
    RaceConfigPage& page = *w.raceConfigPage();
    if (page.checkBox_RC_AutoName()->isChecked()) {
        QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
    }
    ASSERT_FALSE(G_Preferences->readB("autoNameEvent"));
    page.eventNameField()->clear();
    QTest::keyClicks(page.eventNameField(), "Final");
    QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    runRace();

    // An emptied field leaves no name: the start turns auto naming on and builds one.
    page.eventNameField()->selectAll();
    QTest::keyClick(page.eventNameField(), Qt::Key_Backspace);
    ASSERT_TRUE(s_program->race.eventName.isEmpty());
    QTest::mouseClick(w.raceScreenPage()->startStopButton(), Qt::LeftButton);
    runRace();

    EXPECT_EQ(storedRaces(), QStringList({"Final: 1 racer, 2 laps", "Heat 2026-12-10 19:00:05: 1 racer, 2 laps"}));
    EXPECT_TRUE(G_Preferences->readB("autoNameEvent"));
    EXPECT_FALSE(page.checkBox_RC_AutoName()->isChecked()) << "the box shows the old state until the next start";
    EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();
    QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
}

} // namespace
