/*
 * Checks the theme record end to end: the values a new theme starts with, the one-line texts that
 * colours, pictures and sounds are stored as, and how create, save, deleteTheme, newBlank,
 * listThemes and set read and write theme_table. The fixture supplies the database, a failure()
 * sink whose messages failureTexts() returns, and the column(), names() and exec() helpers that
 * look at rows directly. ThemeEvents records the record's signals as "created <name>", "deleted
 * <name>" and "changed", so each test can check which ones fired and in what order. ThemeLoading
 * stores two rows before each test, and ThemeOnEarlyTable starts from the table without its later
 * columns.
 */
#include <QDir>
#include <QFile>

#include "ThemeFixture.h"
#include "core/Globals.h"

namespace {

// ---- the record and its encodings --------------------------------------------------------

TEST(ThemeRecord, NewThemeHoldsTheInitialValues)
{
    // A theme built without a database has no database pointer and version 0, and these are the
    // starting colours that create writes out as "r,g,b" texts (see the "181,181,181" read back at
    // mainScreenText below).
    theme t;
    EXPECT_EQ(t.editRacerScreenText1, QColor(51, 140, 74));
    EXPECT_EQ(t.navigationText, QColor(255, 255, 255));
    EXPECT_EQ(t.mainScreenText, QColor(181, 181, 181));
    EXPECT_EQ(t.editRacerScreenText2, QColor(181, 181, 181));
    EXPECT_EQ(t.backgroundColor, QColor(0, 0, 0));
    EXPECT_EQ(t.topicText, QColor(0, 0, 0));
    // All seven of these text colours start as the same grey, 184,184,184.
    for (const QColor& c : {t.defaultText,
                            t.generalConfigScreenText,
                            t.raceConfigScreenText1,
                            t.raceConfigScreenText2,
                            t.raceConfigScreenText3,
                            t.raceScreenText,
                            t.statisticsScreenText}) {
        EXPECT_EQ(c, QColor(184, 184, 184));
    }
    EXPECT_FALSE(t.scaleBackground);
    EXPECT_EQ(t.version, 0);
    EXPECT_EQ(t.topicOffsetX + t.topicOffsetY + t.navigationOffsetX + t.navigationOffsetY, 0);
    // Picture fields start as null images, and a null image is stored as the empty text.
    for (const QImage* p : {&t.backgroundImage,
                            &t.mainLogo,
                            &t.mainLogo_Mask,
                            &t.emptyRacer,
                            &t.countdown10,
                            &t.navigation_MouseOver,
                            &t.topic_Button,
                            &t.statistics_Mask,
                            &t.advancedTopics_Mask}) {
        EXPECT_TRUE(p->isNull());
    }
    for (const Sound* s : {&t.countdownBeep, &t.endingHorn, &t.lapBeep, &t.startingHorn}) {
        EXPECT_FALSE(*s);
    }
    for (const QString* s : {&t.F_countdownBeep,
                             &t.F_endingHorn,
                             &t.F_lapBeep,
                             &t.F_startingHorn,
                             &t.S_countdownBeep,
                             &t.S_endingHorn,
                             &t.S_lapBeep,
                             &t.S_startingHorn,
                             &t.themeName}) {
        EXPECT_TRUE(s->isEmpty());
    }
    EXPECT_EQ(t.themeDB, nullptr);

    // Passing a Database only sets themeDB; the colours keep the same starting values.
    Database connection;
    theme withDb(&connection);
    EXPECT_EQ(withDb.themeDB, &connection);
    EXPECT_EQ(withDb.editRacerScreenText1, QColor(51, 140, 74));
}

TEST(ThemeRecord, ColourText)
{
    // The text is red, green and blue in decimal, separated by commas, with no spaces and no
    // alpha.
    EXPECT_EQ(theme::colorToString(QColor(0, 128, 255)), "0,128,255");
    EXPECT_EQ(theme::colorToString(QColor(51, 140, 74)), "51,140,74");

    // Parsing takes the parts in order: a missing part or one that is not a number reads 0, and
    // parts past the third are dropped. So "255,128" gives (255,128,0), and "x,20,30" gives
    // (0,20,30).
    const struct
    {
        const char* text;
        QColor colour;
    } cases[] = {
        {"255,128", QColor(255, 128, 0)},
        {"", QColor(0, 0, 0)},
        {"10,20,30,40", QColor(10, 20, 30)},
        {"x,20,30", QColor(0, 20, 30)},
        {"184,184,184", QColor(184, 184, 184)},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(theme::stringToColor(QString::fromLatin1(c.text)), c.colour) << c.text;
    }
    // This round trip covers 18 colours, v = 0, 15, ..., 255. For example v = 45 gives (45, 210,
    // 315 % 256 = 59) and "45,210,59".
    for (int v = 0; v < 256; v += 15) {
        const QColor colour(v, 255 - v, (v * 7) % 256);
        EXPECT_EQ(theme::stringToColor(theme::colorToString(colour)), colour);
    }
}

TEST(ThemeRecord, PictureText)
{
    // Empty in and empty out both ways, and base64 of bytes that are not an image decodes to a
    // null image rather than failing.
    EXPECT_TRUE(theme::pictureToString(QImage()).isEmpty());
    EXPECT_TRUE(theme::stringToPicture(QString()).isNull());
    EXPECT_TRUE(theme::stringToPicture(QString::fromLatin1(QByteArray("no picture here").toBase64())).isNull());

    // Noise keeps the PNG large, so a line-wrapping encoder would show itself.
    QImage noisy(640, 480, QImage::Format_RGB32);
    // Each pixel takes one step of a linear congruential generator. The fixed seed makes the image
    // the same on every run, and shifting right by 8 keeps the upper 24 bits for red, green and
    // blue.
    quint32 seed = 12345;
    for (int y = 0; y < noisy.height(); ++y) {
        for (int x = 0; x < noisy.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noisy.setPixel(x, y, seed >> 8);
        }
    }
    // Over 100000 characters with no CR or LF means the encoder writes the whole picture as a
    // single unbroken line of text.
    const QString text = theme::pictureToString(noisy);
    EXPECT_GT(text.size(), 100000);
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    const QImage back = theme::stringToPicture(text);
    // The encoding is lossless, so the size and a sampled pixel must match exactly.
    EXPECT_EQ(back.size(), noisy.size());
    EXPECT_EQ(back.pixel(17, 33), noisy.pixel(17, 33));
}

TEST(ThemeRecord, SoundText)
{
    TempProgramFolder folder;
    const QByteArray wav = makeWav(1500);
    const QString wavPath = folder.writeFile(QStringLiteral("beep.wav"), wav);
    // folderItemToString reads the file and base64-encodes its bytes, and stringToSound decodes
    // them back into a Sound holding the same bytes.
    const QString text = theme::folderItemToString(wavPath);
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    const Sound sound = theme::stringToSound(text);
    ASSERT_TRUE(sound);
    EXPECT_EQ(*sound, wav);

    // A missing file, an empty file and an empty path all give the empty text.
    EXPECT_TRUE(theme::folderItemToString(folder.filePath(QStringLiteral("gone.wav"))).isEmpty());
    EXPECT_TRUE(theme::folderItemToString(folder.writeFile(QStringLiteral("empty.wav"), QByteArray())).isEmpty());
    EXPECT_TRUE(theme::folderItemToString(QString()).isEmpty());

    EXPECT_FALSE(theme::stringToSound(QString()));
    // Text that decodes to bytes that are not a sound gives an empty Sound, and so do the header
    // cut off from its data and a still shorter prefix.
    EXPECT_FALSE(theme::stringToSound(QString::fromLatin1(QByteArray("not a sound at all").toBase64())));
    // A header that promises data it does not have is no sound either.
    EXPECT_FALSE(theme::stringToSound(QString::fromLatin1(wav.left(44).toBase64())));
    EXPECT_FALSE(theme::stringToSound(QString::fromLatin1(wav.left(30).toBase64())));

    // Decoding needs no shared temporary file: nothing named tempsound.wav is touched.
    const QString shared = QDir::temp().filePath(QStringLiteral("tempsound.wav"));
    // Recording whether the shared file existed beforehand keeps the check valid on a machine
    // where it is already there.
    const bool existed = QFile::exists(shared);
    theme::stringToSound(text);
    EXPECT_EQ(QFile::exists(shared), existed);
}

// ---- storage -----------------------------------------------------------------------------

class ThemeStorage : public ThemeFixture
{
protected:
    void SetUp() override
    {
        createThemeTable();
    }
};

TEST_F(ThemeStorage, CreateStoresEveryColumnAndRaisesCreated)
{
    // ThemeEvents is attached before create, so the log holds only what this create raises.
    theme t;
    ThemeEvents events(t);
    t.scaleBackground = true;
    t.topicOffsetY = -4;
    t.mainLogo = makePicture(52, 19);
    t.S_endingHorn = QString::fromLatin1(makeWav().toBase64());
    // create writes one row holding every field. The colours are "r,g,b" texts, the pictures are
    // base64 text, the S_ sound texts are stored as they are, and version is worked out from the
    // pictures.
    EXPECT_TRUE(t.create(QStringLiteral("Sunset"), failure()));
    EXPECT_EQ(events.log, QStringList{"created Sunset"});
    EXPECT_TRUE(failureTexts().isEmpty());

    EXPECT_EQ(column("Sunset", "mainScreenText").stringValue(), "181,181,181");
    EXPECT_EQ(column("Sunset", "editRacerScreenText1").stringValue(), "51,140,74");
    EXPECT_TRUE(column("Sunset", "scaleBackground").booleanValue());
    EXPECT_EQ(column("Sunset", "topicOffsetY").integerValue(), -4);
    EXPECT_EQ(column("Sunset", "endingHorn").stringValue(), t.S_endingHorn);
    EXPECT_TRUE(column("Sunset", "lapBeep").stringValue().isEmpty());
    EXPECT_TRUE(column("Sunset", "backgroundImage").stringValue().isEmpty());
    EXPECT_EQ(theme::stringToPicture(column("Sunset", "mainLogo").stringValue()).size(), QSize(52, 19));
    // The version is 1 here because only mainLogo is set, and version 2 needs the three shared
    // button pictures (see the next test).
    EXPECT_EQ(column("Sunset", "version").integerValue(), 1);
}

TEST_F(ThemeStorage, CreateAndSaveRefuseAnEmptyNameSilently)
{
    theme t;
    ThemeEvents events(t);
    // An empty name makes both calls return false with no failure text, no row and no event.
    EXPECT_FALSE(t.create(QString(), failure()));
    EXPECT_FALSE(t.save(QString(), failure()));
    EXPECT_TRUE(names().isEmpty());
    EXPECT_TRUE(failureTexts().isEmpty());
    EXPECT_TRUE(events.log.isEmpty());
}

TEST_F(ThemeStorage, CreateOfAStoredNameFailsAndKeepsTheRow)
{
    theme first;
    first.mainScreenText = QColor(1, 2, 3);
    ASSERT_TRUE(first.create(QStringLiteral("Sunset"), failure()));
    theme second;
    ThemeEvents events(second);
    // A duplicate name fails. The failure text is "Error inserting theme, " followed by the
    // database's own message naming the UNIQUE constraint. The first row keeps its colour, no
    // event fires, and no transaction is left open.
    EXPECT_FALSE(second.create(QStringLiteral("Sunset"), failure()));
    ASSERT_EQ(failureTexts().size(), 1);
    EXPECT_TRUE(failureTexts()[0].startsWith("Error inserting theme, ")) << failureTexts()[0].toStdString();
    EXPECT_TRUE(failureTexts()[0].contains("UNIQUE")) << failureTexts()[0].toStdString();
    EXPECT_EQ(names(), QStringList{"Sunset"});
    EXPECT_EQ(column("Sunset", "mainScreenText").stringValue(), "1,2,3");
    EXPECT_TRUE(events.log.isEmpty());
    EXPECT_FALSE(db.db().inTransaction());
}

TEST_F(ThemeStorage, VersionTwoNeedsAllThreeSharedPictures)
{
    // Version 2 needs topic_Button, navigation_Button and navigation_MouseOver all set; leaving
    // any one out gives 1, and the masks make no difference either way.
    const struct
    {
        bool topic, button, mouseOver, masks;
        int version;
    } cases[] = {
        {true, true, false, true, 1},
        {false, true, true, true, 1},
        {true, true, true, false, 2},
        {true, true, true, true, 2},
    };

    // n gives each case its own name, T0 to T3, because create refuses a name that is already
    // stored.
    int n = 0;
    for (const auto& c : cases) {
        theme t;
        if (c.topic) {
            t.topic_Button = makePicture(24, 3);
        }
        if (c.button) {
            t.navigation_Button = makePicture(12, 3);
        }
        if (c.mouseOver) {
            t.navigation_MouseOver = makePicture(12, 3);
        }
        if (c.masks) {
            t.topic_Mask = makePicture(24, 3, Qt::black);
            t.navigation_Mask = makePicture(12, 3, Qt::black);
        }
        const QString name = QStringLiteral("T%1").arg(n++);
        ASSERT_TRUE(t.create(name, failure()));
        EXPECT_EQ(column(name, "version").integerValue(), c.version) << name.toStdString();
    }
}

TEST_F(ThemeStorage, SoundsComeFromTheirFileWhenOneIsPicked)
{
    // The two lapBeep cases show the rule. When F_ names a file, create stores that file's bytes
    // instead of the S_ text (startingHorn). When F_ names a missing file, the column is empty
    // (endingHorn). When only S_ is set, the S_ text is stored (lapBeep).
    const QByteArray picked = makeWav(20, 440);
    theme t;
    t.S_lapBeep = QString::fromLatin1(makeWav(10, 1000).toBase64());
    t.S_startingHorn = t.S_lapBeep;
    t.F_startingHorn = folder.writeFile(QStringLiteral("horn.wav"), picked);
    t.F_endingHorn = folder.filePath(QStringLiteral("moved-away.wav"));
    ASSERT_TRUE(t.create(QStringLiteral("Sounds"), failure()));
    EXPECT_EQ(column("Sounds", "lapBeep").stringValue(), t.S_lapBeep);
    // Reading the column back as a blob and decoding it from base64 gives back the picked file's
    // bytes.
    EXPECT_EQ(QByteArray::fromBase64(column("Sounds", "startingHorn").blobValue()), picked);
    EXPECT_TRUE(column("Sounds", "endingHorn").stringValue().isEmpty());

    // A theme loaded from the database stores the same sound texts again.
    theme loaded;
    // Loading the row and creating it under another name copies every sound column exactly, so set
    // keeps each S_ text and sets no F_ path.
    loaded.set(QStringLiteral("Sounds"));
    ASSERT_TRUE(loaded.create(QStringLiteral("Again"), failure()));
    for (const char* sound : {"countdownBeep", "endingHorn", "lapBeep", "startingHorn"}) {
        EXPECT_EQ(column("Again", sound).stringValue(), column("Sounds", sound).stringValue()) << sound;
    }
}

TEST_F(ThemeStorage, DeleteGuardsTheDefaultThemeWithoutForce)
{
    theme t;
    // This name is the default theme: deleting it without force is refused with a fixed message
    // and leaves both the row and the event log untouched. With force it goes and "deleted" fires.
    ASSERT_TRUE(t.create(QStringLiteral("Brenmoor"), failure()));
    ThemeEvents events(t);
    EXPECT_FALSE(t.deleteTheme(QStringLiteral("Brenmoor"), false, failure()));
    EXPECT_EQ(failureTexts(), QStringList{"The default theme can not be deleted"});
    EXPECT_EQ(names(), QStringList{"Brenmoor"});
    EXPECT_TRUE(events.log.isEmpty());

    EXPECT_TRUE(t.deleteTheme(QStringLiteral("Brenmoor"), true, failure()));
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(events.log, QStringList{"deleted Brenmoor"});
}

// A theme name is one name whatever its letter case: delete removes the stored theme the name
// stands for, the default theme in any case is refused, and a name no theme has deletes nothing,
// says nothing and raises nothing.
TEST_F(ThemeStorage, DeleteOfANameWithoutARowSaysNothingAndRaisesNothing)
{
    theme t;
    ASSERT_TRUE(t.create(QStringLiteral("Brenmoor"), failure()));
    ASSERT_TRUE(t.create(QStringLiteral("Case Theme"), failure()));
    ThemeEvents events(t);
    // An unknown name returns false whichever force value is passed.
    for (const bool force : {false, true}) {
        EXPECT_FALSE(t.deleteTheme(QStringLiteral("Nobody"), force, failure())) << force;
    }
    EXPECT_TRUE(failureTexts().isEmpty()) << failureTexts().join('|').toStdString();
    EXPECT_TRUE(events.log.isEmpty()) << events.log.join('|').toStdString();

    // The default theme is refused in any letter case, which gives one failure text per attempt.
    for (const char* name : {"brenmoor", "BRENMOOR"}) {
        EXPECT_FALSE(t.deleteTheme(QString::fromLatin1(name), false, failure())) << name;
    }
    EXPECT_EQ(failureTexts(), QStringList(2, QStringLiteral("The default theme can not be deleted")));

    // The delete is announced under the stored spelling, "Case Theme", not the spelling that was
    // asked for.
    EXPECT_TRUE(t.deleteTheme(QStringLiteral("CASE THEME"), false, failure()));
    EXPECT_EQ(events.log, QStringList{"deleted Case Theme"}) << "announced under its stored name";
    EXPECT_EQ(names(), QStringList{"Brenmoor"});
}

TEST_F(ThemeStorage, ANameInOtherLetterCaseLoadsAndSavesTheStoredTheme)
{
    theme t;
    t.mainScreenText = QColor(1, 1, 1);
    ASSERT_TRUE(t.create(QStringLiteral("Brenmoor"), failure()));
    ASSERT_TRUE(t.create(QStringLiteral("Club"), failure()));
    // storedName maps a name in any letter case to its stored spelling and gives an empty string
    // when nothing matches. "Clubs" shows that a stored prefix does not count as a match.
    EXPECT_EQ(t.storedName(QStringLiteral("cLUB")), QStringLiteral("Club"));
    EXPECT_EQ(t.storedName(QStringLiteral("Clubs")), QString());

    ThemeEvents events(t);
    t.mainScreenText = QColor(2, 2, 2);
    // Saving under another spelling replaces the stored row and keeps its stored spelling, raising
    // deleted and then created under that spelling.
    EXPECT_TRUE(t.save(QStringLiteral("CLUB"), failure()));
    EXPECT_EQ(names(), (QStringList{"Brenmoor", "Club"})) << "no second spelling of a stored name";
    EXPECT_EQ(column("Club", "mainScreenText").stringValue(), "2,2,2");
    EXPECT_EQ(events.log, (QStringList{"deleted Club", "created Club"}));

    theme loaded;
    // set with another spelling loads the row and sets themeName to the stored spelling.
    loaded.set(QStringLiteral("club"));
    EXPECT_EQ(loaded.themeName, "Club");
    EXPECT_EQ(loaded.mainScreenText, QColor(2, 2, 2));
}

// A database from before this rule may hold two names that differ only in letter case: each exact
// name reaches its own row, and another spelling the first of them.
TEST_F(ThemeStorage, TwoNamesStoredInOtherLetterCaseStayReachable)
{
    // The two rows that differ only in case are inserted with raw SQL, without going through
    // create.
    exec(
        QStringLiteral("INSERT INTO theme_table(name, mainScreenText) VALUES ('Brenmoor','9,9,9'), ('Sunset','1,1,1'), "
                       "('sunset','2,2,2');"));
    theme t;

    const struct
    {
        const char* asked;
        const char* loaded;
        QColor colour;
    } cases[] = {{"Sunset", "Sunset", QColor(1, 1, 1)},
                 {"sunset", "sunset", QColor(2, 2, 2)},
                 {"SUNSET", "Sunset", QColor(1, 1, 1)}};

    // An exact spelling reaches its own row, and "SUNSET" reaches "Sunset", the first of the two
    // rows.
    for (const auto& c : cases) {
        t.set(QString::fromLatin1(c.asked));
        EXPECT_EQ(t.themeName, c.loaded) << c.asked;
        EXPECT_EQ(t.mainScreenText, c.colour) << c.asked;
    }

    t.mainScreenText = QColor(3, 3, 3);
    // Saving under the exact spelling "sunset" changes only that row, and deleting it removes only
    // that row.
    EXPECT_TRUE(t.save(QStringLiteral("sunset"), failure()));
    EXPECT_EQ(column("Sunset", "mainScreenText").stringValue(), "1,1,1");
    EXPECT_EQ(column("sunset", "mainScreenText").stringValue(), "3,3,3");

    EXPECT_TRUE(t.deleteTheme(QStringLiteral("sunset"), false, failure()));
    EXPECT_EQ(names(), (QStringList{"Brenmoor", "Sunset"}));
    EXPECT_TRUE(failureTexts().isEmpty()) << failureTexts().join('|').toStdString();
}

TEST_F(ThemeStorage, DeleteThatFailsSaysSoAndRaisesNothing)
{
    // The trigger aborts every delete, so deleteTheme fails with "Error deleting theme", raises
    // nothing, keeps the row and leaves no transaction open.
    exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON theme_table BEGIN SELECT RAISE(ABORT, 'kept'); END;"));
    theme t;
    ASSERT_TRUE(t.create(QStringLiteral("Sunset"), failure()));
    ThemeEvents events(t);
    EXPECT_FALSE(t.deleteTheme(QStringLiteral("Sunset"), false, failure()));
    EXPECT_EQ(failureTexts(), QStringList{"Error deleting theme"});
    EXPECT_TRUE(events.log.isEmpty());
    EXPECT_EQ(names(), QStringList{"Sunset"});
    EXPECT_FALSE(db.db().inTransaction());

    // Saving over the row deletes it first: the same refusal, and the row stays as it was.
    t.raceScreenText = QColor(9, 9, 9);
    // save deletes before it inserts, so the refused delete stops the save: the row keeps the
    // starting raceScreenText of 184,184,184.
    EXPECT_FALSE(t.save(QStringLiteral("Sunset"), failure()));
    EXPECT_EQ(failureTexts(), (QStringList{"Error deleting theme", "Error deleting theme"}));
    EXPECT_TRUE(events.log.isEmpty());
    EXPECT_EQ(column("Sunset", "raceScreenText").stringValue(), "184,184,184");
    EXPECT_FALSE(db.db().inTransaction());
}

TEST_F(ThemeStorage, NamesWithQuotesMatchOnlyTheirOwnRow)
{
    const QString tricky = QStringLiteral("x' OR '1'='1");
    theme t;
    for (const QString& name : {QStringLiteral("Brenmoor"), tricky, QStringLiteral("Other")}) {
        // Each row gets a red value equal to its name's length (8, 12 and 5), so the loaded colour
        // shows which row set() reached. The quotes never widen a match: set, save and delete each
        // reach only the tricky row.
        t.mainScreenText = QColor(name.size(), 0, 0);
        ASSERT_TRUE(t.create(name, failure()));
    }
    theme loaded;
    loaded.set(tricky);
    EXPECT_EQ(loaded.themeName, tricky);
    EXPECT_EQ(loaded.mainScreenText, QColor(tricky.size(), 0, 0));

    t.save(tricky, failure());
    EXPECT_EQ(names().size(), 3);
    t.deleteTheme(tricky, false, failure());
    EXPECT_EQ(names(), (QStringList{"Brenmoor", "Other"}));
}

TEST_F(ThemeStorage, SaveOfANewNameRaisesDeletedThenCreated)
{
    theme t;
    ThemeEvents events(t);
    // A save under a new name still raises "deleted" before "created", even though there was no
    // row to delete.
    EXPECT_TRUE(t.save(QStringLiteral("Fresh"), failure()));
    EXPECT_EQ(events.log, (QStringList{"deleted Fresh", "created Fresh"}));
    EXPECT_EQ(names(), QStringList{"Fresh"});
}

TEST_F(ThemeStorage, SaveReplacesTheDefaultTheme)
{
    theme t;
    ASSERT_TRUE(t.create(QStringLiteral("Other"), failure()));
    ASSERT_TRUE(t.create(QStringLiteral("Brenmoor"), failure()));
    t.raceScreenText = QColor(9, 9, 9);
    // save replaces the default row even though deleteTheme without force refuses it, and the new
    // row lists after "Other".
    EXPECT_TRUE(t.save(QStringLiteral("Brenmoor"), failure()));
    EXPECT_EQ(names(), (QStringList{"Other", "Brenmoor"}));
    EXPECT_EQ(column("Brenmoor", "raceScreenText").stringValue(), "9,9,9");
    EXPECT_TRUE(failureTexts().isEmpty());
}

TEST_F(ThemeStorage, SaveWhoseInsertFailsKeepsTheOldRow)
{
    theme t;
    ASSERT_TRUE(t.create(QStringLiteral("Brenmoor"), failure()));
    // The trigger refuses only inserts with raceScreenText '9,9,9', so the first create goes
    // through and only the save's insert fails. The failure text ends with the trigger's message,
    // and the row deleted first is back unchanged, so the delete and insert stand or fall
    // together.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON theme_table WHEN NEW.raceScreenText = '9,9,9' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    ThemeEvents events(t);
    t.raceScreenText = QColor(9, 9, 9);
    EXPECT_FALSE(t.save(QStringLiteral("Brenmoor"), failure()));
    EXPECT_EQ(failureTexts(), QStringList{"Error inserting theme, refused"});
    EXPECT_TRUE(events.log.isEmpty());
    EXPECT_EQ(names(), QStringList{"Brenmoor"});
    EXPECT_EQ(column("Brenmoor", "raceScreenText").stringValue(), "184,184,184");
    EXPECT_FALSE(db.db().inTransaction());
}

TEST_F(ThemeStorage, ListThemesAndNewBlank)
{
    theme t;
    EXPECT_TRUE(t.listThemes().isEmpty());
    ThemeEvents events(t);
    // newBlank stores a row holding only the name, so its other columns are NULL. With an empty
    // name it stores nothing and raises nothing.
    t.newBlank(QStringLiteral("Blank"), failure());
    t.newBlank(QString(), failure());
    ASSERT_TRUE(t.create(QStringLiteral("Full"), failure()));
    EXPECT_EQ(t.listThemes(), (QStringList{"Blank", "Full"}));
    EXPECT_EQ(events.log, (QStringList{"created Blank", "created Full"}));
    EXPECT_TRUE(column("Blank", "mainScreenText").isNull());
    EXPECT_TRUE(column("Blank", "version").isNull());

    // A second newBlank of a stored name fails with the insert error and raises no further event.
    t.newBlank(QStringLiteral("Blank"), failure());
    ASSERT_EQ(failureTexts().size(), 1);
    EXPECT_TRUE(failureTexts()[0].startsWith("Error inserting theme, "));
    EXPECT_EQ(events.log.size(), 2);
}

TEST_F(ThemeStorage, ListThemesOfAMissingTableIsEmpty)
{
    // When the table is missing, listThemes returns an empty list rather than a failure.
    exec(QStringLiteral("DROP TABLE theme_table;"));
    theme t;
    EXPECT_TRUE(t.listThemes().isEmpty());
}

// ---- loading -----------------------------------------------------------------------------

class ThemeLoading : public ThemeStorage
{
protected:
    void SetUp() override
    {
        // Every loading test starts with two rows. The default theme has a background picture, a
        // lap beep, topicOffsetX 7 and version 1. "Sunset" has a different mainScreenText and the
        // three button pictures, which give it version 2.
        ThemeStorage::SetUp();
        theme stored;
        stored.mainScreenText = QColor(10, 20, 30);
        stored.backgroundImage = makePicture(64, 48);
        stored.S_lapBeep = QString::fromLatin1(makeWav().toBase64());
        stored.topicOffsetX = 7;
        ASSERT_TRUE(stored.create(QStringLiteral("Brenmoor"), failure()));
        stored.mainScreenText = QColor(200, 100, 50);
        stored.topic_Button = makePicture(24, 3);
        stored.navigation_Button = makePicture(12, 3);
        stored.navigation_MouseOver = makePicture(12, 3);
        ASSERT_TRUE(stored.create(QStringLiteral("Sunset"), failure()));
    }
};

TEST_F(ThemeLoading, LoadsTheNamedRowAndRaisesChangedOnce)
{
    theme t;
    ThemeEvents events(t);
    // set loads every column of the named row and raises "changed" exactly once.
    t.set(QStringLiteral("Sunset"));
    EXPECT_EQ(events.log, QStringList{"changed"});
    EXPECT_EQ(t.themeName, "Sunset");
    EXPECT_EQ(t.mainScreenText, QColor(200, 100, 50));
    EXPECT_EQ(t.version, 2);
    EXPECT_EQ(t.topicOffsetX, 7);
    EXPECT_EQ(t.backgroundImage.size(), QSize(64, 48));
    ASSERT_TRUE(t.lapBeep);
    EXPECT_EQ(*t.lapBeep, makeWav());
    EXPECT_FALSE(t.S_lapBeep.isEmpty());
    // An empty sound column leaves both the Sound and its S_ text empty.
    EXPECT_FALSE(t.countdownBeep);
    EXPECT_TRUE(t.S_countdownBeep.isEmpty());
    EXPECT_TRUE(failureTexts().isEmpty());
}

TEST_F(ThemeLoading, FallsBackToTheDefaultTheme)
{
    // An empty name, an unknown name and a name that only starts with a stored one all load the
    // default theme.
    for (const QString& asked : {QString(), QStringLiteral("Nowhere"), QStringLiteral("Sunset Strip")}) {
        theme t;
        ThemeEvents events(t);
        t.set(asked);
        EXPECT_EQ(t.themeName, "Brenmoor") << asked.toStdString();
        EXPECT_EQ(t.mainScreenText, QColor(10, 20, 30));
        EXPECT_EQ(events.log, QStringList{"changed"});
    }
    EXPECT_TRUE(failureTexts().isEmpty());
}

TEST_F(ThemeLoading, WithoutTheDefaultRowNothingChanges)
{
    // With no default row, an unknown name changes no field and raises nothing, and with no table
    // at all neither does a known one.
    exec(QStringLiteral("DELETE FROM theme_table WHERE name = 'Brenmoor';"));
    theme t;
    t.themeName = QStringLiteral("Earlier");
    ThemeEvents events(t);
    t.set(QStringLiteral("Nowhere"));
    EXPECT_EQ(t.themeName, "Earlier");
    EXPECT_EQ(t.mainScreenText, QColor(181, 181, 181));
    EXPECT_TRUE(events.log.isEmpty());

    exec(QStringLiteral("DROP TABLE theme_table;"));
    t.set(QStringLiteral("Sunset"));
    EXPECT_TRUE(events.log.isEmpty());
    EXPECT_TRUE(failureTexts().isEmpty());
}

TEST_F(ThemeLoading, EmptyColumnsLeaveTheirFields)
{
    theme t;
    t.set(QStringLiteral("Sunset"));
    // cacheKey identifies the image data. The same key after loading the default theme shows its
    // empty picture columns left the field holding Sunset's picture instead of clearing it.
    const qint64 sharedPicture = t.topic_Button.cacheKey();
    // Brenmoor has no shared pictures (stored as the empty text) and version 1.
    t.set(QStringLiteral("Brenmoor"));
    EXPECT_EQ(t.topic_Button.cacheKey(), sharedPicture);
    EXPECT_EQ(t.version, 1);
    EXPECT_EQ(t.mainScreenText, QColor(10, 20, 30));

    // A row that holds only its name changes the name and the scale flag alone.
    t.scaleBackground = true;
    // The blank row's columns are NULL, so set changes only the name and sets the scale flag to
    // false; version, colours, offsets, pictures and sounds keep the values they had.
    t.newBlank(QStringLiteral("Blank"), failure());
    t.set(QStringLiteral("Blank"));
    EXPECT_EQ(t.themeName, "Blank");
    EXPECT_FALSE(t.scaleBackground);
    EXPECT_EQ(t.version, 1);
    EXPECT_EQ(t.mainScreenText, QColor(10, 20, 30));
    EXPECT_EQ(t.topicOffsetX, 7);
    EXPECT_EQ(t.backgroundImage.size(), QSize(64, 48));
    EXPECT_TRUE(t.lapBeep);
}

TEST_F(ThemeLoading, UnreadablePicturesAndSoundsClearTheirField)
{
    // junk is base64 of bytes that are neither a picture nor a sound. Loading it clears the sound
    // and the picture, while S_countdownBeep still keeps the stored text.
    const QString junk = QString::fromLatin1(QByteArray("junk").toBase64());
    exec(QStringLiteral("UPDATE theme_table SET countdownBeep = ?, backgroundImage = ? WHERE name = 'Sunset';"),
         {junk, junk});
    theme t;
    t.set(QStringLiteral("Brenmoor"));
    // Giving the field a sound first makes the clearing visible, and lapBeep, which holds readable
    // text, stays set.
    t.countdownBeep = GM_MakeSound(makeWav());
    t.set(QStringLiteral("Sunset"));
    EXPECT_EQ(t.S_countdownBeep, junk);
    EXPECT_FALSE(t.countdownBeep);
    EXPECT_TRUE(t.backgroundImage.isNull());
    EXPECT_TRUE(t.lapBeep);
    EXPECT_EQ(t.mainScreenText, QColor(200, 100, 50));
}

TEST_F(ThemeLoading, ScaleFlagFromStoredText)
{
    // Rows written by older programs may hold the flag as text.
    exec(QStringLiteral("UPDATE theme_table SET scaleBackground = 'True' WHERE name = 'Sunset';"));
    theme t;
    t.set(QStringLiteral("Sunset"));
    EXPECT_TRUE(t.scaleBackground);
}

// ---- before the schema adds its last twelve columns --------------------------------------

class ThemeOnEarlyTable : public ThemeFixture
{
protected:
    void SetUp() override
    {
        // The table starts without its last twelve columns; addLaterColumns adds them later in the
        // test.
        createThemeTable(false);
    }
};

TEST_F(ThemeOnEarlyTable, CreateSaveAndSetUseTheColumnsThatExist)
{
    theme t;
    t.mainLogo = makePicture(10, 10);
    t.topic_Button = makePicture(24, 3);
    t.topicText = QColor(1, 1, 1);
    // create and save write only the columns that exist, so nothing fails even though topic_Button
    // and topicText have nowhere to go.
    ASSERT_TRUE(t.create(QStringLiteral("default"), failure()));
    t.mainScreenText = QColor(5, 6, 7);
    t.save(QStringLiteral("default"), failure());
    EXPECT_TRUE(failureTexts().isEmpty()) << failureTexts().join('|').toStdString();
    EXPECT_EQ(names(), QStringList{"default"});

    theme loaded;
    loaded.set(QStringLiteral("default"));
    EXPECT_EQ(loaded.themeName, "default");
    EXPECT_EQ(loaded.mainScreenText, QColor(5, 6, 7));
    EXPECT_EQ(loaded.mainLogo.size(), QSize(10, 10));
    // With no columns for version, topicText and topic_Button, the loaded theme keeps their
    // starting values.
    EXPECT_EQ(loaded.version, 0);
    EXPECT_EQ(loaded.topicText, QColor(0, 0, 0));
    EXPECT_TRUE(loaded.topic_Button.isNull());

    // After the later step the same theme stores everything.
    addLaterColumns();
    // Once the columns exist, save writes them. The version is 1 because topic_Button alone is not
    // the set of three pictures that version 2 needs.
    t.save(QStringLiteral("default"), failure());
    EXPECT_EQ(column("default", "topicText").stringValue(), "1,1,1");
    EXPECT_EQ(column("default", "version").integerValue(), 1);
}

} // namespace
