/*
 * Tests that a horn sound picked from a file in any of five formats is stored as base64 of its
 * exact bytes and decodes back when the theme is applied by name. Tests also that an applied theme
 * lists the sounds it cannot play by display name and in a fixed order. A single notice naming
 * them is posted through the event loop rather than at once. Saving the applied theme leaves the
 * unplayable stored text unchanged.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "SoundFiles.h"
#include "ThemeFixture.h"
#include "themes/ThemeSounds.h"

namespace {

// Each test starts with an empty, full-width theme_table.
class ThemeSounds : public ThemeFixture
{
protected:
    void SetUp() override
    {
        createThemeTable();
    }

    // Gives base64 text in Latin-1, the form the sound columns hold.
    static QString text(const QByteArray& bytes)
    {
        return QString::fromLatin1(bytes.toBase64());
    }
};

} // namespace

TEST_F(ThemeSounds, AFileOfEachFormatIsStoredAsItsBytesAndPlays)
{
    const std::pair<const char*, SoundFileFormat> formats[] = {
        {"horn.wav", SoundFileFormat::Wav16},
        {"horn.aiff", SoundFileFormat::Aiff},
        {"horn.flac", SoundFileFormat::Flac},
        {"horn.ogg", SoundFileFormat::OggVorbis},
        {"horn.mp3", SoundFileFormat::Mp3},
    };
    for (const auto& [file, format] : formats) {
        const QByteArray bytes = writeToneFile(format, 44100, 2, 300);
        theme picked;
        // F_startingHorn holds a file path, and create reads that file's bytes into the row.
        picked.F_startingHorn = folder.writeFile(QLatin1String(file), bytes);
        ASSERT_TRUE(picked.create(QLatin1String(file)));
        EXPECT_EQ(column(QLatin1String(file), QStringLiteral("startingHorn")).stringValue(), text(bytes)) << file;

        // A fresh theme loads the row by name, so the check covers the stored text and not the
        // picking object.
        theme applied;
        applied.set(QLatin1String(file));
        ASSERT_TRUE(applied.startingHorn) << file;
        EXPECT_EQ(*applied.startingHorn, bytes) << file;
        EXPECT_EQ(GM_ReportUnplayableThemeSounds(applied), QStringList()) << file;
    }
    // Any queued notice is flushed. None must arrive for playable sounds.
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.notices, QStringList());
}

TEST_F(ThemeSounds, AnAppliedThemeReportsItsUnplayableSoundsOnceByName)
{
    const QString junk = text("not a sound at all");
    // This keeps only the first 44 bytes of a WAV, so it has a header but no sound data.
    const QString headerOnly = text(makeWav(200).left(44));
    theme stored;
    stored.S_startingHorn = junk;
    stored.S_endingHorn = headerOnly;
    stored.S_lapBeep = text(writeToneFile(SoundFileFormat::Mp3, 22050, 1, 100));
    ASSERT_TRUE(stored.create(QStringLiteral("Club Night")));

    theme applied;
    applied.set(QStringLiteral("Club Night"));
    // An unplayable sound is left unset, while the playable MP3 lap beep is set.
    EXPECT_FALSE(applied.startingHorn);
    EXPECT_TRUE(applied.lapBeep);
    const QStringList expected{QStringLiteral("Starting Horn"), QStringLiteral("Ending Horn")};
    EXPECT_EQ(GM_UnplayableThemeSounds(applied), expected);
    EXPECT_EQ(GM_ReportUnplayableThemeSounds(applied), expected);
    // The notice waits for the event loop: a theme may be applied while the window is built.
    EXPECT_EQ(notifier.notices, QStringList());
    // The notice is posted for the event loop, so it appears only after processEvents, and only
    // once.
    QCoreApplication::processEvents();
    ASSERT_EQ(notifier.notices.size(), 1);
    const QString notice = notifier.notices.front();
    EXPECT_TRUE(notice.contains(QStringLiteral("\"Club Night\""))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("Starting Horn, Ending Horn"))) << notice.toStdString();
    EXPECT_FALSE(notice.contains(QStringLiteral("Lap Beep")));
    EXPECT_FALSE(notice.contains(QStringLiteral("Countdown Beep"))); // the theme has none

    // The stored bytes stay as they are, also through a save of the applied theme.
    applied.save(QStringLiteral("Club Night"));
    EXPECT_EQ(column(QStringLiteral("Club Night"), QStringLiteral("startingHorn")).stringValue(), junk);
    EXPECT_EQ(column(QStringLiteral("Club Night"), QStringLiteral("endingHorn")).stringValue(), headerOnly);
}
