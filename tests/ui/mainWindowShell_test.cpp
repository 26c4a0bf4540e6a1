/*
 * Drives the main window through opening, closing, preference loading, picture scaling, logo
 * picking, the usage post and documentation links, each test building its window anew on whatever
 * preferences earlier steps left. SplashRecorder hooks the splash logger and closer so the opening
 * steps can be counted or made to fail, and storedPreferences snapshots the preferences table to
 * prove what opening writes. Tests that change shared preferences, the database or the web-service
 * host set them back before they end, because later tests and the next window read the same global
 * state.
 */
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QVersionNumber>
#include <optional>
#include <stdexcept>

#include "LoopbackHttpServer.h"
#include "PtyPair.h"
#include "RecordingUrlOpener.h"
#include "ScriptedFileDialogs.h"
#include "WindowFixture.h"
#include "core/WebService.h"
#include "hardware/SerialLapCounters.h"
#include "texts/Translations.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StartPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/widgets/PictureScaling.h"

namespace {

/// Records the splash window's progress texts and its closing.
struct SplashRecorder
{
    // Installing both hooks here means the window opened after this object reports to it. Throwing
    // from the logger when the text matches failAt makes that opening step fail as if the window's
    // own code had thrown.
    SplashRecorder()
    {
        GM_SetSplashLogger([this](const QString& text) {
            texts.append(text);
            if (text == failAt) {
                throw std::runtime_error("splash failed");
            }
        });
        GM_SetSplashCloser([this] { ++closed; });
    }

    // Clearing both hooks keeps a later window from calling the lambdas, which capture this
    // object, after it is gone.
    ~SplashRecorder()
    {
        GM_SetSplashLogger(nullptr);
        GM_SetSplashCloser(nullptr);
    }

    // Every progress text, in the order the window sent it.
    QStringList texts;
    // The step text at which the logger throws; each step text is compared whole.
    QString failAt;
    // How many times the closer ran; the tests expect exactly one per opening, also after a failed
    // step.
    int closed = 0;
};

/// The stored preferences as name=value lines.
QStringList storedPreferences()
{
    // Sorting by name makes two snapshots comparable line for line. Fields 1 and 2 are name and
    // value in the SELECT's order. A null result set skips the loop and yields an empty list.
    QStringList rows;
    auto set = G_Database->sqlSelect(QStringLiteral("SELECT name, value FROM preferences_table ORDER BY name"));
    for (; set && !set->eof(); set->moveNext()) {
        rows.append(set->idxField(1).stringValue() + QLatin1Char('=') + set->idxField(2).stringValue());
    }
    return rows;
}

// An opaque picture of one colour; ScalingAPicture reads a pixel back to check that scaling keeps
// this colour.
QImage solidPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    return picture;
}

} // namespace

// Each test opens its own window, so no state from an earlier window carries over.
class MainWindowShellTest : public WindowFixture
{
protected:
    /// A new window on the preferences as the test left them.
    mainWindow& reopen()
    {
        // The delete comes first so window() builds a new window from the stored preferences
        // rather than returning the open one.
        delete mainWindow::openInstance();
        return window();
    }

    // The global preferences the window reads and writes; a change made through it is seen by the
    // next window.
    Preferences& prefs()
    {
        return *G_Preferences;
    }
};

TEST_F(MainWindowShellTest, OpeningShowsItsStepsAndMarksEveryPageOpenedLast)
{
    // Created before the window so the recorder hears the opening from its first step.
    SplashRecorder splash;
    mainWindow& w = reopen();
    // The steps in the order the opening runs them; a step added, dropped or moved fails this
    // comparison.
    const QStringList expected = {"Main Window Initialized",
                                  "Setting Theme",
                                  "Create Race Screen Controls",
                                  "Main Window Set Defaults",
                                  "Main Window Initialize TTS",
                                  "Adjusting Max Racers And Row Spacing",
                                  "Divide By Zero",
                                  "Set Background",
                                  "Check for Updates"};
    EXPECT_EQ(splash.texts, expected);
    EXPECT_EQ(splash.closed, 1);
    EXPECT_TRUE(w.windowOpened);
    // Pages 0 to 7 are each checked, so a page whose open handler did not run is named by its
    // number.
    for (int number = 0; number < 8; ++number) {
        EXPECT_TRUE(w.page(number)->windowOpened) << number;
    }
    EXPECT_EQ(w.windowTitle(), prefs().readS("clubName"));
    // The build version label is the translated word, one space, then the window's version.
    EXPECT_EQ(w.startPage()->StaticText_BuildVersion()->text(), Translations::t_version() + " " + w.version);
}

TEST_F(MainWindowShellTest, AnErrorWhileOpeningIsReportedAndTheWindowStillOpens)
{
    // Kept so the club name, which this test overwrites to show saving still works, can be
    // restored.
    const QString clubName = prefs().readS("clubName");
    SplashRecorder splash;
    // Throwing at this step makes the opening fail partway; the checks below show the window still
    // opens and still saves.
    splash.failAt = QStringLiteral("Main Window Set Defaults");
    // Cleared so the check below sees only notices raised by this opening.
    s_program->notes.notices.clear();
    mainWindow& w = reopen();
    EXPECT_FALSE(s_program->notes.notices.isEmpty());
    EXPECT_EQ(splash.closed, 1);
    EXPECT_TRUE(w.windowOpened);
    EXPECT_TRUE(w.generalConfigPage()->windowOpened);
    // Settings changed afterwards are saved.
    w.generalConfigPage()->EditField_GC_ClubName()->setText(QStringLiteral("After the error"));
    EXPECT_EQ(prefs().readS("clubName"), "After the error");
    prefs().write("clubName", clubName);
    // Deleted so the next test does not start from a window whose opening failed.
    delete mainWindow::openInstance();
}

TEST_F(MainWindowShellTest, FillingThePagesWritesNothingButTheClosePromptRepair)
{
    struct Stored
    {
        const char* key;
        const char* value;
    };

    // Each value is odd or out of range, so the pages must show a default without writing it back;
    // only closePrompt, whose sometimes is unknown, is repaired in storage.
    const Stored stored[] = {{"closePrompt", "sometimes"},
                             {"emailRecipients", "9"},
                             {"emailRaceReports", "-2"},
                             {"emailServer", "smtp.example.org"},
                             {"editRacersScale", "0"},
                             {"editRacersMotor", "maybe"},
                             {"editRacersColor", "*"},
                             {"lapTimeSetting", "2"},
                             {"useAudio", "FALSE"},
                             {"windowMaximize", "FALSE"},
                             {"windowWidth", "1280"},
                             {"windowHeight", "800"},
                             {"windowTop", "40"},
                             {"windowLeft", "30"}};
    for (const Stored& each : stored) {
        prefs().write(QString::fromLatin1(each.key), QString::fromLatin1(each.value));
    }
    // The snapshot is taken with no window open, so it holds exactly what was written above.
    delete mainWindow::openInstance();
    QStringList before = storedPreferences();

    mainWindow& w = window();
    QStringList after = storedPreferences();
    // The only change the opening may make is repairing the close prompt to When Racing.
    before.replaceInStrings(QStringLiteral("closePrompt=sometimes"), QStringLiteral("closePrompt=When Racing"));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(after.contains(QStringLiteral("closePrompt=When Racing")));

    GeneralConfigPage& gc = *w.generalConfigPage();
    // Index 1 is When Racing. Recipients 9 and reports -2 fall back to index 0, and the port shows
    // 25 although none is stored.
    EXPECT_EQ(gc.PopupMenu1_GC_ClosePrompt()->listIndex(), 1);
    EXPECT_EQ(gc.PopupMenu_GC_EmailRecipients()->listIndex(), 0);
    EXPECT_EQ(gc.PopupMenu_GC_EmailReports()->listIndex(), 0);
    EXPECT_EQ(gc.EditField_GC_EmailServer()->text(), "smtp.example.org");
    EXPECT_EQ(gc.EditField_GC_EmailPort()->text(), "25");
    // editRacersColor of * ticks the colour box; lapTimeSetting 2 selects accuracy index 2.
    EXPECT_TRUE(gc.CheckBox_GC_RacerColors()->isChecked());
    EXPECT_FALSE(gc.CheckBox_GC_Audio()->isChecked());
    EXPECT_EQ(gc.PopupMenu_GC_HWAccuracy()->listIndex(), 2);
    // The switches are read by row position: email, scale, chassis, class, make, model, motor, crystal.
    const QList<bool> ticks = {true, false, true, true, true, true, false, true};
    // Rows 1 and 6 are the two switches written above with values other than *, so they are the
    // ones left unticked.
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(gc.Listbox_GC_EditRacerFields()->cellCheck(row, 1), ticks[row]) << row;
    }
    EditRacersPage& er = *w.editRacersPage();
    // The scale list holds one blank first item ahead of every stored scale part.
    EXPECT_EQ(er.scalePopUpMenu()->count(), prefs().scaleParts.size() + 1);
    EXPECT_EQ(er.scalePopUpMenu()->itemText(0), QString());
    // Left 30, top 40, 1280 by 800, and not maximized, since windowMaximize is FALSE and the size
    // is large enough.
    EXPECT_EQ(w.geometry(), QRect(30, 40, 1280, 800));
    EXPECT_FALSE(w.windowState().testFlag(Qt::WindowMaximized));
    saveShot(*w.generalConfigPage(), QStringLiteral("shell_general_config_filled.png"));

    // After opening, a tick of the list is stored under its row's switch.
    gc.Listbox_GC_EditRacerFields()->setCellCheck(6, 1, true);
    // The cell action is called after setting the check; it stores * for the motor row, row 6.
    gc.Listbox_GC_EditRacerFields_CellAction(gc.Listbox_GC_EditRacerFields(), 6, 1);
    EXPECT_EQ(prefs().readS("editRacersMotor"), "*");
    // TRUE is written back so later windows open maximized as they did before this test.
    prefs().write("windowMaximize", "TRUE");
    delete mainWindow::openInstance();
}

TEST_F(MainWindowShellTest, StoredGeometryTooSmallMaximizes)
{
    struct Case
    {
        const char* maximize;
        int width;
        int height;
        bool maximized;
    };

    // Below 1024 wide or below 590 high the window opens maximized even with FALSE stored: 1024 by
    // 590 stays normal, while 1024 by 589 and 1023 by 900 maximize. TRUE always maximizes.
    const Case cases[] = {
        {"FALSE", 1024, 590, false}, {"FALSE", 1024, 589, true}, {"FALSE", 1023, 900, true}, {"TRUE", 1280, 800, true}};
    for (const Case& c : cases) {
        prefs().write("windowMaximize", QString::fromLatin1(c.maximize));
        prefs().write("windowWidth", c.width);
        prefs().write("windowHeight", c.height);
        mainWindow& w = reopen();
        EXPECT_EQ(w.windowState().testFlag(Qt::WindowMaximized), c.maximized) << c.width << "x" << c.height;
        // Opening itself never writes the maximize setting.
        EXPECT_EQ(prefs().readS("windowMaximize"), c.maximize);
    }
}

// The window closed as a user closes it, each time a new one: the question comes as the close
// prompt says, No keeps the window and its race, and a close that goes on during a race stores
// the race's laps so far.
TEST_F(MainWindowShellTest, ClosingAsksAsTheClosePromptSays)
{
    struct Case
    {
        const char* prompt;
        bool racing;
        std::optional<bool> answer; ///< none: no question is asked
        bool staysOpen;
    };

    // The prompt text is matched without regard to case, as when racing shows. When Racing asks
    // only during a race and Never never asks. An unknown text such as sometimes closes without
    // asking, even during a race.
    const Case cases[] = {{"Always", false, false, true},
                          {"Always", false, true, false},
                          {"when racing", true, false, true},
                          {"When Racing", true, true, false},
                          {"When Racing", false, std::nullopt, false},
                          {"Never", true, std::nullopt, false},
                          {"sometimes", true, std::nullopt, false}};
    raceObject& race = s_program->race;
    // The counter type is switched to Keyboard so key presses count laps; it is restored at the
    // end.
    const QString make = prefs().hardwareType;
    prefs().hardwareType = QStringLiteral("Keyboard");
    // Racer 71 is removed from the database and from the race after the loop.
    s_program->addRacer(71, "Ann", "A");
    // The highest race id before the test. Every race the loop stores gets a larger id, which the
    // cleanup deletes.
    const QVariant racesBefore =
        G_Database->sqlSelect("SELECT ifnull(max(event_id), 0) AS n FROM race_table")->field("n").integerValue();
    // Counts the laps stored under the newest race, the one that a close during racing should have
    // saved.
    const auto storedLaps = [] {
        return G_Database
            ->sqlSelect("SELECT count(*) AS n FROM laps_table WHERE event_id = (SELECT max(event_id) FROM race_table)")
            ->field("n")
            .integerValue();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prompt << (c.racing ? ", racing" : ""));
        // A QPointer turns null once the window is destroyed, which shows whether the close went
        // on.
        QPointer<mainWindow> w = &reopen();
        w->show();
        // Written after the opening, which puts an unknown prompt back to "When Racing".
        prefs().write("closePrompt", QString::fromLatin1(c.prompt));
        if (c.racing) {
            // With manual clock ticks and a count-down of 1, runCountDown brings the race to its
            // active state inside the test, as the assertion after it checks.
            w->raceClock()->setManualTicks(true);
            race.setRaceType(QStringLiteral("Timed"));
            race.countDownTime = 1;
            race.minLapTime = 0;
            // Race names carry the start to the second: each race is named apart.
            TextField& name = *w->raceConfigPage()->eventNameField();
            QTest::keyClick(&name, Qt::Key_A, Qt::ControlModifier);
            // &c - cases is the case's index, so each race name differs.
            QTest::keyClicks(&name, QStringLiteral("Close %1").arg(&c - cases));
            QTest::mouseClick(w->raceConfigPage()->startRaceButton(), Qt::LeftButton);
            ASSERT_TRUE(race.countDownTimerActive) << s_program->notes.notices.join('|').toStdString();
            s_program->runCountDown();
            ASSERT_TRUE(race.M_RaceActive);
            // Three presses of A while racing. No laps are stored before the close; a close that
            // goes on stores two, as checked below.
            for (int passing = 0; passing < 3; ++passing) {
                QTest::keyClick(w, Qt::Key_A);
            }
            ASSERT_EQ(storedLaps(), 0);
        }
        // Only a case with an answer queues one; a case that asks nothing expects an empty
        // question list.
        s_program->notes.questions.clear();
        if (c.answer) {
            s_program->notes.answers = {*c.answer};
        }
        // close() returns true when the window accepts the close.
        EXPECT_EQ(w->close(), !c.staysOpen);
        EXPECT_EQ(s_program->notes.questions,
                  c.answer ? QStringList{Translations::t_areyousuretoclose()} : QStringList{});
        if (c.racing) {
            EXPECT_EQ(race.M_RaceActive, c.staysOpen);
            EXPECT_EQ(storedLaps(), c.staysOpen ? 0 : 2);
            if (c.staysOpen) {
                // A race kept running by No is stopped with its button so the next case starts
                // with no race.
                QTest::mouseClick(w->raceScreenPage()->stopRaceButton(), Qt::LeftButton);
            }
        }
        // Deferred deletions run here, so a window that accepted the close is destroyed before the
        // QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(bool(w), c.staysOpen);
    }
    // The club is left as the test found it.
    for (const char* table : {"summary_table", "laps_table", "laps_backup_table", "race_table"}) {
        // Rows of races stored by this test, all above racesBefore, are removed from every table
        // that holds them.
        run(QStringLiteral("DELETE FROM %1 WHERE event_id > ?;").arg(QLatin1String(table)), {racesBefore});
    }
    run("DELETE FROM racer_table WHERE racer_id = 71;");
    race.racers.removeIf([](const raceCarPtr& racer) { return racer->RacerID == 71; });
    prefs().hardwareType = make;
    // When Racing is the value the opening repairs to, so this leaves the prompt as other tests
    // expect it.
    prefs().write("closePrompt", "When Racing");
}

TEST_F(MainWindowShellTest, ClosingStoresTheBoundsAndAnsweringNoKeepsTheWindow)
{
    // Known bounds are stored so the check after No can show they were left alone.
    prefs().write("windowMaximize", "FALSE");
    prefs().write("windowWidth", 1100);
    prefs().write("windowHeight", 700);
    prefs().write("windowLeft", 5);
    prefs().write("windowTop", 6);
    prefs().write("closePrompt", "Always");
    QPointer<mainWindow> w = &reopen();
    w->show();
    // Moving the shown window makes its bounds differ from the stored ones.
    w->setGeometry(20, 30, 1200, 750);

    // The queued No makes close() return false and keeps the window, and the stored width is still
    // 1100.
    s_program->notes.answers = {false};
    EXPECT_FALSE(w->close());
    ASSERT_TRUE(w);
    EXPECT_EQ(prefs().readI("windowWidth"), 1100);

    s_program->notes.answers = {true};
    EXPECT_TRUE(w->close());
    // After Yes, the bounds at closing (20, 30, 1200 by 750) are the stored ones.
    EXPECT_EQ(prefs().readI("windowLeft"), 20);
    EXPECT_EQ(prefs().readI("windowTop"), 30);
    EXPECT_EQ(prefs().readI("windowWidth"), 1200);
    EXPECT_EQ(prefs().readI("windowHeight"), 750);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    prefs().write("closePrompt", "When Racing");
    prefs().write("windowMaximize", "TRUE");
}

TEST_F(MainWindowShellTest, AKyoshoCounterGetsItsStopBytesOnBothPortsAtClose)
{
    // Two pseudo-terminal pairs, one per counter port; the window writes to the driver side and
    // the test reads the device side.
    PtyPair first;
    PtyPair second;
    ASSERT_TRUE(first.isReady()) << first.errorText().toStdString();
    ASSERT_TRUE(second.isReady()) << second.errorText().toStdString();
    mainWindow& w = reopen();
    ASSERT_TRUE(w.SerialLapCounters1()->selfOpen(first.driverPath(), QStringLiteral("Kyosho IC")));
    ASSERT_TRUE(w.SerialLapCounters2()->selfOpen(second.driverPath(), QStringLiteral("Kyosho IC")));
    // Bytes written while opening are drained, so only what Event_Close writes is read below.
    first.drainDevice();
    second.drainDevice();

    const QString before = prefs().hardwareType;
    // With another hardware type set, Event_Close writes nothing to either port.
    prefs().hardwareType = QStringLiteral("LapZ");
    w.Event_Close();
    EXPECT_EQ(first.drainDevice(), QByteArray());
    EXPECT_EQ(second.drainDevice(), QByteArray());

    prefs().hardwareType = QStringLiteral("Kyosho IC");
    // With the counter's own type set, Event_Close sends the same three bytes to both ports.
    w.Event_Close();
    EXPECT_EQ(first.readDevice(3).toHex(' '), "32 03 31");
    EXPECT_EQ(second.readDevice(3).toHex(' '), "32 03 31");
    prefs().hardwareType = before;
    delete mainWindow::openInstance();
}

TEST_F(MainWindowShellTest, ScalingAPicture)
{
    struct Case
    {
        QSize source; ///< empty: no picture
        QSize box;
        bool keepAspect;
        QSize result;
    };

    // For 400 by 200 in 203 by 95, the smaller ratio is 95/200, giving 190 by 95. For 300 by 100
    // the width limits: 203/300 of 100 is 67.7, kept as 67. For 20000 by 1 the height stays at
    // least 1. An empty source fills the whole box, and a zero-width box or a width over 32767
    // gives 1 by 1.
    const Case cases[] = {
        {{400, 200}, {203, 95}, true, {190, 95}},
        {{100, 100}, {203, 95}, true, {95, 95}},
        {{300, 100}, {203, 95}, true, {203, 67}},
        {{1024, 768}, {800, 600}, true, {800, 600}},
        {{100, 100}, {300, 50}, false, {300, 50}},
        {{20000, 1}, {203, 95}, true, {203, 1}},
        {{}, {203, 95}, true, {203, 95}},
        {{100, 100}, {0, 95}, true, {1, 1}},
        {{100, 100}, {32768, 95}, false, {1, 1}},
        {{}, {32767, 1}, false, {32767, 1}},
        // Too large to allocate: a small blank picture instead of a crash.
        {{100, 100}, {32767, 32767}, false, {1, 1}},
    };
    for (const Case& c : cases) {
        const QImage source = c.source.isEmpty() ? QImage() : solidPicture(c.source.width(), c.source.height());
        const QImage result = scalePicture(source, c.box.width(), c.box.height(), c.keepAspect);
        EXPECT_EQ(result.size(), c.result)
            << c.source.width() << "x" << c.source.height() << " in " << c.box.width() << "x" << c.box.height();
        // Every result, blank or scaled, is 32-bit.
        EXPECT_EQ(result.depth(), 32);
        if (!source.isNull()) {
            // The source is checked to be unchanged after scaling.
            EXPECT_EQ(source.size(), c.source);
        }
    }
    // A pixel inside the scaled picture keeps the source colour.
    const QImage drawn = scalePicture(solidPicture(400, 200), 203, 95, true);
    EXPECT_EQ(QColor(drawn.pixel(100, 50)), QColor(200, 30, 30));
}

TEST_F(MainWindowShellTest, PickingTheClubLogo)
{
    // The scripted dialogs record each dialog's title and folder and return the queued answers;
    // with none queued, the dialog is cancelled.
    ScriptedFileDialogs dialogs;
    mainWindow& w = reopen();
    Canvas& canvas = *w.generalConfigPage()->Canvas_GC_ClubLogo();
    const QString logoFolder = GM_PathBeside(QStringLiteral("club_logo"));
    // The logo folder is removed so the first pick must create it.
    QDir(logoFolder).removeRecursively();
    const QString pictures = s_program->folder.filePath(QStringLiteral("pictures"));
    QDir().mkpath(pictures);
    const QString logo = pictures + QStringLiteral("/my logo.png");
    ASSERT_TRUE(solidPicture(400, 200).save(logo));

    // Cancelled: nothing changes. The browse button asks for the logo.
    const QString storedBefore = prefs().readS("clubLogo");
    w.show();
    w.PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
    // No answer is queued, so this browse is cancelled and the stored logo stays.
    QTest::mouseClick(w.generalConfigPage()->BevelButton_GC_Browse(), Qt::LeftButton);
    EXPECT_EQ(prefs().readS("clubLogo"), storedBefore);
    EXPECT_EQ(dialogs.titles.value(0), Translations::t_selectanimagefile());
    EXPECT_EQ(dialogs.folders.value(0), GM_PathBeside(QStringLiteral("theme")));

    // A picture: the missing folder is made, the copy arrives, the canvas shows it fitted.
    dialogs.answers = {logo};
    // Only the file name is stored. The picture is copied into the club_logo folder, and the
    // canvas shows it fitted at 190 by 95, as in the scaling cases.
    w.SetClubLogo();
    EXPECT_TRUE(QImage(logoFolder + QStringLiteral("/my logo.png")).size() == QSize(400, 200));
    EXPECT_EQ(prefs().readS("clubLogo"), "my logo.png");
    EXPECT_EQ(prefs().clubLogoPath, "my logo.png");
    EXPECT_EQ(canvas.backdrop().size(), QSize(190, 95));

    // The same name again replaces the file.
    ASSERT_TRUE(solidPicture(100, 100).save(logo));
    dialogs.answers = {logo};
    // A second pick under the same name overwrites the copy; the 100 by 100 picture fits at 95 by
    // 95.
    w.SetClubLogo();
    EXPECT_EQ(QImage(logoFolder + QStringLiteral("/my logo.png")).size(), QSize(100, 100));
    EXPECT_EQ(canvas.backdrop().size(), QSize(95, 95));

    // Not a picture: refused with a message, nothing stored or copied.
    const QString text = s_program->folder.writeFile(QStringLiteral("pictures/notes.txt"), "not a picture");
    s_program->notes.notices.clear();
    dialogs.answers = {text};
    w.SetClubLogo();
    EXPECT_EQ(s_program->notes.notices.size(), 1);
    EXPECT_EQ(prefs().readS("clubLogo"), "my logo.png");
    EXPECT_FALSE(QFile::exists(logoFolder + QStringLiteral("/notes.txt")));
    EXPECT_EQ(canvas.backdrop().size(), QSize(95, 95));
    saveShot(*w.generalConfigPage(), QStringLiteral("shell_club_logo.png"));
}

TEST_F(MainWindowShellTest, TheUsagePostCarriesTheFormAndTheReplyDecidesTheQuestion)
{
    // The program version is set to 2.5 for the post and put back at the end.
    const QString programVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5"));
    // A TLS loopback server takes the web-service host, so the window's opening post reaches it.
    LoopbackHttpServer server{LoopbackHttpServer::Transport::Tls};
    GM_SetWebServiceHost(server.hostAndPort());
    RecordingUrlOpener opener;
    mainWindow& w = reopen();
    ASSERT_TRUE(server.waitForRequests(1));
    const LoopbackHttpServer::Request& request = server.requests.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/bmrclients/clients/");
    EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
    const QVersionNumber version = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    // The version field is major times 100 plus minor, so 2.5 gives 205.
    EXPECT_EQ(request.formField("version"), "205");
    EXPECT_EQ(request.formField("clubname"), prefs().readS("clubName"));
    EXPECT_EQ(request.formField("lapcounter"), prefs().readS("hardwareType"));
    EXPECT_EQ(request.formField("racers"), "0");
    EXPECT_EQ(request.formField("races"), "0");
    EXPECT_EQ(request.formField("stage"), "3");
    EXPECT_EQ(request.formField("language"), "English (Default)");
    EXPECT_EQ(request.formField("_formname"), "clients/create");
    EXPECT_FALSE(request.formField("os").isEmpty());

    // The same formula gives the number the reply is compared against.
    const int current = version.majorVersion() * 100 + version.minorVersion();

    struct Case
    {
        bool checkOn;
        int status;
        QByteArray body;
        bool asks;
    };

    // Only a 200 reply that starts with a number above the current one asks, also with text after
    // a newline. An equal or lower number, a dotted 2.6, a word, status 404 or 500, or checking
    // turned off asks nothing.
    const Case cases[] = {{true, 200, QByteArray::number(current + 1), true},
                          {true, 200, QByteArray::number(current + 1) + "\nmore text", true},
                          {true, 200, QByteArray::number(current), false},
                          {true, 200, QByteArray::number(current - 1), false},
                          {true, 200, "2.6", false},
                          {true, 200, "newest", false},
                          {true, 404, QByteArray::number(current + 1), false},
                          {true, 500, QByteArray::number(current + 1), false},
                          {false, 200, QByteArray::number(current + 1), false}};
    for (const Case& c : cases) {
        prefs().write("checkForUpdates", c.checkOn);
        s_program->notes.questions.clear();
        // Yes is queued, so each question that is asked opens the product web site.
        s_program->notes.answers = {true};
        opener.opened.clear();
        // The reply handler is called directly with each status and body, without the network.
        w.checkUpdateSocket_PageReceived(c.status, c.body);
        EXPECT_EQ(s_program->notes.questions.size(), c.asks ? 1 : 0) << c.status << " " << c.body.toStdString();
        EXPECT_EQ(opener.opened, c.asks ? QList<QUrl>{mainWindow::productWebSite()} : QList<QUrl>{});
    }
    prefs().write("checkForUpdates", true);

    // The whole exchange through the server, answered No: nothing opens.
    server.replyBody = QByteArray::number(current + 1);
    s_program->notes.questions.clear();
    s_program->notes.answers = {false};
    opener.opened.clear();
    reopen();
    ASSERT_TRUE(server.waitForRequests(2));
    // The reply arrives after the window is open, so the test waits for the question.
    PtyPair::waitFor([] { return !s_program->notes.questions.isEmpty(); });
    EXPECT_EQ(s_program->notes.questions, QStringList{Translations::t_newversionavailable()});
    const RecordedQuestionLook yesFirst{QuestionDefault::Yes, QuestionIcon::Question};
    EXPECT_EQ(s_program->notes.questionLooks.last(), yesFirst) << "Yes is the default button";
    EXPECT_TRUE(opener.opened.isEmpty());
    // The default host is restored so later windows do not post to the stopped server.
    GM_SetWebServiceHost(QString());
    QCoreApplication::setApplicationVersion(programVersion);
}

TEST_F(MainWindowShellTest, ASlowOrDeadServiceNeverDelaysTheWindow)
{
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Listening and then closing leaves a port where nothing listens, so a connection there is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    for (const QString& host :
         {QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("127.0.0.1:%1").arg(deadPort)}) {
        GM_SetWebServiceHost(host);
        // Each host is tried with a fresh window.
        delete mainWindow::openInstance();
        QElapsedTimer opening;
        opening.start();
        mainWindow& w = window();
        // A wait for the reply would take the 30-second transfer time-out.
        EXPECT_LT(opening.elapsed(), 10000) << host.toStdString();
        EXPECT_TRUE(w.windowOpened);
    }
    s_program->notes.questions.clear();
    // After time for late replies, neither host has caused a question.
    PtyPair::spin(200);
    EXPECT_TRUE(s_program->notes.questions.isEmpty());
    delete mainWindow::openInstance();
    GM_SetWebServiceHost(QString());
}

TEST_F(MainWindowShellTest, DocumentationOpensThroughTheUrlSeam)
{
    RecordingUrlOpener opener;
    mainWindow& w = window();
    const QString chunks = GM_PathBeside(QStringLiteral("documentation/en/chunks"));
    // With no documentation folder, neither a page nor an empty name is handed on.
    QDir(GM_PathBeside(QStringLiteral("documentation"))).removeRecursively();

    w.openDocs(QStringLiteral("ch10.html"));
    w.openDocs(QString());
    EXPECT_TRUE(opener.opened.isEmpty());

    QDir().mkpath(chunks);
    w.openDocs(QStringLiteral("ch01s04.html")); // missing page: still handed on
    ASSERT_EQ(opener.opened.size(), 1);
    // The URL handed on is the local file path of the page in the chunks folder.
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(chunks + QStringLiteral("/ch01s04.html")));
    EXPECT_TRUE(opener.opened[0].isLocalFile());
}
