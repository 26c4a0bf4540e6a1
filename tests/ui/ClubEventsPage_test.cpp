#include <QTest>

#include "WindowFixture.h"
#include "events/eventManager.h"
#include "race/raceObject.h"
#include "themes/theme.h"
#include "ui/main/ClubEventsPage.h"

class ClubEventsPageTest : public WindowFixture
{
};

TEST_F(ClubEventsPageTest, BothContainersReceiveTheEventManagerWhenTheyOpen)
{
    theme look;
    eventManager manager;
    ClubEventsPage page(s_program->race, *G_Preferences, look);
    page.buildControls(QPoint(0, 91));
    EXPECT_EQ(page.eventEditControl1()->bmEventManager, nullptr) << "not before they open";
    EXPECT_EQ(page.emControlTree1()->bmEventManager, nullptr);
    page.setEventManager(&manager);
    page.runOpenHandlers();
    EXPECT_EQ(page.eventEditControl1()->bmEventManager, &manager);
    EXPECT_EQ(page.emControlTree1()->bmEventManager, &manager);
}

TEST_F(ClubEventsPageTest, TheTreeGrowsWithTheWindowAndTheEditorStays)
{
    mainWindow& w = window();
    w.PagePanel1()->setValue(mainWindow::kClubEventsPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ClubEventsPage& page = *w.clubEventsPage();
    auto placed = [&](QWidget* control) { return QRect(control->mapTo(&w, QPoint(0, 0)), control->size()); };
    w.resize(1200, 900);
    EXPECT_EQ(placed(page.emControlTree1()), QRect(395, 124, 785, 756));
    EXPECT_EQ(placed(page.eventEditControl1()), QRect(20, 107, 358, 413));
    w.resize(1024, 768);
    EXPECT_EQ(placed(page.emControlTree1()), QRect(395, 124, 609, 624));
    saveShot(w, "club-events-page.png");
    w.PagePanel1()->setValue(mainWindow::kStartPage);
    w.hide();
}
