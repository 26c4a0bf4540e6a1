/*
 * Drives the general configuration page and the contact page of the opened main window with real
 * clicks and key presses. It then checks the stored preferences, the notices the program's
 * notifier collected, the mail and posts that local servers received, and the database state.
 * Before each test, GeneralSettingsTest sets the page's windowOpened flag, clears earlier notices
 * and sets the first mail queue's timeouts. ContactFormTest also points the web service at a
 * loopback TLS server and empties that host again afterwards. Tests that change shared program
 * state, such as racers, slots, the theme list, the page shown or the row spacing, put it back
 * before they end.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sqlite3.h>

#include "LoopbackHttpServer.h"
#include "RecordingUrlOpener.h"
#include "ScriptedColorDialogs.h"
#include "ScriptedFileDialogs.h"
#include "SilentSmtpServer.h"
#include "SmtpSink.h"
#include "WindowFixture.h"
#include "core/WebService.h"
#include "race/AudioThread.h"
#include "race/TTSThread.h"
#include "race/raceCar.h"
#include "reports/MailQueue.h"
#include "texts/Translations.h"
#include "themes/theme.h"
#include "ui/main/ContactPage.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/messageWindow.h"

namespace {

/// Runs the event loop until `done` or `ms` passed; whether `done` came true.
template <class Done> bool waitFor(Done done, int ms = 30000)
{
    // The loop stops when `done` holds or `ms` have passed. Each pass processes events for at most
    // 50 ms, so the condition is checked again about every 50 ms. The last call to `done` counts a
    // condition that came true during the final pass, even when the time ran out.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return done();
}

/// A loopback port on which nobody listens.
int deadPort()
{
    // The system picks a free loopback port. The server is destroyed on return and stops
    // listening, so a connection to the returned port is refused. If listen failed, serverPort
    // gives 0.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

void typeInto(QWidget* field, const QString& text)
{
    // Only a line edit is emptied first; any other widget gets the text added to what it already
    // holds. keyClicks sends one key event per character, so the field's change handling runs once
    // per keystroke.
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->clear();
    }
    QTest::keyClicks(field, text);
}

} // namespace

/// The general configuration page inside the opened window, written through real clicks and keys.
class GeneralSettingsTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        // Notices are cleared so that each test sees only those its own actions raise.
        page().windowOpened = true;
        s_program->notes.notices.clear();
        window().emailThread1()->setTimeouts({2, 4});
    }

    GeneralConfigPage& page()
    {
        return *window().generalConfigPage();
    }

    /// Fills the five e-mail fields by typing, as the user does.
    void typeMailSettings(int port)
    {
        // Each field is cleared and then typed into, so the preferences that the page writes
        // follow exactly the typed text. The first test checks this for the port and the server.
        GeneralConfigPage& gc = page();
        typeInto(gc.EditField_GC_EmailFrom(), QStringLiteral("results@club.example"));
        typeInto(gc.EditField_GC_EmailUsername(), QStringLiteral("club"));
        typeInto(gc.EditField_GC_EmailPassword(), QStringLiteral("pw"));
        typeInto(gc.EditField_GC_EmailServer(), QStringLiteral("127.0.0.1"));
        typeInto(gc.EditField_GC_EmailPort(), QString::number(port));
    }

    QStringList& notices()
    {
        return s_program->notes.notices;
    }
};

TEST_F(GeneralSettingsTest, TheTestMailReachesTheServerWithTheMailerHeader)
{
    // The sink accepts only the user "club" with password "pw", the same values typeMailSettings
    // types. An empty error() means it is listening.
    SmtpSink sink(QStringLiteral("club"), QStringLiteral("pw"));
    ASSERT_TRUE(sink.error().isEmpty()) << sink.error().toStdString();
    typeMailSettings(sink.port());
    EXPECT_EQ(G_Preferences->readI(QStringLiteral("emailPort")), sink.port()) << "written keystroke by keystroke";
    EXPECT_EQ(G_Preferences->readS(QStringLiteral("emailServer")), QStringLiteral("127.0.0.1"));

    // The click only starts the sending. waitForMails blocks until the sink holds one mail, or
    // until it gives up, in which case the size check fails.
    QTest::mouseClick(page().PushButton_GC_EmailTest(), Qt::LeftButton);
    const QList<SmtpSink::Mail> mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].header("X-Mailer"), QByteArray("Brenmoor Racing SMTP"));
    EXPECT_TRUE(mails[0].header("To").contains("results@club.example"));
    EXPECT_TRUE(mails[0].header("Subject").contains("Test from Brenmoor Racing Software"));
    // Any notice about the outcome comes only after delivery ends, so the check for an empty
    // notice list waits until the queue reports nothing in delivery.
    waitFor([&] { return window().emailThread1()->deliveringCount() == 0; });
    EXPECT_EQ(notices(), QStringList()) << "a delivered test mail shows nothing";
}

TEST_F(GeneralSettingsTest, AFailedTestMailIsReported)
{
    // The connection is refused at once, so the failure notice comes without waiting on any server
    // time-out.
    typeMailSettings(deadPort());
    QTest::mouseClick(page().PushButton_GC_EmailTest(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !notices().isEmpty(); }));
    EXPECT_TRUE(notices().front().startsWith(QStringLiteral("The test e-mail could not be sent.")))
        << notices().join(QLatin1Char('|')).toStdString();
}

// A test e-mail the server had whole but did not confirm in time may be in the mailbox: the
// notice says so rather than that it could not be sent.
TEST_F(GeneralSettingsTest, ATestMailTheServerHadWholeButDidNotConfirmIsSaidToHaveMaybeArrived)
{
    SilentSmtpServer server;
    ASSERT_NE(server.port(), 0);
    typeMailSettings(server.port());
    QTest::mouseClick(page().PushButton_GC_EmailTest(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !notices().isEmpty(); }, 20000));
    // messageEnded shows the server received the whole message before it went silent. That is the
    // case in which the notice must say the mail may have arrived.
    EXPECT_TRUE(server.record().messageEnded);
    EXPECT_TRUE(notices().front().startsWith(QStringLiteral("The mail server had the whole test e-mail but did not "
                                                            "confirm it; it may have arrived.\n\nTimeout was reached")))
        << notices().join(QLatin1Char('|')).toStdString();
}

TEST_F(GeneralSettingsTest, ASilentServerNeverHoldsUpTheWindow)
{
    // Accepts the connection and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    // Every accepted socket is kept, and Qt makes it a child of the server. The connection
    // therefore stays open and the client waits for a greeting that never comes, instead of seeing
    // the connection close.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.append(silent.nextPendingConnection()); });
    typeMailSettings(silent.serverPort());

    QElapsedTimer clickTime;
    clickTime.start();
    QTest::mouseClick(page().PushButton_GC_EmailTest(), Qt::LeftButton);
    // An elapsed time under 500 ms shows that the click handler hands the work off instead of
    // waiting on the network.
    EXPECT_LT(clickTime.elapsed(), 500) << "the button returns at once";
    // Meanwhile the window goes on handling events.
    QTest::keyClicks(page().EditField_GC_ClubName(), QStringLiteral("X"));
    EXPECT_TRUE(page().EditField_GC_ClubName()->text().endsWith(QLatin1Char('X')));
    ASSERT_TRUE(waitFor([&] { return !notices().isEmpty(); }, 20000)) << "the time-out is reported";
    EXPECT_TRUE(notices().front().startsWith(QStringLiteral("The test e-mail could not be sent.")));
}

TEST_F(GeneralSettingsTest, FailedResultsMailsAreReportedInOneNotice)
{
    typeMailSettings(deadPort());
    // Both results mails go to the refused port typed above, so both deliveries fail.
    MailQueue& queue = *window().emailThread1();
    queue.newMessage(
        QStringLiteral("Club, Main A"), QStringLiteral("<p>results</p>"), QStringLiteral("anna@x.example"));
    queue.newMessage(QStringLiteral("Club, Main A"), QStringLiteral("<p>results</p>"), QStringLiteral("ben@x.example"));
    ASSERT_EQ(queue.run(), MailQueue::RunResult::Started);
    // The wait needs both conditions, so that the notice is checked only after every delivery has
    // finished.
    ASSERT_TRUE(waitFor([&] { return !notices().isEmpty() && queue.deliveringCount() == 0; }));
    // A further pass lets any second notice still in the queue arrive. The single-notice check
    // would otherwise pass too early.
    QCoreApplication::processEvents();
    ASSERT_EQ(notices().size(), 1) << notices().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(notices().front().contains(QStringLiteral("anna@x.example")));
    EXPECT_TRUE(notices().front().contains(QStringLiteral("ben@x.example")));
}

TEST_F(GeneralSettingsTest, PickingASlotColourRecoloursThatSlotAndItsRacerOnly)
{
    raceObject& race = s_program->race;
    auto holder = std::make_shared<raceCar>();
    auto listed = std::make_shared<raceCar>();
    holder->textColor = QColor(1, 1, 1);
    listed->textColor = QColor(2, 2, 2);
    // The vector holds ten copies of one shared pointer, so all ten entries are the same racer.
    // Only entry 7 is then replaced.
    race.racers = QVector<raceCarPtr>(10, std::make_shared<raceCar>());
    race.racers[7] = listed;
    // Slot index 7, which is slot 8, is held by a different racer than racers[7]. This lets the
    // test tell the slot's holder apart from the eighth racer of the list.
    race.M_Slots[7] = holder;
    race.slotsEnabled[7] = true;
    const QVector<QColor> before = G_Preferences->slotColors;

    GeneralConfigPage& gc = page();
    ScriptedColorDialogs colours;
    Listbox* list = gc.Listbox_GC_SlotColors();
    list->scrollToItem(list->topLevelItem(7));
    const QRect cell = list->visualItemRect(list->topLevelItem(7));
    // No answers are scripted yet, so this first pick is cancelled. Clicking the cell centre
    // selects row 7, which was scrolled into view first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(colours.prompts, QStringList{Translations::t_selectacolor()});
    EXPECT_EQ(colours.starts.value(0), before[7]) << "the dialog starts on the slot's colour";
    EXPECT_EQ(G_Preferences->slotColors, before) << "a cancelled pick changes nothing";

    colours.answers = {QColor(255, 0, 0)};
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QVector<QColor> expected = before;
    expected[7] = QColor(255, 0, 0);
    EXPECT_EQ(G_Preferences->slotColors, expected);
    // A freshly constructed Preferences reads what was stored, not what G_Preferences holds in
    // memory.
    Preferences reread;
    EXPECT_EQ(reread.slotColors.value(7), QColor(255, 0, 0)) << "stored";
    EXPECT_EQ(holder->textColor, QColor(255, 0, 0)) << "the racer holding slot 8 in the race";
    EXPECT_EQ(listed->textColor, QColor(2, 2, 2)) << "the eighth racer of the list is another racer";

    // The slot, its enabled flag and the racer list are put back so that later tests see no
    // racers.
    race.M_Slots[7].reset();
    race.slotsEnabled[7] = false;
    race.racers.clear();
}

TEST_F(GeneralSettingsTest, VacuumRunsOutsideTheOpenTransactionAndReportsAFailure)
{
    Database& db = *G_Database;
    db.sqlExecute(QStringLiteral("CREATE TABLE IF NOT EXISTS vacuum_probe (v TEXT);"));
    db.sqlExecute(QStringLiteral("INSERT INTO vacuum_probe (v) VALUES (?);"), {QStringLiteral("kept")});
    // The insert leaves a transaction open. The vacuum must end it and keep its write instead of
    // discarding it.
    ASSERT_TRUE(db.inTransaction());
    auto& covered = s_program->notes.timedNotices;
    covered.clear();
    QTest::mouseClick(page().PushButton_GC_Maint(), Qt::LeftButton);
    EXPECT_EQ(notices(), QStringList());
    // The timed "Optimizing" notice is shown once with limit 100 and ends by timing out, not by
    // being closed.
    ASSERT_EQ(covered.size(), 1u);
    EXPECT_EQ(covered[0]->message, "Optimizing");
    EXPECT_EQ(covered[0]->timeLimit, 100);
    EXPECT_EQ(covered[0]->shows, 1) << "on the screen before the vacuum holds the event loop";
    EXPECT_TRUE(covered[0]->timedOut && !covered[0]->closed);
    EXPECT_FALSE(db.inTransaction());
    auto rows = db.sqlSelect(QStringLiteral("SELECT v FROM vacuum_probe"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->recordCount(), 1) << "the pending write was kept";

    // Another program holds the file: the vacuum fails, and says so.
    sqlite3* other = nullptr;
    // A second connection holds an exclusive transaction on the same file, so the program's vacuum
    // cannot get its lock and fails.
    ASSERT_EQ(sqlite3_open(db.databaseFile().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    QTest::mouseClick(page().PushButton_GC_Maint(), Qt::LeftButton);
    // The click runs the vacuum to its end before it returns, so the lock is released only after
    // the failure was reported.
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(notices().size(), 1);
    EXPECT_TRUE(notices().front().startsWith(QStringLiteral("The database could not be optimized.")));
    ASSERT_EQ(covered.size(), 2u);
    // The second timed notice ends closed rather than timed out, and the failure message box comes
    // after it.
    EXPECT_TRUE(covered[1]->closed) << "the notice goes before the message box";
}

// The racer inventory is written and opened in the browser; when no browser starts, the director
// is told where it is, as View Report tells.
TEST_F(GeneralSettingsTest, TheRacerInventorySaysWhereItIsWhenNoBrowserStarts)
{
    RecordingUrlOpener browser;
    for (const bool starts : {true, false}) {
        SCOPED_TRACE(starts ? "a browser starts" : "no browser starts");
        browser.opens = starts;
        // Both lists are reset on each pass, so each pass counts only the URL and the notices of
        // its own click.
        browser.opened.clear();
        notices().clear();
        QTest::mouseClick(page().PushButton_GC_RacerInventory(), Qt::LeftButton);
        ASSERT_EQ(browser.opened.size(), 1);
        const QString report = browser.opened[0].toLocalFile();
        // The URL opener gets a local file URL, and the file it names exists after the click in
        // both cases.
        EXPECT_TRUE(report.endsWith("/racerinventory.html")) << report.toStdString();
        EXPECT_TRUE(QFile::exists(report));
        if (starts) {
            EXPECT_EQ(notices(), QStringList());
        } else {
            ASSERT_EQ(notices().size(), 1) << notices().join('|').toStdString();
            EXPECT_TRUE(notices()[0].contains(report)) << notices()[0].toStdString();
            EXPECT_TRUE(notices()[0].contains("could not be opened")) << notices()[0].toStdString();
        }
    }
}

TEST_F(GeneralSettingsTest, ImportAllDataAsksForTheOlderInstallationAndACancelChangesNothing)
{
    ScriptedFileDialogs dialogs;
    // An empty path answers the folder dialog as a cancel.
    dialogs.answers.push_back(QString());
    bool quit = false;
    // The page's quit is replaced, so an import that went ahead would set the flag instead of
    // ending the test program.
    page().quitProgram = [&] { quit = true; };
    s_program->notes.timedNotices.clear();
    QTest::mouseClick(page().PushButton_GC_ImportAll(), Qt::LeftButton);
    EXPECT_EQ(dialogs.titles.size(), 1) << "the folder of the older installation is asked for";
    ASSERT_EQ(s_program->notes.timedNotices.size(), 1u);
    EXPECT_EQ(s_program->notes.timedNotices[0]->message, "Please Wait");
    EXPECT_EQ(s_program->notes.timedNotices[0]->timeLimit, 30);
    EXPECT_EQ(s_program->notes.timedNotices[0]->shows, 1);
    EXPECT_TRUE(s_program->notes.timedNotices[0]->timedOut);
    EXPECT_FALSE(quit);
    // The database stays connected because a cancelled import closes nothing.
    EXPECT_TRUE(G_Database->isConnected());
}

TEST_F(GeneralSettingsTest, ChangingTheThemeIsCoveredByItsNotice)
{
    PopupMenu& themes = *page().PopupMenu1_GC_SelectTheme();
    // The current choice is saved so that the theme and the list can be put back at the end.
    const int chosen = themes.listIndex();
    // A name without a stored theme loads the built-in one.
    themes.addItem(QStringLiteral("Unstored"));
    auto& covered = s_program->notes.timedNotices;
    covered.clear();
    // Choosing the added last row triggers the theme change. The unstored name falls back to the
    // built-in theme "Brenmoor".
    themes.setListIndex(themes.count() - 1);
    EXPECT_EQ(window().bmTheme()->themeName, QStringLiteral("Brenmoor"));
    ASSERT_EQ(covered.size(), 1u);
    EXPECT_EQ(covered[0]->message, "Changing Theme");
    EXPECT_EQ(covered[0]->timeLimit, 100);
    EXPECT_EQ(covered[0]->shows, 1);
    EXPECT_TRUE(covered[0]->timedOut);
    themes.setListIndex(chosen);
    themes.removeItem(themes.count() - 1);
}

// The program's own notice window, seen from inside the theme change that holds the event loop.
TEST_F(GeneralSettingsTest, TheThemeChangeNoticeIsOnTheScreenWhileTheThemeLoads)
{
    // Timed notices go to the program's real messageWindow, so an actual window appears instead of
    // only being recorded.
    s_program->notes.onTimedNotice = [](const QString& text, int seconds) {
        return messageWindow::open(text, seconds);
    };
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    window().PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
    PopupMenu& themes = *page().PopupMenu1_GC_SelectTheme();
    const int chosen = themes.listIndex();
    themes.addItem(QStringLiteral("Unstored"));

    QString seenText;
    QImage seen;
    QImage drawn;
    // The handler runs during the theme change and looks for a visible notice among the top-level
    // widgets. It takes the notice's text, the screen pixels under its window, and the widget's
    // own rendering. Equal images mean the text has really been drawn on the screen.
    const QMetaObject::Connection during = QObject::connect(window().bmTheme(), &theme::themeChanged, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* notice = qobject_cast<messageWindow*>(widget); notice && notice->isVisible()) {
                seenText = notice->Label_Message()->text();
                seen = notice->screen()->grabWindow(notice->winId()).toImage().convertToFormat(QImage::Format_RGB32);
                drawn = notice->grab().toImage().convertToFormat(QImage::Format_RGB32);
            }
        }
    });
    QTest::mouseClick(&themes, Qt::LeftButton);
    QAbstractItemView& rows = *themes.view();
    // The popup list is its own window, so it must be exposed before a click on a row can land.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rows.window()));
    // The box takes no release as a choice within a double-click time of opening.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // This clicks the centre of the last row, the added "Unstored" entry.
    QTest::mouseClick(
        rows.viewport(), Qt::LeftButton, {}, rows.visualRect(rows.model()->index(themes.count() - 1, 0)).center());
    // The handler writes into local variables captured by reference. Disconnecting here stops any
    // later theme change from writing into them once they are gone.
    QObject::disconnect(during);
    s_program->notes.onTimedNotice = nullptr;
    ASSERT_EQ(themes.listIndex(), themes.count() - 1) << "the row was chosen";

    EXPECT_EQ(window().bmTheme()->themeName, QStringLiteral("Brenmoor"));
    EXPECT_EQ(seenText, "Changing Theme");
    ASSERT_FALSE(seen.isNull()) << "the notice is on the screen";
    EXPECT_EQ(seen, drawn) << "with its text";
    themes.setListIndex(chosen);
    themes.removeItem(themes.count() - 1);
    window().PagePanel1()->setValue(mainWindow::kStartPage);
    window().hide();
}

TEST_F(GeneralSettingsTest, RowSpacingAndAudioTakeEffectAtOnce)
{
    GeneralConfigPage& gc = page();
    mainWindow& w = window();
    const RaceScreenPage& screen = *w.raceScreenPage();
    w.PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The current spacing is saved as text so that it can be chosen again with keys afterwards.
    const QString kept = QString::number(G_Preferences->rowSpacing);

    // The race screen's rows move at once: below the separator by the spacing when it is
    // positive, each row taller or shorter by it when it is negative.
    for (const int spacing : {5, -10}) {
        // The offscreen platform does not activate a window shown again: made active by hand.
        QApplication::setActiveWindow(&w);
        gc.PopupMenu_GC_rowSpacing()->setFocus();
        ASSERT_TRUE(chooseWithKeys(*gc.PopupMenu_GC_rowSpacing(), QString::number(spacing)));
        EXPECT_EQ(G_Preferences->readI(QStringLiteral("rowSpacing")), spacing);
        // For spacing 5, rows start 6 pixels below the separator's y, are kRowHeight tall, and are
        // kRowHeight+5 apart. For spacing -10, they start 1 pixel below it, are kRowHeight-10
        // tall, and row 49 sits at top+49*(kRowHeight-10).
        const int top = screen.Separator_RS()->y() + 1 + std::max(spacing, 0);
        const int height = RaceScreenPage::kRowHeight + std::min(spacing, 0);
        for (const int row : {0, 1, 49}) {
            for (const QWidget* cell : {static_cast<QWidget*>(screen.RankText(row)),
                                        static_cast<QWidget*>(screen.NameRankText(row)),
                                        static_cast<QWidget*>(screen.BestLapRankText(row))}) {
                EXPECT_EQ(cell->y(), top + row * (RaceScreenPage::kRowHeight + spacing))
                    << cell->objectName().toStdString() << " at spacing " << spacing;
                EXPECT_EQ(cell->height(), height) << cell->objectName().toStdString() << " at spacing " << spacing;
            }
        }
    }
    QApplication::setActiveWindow(&w);
    gc.PopupMenu_GC_rowSpacing()->setFocus();
    // The spacing saved before the loop is chosen again by keys, so the preference ends as it
    // began.
    ASSERT_TRUE(chooseWithKeys(*gc.PopupMenu_GC_rowSpacing(), kept));
    w.hide();

    // Each click turns the box over, whichever way it stood: both ways are a real change.
    CheckBox& audio = *gc.CheckBox_GC_Audio();
    // Each pass inverts the box from whatever state it is in, so both turning audio on and turning
    // it off are checked. Both threads and the stored preference must follow each click.
    for (int click = 0; click < 2; ++click) {
        const bool on = !audio.isChecked();
        QTest::mouseClick(&audio, Qt::LeftButton);
        ASSERT_EQ(audio.isChecked(), on);
        EXPECT_EQ(window().TTSThread1()->isRunning(), on);
        EXPECT_EQ(window().AudioThread1()->isRunning(), on);
        EXPECT_EQ(G_Preferences->readB(QStringLiteral("useAudio")), on);
    }
}

/// The contact form posts to a loopback web service.
class ContactFormTest : public GeneralSettingsTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, then the web service is pointed at this fixture's server.
        GeneralSettingsTest::SetUp();
        GM_SetWebServiceHost(server.hostAndPort());
    }

    void TearDown() override
    {
        // An empty host is set, so that no later test posts to the server that is destroyed with
        // this fixture.
        GM_SetWebServiceHost(QString());
    }

    ContactPage& contact()
    {
        return *window().contactPage();
    }

    // The member is built before SetUp runs, so hostAndPort already names a listening TLS server.
    LoopbackHttpServer server{LoopbackHttpServer::Transport::Tls};
};

TEST_F(ContactFormTest, TheMessageIsPostedWithTheSystemInformation)
{
    G_Preferences->write(QStringLiteral("clubName"), QStringLiteral("Oak Hill RC"));
    ContactPage& c = contact();
    // A name of blanks only is posted as "No Name". The e-mail address, by contrast, is posted
    // with its spaces kept.
    typeInto(c.TextField_PE_YourName(), QStringLiteral("  "));
    typeInto(c.TextField_PE_YourEmail(), QStringLiteral(" me@x.example "));
    typeInto(c.TextField_PE_YourSubject(), QStringLiteral("Lap+times & more"));
    c.TextArea_PE_YourMessage()->clear();
    QTest::mouseClick(c.PushButton_PE_Send(), Qt::LeftButton);
    ASSERT_TRUE(server.waitForRequests(1));
    const LoopbackHttpServer::Request& post = server.requests.front();
    EXPECT_EQ(post.method, QByteArray("POST"));
    EXPECT_EQ(post.path, QStringLiteral("/bmrclients/messages/post/"));
    EXPECT_EQ(post.formField("name"), QStringLiteral("No Name"));
    EXPECT_EQ(post.formField("email"), QStringLiteral(" me@x.example "));
    // The subject gets the "[BMRContact] " prefix. The "+" and "&" come through as typed after the
    // form decoding.
    EXPECT_EQ(post.formField("subject"), QStringLiteral("[BMRContact] Lap+times & more"));
    EXPECT_EQ(post.formField("_formname"), QStringLiteral("messages/create"));
    const QStringList lines = post.formField("message").split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 10) << post.formField("message").toStdString();
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"No Message", "", "System Info", "name: No Name"}));
    EXPECT_EQ(lines[6], QStringLiteral("clubName: Oak Hill RC"));
    EXPECT_TRUE(lines[8].startsWith(QStringLiteral("racers: ")) && lines[8].size() > 8);
    EXPECT_TRUE(lines[9].startsWith(QStringLiteral("races: ")) && lines[9].size() > 7);
    // One more pass lets the reply be handled before the test checks that status 200 left no
    // notice.
    QCoreApplication::processEvents();
    EXPECT_EQ(notices(), QStringList()) << "status 200 shows nothing";
    EXPECT_EQ(c.TextField_PE_YourSubject()->text(), QStringLiteral("Lap+times & more")) << "entries stay";
}

TEST_F(ContactFormTest, AFailedPostIsReported)
{
    ContactPage& c = contact();
    typeInto(c.TextField_PE_YourEmail(), QStringLiteral("me@x.example"));
    // A server reply of 500 gives "Error sending email". A refused connection to a port nobody
    // listens on gives a different text, "Error sending message".
    server.status = 500;
    QTest::mouseClick(c.PushButton_PE_Send(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !notices().isEmpty(); }, 10000));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("Error sending email")});

    notices().clear();
    GM_SetWebServiceHost(QStringLiteral("127.0.0.1:%1").arg(deadPort()));
    QTest::mouseClick(c.PushButton_PE_Send(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !notices().isEmpty(); }, 10000));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("Error sending message")});
}
