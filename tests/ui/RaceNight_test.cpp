// A race night in the real window: races started from either button, each named at its start
// and stored under that name, the ended race shown on the statistics page.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>

#include <sqlite3.h>

#include "DamagedDatabase.h"
#include "HeldDatabase.h"
#include "NoticeReading.h"
#include "RealBoxes.h"
#include "SchemaDatabase.h"
#include "SilentSmtpServer.h"
#include "SmallDisk.h"
#include "SmtpSink.h"
#include "ThreadHold.h"
#include "TwoLapRacer.h"
#include "WindowFixture.h"
#include "app/CloseSignals.h"
#include "race/KeptRaces.h"
#include "race/RaceResults.h"
#include "race/raceCar.h"
#include "raceday/RaceClock.h"
#include "reports/MailCourier.h"
#include "reports/MailQueue.h"
#include "texts/Translations.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StatisticsPage.h"

namespace {

/// The program's database moved onto a small disk of its own for the object's life. The
/// connection object stays, so the window keeps it.
class DatabaseOnSmallDisk
{
public:
    DatabaseOnSmallDisk()
        : m_original(G_Database->databaseFile())
        , m_disk(QFileInfo(m_original).size() + (1 << 20))
    {
        if (!m_disk.mounted()) {
            return;
        }
        const QString file = QDir(m_disk.path()).filePath(QStringLiteral("BrenmoorDB"));
        G_Database->close();
        QFile::copy(m_original, file);
        G_Database->setDatabaseFile(file);
        G_Database->connect();
    }

    ~DatabaseOnSmallDisk()
    {
        if (m_disk.mounted()) {
            G_Database->close();
            G_Database->setDatabaseFile(m_original);
            G_Database->connect();
        }
    }

    DatabaseOnSmallDisk(const DatabaseOnSmallDisk&) = delete;
    DatabaseOnSmallDisk& operator=(const DatabaseOnSmallDisk&) = delete;

    SmallDisk& disk()
    {
        return m_disk;
    }

private:
    QString m_original;
    SmallDisk m_disk;
};

/// The program's database swapped for a copy whose `table` a failed disk damaged, for the
/// object's life: no race end can store its results in it.
class DamagedDatabaseCopy
{
public:
    explicit DamagedDatabaseCopy(const QString& table)
        : m_original(G_Database->databaseFile())
    {
        G_Database->close();
        const QString copy = m_dir.filePath(QStringLiteral("BrenmoorDB"));
        m_damaged = QFile::copy(m_original, copy) && damageRootPage(copy, table);
        G_Database->setDatabaseFile(copy);
        G_Database->connect();
    }

    ~DamagedDatabaseCopy()
    {
        G_Database->close();
        G_Database->setDatabaseFile(m_original);
        G_Database->connect();
    }

    DamagedDatabaseCopy(const DamagedDatabaseCopy&) = delete;
    DamagedDatabaseCopy& operator=(const DamagedDatabaseCopy&) = delete;

    bool damaged() const
    {
        return m_damaged;
    }

    /// The results files beside the database.
    QStringList resultsFiles() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral("BrenmoorDB-kept-race-*.json")}, QDir::Files);
    }

    QString path(const QString& name) const
    {
        return QDir::toNativeSeparators(m_dir.filePath(name));
    }

private:
    QTemporaryDir m_dir;
    QString m_original;
    bool m_damaged = false;
};

/// Calls back with each of the program's notices once it is on the screen, from the event loop
/// that put it there.
class NoticeShowWatch final : public QObject
{
public:
    explicit NoticeShowWatch(std::function<void(messageWindow&)> onShow)
        : m_onShow(std::move(onShow))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* notice = qobject_cast<messageWindow*>(watched)) {
                QPointer<messageWindow> shown = notice;
                QMetaObject::invokeMethod(
                    this,
                    [this, shown] {
                        if (shown && shown->isVisible()) {
                            m_onShow(*shown);
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    std::function<void(messageWindow&)> m_onShow;
};

class RaceNightTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        G_Database->sqlExecute(
            QStringLiteral("DELETE FROM race_table; DELETE FROM summary_table; DELETE FROM laps_table;"
                           "DELETE FROM laps_backup_table; DELETE FROM racer_table;"));
        G_Database->commit();
        raceObject& race = s_program->race;
        race.racers.clear();
        // Typed on the window, "a" is this racer's passing.
        s_program->addRacer(1, QStringLiteral("Ann"), QStringLiteral("A"));
        s_program->notes.notices.clear();
        openRaceConfigPage();
    }

    /// Shows the window's race configuration page, set for a Lap race of 20 laps after a count-down
    /// of one second.
    void openRaceConfigPage()
    {
        raceObject& race = s_program->race;
        mainWindow& w = window();
        w.raceClock()->setManualTicks(true);
        RaceConfigPage& page = *w.raceConfigPage();
        page.settings().setDateTimeSource([this] { return m_now; });
        w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        page.raceTypePopUpBox()->setListIndex(1);
        page.lapsField()->setText(QStringLiteral("20"));
        page.countDownTimeField()->setText(QStringLiteral("1"));
        page.timeOutField()->setText(QStringLiteral("600"));
        page.roundTypePopUpMenu()->setListIndex(1);
        // Keys come faster than any lap the page lets a race take.
        race.minLapTime = 0;
    }

    void TearDown() override
    {
        mainWindow& w = window();
        w.raceConfigPage()->settings().setDateTimeSource([] { return QDateTime::currentDateTime(); });
        w.raceClock()->setManualTicks(false);
        w.PagePanel1()->setValue(mainWindow::kStartPage);
        w.hide();
        // A test's signal has ended its window's boxes, not the next test's.
        GM_AnswerAgain();
    }

    /// Counts the race down, runs two laps of Ann by keys and ends the race with the stop button.
    void runRace()
    {
        mainWindow& w = window();
        raceObject& race = s_program->race;
        ASSERT_TRUE(race.countDownTimerActive) << "the race counts down";
        EXPECT_EQ(w.PagePanel1()->value(), mainWindow::kRaceScreenPage);
        s_program->runCountDown();
        ASSERT_TRUE(race.M_RaceActive);
        EXPECT_FALSE(w.raceConfigPage()->startRaceButton()->isEnabled()) << "locked while the race runs";
        for (int key = 0; key < 3; ++key) {
            QTest::keyClick(&w, Qt::Key_A);
        }
        ASSERT_EQ(race.M_Slots[0]->lapCount, 2) << "min lap " << race.minLapTime << " laps " << race.numLaps << " type "
                                                << race.raceTypeText.toStdString() << " state " << int(race.state);
        QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
        ASSERT_FALSE(race.M_RaceActive);
        EXPECT_TRUE(w.raceConfigPage()->startRaceButton()->isEnabled());
    }

    /// Starts a race named `name` from the race configuration page and runs two laps of Ann by
    /// keys; the race goes on.
    void startNamedRace(const QString& name)
    {
        mainWindow& w = window();
        RaceConfigPage& page = *w.raceConfigPage();
        if (page.checkBox_RC_AutoName()->isChecked()) {
            QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
        }
        page.eventNameField()->clear();
        QTest::keyClicks(page.eventNameField(), name);
        QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
        s_program->runCountDown();
        ASSERT_TRUE(s_program->race.M_RaceActive);
        for (int key = 0; key < 3; ++key) {
            QTest::keyClick(&w, Qt::Key_A);
        }
    }

    /// The results files beside the program's database, with their paths.
    static QStringList resultsFiles()
    {
        const QDir folder = QFileInfo(G_Database->databaseFile()).absoluteDir();
        QStringList files;
        for (const QString& name : folder.entryList({QStringLiteral("BrenmoorDB-kept-race-*.json")}, QDir::Files)) {
            files.append(folder.filePath(name));
        }
        return files;
    }

    /// The stored races, oldest first, with their racers' summary and lap rows.
    QStringList storedRaces()
    {
        const auto rows = G_Database->sqlSelect(
            QStringLiteral("SELECT event_name || ': ' || (SELECT count(*) FROM summary_table s WHERE s.event_id = "
                           "r.event_id) || ' racer, '"
                           " || (SELECT count(*) FROM laps_table l WHERE l.event_id = r.event_id) || ' laps' AS race"
                           " FROM race_table r ORDER BY event_id"));
        QStringList races;
        while (rows && !rows->eof()) {
            races.append(rows->field(QStringLiteral("race")).stringValue());
            rows->moveNext();
        }
        return races;
    }

    /// What the statistics page shows selected: the stored race and its racers' names.
    QStringList shownOnStatistics()
    {
        StatisticsPage& stats = *window().statisticsPage();
        Listbox& events = *stats.ListBox_ST_Events();
        Listbox& racers = *stats.ListBox_ST_Racers();
        QStringList shown{events.listIndex() < 0 ? QStringLiteral("(none)") : events.cell(events.listIndex(), 0)};
        for (int row = 0; row < racers.rowCount(); ++row) {
            shown.append(racers.cell(row, 0));
        }
        return shown;
    }

    /// What the director does with the race a full disk kept back at its end.
    enum class KeptBack
    {
        /// Kept; room is made before the close, which stores it.
        StoredAtClose,
        /// Kept; the disk is still full at the close, which asks and has it discarded.
        DiscardedAtClose,
        /// Kept; the disk is still full at the close, and the director keeps it: the program
        /// stays open, and a close once there is room stores it.
        KeptOpenAtClose,
        /// Discarded when the race end asks; room is made before the close.
        DiscardedAtEnd,
        /// The user's own folder lies on a disk with room: kept there at the race end, and left
        /// there at the close, the disk still full.
        KeptInTheUsersFolder,
    };

    /// On a full disk, runs a race named "Full disk" whose store at the end fails, then closes
    /// the window as `kept` says.
    void closeWithARaceKeptBack(KeptBack kept)
    {
        QPointer<mainWindow> w = &window();
        DatabaseOnSmallDisk moved;
        SmallDisk& disk = moved.disk();
        if (!disk.mounted()) {
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        }
        // The user's own folder is full too, but where it lies on a disk of its own: no file
        // can keep the results anywhere.
        QTemporaryDir otherDisk;
        UserDataFolder userData(kept == KeptBack::KeptInTheUsersFolder
                                    ? otherDisk.path()
                                    : QDir(disk.path()).filePath(QStringLiteral("user")));
        startNamedRace(QStringLiteral("Full disk"));
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_TRUE(disk.fill());
        RealBoxes boxes;
        boxes.onUnexpected = [&disk] { disk.removeFiller(); };
        if (kept == KeptBack::KeptInTheUsersFolder) {
            keptInTheUsersFolder(boxes);
            return;
        }
        // Not again now; discarded or not.
        boxes.answers = {{QMessageBox::No, {}},
                         {kept == KeptBack::DiscardedAtEnd ? QMessageBox::Yes : QMessageBox::No, {}}};
        QTest::mouseClick(w->raceScreenPage()->stopRaceButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("The disk is full")) << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("No file could be written to keep them: they are in the running program "
                                            "only, and closing it, or its end by any cause, loses them."))
            << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.texts[1].contains("when it closes")) << boxes.texts[1].toStdString();
        // A full disk has no room for a results file either.
        EXPECT_TRUE(boxes.texts[1].contains("They are then lost.")) << boxes.texts[1].toStdString();
        ASSERT_EQ(w->raceControl()->hasUnstoredResults(), kept != KeptBack::DiscardedAtEnd);

        boxes.texts.clear();
        if (kept == KeptBack::DiscardedAtClose || kept == KeptBack::KeptOpenAtClose) {
            // Not again, then discarded or kept.
            boxes.answers = {{QMessageBox::No, {}},
                             {kept == KeptBack::DiscardedAtClose ? QMessageBox::Yes : QMessageBox::No, {}}};
        } else {
            EXPECT_TRUE(disk.removeFiller());
        }
        EXPECT_EQ(w->close(), kept != KeptBack::KeptOpenAtClose);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(w.isNull(), kept != KeptBack::KeptOpenAtClose);
        switch (kept) {
        case KeptBack::StoredAtClose:
            EXPECT_EQ(boxes.texts, QStringList());
            EXPECT_EQ(storedRaces(), QStringList({"Full disk: 1 racer, 2 laps"}));
            break;
        case KeptBack::DiscardedAtClose:
        case KeptBack::KeptOpenAtClose:
            ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
            EXPECT_TRUE(boxes.texts[0].contains("\"Full disk\" are not stored yet")) << boxes.texts[0].toStdString();
            EXPECT_TRUE(boxes.texts[0].contains("The disk is full"));
            EXPECT_TRUE(boxes.texts[1].startsWith("Discard the results of the race \"Full disk\"? They are in no "
                                                  "file and are then lost. Answer No to keep the program open"))
                << boxes.texts[1].toStdString();
            // A disk full to its last byte takes no deletion either: SQLite needs room for its
            // journal to delete the race's row.
            EXPECT_EQ(storedRaces(), QStringList({"Full disk: 0 racer, 0 laps"}));
            break;
        case KeptBack::DiscardedAtEnd:
            EXPECT_EQ(boxes.texts, QStringList());
            EXPECT_EQ(storedRaces(), QStringList()) << "a discarded race leaves no row once there is room";
            break;
        case KeptBack::KeptInTheUsersFolder:
            break;
        }
        if (kept == KeptBack::KeptOpenAtClose) {
            // Kept in the open program: the close once there is room stores them, unasked.
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->raceControl()->hasUnstoredResults());
            boxes.texts.clear();
            EXPECT_TRUE(disk.removeFiller());
            EXPECT_TRUE(w->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(w);
            EXPECT_EQ(boxes.texts, QStringList());
            EXPECT_EQ(storedRaces(), QStringList({"Full disk: 1 racer, 2 laps"}));
        }
        EXPECT_EQ(boxes.mostAtOnce, 1);
        EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();
    }

    /// The race "Full disk" ends on a full disk with the user's folder on a disk with room:
    /// its results are kept in a file there, which the race end's questions name; kept on No,
    /// the close (the disk still full) leaves them in that file, which this database reads.
    void keptInTheUsersFolder(RealBoxes& boxes)
    {
        QPointer<mainWindow> w = &window();
        // Not again now, not discarded.
        boxes.answers = {{QMessageBox::No, {}}, {QMessageBox::No, {}}};
        QTest::mouseClick(w->raceScreenPage()->stopRaceButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        const QStringList files = KeptRaces::files(G_Database->databaseFile());
        ASSERT_EQ(files.size(), 1);
        const QString file = QDir::toNativeSeparators(files[0]);
        EXPECT_TRUE(files[0].startsWith(GM_KeptRacesUserFolders(G_Database->databaseFile()).constFirst() + '/'))
            << file.toStdString();
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("The disk is full")) << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("\"Full disk\" are not stored yet. They are kept, with every lap, in the "
                                            "file \"" +
                                            file + "\"."))
            << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.texts[1].contains("and the file \"" + file + "\" that keeps them with every lap is removed"))
            << boxes.texts[1].toStdString();

        boxes.texts.clear();
        // Not again: closed, the results left in their file.
        boxes.answers = {{QMessageBox::No, {}}};
        EXPECT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w);
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|').toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("Answer No to close the program: they stay kept in that file"))
            << boxes.texts[0].toStdString();
        EXPECT_EQ(KeptRaces::files(G_Database->databaseFile()), files);
        QString why;
        const std::optional<RaceResults> read = KeptRaces::read(files[0], &why);
        ASSERT_TRUE(read) << why.toStdString();
        EXPECT_EQ(read->eventName(), "Full disk");
        EXPECT_EQ(read->lapRowCount(), 2) << "every lap";
        EXPECT_EQ(boxes.mostAtOnce, 1);
    }

    /// A race of Ann's with two laps, kept in a file beside the database by an earlier session
    /// that could not store it; the file.
    static QString keptByAnEarlierSession(int eventId, const QString& name)
    {
        raceObject race(*G_Preferences, nullptr);
        race.currentEventID = eventId;
        race.eventName = name;
        race.roundType = QStringLiteral("Practice");
        race.raceTypeText = QStringLiteral("Lap");
        race.eventDateAdded = QStringLiteral("2026-12-03 19:00:00");
        race.M_Slots[0] = twoLapRacer(1, QStringLiteral("Ann"), QStringLiteral("A"));
        QString error;
        const QString file =
            KeptRaces::write(G_Database->databaseFile(), RaceResults::take(race, {0}, QStringLiteral("0.00")), &error);
        EXPECT_FALSE(file.isEmpty()) << error.toStdString();
        return file;
    }

    /// The races the statistics page lists, in name order.
    QStringList listedRaces()
    {
        QStringList names;
        const Listbox& list = *window().statisticsPage()->ListBox_ST_Events();
        for (int row = 0; row < list.rowCount(); ++row) {
            names.append(list.cell(row, 0));
        }
        names.sort();
        return names;
    }

    QDateTime m_now{QDate(2026, 12, 10), QTime(19, 0, 5)};
};

/// A mail server that takes every message and never answers.
class SilentMailServer final : public MailCourier
{
public:
    void carry(const QVector<MailMessage>& batch,
               const SmtpSettings&,
               std::function<void(const MailDelivery&)> delivered) override
    {
        carried += int(batch.size());
        m_delivered = std::move(delivered);
    }

    int carried = 0;

private:
    std::function<void(const MailDelivery&)> m_delivered;
};

// The start-light board the settings name is unplugged when the program starts: nothing is said
// then, the first light step of the race says so once, and the race goes on. The setting stays
// for the next start.
TEST_F(RaceNightTest, AStartLightBoardMissingAtStartUpIsReportedOnceAndTheRaceGoesOn)
{
    QTemporaryDir dir;
    RecordingNotifier& notes = s_program->notes;
    // A port name no system lists, and a path where nothing is.
    for (const QString& stored : {QStringLiteral("ttyBrenmoorRelay9"), dir.filePath(QStringLiteral("relay-board"))}) {
        SCOPED_TRACE(stored.toStdString());
        G_Preferences->write("relayPort", stored);
        G_Preferences->relayPort = stored;
        delete mainWindow::openInstance();
        openRaceConfigPage();
        QCoreApplication::processEvents();
        EXPECT_EQ(notes.notices, QStringList()) << "the start-up says nothing";

        QTest::mouseClick(window().raceConfigPage()->startRaceButton(), Qt::LeftButton);
        runRace();
        QCoreApplication::processEvents();
        EXPECT_EQ(notes.notices, QStringList{"error opening port"});
        EXPECT_EQ(G_Preferences->readS("relayPort"), stored);
        notes.notices.clear();
        m_now = m_now.addSecs(60); // the next race gets a name of its own
    }
    G_Preferences->write("relayPort", "none");
    G_Preferences->relayPort = QStringLiteral("none");
    delete mainWindow::openInstance();
    openRaceConfigPage();
}

TEST_F(RaceNightTest, EveryRaceOfASessionIsStoredUnderTheNameItsStartBuilds)
{
    mainWindow& w = window();
    RaceConfigPage& page = *w.raceConfigPage();
    if (!page.checkBox_RC_AutoName()->isChecked()) {
        QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
    }
    page.eventNameField()->clear();
    QTest::keyClicks(page.eventNameField(), "Club Night");

    QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    runRace();
    EXPECT_EQ(storedRaces(), QStringList({"Club Night Heat 2026-12-10 19:00:05: 1 racer, 2 laps"}));
    EXPECT_EQ(shownOnStatistics(), QStringList({"Club Night Heat 2026-12-10 19:00:05", "Ann"}))
        << "the ended race is selected with its racers";

    // The next heat, from the race configuration page's own button.
    m_now = m_now.addSecs(7 * 60 + 36);
    w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
    QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    runRace();
    EXPECT_EQ(storedRaces(),
              QStringList({"Club Night Heat 2026-12-10 19:00:05: 1 racer, 2 laps",
                           "Club Night Heat 2026-12-10 19:07:41: 1 racer, 2 laps"}));
    EXPECT_EQ(shownOnStatistics(), QStringList({"Club Night Heat 2026-12-10 19:07:41", "Ann"}));
    // Each race is dated by the clock that named it, and the list shows the newest first.
    Listbox& events = *w.statisticsPage()->ListBox_ST_Events();
    ASSERT_EQ(events.rowCount(), 2);
    EXPECT_EQ(QStringList({events.cell(0, 1), events.cell(1, 1)}),
              QStringList({"2026-12-10 19:07:41", "2026-12-10 19:00:05"}));
    w.PagePanel1()->setValue(mainWindow::kStatisticsPage);
    saveShot(w, QStringLiteral("statistics-after-race-end.png"));
    EXPECT_EQ(page.eventNameField()->text(), "Club Night") << "the field keeps the user's part";
    EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();
}

TEST_F(RaceNightTest, WithoutAutoNamingATypedNameIsKeptAndAnEmptyOneIsBuilt)
{
    mainWindow& w = window();
    RaceConfigPage& page = *w.raceConfigPage();
    if (page.checkBox_RC_AutoName()->isChecked()) {
        QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
    }
    ASSERT_FALSE(G_Preferences->readB("autoNameEvent"));
    page.eventNameField()->clear();
    QTest::keyClicks(page.eventNameField(), "Final");
    QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    runRace();

    // An emptied field leaves no name: the start turns auto naming on and builds one.
    page.eventNameField()->selectAll();
    QTest::keyClick(page.eventNameField(), Qt::Key_Backspace);
    ASSERT_TRUE(s_program->race.eventName.isEmpty());
    QTest::mouseClick(w.raceScreenPage()->startStopButton(), Qt::LeftButton);
    runRace();

    EXPECT_EQ(storedRaces(), QStringList({"Final: 1 racer, 2 laps", "Heat 2026-12-10 19:00:05: 1 racer, 2 laps"}));
    EXPECT_TRUE(G_Preferences->readB("autoNameEvent"));
    EXPECT_FALSE(page.checkBox_RC_AutoName()->isChecked()) << "the box shows the old state until the next start";
    EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();
    QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
}

// A gap is the difference of two rounded lap ends, which carries binary noise (20.36 - 20.3 is
// 0.05999999999999872): it is rounded as the laps are, stored so and shown so.
TEST_F(RaceNightTest, TheGapBehindTheLeaderIsStoredAndShownAsTheLapsAreRounded)
{
    FakeClock clock;
    s_program->addRacer(2, QStringLiteral("Ben"), QStringLiteral("B"));
    mainWindow& w = window();
    raceObject& race = s_program->race;
    QTest::mouseClick(w.raceConfigPage()->startRaceButton(), Qt::LeftButton);
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    const auto keyAt = [&](double seconds, Qt::Key key) {
        clock.now = race.M_StartTime + seconds * 1e6;
        QTest::keyClick(&w, key);
    };
    keyAt(1.0, Qt::Key_A);
    keyAt(1.0, Qt::Key_B);
    keyAt(20.3, Qt::Key_A);
    keyAt(20.36, Qt::Key_B);
    QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    ASSERT_FALSE(race.M_RaceActive);

    const auto stored = G_Database->sqlSelect(QStringLiteral("SELECT lag_time FROM laps_table WHERE racer_id = 2"));
    ASSERT_TRUE(stored && !stored->eof());
    EXPECT_EQ(stored->idxField(1).stringValue(), "0.06");

    StatisticsPage& stats = *w.statisticsPage();
    w.PagePanel1()->setValue(mainWindow::kStatisticsPage);
    stats.windowOpened = true;
    QTest::keyClick(stats.PopUpMenu_ST_GraphType(), Qt::Key_Down);
    stats.windowOpened = false;
    ASSERT_EQ(stats.graphTypeSelected(), "Laps Versus Lag");
    Listbox& racers = *stats.ListBox_ST_Racers();
    ASSERT_EQ(racers.rowCount(), 2);
    clickListRow(racers, racers.cell(0, 0) == "Ben" ? 0 : 1);
    const Listbox& laps = *stats.ListBox_ST_IndividualRacerTable();
    ASSERT_EQ(laps.rowCount(), 1);
    EXPECT_EQ(laps.cell(0, 2), "0.06");
    QTest::keyClick(stats.PopUpMenu_ST_GraphType(), Qt::Key_Up);
    EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();
}

// A race the full disk kept back at its end, and kept on the director's No: the close stores
// it once there is room, and otherwise says it is still unstored and, with no room for its
// results file either, asks before it is lost; a No keeps the program open. A race discarded at
// its end leaves no row behind once the disk has room again.
TEST_F(RaceNightTest, ClosingStoresARaceAFullDiskKeptBackOrAsksBeforeItIsLost)
{
    const std::pair<KeptBack, const char*> cases[] = {
        {KeptBack::StoredAtClose, "room made before the close"},
        {KeptBack::DiscardedAtClose, "the disk still full at the close"},
        {KeptBack::KeptOpenAtClose, "the disk still full at the close, kept in the open program"},
        {KeptBack::DiscardedAtEnd, "discarded at the race end, room made before the close"},
        {KeptBack::KeptInTheUsersFolder, "kept in the user's folder on a disk with room"},
    };
    for (const auto& [kept, name] : cases) {
        SCOPED_TRACE(name);
        closeWithARaceKeptBack(kept);
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // The next round and the fixture's tear-down use a fresh window.
        SetUp();
    }
}

// A race whose results a damaged database cannot take (its summaries or its laps): the damage
// is named with its cause and storing them again is not offered (it cannot succeed), and before
// they may be discarded at the race end they are written to a results file beside the database,
// which the question names. Kept there, the close says where they are and the program ends: the
// question is not asked again.
TEST_F(RaceNightTest, ResultsADamagedDatabaseCannotTakeAreWrittenToAResultsFileBeforeTheyMayBeDiscarded)
{
    const struct
    {
        const char* table;
        bool discardedAtEnd;
    } rounds[] = {{"summary_table", true}, {"summary_table", false}, {"laps_table", true}, {"laps_table", false}};

    for (const auto& round : rounds) {
        const bool discardedAtEnd = round.discardedAtEnd;
        SCOPED_TRACE(round.table);
        SCOPED_TRACE(discardedAtEnd ? "discarded at the race end" : "kept, then the close");
        {
            QPointer<mainWindow> w = &window();
            DamagedDatabaseCopy copy(QString::fromLatin1(round.table));
            ASSERT_TRUE(copy.damaged());
            startNamedRace(QStringLiteral("Damaged"));
            if (HasFatalFailure()) {
                return;
            }
            RealBoxes boxes;
            // What lies beside the database while the question is open.
            QStringList files;
            std::optional<RaceResults> written;
            QString unread;
            boxes.answers = {
                {discardedAtEnd ? QMessageBox::Yes : QMessageBox::No, [&] {
                     files = copy.resultsFiles();
                     written = KeptRaces::read(
                         QDir(QFileInfo(G_Database->databaseFile()).absolutePath()).filePath(files.value(0)), &unread);
                 }}};
            QTest::mouseClick(w->raceScreenPage()->stopRaceButton(), Qt::LeftButton);
            QCoreApplication::processEvents();

            ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
            ASSERT_TRUE(written) << unread.toStdString();
            EXPECT_EQ(written->eventName(), "Damaged");
            EXPECT_EQ(written->lapRowCount(), 2) << "every lap, read back";
            ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|').toStdString();
            EXPECT_TRUE(boxes.texts[0].startsWith("Error inserting racers data to " + QLatin1String(round.table) +
                                                  "\n\ndatabase disk image is malformed"))
                << boxes.texts[0].toStdString();
            EXPECT_TRUE(boxes.texts[0].endsWith(
                "The database is damaged: the results of the race \"Damaged\" cannot be stored in it. Discard the "
                "results of the race \"Damaged\"? They are then lost, and the file \"" +
                copy.path(files[0]) +
                "\" that keeps them with every lap is removed. Answer No to keep them in that file: the program "
                "stores them from it when the database can take them."))
                << boxes.texts[0].toStdString();
            ASSERT_EQ(w->raceControl()->hasUnstoredResults(), !discardedAtEnd);

            boxes.texts.clear();
            if (!discardedAtEnd) {
                boxes.answers = {{QMessageBox::Ok, {}}};
            }
            EXPECT_TRUE(w->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(w);
            if (discardedAtEnd) {
                EXPECT_EQ(boxes.texts, QStringList());
            } else {
                ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|').toStdString();
                EXPECT_TRUE(boxes.texts[0].contains("database disk image is malformed"))
                    << boxes.texts[0].toStdString();
                EXPECT_TRUE(boxes.texts[0].endsWith("The database is damaged: the results of the race \"Damaged\" "
                                                    "cannot be stored in it. They are kept, with every lap, in the "
                                                    "file \"" +
                                                    copy.path(files[0]) +
                                                    "\", and the program stores them from it when the database can "
                                                    "take them, at a later start."))
                    << boxes.texts[0].toStdString();
            }
            EXPECT_EQ(boxes.mostAtOnce, 1);
            // Written once; a discarded race's results go, or the next start would store them. The
            // discard itself stays in a file of its own until the database can delete the row, so
            // that the next start after a kill does not take the race for one lost in a crash; with
            // only the laps damaged, the row goes at once.
            const QStringList left = copy.resultsFiles();
            if (discardedAtEnd && QLatin1String(round.table) == QLatin1String("laps_table")) {
                EXPECT_EQ(left, QStringList());
                Database db;
                db.setDatabaseFile(copy.path(QStringLiteral("BrenmoorDB")));
                ASSERT_TRUE(db.connect());
                EXPECT_EQ(selectRows(db, QStringLiteral("SELECT count(*) FROM race_table WHERE event_name='Damaged'")),
                          QStringList{"0"});
            } else if (discardedAtEnd) {
                ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
                EXPECT_FALSE(files.contains(left[0]));
                const std::optional<RaceResults> discard = KeptRaces::read(
                    QDir(QFileInfo(G_Database->databaseFile()).absolutePath()).filePath(left[0]), &unread);
                ASSERT_TRUE(discard) << unread.toStdString();
                EXPECT_TRUE(discard->discarded());
                EXPECT_EQ(discard->lapRowCount(), 0);
            } else {
                EXPECT_EQ(left, files);
            }
        }
        // The next round and the fixture's tear-down use a fresh window.
        SetUp();
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The window is closed during a race while another program holds the database: the race end's
// store fails, the results go into a results file beside the database, and one question at a
// time offers to store them again. Yes once the other program has let go stores them; No closes
// the program with them in the file the question names. No question is asked twice, and the
// close waits for the database once, before its question, not again after the last answer.
TEST_F(RaceNightTest, ClosingDuringARaceWhileAnotherProgramHoldsTheDatabaseAsksOneQuestionAtATime)
{
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "Yes once the other program let go" : "No while it holds the database");
        QPointer<mainWindow> w = &window();
        startNamedRace(QStringLiteral("Held"));
        if (HasFatalFailure()) {
            return;
        }
        QString file = QStringLiteral("(no file)");
        QByteArray writtenWhenAsked = "(not asked)";
        {
            DatabaseHeldByAnotherProgram other;
            ASSERT_TRUE(other.holding());
            RealBoxes boxes;
            QElapsedTimer sinceLastAnswer;
            boxes.answers = {{QMessageBox::Yes, {}}, {letGo ? QMessageBox::Yes : QMessageBox::No, [&] {
                                                          const QStringList files = resultsFiles();
                                                          QFile kept(files.value(0));
                                                          if (files.size() == 1 && kept.open(QIODevice::ReadOnly)) {
                                                              file = files[0];
                                                              writtenWhenAsked = kept.readAll();
                                                          }
                                                          if (letGo) {
                                                              other.letGo();
                                                          }
                                                          sinceLastAnswer.start();
                                                      }}};
            boxes.onUnexpected = [&] { other.letGo(); };
            EXPECT_TRUE(w->close());
            const qint64 waitedAfterTheLastAnswer = sinceLastAnswer.elapsed();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(w);
            EXPECT_EQ(boxes.mostAtOnce, 1) << boxes.texts.join('|').toStdString();
            ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
            EXPECT_EQ(boxes.texts[0], Translations::t_areyousuretoclose());
            EXPECT_TRUE(boxes.texts[1].contains("database is locked")) << boxes.texts[1].toStdString();
            EXPECT_TRUE(boxes.texts[1].endsWith("The results of the race \"Held\" are not stored yet. They are "
                                                "kept, with every lap, in the file \"" +
                                                QDir::toNativeSeparators(file) +
                                                "\". Another program is using the database: close it or let it "
                                                "finish, then answer Yes to store them again. Answer No to close the "
                                                "program: they stay kept in that file, and the program stores them "
                                                "from it when the database can take them, at its next start."))
                << boxes.texts[1].toStdString();
            QString unread;
            const std::optional<RaceResults> written =
                RaceResults::fromKept(QJsonDocument::fromJson(writtenWhenAsked).object(), &unread);
            ASSERT_TRUE(written) << unread.toStdString() << writtenWhenAsked.toStdString();
            EXPECT_EQ(written->eventName(), "Held");
            EXPECT_EQ(written->lapRowCount(), 2) << "every lap, kept before the question";
            // The close waited for the database once, before its question: nothing waits again
            // once the last answer is given (the window's place among it).
            EXPECT_LT(waitedAfterTheLastAnswer, 2000) << "no second wait for the database";
        }
        // Stored on the Yes, and nothing is left beside the program that says otherwise; else the
        // race keeps the row its start wrote, and its results are in the file.
        EXPECT_EQ(resultsFiles(), letGo ? QStringList() : QStringList({file}));
        EXPECT_EQ(storedRaces(), QStringList({letGo ? "Held: 1 racer, 2 laps" : "Held: 0 racer, 0 laps"}));
        if (!letGo) {
            // The next session: the next race's start stores the kept race, whose row this
            // database has lost meanwhile, and says so once.
            SetUp();
            ASSERT_EQ(storedRaces(), QStringList());
            startNamedRace(QStringLiteral("Next"));
            QCoreApplication::processEvents();
            EXPECT_EQ(s_program->notes.notices,
                      QStringList{"The results of the race \"Held\", kept in the file \"" +
                                  QDir::toNativeSeparators(file) +
                                  "\" while the database could not take them, are now stored with every lap."});
            s_program->notes.notices.clear();
            EXPECT_EQ(resultsFiles(), QStringList());
            QTest::mouseClick(window().raceScreenPage()->stopRaceButton(), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(storedRaces(), QStringList({"Held: 1 racer, 2 laps", "Next: 1 racer, 2 laps"}));
            // Found on the statistics page with every lap.
            StatisticsPage& stats = *window().statisticsPage();
            window().PagePanel1()->setValue(mainWindow::kStatisticsPage);
            Listbox& events = *stats.ListBox_ST_Events();
            int held = -1;
            for (int row = 0; row < events.rowCount(); ++row) {
                if (events.cell(row, 0) == "Held") {
                    held = row;
                }
            }
            ASSERT_GE(held, 0);
            clickListRow(events, held);
            Listbox& racers = *stats.ListBox_ST_Racers();
            ASSERT_EQ(racers.rowCount(), 1);
            EXPECT_EQ(racers.cell(0, 0), "Ann");
            clickListRow(racers, 0);
            EXPECT_EQ(stats.ListBox_ST_IndividualRacerTable()->rowCount(), 2) << "every lap";
        }
        EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();
        QFile::remove(file);
        // The next round and the fixture's tear-down use a fresh window.
        SetUp();
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The notice the close shows while it waits for a database another program holds, as it goes on
// the screen before the wait holds the event loop: the program's own notice window, whose
// sentence reads whole, so the director knows what the program waits for.
TEST_F(RaceNightTest, TheCloseSaysInANoticeReadWholeThatItWaitsForTheDatabase)
{
    QPointer<mainWindow> w = &window();
    startNamedRace(QStringLiteral("Held"));
    if (HasFatalFailure()) {
        return;
    }

    // A notice goes on the screen in its showNow, which lets the window system's events and the
    // events posted so far through before the wait: the look is taken there, at the notice's
    // first drawing (that this drawing is what the screen then shows is messageWindow's test).
    struct Seen
    {
        QString text;
        QString whyNotWhole = QStringLiteral("(not seen)");
        QImage drawn;
    } seen;

    NoticeShowWatch watch([&](messageWindow& notice) {
        seen.text = notice.Label_Message()->text();
        seen.whyNotWhole = whyNotReadWhole(notice);
        seen.drawn = notice.grab().toImage().convertToFormat(QImage::Format_RGB32);
    });

    qApp->installEventFilter(&watch);
    {
        DatabaseHeldByAnotherProgram other;
        ASSERT_TRUE(other.holding());
        RealBoxes boxes;
        boxes.answers = {{QMessageBox::Yes, {}}, {QMessageBox::Yes, [&] { other.letGo(); }}};
        boxes.onUnexpected = [&] { other.letGo(); };
        EXPECT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w);
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
    }
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(seen.text,
              "Another program is using the database: waiting up to 5 seconds for it to let go, to store "
              "the race results…");
    EXPECT_EQ(seen.whyNotWhole, "");
    EXPECT_TRUE(hasDarkPixels(seen.drawn));
    EXPECT_TRUE(clearAtTheSides(seen.drawn)) << "a line runs off the window";
    QDir().mkpath(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR));
    seen.drawn.save(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR "/close-waits-for-the-database.png"));
    EXPECT_EQ(storedRaces(), QStringList({"Held: 1 racer, 2 laps"}));
    // The fixture's tear-down uses a fresh window.
    SetUp();
}

// The race ends by its lap rule while the close question is open and another program holds the
// database: the race end's question waits until the close question is answered and its answer
// acted on. After Yes the close asks in its place; after No the race end asks, and says what No
// does.
TEST_F(RaceNightTest, ARaceThatEndsWhileTheCloseQuestionIsOpenAsksOnceThatBoxIsAnswered)
{
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "the close answered Yes" : "the close answered No");
        QPointer<mainWindow> w = &window();
        // Ann's join and two laps start the race; her third lap ends it.
        w->raceConfigPage()->lapsField()->setText(QStringLiteral("3"));
        startNamedRace(QStringLiteral("Held"));
        if (HasFatalFailure()) {
            return;
        }
        {
            DatabaseHeldByAnotherProgram other;
            ASSERT_TRUE(other.holding());
            RealBoxes boxes;
            const auto lastLap = [&] {
                QTest::keyClick(w, Qt::Key_A);
                // The race clock's tick ends the race by its rule; its store waits and fails.
                w->raceClock()->raceTimer_Action();
                EXPECT_FALSE(s_program->race.M_RaceActive) << "the race has ended";
                // A question queued by the race end would open now.
                QTest::qWait(400);
            };
            if (close) {
                // Then the close's own question about the results: No, they stay in their file.
                boxes.answers = {{QMessageBox::Yes, lastLap}, {QMessageBox::No, {}}};
            } else {
                boxes.answers = {{QMessageBox::No, lastLap}, {QMessageBox::Yes, [&] { other.letGo(); }}};
            }
            boxes.onUnexpected = [&] { other.letGo(); };
            EXPECT_EQ(w->close(), close);
            QElapsedTimer waited;
            waited.start();
            while (!boxes.answers.empty() && waited.elapsed() < 3000) {
                QTest::qWait(20);
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(w.isNull(), close);
            EXPECT_EQ(boxes.mostAtOnce, 1) << boxes.texts.join('|').toStdString();
            ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
            EXPECT_EQ(boxes.texts[0], Translations::t_areyousuretoclose());
            EXPECT_TRUE(boxes.texts[1].contains("The results of the race \"Held\" are not stored yet."))
                << boxes.texts[1].toStdString();
            EXPECT_TRUE(boxes.texts[1].endsWith(
                close ? "stores them from it when the database can take them, at its next start."
                      : "Answer No to leave them unstored for now: the next question "
                        "asks whether to discard them."))
                << boxes.texts[1].toStdString();
        }
        EXPECT_EQ(storedRaces(), QStringList({close ? "Held: 0 racer, 0 laps" : "Held: 1 racer, 3 laps"}));
        for (const QString& file : resultsFiles()) {
            QFile::remove(file);
        }
        if (!close) {
            w->hide();
            delete w.data();
        }
        // The next round and the fixture's tear-down use a fresh window.
        SetUp();
        if (HasFatalFailure()) {
            return;
        }
    }
}

// A shutdown while a box is open: the close question, or the race end's question whether to
// store its results again, which another program's hold on the database kept out. The box goes,
// no other opens (the questions that follow it have nobody to answer them), and the window closes
// as it does at a shutdown: the race so far stored, or its results in their file.
TEST_F(RaceNightTest, ASignalWhileABoxIsOpenClosesTheProgramAsAShutdownDoes)
{
    CloseSignals closeSignals(&CloseSignals::closeTheProgram);
    ASSERT_TRUE(closeSignals.isInstalled());
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the race end's question, the database held" : "the close question");
        QPointer<mainWindow> w = &window();
        startNamedRace(QStringLiteral("Signal"));
        if (HasFatalFailure()) {
            return;
        }
        {
            std::optional<DatabaseHeldByAnotherProgram> other;
            if (held) {
                other.emplace();
                ASSERT_TRUE(other->holding());
            }
            RealBoxes boxes;
            bool closedByTheSignal = false;
            boxes.answers = {{QMessageBox::Yes, [&] {
                                  ::raise(SIGTERM);
                                  QElapsedTimer waited;
                                  waited.start();
                                  while (!closedByTheSignal && waited.elapsed() < 3000) {
                                      QTest::qWait(20);
                                      closedByTheSignal = !QApplication::activeModalWidget();
                                  }
                              }}};
            if (held) {
                QTest::mouseClick(w->raceScreenPage()->stopRaceButton(), Qt::LeftButton);
            } else {
                w->close();
            }
            QElapsedTimer waited;
            waited.start();
            while (w && waited.elapsed() < 15000) {
                QTest::qWait(50);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            EXPECT_TRUE(closedByTheSignal) << "the signal closed the box";
            EXPECT_FALSE(w) << "the window has closed";
            EXPECT_EQ(boxes.mostAtOnce, 1) << boxes.texts.join('|').toStdString();
            ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|').toStdString();
            EXPECT_TRUE(held ? boxes.texts[0].contains("The results of the race \"Signal\" are not stored yet.")
                             : boxes.texts[0] == Translations::t_areyousuretoclose())
                << boxes.texts[0].toStdString();
        }
        const QStringList files = resultsFiles();
        EXPECT_EQ(files.size(), held ? 1 : 0) << files.join(' ').toStdString();
        for (const QString& file : files) {
            QFile::remove(file);
        }
        EXPECT_EQ(storedRaces(), QStringList({held ? "Signal: 0 racer, 0 laps" : "Signal: 1 racer, 2 laps"}));
        // The next round and the fixture's tear-down use a fresh window, with boxes again.
        if (w) {
            w->hide();
            delete w.data();
        }
        GM_AnswerAgain();
        SetUp();
        if (HasFatalFailure()) {
            return;
        }
    }
}

// However the program closes while a race counts down, the race's row, stored at the start,
// goes with it: a stored race without results would stay in the list.
TEST_F(RaceNightTest, ClosingDuringTheCountDownLeavesNoStoredRace)
{
    const struct
    {
        const char* name;
        bool paused;
    } cases[] = {{"counting down", false}, {"count-down paused", true}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<mainWindow> w = &window();
        RaceConfigPage& page = *w->raceConfigPage();
        page.countDownTimeField()->setText(QStringLiteral("10"));
        QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
        ASSERT_TRUE(s_program->race.countDownTimerActive);
        w->raceClock()->countDownTimer_Action();
        ASSERT_FALSE(s_program->race.M_RaceActive);
        ASSERT_EQ(storedRaces().size(), 1) << "the start stores the race's row";
        if (c.paused) {
            QTest::mouseClick(w->raceScreenPage()->startStopButton(), Qt::LeftButton);
            ASSERT_EQ(s_program->race.state, RaceState::Paused);
        }
        RecordingNotifier& notes = s_program->notes;
        notes.answers = {true, true};
        EXPECT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w);
        EXPECT_EQ(storedRaces(), QStringList());
        EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.join('|').toStdString();
        // The next case and the fixture's tear-down use a fresh window.
        SetUp();
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Two races of one session that the database refuses: each is in a results file of its own
// before its first question, and the questions name each race in turn. The start of the next
// race, once the database takes them, stores both with one message each and mails their results
// as their race ends would have.
TEST_F(RaceNightTest, EveryRaceTheDatabaseRefusesIsKeptInItsOwnFileAndAskedAboutInTurn)
{
    SmtpSink sink(QStringLiteral("club"), QStringLiteral("pw"));
    ASSERT_TRUE(sink.error().isEmpty()) << sink.error().toStdString();
    mailResultsTo(sink.port());
    // The database refuses every lap, as one that says no to the batch does.
    run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON laps_table BEGIN SELECT RAISE(ABORT, 'refused'); "
                       "END;"));
    const auto restore = qScopeGuard([] {
        G_Database->sqlExecute(QStringLiteral("DROP TRIGGER IF EXISTS refuse;"));
        G_Database->commit();
        G_Preferences->write(QStringLiteral("emailRecipients"), 0);
    });
    QStringList files;
    for (const QString& name : {QStringLiteral("One"), QStringLiteral("Two")}) {
        SCOPED_TRACE(name.toStdString());
        startNamedRace(name);
        if (HasFatalFailure()) {
            return;
        }
        QStringList filesWhenAsked;
        RealBoxes boxes;
        // Not again, and not discarded.
        boxes.answers = {{QMessageBox::No, [&] { filesWhenAsked = resultsFiles(); }}, {QMessageBox::No, {}}};
        QTest::mouseClick(window().raceScreenPage()->stopRaceButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.answers.empty() && !QApplication::activeModalWidget(); }));
        ASSERT_EQ(filesWhenAsked.size(), files.size() + 1) << filesWhenAsked.join(' ').toStdString();
        const QString file = filesWhenAsked.back();
        EXPECT_FALSE(files.contains(file));
        files.append(file);
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("The results of the race \"" + name +
                                            "\" are not stored yet. They are kept, with every lap, in the file \"" +
                                            QDir::toNativeSeparators(file) + "\". Answer Yes to store them again."))
            << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.texts[1].startsWith("Discard the results of the race \"" + name +
                                              "\"? They are then lost, and the file \"" +
                                              QDir::toNativeSeparators(file) + "\""))
            << boxes.texts[1].toStdString();
        EXPECT_TRUE(boxes.texts[1].endsWith("Answer No to keep them in that file: the program stores them from it "
                                            "before the next race starts, when it closes or at its next start."))
            << boxes.texts[1].toStdString();
        EXPECT_EQ(boxes.mostAtOnce, 1);
        QString unread;
        const std::optional<RaceResults> written = KeptRaces::read(file, &unread);
        ASSERT_TRUE(written) << unread.toStdString();
        EXPECT_EQ(written->eventName(), name);
        EXPECT_EQ(written->lapRowCount(), 2) << "every lap";
    }
    EXPECT_EQ(storedRaces(), QStringList({"One: 0 racer, 0 laps", "Two: 0 racer, 0 laps"}));
    EXPECT_EQ(sink.mails().size(), 0);
    EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();

    // The database takes them again: the next start stores both, names each once and mails
    // their results.
    run(QStringLiteral("DROP TRIGGER refuse;"));
    startNamedRace(QStringLiteral("Three"));
    QCoreApplication::processEvents();
    EXPECT_EQ(s_program->notes.notices,
              QStringList({"The results of the race \"One\", kept in the file \"" + QDir::toNativeSeparators(files[0]) +
                               "\" while the database could not take them, are now stored with every lap.",
                           "The results of the race \"Two\", kept in the file \"" + QDir::toNativeSeparators(files[1]) +
                               "\" while the database could not take them, are now stored with every lap."}));
    s_program->notes.notices.clear();
    EXPECT_EQ(resultsFiles(), QStringList());
    const QList<SmtpSink::Mail> mails = sink.waitForMails(2);
    QStringList subjects;
    for (const SmtpSink::Mail& mail : mails) {
        subjects.append(QString::fromUtf8(mail.header("Subject")));
        EXPECT_EQ(mail.header("X-Envelope-To"), "boss@club.example");
    }
    subjects.sort();
    EXPECT_EQ(subjects, QStringList({"Riverside RC, One", "Riverside RC, Two"}));
    QTest::mouseClick(window().raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(storedRaces(), QStringList({"One: 1 racer, 2 laps", "Two: 1 racer, 2 laps", "Three: 1 racer, 2 laps"}));
    EXPECT_EQ(sink.waitForMails(3).size(), 3) << "the race end's own e-mail";
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().emailThread1()->deliveringCount() == 0; }));
    EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();
}

// The close of a race night stores the race that still runs and ends the program: it waits for
// that race's results e-mail first, so the e-mail is in the mail server when the close is over.
// A server that refuses it, or that does not answer within the close's wait, costs no more than
// that wait; the director is told which e-mails of which race were not sent (settings that
// cannot send any included) and how to send them later. A delivery still under way at the end of
// the wait is ended first: a server that answers late never gets a message the box calls not
// sent, and one that had the whole message already is said to have it maybe, not to lack it.
TEST_F(RaceNightTest, TheCloseSendsTheResultsEmailOfTheRaceItStoresOrSaysThatItCouldNot)
{
    enum class Server
    {
        Answers,
        Refuses,
        /// Answers MAIL FROM only after the close's wait.
        LateToMailFrom,
        /// Stores the message, then answers its end only after the close's wait.
        LateToItsEnd,
        /// Never answers, and cannot be stopped.
        Silent,
        /// The settings name no password: nothing can be sent.
        Unnamed,
    };

    const QString notSent = QStringLiteral("These e-mails could not be sent:\n\n");
    const QString sendAgain = QStringLiteral("\n\nSend a race's results again with the e-mail button of the statistics "
                                             "page once the mail server can take them.");
    const QString mayArrive = QStringLiteral("The mail server had not answered for these e-mails when the program "
                                             "closed; they may still arrive:\n\n");
    const QString sendAgainIf = QStringLiteral("\n\nSend such a race's results again only if they do not arrive.");
    const QString line = QStringLiteral("Race \"Last heat\" to boss@club.example");
    const QString unconfirmed = QStringLiteral(": the mail server had the whole message but had not confirmed it");

    const struct
    {
        const char* name;
        Server server;
        /// The start of the box after the close question; empty when there is none.
        QString told;
        /// Its end.
        QString ending;
        /// The messages the server holds once the box has been read for a while.
        int mails;
    } cases[] = {
        {"a slow server that takes it", Server::Answers, QString(), QString(), 1},
        {"no server on the port",
         Server::Refuses,
         notSent + line + QStringLiteral(": Couldn't connect to server"),
         sendAgain,
         0},
        {"a server that answers MAIL FROM after the wait",
         Server::LateToMailFrom,
         notSent + line + QStringLiteral(": the mail server did not answer in time") + sendAgain,
         sendAgain,
         0},
        {"a server that has the message and answers its end after the wait",
         Server::LateToItsEnd,
         mayArrive + line + unconfirmed + sendAgainIf,
         sendAgainIf,
         1},
        {"a delivery that cannot be stopped",
         Server::Silent,
         mayArrive + line + unconfirmed + sendAgainIf,
         sendAgainIf,
         0},
        {"settings without a password",
         Server::Unnamed,
         notSent + line +
             QStringLiteral(": the e-mail settings lack the server, the port, the user name or the password") +
             sendAgain,
         sendAgain,
         0},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool late = c.server == Server::LateToMailFrom || c.server == Server::LateToItsEnd;
        // Slower than the program takes to end without waiting for it; the late ones answer
        // while the box is read.
        SmtpSink sink(QStringLiteral("club"),
                      QStringLiteral("pw"),
                      c.server == Server::Answers ? 0.5
                      : late                      ? 2
                                                  : 0,
                      c.server == Server::LateToItsEnd ? SmtpSink::SlowAt::EndOfData : SmtpSink::SlowAt::MailFrom);
        ASSERT_TRUE(sink.error().isEmpty()) << sink.error().toStdString();
        mailResultsTo(sink.port());
        const auto restore = qScopeGuard([] { G_Preferences->write(QStringLiteral("emailRecipients"), 0); });
        if (c.server == Server::Unnamed) {
            G_Preferences->write(QStringLiteral("emailPassword"), QString());
        }
        if (c.server == Server::Refuses) {
            QTcpServer closed;
            ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
            G_Preferences->write(QStringLiteral("emailPort"), double(closed.serverPort()));
        }
        QPointer<mainWindow> w = &window();
        SilentMailServer silent;
        if (c.server == Server::Silent) {
            w->emailThread1()->setCourier(&silent);
        }
        if (c.server == Server::Silent || late) {
            w->setCloseMailWait(300);
        }
        startNamedRace(QStringLiteral("Last heat"));
        if (HasFatalFailure()) {
            return;
        }
        {
            RealBoxes boxes;
            // The close question, then what could not be sent, read for a while as a director
            // reads it.
            boxes.answers = {{QMessageBox::Yes, {}}};
            if (!c.told.isEmpty()) {
                boxes.answers.push_back({QMessageBox::Ok, [late] { QTest::qWait(late ? 3000 : 0); }});
            }
            EXPECT_TRUE(w->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(w) << "the window has closed";
            EXPECT_EQ(boxes.mostAtOnce, 1);
            ASSERT_EQ(boxes.texts.size(), c.told.isEmpty() ? 1 : 2) << boxes.texts.join('|').toStdString();
            if (!c.told.isEmpty()) {
                EXPECT_TRUE(boxes.texts[1].startsWith(c.told)) << boxes.texts[1].toStdString();
                EXPECT_TRUE(boxes.texts[1].endsWith(c.ending)) << boxes.texts[1].toStdString();
            }
        }
        EXPECT_EQ(storedRaces(), QStringList({"Last heat: 1 racer, 2 laps"}));
        // Read at once: the close is over, and with it the program.
        const QList<SmtpSink::Mail> mails = sink.mails();
        ASSERT_EQ(mails.size(), c.mails);
        if (c.mails == 1) {
            EXPECT_EQ(mails[0].header("Subject"), "Riverside RC, Last heat");
        }
        EXPECT_EQ(silent.carried, c.server == Server::Silent ? 1 : 0);
        EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();
        SetUp();
        if (HasFatalFailure()) {
            return;
        }
    }
}

// The close with a real mail server that took the whole results e-mail of the race it stored
// and then never answers, to QUIT neither (a connection lost at the message's end looks the
// same): the program ends without waiting for the server, so the connection is ended by the
// program, not by the server giving up, and the single-instance lock is free for the next
// start. The e-mail that may have arrived and the one never tried are each named with why.
TEST_F(RaceNightTest, TheCloseEndsWithoutAServerThatTookTheWholeMessageAndNamesEachEmailWithWhy)
{
    SilentSmtpServer server;
    ASSERT_NE(server.port(), 0);
    mailResultsTo(server.port());
    G_Preferences->write(QStringLiteral("emailAdmins"), QStringLiteral("boss@club.example,clerk@club.example"));
    const auto restore = qScopeGuard([] {
        G_Preferences->write(QStringLiteral("emailRecipients"), 0);
        G_Preferences->write(QStringLiteral("emailAdmins"), QStringLiteral("boss@club.example"));
    });
    QPointer<mainWindow> w = &window();
    // Long enough for the first e-mail to reach the server whole.
    w->setCloseMailWait(2000);
    startNamedRace(QStringLiteral("Last heat"));
    if (HasFatalFailure()) {
        return;
    }
    SilentSmtpServer::Record record;
    {
        RealBoxes boxes;
        boxes.answers = {{QMessageBox::Yes, {}}, {QMessageBox::Ok, {}}};
        EXPECT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w) << "the window and its e-mail queue are gone";
        // The server learns of a connection's end a moment after the program closed it.
        server.waitFor([](const SilentSmtpServer::Record& r) { return r.closedByClient + r.closedByServer > 0; });
        record = server.record();
        EXPECT_TRUE(record.messageEnded);
        EXPECT_EQ(record.closedByServer, 0) << "the program's end waited for the server to give up";
        EXPECT_EQ(record.closedByClient, 1);
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
        // A batch goes newest first: the server had the one whose recipient it saw.
        const bool bossFirst = record.afterData.contains("To: boss@club.example");
        const QString tried = bossFirst ? QStringLiteral("boss@club.example") : QStringLiteral("clerk@club.example");
        const QString untried = bossFirst ? QStringLiteral("clerk@club.example") : QStringLiteral("boss@club.example");
        EXPECT_EQ(boxes.texts[1],
                  "These e-mails could not be sent:\n\nRace \"Last heat\" to " + untried +
                      ": the program closed before it was sent\n\nSend a race's results again with the e-mail button "
                      "of the statistics page once the mail server can take them.\n\nThe mail server had not "
                      "answered for these e-mails when the program closed; they may still arrive:\n\nRace \"Last "
                      "heat\" to " +
                      tried +
                      ": the mail server had the whole message but had not confirmed it\n\nSend such a race's "
                      "results again only if they do not arrive.");
    }
    EXPECT_EQ(storedRaces(), QStringList({"Last heat: 1 racer, 2 laps"}));
    SetUp();
}

// The close with a mail server that confirms the results e-mail and then never answers QUIT: the
// e-mail is delivered, so the close names nothing, and the program ends the connection itself
// rather than leaving it until the server gives up.
TEST_F(RaceNightTest, TheCloseEndsTheConnectionOfAConfirmedEmailWhoseServerNeverAnswersQuit)
{
    SilentSmtpServer::Options hangs;
    hangs.endAnswer = "250 OK\r\n";
    hangs.silentAfterEndAnswer = true;
    // Far beyond the close's waits, and short enough that a program that waits for it fails
    // here instead of hanging.
    hangs.patienceMs = 10000;
    SilentSmtpServer server(hangs);
    ASSERT_NE(server.port(), 0);
    mailResultsTo(server.port());
    const auto restore = qScopeGuard([] { G_Preferences->write(QStringLiteral("emailRecipients"), 0); });
    QPointer<mainWindow> w = &window();
    w->setCloseMailWait(2000);
    startNamedRace(QStringLiteral("Last heat"));
    if (HasFatalFailure()) {
        return;
    }
    {
        RealBoxes boxes;
        boxes.answers = {{QMessageBox::Yes, {}}, {QMessageBox::Ok, {}}};
        EXPECT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w) << "the window and its e-mail queue are gone";
        EXPECT_EQ(boxes.texts.size(), 1) << "only the close question: " << boxes.texts.join('|').toStdString();
    }
    // The server learns of a connection's end a moment after the program closed it.
    EXPECT_TRUE(
        server.waitFor([](const SilentSmtpServer::Record& r) { return r.closedByClient + r.closedByServer > 0; },
                       hangs.patienceMs + 5000));
    const SilentSmtpServer::Record record = server.record();
    EXPECT_TRUE(record.messageEnded);
    EXPECT_TRUE(record.quitReceived);
    EXPECT_EQ(record.closedByServer, 0) << "the connection stayed open until the server gave up";
    EXPECT_EQ(record.closedByClient, 1);
    EXPECT_EQ(storedRaces(), QStringList({"Last heat: 1 racer, 2 laps"}));
    SetUp();
}

// Results e-mails still being sent, or still waiting behind one, when even the wait after the
// close's stop has run out (a delivery no stop reaches) were not sent: the close names each as
// such with why, never as one that may still arrive.
TEST_F(RaceNightTest, TheCloseNamesEmailsStillBeingSentOrWaitingAfterItsStopAsNotSent)
{
    // Held beyond the close and the end of its e-mail queue.
    const auto hold = std::make_shared<ThreadHold>(15000);

    // The recipients the deliveries were given, kept for as long as a delivery may run.
    struct Sent
    {
        std::mutex mutex;
        QStringList to;
    };

    const auto sent = std::make_shared<Sent>();
    // No delivery connects: any port will do.
    mailResultsTo(25);
    G_Preferences->write(QStringLiteral("emailAdmins"), QStringLiteral("boss@club.example,clerk@club.example"));
    QPointer<mainWindow> w = &window();
    const auto restore = qScopeGuard([hold, w] {
        hold->release();
        if (w) {
            w->emailThread1()->setDelivery(nullptr);
        }
        G_Preferences->write(QStringLiteral("emailRecipients"), 0);
        G_Preferences->write(QStringLiteral("emailAdmins"), QStringLiteral("boss@club.example"));
    });
    w->emailThread1()->setDelivery([hold, sent](const MailMessage& message,
                                                const SmtpSettings&,
                                                const SmtpTimeouts&,
                                                const std::atomic<bool>*,
                                                const std::function<void()>&) {
        {
            std::lock_guard lock(sent->mutex);
            sent->to.append(message.to);
        }
        hold->wait();
        return MailDelivery{message.id, message.to, message.subject, false, QStringLiteral("held"), message.race};
    });
    w->setCloseMailWait(300);
    startNamedRace(QStringLiteral("Last heat"));
    if (HasFatalFailure()) {
        return;
    }
    QPointer<QThread> worker;
    {
        RealBoxes boxes;
        boxes.answers = {{QMessageBox::Yes, {}}, {QMessageBox::Ok, [&] { worker = hold->lastThread(); }}};
        EXPECT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w) << "the window and its e-mail queue are gone";
        EXPECT_EQ(hold->holding(), 1) << "the first e-mail was still being sent";
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
        std::lock_guard lock(sent->mutex);
        ASSERT_EQ(sent->to.size(), 1);
        const QString tried = sent->to[0];
        const QString waiting =
            tried == "boss@club.example" ? QStringLiteral("clerk@club.example") : QStringLiteral("boss@club.example");
        EXPECT_EQ(boxes.texts[1],
                  "These e-mails could not be sent:\n\nRace \"Last heat\" to " + tried +
                      ": the mail server did not answer in time\nRace \"Last heat\" to " + waiting +
                      ": the program closed before it was sent\n\nSend a race's results again with the e-mail button "
                      "of the statistics page once the mail server can take them.");
    }
    hold->release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, 10000))
        << "the delivery's thread ends, and is deleted, once the delivery does";
    EXPECT_EQ(storedRaces(), QStringList({"Last heat: 1 racer, 2 laps"}));
    SetUp();
}

// During a session, a results e-mail that the server had whole but did not confirm within the
// transfer bound may be in the recipient's mailbox: the notice says so, apart from the unsent
// ones, so that the e-mail button does not send it twice.
TEST_F(RaceNightTest, AResultsEmailTheServerHadWholeButDidNotConfirmInTimeIsNamedAsMayHaveArrived)
{
    SilentSmtpServer server;
    ASSERT_NE(server.port(), 0);
    mailResultsTo(server.port());
    mainWindow& w = window();
    w.emailThread1()->setTimeouts({5, 2});
    const auto restore = qScopeGuard([&w] {
        G_Preferences->write(QStringLiteral("emailRecipients"), 0);
        w.emailThread1()->setTimeouts({});
    });
    startNamedRace(QStringLiteral("Heat"));
    if (HasFatalFailure()) {
        return;
    }
    RealBoxes boxes;
    boxes.answers = {{QMessageBox::Ok, {}}};
    QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty() && !QApplication::activeModalWidget(); }, 20000));

    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|').toStdString();
    const QString start =
        QStringLiteral("The mail server had the whole of these e-mails but did not confirm them; they "
                       "may have arrived:\n\nRace \"Heat\" to boss@club.example: the mail server had "
                       "the whole message but did not confirm it (Timeout was reached");
    EXPECT_TRUE(boxes.texts[0].startsWith(start)) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].endsWith(QStringLiteral(")\n\nSend such a race's results again only if they did not "
                                                       "arrive.")))
        << boxes.texts[0].toStdString();
    EXPECT_TRUE(server.record().messageEnded);
    EXPECT_EQ(storedRaces(), QStringList({"Heat: 1 racer, 2 laps"}));
}

// A race kept in a file is stored when the next race starts, and its message shows when the
// start button is pressed, before the count-down begins, not over the race screen. The race's
// name, markup and all, reads as it is written: a box shows every text as plain text.
TEST_F(RaceNightTest, AKeptRaceStoredAtARaceStartIsNamedAsWrittenBeforeTheCountDown)
{
    mainWindow& w = window();
    raceObject& race = s_program->race;
    const QString marked = QStringLiteral("<b>Heat</b> <font color=\"green\">All kept races are stored.</font>");
    {
        raceObject kept(*G_Preferences, nullptr);
        kept.currentEventID = 40;
        kept.eventName = marked;
        kept.eventDateAdded = QStringLiteral("2026-12-09 19:00:00");
        auto ann = std::make_shared<raceCar>();
        ann->RacerID = 1;
        ann->theName = QStringLiteral("Ann");
        ann->UID = QStringLiteral("A");
        ann->Active = true;
        ann->currentPlace = 1;
        ann->lapCounts = {1};
        ann->lapTimes = {30};
        ann->timeAtLap = {30};
        ann->lagTimes = {0};
        ann->lapPlaces = {1};
        ann->best_time = 30;
        ann->best_lap = 1;
        ann->average = 30;
        kept.M_Slots[0] = ann;
        QString error;
        ASSERT_FALSE(
            KeptRaces::write(G_Database->databaseFile(), RaceResults::take(kept, {0}, QStringLiteral("0.00")), &error)
                .isEmpty())
            << error.toStdString();
    }

    struct
    {
        bool countingDown = true;
        Qt::TextFormat format = Qt::AutoText;
        QString label;
    } atTheBox;

    RealBoxes boxes;
    boxes.answers = {{QMessageBox::Ok, [&] {
                          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                          const QLabel* label =
                              box ? box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")) : nullptr;
                          if (label) {
                              atTheBox.format = label->textFormat();
                              atTheBox.label = label->text();
                          }
                          atTheBox.countingDown = race.countDownTimerActive || race.M_RaceActive;
                      }}};
    QTest::mouseClick(w.raceConfigPage()->startRaceButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.texts.size(), 1) << "named when the start button is pressed";
    EXPECT_FALSE(atTheBox.countingDown) << "the box opened over the count-down";
    EXPECT_EQ(atTheBox.format, Qt::PlainText);
    EXPECT_TRUE(atTheBox.label.startsWith("The results of the race \"" + marked + "\", kept in the file"))
        << atTheBox.label.toStdString();
    EXPECT_TRUE(race.countDownTimerActive) << "the race counts down once the box is answered";
    s_program->runCountDown();
    QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(storedRaces().value(0), marked + ": 1 racer, 1 laps");
    EXPECT_EQ(resultsFiles(), QStringList());
}

// Races kept back in a session and stored on the director's answer about a later race are named
// each, as the start names them: on a Yes to store again (the race asked about is the answer's
// own and gets no message of its own) and on a discard of the later race.
TEST_F(RaceNightTest, KeptRacesStoredOnAnAnswerAboutALaterRaceGetTheirMessageEach)
{
    for (const bool discard : {false, true}) {
        SCOPED_TRACE(discard ? "the later race discarded" : "Yes to store again");
        // The database refuses every lap, as one that says no to the batch does.
        run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON laps_table BEGIN SELECT RAISE(ABORT, "
                           "'refused'); END;"));
        const auto letLapsIn = [] {
            G_Database->sqlExecute(QStringLiteral("DROP TRIGGER IF EXISTS refuse;"));
            G_Database->commit();
        };
        const auto restore = qScopeGuard(letLapsIn);
        startNamedRace(QStringLiteral("First"));
        if (HasFatalFailure()) {
            return;
        }
        RealBoxes boxes;
        // Not again, and not discarded: kept.
        boxes.answers = {{QMessageBox::No, {}}, {QMessageBox::No, {}}};
        QTest::mouseClick(window().raceScreenPage()->stopRaceButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.answers.empty() && !QApplication::activeModalWidget(); }));
        const QStringList first = resultsFiles();
        ASSERT_EQ(first.size(), 1);

        startNamedRace(QStringLiteral("Second"));
        if (HasFatalFailure()) {
            return;
        }
        boxes.texts.clear();
        if (discard) {
            boxes.answers = {{QMessageBox::No, {}}, {QMessageBox::Yes, letLapsIn}, {QMessageBox::Ok, {}}};
        } else {
            boxes.answers = {{QMessageBox::Yes, letLapsIn}, {QMessageBox::Ok, {}}};
        }
        QTest::mouseClick(window().raceScreenPage()->stopRaceButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.answers.empty() && !QApplication::activeModalWidget(); }));
        QTest::qWait(200); // a second message would show now
        const QString named = "The results of the race \"First\", kept in the file \"" +
                              QDir::toNativeSeparators(first[0]) +
                              "\" while the database could not take them, are now stored with every lap.";
        ASSERT_EQ(boxes.texts.size(), discard ? 3 : 2) << boxes.texts.join('|').toStdString();
        EXPECT_TRUE(boxes.texts[0].contains("\"Second\" are not stored yet")) << boxes.texts[0].toStdString();
        EXPECT_EQ(boxes.texts.back(), named);
        EXPECT_EQ(boxes.mostAtOnce, 1);
        EXPECT_EQ(storedRaces(),
                  discard ? QStringList({"First: 1 racer, 2 laps"})
                          : QStringList({"First: 1 racer, 2 laps", "Second: 1 racer, 2 laps"}));
        EXPECT_EQ(resultsFiles(), QStringList());
        EXPECT_TRUE(s_program->notes.notices.isEmpty()) << s_program->notes.notices.join('|').toStdString();
        SetUp();
        if (HasFatalFailure()) {
            return;
        }
    }
}

// A race an earlier session kept in a file, which that session's start could not store, is
// stored by the start of the next race: it is listed on the statistics page, its message says
// so, and its results e-mail goes as its race end would have sent it.
TEST_F(RaceNightTest, ARaceAnEarlierSessionKeptIsListedAndMailedWhenTheNextRaceStarts)
{
    SmtpSink sink(QStringLiteral("club"), QStringLiteral("pw"));
    ASSERT_TRUE(sink.error().isEmpty()) << sink.error().toStdString();
    mailResultsTo(sink.port());
    const auto restore = qScopeGuard([] { G_Preferences->write(QStringLiteral("emailRecipients"), 0); });
    const QString kept = keptByAnEarlierSession(40, QStringLiteral("Earlier"));
    ASSERT_FALSE(kept.isEmpty());
    startNamedRace(QStringLiteral("Next"));
    if (HasFatalFailure()) {
        return;
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(s_program->notes.notices,
              QStringList{"The results of the race \"Earlier\", kept in the file \"" + QDir::toNativeSeparators(kept) +
                          "\" while the database could not take them, are now stored with every lap."});
    s_program->notes.notices.clear();
    EXPECT_EQ(listedRaces(), QStringList{"Earlier"}) << "the race that runs is listed once it is stored";
    const QList<SmtpSink::Mail> mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].header("Subject"), "Riverside RC, Earlier");
    QTest::mouseClick(window().raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(storedRaces(), QStringList({"Earlier: 1 racer, 2 laps", "Next: 1 racer, 2 laps"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().emailThread1()->deliveringCount() == 0; }));
    EXPECT_EQ(sink.mails().size(), 2) << "the next race's own e-mail";
}

// Neither a file of the highest number a race can carry nor its race keeps a race from
// starting: an empty file of that name counts for no number, and the race such a file held,
// once stored under that number, leaves the next races numbers no race had.
TEST_F(RaceNightTest, AKeptRaceAtTheTopNumberOrAnEmptyFileOfItsNameKeepsNoRaceFromStarting)
{
    const QString top = QDir(QFileInfo(G_Database->databaseFile()).absolutePath())
                            .filePath(QStringLiteral("BrenmoorDB-kept-race-2147483647.json"));
    const auto runNamedRace = [this](const QString& name) {
        startNamedRace(name);
        QTest::mouseClick(window().raceScreenPage()->stopRaceButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    {
        QFile empty(top);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    runNamedRace(QStringLiteral("First"));
    if (HasFatalFailure()) {
        return;
    }
    // Named at the program's start, as a file that cannot be read back; a race start names none.
    EXPECT_EQ(s_program->notes.notices, QStringList());
    s_program->notes.notices.clear();

    ASSERT_TRUE(QFile::remove(top));
    ASSERT_EQ(keptByAnEarlierSession(2147483647, QStringLiteral("Top")), top);
    for (const char* name : {"Second", "Third"}) {
        runNamedRace(QLatin1String(name));
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_EQ(s_program->notes.notices,
              QStringList{"The results of the race \"Top\", kept in the file \"" + QDir::toNativeSeparators(top) +
                          "\" while the database could not take them, are now stored with every lap."});
    EXPECT_EQ(selectRows(*G_Database, QStringLiteral("SELECT event_id, event_name FROM race_table ORDER BY event_id")),
              (QStringList{"1|First", "2|Second", "3|Third", "2147483647|Top"}));
    EXPECT_EQ(
        storedRaces(),
        (QStringList{
            "First: 1 racer, 2 laps", "Second: 1 racer, 2 laps", "Third: 1 racer, 2 laps", "Top: 1 racer, 2 laps"}));
    EXPECT_EQ(resultsFiles(), QStringList());
}

// A race that ends while another program holds the database keeps the race screen still for up
// to 5 seconds: the program's notice says why on the screen, and is gone before the question.
// The next race's start, which stores the race kept back, says so as well while it waits (here
// the other program lets go once the notice is up).
TEST_F(RaceNightTest, ARaceEndAndAStartOnAHeldDatabaseSayInANoticeThatTheyWait)
{
    startNamedRace(QStringLiteral("Held"));
    if (HasFatalFailure()) {
        return;
    }
    DatabaseHeldByAnotherProgram other;
    ASSERT_TRUE(other.holding());
    QStringList seen;
    bool letGoOnTheNotice = false;
    NoticeShowWatch watch([&](messageWindow& notice) {
        seen.append(notice.Label_Message()->text());
        if (letGoOnTheNotice) {
            other.letGo();
        }
    });
    qApp->installEventFilter(&watch);
    const auto removeWatch = qScopeGuard([&] { qApp->removeEventFilter(&watch); });
    const auto noticeShown = [] {
        const QWidgetList tops = QApplication::topLevelWidgets();
        return std::any_of(tops.cbegin(), tops.cend(), [](const QWidget* top) {
            return qobject_cast<const messageWindow*>(top) && top->isVisible();
        });
    };
    bool noticeAtTheQuestion = true;
    RealBoxes boxes;
    boxes.onUnexpected = [&] { other.letGo(); };
    // Not again now, and not discarded: kept.
    boxes.answers = {{QMessageBox::No, [&] { noticeAtTheQuestion = noticeShown(); }}, {QMessageBox::No, {}}};
    QTest::mouseClick(window().raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.answers.empty() && !QApplication::activeModalWidget(); }));
    ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("database is locked")) << boxes.texts[0].toStdString();
    const QString waiting = QStringLiteral("Another program is using the database: waiting up to 5 seconds for it to "
                                           "let go, to store the race results…");
    EXPECT_EQ(seen, QStringList{waiting});
    EXPECT_FALSE(noticeAtTheQuestion) << "the notice stood over the question";

    boxes.texts.clear();
    boxes.answers = {{QMessageBox::Ok, [&] { noticeAtTheQuestion = noticeShown(); }}};
    letGoOnTheNotice = true;
    startNamedRace(QStringLiteral("Next"));
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|').toStdString();
    EXPECT_TRUE(boxes.texts[0].startsWith("The results of the race \"Held\"")) << boxes.texts[0].toStdString();
    EXPECT_EQ(seen, QStringList({waiting, waiting}));
    EXPECT_FALSE(noticeAtTheQuestion) << "the notice stood over the message";
    QTest::mouseClick(window().raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(storedRaces(), QStringList({"Held: 1 racer, 2 laps", "Next: 1 racer, 2 laps"}));
}

// A race an earlier session kept in a file in the user's folder, and none of this session's:
// the next race's start on a database another program holds says in a notice that it waits,
// and stores the race once the other program lets go.
TEST_F(RaceNightTest, AStartWithOnlyAnEarlierSessionsKeptRaceToStoreSaysThatItWaits)
{
    const QString beside = keptByAnEarlierSession(40, QStringLiteral("Earlier"));
    ASSERT_FALSE(beside.isEmpty());
    // The earlier session began the race in this database: a file in the user's folder is taken
    // only by a database that holds its race.
    G_Database->sqlExecute("INSERT INTO race_table (event_id, event_name, race_type, round_type, date_added) VALUES "
                           "(40, 'Earlier', 'Lap', 'Practice', '2026-12-03 19:00:00');");
    ASSERT_FALSE(G_Database->error()) << G_Database->errorMessage().toStdString();
    G_Database->commit();
    const QString usersFolder = GM_KeptRacesUserFolders(G_Database->databaseFile()).constFirst();
    ASSERT_TRUE(QDir().mkpath(usersFolder));
    const QString kept = QDir(usersFolder).filePath(QFileInfo(beside).fileName());
    ASSERT_TRUE(QFile::rename(beside, kept));
    DatabaseHeldByAnotherProgram other;
    ASSERT_TRUE(other.holding());
    QStringList seen;
    NoticeShowWatch watch([&](messageWindow& notice) {
        seen.append(notice.Label_Message()->text());
        other.letGo();
    });
    qApp->installEventFilter(&watch);
    const auto removeWatch = qScopeGuard([&] { qApp->removeEventFilter(&watch); });
    RealBoxes boxes;
    boxes.onUnexpected = [&] { other.letGo(); };
    boxes.answers = {{QMessageBox::Ok, {}}};
    startNamedRace(QStringLiteral("Next"));
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(seen,
              QStringList{"Another program is using the database: waiting up to 5 seconds for it to let go, to store "
                          "the race results…"});
    EXPECT_EQ(boxes.texts,
              QStringList{"The results of the race \"Earlier\", kept in the file \"" + QDir::toNativeSeparators(kept) +
                          "\" while the database could not take them, are now stored with every lap."});
    EXPECT_FALSE(QFile::exists(kept));
    QTest::mouseClick(window().raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(storedRaces(), QStringList({"Earlier: 1 racer, 2 laps", "Next: 1 racer, 2 laps"}));
}

} // namespace
