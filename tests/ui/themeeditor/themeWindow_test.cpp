/*
 * Drives the theme editor window through the main window's general configuration page. It checks
 * what each action leaves in the working theme, the database, the preferences, the page's theme
 * list and the recorded notices. The fixture swaps in scripted file and colour dialogs, which use
 * their queued answers in order, one per dialog, and treat an empty queue as a cancel. It also
 * swaps in a sound output that records each played clip in m_played instead of playing it. Tests
 * open editors with openEditor, drive them with real mouse and key events, and read stored columns
 * back with storedText; TearDown deletes the editors left under the main window before removing
 * the output factory.
 */
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <deque>
#include <optional>

#include "SchemaDatabase.h"
#include "ScriptedColorDialogs.h"
#include "ScriptedFileDialogs.h"
#include "SoundFiles.h"
#include "WindowFixture.h"
#include "sound/PcmAudio.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/themeeditor/themeWindow.h"

namespace {

/// Records what Play hands to the sound device.
class RecordingOutput final : public AudioOutput
{
public:
    // Keeps the caller's list pointer without owning it, so the list must outlive each start call;
    // the fixture gives it &m_played and removes the factory in TearDown.
    explicit RecordingOutput(QList<PcmAudio>* played)
        : m_played(played)
    {}

    // Adds each clip in order and reports success, so each Play press that reaches the output adds
    // exactly one entry.
    bool start(const PcmAudio& audio) override
    {
        m_played->append(audio);
        return true;
    }

    // Nothing is sent to a device, so stopping has nothing to end.
    void stop() override {}

    // Always reports not playing, because no clip is ever running.
    bool isPlaying() const override
    {
        return false;
    }

private:
    // Not owned; the list belongs to whoever built this output.
    QList<PcmAudio>* m_played;
};

// Returns the box's item texts in display order, so a test can compare a whole list, order
// included, with listThemes or a saved copy.
QStringList itemsOf(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i) {
        items.append(box.itemText(i));
    }
    return items;
}

// Reads one column of the row with the given name. The name is bound as a parameter, but the
// column name is spliced into the SQL text, so callers pass literal column names. A failed query
// or a missing row gives an empty string.
QString storedText(const QString& themeName, const QString& column)
{
    const auto rows =
        G_Database->sqlSelect(QStringLiteral("SELECT %1 FROM theme_table WHERE name = ?").arg(column), {themeName});
    return rows && rows->recordCount() > 0 ? rows->idxField(1).stringValue() : QString();
}

} // namespace

// Adds to WindowFixture a temporary folder for test files, members that script the file and colour
// dialogs, and the record of played sounds.
class ThemeEditorTest : public WindowFixture
{
protected:
    // Installs the recording output before any editor exists, so each editor's Play lands in
    // m_played, and clears the notices so a test sees only those it caused.
    void SetUp() override
    {
        themeWindow::setAudioOutputFactory([this] { return std::make_unique<RecordingOutput>(&m_played); });
        s_program->notes.notices.clear();
    }

    void TearDown() override
    {
        // Deletes each editor a test left open under the main window, so none carries into the
        // next test.
        for (themeWindow* editor : window().findChildren<themeWindow*>()) {
            delete editor;
        }
        // Removed after the editors are gone, because the factory's lambda captures this fixture
        // and must not reach the next test.
        themeWindow::setAudioOutputFactory(nullptr);
    }

    /// Presses the general configuration page's edit-theme button; the editor it opened.
    themeWindow& openEditor()
    {
        // Counting editors before and after the click checks that the press made exactly one new
        // editor; the last child found is taken as that editor.
        const auto before = window().findChildren<themeWindow*>();
        QTest::mouseClick(window().generalConfigPage()->PushButton_GC_EditTheme(), Qt::LeftButton);
        const auto after = window().findChildren<themeWindow*>();
        EXPECT_EQ(after.size(), before.size() + 1) << "each press opens another editor";
        return *after.last();
    }

    static void typeThemeName(themeWindow& editor, const QString& name)
    {
        QLineEdit* text = editor.PopupMenu_ThemeSelect()->lineEdit();
        // Select-all then Backspace clears the combo box's own edit field, and the name is then
        // typed key by key as a user would; an empty name leaves the field blank, which tests use
        // for actions with no theme named.
        text->selectAll();
        QTest::keyClick(text, Qt::Key_Backspace);
        QTest::keyClicks(text, name);
    }

    static void chooseTheme(themeWindow& editor, const QString& name)
    {
        ComboBox* box = editor.PopupMenu_ThemeSelect();
        // Exact, case-sensitive match, so names differing only in letter case, such as Sunset and
        // sunset, pick different rows; a name not in the list gives index -1, which clears the
        // selection.
        box->setCurrentIndex(box->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    }

    static void clickColourRow(themeWindow& editor, int row)
    {
        // The colour list sits on tab 2 and is switched to first, so the click lands on a laid-out
        // row.
        editor.TabPanel_Theme()->setValue(2);
        Listbox* list = editor.Listbox_ItemColors();
        const QRect cell = list->visualItemRect(list->topLevelItem(row));
        // Clicks the row's centre on the viewport, where item clicks arrive; each click opens one
        // scripted colour dialog, and with no answer queued that dialog counts as cancelled.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }

    QString writePicture(const QString& name, QSize size, QColor colour)
    {
        // Writes a solid PNG of the given size into the temporary folder and returns its path even
        // if saving failed; EXPECT_TRUE records such a failure.
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = m_files.filePath(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // Writes raw bytes, so a test can give a file any name and content, such as a .png that
        // holds plain text; the QFile closes when it goes out of scope.
        QFile file(m_files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QStringList notices() const
    {
        // Returns a copy, so a test can keep an earlier snapshot while more notices arrive.
        return s_program->notes.notices;
    }

    // Temporary folder for pictures, sounds and exported files; it is removed together with the
    // fixture.
    QTemporaryDir m_files;
    // Queued answers for file dialogs, one used per dialog; it also records the titles, folders
    // and suggested names shown.
    ScriptedFileDialogs m_dialogs;
    // Queued colours for the colour picker, with the prompts and starting colours it was shown.
    ScriptedColorDialogs m_colours;
    // Each clip the editor handed to RecordingOutput, in play order.
    QList<PcmAudio> m_played;
};

// Checks scalePicture against a table. The side that reaches the box first fills it; the other
// side keeps the ratio and is cut down to a whole number, but never below 1.
TEST(ThemeEditorPictures, ScalePictureFitsTheBoxKeepingTheRatio)
{
    struct Case
    {
        QSize picture;
        QSize box;
        QSize expected;
    };

    // For example, 640x480 in 176x110 is limited by height: 110/480 of 640 is 146.67, which
    // becomes 146. 1920x1080 is limited by width: 176/1920 of 1080 is exactly 99.
    const Case cases[] = {
        {{1920, 1080}, {176, 110}, {176, 99}},
        {{640, 480}, {176, 110}, {146, 110}},
        {{1024, 768}, {176, 110}, {146, 110}},
        {{300, 200}, {176, 110}, {165, 110}},
        {{100, 100}, {176, 110}, {110, 110}}, // small pictures are enlarged
        {{50, 20}, {176, 110}, {176, 70}},
        {{348, 126}, {174, 63}, {174, 63}}, // the box's own ratio
        {{500, 300}, {125, 54}, {90, 54}},
        {{500, 216}, {125, 54}, {125, 54}},
        {{50, 50}, {125, 54}, {54, 54}},
        {{0, 0}, {125, 54}, {125, 54}}, // no picture: blank of the box's size
        {{100, 100}, {0, 50}, {1, 1}},  // a box without size: blank 1 x 1
        {{100, 100}, {40000, 50}, {1, 1}},
        {{1000, 3}, {100, 100}, {100, 1}}, // a side never truncates to nothing
        {{3, 1000}, {100, 100}, {1, 100}},
    };
    // A case with an empty picture size leaves the image null, which checks the blank result given
    // when there is no picture.
    for (const Case& c : cases) {
        QImage picture;
        if (!c.picture.isEmpty()) {
            picture = QImage(c.picture, QImage::Format_RGB32);
            picture.fill(Qt::red);
        }
        const QImage fitted = themeWindow::scalePicture(picture, c.box.width(), c.box.height());
        EXPECT_EQ(fitted.size(), c.expected)
            << c.picture.width() << "x" << c.picture.height() << " in " << c.box.width() << "x" << c.box.height();
        // Each result, blank ones included, has 32 bits per pixel.
        EXPECT_EQ(fitted.depth(), 32);
    }
}

TEST_F(ThemeEditorTest, OpensFromTheGeneralPageWithItsDesignedLayout)
{
    // Checks the new editor's fixed size, first tab, captions, colour rows and theme list, then
    // that a second press opens a separate editor with its own working theme.
    themeWindow& editor = openEditor();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Manage Themes"));
    EXPECT_EQ(editor.size(), themeWindow::kWindowSize);
    EXPECT_EQ(editor.minimumSize(), editor.maximumSize()) << "cannot be resized";
    // If the check fails, any build problems are printed, one per line.
    EXPECT_TRUE(editor.buildProblems().isEmpty()) << editor.buildProblems().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(editor.saving);
    EXPECT_EQ(editor.TabPanel_Theme()->value(), 0) << "opens on Images";
    EXPECT_EQ(editor.TabPanel_Theme()->tabBar()->tabText(3), QStringLiteral("Sounds"));
    EXPECT_EQ(editor.StaticText_Countdown0()->text(), QStringLiteral("Count Down 0"));
    EXPECT_EQ(editor.StaticText_Countdown10()->text(), QStringLiteral("Count Down 6+"));
    EXPECT_EQ(editor.Listbox_ItemColors()->rowCount(), 13);
    EXPECT_EQ(editor.Listbox_ItemColors()->cell(12, 0), QStringLiteral("Documentation Buttons"));
    EXPECT_EQ(editor.Listbox_ItemColors()->heading(0), QStringLiteral("Item Colors"));
    EXPECT_EQ(editor.PushButton_Save()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(editor.PopupMenu_ThemeSelect()->currentText(), window().bmTheme()->themeName)
        << "opens on the theme the main window shows";
    // The selector holds exactly the stored themes, in listThemes order.
    EXPECT_EQ(itemsOf(*editor.PopupMenu_ThemeSelect()), editor.tempTheme()->listThemes());
    // The button slots are built but lie beyond the window's right edge.
    EXPECT_GE(editor.Canvas_MainButton()->mapTo(&editor, QPoint(0, 0)).x(), editor.width());
    EXPECT_EQ(editor.Canvas_Topic()->size(), QSize(242, 32));

    themeWindow& second = openEditor();
    EXPECT_NE(&second, &editor);
    EXPECT_NE(second.tempTheme(), editor.tempTheme()) << "each editor has its own working theme";
}

TEST_F(ThemeEditorTest, OnlyAWhiteColourNameIsDrawnOnABlackCell)
{
    themeWindow& editor = openEditor();
    editor.show();
    // Shown and exposed so that grab() renders the list as it appears on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    Listbox& list = *editor.Listbox_ItemColors();
    // Row 11 is confirmed as the Navigation Buttons row before the loop relies on it.
    const int navigation = 11;
    ASSERT_EQ(list.cell(navigation, 0), QStringLiteral("Navigation Buttons"));

    // Only pure white gets a black cell; 255,255,254, one step off white, and the light and dark
    // greys keep the normal background.
    const struct
    {
        QColor picked;
        bool blackCell;
    } cases[] = {
        {QColor(255, 255, 255), true},
        {QColor(255, 255, 254), false},
        {QColor(250, 250, 250), false},
        {QColor(20, 20, 20), false},
    };

    for (const auto& c : cases) {
        m_colours.answers = {c.picked};
        clickColourRow(editor, navigation);
        ASSERT_EQ(editor.tempTheme()->navigationText, c.picked);
        clickColourRow(editor, 0); // cancelled: the row drawn is no longer the selected one
        QApplication::processEvents();
        const QImage drawn = list.viewport()->grab().toImage();
        const QRect cell = list.visualItemRect(list.topLevelItem(navigation));
        // Beyond the caption's end only the cell's background shows.
        const QColor background = drawn.pixelColor(cell.right() - 2, cell.center().y());
        EXPECT_EQ(background == QColor(Qt::black), c.blackCell) << c.picked.name().toStdString();
        bool captionInColour = false;
        // Scans the cell for any pixel in the exact picked colour, which proves the caption is
        // drawn in it; both loops stop at the first hit.
        for (int y = cell.top(); y <= cell.bottom() && !captionInColour; ++y) {
            for (int x = cell.left(); x < cell.right() && !captionInColour; ++x) {
                captionInColour = drawn.pixelColor(x, y) == c.picked;
            }
        }
        EXPECT_TRUE(captionInColour) << c.picked.name().toStdString();
        if (c.blackCell) {
            // Keeps a picture of the white-on-black case only.
            saveShot(list, QStringLiteral("theme-colours-white-name.png"));
        }
    }
}

TEST_F(ThemeEditorTest, NewThemeFromTheBuiltInOneIsEditedSavedAppliedExportedAndImported)
{
    themeWindow& editor = openEditor();
    GeneralConfigPage& page = *window().generalConfigPage();
    // The editor's working theme; the same object is read after each theme switch below, so the
    // reference stays valid for the whole test.
    theme& work = *editor.tempTheme();

    // A new theme from the built-in one.
    chooseTheme(editor, QStringLiteral("Brenmoor"));
    ASSERT_EQ(work.themeName, QStringLiteral("Brenmoor"));
    typeThemeName(editor, QStringLiteral("Club"));
    EXPECT_EQ(work.themeName, QStringLiteral("Brenmoor")) << "typing a name loads nothing";
    // Create copies the loaded theme under the typed name, adds it at the end of both the editor's
    // selector and the general page's list, and selects it.
    QTest::mouseClick(editor.PushButton_New(), Qt::LeftButton);
    ASSERT_TRUE(work.listThemes().contains(QStringLiteral("Club"))) << notices().join('\n').toStdString();
    EXPECT_EQ(itemsOf(*editor.PopupMenu_ThemeSelect()).last(), QStringLiteral("Club"));
    EXPECT_EQ(itemsOf(*page.PopupMenu1_GC_SelectTheme()).last(), QStringLiteral("Club"));
    EXPECT_EQ(editor.PopupMenu_ThemeSelect()->currentText(), QStringLiteral("Club"));
    // The new row's stored default text equals the built-in row's, which shows that Create copied
    // the stored columns.
    EXPECT_EQ(storedText("Club", "defaultText"), storedText("Brenmoor", "defaultText"));

    // Colours: the picker starts on black; a cancel changes nothing.
    editor.TabPanel_Theme()->setValue(2);
    // One queued colour: the click on row 2 uses it and records the prompt and the starting
    // colour; the start is black, not the row's current colour.
    m_colours.answers = {QColor(10, 20, 30)};
    clickColourRow(editor, 2);
    EXPECT_EQ(work.mainScreenText, QColor(10, 20, 30));
    EXPECT_EQ(m_colours.prompts.value(0), QStringLiteral("Select a Color"));
    EXPECT_EQ(m_colours.starts.value(0), QColor(0, 0, 0));
    m_colours.answers = {QColor(255, 255, 255)};
    clickColourRow(editor, 11);
    EXPECT_EQ(work.navigationText, QColor(255, 255, 255));
    // No answer is left in the queue, so this dialog is cancelled and the colour stays.
    clickColourRow(editor, 2);
    EXPECT_EQ(work.mainScreenText, QColor(10, 20, 30)) << "cancelled";

    // Pictures with their previews.
    editor.TabPanel_Theme()->setValue(0);
    // A 500x300 picture shows as 90x54 in the countdown preview, matching the scalePicture table
    // row for a 125x54 box.
    m_dialogs.answers = {writePicture("three.png", {500, 300}, Qt::darkGreen)};
    QTest::mouseClick(editor.PushButton_Countdown3(), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.titles.last(), QStringLiteral("Select a Count Down 3 image file"));
    EXPECT_EQ(m_dialogs.folders.last(), GM_PathBeside(QStringLiteral("theme")));
    EXPECT_EQ(work.countdown3.size(), QSize(500, 300));
    EXPECT_EQ(editor.Canvas_Countdown3()->backdrop().size(), QSize(90, 54));

    m_dialogs.answers = {writePicture("wide.png", {400, 200}, Qt::darkBlue)};
    // Clicking the background preview itself opens a file dialog, just as the Browse button does
    // below.
    QTest::mouseClick(editor.Canvas_Background(), Qt::LeftButton);
    EXPECT_EQ(work.backgroundImage.size(), QSize(400, 200));
    EXPECT_EQ(editor.Canvas_Background()->backdrop().size(), QSize(176, 87));

    // A file that is no picture leaves the old picture, in the theme and the preview.
    const QString broken = writeFile("broken.png", "no picture at all");
    m_dialogs.answers = {broken};
    QTest::mouseClick(editor.PushButton_BackgroundBrowse(), Qt::LeftButton);
    EXPECT_EQ(work.backgroundImage.size(), QSize(400, 200));
    EXPECT_EQ(editor.Canvas_Background()->backdrop().size(), QSize(176, 87));
    ASSERT_FALSE(notices().isEmpty());
    EXPECT_TRUE(notices().last().contains(QStringLiteral("broken.png"))) << notices().last().toStdString();
    m_dialogs.answers = {broken};
    // The same unreadable file for a countdown slot gives the generic please-select-image notice
    // instead of one naming the file.
    QTest::mouseClick(editor.PushButton_Countdown3(), Qt::LeftButton);
    EXPECT_EQ(notices().last(), Translations::t_pleaseselectimage());
    EXPECT_EQ(work.countdown3.size(), QSize(500, 300));
    EXPECT_EQ(editor.Canvas_Countdown3()->backdrop().size(), QSize(90, 54));

    // Two answers, used in order: the logo, then its mask. The 348x126 logo fits its 174x63 box at
    // exactly half size.
    m_dialogs.answers = {writePicture("logo.png", {348, 126}, Qt::yellow),
                         writePicture("logomask.png", {348, 126}, Qt::black)};
    QTest::mouseClick(editor.PushButton_MainLogo(), Qt::LeftButton);
    EXPECT_EQ(work.mainLogo.size(), QSize(348, 126));
    EXPECT_FALSE(work.mainLogo_Mask.isNull());
    EXPECT_EQ(editor.Canvas_MainLogo()->backdrop().size(), QSize(174, 63));

    editor.TabPanel_Theme()->setValue(1);
    // Navigation buttons take three files in turn: face, mask, then mouse-over picture. The last
    // dialog's title names the mouse-over step.
    m_dialogs.answers = {writePicture("nav.png", {120, 35}, Qt::red),
                         writePicture("navmask.png", {120, 35}, Qt::black),
                         writePicture("navover.png", {120, 35}, Qt::magenta)};
    QTest::mouseClick(editor.PushButton_NavigationBrowse(), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.titles.last(), QStringLiteral("Select a Navigation Buttons button mouse over image file"));
    EXPECT_EQ(work.navigation_MouseOver.pixelColor(0, 0), QColor(Qt::magenta));
    EXPECT_TRUE(work.main_Button.isNull() || work.main_Button != work.navigation_Button) << "shared face only";
    EXPECT_EQ(editor.Canvas_NavigationButton()->backdrop().size(), QSize(120, 35));

    // Sounds: usual formats are taken and play; one that cannot be decoded is refused by name.
    editor.TabPanel_Theme()->setValue(3);
    // writeToneFile returns the encoded bytes; these same bytes are later compared with what Save
    // stored and what Import brought back.
    const QByteArray wav = writeToneFile(SoundFileFormat::Wav16, 22050, 1, 200);
    m_dialogs.answers = {writeFile("beep.wav", wav)};
    QTest::mouseClick(editor.PushButton_LBBrowse(), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.titles.last(), QStringLiteral("Select the Lap Beep sound file"));
    EXPECT_EQ(work.F_lapBeep, m_files.filePath("beep.wav"));
    // Play sends exactly one non-null decoded clip to the recording output.
    QTest::mouseClick(editor.PushButton_LBPlay(), Qt::LeftButton);
    ASSERT_EQ(m_played.size(), 1);
    EXPECT_FALSE(m_played.last().isNull());

    const QByteArray mp3 = writeToneFile(SoundFileFormat::Mp3, 44100, 2, 300);
    // writeToneFile can give no bytes for MP3; this part is then skipped, and m_played keeps one
    // clip.
    if (!mp3.isEmpty()) {
        m_dialogs.answers = {writeFile("horn.mp3", mp3)};
        QTest::mouseClick(editor.PushButton_EHBrowse(), Qt::LeftButton);
        EXPECT_EQ(work.F_endingHorn, m_files.filePath("horn.mp3"));
        QTest::mouseClick(editor.PushButton_EHPlay(), Qt::LeftButton);
        EXPECT_EQ(m_played.size(), 2);
    }
    const Sound hornBefore = work.startingHorn;
    const int noticesBefore = notices().size();
    // 4000 copies of one byte under an .mp3 name cannot be decoded. The result is one notice
    // naming the file, the loaded sound stays as it was, and its path stays empty.
    m_dialogs.answers = {writeFile("noise.mp3", QByteArray(4000, '\x5a'))};
    QTest::mouseClick(editor.PushButton_SHBrowse(), Qt::LeftButton);
    ASSERT_EQ(notices().size(), noticesBefore + 1) << "one message, naming the file";
    EXPECT_TRUE(notices().last().contains(QStringLiteral("noise.mp3"))) << notices().last().toStdString();
    EXPECT_EQ(work.startingHorn, hornBefore);
    EXPECT_TRUE(work.F_startingHorn.isEmpty());
    m_dialogs.answers = {};
    // With no answer queued, the countdown sound dialog is cancelled.
    QTest::mouseClick(editor.PushButton_CDBrowse(), Qt::LeftButton);
    EXPECT_EQ(notices().last(), Translations::t_pleaseselectsound()) << "cancelled";

    // Saves a picture of each of the four tabs, named after the tab's caption.
    for (int tab = 0; tab < 4; ++tab) {
        editor.TabPanel_Theme()->setValue(tab);
        saveShot(editor, QStringLiteral("themeEditor_%1.png").arg(editor.TabPanel_Theme()->tabBar()->tabText(tab)));
    }

    // Save, then apply it to the main window through the general page's theme list.
    QTest::mouseClick(editor.PushButton_Save(), Qt::LeftButton);
    EXPECT_FALSE(editor.saving);
    // A separate theme object loaded from the database by name shows what Save wrote, including
    // the lap beep as the file's own bytes.
    theme stored;
    stored.set(QStringLiteral("Club"));
    EXPECT_EQ(stored.mainScreenText, QColor(10, 20, 30));
    EXPECT_EQ(stored.countdown3.size(), QSize(500, 300));
    EXPECT_EQ(stored.backgroundImage.size(), QSize(400, 200));
    ASSERT_TRUE(stored.lapBeep);
    EXPECT_EQ(*stored.lapBeep, wav);
    // Save does not add a second Club to the general page's list.
    EXPECT_EQ(itemsOf(*page.PopupMenu1_GC_SelectTheme()).count(QStringLiteral("Club")), 1);

    // The tests set windowOpened before each change to the page's list that they expect to reach
    // the main window and the preferences.
    page.windowOpened = true;
    // The editor is switched to Club too, so the edit and Save below act on the theme the main
    // window shows.
    chooseTheme(editor, QStringLiteral("Club"));
    PopupMenu* list = page.PopupMenu1_GC_SelectTheme();
    list->setCurrentIndex(list->findText(QStringLiteral("Club")));
    EXPECT_EQ(window().bmTheme()->themeName, QStringLiteral("Club"));
    EXPECT_EQ(window().bmTheme()->mainScreenText, QColor(10, 20, 30));
    EXPECT_EQ(G_Preferences->readS(QStringLiteral("themeName")), QStringLiteral("Club"));

    // A Save of the theme the main window shows shows the saved version at once.
    m_colours.answers = {QColor(1, 2, 3)};
    clickColourRow(editor, 2);
    QTest::mouseClick(editor.PushButton_Save(), Qt::LeftButton);
    EXPECT_EQ(window().bmTheme()->mainScreenText, QColor(1, 2, 3));

    // Export to a file, import into a fresh database.
    const QString exported = m_files.filePath("theme_Club.txt");
    // The export dialog is answered with a path in the temporary folder; the suggested file name
    // is theme_, then the theme name, then .txt.
    m_dialogs.answers = {exported};
    QTest::mouseClick(editor.PushButton_Export(), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.suggested.last(), QStringLiteral("theme_Club.txt"));
    ASSERT_TRUE(QFile::exists(exported)) << notices().join('\n').toStdString();
    {
        // While fresh lives, a new editor sees a database without Club; that editor is deleted
        // before fresh goes out of scope.
        SchemaDatabase fresh(m_files.filePath("fresh.sqlite"));
        themeWindow& other = openEditor();
        const QStringList before = other.tempTheme()->listThemes();
        ASSERT_FALSE(before.contains(QStringLiteral("Club")));
        m_dialogs.answers = {exported};
        QTest::mouseClick(other.PushButton_Import(), Qt::LeftButton);
        // Import appends Club after the themes already listed, selects it and loads it. It carries
        // the later colour 1,2,3 and the lap beep bytes, and shows the countdown preview at its
        // fitted size.
        EXPECT_EQ(other.tempTheme()->listThemes(), before + QStringList{QStringLiteral("Club")});
        EXPECT_EQ(other.PopupMenu_ThemeSelect()->currentText(), QStringLiteral("Club"));
        EXPECT_EQ(other.tempTheme()->mainScreenText, QColor(1, 2, 3));
        ASSERT_TRUE(other.tempTheme()->lapBeep);
        EXPECT_EQ(*other.tempTheme()->lapBeep, wav);
        EXPECT_EQ(other.Canvas_Countdown3()->backdrop().size(), QSize(90, 54));
        delete &other;
    }
}

TEST_F(ThemeEditorTest, TheEditorShowsWhatTheThemeFilesOperationsRefuse)
{
    themeWindow& editor = openEditor();
    // With a blank name, Export is refused with one notice.
    typeThemeName(editor, QString());
    QTest::mouseClick(editor.PushButton_Export(), Qt::LeftButton);
    EXPECT_EQ(notices(), QStringList{"Please select a theme to export first"});

    // A file whose theme has no name: the reason, then that nothing was imported.
    s_program->notes.notices.clear();
    // A theme file that has a colour but no name element.
    m_dialogs.answers = {writeFile("nameless.txt", "<Theme><mainScreenText>1,2,3</mainScreenText></Theme>")};
    const QStringList before = editor.tempTheme()->listThemes();
    QTest::mouseClick(editor.PushButton_Import(), Qt::LeftButton);
    EXPECT_EQ(notices(), (QStringList{"Corrupt theme file selected", "Error, theme was not imported"}));
    EXPECT_EQ(editor.tempTheme()->listThemes(), before);

    // A clash of names is asked in the window's question; No stores a numbered copy.
    s_program->notes.notices.clear();
    // The scripted answer No to the overwrite question.
    s_program->notes.answers = {false};
    m_dialogs.answers = {writeFile("again.txt", "<Theme><name>Brenmoor</name></Theme>")};
    QTest::mouseClick(editor.PushButton_Import(), Qt::LeftButton);
    EXPECT_EQ(s_program->notes.questions.last(),
              "A theme exists with this name, do you want to overwrite the existing theme?");
    // The question's look is recorded too: Yes as the default button, with the caution icon.
    const RecordedQuestionLook caution{QuestionDefault::Yes, QuestionIcon::Caution};
    EXPECT_EQ(s_program->notes.questionLooks.last(), caution) << "Yes is the action button, with the caution icon";
    // With No, the import is stored under the name with 1 appended, and no notice is shown.
    EXPECT_TRUE(editor.tempTheme()->listThemes().contains("Brenmoor1")) << notices().join('\n').toStdString();
    EXPECT_TRUE(notices().isEmpty()) << notices().join('\n').toStdString();
}

TEST_F(ThemeEditorTest, PickedSoundFilesStayWithTheThemeTheyWerePickedFor)
{
    theme seed;
    // Two themes are stored outside the editor, which lists them when it opens.
    seed.create(QStringLiteral("Alpha"));
    seed.create(QStringLiteral("Beta"));
    themeWindow& editor = openEditor();
    theme& work = *editor.tempTheme();
    chooseTheme(editor, QStringLiteral("Alpha"));
    ASSERT_EQ(work.themeName, QStringLiteral("Alpha"));

    // A FLAC tone; an empty result stops the test, because nothing could be picked.
    const QByteArray picked = writeToneFile(SoundFileFormat::Flac, 44100, 1, 150, 880.0);
    ASSERT_FALSE(picked.isEmpty());
    m_dialogs.answers = {writeFile("picked.flac", picked)};
    QTest::mouseClick(editor.PushButton_CDBrowse(), Qt::LeftButton);
    ASSERT_FALSE(work.F_countdownBeep.isEmpty());

    // Switching themes drops the picked file path, so saving Beta cannot store the sound picked
    // for Alpha.
    chooseTheme(editor, QStringLiteral("Beta"));
    ASSERT_EQ(work.themeName, QStringLiteral("Beta"));
    EXPECT_TRUE(work.F_countdownBeep.isEmpty());
    QTest::mouseClick(editor.PushButton_Save(), Qt::LeftButton);
    // The stored sound columns are compared with the picked bytes in Base64; neither theme may
    // hold them.
    EXPECT_NE(storedText("Beta", "countdownBeep"), QString::fromLatin1(picked.toBase64()))
        << "the sound picked for Alpha did not land in Beta";
    EXPECT_NE(storedText("Alpha", "countdownBeep"), QString::fromLatin1(picked.toBase64())) << "never saved";
}

TEST_F(ThemeEditorTest, NamesReachTheDatabaseBoundAndARefusedSaveKeepsTheStoredTheme)
{
    // A name with quotes, a closing parenthesis and SQL text; listThemes must return it unchanged
    // after Create.
    const QString name = QStringLiteral("O'Brien'); DROP TABLE theme_table; --");
    themeWindow& editor = openEditor();
    typeThemeName(editor, name);
    QTest::mouseClick(editor.PushButton_New(), Qt::LeftButton);
    ASSERT_TRUE(editor.tempTheme()->listThemes().contains(name)) << notices().join('\n').toStdString();
    const QString storedColour = storedText(name, "mainScreenText");

    // A trigger that aborts each insert into theme_table makes the write fail; it is committed so
    // the editor's Save meets it.
    G_Database->sqlExecute(QStringLiteral("CREATE TRIGGER refuse_theme BEFORE INSERT ON theme_table "
                                          "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"));
    G_Database->commit();
    m_colours.answers = {QColor(7, 8, 9)};
    clickColourRow(editor, 2);
    QTest::mouseClick(editor.PushButton_Save(), Qt::LeftButton);
    ASSERT_FALSE(notices().isEmpty());
    EXPECT_TRUE(notices().last().startsWith(QStringLiteral("Error inserting theme, ")))
        << notices().last().toStdString();
    EXPECT_EQ(storedText(name, "mainScreenText"), storedColour) << "the old row survives a refused save";
    // Removed and committed so that later writes to theme_table succeed again.
    G_Database->sqlExecute(QStringLiteral("DROP TRIGGER refuse_theme"));
    G_Database->commit();

    QTest::mouseClick(editor.PushButton_Delete(), Qt::LeftButton);
    EXPECT_FALSE(editor.tempTheme()->listThemes().contains(name));
    EXPECT_TRUE(editor.tempTheme()->listThemes().contains(QStringLiteral("Brenmoor")));
}

TEST_F(ThemeEditorTest, AfterCreateChoosingThePreviousThemeLoadsItAndSaveLeavesItAlone)
{
    themeWindow& editor = openEditor();
    theme& work = *editor.tempTheme();
    chooseTheme(editor, QStringLiteral("Brenmoor"));
    const QString builtIn = storedText("Brenmoor", "mainScreenText");
    m_colours.answers = {QColor(1, 2, 3)};
    // An edit made before Create.
    clickColourRow(editor, 2);
    typeThemeName(editor, QStringLiteral("Night"));
    // Create stores the edits made so far under the name Night.
    QTest::mouseClick(editor.PushButton_New(), Qt::LeftButton);
    ASSERT_TRUE(work.listThemes().contains(QStringLiteral("Night"))) << notices().join('\n').toStdString();

    m_colours.answers = {QColor(4, 5, 6)};
    // An edit after Create, then a switch back to Brenmoor without saving; the switch loads
    // Brenmoor as stored.
    clickColourRow(editor, 2);
    chooseTheme(editor, QStringLiteral("Brenmoor"));
    EXPECT_EQ(editor.PopupMenu_ThemeSelect()->currentText(), QStringLiteral("Brenmoor"));
    EXPECT_NE(work.mainScreenText, QColor(4, 5, 6)) << "the stored theme is loaded, the edits are gone";
    // Saving Brenmoor now writes its loaded values, which leaves the built-in row as it was.
    QTest::mouseClick(editor.PushButton_Save(), Qt::LeftButton);
    EXPECT_EQ(storedText("Brenmoor", "mainScreenText"), builtIn);

    chooseTheme(editor, QStringLiteral("Night"));
    EXPECT_EQ(work.mainScreenText, QColor(1, 2, 3)) << "the created theme holds the edits made before Create";
    QTest::mouseClick(editor.PushButton_Delete(), Qt::LeftButton);
}

TEST_F(ThemeEditorTest, DeletingTheActiveThemeFallsBackToTheDefaultTheme)
{
    theme seed;
    // Gone is stored, added to the page's list by hand and chosen, which makes it the club's theme
    // in the preferences.
    seed.create(QStringLiteral("Gone"));
    GeneralConfigPage& page = *window().generalConfigPage();
    page.windowOpened = true;
    PopupMenu* list = page.PopupMenu1_GC_SelectTheme();
    list->addItem(QStringLiteral("Gone"));
    list->setCurrentIndex(list->findText(QStringLiteral("Gone")));
    ASSERT_EQ(G_Preferences->readS(QStringLiteral("themeName")), QStringLiteral("Gone"));

    themeWindow& editor = openEditor();
    EXPECT_EQ(editor.PopupMenu_ThemeSelect()->currentText(), QStringLiteral("Gone"));
    // Deleting the club's theme moves the preference, the page's list and the main window back to
    // Brenmoor, and removes Gone from the list.
    QTest::mouseClick(editor.PushButton_Delete(), Qt::LeftButton);
    EXPECT_EQ(G_Preferences->readS(QStringLiteral("themeName")), QStringLiteral("Brenmoor"));
    EXPECT_EQ(list->currentText(), QStringLiteral("Brenmoor"));
    EXPECT_EQ(window().bmTheme()->themeName, QStringLiteral("Brenmoor"));
    EXPECT_FALSE(itemsOf(*list).contains(QStringLiteral("Gone")));

    // The built-in theme itself is refused with its own notice.
    typeThemeName(editor, QStringLiteral("Brenmoor"));
    QTest::mouseClick(editor.PushButton_Delete(), Qt::LeftButton);
    EXPECT_EQ(notices().last(), Translations::t_defaultthemecannotdelete());
}

// A theme name is one name whatever its letter case: Create refuses another spelling of a stored
// name, Delete finds the stored theme as the club's chosen theme is found, the built-in theme is
// refused in any case, and a Delete that finds no theme says and changes nothing. Every Delete
// refills the box.
TEST_F(ThemeEditorTest, ANameInOtherLetterCaseIsTheSameTheme)
{
    theme seed;
    seed.create(QStringLiteral("Case Theme"));
    GeneralConfigPage& page = *window().generalConfigPage();
    page.windowOpened = true;
    PopupMenu* list = page.PopupMenu1_GC_SelectTheme();
    list->addItem(QStringLiteral("Case Theme"));
    list->setCurrentIndex(list->findText(QStringLiteral("Case Theme")));
    ASSERT_EQ(G_Preferences->readS(QStringLiteral("themeName")), QStringLiteral("Case Theme"));
    // The page's list as it is now, kept to show later that a Delete of an unknown name leaves it
    // alone.
    const QStringList listed = itemsOf(*list);

    themeWindow& editor = openEditor();
    ComboBox& box = *editor.PopupMenu_ThemeSelect();
    ASSERT_EQ(box.currentText(), QStringLiteral("Case Theme"));
    const QStringList stored = editor.tempTheme()->listThemes();
    // Cleared so that the notices below come only from these actions.
    s_program->notes.notices.clear();

    typeThemeName(editor, QStringLiteral("case theme"));
    QTest::mouseClick(editor.PushButton_New(), Qt::LeftButton);
    EXPECT_EQ(notices(), QStringList{"Please enter a unique name for the theme you wish to create"});
    EXPECT_EQ(editor.tempTheme()->listThemes(), stored);

    typeThemeName(editor, QStringLiteral("bRENMOOR"));
    QTest::mouseClick(editor.PushButton_Delete(), Qt::LeftButton);
    // mid(1) skips the Create notice still in the list; the Delete of the built-in name in other
    // letter case adds exactly one.
    EXPECT_EQ(notices().mid(1), QStringList{"The default theme can not be deleted"});
    EXPECT_EQ(editor.tempTheme()->listThemes(), stored);
    EXPECT_EQ(itemsOf(box), stored) << "refilled";
    EXPECT_EQ(box.currentText(), QString()) << "refilled";

    s_program->notes.notices.clear();
    // A name with no stored theme behind it.
    typeThemeName(editor, QStringLiteral("Nobody"));
    QTest::mouseClick(editor.PushButton_Delete(), Qt::LeftButton);
    EXPECT_TRUE(notices().isEmpty()) << notices().join('|').toStdString();
    EXPECT_EQ(box.currentText(), QString()) << "refilled";
    EXPECT_EQ(G_Preferences->readS(QStringLiteral("themeName")), QStringLiteral("Case Theme"));
    EXPECT_EQ(list->currentText(), QStringLiteral("Case Theme"));
    EXPECT_EQ(itemsOf(*list), listed);
    EXPECT_EQ(window().bmTheme()->themeName, QStringLiteral("Case Theme"));

    // A third spelling deletes the stored Case Theme and moves the club to Brenmoor.
    typeThemeName(editor, QStringLiteral("CASE THEME"));
    QTest::mouseClick(editor.PushButton_Delete(), Qt::LeftButton);
    EXPECT_TRUE(notices().isEmpty()) << notices().join('|').toStdString();
    EXPECT_FALSE(editor.tempTheme()->listThemes().contains(QStringLiteral("Case Theme")));
    EXPECT_FALSE(itemsOf(box).contains(QStringLiteral("Case Theme")));
    EXPECT_EQ(G_Preferences->readS(QStringLiteral("themeName")), QStringLiteral("Brenmoor"));
    EXPECT_EQ(list->currentText(), QStringLiteral("Brenmoor"));
    EXPECT_EQ(window().bmTheme()->themeName, QStringLiteral("Brenmoor"));
    EXPECT_FALSE(itemsOf(*list).contains(QStringLiteral("Case Theme")));
}

// The club's chosen theme stored in other letter case than its theme: the window opens on that
// theme, and deleting it in a third spelling sends the club back to the built-in theme.
TEST_F(ThemeEditorTest, TheClubsThemeInOtherLetterCaseIsFoundAndDeletedAsTheSameTheme)
{
    theme seed;
    seed.mainScreenText = QColor(4, 5, 6);
    ASSERT_TRUE(seed.create(QStringLiteral("Paddock")));
    // The preference is written in lower case, while the stored theme is Paddock.
    G_Preferences->write(QStringLiteral("themeName"), QStringLiteral("paddock"));
    delete mainWindow::openInstance(); // a window that opens on the stored preference
    window().generalConfigPage()->windowOpened = true;
    PopupMenu* list = window().generalConfigPage()->PopupMenu1_GC_SelectTheme();
    // Both the list and the main window show the stored spelling, Paddock, with its stored colour.
    EXPECT_EQ(list->currentText(), QStringLiteral("Paddock"));
    EXPECT_EQ(window().bmTheme()->themeName, QStringLiteral("Paddock"));
    EXPECT_EQ(window().bmTheme()->mainScreenText, QColor(4, 5, 6));

    themeWindow& editor = openEditor();
    EXPECT_EQ(editor.PopupMenu_ThemeSelect()->currentText(), QStringLiteral("Paddock"));
    typeThemeName(editor, QStringLiteral("PADDOCK"));
    QTest::mouseClick(editor.PushButton_Delete(), Qt::LeftButton);
    EXPECT_FALSE(editor.tempTheme()->listThemes().contains(QStringLiteral("Paddock")));
    EXPECT_EQ(G_Preferences->readS(QStringLiteral("themeName")), QStringLiteral("Brenmoor"));
    EXPECT_EQ(list->currentText(), QStringLiteral("Brenmoor"));
    EXPECT_EQ(window().bmTheme()->themeName, QStringLiteral("Brenmoor"));
}

// A database from before that rule may hold two names that differ only in letter case: each is
// chosen, loaded and deleted as itself, and deleting the one that is not the club's theme leaves
// the club's theme alone.
TEST_F(ThemeEditorTest, TwoStoredNamesInOtherLetterCaseStayReachable)
{
    // Two rows that differ only in letter case, each with its own colour, so each load shows which
    // row it came from.
    theme seed;
    seed.mainScreenText = QColor(1, 1, 1);
    ASSERT_TRUE(seed.create(QStringLiteral("Sunset")));
    seed.mainScreenText = QColor(2, 2, 2);
    ASSERT_TRUE(seed.create(QStringLiteral("sunset")));
    GeneralConfigPage& page = *window().generalConfigPage();
    page.windowOpened = true;
    PopupMenu* list = page.PopupMenu1_GC_SelectTheme();
    list->addItems({QStringLiteral("Sunset"), QStringLiteral("sunset")});
    // The case-sensitive find picks Sunset, not sunset, so the main window shows 1,1,1.
    list->setCurrentIndex(list->findText(QStringLiteral("Sunset"), Qt::MatchFixedString | Qt::MatchCaseSensitive));
    ASSERT_EQ(window().bmTheme()->mainScreenText, QColor(1, 1, 1));

    themeWindow& editor = openEditor();
    ComboBox& box = *editor.PopupMenu_ThemeSelect();
    EXPECT_EQ(box.currentText(), QStringLiteral("Sunset"));
    // Chosen with the mouse, each spelling loads its own row.
    ASSERT_TRUE(chooseWithMouse(box, QStringLiteral("sunset")));
    EXPECT_EQ(editor.tempTheme()->themeName, QStringLiteral("sunset"));
    EXPECT_EQ(editor.tempTheme()->mainScreenText, QColor(2, 2, 2));
    ASSERT_TRUE(chooseWithMouse(box, QStringLiteral("Sunset")));
    EXPECT_EQ(editor.tempTheme()->mainScreenText, QColor(1, 1, 1));

    s_program->notes.notices.clear();
    typeThemeName(editor, QStringLiteral("sunset"));
    // Deleting sunset leaves Sunset in place, still the club's theme, in the preferences and in
    // the page's list.
    QTest::mouseClick(editor.PushButton_Delete(), Qt::LeftButton);
    EXPECT_TRUE(notices().isEmpty()) << notices().join('|').toStdString();
    EXPECT_TRUE(editor.tempTheme()->listThemes().contains(QStringLiteral("Sunset")));
    EXPECT_FALSE(editor.tempTheme()->listThemes().contains(QStringLiteral("sunset")));
    EXPECT_EQ(G_Preferences->readS(QStringLiteral("themeName")), QStringLiteral("Sunset"));
    EXPECT_EQ(list->currentText(), QStringLiteral("Sunset"));
    EXPECT_TRUE(itemsOf(*list).contains(QStringLiteral("Sunset")));
    EXPECT_FALSE(itemsOf(*list).contains(QStringLiteral("sunset")));

    typeThemeName(editor, QStringLiteral("Sunset"));
    // Deleting Sunset, the club's theme, sends the club back to Brenmoor.
    QTest::mouseClick(editor.PushButton_Delete(), Qt::LeftButton);
    EXPECT_EQ(G_Preferences->readS(QStringLiteral("themeName")), QStringLiteral("Brenmoor"));
    EXPECT_EQ(list->currentText(), QStringLiteral("Brenmoor"));
}

// Each action is covered by the one notice window until its work is done.
TEST_F(ThemeEditorTest, ActionsShowTheirNoticesInTheNoticeWindow)
{
    themeWindow& editor = openEditor();
    // Each timed notice records its message, its time limit, how often it was shown, and whether
    // it timed out or was closed.
    auto& shown = s_program->notes.timedNotices;
    chooseTheme(editor, QStringLiteral("Brenmoor"));
    shown.clear();
    typeThemeName(editor, QStringLiteral("Noticed"));
    QTest::mouseClick(editor.PushButton_New(), Qt::LeftButton);
    QTest::mouseClick(editor.PushButton_Save(), Qt::LeftButton);
    m_dialogs.answers = {m_files.filePath("theme_Noticed.txt")};
    QTest::mouseClick(editor.PushButton_Export(), Qt::LeftButton);
    // Export wrote to a path in the temporary folder; this empty answer list cancels the Import
    // dialog.
    m_dialogs.answers = {};
    QTest::mouseClick(editor.PushButton_Import(), Qt::LeftButton);

    QStringList seen;
    for (const auto& notice : shown) {
        // One line per notice: the message, the time limit, then " shown" if it was shown exactly
        // once, " timed out" and " closed" when those happened.
        seen.append(QStringLiteral("%1 %2%3%4%5")
                        .arg(notice->message)
                        .arg(notice->timeLimit)
                        .arg(notice->shows == 1 ? " shown" : "")
                        .arg(notice->timedOut ? " timed out" : "")
                        .arg(notice->closed ? " closed" : ""));
    }
    // Shown before the work, so it is on the screen while the work holds the event loop.
    EXPECT_EQ(seen,
              QStringList({"Creating 100 shown timed out",
                           "Saving 100 shown timed out",
                           "Exporting 100 shown timed out closed",
                           "Importing 100 shown timed out closed"}));
    // The cancelled Import still reports that nothing was imported.
    EXPECT_EQ(notices().value(0), "Error, theme was not imported") << notices().join('|').toStdString();
    delete &editor;
}

// A window closed while a box its own handler opened is up (a logout closes every window, the
// box's loop runs meanwhile) is deleted only once that handler has returned: the handler goes
// on after the box, and must not go on in a freed window.
TEST_F(ThemeEditorTest, AnEditorClosedWhileItsSaveShowsABoxOutlivesTheSave)
{
    // A notifier whose notice runs its own event loop, as a modal box would, and closes the editor
    // from inside that loop.
    struct ClosingNotifier : Notifier
    {
        QPointer<themeWindow> editor;
        bool aliveAfterTheBox = false;

        void notice(const QString&) override
        {
            // The box's own loop runs, and the window is closed in it.
            QEventLoop loop;
            // The first zero timer closes the editor while the loop runs; it then queues the quit,
            // so anything the close posted gets a pass of the loop before the loop ends.
            QTimer::singleShot(0, &loop, [this, &loop] {
                editor->close();
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
            });
            loop.exec();
            // The QPointer turns null if the editor was deleted, so this records whether the
            // editor survived the box.
            aliveAfterTheBox = !editor.isNull();
        }

        // Each question is answered No.
        bool question(const QString&, QuestionDefault, QuestionIcon) override
        {
            return false;
        }
    } closing;

    themeWindow& editor = openEditor();
    closing.editor = &editor;
    // A blank name, so that Save shows a notice and runs the closing loop.
    typeThemeName(editor, QString());
    // Installed only for the Save; the fixture's recording notifier is put back before any check.
    GM_SetNotifier(&closing);
    QTest::mouseClick(editor.PushButton_Save(), Qt::LeftButton);
    GM_SetNotifier(&s_program->notes);
    EXPECT_TRUE(closing.aliveAfterTheBox) << "deleted while its Save still ran";
    QApplication::processEvents();
    // Runs pending deferred deletes, which the processEvents call above need not run, so any
    // delete the close asked for has happened before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.editor.isNull()) << "deleted once its Save returned";
}
