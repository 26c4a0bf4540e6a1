/*
 * Checks the table of named texts and then what happens once a translator is installed. The table
 * checks cover its count per family, the shape of names and English defaults, exact spot values,
 * and the control names each row lists. The fixture writes a .qm file holding only a few keys,
 * either with the QmFile builder or by running lrelease on a .ts file, and installs it through
 * QTranslator. Translated keys must change while every other key keeps its English default.
 * TearDown removes the translator so later tests see English again.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <memory>

#include <gtest/gtest.h>

#include "QmFile.h"
#include "texts/JoinedTexts.h"
#include "texts/PopupLists.h"
#include "texts/Translations.h"

namespace {

// Fetched during static initialisation, before main() has made the application object: the
// preference defaults rely on texts being there that early.
const QString kBeforeApplication = Translations::t_yourclubname() + QLatin1Char('|') + Translations::language();

// Rows are counted into families by the first two characters of their name, with "language"
// counted alone, and a name that appears twice fails. The total is 305 + 65 + 62 + 1 = 433.
TEST(NamedTextTable, HoldsEveryFamilyWithItsCount)
{
    QHash<QString, int> perFamily;
    QSet<QString> names;
    for (const Translations::NamedText& row : Translations::namedTexts()) {
        const QString name = QString::fromLatin1(row.name);
        EXPECT_FALSE(names.contains(name)) << "twice: " << row.name;
        names.insert(name);
        // For example, "t_main" counts toward "t_", while "language" gets its own entry.
        perFamily[name == QLatin1String("language") ? name : name.left(2)] += 1;
    }
    EXPECT_EQ(perFamily.value("t_"), 305);
    EXPECT_EQ(perFamily.value("h_"), 65);
    EXPECT_EQ(perFamily.value("s_"), 62);
    EXPECT_EQ(perFamily.value("language"), 1);
    EXPECT_EQ(Translations::namedTexts().size(), 433u);
}

// Names must match the pattern, except "language" and "t_bestlap_short". English defaults must be
// non-empty printable ASCII with no line breaks or tabs. Spoken "s_" texts must carry no
// surrounding blanks. A default may end in blanks only when it ends in at least two.
TEST(NamedTextTable, NamesAndDefaultsHaveTheirShape)
{
    static const QRegularExpression kName(QStringLiteral("^[ths]_[a-z0-9]+$"));
    int endingInBlank = 0;
    for (const Translations::NamedText& row : Translations::namedTexts()) {
        const QString name = QString::fromLatin1(row.name);
        const QByteArray english(row.english);
        if (name != QLatin1String("language") && name != QLatin1String("t_bestlap_short")) {
            EXPECT_TRUE(kName.match(name).hasMatch()) << row.name;
        }
        EXPECT_FALSE(english.isEmpty()) << row.name;
        EXPECT_FALSE(english.contains('\n') || english.contains('\r') || english.contains('\t')) << row.name;
        for (const char c : english) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << row.name;
        }
        if (english.endsWith(' ')) {
            ++endingInBlank;
            // A single trailing blank fails here, which keeps one-blank endings out of the table.
            EXPECT_TRUE(english.endsWith("  ")) << row.name << " ends in one blank";
        }
        if (name.startsWith(QLatin1String("s_"))) {
            EXPECT_EQ(english, english.trimmed()) << row.name;
        }
        // The accessor in the table is the one of its own name.
        EXPECT_EQ(row.text(QString()), QString::fromLatin1(english)) << row.name;
    }
    // Exactly three defaults end in blanks.
    EXPECT_EQ(endingInBlank, 3);
}

// Strings a careless copy gets wrong: colons, full stops, misspellings, doubled and trailing
// blanks, quotes, apostrophes and look-alike pairs.
TEST(NamedTextTable, SpotTableOfExactDefaults)
{
    // t_main and t_mainscreen share the English text "Main". The fallback checks rely on this to
    // show that a translation follows the key and not the English text.
    const struct
    {
        QString got;
        const char* expected;
    } cases[] = {
        {Translations::language(), "English (Default)"},
        {Translations::t_main(), "Main"},
        {Translations::t_mainscreen(), "Main"},
        {Translations::t_racetype(), "Race Type:"},
        {Translations::t_raceconfig(), "Race Config."},
        {Translations::t_generalconfig(), "General Config."},
        {Translations::t_guisettings(), "Gui Settings"},
        {Translations::t_editmakemodels(), "Edit Make/Models"},
        {Translations::t_endinghorn(), "Ending Horn:"},
        {Translations::t_startinghorn(), "Starting Horn"},
        {Translations::t_countdown(), "Count Down"},
        {Translations::t_countdownbeep(), "Countdown Beep"},
        {Translations::t_learnstartarace(), "Learn the setups involved to start a succesful race"},
        {Translations::t_livestatistics(), "Live Graph"},
        {Translations::t_splitlaps(), "Split Lap"},
        {Translations::t_bestlap_short(), "Best Lap"},
        {Translations::t_rowspacing(), "Default Row Spacing"},
        {Translations::t_areyousuredeleteevent(), "Are you sure you really want to delete the event,"},
        {Translations::t_pleaseselectthemtoexport(), "Please select a theme to export first"},
        {Translations::t_doyouwanttoinsertintodb(), "Do you want to insert %t into the database?"},
        {Translations::t_newversionavailable(),
         "A new version of Brenmoor Racing Software is available.  Do you want to go to the website to download the "
         "latest version?"},
        {Translations::t_yourclubname(), "Your Club Name"},
        {Translations::s_sbestlap(), "'s best lap"},
        {Translations::s_hoursand(), "hours and"},
        {Translations::s_minuteremaining(), "one minute remaining"},
        {Translations::s_hourremaining(), "1 hour remaining"},
        {Translations::s_preparerace(), "Prepare to Race"},
        {Translations::s_first(), "1st"},
        {Translations::s_11th(), "11th"},
        {Translations::s_12th(), "12th"},
        {Translations::s_13th(), "13th"},
        {Translations::s_21st(), "21st"},
        {Translations::s_22nd(), "22nd"},
        {Translations::s_23rd(), "23rd"},
        {Translations::s_24th(), "24th"},
        {Translations::h_emailreport(),
         "Emails a report to the recipients as configured on the General Config. Screen.  You must have email setup "
         "properly on the General Config. Screen for this option to work.  "},
        {Translations::h_checkupdates(),
         "Disable or enable the ability for the software to check to see if there is a newer version available.  "},
        {Translations::h_emailadminaddresses(),
         "This can be a comma seperated list of race directors email addresses that will get the race results.  "},
        {Translations::h_scan(),
         "Scans for transponders and select existing record if one is available.  Click \"Create New Racer\" first if "
         "a new racer is needed."},
        {Translations::h_rankchangespeech(),
         "When set to lead change the program will only announce when someone new get's first place.  When set to "
         "any, the program will announce any change up in rank."},
        {Translations::h_speechfile(), "Lists available translations located in the transations folder."},
        {Translations::h_deleteracerresults(),
         "This will delete a racer from the results permanetly.  This data can not be recovered.  Race results are "
         "not recalculated for the remaining racers."},
        {Translations::h_name(), "Alphanumeric and -_. characters are allowed"},
        {Translations::h_racename(),
         "Alphanumeric and _-. characters only.  Name must be unique.  Use Auto Name if you do not want to enter "
         "unique names every time."},
        {Translations::h_secondaycomdevice(),
         "Select com device if you have a second lap counter attached and click save connection to save the "
         "setting"},
        {Translations::h_emailservername(),
         "Set this to the SMTP server name for your email account.  For example for a gmail account you would set "
         "this to smtp.gmail.com"},
    };

    // The expected values are plain ASCII, so reading them as Latin-1 gives the same characters.
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, QString::fromLatin1(c.expected));
    }
}

// Unknown names give an empty string. Name lookup is case-sensitive, so "T_MAIN" finds no row.
TEST(NamedTextTable, LookupByNameAndControlsColumn)
{
    EXPECT_EQ(Translations::textByName(u"t_racetype"), QStringLiteral("Race Type:"));
    EXPECT_EQ(Translations::textByName(u"t_nosuchtext"), QString());
    EXPECT_EQ(Translations::findNamedText(u"T_MAIN"), nullptr);

    // The controls column is a blank-separated list of control names, and empty parts are skipped.
    // The lambda dereferences the lookup result, so it must only be given names that exist.
    const auto controlsOf = [](const char* name) {
        return QString::fromLatin1(Translations::findNamedText(name)->controls)
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    // The car-picture button, the club-logo button and the theme editor's 25 picture and sound buttons.
    const QStringList browse = controlsOf("t_browse");
    // 27 = the car-picture button + the club-logo button + the 25 theme-editor buttons.
    EXPECT_EQ(browse.size(), 27);
    EXPECT_EQ(browse.filter(QStringLiteral("themeWindow.")).size(), 25);
    EXPECT_EQ(controlsOf("h_racetype"), (QStringList{"raceTypePopUpBox", "StaticText_RC_RaceType"}));
    EXPECT_EQ(controlsOf("h_racerparts"), (QStringList{"scalePopUpMenu", "chassisPopUpMenu", "classPopUpMenu"}));
    EXPECT_EQ(controlsOf("t_ok"),
              (QStringList{"manageRaceProfiles.PushButton_OK",
                           "reassignRacerWindow.PushButton_OK",
                           "selectRacersWindow.PushButton_OK"}));

    // Every help tag sits on at least one control: 95 assignments in all.
    int assignments = 0;
    // Every "h_" row must list at least one control, and the counts over all of them must add up
    // to 95.
    for (const Translations::NamedText& row : Translations::namedTexts()) {
        if (QByteArray(row.name).startsWith("h_")) {
            const int count = controlsOf(row.name).size();
            EXPECT_GE(count, 1) << row.name;
            assignments += count;
        }
    }
    EXPECT_EQ(assignments, 95);
}

// kBeforeApplication was filled during static initialisation. It must hold the English club name
// and language, which shows that lookup works before QCoreApplication exists.
TEST(NamedTextTable, AvailableBeforeTheApplicationExists)
{
    EXPECT_EQ(kBeforeApplication, QStringLiteral("Your Club Name|English (Default)"));
}

/// A translation holding only some keys, installed for the length of one test.
class PartialTranslation : public ::testing::Test
{
protected:
    // Row pairs a named-text key with the German text the test translation gives it.
    struct Row
    {
        const char* name;
        QString translation;
    };

    // Seven keys are used, covering every family plus "language", and including a template that
    // holds the "%t" placeholder.
    static QList<Row> rows()
    {
        return {
            {"language", QStringLiteral("Deutsch")},
            {"t_main", QStringLiteral("Hauptlauf")},
            {"t_racetype", QStringLiteral("Rennart:")},
            {"s_first", QStringLiteral("Erster")},
            {"h_racetype", QStringLiteral("Zeit oder Runden.")},
            {"t_doyouwanttoinsertintodb", QStringLiteral("%t in die Datenbank übernehmen?")},
            {"t_yourclubname", QStringLiteral("Ihr Vereinsname")},
        };
    }

    // Assigning a new translator frees the previous QTranslator object. A caller that installs
    // twice must therefore remove the first one from the application beforehand, as the
    // English-name test does.
    void install(const QString& qmPath)
    {
        m_translator = std::make_unique<QTranslator>();
        ASSERT_TRUE(m_translator->load(qmPath)) << qPrintable(qmPath);
        ASSERT_TRUE(QCoreApplication::installTranslator(m_translator.get()));
    }

    // Removing the last translator brings back the English defaults for the next test. The object
    // itself is freed along with the fixture.
    void TearDown() override
    {
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator.get());
        }
    }

    // Each message is keyed by the context "Translations", with the key name as its source text
    // and no disambiguation comment. The file path is fixed, so a second call overwrites the
    // previous file.
    QString writtenQm(const QList<Row>& translated = rows())
    {
        QList<QmFile::Message> messages;
        for (const Row& row : translated) {
            messages.append(QmFile::Message{"Translations", row.name, QByteArray(), row.translation});
        }
        const QString path = m_dir.filePath(QStringLiteral("partial_de.qm"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QmFile::build(messages));
        return path;
    }

    // These checks are shared by the hand-built and the lrelease-built files, so both must behave
    // the same way.
    void expectKeyByKeyFallback()
    {
        for (const Row& row : rows()) {
            EXPECT_EQ(Translations::textByName(row.name), row.translation) << row.name;
        }
        // Everything the translation does not hold keeps its default, also where the default is
        // the same English text as a translated key.
        EXPECT_EQ(Translations::t_mainscreen(), QStringLiteral("Main"));
        EXPECT_EQ(Translations::s_1st(), QStringLiteral("1st"));
        EXPECT_EQ(Translations::t_timed(), QStringLiteral("Timed"));
        EXPECT_EQ(Translations::h_timelimit(),
                  QStringLiteral("Time limit in minutes for timed or lap and timed races"));
        // The count works only because every test translation differs from its English default. It
        // must equal exactly seven, which proves no other key changed.
        int translated = 0;
        for (const Translations::NamedText& row : Translations::namedTexts()) {
            if (row.text(QString()) != QString::fromLatin1(row.english)) {
                ++translated;
            }
        }
        EXPECT_EQ(translated, rows().size());

        // Joined texts and lists follow the translation; stored keys do not.
        EXPECT_EQ(Translations::insertIntoDatabaseQuestion(QStringLiteral("Losi")),
                  QStringLiteral("Losi in die Datenbank übernehmen?"));
        using Translations::PopupList;
        EXPECT_EQ(Translations::popupEntries(PopupList::RoundType),
                  (QStringList{"Practice", "Heat", "Qualifier", "Hauptlauf", "Time Trial"}));
        EXPECT_EQ(Translations::storedValue(PopupList::RoundType, 3), QStringLiteral("Main"));
        EXPECT_EQ(Translations::textForStoredValue(PopupList::RoundType, QStringLiteral("Main")),
                  QStringLiteral("Hauptlauf"));

        // A language other than English replaces the English placeholder club name only.
        EXPECT_EQ(Translations::clubNameForLanguage(QStringLiteral("YOUR club name")),
                  QStringLiteral("Ihr Vereinsname"));
        EXPECT_EQ(Translations::clubNameForLanguage(QStringLiteral("Brenmoor RC")), QStringLiteral("Brenmoor RC"));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QTranslator> m_translator;
};

// After removeTranslator runs, both a translated key and the language name return to English right
// away.
TEST_F(PartialTranslation, QmFileFallsBackKeyByKey)
{
    install(writtenQm());
    expectKeyByKeyFallback();

    QCoreApplication::removeTranslator(m_translator.get());
    EXPECT_EQ(Translations::t_main(), QStringLiteral("Main"));
    EXPECT_EQ(Translations::language(), QStringLiteral("English (Default)"));
}

// With no translator installed, and with translations whose language name is "English (UK)" or
// "eNGLISH", the placeholder stays. This shows that a language counts as English when its name
// contains English in any letter case. The translator is removed each round before install
// replaces it.
TEST_F(PartialTranslation, EnglishNamedTranslationKeepsTheClubName)
{
    EXPECT_EQ(Translations::clubNameForLanguage(QStringLiteral("Your Club Name")), QStringLiteral("Your Club Name"));
    for (const char* english : {"English (UK)", "eNGLISH"}) {
        install(writtenQm({{"language", QString::fromLatin1(english)}, {"t_yourclubname", QStringLiteral("Club")}}));
        EXPECT_EQ(Translations::clubNameForLanguage(QStringLiteral("your club name")), QStringLiteral("your club name"))
            << english;
        QCoreApplication::removeTranslator(m_translator.get());
    }
}

// BRENMOOR_LRELEASE is a build definition holding the path of the lrelease tool; without it the
// test is skipped.
TEST_F(PartialTranslation, TranslatorsTsFileCompiledByLrelease)
{
#ifndef BRENMOOR_LRELEASE
    GTEST_SKIP() << "lrelease is not installed (Debian package qt6-l10n-tools)";
#else
    // The .ts file is built by hand. Each message carries the key as its source and the English
    // default as an extracomment, and all values are HTML-escaped.
    QString ts = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                                "<TS version=\"2.1\" language=\"de\">\n<context><name>Translations</name>\n");
    for (const Row& row : rows()) {
        ts += QStringLiteral("<message><source>%1</source><extracomment>%2</extracomment>"
                             "<translation>%3</translation></message>\n")
                  .arg(QString::fromLatin1(row.name),
                       QString::fromLatin1(Translations::findNamedText(row.name)->english).toHtmlEscaped(),
                       row.translation.toHtmlEscaped());
    }
    ts += QStringLiteral("</context>\n</TS>\n");
    const QString tsPath = m_dir.filePath(QStringLiteral("partial_de.ts"));
    const QString qmPath = m_dir.filePath(QStringLiteral("partial_de_lrelease.qm"));
    QFile file(tsPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ts.toUtf8());
    file.close();
    QProcess lrelease;
    // lrelease is given the source .ts file, "-qm", and the output path.
    lrelease.start(QStringLiteral(BRENMOOR_LRELEASE), {tsPath, QStringLiteral("-qm"), qmPath});
    // A failed or hung run aborts the test after at most 60 seconds.
    ASSERT_TRUE(lrelease.waitForFinished(60000));
    ASSERT_EQ(lrelease.exitCode(), 0) << lrelease.readAllStandardError().constData();
    install(qmPath);
    expectKeyByKeyFallback();
#endif
}

} // namespace
