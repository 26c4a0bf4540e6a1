/*
 * Shows the splash window with each test's own program folder and checks its size, title, labels,
 * colours and pixels, with no logo, with an unreadable logo file and with a real picture in
 * theme/BrenmoorRacingLogo.jpg. Each test gets the window through splashScreen::instance(), and
 * TearDown deletes the open instance so the next test builds a new one. saveShot only writes
 * pictures when BRENMOOR_SHOTS_DIR is set.
 */
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "app/splashScreen.h"
#include "core/Globals.h"

namespace {

/// Saves a screenshot for people to look at when BRENMOOR_SHOTS_DIR names a folder.
void saveShot(QWidget& widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("BRENMOOR_SHOTS_DIR");
    if (!dir.isEmpty()) {
        widget.grab().save(QDir(dir).filePath(name));
    }
}

// A dark blue picture with LOGO centred in yellow; the tests probe the blue (20, 40, 120) near a
// corner, away from the text.
QImage logoPicture(QSize size)
{
    QImage logo(size, QImage::Format_RGB32);
    logo.fill(QColor(20, 40, 120));
    QPainter painter(&logo);
    painter.setPen(Qt::yellow);
    QFont font = painter.font();
    font.setPointSize(28);
    painter.setFont(font);
    painter.drawText(logo.rect(), Qt::AlignCenter, "LOGO");
    return logo;
}

class SplashScreenTest : public ::testing::Test
{
protected:
    // Deletes whatever instance is open after each test, so no window carries its state into the
    // next test.
    void TearDown() override
    {
        delete splashScreen::openInstance();
    }

    // Each test's own program folder; the logo tests write their theme files into it.
    TempProgramFolder folder;
};

TEST_F(SplashScreenTest, WithoutLogoShowsTheProductNameOnWhite)
{
    splashScreen* splash = splashScreen::instance();
    EXPECT_EQ(splashScreen::instance(), splash) << "one splash window at a time";
    splash->show();
    // 520 × 190 is the fixed window size; later the pixel (510, 180), ten pixels in from the right
    // and bottom edges, must be white.
    EXPECT_EQ(splash->size(), QSize(520, 190));
    EXPECT_EQ(splash->windowTitle(), "Brenmoor Racing");

    QLabel* name = splash->StaticText_Name();
    EXPECT_TRUE(name->isVisible());
    EXPECT_EQ(name->text(), "Brenmoor Racing Software");
    EXPECT_EQ(name->geometry(), QRect(20, 75, 480, 40));
    EXPECT_LE(name->font().pixelSize(), 32);
    EXPECT_GE(name->font().pixelSize(), 20);
    EXPECT_TRUE(name->font().bold());
    // The pixel size is checked between 20 and 32, and the text must also fit the label's
    // 480-pixel width.
    EXPECT_LE(QFontMetrics(name->font()).horizontalAdvance(name->text()), 480) << "the whole name shows";
    EXPECT_EQ(name->alignment(), Qt::AlignCenter);

    QLabel* message = splash->StaticText_Message();
    EXPECT_EQ(message->text(), "Loading");
    EXPECT_EQ(message->geometry(), QRect(0, 0, 256, 20));
    EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    const QImage shot = splash->grab().toImage();
    EXPECT_EQ(shot.pixelColor(510, 180), QColor(255, 255, 255));
    saveShot(*splash, "splash-without-logo.png");
}

TEST_F(SplashScreenTest, NotAPictureCountsAsNoLogo)
{
    // A file that is not a picture must fall back to the look without a logo, so the product name
    // still shows.
    folder.writeFile("theme/BrenmoorRacingLogo.jpg", "this is no picture");
    splashScreen* splash = splashScreen::instance();
    splash->show();
    EXPECT_TRUE(splash->StaticText_Name()->isVisible());
}

TEST_F(SplashScreenTest, LogoIsTheBackdropFromTheTopLeftAndHidesTheName)
{
    // Smaller than the window: the rest stays white.
    QDir().mkpath(folder.filePath("theme"));
    // Quality 95 keeps JPEG artefacts small; the colour probes below still allow 12 per channel
    // either way.
    logoPicture(QSize(400, 150)).save(folder.filePath("theme/BrenmoorRacingLogo.jpg"), "JPG", 95);

    splashScreen* splash = splashScreen::instance();
    splash->show();
    EXPECT_FALSE(splash->StaticText_Name()->isVisible());
    const QImage shot = splash->grab().toImage();
    // (390, 140) lies inside the 400 × 150 logo, placed from the top-left; (450, 170) lies right
    // of and below it, where the white shows.
    const QColor inside = shot.pixelColor(390, 140);
    EXPECT_NEAR(inside.blue(), 120, 12);
    EXPECT_NEAR(inside.red(), 20, 12);
    EXPECT_EQ(shot.pixelColor(450, 170), QColor(255, 255, 255));
    saveShot(*splash, "splash-with-logo.png");
}

TEST_F(SplashScreenTest, ProgressGoesOnlyToAVisibleWindowAndDoesNotGrowIt)
{
    splashScreen* splash = splashScreen::instance();
    // Called before show(): the message label must keep its first text.
    splash->showProgress("Opening Database");
    EXPECT_EQ(splash->StaticText_Message()->text(), "Loading") << "hidden: nothing written";

    splash->show();
    const QString wide = QString("Upgrading Database ").repeated(10);
    // Ten repeats make the text far wider than the 256-pixel label; the label and the window keep
    // their sizes.
    splash->showProgress(wide);
    EXPECT_EQ(splash->StaticText_Message()->text(), wide);
    EXPECT_EQ(splash->StaticText_Message()->size(), QSize(256, 20));
    EXPECT_EQ(splash->size(), QSize(520, 190));
    saveShot(*splash, "splash-long-progress.png");
}

} // namespace
