/*
 * Tests the Preferences store kept in preferences_table: the defaults of named keys and slot
 * colours, which reads are cached, how typed reads decode and typed writes encode text, and how
 * writes behave with an empty key, a dropped table or a refused row. It also checks the fields
 * that create() fills from stored settings, the lap time format, the club logo and the club name
 * replaced under another language. Rows are set up with store before create() and checked with
 * stored, rowCount or SQL run on database.db().
 */
#include <QImage>

#include "PreferencesFixture.h"
#include "core/Globals.h"

namespace {

// Pairs a key with the text that readS or speechText is expected to give for it.
struct KeyDefault
{
    const char* key;
    const char* value;
};

// Every named key with its default, as a fresh installation reads them.
const KeyDefault kNamedDefaults[] = {
    {"preferenceVersion", "0"},
    {"clubName", "Your Club Name"},
    {"windowTop", "0"},
    {"windowLeft", "0"},
    {"windowHeight", "746"},
    {"windowWidth", "1024"},
    {"windowMaximize", "TRUE"},
    {"raceType", "Lap"},
    {"rankMethod", "Total Laps"},
    {"numLaps", "5"},
    {"timeLimit", "2"},
    {"minLapTime", "4.1"},
    {"countDownTime", "10"},
    {"endCountDownTime", "0"},
    {"timeOut", "15"},
    {"roundType", "Practice"},
    {"raceProfile", "none"},
    {"lapIndication", "Beep"},
    {"rankchangeannouncement", "Lead Change"},
    {"bestlapannouncement", "Personal"},
    {"countdowntype", "Standard"},
    {"endinghorn", "FALSE"},
    {"autoNameEvent", "TRUE"},
    {"useAudio", "TRUE"},
    {"rankAnnounce", "FALSE"},
    {"staggeredStart", "FALSE"},
    {"disableLiveGraphing", "FALSE"},
    {"checkForUpdates", "TRUE"},
    {"rankAnnInterval", "4"},
    {"hardwareType", "CoreSpeedway"},
    {"comPort", "none"},
    {"secondaryComPort", "none"},
    {"relayPort", "none"},
    {"clubLogo", "exampleLogo.jpg"},
    {"maxRacers", "50"},
    {"rowSpacing", "13"},
    {"closePrompt", "When Racing"},
    {"languageFile", "language.xml"},
    {"themeName", "Brenmoor"},
    {"emailPort", "25"},
    {"emailRaceReports", "0"},
    {"emailRecipients", "0"},
    {"lapTimeSetting", "0"},
    {"editRacersChassis", "*"},
    {"editRacersClass", "*"},
    {"editRacersCrystal", "*"},
    {"editRacersEmail", "*"},
    {"editRacersMake", "*"},
    {"editRacersModel", "*"},
    {"editRacersMotor", "*"},
    {"editRacersScale", "*"},
    {"emailEncrypt", "FALSE"},
    {"rankAnnoucements", "FALSE"},
    {"maxRankAnnounced", "8"},
};

// The 39 default spoken phrases, the same count that speechText is expected to have when no file
// sets more.
const KeyDefault kPhraseDefaults[] = {
    {"language_name", "American English"},
    {"seconds", "seconds"},
    {"hours", "hours"},
    {"hour", "hour"},
    {"minutes", "minutes"},
    {"countdownone", "one"},
    {"countdowntwo", "two"},
    {"countdownthree", "three"},
    {"countdownfour", "four"},
    {"countdownfive", "five"},
    {"bestlap", "'s best lap"},
    {"fastestlap", "fastest lap by"},
    {"takesthelead", "takes the lead"},
    {"timelimitreached", "Time limit reached, complete your final lap"},
    {"laplimitreached", "Lap limit reached, complete your final lap"},
    {"finished", "finished"},
    {"racecomplete", "Race complete"},
    {"secondsremaining", "seconds remaining"},
    {"minuteremaining", "one minute remaining"},
    {"minutesremaining", "minutes remaining"},
    {"hourremaining", "1 hour remaining"},
    {"hourandremaining", "1 hour and"},
    {"hoursremaining", "hours remaining"},
    {"hoursandremaining", "hours and"},
    {"in", "in"},
    {"currentlyin", "currently in"},
    {"with", "with"},
    {"laps", "laps"},
    {"followedby", "followed by"},
    {"timedout", "timed out"},
    {"preparetorace", "Prepare to Race"},
    {"onpacefor", "on pace for"},
    {"lapsremaining", "laps remaining"},
    {"lastlap", "last lap"},
    {"takes", "takes"},
    {"first", "1st"},
    {"second", "2nd"},
    {"third", "3rd"},
    {"place", "place"},
};

using PreferencesStore = PreferencesFixture;

} // namespace

TEST_F(PreferencesStore, FreshStoreReadsEveryKeyAsItsDefaultWithoutWritingRows)
{
    // No rows are stored, so every read below falls back to a default.
    Preferences& p = create();
    for (const KeyDefault& entry : kNamedDefaults) {
        EXPECT_EQ(p.readS(QLatin1String(entry.key)), QLatin1String(entry.value)) << entry.key;
    }
    // Colours of slots 0 to 7; slots 8 to 49 use grey 184,184,184.
    const QColor named[] = {{121, 255, 195},
                            {252, 0, 255},
                            {0, 255, 255},
                            {255, 6, 0},
                            {255, 127, 0},
                            {35, 255, 0},
                            {132, 133, 22},
                            {0, 0, 255}};
    // Covers slotColors0 to slotColors49; slotColors50 is checked below as a key with no default.
    for (int slot = 0; slot < 50; ++slot) {
        const QColor expected = slot < 8 ? named[slot] : QColor(184, 184, 184);
        EXPECT_EQ(p.readC(QStringLiteral("slotColors%1").arg(slot)), expected) << slot;
    }
    // Keys without a default.
    for (const char* key : {"emailServer",
                            "emailFrom",
                            "emailUsername",
                            "emailPassword",
                            "emailAdmins",
                            "editRacersColor",
                            "slotColors50"}) {
        EXPECT_EQ(p.readS(QLatin1String(key)), QString()) << key;
    }
    EXPECT_TRUE(p.readB(QStringLiteral("useAudio")));
    EXPECT_EQ(p.readI(QStringLiteral("rowSpacing")), 13);
    // 4.1 has no exact double, so the comparison allows rounding.
    EXPECT_DOUBLE_EQ(p.readD(QStringLiteral("minLapTime")), 4.1);
    // Only the migration counter is written by a start; defaults never become rows by themselves.
    const auto rows = database.db().sqlSelect(QStringLiteral("SELECT name FROM preferences_table;"));
    ASSERT_TRUE(rows);
    // Exactly one row exists, the version counter.
    ASSERT_EQ(rows->recordCount(), 1);
    EXPECT_EQ(rows->field(QStringLiteral("name")).stringValue(), QStringLiteral("version"));
}

TEST_F(PreferencesStore, DefaultsFillSpeechAndCrystalLists)
{
    // A crystal file whose root has no children is read without failure, so nothing follows the
    // empty first entry.
    folder.writeFile(QStringLiteral("crystals.xml"), "<c/>");
    Preferences& p = create();
    EXPECT_EQ(p.speechText.size(), 39);
    for (const KeyDefault& entry : kPhraseDefaults) {
        EXPECT_EQ(p.speechText.value(QLatin1String(entry.key)), QLatin1String(entry.value)) << entry.key;
    }
    EXPECT_EQ(p.crystals, QStringList{QString()});
}

TEST_F(PreferencesStore, StoredEmptyValueCountsAsAbsent)
{
    // Empty stored text reads as if there were no row at all.
    store(QStringLiteral("numLaps"), QString(""));
    store(QStringLiteral("emailServer"), QString(""));
    Preferences& p = create();
    // numLaps falls back to its default of 5.
    EXPECT_EQ(p.readI(QStringLiteral("numLaps")), 5);
    EXPECT_EQ(p.readS(QStringLiteral("emailServer")), QString());

    p.write(QStringLiteral("raceType"), QStringLiteral("Timed"));
    p.write(QStringLiteral("raceType"), QString(""));
    // Writing an empty value brings back the default, Lap, rather than keeping Timed.
    EXPECT_EQ(p.readS(QStringLiteral("raceType")), QStringLiteral("Lap"));
}

TEST_F(PreferencesStore, ReadsAreCachedOnlyForKeysWithAValue)
{
    Preferences& p = create();
    EXPECT_EQ(p.readS(QStringLiteral("clubName")), QStringLiteral("Your Club Name"));
    // After a readS, the returned value sits in cache under its key.
    EXPECT_EQ(p.cache.value(QStringLiteral("clubName")), QStringLiteral("Your Club Name"));
    // emailServer gave a null string, so it is not put in the cache.
    EXPECT_EQ(p.readS(QStringLiteral("emailServer")), QString());

    // Rows written behind the store's back: a cached key keeps its value, an uncached one is
    // looked up again.
    store(QStringLiteral("clubName"), QStringLiteral("Later"));
    store(QStringLiteral("emailServer"), QStringLiteral("smtp.example.org"));
    // The cached text wins over the row written later.
    EXPECT_EQ(p.readS(QStringLiteral("clubName")), QStringLiteral("Your Club Name"));
    // The uncached key is looked up again and finds the new row.
    EXPECT_EQ(p.readS(QStringLiteral("emailServer")), QStringLiteral("smtp.example.org"));
}

TEST_F(PreferencesStore, TypedReadsDecodeStoredText)
{
    struct Case
    {
        const char* text;
        bool asBool;
        double asDouble;
        int asInt;
    };

    // readB is true only for true in any letter case, so 1 and yes read as false. readI drops the
    // fraction (12.9 gives 12), 1e12 gives 2147483647, the largest int, and non-numeric text gives
    // 0.
    const Case cases[] = {
        {"TRUE", true, 0, 0},
        {"true", true, 0, 0},
        {"True", true, 0, 0},
        {"FALSE", false, 0, 0},
        {"1", false, 1, 1},
        {"yes", false, 0, 0},
        {"", false, 0, 0},
        {"4.1", false, 4.1, 4},
        {"12.9", false, 12.9, 12},
        {"13", false, 13, 13},
        {"-1", false, -1, -1},
        {"abc", false, 0, 0},
        {"1e12", false, 1e12, 2147483647},
    };
    Preferences& p = create();
    int n = 0;
    for (const Case& c : cases) {
        // A fresh key for each case, typed0, typed1 and so on, so no cache entry from an earlier
        // case is read.
        const QString key = QStringLiteral("typed%1").arg(n++);
        p.write(key, QString::fromLatin1(c.text));
        EXPECT_EQ(p.readB(key), c.asBool) << c.text;
        EXPECT_DOUBLE_EQ(p.readD(key), c.asDouble) << c.text;
        EXPECT_EQ(p.readI(key), c.asInt) << c.text;
    }

    p.write(QStringLiteral("colour"), QStringLiteral("255,0,0"));
    EXPECT_EQ(p.readC(QStringLiteral("colour")), QColor(255, 0, 0));
    // A key with no row reads as the same grey used for slots past 7.
    EXPECT_EQ(p.readC(QStringLiteral("noColour")), QColor(184, 184, 184));
}

TEST_F(PreferencesStore, TypedWritesStoreTheirEncodingAndCommit)
{
    Preferences& p = create();
    p.write(QStringLiteral("b"), true);
    p.write(QStringLiteral("c"), QColor(184, 184, 184));
    p.write(QStringLiteral("i"), 13);
    p.write(QStringLiteral("whole"), 4.0);
    p.write(QStringLiteral("fraction"), 4.1);
    p.write(QStringLiteral("big"), 1234.567);
    p.write(QStringLiteral("million"), 1e6);
    // Each write commits at once, so no transaction is left open.
    EXPECT_FALSE(database.db().inTransaction());
    EXPECT_EQ(stored(QStringLiteral("b")), QStringLiteral("TRUE"));
    EXPECT_EQ(stored(QStringLiteral("c")), QStringLiteral("184,184,184"));
    EXPECT_EQ(stored(QStringLiteral("i")), QStringLiteral("13"));
    // Doubles are stored without trailing zeros or an exponent, so 4.0 becomes 4 and 1e6 becomes
    // 1000000.
    EXPECT_EQ(stored(QStringLiteral("whole")), QStringLiteral("4"));
    EXPECT_EQ(stored(QStringLiteral("fraction")), QStringLiteral("4.1"));
    EXPECT_EQ(stored(QStringLiteral("big")), QStringLiteral("1234.567"));
    EXPECT_EQ(stored(QStringLiteral("million")), QStringLiteral("1000000"));
}

TEST_F(PreferencesStore, OneRowPerKeyAndAnyTextRoundTrips)
{
    // Quotes, a comma, a semicolon, a newline and SQL-like text must all come back unchanged.
    const QString awkward = QStringLiteral("O'Brien's \"club\", one;\nline two ' OR '1'='1");
    Preferences& p = create();
    p.write(QStringLiteral("clubName"), QStringLiteral("First"));
    p.write(QStringLiteral("clubName"), awkward);
    // Writing the same key twice leaves one row.
    EXPECT_EQ(rowCount(QStringLiteral("clubName")), 1);
    EXPECT_EQ(stored(QStringLiteral("clubName")), awkward);

    // A new object reads the row, not a cache.
    EXPECT_EQ(create().readS(QStringLiteral("clubName")), awkward);
}

TEST_F(PreferencesStore, WriteWithEmptyKeyChangesAndCommitsNothing)
{
    Preferences& p = create();
    // This raw INSERT leaves a transaction pending.
    database.db().sqlExecute(QStringLiteral("INSERT INTO preferences_table (name, value) VALUES ('pending', 'x');"));
    ASSERT_TRUE(database.db().inTransaction());
    const auto cacheBefore = p.cache;
    p.write(QString(), QStringLiteral("value"));
    // The empty-key write neither commits the pending row nor changes the cache.
    EXPECT_TRUE(database.db().inTransaction());
    EXPECT_EQ(p.cache, cacheBefore);
    // Discards the pending row so it cannot affect later tests.
    database.db().rollback();
}

TEST_F(PreferencesStore, FailedWriteStillReadsBackInTheSameRun)
{
    Preferences& p = create();
    // The table is dropped and the drop committed, so the next write cannot reach any row.
    database.db().sqlExecute(QStringLiteral("DROP TABLE preferences_table;"));
    database.db().commit();
    p.write(QStringLiteral("clubName"), QStringLiteral("Kept In Memory"));
    // readS still returns the value written in this run.
    EXPECT_EQ(p.readS(QStringLiteral("clubName")), QStringLiteral("Kept In Memory"));
    EXPECT_FALSE(database.db().inTransaction());
}

TEST_F(PreferencesStore, RefusedWriteIsRolledBackAndStillReadsBackInTheSameRun)
{
    store(QStringLiteral("clubName"), QStringLiteral("Old"));
    Preferences& p = create();
    // One trigger per event, so the refusal holds whether the write inserts or updates.
    for (const char* event : {"INSERT", "UPDATE"}) {
        database.db().sqlExecute(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON preferences_table "
                                                "WHEN NEW.value = 'Refused' BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                     .arg(QLatin1String(event)));
    }
    database.db().commit();
    p.write(QStringLiteral("clubName"), QStringLiteral("Refused"));
    p.write(QStringLiteral("newKey"), QStringLiteral("Refused"));
    // The refused write is rolled back and leaves no open transaction.
    EXPECT_FALSE(database.db().inTransaction());
    EXPECT_EQ(stored(QStringLiteral("clubName")), QStringLiteral("Old"));
    EXPECT_EQ(rowCount(QStringLiteral("newKey")), 0);
    // In this run the object still reads the refused value it was given.
    EXPECT_EQ(p.readS(QStringLiteral("clubName")), QStringLiteral("Refused"));
}

TEST_F(PreferencesStore, StoredMaxRacersDoesNotChangeTheSlotCount)
{
    store(QStringLiteral("maxRacers"), QStringLiteral("20"));
    // The maxRacers field stays at 50 whatever the stored row says.
    EXPECT_EQ(create().maxRacers, 50);
}

using ReadPreferences = PreferencesFixture;

TEST_F(ReadPreferences, CopiesSettingsIntoFields)
{
    store(QStringLiteral("hardwareType"), QStringLiteral("LapZ"));
    store(QStringLiteral("rankAnnInterval"), QStringLiteral("7"));
    // A lowercase true still sets the bool field.
    store(QStringLiteral("rankAnnoucements"), QStringLiteral("true"));
    store(QStringLiteral("relayPort"), QStringLiteral("/dev/ttyUSB3"));
    store(QStringLiteral("useAudio"), QStringLiteral("FALSE"));
    // A negative rowSpacing is copied into the field as it is.
    store(QStringLiteral("rowSpacing"), QStringLiteral("-4"));
    store(QStringLiteral("slotColors3"), QStringLiteral("1,2,3"));
    Preferences& p = create();
    EXPECT_EQ(p.hardwareType, QStringLiteral("LapZ"));
    EXPECT_EQ(p.rankAnnInterval, 7);
    EXPECT_TRUE(p.rankAnnoucements);
    EXPECT_EQ(p.relayPort, QStringLiteral("/dev/ttyUSB3"));
    EXPECT_FALSE(p.useAudio);
    EXPECT_EQ(p.rowSpacing, -4);
    EXPECT_EQ(p.slotColors.size(), 50);
    EXPECT_EQ(p.slotColors[0], QColor(121, 255, 195));
    // Slot 3 takes its stored colour, and the other slots keep their defaults.
    EXPECT_EQ(p.slotColors[3], QColor(1, 2, 3));
    EXPECT_EQ(p.slotColors[7], QColor(0, 0, 255));
    EXPECT_EQ(p.slotColors[49], QColor(184, 184, 184));
}

TEST_F(ReadPreferences, LapTimeFormatFollowsAccuracyAndLapCounter)
{
    struct Case
    {
        const char* setting;
        const char* hardware;
        const char* format;
    };

    // With setting 0 the format follows the hardware: lapz, I-Lap and dcd timer give three
    // decimals, while Keyboard and AMB20 give two. Setting 1 with LapZ gives two, setting 2 gives
    // three even with Keyboard, and setting 3 with LapZ gives two. An empty setting with Brenmoor
    // Dio gives three.
    const Case cases[] = {
        {"0", "lapz", "0.000"},
        {"0", "I-Lap", "0.000"},
        {"0", "dcd timer", "0.000"},
        {"0", "Keyboard", "0.00"},
        {"0", "AMB20", "0.00"},
        {"1", "LapZ", "0.00"},
        {"2", "Keyboard", "0.000"},
        {"3", "LapZ", "0.00"},
        {"", "Brenmoor Dio", "0.000"},
    };
    for (const Case& c : cases) {
        // Both rows are overwritten before each fresh create(), so each case sees only its own
        // values.
        store(QStringLiteral("lapTimeSetting"), QString::fromLatin1(c.setting));
        store(QStringLiteral("hardwareType"), QString::fromLatin1(c.hardware));
        EXPECT_EQ(create().lapTimeFormat, QLatin1String(c.format)) << c.setting << " " << c.hardware;
    }
}

TEST_F(ReadPreferences, ClubLogoIsLoadedFromTheClubLogoFolder)
{
    QImage logo(8, 6, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QDir().mkpath(folder.filePath(QStringLiteral("club_logo")));
    // The image is saved under the default clubLogo name, so the default row finds it without any
    // store.
    ASSERT_TRUE(logo.save(folder.filePath(QStringLiteral("club_logo/exampleLogo.jpg"))));
    Preferences& p = create();
    EXPECT_EQ(p.clubLogoPath, QStringLiteral("exampleLogo.jpg"));
    EXPECT_EQ(p.clubLogo.size(), QSize(8, 6));
    EXPECT_TRUE(notifier.notices.isEmpty());

    // A logo name with no file leaves clubLogo null and gives the single logo notice.
    store(QStringLiteral("clubLogo"), QStringLiteral("missing.png"));
    Preferences& again = create();
    EXPECT_EQ(again.clubLogoPath, QStringLiteral("missing.png"));
    EXPECT_TRUE(again.clubLogo.isNull());
    EXPECT_EQ(notifier.notices, QStringList{QStringLiteral("Could not locate the club logo image")});
}

TEST_F(ReadPreferences, EnglishClubNameIsReplacedUnderAnotherLanguage)
{
    struct Case
    {
        const char* language;
        const char* storedName;  // nullptr: no row
        const char* expectedRow; // nullptr: still no row
    };

    // Under another language, a club name equal to the English default in any letter case is
    // replaced by the t_yourclubname text and written back. Other names stay. With no row, reads
    // already give the translation and no row is written. English (UK) and english keep the
    // English name.
    const Case cases[] = {
        {"Deutsch", "Your Club Name", "Ihr Vereinsname"},
        {"Deutsch", "YOUR CLUB NAME", "Ihr Vereinsname"},
        {"Deutsch", "Racing Friends", "Racing Friends"},
        {"Deutsch", nullptr, nullptr}, // the default is the translation already
        {"English (UK)", "Your Club Name", "Your Club Name"},
        {"english", "Your Club Name", "Your Club Name"},
    };
    for (const Case& c : cases) {
        // Empties the table so rows from the previous case, including version, cannot carry over.
        database.db().sqlExecute(QStringLiteral("DELETE FROM preferences_table;"));
        database.db().commit();
        if (c.storedName) {
            store(QStringLiteral("clubName"), QString::fromLatin1(c.storedName));
        }
        // Supplies this case's language name and the club name translation that the expected
        // values rely on.
        FakeTranslation translation({{QStringLiteral("language"), QString::fromLatin1(c.language)},
                                     {QStringLiteral("t_yourclubname"), QStringLiteral("Ihr Vereinsname")}});
        Preferences& p = create();
        if (c.expectedRow) {
            EXPECT_EQ(stored(QStringLiteral("clubName")), QLatin1String(c.expectedRow)) << c.language;
        } else {
            EXPECT_EQ(rowCount(QStringLiteral("clubName")), 0) << c.language;
            EXPECT_EQ(p.readS(QStringLiteral("clubName")), QStringLiteral("Ihr Vereinsname"));
        }
    }
}
