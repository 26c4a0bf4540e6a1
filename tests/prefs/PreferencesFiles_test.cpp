/*
 * Tests how a Preferences object built by create() imports the old preferences.xml and reads the
 * crystal, race parts and language files from the test folder. Each test first writes files with
 * folder.writeFile or rows with store, then calls create(). It then checks rows through stored and
 * rowCount, the lists and speechText on the object, and the notices the notifier collected. The
 * tests expect the version row to be 2 after a start that reads preferences.xml or finds none.
 * They expect no version row after a broken file, which is what lets a later start try that file
 * again.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "PreferencesFixture.h"
#include "prefs/SettingRules.h"

namespace {

// Expected notice for a crystals.xml that cannot be read. Tests compare whole notice lists with
// it, so the text must match exactly.
const QString kCrystalMessage =
    QStringLiteral("Exception error occured while reading the crystal file, using default values instead");
// Expected notice for a raceparts.xml that cannot be read or is missing.
const QString kPartsMessage =
    QStringLiteral("Exception error occured while reading the race parts file, using default values instead");
// Expected notice for a language file that exists but cannot be read.
const QString kLanguageMessage =
    QStringLiteral("Exception error occured while reading the language file, using default speech values instead");
// Expected notice for a preferences.xml that is not well-formed.
const QString kPreferencesMessage =
    QStringLiteral("Exception error occured while reading the preferences file, using default values instead");

/// Notices other than the club logo's, which a test folder without a logo always shows.
QStringList fileNotices(const RecordingNotifier& notifier)
{
    // Works on a copy so the notifier's own list is left whole for tests that check it directly.
    QStringList notices = notifier.notices;
    // removeAll drops every logo notice, not only the first, so the remaining list holds only file
    // notices.
    notices.removeAll(QStringLiteral("Could not locate the club logo image"));
    return notices;
}

} // namespace

using LegacyMigration = PreferencesFixture;

// Shows that the import keeps element names exactly as written, including a case variant of a
// known key and a name that is no key at all. It also shows that version is set by the migration
// rather than copied, and that an empty element writes no row.
TEST_F(LegacyMigration, CopiesEverySettingOnceAndDecodesThePassword)
{
    folder.writeFile(QStringLiteral("preferences.xml"),
                     "<?xml version=\"1.0\"?>\n<prefs>\n"
                     "  <clubName>Hill Top Racers</clubName>\n"
                     "  <emailPassword>c2VjcmV0IHBhc3M=</emailPassword>\n"
                     "  <ClubName>spelled apart</ClubName>\n"
                     "  <notAKey>kept anyway</notAKey>\n"
                     "  <version>7</version>\n"
                     "  <raceType></raceType>\n"
                     "</prefs>\n");
    Preferences& p = create();
    EXPECT_EQ(stored(QStringLiteral("clubName")), QStringLiteral("Hill Top Racers"));
    // The stored password is the decoded form of the element's text, not the text from the file.
    EXPECT_EQ(stored(QStringLiteral("emailPassword")), QStringLiteral("secret pass"));
    EXPECT_EQ(stored(QStringLiteral("ClubName")), QStringLiteral("spelled apart"));
    EXPECT_EQ(stored(QStringLiteral("notAKey")), QStringLiteral("kept anyway"));
    // The file's version of 7 is not kept; the migration writes its own counter of 2.
    EXPECT_EQ(stored(QStringLiteral("version")), QStringLiteral("2"));
    // The empty raceType element writes no row, so reads of that key still fall back to its
    // default.
    EXPECT_EQ(rowCount(QStringLiteral("raceType")), 0);
    EXPECT_EQ(rowCount(QStringLiteral("themeName")), 0);
    // themeName has no row, yet readS still gives the default Brenmoor.
    EXPECT_EQ(p.readS(QStringLiteral("themeName")), QStringLiteral("Brenmoor"));
    EXPECT_TRUE(fileNotices(notifier).isEmpty());

    // Done once: a changed file and a changed store are left alone at the next start.
    folder.writeFile(QStringLiteral("preferences.xml"), "<prefs><clubName>Other</clubName></prefs>");
    // An encoded-looking password placed in the store after the import must survive the next
    // start, so decoding does not run again once version is 2.
    store(QStringLiteral("emailPassword"), QStringLiteral("c2VjcmV0"));
    create();
    // clubName keeps the imported value, so the rewritten file is not read a second time.
    EXPECT_EQ(stored(QStringLiteral("clubName")), QStringLiteral("Hill Top Racers"));
    EXPECT_EQ(stored(QStringLiteral("emailPassword")), QStringLiteral("c2VjcmV0"));
}

// Puts every case into one preferences.xml, then checks that each value is stored only when
// carried is true. All refused values are gathered into a single notice.
TEST_F(LegacyMigration, ValuesThePagesWouldRefuseKeepTheirDefaultsAndAreNamedOnce)
{
    struct Case
    {
        const char* key;
        const char* value;
        // True when the value is expected to be found in the store after import.
        bool carried;
    };

    // Several keys appear twice, first with a refused value and then with an accepted one. Both
    // checks must hold against the single row that key ends up with.
    const Case cases[] = {
        {"countDownTime", "99999999999", false},
        {"numLaps", "abc", false},
        {"minLapTime", "1e999", false},
        {"raceType", "Nonsense", false},
        {"timeOut", "0", false},    // the field turns "0" into its fallback
        {"timeLimit", "-3", false}, // the mask takes no sign
        {"endinghorn", "maybe", false},
        {"rankAnnInterval", "31", false},
        {"lapTimeSetting", "7", false},
        {"rowSpacing", "500", false},
        {"maxRankAnnounced", "4", false},
        {"emailPort", "25; rm", false},
        {"hardwareType", "Imaginary Timer", false},
        {"rowSpacing", "-20", true},
        {"maxRankAnnounced", "24", true},
        {"emailPort", "465", true},
        {"hardwareType", "AMBrc", true},
        {"endCountDownTime", "0", true},
        {"minLapTime", "2.75", true},
        {"numLaps", "9999", true},
        {"raceType", "lap and timed", true},
        {"countdowntype", "F1", true},
        {"useAudio", "false", true},
        {"clubName", "Anything, really", true},
    };
    // Plain concatenation is enough because no key or value contains a character that XML would
    // need escaped.
    QByteArray xml = "<prefs>";
    for (const Case& c : cases) {
        xml += QByteArray("<") + c.key + ">" + c.value + "</" + c.key + ">";
    }
    folder.writeFile(QStringLiteral("preferences.xml"), xml + "</prefs>");
    Preferences& p = create();

    for (const Case& c : cases) {
        // Comparing the equality result with carried lets one expectation cover both kinds of
        // case; the streamed key and value name the failing one.
        EXPECT_EQ(stored(QLatin1String(c.key)) == QLatin1String(c.value), c.carried) << c.key << "=" << c.value;
    }
    // The refused countDownTime leaves the default of 10.
    EXPECT_EQ(p.readI(QStringLiteral("countDownTime")), 10);
    EXPECT_EQ(p.readS(QStringLiteral("raceType")), QStringLiteral("lap and timed"));
    // The refused -3 leaves timeLimit at its default of 2.
    EXPECT_EQ(p.readD(QStringLiteral("timeLimit")), 2.0);
    // Every refusal is reported in one notice, not one per key.
    ASSERT_EQ(fileNotices(notifier).size(), 1);
    const QString notice = fileNotices(notifier).first();
    // The notice lists refused entries one per line as key = value, in file order, starting with
    // the first four refusals.
    EXPECT_TRUE(notice.contains(QStringLiteral("countDownTime = 99999999999\nnumLaps = abc\nminLapTime = 1e999\n"
                                               "raceType = Nonsense\n")))
        << notice.toStdString();
    // clubName was accepted, so the notice does not name it.
    EXPECT_FALSE(notice.contains(QStringLiteral("clubName")));
    // Refusals do not stop the migration counter from being written.
    EXPECT_EQ(stored(QStringLiteral("version")), QStringLiteral("2"));
}

// With no files written, readS returns each listed key's default. GM_AcceptsStoredSetting must
// accept every one of them, and the streamed key and value name any failure.
TEST_F(LegacyMigration, EveryDefaultPassesTheRulesOfItsPage)
{
    Preferences& p = create();
    for (const char* key : {"raceType",
                            "rankMethod",
                            "numLaps",
                            "timeLimit",
                            "minLapTime",
                            "countDownTime",
                            "endCountDownTime",
                            "timeOut",
                            "roundType",
                            "lapIndication",
                            "rankchangeannouncement",
                            "bestlapannouncement",
                            "countdowntype",
                            "endinghorn",
                            "autoNameEvent",
                            "useAudio",
                            "rankAnnounce",
                            "staggeredStart",
                            "disableLiveGraphing",
                            "checkForUpdates",
                            "rankAnnInterval",
                            "closePrompt",
                            "emailRaceReports",
                            "emailRecipients",
                            "lapTimeSetting",
                            "emailEncrypt",
                            "rankAnnoucements",
                            "windowMaximize",
                            "rowSpacing",
                            "maxRankAnnounced",
                            "emailPort",
                            "hardwareType"}) {
        EXPECT_TRUE(GM_AcceptsStoredSetting(QLatin1String(key), p.readS(QLatin1String(key))))
            << key << "=" << p.readS(QLatin1String(key)).toStdString();
    }
}

TEST_F(LegacyMigration, OldThemeNameBecomesBrenmoor)
{
    // The old theme name Default from the file is stored as Brenmoor.
    folder.writeFile(QStringLiteral("preferences.xml"), "<prefs><themeName>Default</themeName></prefs>");
    create();
    EXPECT_EQ(stored(QStringLiteral("themeName")), QStringLiteral("Brenmoor"));

    // With the file already carried over only the theme step runs.
    store(QStringLiteral("version"), QStringLiteral("1"));
    store(QStringLiteral("themeName"), QStringLiteral("default"));
    store(QStringLiteral("emailPassword"), QStringLiteral("plain"));
    create();
    EXPECT_EQ(stored(QStringLiteral("themeName")), QStringLiteral("Brenmoor"));
    EXPECT_EQ(stored(QStringLiteral("emailPassword")), QStringLiteral("plain"));
    EXPECT_EQ(stored(QStringLiteral("version")), QStringLiteral("2"));
}

// Without preferences.xml there is nothing to import and no notice, but the counter is still
// written.
TEST_F(LegacyMigration, MissingFileMigratesNothingSilently)
{
    create();
    EXPECT_TRUE(fileNotices(notifier).isEmpty());
    EXPECT_EQ(stored(QStringLiteral("version")), QStringLiteral("2"));
}

TEST_F(LegacyMigration, BrokenFileIsReportedOnceAndTriedAgainNextStart)
{
    // The truncated element makes the file fail to parse.
    folder.writeFile(QStringLiteral("preferences.xml"), "<prefs><clubName>Half");
    Preferences& p = create();
    EXPECT_EQ(fileNotices(notifier), QStringList{kPreferencesMessage});
    // No version row is written, so the next start reads the file again.
    EXPECT_EQ(rowCount(QStringLiteral("version")), 0);
    // Nothing from the broken file is used, so clubName reads its default.
    EXPECT_EQ(p.readS(QStringLiteral("clubName")), QStringLiteral("Your Club Name"));
    EXPECT_EQ(p.crystals.size(), 2); // start-up went on to the lists

    // Once the file is whole, the retry imports it and then writes the counter.
    folder.writeFile(QStringLiteral("preferences.xml"), "<prefs><clubName>Whole</clubName></prefs>");
    create();
    EXPECT_EQ(stored(QStringLiteral("clubName")), QStringLiteral("Whole"));
    EXPECT_EQ(stored(QStringLiteral("version")), QStringLiteral("2"));
}

using CrystalAndPartLists = PreferencesFixture;

TEST_F(CrystalAndPartLists, CrystalsFollowTheEmptyFirstEntry)
{
    folder.writeFile(QStringLiteral("crystals.xml"),
                     "<crystals>\n  <AMfreq>27.145</AMfreq>\n  <fmFREQ>72.010</fmFREQ>\n"
                     "  <other>2.4 GHz</other>\n  <unknown>x</unknown>\n  <other>2.4 GHz</other>\n</crystals>");
    Preferences& p = create();
    // The list starts with an empty entry. AMfreq and fmFREQ get AM and FM prefixes whatever the
    // case of the element name, other is kept as its text, unknown is skipped, and duplicates
    // stay.
    EXPECT_EQ(p.crystals, (QStringList{QString(), "AM 27.145", "FM 72.010", "2.4 GHz", "2.4 GHz"}));
    EXPECT_TRUE(fileNotices(notifier).isEmpty());
}

// Each case ends in one crystal notice. Entries read before the failure are kept, reading stops
// there, and a single none entry is appended.
TEST_F(CrystalAndPartLists, CrystalFileFailuresKeepWhatWasReadAndAddNone)
{
    struct Case
    {
        const char* name;
        const char* content; // nullptr: no file
        QStringList expected;
    };

    // In the empty element case, AM 1 is kept but AM 2, which follows the empty other, is never
    // read; in the comment case, reading stops at the comment.
    const Case cases[] = {
        {"missing", nullptr, {QString(), "none"}},
        {"empty element", "<c><AMfreq>1</AMfreq><other/><AMfreq>2</AMfreq></c>", {QString(), "AM 1", "none"}},
        {"comment", "<c><other>a</other><!-- note --><other>b</other></c>", {QString(), "a", "none"}},
        {"not well-formed", "<c><other>a</other>", {QString(), "none"}},
        {"no document element", "", {QString(), "none"}},
    };
    for (const Case& c : cases) {
        // Removing the file first stops the previous case's file from being read in a case that
        // expects none.
        QFile::remove(folder.filePath(QStringLiteral("crystals.xml")));
        if (c.content) {
            folder.writeFile(QStringLiteral("crystals.xml"), c.content);
        }
        Preferences& p = create();
        EXPECT_EQ(p.crystals, c.expected) << c.name;
        // Expecting exactly one notice in every round relies on each create() starting from an
        // empty notice list.
        EXPECT_EQ(fileNotices(notifier), QStringList{kCrystalMessage}) << c.name;
    }
}

TEST_F(CrystalAndPartLists, RacePartsGoToTheirLists)
{
    folder.writeFile(QStringLiteral("raceparts.xml"),
                     "<parts>\n  <chassis>TC7</chassis>\n  <SCALE>1/10</SCALE>\n  <class>Stock</class>\n"
                     "  <make>Acme</make>\n  <model/>\n  <model>Rocket</model>\n  <motor>17.5</motor>\n"
                     "  <!-- comments are skipped here -->\n  <chassis>TC7</chassis>\n  <tyre>soft</tyre>\n</parts>");
    Preferences& p = create();
    // Element names match their list whatever their case, so SCALE fills scaleParts. Empty
    // elements and comments are skipped, duplicates stay, and tyre has no list.
    EXPECT_EQ(p.chassisParts, (QStringList{"TC7", "TC7"}));
    EXPECT_EQ(p.scaleParts, QStringList{"1/10"});
    EXPECT_EQ(p.classParts, QStringList{"Stock"});
    EXPECT_EQ(p.makeParts, QStringList{"Acme"});
    EXPECT_EQ(p.modelParts, QStringList{"Rocket"});
    EXPECT_EQ(p.motorParts, QStringList{"17.5"});
    EXPECT_TRUE(fileNotices(notifier).isEmpty());
}

TEST_F(CrystalAndPartLists, UnreadableRacePartsGiveOneEmptyEntryEach)
{
    // A missing file and a truncated one are treated alike.
    for (const char* content : {static_cast<const char*>(nullptr), "<parts><scale>1/8</scale>"}) {
        QFile::remove(folder.filePath(QStringLiteral("raceparts.xml")));
        if (content) {
            folder.writeFile(QStringLiteral("raceparts.xml"), content);
        }
        Preferences& p = create();
        for (const QStringList* list :
             {&p.chassisParts, &p.scaleParts, &p.classParts, &p.makeParts, &p.modelParts, &p.motorParts}) {
            // Each list holds one empty string, so the 1/8 read before the break is not kept.
            EXPECT_EQ(*list, QStringList{QString()});
        }
        EXPECT_EQ(fileNotices(notifier), QStringList{kPartsMessage});
    }
}

using SpokenPhrases = PreferencesFixture;

TEST_F(SpokenPhrases, FileBesideTheProgramSetsItsPhrases)
{
    folder.writeFile(QStringLiteral("language.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<phrases>\n"
                     "  <language_name>Deutsch</language_name>\n"
                     "  <TAKESTHELEAD>übernimmt die Führung</TAKESTHELEAD>\n"
                     "  <takes/>\n"
                     "  <place>Platz</place>\n"
                     "  <first>Erster</first>\n"
                     "  <lastlap>one</lastlap>\n"
                     "  <lastlap> letzte Runde </lastlap>\n"
                     "</phrases>");
    // The stored name matches translations/LANGUAGE.XML exactly, yet the expected phrases all come
    // from language.xml beside the program.
    store(QStringLiteral("languageFile"), QStringLiteral("LANGUAGE.XML"));
    folder.writeFile(QStringLiteral("translations/LANGUAGE.XML"), "<p><lastlap>wrong file</lastlap></p>");
    Preferences& p = create();
    EXPECT_EQ(p.speechText.value(QStringLiteral("language_name")), QStringLiteral("Deutsch"));
    // Element names are matched without case, so TAKESTHELEAD sets takesthelead.
    EXPECT_EQ(p.speechText.value(QStringLiteral("takesthelead")), QStringLiteral("übernimmt die Führung"));
    // The empty takes element keeps the default phrase.
    EXPECT_EQ(p.speechText.value(QStringLiteral("takes")), QStringLiteral("takes"));
    // The file's place and first values are not taken, and both keys keep their defaults.
    EXPECT_EQ(p.speechText.value(QStringLiteral("place")), QStringLiteral("place"));
    EXPECT_EQ(p.speechText.value(QStringLiteral("first")), QStringLiteral("1st"));
    // When lastlap appears twice, the later element wins, and its leading and trailing spaces are
    // kept.
    EXPECT_EQ(p.speechText.value(QStringLiteral("lastlap")), QStringLiteral(" letzte Runde "));
    // 39 is the number of default phrases, so the file adds no new keys.
    EXPECT_EQ(p.speechText.size(), 39);
    EXPECT_TRUE(fileNotices(notifier).isEmpty());
}

// After languageFile changes, readSpeechText lays the new file over the current phrases rather
// than starting again from defaults.
TEST_F(SpokenPhrases, ChangingFilesKeepsPhrasesTheNewFileLacks)
{
    folder.writeFile(QStringLiteral("translations/fr.xml"), "<p><lastlap>dernier tour</lastlap></p>");
    folder.writeFile(QStringLiteral("translations/nl.xml"), "<p><finished>klaar</finished></p>");
    folder.writeFile(QStringLiteral("translations/broken.xml"), "<p><finished>kapot</finished>");
    store(QStringLiteral("languageFile"), QStringLiteral("fr.xml"));
    Preferences& p = create();
    EXPECT_EQ(p.speechText.value(QStringLiteral("lastlap")), QStringLiteral("dernier tour"));

    p.write(QStringLiteral("languageFile"), QStringLiteral("nl.xml"));
    p.readSpeechText();
    EXPECT_EQ(p.speechText.value(QStringLiteral("finished")), QStringLiteral("klaar"));
    // nl.xml has no lastlap, so the French phrase from the previous file remains.
    EXPECT_EQ(p.speechText.value(QStringLiteral("lastlap")), QStringLiteral("dernier tour"));

    // A file that does not exist changes nothing and says nothing; a broken one says so once.
    const auto before = p.speechText;
    p.write(QStringLiteral("languageFile"), QStringLiteral("missing.xml"));
    p.readSpeechText();
    EXPECT_TRUE(fileNotices(notifier).isEmpty());
    p.write(QStringLiteral("languageFile"), QStringLiteral("broken.xml"));
    p.readSpeechText();
    // The broken file changes no phrase, and exactly one language notice is recorded.
    EXPECT_EQ(p.speechText, before);
    EXPECT_EQ(fileNotices(notifier), QStringList{kLanguageMessage});
}

// Copies the delivered data files from BRENMOOR_DATA_DIR into the test folder and expects a start
// with no notice at all.
TEST_F(CrystalAndPartLists, DeliveredFilesStartWithoutAnyMessage)
{
    for (const char* name : {"crystals.xml", "raceparts.xml", "club_logo/exampleLogo.jpg"}) {
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(folder.filePath(QString::fromLatin1(name)));
        // The club_logo folder must exist before the logo can be copied into it.
        QDir().mkpath(QFileInfo(folder.filePath(QString::fromLatin1(name))).absolutePath());
        ASSERT_TRUE(QFile::copy(QStringLiteral(BRENMOOR_DATA_DIR "/") + QString::fromLatin1(name),
                                folder.filePath(QString::fromLatin1(name))))
            << name;
    }
    Preferences& p = create();
    // This checks the raw notices, so the club logo notice must be absent too.
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(p.crystals.size(), 1);
    EXPECT_FALSE(p.scaleParts.isEmpty());
    EXPECT_FALSE(p.clubLogo.isNull());
}
