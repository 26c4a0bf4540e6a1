/*
 * Checks how a stored theme dresses the main window: page text colours, shared and per-button
 * navigation faces, masked logos and empty-racer pictures, count-down pictures and sounds, and the
 * stretched backdrop. gradient and maskOf draw the pictures, and storeNeonTheme stores them once
 * in the database as the Neon theme. The tests apply that theme through the window's theme object
 * and compare the window's fields and controls with it. The masked composite and blank count-down
 * helpers are checked on their own at the end.
 */
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>

#include "ToneWav.h"
#include "WindowFixture.h"
#include "themes/ThemePictures.h"
#include "themes/theme.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StartPage.h"

namespace {

// A diagonal gradient from the top-left corner to the bottom-right. The optional bold white text
// is sized to half the height or a ninth of the width, whichever is smaller, but at least 10
// pixels: 250 by 108 gives 27, and 522 by 191 gives 58.
QImage gradient(int width, int height, QColor from, QColor to, const QString& text = {})
{
    QImage picture(width, height, QImage::Format_ARGB32);
    QPainter g(&picture);
    QLinearGradient fill(0, 0, width, height);
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    g.fillRect(picture.rect(), fill);
    if (!text.isEmpty()) {
        QFont font = g.font();
        font.setPixelSize(qMax(10, qMin(height / 2, width / 9)));
        font.setBold(true);
        g.setFont(font);
        g.setPen(Qt::white);
        g.drawText(picture.rect(), Qt::AlignCenter, text);
    }
    return picture;
}

/// A mask: black (opaque) inside an ellipse or the whole picture, white around it.
QImage maskOf(int width, int height, bool ellipse)
{
    // For the ellipse, the picture starts white and the ellipse is painted black with no outline,
    // so the corners stay white.
    QImage mask(width, height, QImage::Format_RGB32);
    mask.fill(ellipse ? Qt::white : Qt::black);
    if (ellipse) {
        QPainter g(&mask);
        g.setBrush(Qt::black);
        g.setPen(Qt::NoPen);
        g.drawEllipse(mask.rect());
    }
    return mask;
}

/// The eight page colours of the "Neon" theme, all different from the built-in ones.
struct NeonColours
{
    // Each colour is the one the labels of its page must show; the test groups labels by these
    // fields.
    QColor mainScreen{255, 230, 0};
    QColor raceConfig1{255, 0, 255};
    QColor raceConfig2{0, 255, 255};
    QColor raceConfig3{255, 128, 0};
    QColor editRacer2{0, 255, 0};
    QColor raceScreen{255, 64, 64};
    QColor statistics{64, 160, 255};
    QColor generalConfig{200, 255, 200};
};

/// Stores "Neon": a version 2 theme with shared button faces, a stretched backdrop, a masked
/// logo, count-down pictures, sounds (its ending horn is no sound) and eight page colours.
void storeNeonTheme()
{
    // Returns early when Neon is already stored, so tests can call this in any order and it is
    // stored only once.
    if (theme().listThemes().contains(QStringLiteral("Neon"))) {
        return;
    }
    const NeonColours colours;
    theme neon(G_Database);
    neon.version = 2;
    neon.mainScreenText = colours.mainScreen;
    neon.raceConfigScreenText1 = colours.raceConfig1;
    neon.raceConfigScreenText2 = colours.raceConfig2;
    neon.raceConfigScreenText3 = colours.raceConfig3;
    // This colour is set, but no label in the check list is expected to show it.
    neon.editRacerScreenText1 = QColor(1, 2, 3);
    neon.editRacerScreenText2 = colours.editRacer2;
    neon.raceScreenText = colours.raceScreen;
    neon.statisticsScreenText = colours.statistics;
    neon.generalConfigScreenText = colours.generalConfig;
    neon.navigationText = QColor(20, 0, 40);
    neon.topicText = QColor(255, 255, 255);
    // At 1024 by 768 it is larger than the windows the tests use, so stretching shows in the
    // window's backdrop size.
    neon.backgroundImage = gradient(1024, 768, QColor(60, 0, 90), QColor(0, 40, 120));
    neon.scaleBackground = true;
    neon.mainLogo = gradient(522, 191, QColor(255, 0, 160), QColor(255, 200, 0), QStringLiteral("NEON RC CLUB"));
    neon.mainLogo_Mask = maskOf(522, 191, true);
    // One face and one hover face for all navigation buttons; its mask is fully opaque.
    neon.navigation_Button = gradient(120, 35, QColor(0, 255, 200), QColor(0, 120, 255));
    neon.navigation_Mask = maskOf(120, 35, false);
    neon.navigation_MouseOver = gradient(120, 35, QColor(255, 255, 0), QColor(255, 120, 0));
    neon.topic_Button = gradient(242, 32, QColor(255, 90, 0), QColor(255, 0, 120));
    neon.topic_Mask = maskOf(242, 32, false);
    neon.emptyRacer = gradient(40, 40, QColor(0, 255, 0), QColor(0, 90, 0));
    neon.emptyRacer_Mask = maskOf(40, 40, true);
    // The seven count-down pictures, each 250 by 108 like the blank count-down picture, each with
    // its number or word.
    const std::pair<QImage*, QString> countdowns[] = {{&neon.countdown0, "GO"},
                                                      {&neon.countdown1, "1"},
                                                      {&neon.countdown2, "2"},
                                                      {&neon.countdown3, "3"},
                                                      {&neon.countdown4, "4"},
                                                      {&neon.countdown5, "5"},
                                                      {&neon.countdown10, "READY"}};
    for (const auto& [picture, text] : countdowns) {
        *picture = gradient(250, 108, QColor(40, 0, 60), QColor(200, 0, 255), text);
    }
    // Sounds are stored as Base64 text; the lap beep and the starting horn get the same tone.
    const QString wav = QString::fromLatin1(makeWav().toBase64());
    neon.S_lapBeep = wav;
    neon.S_startingHorn = wav;
    // Base64 of bytes that are no WAV, so the window reports this horn as a notice.
    neon.S_endingHorn = QString::fromLatin1(QByteArray("not a sound at all").toBase64());
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(neon.create(QStringLiteral("Neon")));
}

// A missing control is recorded as a failure and returned as null, which callers then assert on.
Label* label(mainWindow& window, const char* name)
{
    auto* found = qobject_cast<Label*>(window.findControl(QString::fromLatin1(name)));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

class ThemingTest : public WindowFixture
{
protected:
    // Notices are cleared so the later count of one sees only notices raised during this test.
    void SetUp() override
    {
        s_program->notes.notices.clear();
    }

    /// Shows the start page and the race screen (with two racer rows) and saves both.
    void screenshots(const QString& themeLabel)
    {
        mainWindow& w = window();
        // A fixed size makes the saved screenshots the same size for each theme.
        w.resize(1024, 768);
        w.show();
        w.PagePanel1()->setValue(mainWindow::kStartPage);
        QCoreApplication::processEvents();
        saveShot(w, QStringLiteral("theme_%1_start.png").arg(themeLabel));
        w.PagePanel1()->setValue(mainWindow::kRaceScreenPage);
        RaceScreenPage& race = *w.raceScreenPage();
        // Two rows are filled: a racer with its times and colour, and an empty slot that shows the
        // theme's empty-racer picture.
        race.emptyRows();
        race.setRow(0, {"1", "Anna", "12", "3:10.2", "14.21", "15.0", "13.90", QColor(255, 200, 0), {}});
        RaceScreenPage::Row empty;
        empty.rank = "2";
        empty.name = "Empty";
        empty.picture = w.raceScreenPage()->emptyRacerPicture();
        race.setRow(1, empty);
        // The count-down canvas shows the picture for 3.
        race.countDownCanvas()->setBackdrop(w.Countdown_3);
        QCoreApplication::processEvents();
        saveShot(w, QStringLiteral("theme_%1_race.png").arg(themeLabel));
        // Rows are hidden and the start page is shown again, so the next theme starts from the
        // same screen.
        race.hideRows();
        w.PagePanel1()->setValue(mainWindow::kStartPage);
    }
};

TEST_F(ThemingTest, AThemeDressesEveryPageAndTheNextReplacesIt)
{
    mainWindow& w = window();
    w.bmTheme()->set(QStringLiteral("Brenmoor"));
    // Screenshots of the built-in theme are taken first, for comparison with Neon's.
    screenshots(QStringLiteral("builtin"));

    storeNeonTheme();
    // Resized before the theme is set, so the backdrop is stretched to 900 by 700.
    w.resize(900, 700);
    w.bmTheme()->set(QStringLiteral("Neon"));
    const theme& t = *w.bmTheme();

    // Backdrop stretched to the window, and again after a resize; the theme keeps its picture.
    EXPECT_EQ(w.backdropPicture().size(), QSize(900, 700));
    // The stored picture stays 1024 by 768; only the window's copy is stretched.
    EXPECT_EQ(t.backgroundImage.size(), QSize(1024, 768));
    // A resize stretches the backdrop again to the new size.
    w.resize(1000, 720);
    EXPECT_EQ(w.backdropPicture().size(), QSize(1000, 720));

    // One logo on both pages, masked: corners transparent, centre opaque.
    const QImage logo = w.startPage()->canvas_M_mainLogo()->backdrop();
    EXPECT_EQ(logo.size(), QSize(522, 191));
    EXPECT_EQ(w.raceConfigPage()->canvas_RC_mainLogo()->backdrop(), logo);
    // The ellipse mask leaves the corner transparent and the centre, at 261, 95, opaque.
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(logo.pixel(261, 95)), 255);

    // Shared navigation faces: one face and one hover face for all six buttons.
    ASSERT_FALSE(w.Main_Button.isNull());
    ASSERT_FALSE(w.Main_mouseOver.isNull());
    EXPECT_NE(w.Main_Button, w.Main_mouseOver);
    for (const char* name : {"mainCButton",
                             "raceConfigCButton",
                             "editRacersCButton",
                             "raceScreenCButton",
                             "statisticsCButton",
                             "generalConfigCButton"}) {
        auto* canvas = qobject_cast<Canvas*>(w.findControl(QString::fromLatin1(name)));
        ASSERT_NE(canvas, nullptr) << name;
        // Each of the six buttons shows the shared face and the shared hover face.
        EXPECT_EQ(canvas->backdrop(), w.Main_Button) << name;
        EXPECT_EQ(canvas->mouseOverBackdrop(), w.Main_mouseOver) << name;
    }
    // The per-page button fields all hold the same shared face.
    for (const QImage* field : {&w.raceConfig_Button,
                                &w.raceScreen_Button,
                                &w.editRacers_Button,
                                &w.generalConfig_Button,
                                &w.statistics_button}) {
        EXPECT_EQ(*field, w.Main_Button);
    }

    // One topic face for the four topics.
    StartPage& start = *w.startPage();
    // The topic face keeps its 242 by 32 size, and the other three topics share it.
    EXPECT_EQ(start.BevelButton_GettingStarted()->backdrop().size(), QSize(242, 32));
    for (Canvas* topic :
         {start.BevelButton_SetUp(), start.BevelButton_StartARace(), start.BevelButton_AdvancedTopics()}) {
        EXPECT_EQ(topic->backdrop(), start.BevelButton_GettingStarted()->backdrop());
    }

    // The empty slot through its mask, the count-downs as they are, the two sounds handed on.
    EXPECT_EQ(qAlpha(w.raceScreenPage()->emptyRacerPicture().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(w.raceScreenPage()->emptyRacerPicture().pixel(20, 20)), 255);
    EXPECT_EQ(w.Countdown_0, t.countdown0);
    EXPECT_EQ(w.Countdown_10, t.countdown10);
    // The lap beep and the starting horn are handed to the preferences as the same objects the
    // theme holds.
    ASSERT_TRUE(t.lapBeep);
    EXPECT_EQ(G_Preferences->S_CarLapBeep, t.lapBeep);
    EXPECT_EQ(G_Preferences->S_Countdown0, t.startingHorn);

    // The 83 labels, each in its page's colour.
    const NeonColours c;
    const std::pair<QColor, QStringList> colouredLabels[] = {
        {c.mainScreen,
         {"StaticText_WelcomeText",
          "StaticText_PleaseUseButtons",
          "StaticText_GettingStarted",
          "StaticText_SetUpHardware",
          "StaticText_StartARace",
          "StaticText_AdvancedTopics",
          "StaticText_PE_YourName",
          "StaticText_PE_YourEmail",
          "StaticText_PE_YourMessage",
          "StaticText_PE_YourSubject"}},
        {c.raceConfig1, {"StaticText_RC_Options", "StaticText_RC_AutoName"}},
        {c.raceConfig2, {"StaticText_RC_RaceName", "StaticText_RC_Profile"}},
        {c.raceConfig3,
         {"StaticText_RC_RaceType",
          "StaticText_RC_Laps",
          "StaticText_RC_TimeLimit",
          "StaticText_RC_MinTime",
          "StaticText_RC_RoundType",
          "StaticText_RC_CountDown",
          "StaticText_RC_EndCountDown",
          "StaticText_RC_Timeout",
          "StaticText_RC_LapInd",
          "StaticText_GC_AnnouceRanks",
          "StaticText_GC_RankAnnounceInt",
          "StaticText_RC_RankMethod",
          "StaticText_RC_RankChangeAnnounce",
          "StaticText_RC_EndingHorn",
          "StaticText_RC_CountdownType",
          "StaticText_RC_BestLapAnnounce"}},
        {c.editRacer2,
         {"StaticText_ER_UID",
          "StaticText_ER_Image",
          "StaticText_ER_Name",
          "StaticText_ER_PName",
          "StaticText_ER_Scale",
          "StaticText_ER_Chassis",
          "StaticText_ER_Class",
          "StaticText_ER_Make",
          "StaticText_ER_Model",
          "StaticText_ER_Motor",
          "StaticText_ER_Crystal",
          "StaticText_ER_Email",
          "StaticText_ER_Enabled",
          "StaticText_ER_Color"}},
        {c.raceScreen,
         {"RankHeader", "NameHeader", "LapsHeader", "TimesHeader", "lastLapHeader", "PaceHeader", "bestLapHeader"}},
        {c.statistics, {"GraphTypeText"}},
        {c.generalConfig,
         {"StaticText_GC_Club",
          "StaticText_GC_ClubName",
          "StaticText_GC_ClubLogo",
          "StaticText_GC_Hardware",
          "StaticText_GC_HWType",
          "StaticText_GC_ComDev",
          "StaticText_GC_SecondaryCom",
          "StaticText_GC_EnableRelay",
          "StaticText_GC_GUI",
          "StaticText_GC_Spacing",
          "StaticText_GC_LiveGraph",
          "StaticText_GC_Theme",
          "StaticText_GC_Speech",
          "StaticText_GC_Audio",
          "StaticText_GC_CheckUpdate",
          "StaticText_GC_SpeechLang",
          "StaticText_GC_ClosePrompt",
          "StaticText_GC_DBUtils",
          "StaticText_GC_MakeModel",
          "StaticText_GC_Racers",
          "StaticText_GC_Email",
          "StaticText_GC_EmailAdmin",
          "StaticText_GC_EmailPassword",
          "StaticText_GC_EmailPort",
          "StaticText_GC_EmailRecipients",
          "StaticText_GC_EmailReports",
          "StaticText_GC_EmailServer",
          "StaticText_GC_EmailSSL",
          "StaticText_GC_EmailUserName",
          "StaticText_GC_EmailFrom",
          "StaticText_GC_HWAccuracy"}},
    };
    // Counting catches a label dropped from the lists; 83 is the sum of all groups.
    int count = 0;
    for (const auto& [colour, names] : colouredLabels) {
        for (const QString& name : names) {
            Label* each = label(w, name.toLatin1().constData());
            ASSERT_NE(each, nullptr);
            EXPECT_EQ(each->textColor(), colour) << name.toStdString();
            ++count;
        }
    }
    EXPECT_EQ(count, 83);
    // Labels outside the theme keep their designed colours.
    for (const char* name : {"StaticText_GC_Maint", "StaticText_GC_RacerColors", "StaticText_GC_MaxRankAnnounced"}) {
        // These General Config labels are not themed and keep the grey 184, 184, 184.
        EXPECT_EQ(label(w, name)->textColor(), QColor(184, 184, 184)) << name;
    }
    EXPECT_EQ(label(w, "TimeHeaderText")->textColor(), QColor(255, 0, 0));

    // The ending horn that is no sound is reported once the event loop is back.
    QCoreApplication::processEvents();
    ASSERT_EQ(s_program->notes.notices.size(), 1);
    EXPECT_TRUE(s_program->notes.notices.front().contains(QStringLiteral("Ending Horn")));

    screenshots(QStringLiteral("neon"));
}

TEST_F(ThemingTest, AnOlderThemeReplacesOnlyTheButtonsItHasPicturesFor)
{
    mainWindow& w = window();
    storeNeonTheme();
    w.bmTheme()->set(QStringLiteral("Neon"));
    // The shared version 2 face, which buttons without a complete version 1 set keep.
    const QImage shared = w.Main_Button;
    ASSERT_FALSE(shared.isNull());

    // Version 1: a set per button. The main button's set is complete; the race screen's lacks
    // its mask and the statistics button has none; the shared set the theme still holds is not
    // used. (Loading keeps the fields a stored row leaves empty, so the live theme is changed
    // here and its event raised, as loading does.)
    theme& live = *w.bmTheme();
    // Switching the live theme to version 1 makes each button read its own set.
    live.version = 1;
    live.main_Button = gradient(120, 35, Qt::darkRed, Qt::red);
    live.main_Mask = maskOf(120, 35, false);
    // A hover face of 140 by 40 is brought to the face's 120 by 35.
    live.main_MouseOver = gradient(140, 40, Qt::darkBlue, Qt::blue);
    live.raceScreen_Button = gradient(120, 35, Qt::darkGreen, Qt::green);
    // Without a mask the race-screen set is incomplete, so that button keeps the shared face.
    live.raceScreen_Mask = QImage();
    live.raceScreen_MouseOver = gradient(120, 35, Qt::darkGreen, Qt::green);
    live.statistics_Button = live.statistics_Mask = live.statistics_MouseOver = QImage();
    // Raising the event makes the window apply the changed theme, as loading would.
    emit live.themeChanged();

    EXPECT_NE(w.Main_Button, shared);
    EXPECT_EQ(w.mainCButton()->backdrop(), w.Main_Button);
    EXPECT_EQ(w.Main_mouseOver.size(), QSize(120, 35)) << "the hover face takes the face's size";
    EXPECT_EQ(w.raceScreen_Button, shared);
    EXPECT_EQ(w.raceScreenCButton()->backdrop(), shared);
    EXPECT_EQ(w.statistics_button, shared);
    EXPECT_EQ(w.statisticsCButton()->backdrop(), shared);
    // The built-in theme is set again so later tests do not see the changed live theme.
    w.bmTheme()->set(QStringLiteral("Brenmoor"));
}

TEST(ThemePicturesTest, MaskedCompositeTakesTheImagesSizeAndCutsTheMask)
{
    const QImage image = gradient(20, 10, Qt::red, Qt::blue);
    // An empty image or an empty mask gives a null result.
    EXPECT_TRUE(GM_MaskedComposite(image, {}).isNull());
    EXPECT_TRUE(GM_MaskedComposite({}, maskOf(20, 10, false)).isNull());

    // A smaller white mask: its part is transparent, the rest stays opaque.
    QImage small(5, 5, QImage::Format_RGB32);
    small.fill(Qt::white);
    const QImage composite = GM_MaskedComposite(image, small);
    EXPECT_EQ(composite.size(), QSize(20, 10));
    // Inside the white 5 by 5 corner the composite is transparent; at 10, 8, outside the mask, it
    // stays opaque.
    EXPECT_EQ(qAlpha(composite.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(composite.pixel(10, 8)), 255);

    // A larger mask is cut at the image's edges; grey is partly transparent.
    QImage large(40, 40, QImage::Format_RGB32);
    large.fill(QColor(128, 128, 128));
    // A 40 by 40 grey mask of 128 gives a partial alpha near half at the image's last pixel, 19,
    // 9.
    const int alpha = qAlpha(GM_MaskedComposite(image, large).pixel(19, 9));
    EXPECT_GT(alpha, 100);
    EXPECT_LT(alpha, 150);

    // The blank count-down picture is 250 by 108, the same size as the theme's count-down
    // pictures.
    const QImage blank = GM_BlankCountdownPicture();
    EXPECT_EQ(blank.size(), QSize(250, 108));
}
