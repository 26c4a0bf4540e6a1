#include <QSignalSpy>
#include <QTest>

#include "WindowFixture.h"
#include "race/raceObject.h"
#include "themes/theme.h"
#include "ui/main/RaceConfigPage.h"

class RaceConfigPageTest : public WindowFixture
{
protected:
    /// A page as the window builds it: controls made, Open handlers run.
    std::unique_ptr<RaceConfigPage> builtPage()
    {
        auto page = std::make_unique<RaceConfigPage>(s_program->race, *G_Preferences, m_look);
        page->buildControls(QPoint(0, 91));
        page->runOpenHandlers();
        return page;
    }

    theme m_look;
};

TEST_F(RaceConfigPageTest, StepButtonsRewriteTheirOwnFieldWithNoBound)
{
    auto page = builtPage();

    struct Case
    {
        TextField* field;
        BevelButton* button;
        QString before;
        QString after;
    };

    const Case cases[] = {
        {page->lapsField(), page->addToLapsButton(), "60", "61"},
        {page->lapsField(), page->removeFromLapsButton(), "1", "0"},
        {page->lapsField(), page->addToLapsButton(), "", "1"},
        {page->lapsField(), page->addToLapsButton(), "12abc", "13"},
        {page->countDownTimeField(), page->removeFromCountDownTimeButton(), "1", "0"},
        {page->countDownTimeField(), page->addToCountDownTimeButton(), "6", "7"},
        {page->endingCountDownTimeField1(), page->removeFromEndCountDownTimeButton(), "0", "-1"},
        {page->endingCountDownTimeField1(), page->addToEndCountDownTimeButton(), "-1", "0"},
        {page->timeOutField(), page->removeFromTimeOutButton(), "1", "0"},
        {page->timeOutField(), page->addToTimeOutButton(), "30", "31"},
        {page->timeLimitField(), page->addToTimeLimitButton(), "20.80", "21.8"},
        {page->timeLimitField(), page->removeFromTimeLimitButton(), "2.3", "1.3"},
        {page->timeLimitField(), page->removeFromTimeLimitButton(), "1", "0"},
        {page->minLapTimeField(), page->addToMinLapTimeButton(), "0.05", "1.05"},
        {page->minLapTimeField(), page->removeFromMinLapTimeButton(), "20.80", "19.8"},
    };
    for (const Case& c : cases) {
        c.field->setText(c.before);
        int changes = 0;
        c.field->onTextChange = [&] { ++changes; };
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(c.field->text(), c.after) << c.button->objectName().toStdString() << " on " << c.before.toStdString();
        EXPECT_EQ(changes, 1) << "the field's own handler stores the value";
    }
}

TEST_F(RaceConfigPageTest, RaceNameTakesOnlyNameCharactersAndGoesToTheRace)
{
    auto page = builtPage();
    TextField& name = *page->eventNameField();
    name.clear();
    QTest::keyClicks(&name, "Club Race #3: A/B_final-1.");
    EXPECT_EQ(name.text(), "Club Race 3 AB_final-1.");
    EXPECT_EQ(s_program->race.eventName, name.text());
    QTest::keyClick(&name, Qt::Key_Backspace);
    QTest::keyClick(&name, Qt::Key_Home);
    QTest::keyClick(&name, Qt::Key_Delete);
    EXPECT_EQ(name.text(), "lub Race 3 AB_final-1") << "the editing keys pass";
}

TEST_F(RaceConfigPageTest, OpenHandlersChooseTheIntervalAndTheEmptyProfileRow)
{
    const QString stored = G_Preferences->readS("rankAnnInterval");
    G_Preferences->write("rankAnnInterval", 12.0);
    auto page = builtPage();
    EXPECT_EQ(page->PopupMenu_GC_RankAnnoucementTiming()->currentText(), "12");
    EXPECT_EQ(page->PopupMenu_RC_profile()->count(), 1);
    EXPECT_EQ(page->PopupMenu_RC_profile()->listIndex(), 0);
    EXPECT_EQ(page->PopupMenu_RC_profile()->currentText(), QString());

    G_Preferences->write("rankAnnInterval", 45.0);
    page = builtPage();
    EXPECT_EQ(page->PopupMenu_GC_RankAnnoucementTiming()->currentText(), "4") << "no match keeps the design";
    G_Preferences->write("rankAnnInterval", stored);
}

TEST_F(RaceConfigPageTest, StartButtonAsksForTheRaceAndTheLogoHidesInLowWindows)
{
    mainWindow& w = window();
    RaceConfigPage& page = *w.raceConfigPage();
    w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    QSignalSpy start(&page, &RaceConfigPage::startOrStopRaceRequested);
    QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    EXPECT_EQ(start.size(), 1);

    EXPECT_TRUE(page.canvas_RC_mainLogo()->isVisible());
    w.resize(1024, 719);
    EXPECT_FALSE(page.canvas_RC_mainLogo()->isVisible());
    w.resize(1200, 900);
    EXPECT_TRUE(page.canvas_RC_mainLogo()->isVisible());
    EXPECT_EQ(QRect(page.startRaceButton()->mapTo(&w, QPoint(0, 0)), page.startRaceButton()->size()),
              QRect(748, 824, 432, 56));
    w.resize(1024, 768);
    saveShot(w, "race-config-page.png");
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}

TEST_F(RaceConfigPageTest, NumberFieldsTakeWhatTheirMasksAllow)
{
    auto page = builtPage();
    const std::pair<TextField*, QString> fields[] = {
        {page->lapsField(), "1234"},
        {page->countDownTimeField(), "1234"},
        {page->endingCountDownTimeField1(), "1234"},
        {page->timeOutField(), "1234"},
        {page->timeLimitField(), "1234.56"},
        {page->minLapTimeField(), "1234.56"},
    };
    for (const auto& [field, expected] : fields) {
        field->clear();
        QTest::keyClicks(field, "1x2-3 4.5,6789");
        EXPECT_EQ(field->text(), expected) << field->objectName().toStdString();
    }
}
