/*
 * Tests exporting a stored theme row to an XML text file and importing such files back into
 * theme_table, with file dialogs scripted by queued answers and name-clash questions answered by
 * the recording notifier. Each test queues the paths (and, for clashes, the yes/no answers) before
 * it calls exportTheme or importTheme. A call with no queued path behaves as a cancelled dialog.
 * Each call writes its failure text into its own slot from failure(), and failureTexts() then
 * gives the non-empty texts in call order. The results are checked against the stored rows, the
 * written files and the recorded dialog titles, folders and suggested names.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "SmallDisk.h"
#include "ThemeFixture.h"
#include "themes/ThemeXml.h"

namespace {

// Every test starts from a full theme_table holding one row, "Sunset", with pictures, a sound and
// the scale flag set, so exports have non-empty blobs and imports have a name to clash with.
class ThemeFile : public ThemeFixture
{
protected:
    // The lap beep goes in as base64 text of the WAV bytes, the same form the sound columns keep.
    // An ASSERT here ends the test before its body runs if the row cannot be created.
    void SetUp() override
    {
        createThemeTable();
        stored.mainLogo = makePicture(30, 11);
        stored.S_lapBeep = QString::fromLatin1(makeWav().toBase64());
        stored.scaleBackground = true;
        stored.topic_Button = makePicture(24, 3);
        stored.navigation_Button = makePicture(12, 3);
        stored.navigation_MouseOver = makePicture(12, 3);
        ASSERT_TRUE(stored.create(QStringLiteral("Sunset"), failure()));
    }

    // Returns an empty string when the file cannot be opened, so a missing file fails the
    // comparison instead of stopping the test.
    QString read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    /// Every column of the row except its id, as stored text.
    QStringList rowTexts(const QString& name)
    {
        QStringList texts;
        const auto rows = db.db().sqlSelect(QStringLiteral("SELECT * FROM theme_table WHERE name = ?"), {name});
        // The loop runs from 2 up to fieldCount inclusive, so idxField counts from 1 and field 1,
        // theme_id, is left out. Only the first matching row is read, and no row gives an empty
        // list. The "name=value" form makes a mismatch show which column differs.
        for (int i = 2; rows && !rows->eof() && i <= rows->fieldCount(); ++i) {
            texts.append(rows->idxField(i).name() + '=' + rows->idxField(i).stringValue());
        }
        return texts;
    }

    /// Writes a theme file into the program folder and queues it for the open dialog.
    void offerFile(const QByteArray& content)
    {
        // The file goes under theme/ because that is the folder the import dialog opens in, as
        // ExportedThemeImportsAsAnEqualRowWithANewId checks.
        dialogs.answers.push_back(folder.writeFile(QStringLiteral("theme/offered.txt"), content));
    }

    // One theme object serves every export and import call in a test.
    theme stored;
    ScriptedFileDialogs dialogs;
};

// ---- export ------------------------------------------------------------------------------

TEST_F(ThemeFile, ExportWritesEveryNonEmptyColumnInTableOrder)
{
    const QString target = folder.filePath(QStringLiteral("out.txt"));
    // Queues the path the Save dialog hands back.
    dialogs.answers.push_back(target);
    EXPECT_TRUE(stored.exportTheme(QStringLiteral("Sunset"), failure()));
    EXPECT_TRUE(failureTexts().isEmpty()) << failureTexts().join('|').toStdString();
    EXPECT_EQ(dialogs.titles, QStringList{"Save"});
    EXPECT_EQ(dialogs.suggested, QStringList{"theme_Sunset.txt"});

    QVector<ThemeXmlSetting> settings;
    ASSERT_EQ(readThemeXml(target, &settings), ThemeXmlStatus::Ok);
    QStringList elements;
    for (const ThemeXmlSetting& s : settings) {
        elements.append(s.name);
    }
    ASSERT_FALSE(elements.isEmpty());
    // Elements follow the table's column order, so the id comes first and the name second.
    EXPECT_EQ(elements.first(), "theme_id");
    EXPECT_EQ(elements[1], "name");
    EXPECT_TRUE(elements.contains("topicOffsetX"));     // a stored 0 is written
    EXPECT_FALSE(elements.contains("backgroundImage")); // an empty picture is not
    EXPECT_FALSE(elements.contains("endingHorn"));
    // The position check makes sure the elements follow table order and are not sorted by name.
    EXPECT_LT(elements.indexOf("mainLogo"), elements.indexOf("version"));
    EXPECT_EQ(elements.last(), "navigationOffsetY");

    const QString text = read(target);
    // The root element is Theme, and theme_id follows it with no whitespace between them.
    EXPECT_TRUE(text.contains("<Theme><theme_id>")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("<scaleBackground>true</scaleBackground>"));
    EXPECT_TRUE(text.contains("<topicOffsetX>0</topicOffsetX>"));
    // The row's version is written as it is stored.
    EXPECT_TRUE(text.contains("<version>2</version>"));
}

// A disk with no room takes the new file's name but not its bytes: the export fails, and an
// earlier export of that name stays whole.
TEST_F(ThemeFile, AnExportTheDiskHasNoRoomForFailsAndKeepsTheEarlierFile)
{
    // A tmpfs of 1 << 20 bytes (1 MiB) is used, so filling it is quick.
    SmallDisk disk(1 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    }
    const QString target = QDir(disk.path()).filePath(QStringLiteral("theme_Sunset.txt"));
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("<Theme><name>Sunset</name></Theme>");
    earlier.close();
    // The earlier file is written before the disk is filled, so that file is whole and the export
    // has no room left.
    ASSERT_TRUE(disk.fill());

    dialogs.answers.push_back(target);
    EXPECT_FALSE(stored.exportTheme(QStringLiteral("Sunset"), failure()));
    ASSERT_EQ(failureTexts().size(), 1);
    EXPECT_TRUE(failureTexts()[0].startsWith("Error writing theme file, ")) << failureTexts()[0].toStdString();
    // The earlier content survives byte for byte, so the export never truncated the target in
    // place.
    EXPECT_EQ(read(target), "<Theme><name>Sunset</name></Theme>");
    // Hidden entries are listed too, so a leftover dot-file from a half-written export would show
    // here. Only the filler and the target may remain.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("filler"), QStringLiteral("theme_Sunset.txt")}));
}

TEST_F(ThemeFile, ExportRefusals)
{
    const QString target = folder.filePath(QStringLiteral("out.txt"));

    // An empty name is refused before any dialog is shown.
    EXPECT_FALSE(stored.exportTheme(QString(), failure()));
    EXPECT_TRUE(dialogs.titles.isEmpty());

    // No answer is queued, so the dialog returns nothing, which gives "You must choose a file".
    EXPECT_FALSE(stored.exportTheme(QStringLiteral("Sunset"), failure())); // the dialog is cancelled

    // The file is chosen before the theme is looked for, and nothing is written.
    dialogs.answers.push_back(target);
    EXPECT_FALSE(stored.exportTheme(QStringLiteral("Nowhere"), failure()));

    // With the table renamed, the theme lookup query fails, which gives the fourth message.
    exec(QStringLiteral("ALTER TABLE theme_table RENAME TO gone;"));
    dialogs.answers.push_back(target);
    EXPECT_FALSE(stored.exportTheme(QStringLiteral("Sunset"), failure()));

    EXPECT_EQ(failureTexts(),
              (QStringList{"Please select a theme to export first",
                           "You must choose a file",
                           "No theme selected for export, please select a theme first",
                           "No theme to export"}));
    // Refusals come back only through the failure text. None goes to the notifier.
    EXPECT_TRUE(notifier.notices.isEmpty()) << "the window shows what the theme hands back";
    // Three dialogs were shown: the cancelled one, the one for "Nowhere" and the one before the
    // missing-table lookup. The empty name opened none.
    EXPECT_EQ(dialogs.titles.size(), 3);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ThemeFile, ExportThatCannotBeWrittenSaysSoAndLeavesNoFile)
{
    // The parent folder does not exist, so the file cannot even be created.
    const QString target = folder.filePath(QStringLiteral("missing-folder/out.txt"));
    dialogs.answers.push_back(target);
    EXPECT_FALSE(stored.exportTheme(QStringLiteral("Sunset"), failure()));
    ASSERT_EQ(failureTexts().size(), 1);
    EXPECT_TRUE(failureTexts()[0].startsWith("Error writing theme file, ")) << failureTexts()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));

    // A folder cannot be replaced by the file: the message comes after the writing, and
    // the half-way file beside the target is removed.
    QDir().mkpath(folder.filePath(QStringLiteral("taken/out.txt")));
    dialogs.answers.push_back(folder.filePath(QStringLiteral("taken/out.txt")));
    EXPECT_FALSE(stored.exportTheme(QStringLiteral("Sunset"), failure()));
    ASSERT_EQ(failureTexts().size(), 2);
    EXPECT_TRUE(failureTexts()[1].startsWith("Error writing theme file, ")) << failureTexts()[1].toStdString();
    // Only the folder named like the target remains in taken/, with no side file beside it.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("taken"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"out.txt"});
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("taken/out.txt"))).isDir());
}

// ---- import ------------------------------------------------------------------------------

TEST_F(ThemeFile, ExportedThemeImportsAsAnEqualRowWithANewId)
{
    const QString target = folder.filePath(QStringLiteral("out.txt"));
    dialogs.answers.push_back(target);
    stored.exportTheme(QStringLiteral("Sunset"), failure());
    // The row texts and the id are captured before the export is deleted and imported again.
    const QStringList before = rowTexts(QStringLiteral("Sunset"));
    const qint64 oldId = column("Sunset", "theme_id").int64Value();
    stored.newBlank(QStringLiteral("Later"), failure()); // so that the freed id is not simply given again
    stored.deleteTheme(QStringLiteral("Sunset"), false, failure());

    dialogs.answers.push_back(target);
    // Import returns the name the row was stored under.
    EXPECT_EQ(stored.importTheme(GM_Question, failure()), "Sunset");
    EXPECT_EQ(dialogs.titles.last(), "Select a theme file to import");
    EXPECT_EQ(dialogs.folders.last(), folder.filePath(QStringLiteral("theme")));
    EXPECT_EQ(rowTexts(QStringLiteral("Sunset")), before);
    // The id is not taken from the file, so the row gets a new one.
    EXPECT_NE(column("Sunset", "theme_id").int64Value(), oldId);
    EXPECT_TRUE(failureTexts().isEmpty()) << failureTexts().join('|').toStdString();
}

TEST_F(ThemeFile, ImportOfANameAloneStoresTheDefaults)
{
    offerFile("<Theme><name>Dawn</name></Theme>");
    EXPECT_EQ(stored.importTheme(GM_Question, failure()), "Dawn");
    // Missing elements are filled in: version 1, black topic text, white navigation text and 0
    // offsets.
    EXPECT_EQ(column("Dawn", "version").integerValue(), 1);
    EXPECT_EQ(column("Dawn", "topicText").stringValue(), "0,0,0");
    EXPECT_EQ(column("Dawn", "navigationText").stringValue(), "255,255,255");
    for (const char* offset : {"topicOffsetX", "topicOffsetY", "navigationOffsetX", "navigationOffsetY"}) {
        EXPECT_FALSE(column("Dawn", offset).isNull()) << offset;
        EXPECT_EQ(column("Dawn", offset).integerValue(), 0);
    }
    // Columns with no default stay null rather than empty.
    EXPECT_TRUE(column("Dawn", "mainScreenText").isNull());
    EXPECT_TRUE(column("Dawn", "scaleBackground").isNull());
}

TEST_F(ThemeFile, ImportReadsElementsWhateverTheirLetterCaseAndRoot)
{
    // Element names match whatever their case, and the root name is ignored. The file's theme_id
    // and the unknown element are skipped.
    offerFile("<?xml version=\"1.0\"?>\n<Anything>\n  <NAME>Dawn</NAME>\n  <theme_id>999</theme_id>\n"
              "  <MainScreenText>1,2,3</MainScreenText>\n  <unknown>x</unknown>\n  <VERSION>2</VERSION>\n"
              "  <topicoffsetx>12.9</topicoffsetx>\n  <topicOffsetY>abc</topicOffsetY>\n"
              "  <navigationOffsetX>-3</navigationOffsetX>\n</Anything>\n");
    EXPECT_EQ(stored.importTheme(GM_Question, failure()), "Dawn");
    EXPECT_EQ(column("Dawn", "mainScreenText").stringValue(), "1,2,3");
    EXPECT_EQ(column("Dawn", "version").integerValue(), 2);
    // The number text is read as an integer: 12.9 stores 12, "abc" stores 0 and -3 is kept.
    EXPECT_EQ(column("Dawn", "topicOffsetX").integerValue(), 12);
    EXPECT_EQ(column("Dawn", "topicOffsetY").integerValue(), 0);
    EXPECT_EQ(column("Dawn", "navigationOffsetX").integerValue(), -3);
    EXPECT_NE(column("Dawn", "theme_id").integerValue(), 999);
}

TEST_F(ThemeFile, ImportScaleFlagOnlyForTrue)
{
    const struct
    {
        const char* text;
        bool set;
    } cases[] = {{"true", true}, {"TRUE", true}, {"True", true}, {"1", false}, {"yes", false}, {"false", false}};

    int n = 0;
    for (const auto& c : cases) {
        // A distinct name per case keeps each import from clashing with the one before.
        const QString name = QStringLiteral("Flag%1").arg(n++);
        offerFile(QStringLiteral("<Theme><name>%1</name><scaleBackground>%2</scaleBackground></Theme>")
                      .arg(name, QLatin1String(c.text))
                      .toUtf8());
        ASSERT_EQ(stored.importTheme(GM_Question, failure()), name);
        EXPECT_EQ(column(name, "scaleBackground").booleanValue(), c.set) << c.text;
    }
}

TEST_F(ThemeFile, CorruptFilesStoreNothing)
{
    // The cases are: not XML, empty, an empty element, a comment, an unclosed root and a file with
    // no name.
    const char* files[] = {
        "this is not XML",
        "",
        "<Theme><name>Dawn</name><mainScreenText/></Theme>",
        "<Theme><name>Dawn</name><!-- a note --></Theme>",
        "<Theme><name>Dawn</name><mainScreenText>1,2,3</mainScreenText>",
        "<Theme><mainScreenText>1,2,3</mainScreenText></Theme>", // no name: refused, not stored nameless
    };
    for (const char* content : files) {
        offerFile(content);
        EXPECT_EQ(stored.importTheme(GM_Question, failure()), QString()) << content;
    }
    // A queued path to a file that does not exist is reported the same way as a corrupt file.
    dialogs.answers.push_back(folder.filePath(QStringLiteral("theme/not-there.txt")));
    EXPECT_EQ(stored.importTheme(GM_Question, failure()), QString());

    // Six corrupt files plus the missing one give seven identical messages.
    EXPECT_EQ(failureTexts(), QStringList(7, QStringLiteral("Corrupt theme file selected")));
    EXPECT_EQ(names(), QStringList{"Sunset"});
    // A failed import leaves no transaction open.
    EXPECT_FALSE(db.db().inTransaction());
}

TEST_F(ThemeFile, CancelledImportShowsNothing)
{
    // No answer is queued, so the import returns an empty name and adds no failure text.
    EXPECT_EQ(stored.importTheme(GM_Question, failure()), QString());
    EXPECT_TRUE(failureTexts().isEmpty());
}

TEST_F(ThemeFile, NameClashAnsweredNoTakesTheNextFreeNumber)
{
    offerFile("<Theme><name>Sunset</name><mainScreenText>1,1,1</mainScreenText></Theme>");
    notifier.answers = {false};
    // Answering no stores the file under the name followed by the lowest free number, here 1.
    EXPECT_EQ(stored.importTheme(GM_Question, failure()), "Sunset1");
    EXPECT_EQ(notifier.questions,
              QStringList{"A theme exists with this name, do you want to overwrite the existing theme?"});
    EXPECT_EQ(column("Sunset1", "mainScreenText").stringValue(), "1,1,1");

    offerFile("<Theme><name>Sunset</name></Theme>");
    notifier.answers = {false};
    EXPECT_EQ(stored.importTheme(GM_Question, failure()), "Sunset2");

    for (int n = 3; n <= 31; ++n) {
        // This fills Sunset3 to Sunset31, so the next free number is 32.
        stored.newBlank(QStringLiteral("Sunset%1").arg(n), failure());
    }
    offerFile("<Theme><name>Sunset</name></Theme>");
    notifier.answers = {false};
    EXPECT_EQ(stored.importTheme(GM_Question, failure()), "Sunset32");

    // With Sunset32 taken too, the insert fails with the database's message.
    offerFile("<Theme><name>Sunset</name></Theme>");
    notifier.answers = {false};
    // The row count is taken before the call, which shows the failed insert added nothing.
    const int before = int(names().size());
    EXPECT_EQ(stored.importTheme(GM_Question, failure()), QString());
    ASSERT_FALSE(failureTexts().isEmpty());
    EXPECT_TRUE(failureTexts().last().contains("UNIQUE")) << failureTexts().last().toStdString();
    EXPECT_EQ(names().size(), before);
}

TEST_F(ThemeFile, NameClashAnsweredYesReplacesEvenTheDefaultTheme)
{
    ASSERT_TRUE(stored.create(QStringLiteral("Brenmoor"), failure()));
    ThemeEvents events(stored);
    offerFile("<Theme><name>Brenmoor</name><raceScreenText>4,5,6</raceScreenText></Theme>");
    notifier.answers = {true};
    EXPECT_EQ(stored.importTheme(GM_Question, failure()), "Brenmoor");
    // Replacing raises only the deletion event: no created or changed event follows.
    EXPECT_EQ(events.log, QStringList{"deleted Brenmoor"});
    // The replaced row is inserted anew, so it sorts after Sunset by theme_id.
    EXPECT_EQ(names(), (QStringList{"Sunset", "Brenmoor"}));
    EXPECT_EQ(column("Brenmoor", "raceScreenText").stringValue(), "4,5,6");
    // The imported row replaces the old one whole, so the old logo is not carried over.
    EXPECT_TRUE(column("Brenmoor", "mainLogo").isNull());
}

TEST_F(ThemeFile, OverwriteWhoseInsertFailsKeepsTheOldTheme)
{
    ASSERT_TRUE(stored.create(QStringLiteral("Brenmoor"), failure()));
    // The trigger aborts only the insert of the imported row, so the old row's delete has to be
    // undone with it.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON theme_table WHEN NEW.raceScreenText = '4,5,6' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    ThemeEvents events(stored);
    offerFile("<Theme><name>Brenmoor</name><raceScreenText>4,5,6</raceScreenText></Theme>");
    notifier.answers = {true};
    EXPECT_EQ(stored.importTheme(GM_Question, failure()), QString());
    EXPECT_EQ(failureTexts(), QStringList{"refused"});
    // No deletion event is raised when the replacement fails.
    EXPECT_TRUE(events.log.isEmpty());
    // The old row keeps its created values, including the logo.
    EXPECT_EQ(column("Brenmoor", "raceScreenText").stringValue(), "184,184,184");
    EXPECT_FALSE(column("Brenmoor", "mainLogo").isNull());
}

TEST_F(ThemeFile, ImportedNameWithQuotesTouchesOnlyItsOwnRow)
{
    const QString tricky = QStringLiteral("x' OR '1'='1");
    stored.newBlank(tricky, failure());
    // The quotes must stay part of the name value, so the overwrite matches only that row and
    // Sunset keeps its text.
    offerFile("<Theme><name>x' OR '1'='1</name><raceScreenText>4,5,6</raceScreenText></Theme>");
    notifier.answers = {true};
    EXPECT_EQ(stored.importTheme(GM_Question, failure()), tricky);
    EXPECT_EQ(names(), (QStringList{"Sunset", tricky}));
    EXPECT_EQ(column(tricky, "raceScreenText").stringValue(), "4,5,6");
    EXPECT_EQ(column("Sunset", "raceScreenText").stringValue(), "184,184,184");
}

} // namespace
