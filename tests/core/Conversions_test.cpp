/*
 * Checks the conversions between colours and comma-separated decimal text, between pictures and
 * PNG bytes, and from doubles to int. Each conversion is tested for its plain output, for a full
 * round trip, and for what it gives back on empty, malformed, out-of-range or non-finite input.
 */
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "core/Conversions.h"

namespace {

TEST(ColorText, WritesDecimalComponents)
{
    EXPECT_EQ(GM_colorToString(QColor(255, 255, 255)), "255,255,255");
    EXPECT_EQ(GM_colorToString(QColor(0, 0, 0)), "0,0,0");
    EXPECT_EQ(GM_colorToString(QColor(255, 127, 0)), "255,127,0");
}

TEST(ColorText, ReadsAnyText)
{
    struct Case
    {
        const char* text;
        QColor expected;
    };

    // Missing components read as 0 and a fourth is ignored. Only the leading digits of a component
    // count, and values are clamped to 0..255, so "12.9,300,-5" gives 12, 255 and 0.
    const Case cases[] = {
        {"255,127,0", QColor(255, 127, 0)},
        {"12", QColor(12, 0, 0)},
        {"", QColor(0, 0, 0)},
        {"1,2,3,4", QColor(1, 2, 3)},
        {"red,green,blue", QColor(0, 0, 0)},
        {"184,184,184", QColor(184, 184, 184)},
        {"10px,20 ,30", QColor(10, 20, 30)},
        {"12.9,300,-5", QColor(12, 255, 0)},
        {",,7", QColor(0, 0, 7)},
    };
    for (const Case& c : cases) {
        // Compared by name(), the #rrggbb text, so only the three channels matter.
        EXPECT_EQ(GM_StringToColor(c.text).name(), c.expected.name()) << c.text;
    }
}

TEST(ColorText, EveryComponentRoundTrips)
{
    // Each value from 0 to 255 is tried alone in each channel and in one mixed colour, 1024
    // colours in all; each must come back equal.
    for (int v = 0; v < 256; ++v) {
        for (const QColor& c : {QColor(v, 0, 0), QColor(0, v, 0), QColor(0, 0, v), QColor(v, 255 - v, v / 2)}) {
            ASSERT_EQ(GM_StringToColor(GM_colorToString(c)), c) << v;
        }
    }
}

TEST(PictureBytes, RoundTripKeepsSizeAndPixels)
{
    QImage picture(37, 21, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.fillRect(3, 4, 20, 10, QColor(200, 30, 90));
        // A half-transparent fill, so the round trip must keep alpha as well as colour.
        painter.fillRect(25, 0, 12, 21, QColor(0, 128, 255, 128));
    }
    const QByteArray bytes = GM_PictureToString(picture);
    // The output starts with the PNG file signature, whatever format the source image had.
    ASSERT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));

    const QImage back = GM_StringToPicture(bytes);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), picture.size());
    // The result is converted back to ARGB32 before the comparison, since the decoder may hand
    // back another pixel format.
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), picture);
}

TEST(PictureBytes, FailuresGiveNothing)
{
    EXPECT_TRUE(GM_PictureToString(QImage()).isEmpty());
    EXPECT_TRUE(GM_StringToPicture(QByteArray()).isNull());
    EXPECT_TRUE(GM_StringToPicture("not a picture at all").isNull());
    // The Base64 text as stored is not itself picture bytes: callers decode first.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    EXPECT_TRUE(GM_StringToPicture(GM_PictureToString(picture).toBase64()).isNull());
}

TEST(PictureBytes, ReadsOtherPictureFiles)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is lossy, so only the size of the decoded picture is compared, not its pixels.
    ASSERT_TRUE(picture.save(&buffer, "JPG"));
    const QImage back = GM_StringToPicture(jpeg);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(8, 6));
}

TEST(WholeNumber, DropsTheFractionAndHoldsTheRange)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();

    // Truncation goes toward zero, so -12.9 gives -12 and -0.5 gives 0. Values past the int range,
    // infinities included, clamp to its ends, and NaN gives 0.
    const struct
    {
        double value;
        int expected;
    } cases[] = {
        {0.0, 0},
        {12.9, 12},
        {-12.9, -12},
        {-0.5, 0},
        {2147483646.0, 2147483646},
        {2147483647.0, kMax},
        {3e10, kMax},
        {-2147483648.0, kMin},
        {-3e10, kMin},
        {HUGE_VAL, kMax},
        {-HUGE_VAL, kMin},
        {std::nan(""), 0},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(toInt32(c.value), c.expected) << c.value;
    }
}

} // namespace
