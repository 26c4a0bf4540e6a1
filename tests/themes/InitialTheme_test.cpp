/*
 * Exercises GM_CreateInitialTheme, which builds the first theme row from updates/theme_default.txt
 * and then overlays any pictures and sounds that a legacy theme.xml names from the theme folder.
 * The fixture creates the theme table, collects splash messages through GM_SetSplashLogger and
 * user notices through the fixture's notifier. Each test writes its files into the temporary
 * program folder and then makes one call. The last two tests copy in the real shipped data folder,
 * and one of them runs the full database creation and upgrade path.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <utility>

#include "ThemeFixture.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "themes/InitialTheme.h"

namespace {

// Base64 text of raw bytes, which is the form the default theme document uses for pictures and
// sounds.
QString b64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// pictureToString gives a base64 PNG, so decoding it yields PNG file bytes. These are used both as
// legacy files on disk and as embedded values.
QByteArray pngBytes(const QImage& picture)
{
    return QByteArray::fromBase64(theme::pictureToString(picture).toLatin1());
}

/// A theme document from (element, text) pairs.
QByteArray themeDocument(const QList<std::pair<QString, QString>>& elements, const QString& root = "Theme")
{
    // Element text is HTML-escaped, but element and root names are written as given. One test
    // passes the root "Anything" to show that the importer does not check the root name.
    QByteArray xml = "<" + root.toUtf8() + ">";
    for (const auto& [name, text] : elements) {
        xml += "<" + name.toUtf8() + ">" + text.toHtmlEscaped().toUtf8() + "</" + name.toUtf8() + ">";
    }
    return xml + "</" + root.toUtf8() + ">";
}

class InitialTheme : public ThemeFixture
{
protected:
    void SetUp() override
    {
        createThemeTable(false); // as the schema step leaves it when it calls the installer
        // TearDown clears the logger again so that later code cannot call into a destroyed
        // fixture.
        GM_SetSplashLogger([this](const QString& text) { splash.append(text); });
    }

    void TearDown() override
    {
        GM_SetSplashLogger(nullptr);
    }

    void writeDefaults(const QList<std::pair<QString, QString>>& elements, const QString& root = "Theme")
    {
        folder.writeFile("updates/theme_default.txt", themeDocument(elements, root));
    }

    // The built-in defaults: the name "default", preset screen text, two pictures and three
    // sounds, but no starting horn. The picture sizes 40×30 and 52×19 set them apart from the
    // legacy files.
    QList<std::pair<QString, QString>> builtIn()
    {
        return {{"name", "default"},
                {"mainScreenText", "1,2,3"},
                {"backgroundImage", b64(pngBytes(makePicture(40, 30)))},
                {"countdownBeep", b64(makeWav(30, 500))},
                {"endingHorn", b64(makeWav(30, 300))},
                {"lapBeep", b64(makeWav(30, 1500))},
                {"mainLogo", b64(pngBytes(makePicture(52, 19)))}};
    }

    QStringList splash;
};

// Without the default file, only the first splash line appears and theme.xml is never read.
TEST_F(InitialTheme, WithoutTheDefaultFileNothingIsStored)
{
    folder.writeFile("theme.xml", "<theme><background>missing.png</background></theme>");
    GM_CreateInitialTheme();
    EXPECT_EQ(notifier.notices, QStringList{"Error opening default theme file"});
    EXPECT_EQ(splash, QStringList{"Creating Default Theme"});
    EXPECT_TRUE(names().isEmpty());
}

// A truncated document is reported with the same notice as a missing file.
TEST_F(InitialTheme, UnreadableDefaultFileStoresNothing)
{
    folder.writeFile("updates/theme_default.txt", "<Theme><name>default</name>");
    GM_CreateInitialTheme();
    EXPECT_EQ(notifier.notices, QStringList{"Error opening default theme file"});
    EXPECT_TRUE(names().isEmpty());
}

// Element names are matched without regard to case ("MAINLOGO" fills mainLogo), and unknown
// elements are skipped. A missing theme.xml gives a notice, but the row is still stored.
TEST_F(InitialTheme, StoresTheFileAsItStandsWhenThereIsNoLegacyFile)
{
    writeDefaults({{"MAINLOGO", b64(pngBytes(makePicture(52, 19)))},
                   {"scaleBackground", "TRUE"},
                   {"topicText", "9,9,9"},
                   {"version", "2"},
                   {"theme_id", "77"},
                   {"somethingElse", "x"},
                   {"raceScreenText", "4,5,6"},
                   {"name", "Shipped"}},
                  "Anything");
    GM_CreateInitialTheme();
    EXPECT_EQ(notifier.notices, QStringList{"Error Occured, Theme.xml File Could Not Be Located"});
    EXPECT_EQ(splash, (QStringList{"Creating Default Theme", "Importing Default Theme File"}));
    EXPECT_EQ(names(), QStringList{"Shipped"});
    EXPECT_EQ(theme::stringToPicture(column("Shipped", "mainLogo").stringValue()).size(), QSize(52, 19));
    EXPECT_TRUE(column("Shipped", "scaleBackground").booleanValue());
    EXPECT_EQ(column("Shipped", "raceScreenText").stringValue(), "4,5,6");
    // The theme_id in the file is not used; the database assigns its own id.
    EXPECT_NE(column("Shipped", "theme_id").integerValue(), 77);
    EXPECT_TRUE(column("Shipped", "mainScreenText").isNull()); // nothing is preset
}

// Only the exact text "TRUE" sets the flag. Any other value is stored as false, and a missing
// element leaves the column NULL.
TEST_F(InitialTheme, ScaleFlagIsSetOnlyByTrue)
{
    const struct
    {
        const char* text;
        bool stored, set;
    } cases[] = {{"TRUE", true, true}, {"1", true, false}, {"yes", true, false}, {nullptr, false, false}};

    for (const auto& c : cases) {
        // The table is emptied first because a second row named "default" would be refused, as the
        // refused-insert test shows.
        exec("DELETE FROM theme_table;");
        QList<std::pair<QString, QString>> elements{{"name", "default"}};
        if (c.text) {
            elements.append(std::pair<QString, QString>("scaleBackground", c.text));
        }
        writeDefaults(elements);
        GM_CreateInitialTheme();
        EXPECT_EQ(!column("default", "scaleBackground").isNull(), c.stored) << (c.text ? c.text : "missing");
        EXPECT_EQ(column("default", "scaleBackground").booleanValue(), c.set) << (c.text ? c.text : "missing");
    }
}

// Legacy tag names are matched without regard to case, and a later duplicate wins: background ends
// up as second.png at 22×22. A file that is not a picture leaves its column empty without a
// notice. A missing sound gives one notice, and an unknown tag is ignored. Built-in sounds that
// theme.xml does not name stay as they were.
TEST_F(InitialTheme, LegacySettingsAreCarriedOverAndSavedAsDefault)
{
    writeDefaults(builtIn());
    const QByteArray lapBeep = makeWav(40, 2000);
    folder.writeFile("theme/logo.png", pngBytes(makePicture(20, 10, Qt::blue)));
    folder.writeFile("theme/first.png", pngBytes(makePicture(11, 11)));
    folder.writeFile("theme/second.png", pngBytes(makePicture(22, 22)));
    folder.writeFile("theme/beep.wav", lapBeep);
    folder.writeFile("theme/not-a-picture.png", "text");
    folder.writeFile("theme.xml",
                     "<settings>\n"
                     "  <Background>first.png</Background>\n"
                     "  <mainlogo>logo.png</mainlogo>\n"
                     "  <s_carlapbeep>beep.wav</s_carlapbeep>\n"
                     "  <emptymask>not-a-picture.png</emptymask>\n"
                     "  <S_Countdown0>gone.wav</S_Countdown0>\n"
                     "  <unknown>first.png</unknown>\n"
                     "  <background>second.png</background>\n"
                     "</settings>\n");
    GM_CreateInitialTheme();

    EXPECT_EQ(notifier.notices, QStringList{"Could not locate the S_Countdown0 Sound. (gone.wav)"});
    EXPECT_EQ(splash,
              (QStringList{"Creating Default Theme",
                           "Importing Default Theme File",
                           "Importing Theme.xml settings",
                           "Saving Default Theme"}));
    EXPECT_EQ(names(), QStringList{"default"});
    EXPECT_EQ(theme::stringToPicture(column("default", "backgroundImage").stringValue()).size(), QSize(22, 22));
    EXPECT_EQ(theme::stringToPicture(column("default", "mainLogo").stringValue()).pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(QByteArray::fromBase64(column("default", "lapBeep").blobValue()), lapBeep);
    EXPECT_EQ(QByteArray::fromBase64(column("default", "countdownBeep").blobValue()), makeWav(30, 500));
    EXPECT_EQ(QByteArray::fromBase64(column("default", "endingHorn").blobValue()), makeWav(30, 300));
    EXPECT_TRUE(column("default", "startingHorn").stringValue().isEmpty());
    EXPECT_TRUE(column("default", "emptyRacer_Mask").stringValue().isEmpty());
    EXPECT_EQ(column("default", "mainScreenText").stringValue(), "1,2,3");
    // Saving must leave no database error and no open transaction.
    EXPECT_FALSE(db.db().error());
    EXPECT_FALSE(db.db().inTransaction());
}

// Missing or empty file names keep the built-in pictures. All misses go into one notice, one line
// per miss, and a miss with no file name has no parentheses.
TEST_F(InitialTheme, MissingLegacyFilesKeepTheBuiltInPictures)
{
    writeDefaults(builtIn());
    folder.writeFile("theme.xml", "<theme><background>gone.png</background><mainlogo></mainlogo></theme>");
    GM_CreateInitialTheme();
    EXPECT_EQ(notifier.notices,
              QStringList{"Could not locate the background image (gone.png)\nCould not locate the mainlogo image"});
    EXPECT_EQ(theme::stringToPicture(column("default", "backgroundImage").stringValue()).size(), QSize(40, 30));
    EXPECT_EQ(theme::stringToPicture(column("default", "mainLogo").stringValue()).size(), QSize(52, 19));
}

// With 100,000 missing backgrounds, the notice lists the first 10 and then "and 99990 more"
// (100000 − 10). The mainlogo entry that is found is still applied, and the built-in background
// stays.
TEST_F(InitialTheme, ManyMissingLegacyFilesGiveOneBoundedMessage)
{
    writeDefaults(builtIn());
    folder.writeFile("theme/found.png", pngBytes(makePicture(11, 11)));
    QByteArray xml = "<theme>";
    for (int i = 0; i < 100000; ++i) {
        xml += "<background>gone" + QByteArray::number(i) + ".png</background><mainlogo>found.png</mainlogo>";
    }
    folder.writeFile("theme.xml", xml + "</theme>");
    GM_CreateInitialTheme();
    ASSERT_EQ(notifier.notices.size(), 1);
    const QStringList lines = notifier.notices[0].split('\n');
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], "Could not locate the background image (gone0.png)");
    EXPECT_EQ(lines[9], "Could not locate the background image (gone9.png)");
    EXPECT_EQ(lines[10], "and 99990 more");
    EXPECT_EQ(theme::stringToPicture(column("default", "mainLogo").stringValue()).size(), QSize(11, 11));
    EXPECT_EQ(theme::stringToPicture(column("default", "backgroundImage").stringValue()).size(), QSize(40, 30));
}

// A legacy file with no settings still saves the row, with no notice.
TEST_F(InitialTheme, LegacyFileWithoutSettingsStillSavesQuietly)
{
    writeDefaults(builtIn());
    folder.writeFile("theme.xml", "<theme/>");
    GM_CreateInitialTheme();
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('|').toStdString();
    EXPECT_EQ(splash.last(), "Saving Default Theme");
    EXPECT_EQ(names(), QStringList{"default"});
}

// An existing row named "default" makes the insert fail. The notice is shown and the database
// error is left set. The old row stays untouched, so its mainScreenText is still NULL.
TEST_F(InitialTheme, RefusedInsertIsReportedAndLeftForTheCaller)
{
    writeDefaults(builtIn());
    exec("INSERT INTO theme_table (name) VALUES ('default');");
    GM_CreateInitialTheme();
    EXPECT_EQ(notifier.notices, QStringList{"Error creating default theme in database"});
    EXPECT_TRUE(db.db().error());
    EXPECT_EQ(names(), QStringList{"default"});
    EXPECT_TRUE(column("default", "mainScreenText").isNull());
}

// ---- the theme that ships with the program -----------------------------------------------

/// Copies the program's data folder into the temporary program folder.
void copyShippedData(const TempProgramFolder& folder)
{
    // BRENMOOR_DATA_DIR is a build definition. Files are copied with their paths relative to it,
    // so updates/ and theme/ keep their place.
    const QDir data(QStringLiteral(BRENMOOR_DATA_DIR));
    QDirIterator it(data.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        folder.writeFile(data.relativeFilePath(path), file.readAll());
    }
}

// With the shipped files, all four splash steps run with no notice, and every picture and sound
// must load at its expected size.
TEST_F(InitialTheme, ShippedThemeHasEveryPictureAndSound)
{
    copyShippedData(folder);
    GM_CreateInitialTheme();
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('|').toStdString();
    EXPECT_EQ(splash.size(), 4);

    theme t;
    t.set(QStringLiteral("default"));
    EXPECT_EQ(t.themeName, "default");
    EXPECT_TRUE(t.scaleBackground);

    const struct
    {
        const QImage* picture;
        QSize size;
    } pictures[] = {
        {&t.backgroundImage, {1024, 768}},
        {&t.mainLogo, {522, 191}},
        {&t.mainLogo_Mask, {522, 191}},
        {&t.emptyRacer, {100, 40}},
        {&t.emptyRacer_Mask, {100, 40}},
        {&t.countdown0, {250, 108}},
        {&t.countdown1, {250, 108}},
        {&t.countdown2, {250, 108}},
        {&t.countdown3, {250, 108}},
        {&t.countdown4, {250, 108}},
        {&t.countdown5, {250, 108}},
        {&t.countdown10, {250, 108}},
    };

    for (const auto& p : pictures) {
        EXPECT_EQ(p.picture->size(), p.size);
    }
    for (const QImage* p : {&t.main_Button,
                            &t.main_Mask,
                            &t.main_MouseOver,
                            &t.raceScreen_Button,
                            &t.raceScreen_Mask,
                            &t.raceScreen_MouseOver,
                            &t.generalConfig_Button,
                            &t.generalConfig_Mask,
                            &t.generalConfig_MouseOver,
                            &t.raceConfig_Button,
                            &t.raceConfig_Mask,
                            &t.raceConfig_MouseOver,
                            &t.editRacers_Button,
                            &t.editRacers_Mask,
                            &t.editRacers_MouseOver,
                            &t.statistics_Button,
                            &t.statistics_Mask,
                            &t.statistics_MouseOver}) {
        EXPECT_EQ(p->size(), QSize(120, 35));
    }
    for (const QImage* p : {&t.gettingStarted_Button,
                            &t.gettingStarted_Mask,
                            &t.setUp_Button,
                            &t.setUp_Mask,
                            &t.startARace_Button,
                            &t.startARace_Mask,
                            &t.advancedTopics_Button,
                            &t.advancedTopics_Mask}) {
        EXPECT_EQ(p->size(), QSize(242, 32));
    }
    // A mask is black where its face shows and white where the page shows through.
    EXPECT_EQ(qGray(t.main_Mask.pixel(60, 17)), 0);
    EXPECT_EQ(qGray(t.main_Mask.pixel(0, 0)), 255);
    // Each sound must be present and larger than 2000 bytes.
    for (const Sound* s : {&t.countdownBeep, &t.endingHorn, &t.lapBeep, &t.startingHorn}) {
        ASSERT_TRUE(*s);
        EXPECT_GT((*s)->size(), 2000);
    }
    EXPECT_GT(t.endingHorn->size(), t.lapBeep->size());
}

// Runs a first start: it drops the fixture's table, makes a fresh database file in its own folder,
// and swaps it in as G_Database. It then registers the theme creator and runs creation and
// upgrade. The theme created as "default" ends up as the single theme the upgrade leaves under
// another name.
TEST_F(InitialTheme, FirstStartLeavesOneThemeNamedBrenmoor)
{
    exec("DROP TABLE theme_table;");
    copyShippedData(folder);
    Database fresh;
    fresh.setDatabaseFile(folder.filePath("fresh/BrenmoorDB"));
    QDir().mkpath(folder.filePath("fresh"));
    // std::exchange keeps the previous database pointer so it can be put back at the end.
    Database* previous = std::exchange(G_Database, &fresh);
    GM_SetInitialThemeCreator(&GM_CreateInitialTheme);
    GM_CreateDatabaseAndTables();
    GM_UpgradeDatabase();
    // The creator is unregistered again so that later schema steps in other tests do not install a
    // theme.
    GM_SetInitialThemeCreator(nullptr);

    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join('|').toStdString();
    for (const char* text : {"Creating Default Theme",
                             "Importing Default Theme File",
                             "Importing Theme.xml settings",
                             "Saving Default Theme"}) {
        EXPECT_TRUE(splash.contains(text)) << text;
    }
    theme t;
    EXPECT_EQ(t.listThemes(), QStringList{"Brenmoor"});
    // Here an empty name still loads the only stored theme.
    t.set(QString());
    EXPECT_EQ(t.themeName, "Brenmoor");
    EXPECT_EQ(t.version, 1);
    EXPECT_EQ(t.navigationText, QColor(255, 255, 255));
    EXPECT_EQ(t.mainLogo.size(), QSize(522, 191));
    EXPECT_TRUE(t.startingHorn);
    G_Database = previous;
}

} // namespace
