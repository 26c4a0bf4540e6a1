#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QLockFile>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "../texts/QmFile.h"
#include "../ui/RealBoxes.h"
#include "DamagedDatabase.h"
#include "HeldDatabase.h"
#include "LogRecorder.h"
#include "ProgramEnd.h"
#include "QtPrinters.h"
#include "RecoverySteps.h"
#include "SchemaDatabase.h"
#include "ScriptedFileDialogs.h"
#include "SmallDisk.h"
#include "SmtpSink.h"
#include "TestSupport.h"
#include "TwoLapRacer.h"
#include "app/MessageBoxNotifier.h"
#include "app/QtColorDialogs.h"
#include "app/StartupSequence.h"
#include "app/TranslationFile.h"
#include "app/splashScreen.h"
#include "core/ColorDialogs.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "core/ImportData.h"
#include "prefs/Preferences.h"
#include "race/KeptRaces.h"
#include "race/RaceResults.h"
#include "race/StoredResults.h"
#include "race/raceCar.h"
#include "race/raceObject.h"
#include "raceday/RaceClock.h"
#include "texts/Translations.h"
#include "themes/InitialTheme.h"
#include "themes/theme.h"
#include "ui/main/EditRacersPage.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StatisticsPage.h"
#include "ui/main/mainWindow.h"

namespace {

/// Records the progress line's text each time it is painted: start-up redraws the splash at
/// once for every text, with no event loop running in between.
class ProgressRecorder final : public QObject
{
public:
    ProgressRecorder()
    {
        qApp->installEventFilter(this);
    }

    ~ProgressRecorder() override
    {
        qApp->removeEventFilter(this);
    }

    QStringList painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == "StaticText_Message") {
            const QString text = static_cast<QLabel*>(watched)->text();
            if (painted.isEmpty() || painted.last() != text) {
                painted.append(text);
            }
        }
        return false;
    }
};

/// The program's own message boxes, each answered from inside its own loop by a click on its
/// default button, as a director answers it; the text of each box is kept in order.
class AnsweredBoxes final : public QObject
{
public:
    AnsweredBoxes()
        : m_previous(GM_Notifier())
    {
        GM_SetNotifier(&m_boxes);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_answered) {
                return;
            }
            m_answered = box;
            texts.append(box->text());
            QAbstractButton* button = box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        m_poll.start(20);
    }

    ~AnsweredBoxes() override
    {
        GM_SetNotifier(m_previous);
    }

    /// Lets the event loop run until `count` boxes have been answered, or two seconds more
    /// have passed without a further one.
    void waitFor(qsizetype count)
    {
        QElapsedTimer waited;
        waited.start();
        while (texts.size() < count && waited.elapsed() < 2000) {
            QTest::qWait(20);
        }
        QTest::qWait(100);
    }

    QStringList texts;

private:
    MessageBoxNotifier m_boxes;
    Notifier* m_previous;
    QTimer m_poll;
    QPointer<QMessageBox> m_answered;
};

QStringList versionsIn(const QString& file)
{
    Database db;
    db.setDatabaseFile(file);
    if (!db.connect()) {
        return {"no database"};
    }
    QStringList out;
    auto rs = db.sqlSelect("SELECT version FROM dbinfo ORDER BY id;");
    for (; rs && !rs->eof(); rs->moveNext()) {
        out.append(rs->field("version").stringValue());
    }
    return out;
}

/// The notices about the database: the preferences and resource files have notices of their
/// own (files missing from the temporary folder), which are not this test's business.
QStringList databaseNotices(const QStringList& notices)
{
    return notices.filter(QRegularExpression("atabase|racer table|temporary table"));
}

QStringList versionRange(int from, int to)
{
    QStringList out;
    for (int v = from; v <= to; ++v) {
        out.append(QString::number(v));
    }
    return out;
}

/// A translator's file for German, compiled as a translator would (with lrelease where it is
/// installed, else in the same compiled form), written to `qm`.
void compileTranslation(const QList<std::pair<const char*, QString>>& translated, const QString& qm)
{
#ifdef BRENMOOR_LRELEASE
    QString ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                 "<TS version=\"2.1\" language=\"de\">\n<context><name>Translations</name>\n";
    for (const auto& [name, text] : translated) {
        ts += QStringLiteral("<message><source>%1</source><translation>%2</translation></message>\n")
                  .arg(QLatin1String(name), text);
    }
    ts += "</context>\n</TS>\n";
    QTemporaryDir dir;
    const QString tsFile = dir.filePath("de.ts");
    QFile out(tsFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(ts.toUtf8());
    out.close();
    QProcess lrelease;
    lrelease.start(QStringLiteral(BRENMOOR_LRELEASE), {tsFile, "-qm", qm});
    ASSERT_TRUE(lrelease.waitForFinished(60000));
    ASSERT_EQ(lrelease.exitCode(), 0) << lrelease.readAllStandardError().constData();
#else
    QList<QmFile::Message> messages;
    for (const auto& [name, text] : translated) {
        messages.append(QmFile::Message{"Translations", name, QByteArray(), text});
    }
    QFile out(qm);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QmFile::build(messages));
#endif
}

/// The offset of each record of one tag in the messages block of a compiled translation.
QList<qsizetype> recordsOf(const QByteArray& qm, char tag)
{
    QList<qsizetype> out;
    qsizetype pos = 16;
    while (pos + 5 <= qm.size()) {
        const char block = qm[pos];
        const quint32 length = qFromBigEndian<quint32>(qm.constData() + pos + 1);
        if (block == 0x69) {
            for (qsizetype at = pos + 5; at < pos + 5 + qsizetype(length);) {
                const char record = qm[at];
                if (record == tag) {
                    out.append(at);
                }
                at += record == 1 ? 1 : record == 5 ? 5 : 5 + qFromBigEndian<quint32>(qm.constData() + at + 1);
            }
        }
        pos += 5 + qsizetype(length);
    }
    return out;
}

/// The races the statistics page lists, in name order.
QStringList listedRaces()
{
    QStringList names;
    const Listbox& list = *mainWindow::instance()->statisticsPage()->ListBox_ST_Events();
    for (int row = 0; row < list.rowCount(); ++row) {
        names.append(list.cell(row, 0));
    }
    names.sort();
    return names;
}

class StartupSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        G_allowedtext.clear();
        G_Database = nullptr;
        // Stands for the built-in theme: a row of that name, which step 22 renames.
        GM_SetInitialThemeCreator([] {
            GM_LogToSplash("Creating Default Theme");
            DatabaseRecord record;
            record.column("name", "default");
            G_Database->insertRecord("theme_table", record);
            G_Database->commit();
        });
    }

    void TearDown() override
    {
        endRun();
        GM_SetInitialThemeCreator(nullptr);
    }

    /// What the end of the process would release.
    void endRun()
    {
        endProgram();
    }

    StartupSequence::Result start()
    {
        StartupSequence sequence(lockFile());
        return sequence.run();
    }

    QString lockFile() const
    {
        return runtime.filePath("Brenmoor Racing.lock");
    }

    /// Lays the files that lie beside the program into the folder, and installs the built-in
    /// theme from them as the program does.
    void copyProgramFiles()
    {
        const QDir data(QStringLiteral(BRENMOOR_DATA_DIR));
        for (const QFileInfo& item : data.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            ASSERT_TRUE(GM_CopyFileorFolder(item.absoluteFilePath(), folder.path()));
        }
        GM_SetInitialThemeCreator(&GM_CreateInitialTheme);
    }

    /// Lays the files beside the program into `program` and makes its database there, holding
    /// racer 7 "Ann" (transponder A), as a club's first start would.
    void makeProgramWithAnn(const QString& program)
    {
        const QDir data(QStringLiteral(BRENMOOR_DATA_DIR));
        for (const QFileInfo& item : data.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            ASSERT_TRUE(GM_CopyFileorFolder(item.absoluteFilePath(), program));
        }
        GM_SetInitialThemeCreator(&GM_CreateInitialTheme);
        ASSERT_EQ(start(), StartupSequence::Result::Started);
        G_Database->sqlExecute("INSERT INTO racer_table (racer_id, name, uid, enabled, hidden) VALUES (7, 'Ann', 'A', "
                               "1, 0);");
        G_Database->commit();
        endRun();
    }

    /// Starts the race `name` by the race configuration page's button in the session's window,
    /// as a director does, without its count-down.
    static void startRaceNamed(const QString& name)
    {
        RaceConfigPage& page = *mainWindow::instance()->raceConfigPage();
        if (page.checkBox_RC_AutoName()->isChecked()) {
            QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
        }
        page.eventNameField()->clear();
        QTest::keyClicks(page.eventNameField(), name);
        QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    }

    /// Starts the race `name` and runs its count-down on manual ticks until it is under way.
    static void runRaceNamed(StartupSequence& session, const QString& name)
    {
        mainWindow& w = *mainWindow::instance();
        w.raceClock()->setManualTicks(true);
        startRaceNamed(name);
        raceObject& race = *session.race();
        for (int tick = 0; tick < 20 && !race.M_RaceActive; ++tick) {
            w.raceClock()->countDownTimer_Action();
        }
        ASSERT_TRUE(race.M_RaceActive);
    }

    /// Starts the race "Full", gives Ann three passings by her key and fills the disk, so that
    /// the race's end cannot be stored.
    static void runFullOntoAFullDisk(StartupSequence& session, SmallDisk& disk)
    {
        ASSERT_NO_FATAL_FAILURE(runRaceNamed(session, QStringLiteral("Full")));
        session.race()->minLapTime = 0;
        for (int key = 0; key < 3; ++key) {
            QTest::keyClick(mainWindow::instance(), Qt::Key_A);
        }
        ASSERT_TRUE(disk.fill());
    }

    /// Stops the race by its button, answering the questions of a race end the database cannot
    /// take No and No: not again now, kept.
    static void stopRaceKeepingItsResults()
    {
        RealBoxes boxes;
        boxes.answers = {{QMessageBox::No, {}}, {QMessageBox::No, {}}};
        QTest::mouseClick(mainWindow::instance()->raceScreenPage()->stopRaceButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.answers.empty() && !QApplication::activeModalWidget(); }));
    }

    /// The kept race files in `folder` and the folders below it.
    static QStringList keptRaceFilesBelow(const QString& folder)
    {
        QStringList kept;
        for (QDirIterator it(folder, {"BrenmoorDB-kept-race-*.json"}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            kept.append(it.next());
        }
        return kept;
    }

    /// A value of the preferences table as stored, or "<none>".
    static QString stored(const QString& name)
    {
        auto rs = G_Database->sqlSelect("SELECT value FROM preferences_table WHERE name = ?;", {name});
        return rs && !rs->eof() ? rs->field("value").stringValue() : QStringLiteral("<none>");
    }

    QTemporaryDir runtime;
    TempProgramFolder folder;
    RecordingNotifier notes;
    FakeClock clock;
};

TEST_F(StartupSequenceTest, FirstStartCreatesTheDatabaseAndOpensTheMainWindow)
{
    clock.now = 4242.0;
    ProgressRecorder recorder;
    ASSERT_EQ(start(), StartupSequence::Result::Started);

    EXPECT_EQ(databaseNotices(notes.notices), QStringList());
    EXPECT_EQ(recorder.painted,
              QStringList({"Loading",
                           "Opening Database",
                           "Creating Database",
                           "Upgrading Database",
                           "Creating Default Theme",
                           "Filling Race Control Structure",
                           "Initializing Main Window",
                           "Main Window Initialized",
                           "Setting Theme",
                           "Create Race Screen Controls",
                           "Main Window Set Defaults",
                           "Main Window Initialize TTS",
                           "Adjusting Max Racers And Row Spacing",
                           "Divide By Zero",
                           "Set Background",
                           "Check for Updates"}));
    EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), versionRange(6, kFinalSchemaVersion));

    mainWindow* window = mainWindow::instance();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), G_Preferences->readS("clubName")) << "the window is titled with the club name";
    EXPECT_TRUE(window->windowOpened);
    splashScreen* splash = splashScreen::openInstance();
    EXPECT_TRUE(!splash || !splash->isVisible()) << "the main window closes the splash window";

    EXPECT_EQ(G_allowedtext, GM_AllowedTextSet());
    EXPECT_TRUE(G_Debug);
    ASSERT_NE(G_Preferences, nullptr);
    EXPECT_EQ(G_Preferences->appStartTime, 4242.0);
    auto mode = G_Database->sqlSelect("PRAGMA journal_mode;");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->idxField(1).stringValue(), "wal");
    EXPECT_FALSE(G_Database->inTransaction());
}

TEST_F(StartupSequenceTest, SecondStartRunsNoUpgradeStep)
{
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    endRun();
    ProgressRecorder recorder;
    ASSERT_EQ(start(), StartupSequence::Result::Started);

    EXPECT_EQ(databaseNotices(notes.notices), QStringList());
    EXPECT_EQ(recorder.painted,
              QStringList({"Loading",
                           "Opening Database",
                           "Upgrading Database",
                           "Filling Race Control Structure",
                           "Initializing Main Window",
                           "Main Window Initialized",
                           "Setting Theme",
                           "Create Race Screen Controls",
                           "Main Window Set Defaults",
                           "Main Window Initialize TTS",
                           "Adjusting Max Racers And Row Spacing",
                           "Divide By Zero",
                           "Set Background",
                           "Check for Updates"}));
    EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), versionRange(6, kFinalSchemaVersion));
}

TEST_F(StartupSequenceTest, TheRaceObjectIsMadeBesideThePreferencesWithTheirSettingsAndTheRacers)
{
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    G_Preferences->write(QStringLiteral("numLaps"), 9);
    G_Database->sqlExecute("INSERT INTO racer_table (name, uid, enabled, hidden) VALUES ('Ann', 'A1', 1, 0);");
    G_Database->commit();
    endRun();

    StartupSequence sequence(lockFile());
    EXPECT_EQ(sequence.race(), nullptr);
    ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
    ASSERT_NE(sequence.race(), nullptr);
    EXPECT_EQ(sequence.race()->numLaps, 9);
    ASSERT_EQ(sequence.race()->racers.size(), 1);
    EXPECT_EQ(sequence.race()->racers[0]->theName, "Ann");
}

TEST_F(StartupSequenceTest, AnotherInstanceEndsBeforeAnyWindowOrDatabase)
{
    QLockFile other(lockFile());
    ASSERT_TRUE(other.tryLock(0));
    // A live holder keeps the guard however long it has run.
    QFile lock(lockFile());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    lock.close();

    EXPECT_EQ(start(), StartupSequence::Result::AnotherInstance);
    EXPECT_EQ(splashScreen::openInstance(), nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    EXPECT_EQ(G_Database, nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("BrenmoorDB")));
    EXPECT_EQ(databaseNotices(notes.notices), QStringList());

    // Once the other instance has gone, this one starts.
    other.unlock();
    EXPECT_EQ(start(), StartupSequence::Result::Started);
}

// A start while the program that holds the guard is ending (its close is settled: it waits for
// the mail server, or for an answer to its last box) waits for the guard rather than ending in
// silence, and goes on once it is free; one still held after the wait is named with its holder's
// process. A mark whose process is not the guard's holder (left by a crash) is no one's: that
// start ends quietly at once, as with any other running instance.
TEST_F(StartupSequenceTest, AStartWhileTheHolderIsEndingWaitsForItOrNamesIt)
{
    const QString mark = StartupSequence::endingMarkFile(lockFile());
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    {
        // The running program's own close marks its guard.
        StartupSequence first(lockFile());
        ASSERT_EQ(first.run(), StartupSequence::Result::Started);
        EXPECT_FALSE(QFileInfo::exists(mark));
        mainWindow::instance()->close();
        // The closed windows (the splash, the main window) go, as the event loop has them go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile written(mark);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), self);
        written.close();

        // It does not end here: the start says that it waits, waits the whole wait, then says
        // which program holds the guard.
        notes.notices.clear();
        ProgressRecorder recorder;
        StartupSequence second(lockFile());
        EXPECT_EQ(second.run(), StartupSequence::Result::Ended);
        EXPECT_EQ(recorder.painted, QStringList({"Loading", "Waiting for Brenmoor Racing to close"}));
        EXPECT_FALSE(splashScreen::openInstance() && splashScreen::openInstance()->isVisible())
            << "closed before the notice";
        EXPECT_EQ(
            notes.notices,
            QStringList({QStringLiteral("Brenmoor Racing is still closing (process %1): it may be waiting for the "
                                        "mail server, or for an answer to its last message. Answer that "
                                        "message or wait until the program has closed, then start it again. "
                                        "This start ends.")
                             .arg(QCoreApplication::applicationPid())}));
        EXPECT_TRUE(QFileInfo::exists(mark)) << "the holder's mark stays while it holds the guard";
    }
    EXPECT_FALSE(QFileInfo::exists(mark)) << "freed with the guard";
    endRun();

    for (const bool holderEnds : {true, false}) {
        SCOPED_TRACE(holderEnds ? "the holder ends" : "a mark another process left");
        notes.notices.clear();
        auto other = std::make_unique<QLockFile>(lockFile());
        ASSERT_TRUE(other->tryLock(0));
        QFile written(mark);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(holderEnds ? self : QByteArray("999999999\n"));
        written.close();
        std::thread ending;
        if (holderEnds) {
            ending = std::thread([&other, mark] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                QFile::remove(mark);
                other.reset();
            });
        }

        const StartupSequence::Result result = start();
        if (ending.joinable()) {
            ending.join();
        }

        EXPECT_EQ(result, holderEnds ? StartupSequence::Result::Started : StartupSequence::Result::AnotherInstance);
        EXPECT_EQ(databaseNotices(notes.notices), QStringList());
        other.reset();
        QFile::remove(mark);
        endRun();
    }
}

// Two starts made during one close (a director who clicks twice): once the closing program has
// freed the guard, one start takes it and runs. The other looks again at who holds the guard at
// its next poll, finds a program that is not ending and quits silently, as with any running
// instance; it neither waits out its wait nor names the program that has ended.
TEST_F(StartupSequenceTest, OfTwoStartsDuringOneCloseTheOneThatFindsTheOtherRunningQuitsSilently)
{
    ASSERT_NO_FATAL_FAILURE(copyProgramFiles());
    const QString mark = StartupSequence::endingMarkFile(lockFile());
    const QByteArray ended = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    const auto writeMark = [&mark, &ended] {
        QFile written(mark);
        return written.open(QIODevice::WriteOnly | QIODevice::Truncate) && written.write(ended) == ended.size();
    };
    // The closing program holds the guard, marked as ending.
    auto closing = std::make_unique<QLockFile>(lockFile());
    ASSERT_TRUE(closing->tryLock(0));
    ASSERT_TRUE(writeMark());

    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    QString otherOutput;
    auto endOther = qScopeGuard([&other] {
        if (other.state() != QProcess::NotRunning) {
            other.closeWriteChannel();
            if (!other.waitForFinished(60000)) {
                other.kill();
                other.waitForFinished();
            }
        }
    });
    ProgressRecorder recorder;
    // Looks the waiting start makes once the other one runs: its polls let this timer run.
    int looksAfterTheOtherRuns = -1;
    QTimer closeEnds;
    QObject::connect(&closeEnds, &QTimer::timeout, &closeEnds, [&] {
        if (looksAfterTheOtherRuns >= 0) {
            ++looksAfterTheOtherRuns;
            return;
        }
        if (!recorder.painted.contains("Waiting for Brenmoor Racing to close")) {
            return;
        }
        // The close ends while this start waits, and the other start takes the guard first.
        closing.reset();
        other.start(QStringLiteral(BRENMOOR_STARTUP_CHILD), {folder.path(), runtime.path(), "hold"});
        while (!otherOutput.contains("RUNNING\n") && other.waitForReadyRead(60000)) {
            otherOutput += QString::fromUtf8(other.readAll());
        }
        // The ended program's mark may lie there still: it goes after the guard.
        writeMark();
        looksAfterTheOtherRuns = 0;
    });
    closeEnds.start(20);

    RealBoxes boxes;
    StartupSequence::Result result;
    {
        StartupSequence waiting(lockFile());
        result = waiting.run();
    }
    closeEnds.stop();

    ASSERT_TRUE(otherOutput.contains("RUNNING\n")) << otherOutput.toStdString();
    EXPECT_EQ(result, StartupSequence::Result::AnotherInstance);
    EXPECT_EQ(boxes.texts, QStringList()) << "no box, least of all one naming the ended program";
    EXPECT_LE(looksAfterTheOtherRuns, 1) << "it quit at its next look, not at the end of its wait";
    EXPECT_EQ(recorder.painted, QStringList({"Loading", "Waiting for Brenmoor Racing to close"}));
    EXPECT_FALSE(splashScreen::openInstance() && splashScreen::openInstance()->isVisible());
    EXPECT_EQ(G_Database, nullptr);

    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(60000));
    otherOutput += QString::fromUtf8(other.readAll());
    EXPECT_TRUE(otherOutput.contains("RESULT started\n")) << otherOutput.toStdString();
    EXPECT_FALSE(otherOutput.contains("NOTICE ")) << otherOutput.toStdString();
}

// The ending mark goes only once the guard is free: a start made while the closing program lets
// go finds the guard held with the mark (and waits) or the guard free, never the guard held
// without the mark, where it would end without a word. A mark that names another process (a
// later holder's own) is not the closing program's to remove.
TEST_F(StartupSequenceTest, TheEndingMarkGoesOnlyOnceTheGuardIsFree)
{
    const QString mark = StartupSequence::endingMarkFile(lockFile());
    for (const bool laterHoldersMark : {false, true}) {
        SCOPED_TRACE(laterHoldersMark ? "a later holder's mark" : "its own mark");
        auto session = std::make_unique<StartupSequence>(lockFile());
        ASSERT_EQ(session->run(), StartupSequence::Result::Started);
        mainWindow::instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(QFileInfo::exists(mark));
        if (laterHoldersMark) {
            QFile written(mark);
            ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
            written.write("999999999\n");
        }

        // What another start would find at a moment of the end while the guard is still held:
        // the race object goes before the guard.
        std::optional<bool> markWhileHeld;
        QObject::connect(session->race(), &QObject::destroyed, [&] {
            QLockFile probe(lockFile());
            EXPECT_FALSE(probe.tryLock(0)) << "the guard is held while the race object goes";
            markWhileHeld = QFileInfo::exists(mark);
        });
        session.reset();

        EXPECT_EQ(markWhileHeld, std::optional<bool>(true));
        QLockFile probe(lockFile());
        EXPECT_TRUE(probe.tryLock(0)) << "freed with the sequence";
        probe.unlock();
        QFile left(mark);
        if (laterHoldersMark) {
            EXPECT_EQ(left.open(QIODevice::ReadOnly) ? left.readAll() : QByteArray("<none>"), "999999999\n");
            left.remove();
        } else {
            EXPECT_FALSE(left.exists()) << "gone once the guard is free";
        }
        endRun();
    }
}

TEST_F(StartupSequenceTest, GuardIsHeldForTheLifeOfTheSequence)
{
    StartupSequence first(lockFile());
    ASSERT_EQ(first.run(), StartupSequence::Result::Started);
    QLockFile probe(lockFile());
    EXPECT_FALSE(probe.tryLock(0));
    EXPECT_EQ(probe.error(), QLockFile::LockFailedError);
}

TEST_F(StartupSequenceTest, UnexpectedUpgradeErrorIsReportedAndStartUpGoesOn)
{
    GM_SetInitialThemeCreator([] { throw std::runtime_error("theme file exploded"); });
    ASSERT_EQ(start(), StartupSequence::Result::Started);

    EXPECT_EQ(databaseNotices(notes.notices),
              QStringList{"Unexpected error while upgrading the database: theme file exploded"});
    EXPECT_TRUE(mainWindow::instance()->isVisible());
    EXPECT_FALSE(G_Database->inTransaction());
    // Step 11 goes back whole with its theme; the next start resumes there.
    EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), versionRange(6, 10));

    endRun();
    GM_SetInitialThemeCreator(nullptr);
    notes.notices.clear();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    EXPECT_EQ(databaseNotices(notes.notices), QStringList());
    EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), versionRange(6, kFinalSchemaVersion));
}

TEST_F(StartupSequenceTest, DamagedDatabaseIsKeptAsideWithOneNoticeAndStartUpGoesOn)
{
    folder.writeFile("BrenmoorDB", QByteArray(4096, 'x'));
    ASSERT_EQ(start(), StartupSequence::Result::Started);

    // One notice names the file and says what happens; nothing follows about racers or tables.
    const QStringList notices = databaseNotices(notes.notices);
    ASSERT_EQ(notices.size(), 1) << notes.notices.join('\n').toStdString();
    EXPECT_TRUE(notices[0].startsWith("The database file \"" + QDir::toNativeSeparators(folder.filePath("BrenmoorDB"))))
        << notices[0].toStdString();
    EXPECT_FALSE(notes.notices.contains("No racers found to update!"));
    EXPECT_TRUE(mainWindow::instance()->isVisible());

    const QStringList kept = QDir(folder.path()).entryList({"BrenmoorDB-damaged-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(notices[0].contains(kept[0]));
    QFile keptFile(folder.filePath(kept[0]));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), QByteArray(4096, 'x')) << "the damaged file is kept as it was";
    EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), versionRange(6, kFinalSchemaVersion));
}

TEST_F(StartupSequenceTest, DamagedPagesAreKeptAsideAfterAnUncleanEndAndANewDatabaseIsUsed)
{
    // A club's database after some racing, whose laps then lie on pages a failing disk broke.
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    G_Database->sqlExecute("INSERT INTO racer_table (name, uid, enabled, hidden) VALUES ('Ann', 'A1', 1, 0);");
    ASSERT_TRUE(storeLaps(*G_Database));
    endRun();
    const QString file = folder.filePath("BrenmoorDB");
    ASSERT_TRUE(damageTablePages(file, "laps_table"));
    notes.notices.clear();

    // After a clean end a start reads no more of the file than it needs: it stays in use.
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    EXPECT_EQ(databaseNotices(notes.notices), QStringList());
    endRun();
    EXPECT_EQ(QDir(folder.path()).entryList({"BrenmoorDB-damaged*", "BrenmoorDB.check"}, QDir::Files), QStringList());
    // Then a session dies (a power cut): its database lock stays behind without a holder.
    folder.writeFile("BrenmoorDB.lock", "4242\nbrenmoor-racing\nclubpc\n");
    QFile damagedFile(file);
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    const QByteArray damaged = damagedFile.readAll();
    damagedFile.close();

    StartupSequence sequence(lockFile());
    ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
    EXPECT_TRUE(mainWindow::instance()->isVisible());

    const QStringList notices = databaseNotices(notes.notices);
    ASSERT_EQ(notices.size(), 1) << notes.notices.join('\n').toStdString();
    EXPECT_TRUE(notices[0].startsWith("The database file \"" + QDir::toNativeSeparators(file) + "\" is damaged"))
        << notices[0].toStdString();
    // Kept with its log, if the dead session left one.
    const QStringList kept = QDir(folder.path()).entryList({"BrenmoorDB-damaged-*"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(kept.filter(QRegularExpression("-(shm|wal)$")).size() == kept.size() - 1)
        << kept.join(' ').toStdString();
    EXPECT_TRUE(notices[0].contains(kept[0]));
    QFile keptFile(folder.filePath(kept[0]));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(keptFile.readAll() == damaged) << "the damaged file is kept as it was";

    // The program works on a new database of the full schema, beside the kept one.
    EXPECT_EQ(G_Database->databaseFile(), file);
    auto laps = G_Database->sqlSelect("SELECT count(*) FROM laps_table;");
    ASSERT_TRUE(laps);
    EXPECT_EQ(laps->idxField(1).integerValue(), 0);
    EXPECT_TRUE(sequence.race()->racers.isEmpty());
    EXPECT_EQ(versionsIn(file), versionRange(6, kFinalSchemaVersion));
}

TEST_F(StartupSequenceTest, DamageMetBeforeTheWindowShowsKeepsTheFileAsideAtOnceWithOneMessage)
{
    // A club's database with its racers, whose racer table then lies on pages a failing disk
    // broke; the last session ended cleanly.
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    {
        DatabaseStatement racer(*G_Database,
                                "INSERT INTO racer_table (name, uid, enabled, hidden) VALUES (?, ?, 1, 0);");
        for (int i = 0; i < 400; ++i) {
            ASSERT_TRUE(
                racer.execute({QStringLiteral("Racer number %1 of the club").arg(i), QString::number(1000 + i)}));
        }
    }
    G_Database->commit();
    endRun();
    const QString file = folder.filePath("BrenmoorDB");
    ASSERT_TRUE(damageTablePages(file, "racer_table"));
    QFile damagedFile(file);
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    const QByteArray damaged = damagedFile.readAll();
    damagedFile.close();
    notes.notices.clear();

    StartupSequence sequence(lockFile());
    ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
    EXPECT_TRUE(mainWindow::instance()->isVisible());

    // One message, about the kept file; no box about racers that could not be read.
    const QStringList notices = notes.notices;
    ASSERT_EQ(notices.size(), 1) << notices.join('\n').toStdString();
    EXPECT_TRUE(notices[0].startsWith("The database file \"" + QDir::toNativeSeparators(file) + "\" is damaged ("))
        << notices[0].toStdString();
    const QStringList kept = QDir(folder.path()).entryList({"BrenmoorDB-damaged-*"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(notices[0].contains(kept[0])) << notices[0].toStdString();
    QFile keptFile(folder.filePath(kept[0]));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(keptFile.readAll() == damaged) << "the damaged file is kept as it was";
    // The start wrote nothing into it before it met the damage: no log of its own is kept with it.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(kept[0] + "-wal")));
    EXPECT_FALSE(notices[0].contains("-wal")) << notices[0].toStdString();

    // The session works on a new database: what is entered now is not written into the kept file.
    EXPECT_EQ(G_Database->databaseFile(), file);
    EXPECT_EQ(versionsIn(file), versionRange(6, kFinalSchemaVersion));
    EXPECT_TRUE(sequence.race()->racers.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file + ".check"));
    G_Preferences->write(QStringLiteral("numLaps"), 9);
    EXPECT_EQ(stored("numLaps"), "9");
}

// A race's results are stored at its end: a session that dies during a count-down or a race
// leaves its race_table row without any. The start after such an end removes the rows of the
// races that session began and says which they were; every other row stays as it is.
TEST_F(StartupSequenceTest, OnlyTheRacesTheSessionThatEndedUncleanlyBeganAreRemovedWithOneMessage)
{
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    G_Database->sqlExecute(
        "INSERT INTO racer_table (racer_id, name, uid, enabled, hidden) VALUES (7, 'Ann', 'A1', 1, 0);"
        // An older installation's row without results, and a stored race.
        "INSERT INTO race_table (event_id, event_name, date_added) VALUES (1, 'Club Final 2019-05-04 14:00:00', "
        "'2019-05-04 14:00:00'), (2, 'Heat 1', '2026-05-01 19:00:00');"
        "INSERT INTO summary_table (event_id, racer_id, rank) VALUES (2, 7, 1);"
        "INSERT INTO laps_table (event_id, racer_id, lap_number, lap_time) VALUES (2, 7, 1, 20.5);"
        "INSERT INTO laps_backup_table (event_id, racer_id, lap_number, lap_time) VALUES (2, 7, 1, 20.5);");
    ASSERT_FALSE(G_Database->error()) << G_Database->errorMessage().toStdString();
    G_Database->commit();
    const auto races = [] {
        QStringList names;
        auto rows = G_Database->sqlSelect("SELECT event_name FROM race_table ORDER BY event_id;");
        for (; rows && !rows->eof(); rows->moveNext()) {
            names.append(rows->field("event_name").stringValue());
        }
        return names;
    };
    // A session starts races by the race configuration page's button, as a director does.
    const auto startRace = [](const QString& name) {
        RaceConfigPage& page = *mainWindow::instance()->raceConfigPage();
        if (page.checkBox_RC_AutoName()->isChecked()) {
            QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
        }
        page.eventNameField()->clear();
        QTest::keyClicks(page.eventNameField(), name);
        QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    };
    // A session keeps its start (the race object the window works on) until it ends.
    std::unique_ptr<StartupSequence> session;
    const auto starts = [&] {
        session = std::make_unique<StartupSequence>(lockFile());
        return session->run();
    };
    const auto endsCleanly = [&] {
        endRun();
        session.reset();
    };
    // The session dies: its database lock stays behind without a holder.
    const auto dies = [&] {
        endsCleanly();
        folder.writeFile("BrenmoorDB.lock", "4242\nbrenmoor-racing\nclubpc\n");
    };
    endRun();

    // A session dies during the count-down of the race it began.
    ASSERT_EQ(starts(), StartupSequence::Result::Started);
    startRace("Heat 2");
    ASSERT_EQ(races(), (QStringList{"Club Final 2019-05-04 14:00:00", "Heat 1", "Heat 2"}));
    dies();
    // A file beside the database, of an older program or copied in from another computer, that
    // names the older race: what the database marks counts, not what lies beside it.
    folder.writeFile("BrenmoorDB.races", "1\n");
    notes.notices.clear();
    ASSERT_EQ(starts(), StartupSequence::Result::Started);
    EXPECT_EQ(notes.notices,
              QStringList{"The program ended unexpectedly before the results of the race \"Heat 2\" were stored "
                          "(during the race, or after it while the database could not take them and no file could "
                          "keep them), so they are lost. The race was removed from the stored races."});
    EXPECT_EQ(races(), (QStringList{"Club Final 2019-05-04 14:00:00", "Heat 1"})) << "the older row stays";
    EXPECT_EQ(listedRaces(), (QStringList{"Club Final 2019-05-04 14:00:00", "Heat 1"}));

    // A race whose results are kept in a file beside the database (here one that cannot be read
    // back) is not removed by the start after a later session dies: it waits for its results.
    startRace("Heat 3");
    const QString heat3 = QString::number(session->race()->currentEventID);
    endsCleanly();
    const QString kept = folder.writeFile("BrenmoorDB-kept-race-" + heat3 + ".json", "{\"cut");
    ASSERT_EQ(starts(), StartupSequence::Result::Started);
    dies();
    notes.notices.clear();
    ASSERT_EQ(starts(), StartupSequence::Result::Started);
    ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('|').toStdString();
    EXPECT_TRUE(notes.notices[0].startsWith("The file \"" + QDir::toNativeSeparators(kept) + "\" should hold"))
        << notes.notices[0].toStdString();
    EXPECT_EQ(races(), (QStringList{"Club Final 2019-05-04 14:00:00", "Heat 1", "Heat 3"}));
    EXPECT_EQ(listedRaces(), (QStringList{"Club Final 2019-05-04 14:00:00", "Heat 1"})) << "not listed empty meanwhile";
    endsCleanly();
}

TEST_F(StartupSequenceTest, RacesThatCannotBeRemovedAfterAnUncleanEndAreNamedWithTheCauseAndTriedAgain)
{
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    G_Database->sqlExecute("INSERT INTO race_table (event_id, event_name) VALUES (3, 'Heat 1'), (4, 'Heat 2');"
                           "CREATE TRIGGER refuse BEFORE DELETE ON race_table WHEN old.event_name = 'Heat 2' "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    G_Database->commit();
    // What the session that dies had begun.
    G_Database->sqlExecute("INSERT INTO started_races_table (event_id) VALUES (3), (4);");
    ASSERT_FALSE(G_Database->error()) << G_Database->errorMessage().toStdString();
    G_Database->commit();
    endRun();
    folder.writeFile("BrenmoorDB.lock", "4242\nbrenmoor-racing\nclubpc\n");
    notes.notices.clear();

    ASSERT_EQ(start(), StartupSequence::Result::Started);
    EXPECT_EQ(notes.notices,
              QStringList{"The program ended unexpectedly before the results of the races \"Heat 1\", \"Heat 2\" "
                          "were stored (during the races, or after them while the database could not take them and "
                          "no file could keep them), so they are lost. Their empty entries could not be removed from "
                          "the stored races: "
                          "refused by the test"});
    auto count = G_Database->sqlSelect("SELECT count(*) FROM race_table;");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->idxField(1).integerValue(), 2) << "none removed";

    // Once the cause is gone, the start after the next unclean end removes them.
    G_Database->sqlExecute("DROP TRIGGER refuse;");
    G_Database->commit();
    endRun();
    folder.writeFile("BrenmoorDB.lock", "4242\nbrenmoor-racing\nclubpc\n");
    notes.notices.clear();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    EXPECT_EQ(notes.notices,
              QStringList{"The program ended unexpectedly before the results of the races \"Heat 1\", \"Heat 2\" "
                          "were stored (during the races, or after them while the database could not take them and "
                          "no file could keep them), so they are lost. The races were removed from the stored races."});
}

// A race ends on a full disk, and the program is then killed (its windows go without a close):
// the next start, with room again, says what became of the race as the director left it. Kept
// (No, No), its results went to the user's own folder when the database's had no room, and are
// stored with one message; discarded, it is gone without one; with no room anywhere the question
// said that its end loses them, and the start does not say the race never ended.
TEST_F(StartupSequenceTest, ARaceEndedOnAFullDiskAndKilledIsToldOfAtTheNextStartAsItWasLeft)
{
    enum class Left
    {
        Kept,
        /// Kept, then the program folder is moved to another disk before the next start.
        KeptThenMoved,
        Discarded,
        NowhereToKeep,
    };
    for (const Left left : {Left::Kept, Left::KeptThenMoved, Left::Discarded, Left::NowhereToKeep}) {
        SCOPED_TRACE(int(left));
        SmallDisk disk(8 << 20);
        if (!disk.mounted()) {
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        }
        const QString program = QDir(disk.path()).filePath(QStringLiteral("program"));
        ASSERT_TRUE(QDir().mkpath(program));
        ScopedBaseFolder base(program);
        QTemporaryDir ownFolder;
        UserDataFolder userData(left == Left::NowhereToKeep ? QDir(disk.path()).filePath(QStringLiteral("user"))
                                                            : ownFolder.path());
        ASSERT_NO_FATAL_FAILURE(makeProgramWithAnn(program));

        std::unique_ptr<StartupSequence> session = std::make_unique<StartupSequence>(lockFile());
        ASSERT_EQ(session->run(), StartupSequence::Result::Started);
        mainWindow& w = *mainWindow::instance();
        ASSERT_NO_FATAL_FAILURE(runFullOntoAFullDisk(*session, disk));
        {
            RealBoxes boxes;
            // Not again now; then kept or discarded.
            boxes.answers = {{QMessageBox::No, {}}, {left == Left::Discarded ? QMessageBox::Yes : QMessageBox::No, {}}};
            QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.answers.empty() && !QApplication::activeModalWidget(); }));
            ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
            EXPECT_TRUE(boxes.texts[0].contains("The disk is full")) << boxes.texts[0].toStdString();
            EXPECT_EQ(boxes.texts[0].contains("closing it, or its end by any cause, loses them"),
                      left == Left::NowhereToKeep)
                << boxes.texts[0].toStdString();
        }
        const auto keptInOwnFolder = [&ownFolder] {
            QStringList files;
            for (QDirIterator it(ownFolder.path(),
                                 {QStringLiteral("BrenmoorDB-kept-race-*")},
                                 QDir::Files,
                                 QDirIterator::Subdirectories);
                 it.hasNext();) {
                files.append(it.next());
            }
            return files;
        };
        const QStringList kept = keptInOwnFolder();
        EXPECT_EQ(kept.size(), left == Left::NowhereToKeep ? 0 : 1);

        // Killed: nothing of the close runs, and the database's lock stays behind.
        endRun();
        session.reset();
        ASSERT_TRUE(disk.removeFiller());
        QFile lock(QDir(program).filePath(QStringLiteral("BrenmoorDB.lock")));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("4242\nbrenmoor-racing\nclubpc\n");
        lock.close();
        // The remedy for a full disk: the whole program folder onto a disk with room.
        QTemporaryDir otherDisk;
        std::optional<ScopedBaseFolder> movedBase;
        if (left == Left::KeptThenMoved) {
            ASSERT_TRUE(GM_CopyFileorFolder(program, otherDisk.path()));
            ASSERT_TRUE(QDir(program).removeRecursively());
            movedBase.emplace(QDir(otherDisk.path()).filePath(QStringLiteral("program")));
        }
        notes.notices.clear();
        ASSERT_EQ(start(), StartupSequence::Result::Started);
        const QStringList races = selectRows(*G_Database, "SELECT event_name FROM race_table");
        const QStringList laps = selectRows(*G_Database, "SELECT count(*) FROM laps_table");
        switch (left) {
        case Left::Kept:
        case Left::KeptThenMoved:
            EXPECT_EQ(notes.notices,
                      QStringList{"The results of the race \"Full\", kept in the file \"" +
                                  QDir::toNativeSeparators(kept.value(0)) +
                                  "\" while the database could not take them, are now stored with every lap."});
            EXPECT_EQ(races, QStringList{"Full"});
            EXPECT_EQ(laps, QStringList{"2"});
            break;
        case Left::Discarded:
            EXPECT_EQ(notes.notices, QStringList());
            EXPECT_EQ(races, QStringList());
            break;
        case Left::NowhereToKeep:
            EXPECT_EQ(notes.notices,
                      QStringList{"The program ended unexpectedly before the results of the race \"Full\" were "
                                  "stored (during the race, or after it while the database could not take them and "
                                  "no file could keep them), so they are lost. The race was removed from the stored "
                                  "races."});
            EXPECT_EQ(races, QStringList());
            break;
        }
        EXPECT_EQ(keptInOwnFolder(), QStringList()) << "a kept file is left";
        endRun();
    }
}

// A race ends on a full disk and is kept in the user's folder, whose key every copy of the
// database carries; the program is killed. A copy of the program folder started before the
// club's program: a backup made before the race never held the race and leaves it to the club's
// database, which stores it whole; a copy made after the kill held it and stores it, and the
// club's database then names that copy as the one that holds the results, never calling them lost.
TEST_F(StartupSequenceTest, ARaceKeptInTheUsersFolderGoesToTheCopyOfTheDatabaseThatRanIt)
{
    for (const bool copiedAfterTheKill : {false, true}) {
        SCOPED_TRACE(copiedAfterTheKill ? "copied after the kill" : "backup made before the race");
        SmallDisk disk(8 << 20);
        if (!disk.mounted()) {
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        }
        const QString program = QDir(disk.path()).filePath(QStringLiteral("program"));
        ASSERT_TRUE(QDir().mkpath(program));
        ScopedBaseFolder base(program);
        QTemporaryDir ownFolder;
        UserDataFolder userData(ownFolder.path());
        ASSERT_NO_FATAL_FAILURE(makeProgramWithAnn(program));
        QTemporaryDir usb;
        const QString copy = QDir(usb.path()).filePath(QStringLiteral("program"));
        if (!copiedAfterTheKill) {
            ASSERT_TRUE(GM_CopyFileorFolder(program, usb.path()));
        }

        {
            StartupSequence session(lockFile());
            ASSERT_EQ(session.run(), StartupSequence::Result::Started);
            ASSERT_NO_FATAL_FAILURE(runFullOntoAFullDisk(session, disk));
            stopRaceKeepingItsResults();
            // Killed: nothing of the close runs, and the database's lock stays behind.
            endRun();
        }
        ASSERT_TRUE(disk.removeFiller());
        QFile lock(QDir(program).filePath(QStringLiteral("BrenmoorDB.lock")));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("4242\nbrenmoor-racing\nclubpc\n");
        lock.close();
        const QStringList kept = keptRaceFilesBelow(ownFolder.path());
        ASSERT_EQ(kept.size(), 1);
        const QString storedNotice = "The results of the race \"Full\", kept in the file \"" +
                                     QDir::toNativeSeparators(kept[0]) +
                                     "\" while the database could not take them, are now stored with every lap.";
        if (copiedAfterTheKill) {
            ASSERT_TRUE(GM_CopyFileorFolder(program, usb.path()));
        }

        // The copy starts first.
        {
            ScopedBaseFolder copyBase(copy);
            notes.notices.clear();
            ASSERT_EQ(start(), StartupSequence::Result::Started);
            if (copiedAfterTheKill) {
                EXPECT_EQ(notes.notices, QStringList{storedNotice});
                EXPECT_EQ(
                    selectRows(*G_Database, "SELECT event_name, (SELECT count(*) FROM laps_table) FROM race_table"),
                    QStringList{"Full|2"});
            } else {
                EXPECT_EQ(notes.notices, QStringList());
                EXPECT_EQ(selectRows(*G_Database, "SELECT count(*) FROM race_table"), QStringList{"0"});
                EXPECT_TRUE(QFileInfo::exists(kept[0])) << "left to the database that ran the race";
            }
            endRun();
        }

        // Then the club's own program.
        notes.notices.clear();
        ASSERT_EQ(start(), StartupSequence::Result::Started);
        if (copiedAfterTheKill) {
            EXPECT_EQ(
                notes.notices,
                QStringList{"The results of the race \"Full\" are not in this database: the database \"" +
                            QDir::toNativeSeparators(QFileInfo(QDir(copy).filePath("BrenmoorDB")).absoluteFilePath()) +
                            "\", a copy of it that held the race too, stored them, with every lap, from the file "
                            "that kept them in the user's folder. The race, without "
                            "results here, was removed from the stored races."});
            EXPECT_EQ(selectRows(*G_Database, "SELECT count(*) FROM race_table"), QStringList{"0"});
        } else {
            EXPECT_EQ(notes.notices, QStringList{storedNotice});
            EXPECT_EQ(selectRows(*G_Database, "SELECT event_name, (SELECT count(*) FROM laps_table) FROM race_table"),
                      QStringList{"Full|2"});
        }
        EXPECT_FALSE(QFileInfo::exists(kept[0]));
        endRun();
        if (!copiedAfterTheKill) {
            continue;
        }

        // The copy's note stays. The club's next race takes the number again, and is killed in
        // it: begun at another time, that race is not the one the note names, and is lost.
        {
            StartupSequence session(lockFile());
            ASSERT_EQ(session.run(), StartupSequence::Result::Started);
            session.race()->setDateTimeSource([] { return QDateTime(QDate(2027, 1, 9), QTime(18, 0)); });
            startRaceNamed(QStringLiteral("Next"));
            ASSERT_EQ(selectRows(*G_Database, "SELECT event_id, event_name FROM race_table"), QStringList{"1|Next"});
            endRun();
        }
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("4242\nbrenmoor-racing\nclubpc\n");
        lock.close();
        notes.notices.clear();
        ASSERT_EQ(start(), StartupSequence::Result::Started);
        EXPECT_EQ(notes.notices,
                  QStringList{"The program ended unexpectedly before the results of the race \"Next\" were stored "
                              "(during the race, or after it while the database could not take them and no file "
                              "could keep them), so they are lost. The race was removed from the stored races."});
        endRun();

        // The copy that stored the race moves to another folder: the note, now of another path,
        // names a race it holds with its results, which stays as it is.
        QTemporaryDir moved;
        ASSERT_TRUE(GM_CopyFileorFolder(copy, moved.path()));
        ASSERT_TRUE(QDir(copy).removeRecursively());
        {
            ScopedBaseFolder movedBase(QDir(moved.path()).filePath(QStringLiteral("program")));
            notes.notices.clear();
            ASSERT_EQ(start(), StartupSequence::Result::Started);
            EXPECT_EQ(notes.notices, QStringList());
            EXPECT_EQ(selectRows(*G_Database,
                                 "SELECT event_name, (SELECT count(*) FROM laps_table), "
                                 "(SELECT count(*) FROM started_races_table) FROM race_table"),
                      QStringList{"Full|2|0"});
            endRun();
        }
    }
}

// Every copy of the program folder reads the user's folder of its database's key. What a copy
// does there leaves alone the races it never held: a backup made before the club's race, in which
// Import All Data is run once that race was kept there, leaves it to the club's database; and a
// race the backup itself began under the same number, killed mid-race, is named lost and removed
// at its next start, the club's file of that number notwithstanding.
TEST_F(StartupSequenceTest, WhatABackupDoesInTheUsersFolderLeavesTheRacesItNeverHeld)
{
    SmallDisk disk(8 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    }
    const QString program = QDir(disk.path()).filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program));
    ScopedBaseFolder base(program);
    QTemporaryDir ownFolder;
    UserDataFolder userData(ownFolder.path());
    ASSERT_NO_FATAL_FAILURE(makeProgramWithAnn(program));
    QTemporaryDir usb;
    const QString backup = QDir(usb.path()).filePath(QStringLiteral("program"));
    ASSERT_TRUE(GM_CopyFileorFolder(program, usb.path()));
    // The folder the backup imports from: another installation of the club's.
    QTemporaryDir other;
    ASSERT_TRUE(GM_CopyFileorFolder(program, other.path()));
    QFile settings(QDir(other.path()).filePath(QStringLiteral("program/preferences.xml")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("<?xml version=\"1.0\"?><preferences/>");
    settings.close();
    // Killed: nothing of the close runs, and the database's lock stays behind.
    const auto lockLeftIn = [](const QString& folder) {
        QFile lock(QDir(folder).filePath(QStringLiteral("BrenmoorDB.lock")));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("4242\nbrenmoor-racing\nclubpc\n");
    };

    // The backup begins a race of its own, numbered as the club's next one, and is killed in it.
    {
        ScopedBaseFolder backupBase(backup);
        StartupSequence session(lockFile());
        ASSERT_EQ(session.run(), StartupSequence::Result::Started);
        session.race()->setDateTimeSource([] { return QDateTime(QDate(2026, 11, 30), QTime(18, 0)); });
        ASSERT_NO_FATAL_FAILURE(runRaceNamed(session, QStringLiteral("Practice")));
        QTest::keyClick(mainWindow::instance(), Qt::Key_A);
        endRun();
    }
    ASSERT_NO_FATAL_FAILURE(lockLeftIn(backup));

    // The club's race ends on a full disk and is kept in the user's folder; the program is killed.
    {
        StartupSequence session(lockFile());
        ASSERT_EQ(session.run(), StartupSequence::Result::Started);
        ASSERT_NO_FATAL_FAILURE(runFullOntoAFullDisk(session, disk));
        stopRaceKeepingItsResults();
        endRun();
    }
    ASSERT_NO_FATAL_FAILURE(lockLeftIn(program));
    ASSERT_TRUE(disk.removeFiller());
    const QStringList kept = keptRaceFilesBelow(ownFolder.path());
    ASSERT_EQ(kept.size(), 1);
    ASSERT_TRUE(kept[0].endsWith(QStringLiteral("/BrenmoorDB-kept-race-1.json"))) << kept[0].toStdString();

    // The backup's next start: its own race is lost, and said so; the club's stays.
    {
        ScopedBaseFolder backupBase(backup);
        notes.notices.clear();
        StartupSequence session(lockFile());
        ASSERT_EQ(session.run(), StartupSequence::Result::Started);
        EXPECT_EQ(notes.notices,
                  QStringList{"The program ended unexpectedly before the results of the race \"Practice\" were "
                              "stored (during the race, or after it while the database could not take them and "
                              "no file could keep them), so they are lost. The race was removed from the stored "
                              "races."});
        EXPECT_EQ(selectRows(*G_Database, "SELECT count(*) FROM race_table"), QStringList{"0"});
        EXPECT_TRUE(QFileInfo::exists(kept[0]));

        // Then Import All Data in it, by its button.
        RealBoxes boxes;
        boxes.answers = {{QMessageBox::Yes, {}}, {QMessageBox::Ok, {}}};
        ScriptedFileDialogs dialogs;
        dialogs.answers.push_back(QDir(other.path()).filePath(QStringLiteral("program")));
        GeneralConfigPage& page = *mainWindow::instance()->generalConfigPage();
        bool quit = false;
        page.quitProgram = [&] { quit = true; };
        QTest::mouseClick(page.PushButton_GC_ImportAll(), Qt::LeftButton);
        EXPECT_TRUE(quit) << boxes.texts.join('|').toStdString();
        EXPECT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
        EXPECT_TRUE(boxes.texts.filter(QStringLiteral("kept-race")).isEmpty()) << boxes.texts.join('|').toStdString();
        EXPECT_TRUE(QFileInfo::exists(kept[0])) << "left to the database that ran the race";
        endProgram();
    }

    // The club's program stores its race whole and calls nothing lost.
    notes.notices.clear();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    EXPECT_EQ(notes.notices,
              QStringList{"The results of the race \"Full\", kept in the file \"" + QDir::toNativeSeparators(kept[0]) +
                          "\" while the database could not take them, are now stored with every lap."});
    EXPECT_EQ(selectRows(*G_Database, "SELECT event_id, event_name, (SELECT count(*) FROM laps_table) FROM race_table"),
              QStringList{"1|Full|2"});
    EXPECT_FALSE(QFileInfo::exists(kept[0]));
    endRun();
}

TEST_F(StartupSequenceTest, ARaceKeptInTheUsersFolderAndStoredByItsSessionIsNamedToACopyMadeMeanwhile)
{
    SmallDisk disk(8 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    }
    const QString program = QDir(disk.path()).filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program));
    ScopedBaseFolder base(program);
    QTemporaryDir ownFolder;
    UserDataFolder userData(ownFolder.path());
    ASSERT_NO_FATAL_FAILURE(makeProgramWithAnn(program));
    QTemporaryDir usb;
    const QString copy = QDir(usb.path()).filePath(QStringLiteral("program"));
    QStringList kept;
    {
        StartupSequence session(lockFile());
        ASSERT_EQ(session.run(), StartupSequence::Result::Started);
        mainWindow& w = *mainWindow::instance();
        ASSERT_NO_FATAL_FAILURE(runFullOntoAFullDisk(session, disk));
        RaceConfigPage& page = *w.raceConfigPage();
        stopRaceKeepingItsResults();
        kept = keptRaceFilesBelow(ownFolder.path());
        ASSERT_EQ(kept.size(), 1);
        ASSERT_TRUE(disk.removeFiller());
        // A copy of the program folder, made while the race waits in the user's folder.
        ASSERT_TRUE(GM_CopyFileorFolder(program, usb.path()));
        // The next race's start stores it from the session, and the file goes.
        {
            RealBoxes boxes;
            boxes.answers = {{QMessageBox::Ok, {}}};
            page.eventNameField()->clear();
            QTest::keyClicks(page.eventNameField(), QStringLiteral("Next"));
            QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.answers.empty() && !QApplication::activeModalWidget(); }));
        }
        EXPECT_FALSE(QFileInfo::exists(kept[0]));
        EXPECT_EQ(selectRows(*G_Database,
                             "SELECT count(*) FROM laps_table WHERE event_id IN "
                             "(SELECT event_id FROM race_table WHERE event_name='Full')"),
                  QStringList{"2"});
        endRun();
    }
    QFile lock(QDir(copy).filePath(QStringLiteral("BrenmoorDB.lock")));
    lock.remove();

    // The copy holds the race as begun, without results: it names the database that stored them.
    ScopedBaseFolder copyBase(copy);
    notes.notices.clear();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    EXPECT_EQ(notes.notices,
              QStringList{"The results of the race \"Full\" are not in this database: the database \"" +
                          QDir::toNativeSeparators(QFileInfo(QDir(program).filePath("BrenmoorDB")).absoluteFilePath()) +
                          "\", a copy of it that held the race too, stored them, with every lap, from the file "
                          "that kept them in the user's folder. The race, without results here, was removed from "
                          "the stored races."});
    endRun();
}

/// The results of a race of racer 7 "Ann" (or `racerName`; transponder A1), three laps, as its
/// end takes them.
RaceResults annsRace(int eventId, const QString& name, const QString& began, const QString& racerName = "Ann")
{
    Preferences prefs;
    raceObject race(prefs, nullptr);
    race.currentEventID = eventId;
    race.eventName = name;
    race.eventDateAdded = began;
    auto racer = std::make_shared<raceCar>();
    racer->RacerID = 7;
    racer->theName = racerName;
    racer->UID = QStringLiteral("A1");
    racer->Active = true;
    racer->currentPlace = 1;
    racer->lapCounts = {1, 2, 3};
    racer->lapTimes = {20.5, 41.25, 62};
    racer->timeAtLap = {20.5, 20.75, 20.75};
    racer->lagTimes = {0, 0, 0};
    racer->lapPlaces = {1, 1, 1};
    racer->average = 20.67;
    racer->best_time = 20.5;
    racer->best_lap = 1;
    race.M_Slots[0] = racer;
    return RaceResults::take(race, {0}, "0.00");
}

QString keptBeside(const QString& database, const RaceResults& results)
{
    QString error;
    const QString kept = KeptRaces::write(database, results, &error);
    EXPECT_FALSE(kept.isEmpty()) << error.toStdString();
    return kept;
}

// Results kept in a file at an earlier close, while the database could not take them, are
// stored at the next start with every row, the race's row included (a database that lost it),
// with one message that names the race; the file goes, and the race is listed.
TEST_F(StartupSequenceTest, AKeptRaceIsStoredAtTheNextStartWithOneMessage)
{
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    G_Database->sqlExecute(
        "INSERT INTO racer_table (racer_id, name, uid, enabled, hidden) VALUES (7, 'Ann', 'A1', 1, 0);");
    G_Database->commit();
    endRun();
    const QString kept =
        keptBeside(folder.filePath("BrenmoorDB"), annsRace(4, QStringLiteral("Heat 4"), "2026-05-01 19:00:00"));
    notes.notices.clear();
    StartupSequence sequence(lockFile());
    ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
    EXPECT_EQ(notes.notices,
              QStringList{"The results of the race \"Heat 4\", kept in the file \"" + QDir::toNativeSeparators(kept) +
                          "\" while the database could not take them, are now stored with every lap."});
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_EQ(selectRows(*G_Database, "SELECT event_id, event_name, date_added FROM race_table"),
              QStringList{"4|Heat 4|2026-05-01 19:00:00"});
    EXPECT_EQ(selectRows(*G_Database, "SELECT racer_id, rank, best_lap FROM summary_table"), QStringList{"7|1|1"});
    for (const char* table : {"laps_table", "laps_backup_table"}) {
        EXPECT_EQ(
            selectRows(*G_Database,
                       QStringLiteral("SELECT lap_number, time_at_lap FROM %1 ORDER BY id").arg(QLatin1String(table))),
            (QStringList{"1|20.5", "2|20.75", "3|20.75"}))
            << table;
    }
    const Listbox& list = *mainWindow::instance()->statisticsPage()->ListBox_ST_Events();
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.cell(0, 0), "Heat 4");
    endRun();
}

// Races that end while another program holds the database are kept in their files, and the
// program's next start reads each of them back and stores it whole, whatever the race: a Timed race of one racer past
// 20,000 laps (at the most laps the race engine counts, it ends that racer's race and says so, and keeps every lap
// counted), a race under a profile of another version whose rank method the lists do not hold, and a racer whose name
// begins with U+FEFF (the second of two racer files joined, each written with one at its start).
TEST_F(StartupSequenceTest, RacesKeptOnAHeldDatabaseAreStoredWholeAtTheNextStart)
{
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    G_Database->sqlExecute(
        "INSERT INTO racer_table (racer_id, name, uid, enabled, hidden) VALUES (7, 'Ann', 'A', 1, 0);");
    G_Database->sqlExecute("INSERT INTO raceprofile_table (name, racetype, numberoflaps, timelimit, minlaptime, "
                           "countdown, roundtype, timeout, rankmethod) VALUES ('Other version', 'Lap', 3, 2, 0, 1, "
                           "'Final', 600, 'Fastest Qualifier');");
    G_Database->commit();
    endRun();
    const QString racers = folder.writeFile("racers.txt",
                                            "\xEF\xBB\xBF"
                                            "Cid,C,,,,,,,,,Cid,,,1\n\xEF\xBB\xBF"
                                            "Ben,B,,,,,,,,,Ben,,,1\n");
    const QString ben = QChar(0xFEFF) + QStringLiteral("Ben");

    // One session a race: it starts the race `name` as `setUp` leaves the page, gives it the
    // passings, ends it while another program holds the database (not stored again now, not
    // discarded, so kept in its file), and ends; the next start reads the file back.
    QStringList kept;
    const auto keptInASession =
        [&](const QString& name,
            const std::function<void(mainWindow&, raceObject&)>& setUp,
            const std::function<void(raceObject&, const std::function<void(double, Qt::Key)>&)>& passings) {
            StartupSequence session(lockFile());
            ASSERT_EQ(session.run(), StartupSequence::Result::Started);
            const auto ended = qScopeGuard([this] { endRun(); });
            mainWindow& w = *mainWindow::instance();
            w.raceClock()->setManualTicks(true);
            raceObject& race = *session.race();
            RaceConfigPage& page = *w.raceConfigPage();
            ASSERT_NO_FATAL_FAILURE(setUp(w, race));
            if (page.checkBox_RC_AutoName()->isChecked()) {
                QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
            }
            page.eventNameField()->clear();
            QTest::keyClicks(page.eventNameField(), name);
            QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
            for (int tick = 0; tick < 20 && !race.M_RaceActive; ++tick) {
                w.raceClock()->countDownTimer_Action();
            }
            ASSERT_TRUE(race.M_RaceActive);
            passings(race, [&](double seconds, Qt::Key key) {
                clock.now = race.M_StartTime + seconds * 1e6;
                QTest::keyClick(&w, key);
            });
            QCoreApplication::processEvents();
            DatabaseHeldByAnotherProgram other;
            ASSERT_TRUE(other.holding());
            RealBoxes boxes;
            boxes.onUnexpected = [&] { other.letGo(); };
            boxes.answers = {{QMessageBox::No, {}}, {QMessageBox::No, {}}};
            QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.answers.empty() && !QApplication::activeModalWidget(); }));
            ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
            EXPECT_TRUE(boxes.texts[0].contains("database is locked")) << boxes.texts[0].toStdString();
            const QStringList files = KeptRaces::files(G_Database->databaseFile());
            ASSERT_EQ(files.size(), 1) << "the race before is stored at this session's start";
            kept.append(files[0]);
        };
    const auto otherVersionsProfile = [](mainWindow& w, raceObject& race) {
        RaceConfigPage& page = *w.raceConfigPage();
        page.PopupMenu_RC_profile()->setFocus();
        QTest::keyClick(page.PopupMenu_RC_profile(), Qt::Key_End);
        ASSERT_EQ(page.PopupMenu_RC_profile()->currentText(), "Other version");
        ASSERT_EQ(race.rankMethod, "Fastest Qualifier");
    };

    // A day of four-second laps (the first from the start, a second longer), and a passing after
    // the most laps.
    ASSERT_NO_FATAL_FAILURE(keptInASession(
        QStringLiteral("Day"),
        [&](mainWindow& w, raceObject&) {
            ScriptedFileDialogs dialogs;
            dialogs.answers = {racers};
            QTest::mouseClick(w.generalConfigPage()->PushButton_GC_RacerImport(), Qt::LeftButton);
            ASSERT_EQ(selectRows(*G_Database, "SELECT name FROM racer_table WHERE uid = 'B'"), QStringList{ben});
            RaceConfigPage& page = *w.raceConfigPage();
            page.raceTypePopUpBox()->setListIndex(0);
            page.timeLimitField()->setText(QStringLiteral("1500"));
            page.minLapTimeField()->setText(QStringLiteral("4"));
            page.countDownTimeField()->setText(QStringLiteral("1"));
        },
        [&](raceObject& race, const auto& keyAt) {
            for (int passing = 0; passing <= raceObject::kMostLaps + 1; ++passing) {
                keyAt(1 + 4.0 * passing, Qt::Key_A);
            }
            const raceCar& ann = *race.M_Slots[0];
            EXPECT_EQ(ann.lapCount, raceObject::kMostLaps);
            EXPECT_TRUE(ann.raceEnded);
            QCoreApplication::processEvents();
            EXPECT_EQ(notes.notices.filter("Ann has run"),
                      QStringList{"Ann has run 21600 laps, the most this program counts of one racer in a race: the "
                                  "racer's race has ended with them, and its later passings are not counted."});
        }));
    // Under the profile of another version.
    ASSERT_NO_FATAL_FAILURE(
        keptInASession(QStringLiteral("Other"), otherVersionsProfile, [](raceObject&, const auto& keyAt) {
            for (int passing = 0; passing <= 3; ++passing) {
                keyAt(1 + 20.0 * passing, Qt::Key_A);
            }
        }));
    // The racer whose name begins with U+FEFF.
    ASSERT_NO_FATAL_FAILURE(
        keptInASession(QStringLiteral("Joined"), otherVersionsProfile, [](raceObject&, const auto& keyAt) {
            for (int passing = 0; passing <= 2; ++passing) {
                keyAt(1 + 20.0 * passing, Qt::Key_B);
            }
        }));

    ASSERT_EQ(start(), StartupSequence::Result::Started);
    ASSERT_EQ(kept.size(), 3);
    QStringList stored;
    for (const auto& [file, name] : {std::pair{kept[0], "Day"}, {kept[1], "Other"}, {kept[2], "Joined"}}) {
        stored.append("The results of the race \"" + QLatin1String(name) + "\", kept in the file \"" +
                      QDir::toNativeSeparators(file) +
                      "\" while the database could not take them, are now stored with every lap.");
    }
    EXPECT_EQ(notes.notices.filter("kept in the file"), stored);
    EXPECT_EQ(KeptRaces::files(G_Database->databaseFile()), QStringList());
    EXPECT_EQ(selectRows(*G_Database,
                         "SELECT r.event_name, r.race_type, r.rankmethod, c.name, s.rank, s.best_lap, "
                         "(SELECT count(*) FROM laps_table l WHERE l.event_id = r.event_id), "
                         "(SELECT count(*) FROM laps_backup_table l WHERE l.event_id = r.event_id), "
                         "(SELECT max(lap_number) FROM laps_table l WHERE l.event_id = r.event_id) "
                         "FROM race_table r JOIN summary_table s ON s.event_id = r.event_id "
                         "JOIN racer_table c ON c.racer_id = s.racer_id ORDER BY r.event_id"),
              (QStringList{"Day|Timed|Total Laps|Ann|1|2|21600|21600|21600",
                           "Other|Lap|Fastest Qualifier|Ann|1|2|3|3|3",
                           "Joined|Lap|Fastest Qualifier|" + ben + "|1|2|2|2|2"}));
    endRun();
}

// Each kept file on its own: after a session that died, a file the database must not take
// (a racer it does not hold) is named at each start, and keeps neither the kept race after it
// nor the race whose kept file the kill left before its rename from being stored. A file the
// kill cut short is named, and its race's row is not taken for a race lost in the crash.
TEST_F(StartupSequenceTest, EachKeptFileIsStoredOrNamedAtEachStartOnItsOwn)
{
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    G_Database->sqlExecute(
        "INSERT INTO racer_table (racer_id, name, uid, enabled, hidden) VALUES (7, 'Ann', 'A1', 1, 0);"
        "INSERT INTO race_table (event_id, event_name, date_added) VALUES (1, 'Heat 1', '2026-05-01 18:00:00'), "
        "(5, 'Heat 5', '2026-05-01 20:00:00'), (6, 'Heat 6', '2026-05-01 21:00:00');"
        // The races the dying session had begun and whose results it was keeping.
        "INSERT INTO started_races_table (event_id) VALUES (5), (6);");
    ASSERT_FALSE(G_Database->error()) << G_Database->errorMessage().toStdString();
    G_Database->commit();
    endRun();
    const QString database = folder.filePath("BrenmoorDB");
    // "Heat 1" of another club's database, whose racer this one does not hold.
    const QString refused =
        keptBeside(database, annsRace(1, QStringLiteral("Heat 1"), "2019-05-04 14:00:00", QStringLiteral("Zed")));
    const QString heat4 = keptBeside(database, annsRace(4, QStringLiteral("Heat 4"), "2026-05-01 19:00:00"));
    // Written whole, then the kill before the rename.
    const QString heat5 = keptBeside(database, annsRace(5, QStringLiteral("Heat 5"), "2026-05-01 20:00:00"));
    ASSERT_TRUE(QFile::rename(heat5, heat5 + ".part"));
    // Cut short by the kill.
    const QString heat6 = keptBeside(database, annsRace(6, QStringLiteral("Heat 6"), "2026-05-01 21:00:00"));
    {
        QFile cut(heat6);
        ASSERT_TRUE(cut.resize(cut.size() / 2));
    }
    const QString cut = heat6 + ".part";
    ASSERT_TRUE(QFile::rename(heat6, cut));
    folder.writeFile("BrenmoorDB.lock", "4242\nbrenmoor-racing\nclubpc\n");

    // The two it cannot take in one message, each on a line of its own.
    const QString notTaken = "The start cannot take these 2 entries, named like files that keep the results of a race "
                             "the database could not take: nothing of them is stored, and each is left as it is.\n\n"
                             "\"" +
                             QDir::toNativeSeparators(cut) + "\": it was being written when the program ended";
    const QString refusedLine = "\n\"" + QDir::toNativeSeparators(refused) +
                                "\": the results of the race \"Heat 1\" in it are not stored. It was timed for racers "
                                "this database does not hold: \"Zed\" (transponder A1). Enter each of them on the "
                                "racer page with that name and transponder code, then start the program again to store "
                                "the race. A file of another club's database belongs beside that database.";
    notes.notices.clear();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    ASSERT_EQ(notes.notices.size(), 3) << notes.notices.join('\n').toStdString();
    EXPECT_TRUE(notes.notices[0].startsWith(notTaken)) << notes.notices[0].toStdString();
    EXPECT_TRUE(notes.notices[0].endsWith(refusedLine)) << notes.notices[0].toStdString();
    EXPECT_EQ(notes.notices[1],
              "The results of the race \"Heat 4\", kept in the file \"" + QDir::toNativeSeparators(heat4) +
                  "\" while the database could not take them, are now stored with every lap.");
    EXPECT_EQ(notes.notices[2],
              "The results of the race \"Heat 5\", kept in the file \"" + QDir::toNativeSeparators(heat5) +
                  "\" while the database could not take them, are now stored with every lap.");
    EXPECT_EQ(selectRows(*G_Database, "SELECT event_id, count(*) FROM laps_table GROUP BY event_id"),
              (QStringList{"4|3", "5|3"}));
    EXPECT_EQ(listedRaces(), (QStringList{"Heat 1", "Heat 4", "Heat 5"})) << "Heat 6 waits for its results";
    endRun();

    notes.notices.clear();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
    EXPECT_TRUE(notes.notices[0].startsWith(notTaken)) << notes.notices[0].toStdString();
    EXPECT_TRUE(notes.notices[0].endsWith(refusedLine)) << notes.notices[0].toStdString();
    EXPECT_EQ(KeptRaces::files(database), QStringList{refused});
    EXPECT_TRUE(QFileInfo::exists(cut));
    endRun();
}

// Entries named like kept files that the start cannot take, beside the database and in the
// user's folder of its own (a folder, links to a FIFO and to a device, names of another form,
// files cut short): one box before the window opens names each of them once, and none is
// opened as a file (a FIFO would stop the start).
TEST_F(StartupSequenceTest, EntriesTheStartCannotTakeAreNamedOnceInOneBox)
{
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    endRun();
    const QString database = folder.filePath("BrenmoorDB");
    const QString usersFolder = GM_KeptRacesUserFolders(database).constFirst();
    ASSERT_TRUE(QDir().mkpath(usersFolder));
    QTemporaryDir elsewhere;
    const QString fifo = QDir(elsewhere.path()).filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QDir beside(folder.path());
    const QDir users(usersFolder);
    QStringList entries;
    ASSERT_TRUE(beside.mkdir("BrenmoorDB-kept-race-2.json"));
    entries.append(beside.filePath("BrenmoorDB-kept-race-2.json"));
    for (const auto& [place, name, target] : {std::tuple{beside, "BrenmoorDB-kept-race-3.json", fifo},
                                              std::tuple{beside, "BrenmoorDB-kept-race-4.json", QString("/dev/zero")},
                                              std::tuple{users, "BrenmoorDB-kept-race-5.json", fifo},
                                              std::tuple{users, "BrenmoorDB-kept-race-6.json.part", fifo}}) {
        entries.append(place.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(QFile::link(target, entries.back()));
    }
    for (const auto& [place, name] : {std::pair{beside, "BrenmoorDB-kept-race-x.json"},
                                      std::pair{beside, "BrenmoorDB-kept-race-7.json"},
                                      std::pair{users, "BrenmoorDB-kept-race-8-b.json"},
                                      std::pair{users, "BrenmoorDB-kept-race-9.json"}}) {
        entries.append(place.filePath(QString::fromLatin1(name)));
        QFile cut(entries.back());
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write("{\"version\": 1, \"race\"");
    }

    RealBoxes boxes;
    boxes.answers = {{QMessageBox::Ok, {}}};
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join("\n---\n").toStdString();
    const QString text = boxes.texts[0];
    EXPECT_TRUE(text.startsWith("The start cannot take these 9 entries, named like files that keep the results of a "
                                "race the database could not take: nothing of them is stored, and each is left as it "
                                "is."))
        << text.toStdString();
    for (const QString& entry : std::as_const(entries)) {
        EXPECT_EQ(text.count("\"" + QDir::toNativeSeparators(entry) + "\""), 1) << entry.toStdString();
    }
    EXPECT_EQ(text.count('\n'), 2 + 9 - 1) << text.toStdString();
    EXPECT_TRUE(QFileInfo(fifo).exists());
    endRun();

    // Of more than ten, the box names the first ten and counts the rest.
    for (int n = 10; n <= 13; ++n) {
        entries.append(beside.filePath(QStringLiteral("BrenmoorDB-kept-race-%1.json").arg(n)));
        QFile cut(entries.back());
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write("{\"version\": 1, \"race\"");
    }
    boxes.texts.clear();
    boxes.answers = {{QMessageBox::Ok, {}}};
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join("\n---\n").toStdString();
    const QString many = boxes.texts[0];
    EXPECT_TRUE(many.startsWith("The start cannot take these 13 entries,")) << many.toStdString();
    EXPECT_TRUE(many.endsWith("\nand 3 more")) << many.toStdString();
    qsizetype named = 0;
    for (const QString& entry : std::as_const(entries)) {
        const qsizetype times = many.count("\"" + QDir::toNativeSeparators(entry) + "\"");
        EXPECT_LE(times, 1) << entry.toStdString();
        named += times;
    }
    EXPECT_EQ(named, 10) << many.toStdString();
    EXPECT_EQ(many.count('\n'), 2 + 10) << many.toStdString();
    endRun();
}

// A kept file named for one race may hold another (one copied in, or written beside a database
// replaced since): after an unclean end its race is stored from it with the one message of a
// stored race, and is not first removed as a race the crash lost.
TEST_F(StartupSequenceTest, AKeptFileNamedForAnotherRaceGivesItsRaceOneMessage)
{
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    G_Database->sqlExecute(
        "INSERT INTO racer_table (racer_id, name, uid, enabled, hidden) VALUES (7, 'Ann', 'A1', 1, 0);"
        "INSERT INTO race_table (event_id, event_name, date_added) VALUES (1, 'Heat 1', '2026-05-01 18:00:00');"
        "INSERT INTO started_races_table (event_id) VALUES (1);");
    ASSERT_FALSE(G_Database->error()) << G_Database->errorMessage().toStdString();
    G_Database->commit();
    endRun();
    const QString database = folder.filePath("BrenmoorDB");
    const QString kept = database + "-kept-race-7.json";
    ASSERT_TRUE(
        QFile::rename(keptBeside(database, annsRace(1, QStringLiteral("Heat 1"), "2026-05-01 18:00:00")), kept));
    folder.writeFile("BrenmoorDB.lock", "4242\nbrenmoor-racing\nclubpc\n");

    notes.notices.clear();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    EXPECT_EQ(notes.notices,
              QStringList{"The results of the race \"Heat 1\", kept in the file \"" + QDir::toNativeSeparators(kept) +
                          "\" while the database could not take them, are now stored with every lap."});
    EXPECT_EQ(selectRows(*G_Database, "SELECT event_id, event_name, (SELECT count(*) FROM laps_table) FROM race_table"),
              QStringList{"1|Heat 1|3"});
    EXPECT_EQ(selectRows(*G_Database, "SELECT count(*) FROM started_races_table"), QStringList{"0"});
    EXPECT_EQ(listedRaces(), QStringList{"Heat 1"});
    endRun();
}

// A race kept in the user's folder (a full disk), then the database found damaged at the next
// start: the new database in its place has a key of its own, yet its start finds the kept race
// and names what it needs to be stored.
TEST_F(StartupSequenceTest, ARaceKeptInTheUsersFolderIsFoundByTheNewDatabaseInPlaceOfADamagedOne)
{
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    endRun();
    const QString database = folder.filePath("BrenmoorDB");
    const QString usersFolder = GM_KeptRacesUserFolders(database).constFirst();
    const QString beside = keptBeside(database, annsRace(4, QStringLiteral("Heat 4"), "2026-05-01 19:00:00"));
    ASSERT_TRUE(QDir().mkpath(usersFolder));
    const QString kept = QDir(usersFolder).filePath(QFileInfo(beside).fileName());
    ASSERT_TRUE(QFile::rename(beside, kept));
    for (const char* suffix : {"-wal", "-shm"}) {
        QFile::remove(database + QLatin1String(suffix));
    }
    folder.writeFile("BrenmoorDB", QByteArray(4096, 'x'));

    notes.notices.clear();
    StartupSequence sequence(lockFile());
    ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
    ASSERT_EQ(notes.notices.size(), 2) << notes.notices.join('\n').toStdString();
    EXPECT_TRUE(
        notes.notices[0].startsWith("The database file \"" + QDir::toNativeSeparators(database) + "\" is damaged"))
        << notes.notices[0].toStdString();
    EXPECT_TRUE(notes.notices[1].startsWith("The results of the race \"Heat 4\", kept in the file \"" +
                                            QDir::toNativeSeparators(kept) +
                                            "\" while the database could not take them, are not stored. It was "
                                            "timed for racers this database does not hold: \"Ann\""))
        << notes.notices[1].toStdString();
    EXPECT_NE(GM_KeptRacesUserFolders(database).constFirst(), usersFolder);
    EXPECT_TRUE(QFileInfo::exists(kept));
    endRun();
}

// A race ends on a damaged database and the program is killed. The next start sets the file
// aside and works on a new database, which does not hold the race's racer: its message points to
// the help's recovery first. Recovered first, the club's database takes the race whole from its
// file; with the racer entered in the new database first, that one stores the race, and the
// recovered database that then takes its place says where the results are.
TEST_F(StartupSequenceTest, ARaceKeptAtADamagedDatabasesEndPointsToTheRecoveryAndIsFoundAfterIt)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("sqlite3").isEmpty()) << "the sqlite3 program the help page names";
    for (const bool racerEnteredFirst : {false, true}) {
        SCOPED_TRACE(racerEnteredFirst ? "racer entered in the new database first" : "recovered first");
        QTemporaryDir program;
        ScopedBaseFolder base(program.path());
        const QDir data(QStringLiteral(BRENMOOR_DATA_DIR));
        for (const QFileInfo& item : data.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            ASSERT_TRUE(GM_CopyFileorFolder(item.absoluteFilePath(), program.path()));
        }
        GM_SetInitialThemeCreator(&GM_CreateInitialTheme);
        QTemporaryDir ownFolder;
        UserDataFolder userData(ownFolder.path());
        const QDir folder(program.path());
        const QString database = folder.filePath(QStringLiteral("BrenmoorDB"));
        ASSERT_EQ(start(), StartupSequence::Result::Started);
        G_Database->sqlExecute("INSERT INTO racer_table (racer_id, name, uid, enabled, hidden) VALUES (7, 'Ann', 'A', "
                               "1, 0);");
        G_Database->commit();
        endRun();

        {
            StartupSequence session(lockFile());
            ASSERT_EQ(session.run(), StartupSequence::Result::Started);
            mainWindow& w = *mainWindow::instance();
            w.raceClock()->setManualTicks(true);
            RaceConfigPage& page = *w.raceConfigPage();
            if (page.checkBox_RC_AutoName()->isChecked()) {
                QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
            }
            page.eventNameField()->clear();
            QTest::keyClicks(page.eventNameField(), QStringLiteral("Damaged"));
            QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
            for (int tick = 0; tick < 20 && !session.race()->M_RaceActive; ++tick) {
                w.raceClock()->countDownTimer_Action();
            }
            ASSERT_TRUE(session.race()->M_RaceActive);
            session.race()->minLapTime = 0;
            for (int key = 0; key < 3; ++key) {
                QTest::keyClick(&w, Qt::Key_A);
            }
            G_Database->close();
            ASSERT_TRUE(damageRootPage(database, QStringLiteral("summary_table")));
            ASSERT_TRUE(G_Database->connect());
            RealBoxes boxes;
            // The damage told of; the results not discarded, kept in their file.
            boxes.answers = {{QMessageBox::Ok, {}}, {QMessageBox::No, {}}};
            QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.answers.empty() && !QApplication::activeModalWidget(); }));
            // Killed: nothing of the close runs, and the database's lock stays behind.
            endRun();
        }
        QFile lock(folder.filePath(QStringLiteral("BrenmoorDB.lock")));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("4242\nbrenmoor-racing\nclubpc\n");
        lock.close();
        const QStringList keptFiles = folder.entryList({QStringLiteral("BrenmoorDB-kept-race-*.json")}, QDir::Files);
        ASSERT_EQ(keptFiles.size(), 1);
        const QString kept = QDir::toNativeSeparators(folder.filePath(keptFiles[0]));

        // The next start: the damaged file set aside, a new database in its place.
        notes.notices.clear();
        auto interim = std::make_unique<StartupSequence>(lockFile());
        ASSERT_EQ(interim->run(), StartupSequence::Result::Started);
        const QStringList damaged = folder.entryList({QStringLiteral("BrenmoorDB-damaged-*")}, QDir::Files, QDir::Name)
                                        .filter(QRegularExpression(QStringLiteral("-[0-9]{6}$")));
        ASSERT_EQ(damaged.size(), 1) << folder.entryList().join(' ').toStdString();
        ASSERT_EQ(notes.notices.size(), 2) << notes.notices.join('\n').toStdString();
        EXPECT_TRUE(
            notes.notices[0].startsWith("The database file \"" + QDir::toNativeSeparators(database) + "\" is damaged"))
            << notes.notices[0].toStdString();
        EXPECT_EQ(notes.notices[1],
                  "The results of the race \"Damaged\", kept in the file \"" + kept +
                      "\" while the database could not take them, are not stored. It was timed for racers this "
                      "database does not hold: \"Ann\" (transponder A). This database was made new when the one "
                      "before it was found damaged, which is kept as \"" +
                      QDir::toNativeSeparators(folder.filePath(damaged[0])) +
                      "\": recover that one first, as the help pages tell (Other tools, \"A damaged database\"); "
                      "the recovered database holds the racers and takes the race from the file at its next start. "
                      "Only if the recovery gives nothing usable, enter each of them on the racer page with that "
                      "name and transponder code, then start the program again to store the race. The file is left "
                      "as it is.");
        const QString stored = "The results of the race \"Damaged\", kept in the file \"" + kept +
                               "\" while the database could not take them, are now stored with every lap.";
        if (racerEnteredFirst) {
            mainWindow& w = *mainWindow::instance();
            EditRacersPage& page = *w.editRacersPage();
            QTest::mouseClick(w.editRacersCButton(), Qt::LeftButton, {}, QPoint(40, 15));
            ASSERT_EQ(w.PagePanel1()->value(), mainWindow::kEditRacersPage);
            QTest::mouseClick(page.createNewRacerButton(), Qt::LeftButton);
            QTest::keyClicks(page.nameField(), QStringLiteral("Ann"));
            QTest::keyClicks(page.uidField()->lineEdit(), QStringLiteral("A"));
            QTest::mouseClick(page.saveButton(), Qt::LeftButton);
            endRun();
            interim.reset();
            notes.notices.clear();
            ASSERT_EQ(start(), StartupSequence::Result::Started);
            EXPECT_EQ(notes.notices, QStringList{stored});
        }
        endRun();
        interim.reset();

        // The help's recovery, step by step, puts the club's database back in place.
        const QStringList steps = recoverySteps(damaged[0].mid(QStringLiteral("BrenmoorDB-damaged-").size()));
        ASSERT_EQ(steps.size(), 6) << steps.join('\n').toStdString();
        runSteps(folder.path(), steps);
        notes.notices.clear();
        ASSERT_EQ(start(), StartupSequence::Result::Started);
        if (racerEnteredFirst) {
            EXPECT_EQ(notes.notices,
                      QStringList{"The results of the race \"Damaged\" are not in this database: the database that "
                                  "was \"" +
                                  QDir::toNativeSeparators(database) +
                                  "\" before this one took its place (the one a recovery of a damaged database set "
                                  "aside) stored them, with every lap, from the file that kept them. The race, without "
                                  "results here, was removed from the stored races."});
            EXPECT_EQ(selectRows(*G_Database, "SELECT count(*) FROM race_table"), QStringList{"0"});
            Database replaced;
            replaced.setDatabaseFile(folder.filePath(QStringLiteral("BrenmoorDB-replaced")));
            ASSERT_TRUE(replaced.connect());
            EXPECT_EQ(selectRows(replaced, "SELECT event_name, (SELECT count(*) FROM laps_table) FROM race_table"),
                      QStringList{"Damaged|2"});
        } else {
            EXPECT_EQ(notes.notices, QStringList{stored});
            EXPECT_EQ(selectRows(*G_Database, "SELECT event_name, (SELECT count(*) FROM laps_table) FROM race_table"),
                      QStringList{"Damaged|2"});
        }
        endRun();
    }
}

// A new database in place of a damaged one: the kept race's racer is not in it, and the start
// names the racer and what to do. The director enters the club's racers again on the racer page
// (so the racer gets another number) by clicks and typing; the next start finds the racer by name
// and transponder code, letter case aside, and stores the race under its new number.
TEST_F(StartupSequenceTest, AKeptRaceIsStoredOnceItsRacersAreEnteredAgainUnderNewNumbers)
{
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    endRun();
    const QString kept =
        keptBeside(folder.filePath("BrenmoorDB"), annsRace(4, QStringLiteral("Heat 4"), "2026-05-01 19:00:00"));
    const QString file = QDir::toNativeSeparators(kept);
    notes.notices.clear();
    QString annNow;
    {
        // Kept for the window's life: the window's race object is the sequence's.
        StartupSequence sequence(lockFile());
        ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
        EXPECT_EQ(
            notes.notices,
            QStringList{"The results of the race \"Heat 4\", kept in the file \"" + file +
                        "\" while the database could not take them, are not stored. It was timed for racers this "
                        "database does not hold: \"Ann\" (transponder A1). Enter each of them on the racer page "
                        "with that name and transponder code, then start the program again to store the race. A "
                        "file of another club's database belongs beside that database. The file is left as it is."});

        mainWindow& w = *mainWindow::instance();
        EditRacersPage& page = *w.editRacersPage();
        QTest::mouseClick(w.editRacersCButton(), Qt::LeftButton, {}, QPoint(40, 15));
        ASSERT_EQ(w.PagePanel1()->value(), mainWindow::kEditRacersPage);
        for (const auto& [name, code] : {std::pair{"Bo", "B2"}, std::pair{"ann", "a1"}}) {
            QTest::mouseClick(page.createNewRacerButton(), Qt::LeftButton);
            QTest::keyClicks(page.nameField(), QString::fromLatin1(name));
            QTest::keyClicks(page.uidField()->lineEdit(), QString::fromLatin1(code));
            QTest::mouseClick(page.saveButton(), Qt::LeftButton);
        }
        const QStringList racers =
            selectRows(*G_Database, "SELECT racer_id, name, uid FROM racer_table ORDER BY racer_id");
        ASSERT_EQ(racers.size(), 2) << racers.join(' ').toStdString();
        ASSERT_TRUE(racers[1].endsWith("|ann|a1")) << racers.join(' ').toStdString();
        annNow = racers[1].section('|', 0, 0);
        ASSERT_NE(annNow, "7");
        endRun();
    }

    notes.notices.clear();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    EXPECT_EQ(notes.notices,
              QStringList{"The results of the race \"Heat 4\", kept in the file \"" + file +
                          "\" while the database could not take them, are now stored with every lap."});
    EXPECT_EQ(selectRows(*G_Database, "SELECT racer_id, rank FROM summary_table"), QStringList{annNow + "|1"});
    EXPECT_EQ(selectRows(*G_Database, "SELECT DISTINCT racer_id FROM laps_backup_table"), QStringList{annNow});
    EXPECT_EQ(listedRaces(), QStringList{"Heat 4"});
    endRun();
}

// A kept race whose name another race of the database holds (one named alike since) is stored at
// the start under its name with a number after it, said in its message, listed and mailed so.
TEST_F(StartupSequenceTest, AKeptRaceWhoseNameAnotherRaceHoldsIsStoredListedAndMailedUnderANumberedName)
{
    SmtpSink sink(QStringLiteral("club"), QStringLiteral("pw"));
    ASSERT_TRUE(sink.error().isEmpty()) << sink.error().toStdString();
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    const QList<std::pair<const char*, QVariant>> settings = {
        {"clubName", "Riverside RC"},
        {"emailServer", "127.0.0.1"},
        {"emailPort", sink.port()},
        {"emailUsername", "club"},
        {"emailPassword", "pw"},
        {"emailFrom", "results@club.example"},
        {"emailAdmins", "boss@club.example"},
        {"emailRecipients", 1},
        {"emailRaceReports", 1},
    };
    for (const auto& [name, value] : settings) {
        G_Database->sqlExecute("DELETE FROM preferences_table WHERE name = ?;", {QString::fromLatin1(name)});
        G_Database->sqlExecute("INSERT INTO preferences_table (name, value) VALUES (?, ?);",
                               {QString::fromLatin1(name), value.toString()});
    }
    G_Database->sqlExecute(
        "INSERT INTO racer_table (racer_id, name, uid, enabled, hidden) VALUES (7, 'Ann', 'A1', 1, 0);"
        "INSERT INTO race_table (event_id, event_name, date_added) VALUES (1, 'Heat 4', '2026-05-08 19:00:00');");
    ASSERT_FALSE(G_Database->error()) << G_Database->errorMessage().toStdString();
    G_Database->commit();
    endRun();
    const QString kept =
        keptBeside(folder.filePath("BrenmoorDB"), annsRace(4, QStringLiteral("Heat 4"), "2026-05-01 19:00:00"));

    notes.notices.clear();
    StartupSequence sequence(lockFile());
    ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
    EXPECT_EQ(notes.notices,
              QStringList{"The results of the race \"Heat 4\", kept in the file \"" + QDir::toNativeSeparators(kept) +
                          "\" while the database could not take them, are now stored with every lap, as the race "
                          "\"Heat 4 (2)\": the database holds another race named \"Heat 4\"."});
    EXPECT_EQ(selectRows(*G_Database, "SELECT event_id, event_name, date_added FROM race_table ORDER BY event_id"),
              QStringList({"1|Heat 4|2026-05-08 19:00:00", "4|Heat 4 (2)|2026-05-01 19:00:00"}));
    EXPECT_EQ(listedRaces(), QStringList({"Heat 4", "Heat 4 (2)"}));
    const QList<SmtpSink::Mail> mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].header("Subject"), "Riverside RC, Heat 4 (2)");
    EXPECT_TRUE(mails[0].body.contains("Ann")) << mails[0].body.toStdString();
    endRun();
}

// A kept race stored at the next start gets the results e-mail its race end would have sent:
// the e-mail settings' choice of races applies (here all but practice), and a race in which
// nobody had a lap gets none, as at its race end (it is removed, as a race without laps is).
TEST_F(StartupSequenceTest, AKeptRaceStoredAtTheNextStartIsMailedAsItsRaceEndWouldHave)
{
    SmtpSink sink(QStringLiteral("club"), QStringLiteral("pw"));
    ASSERT_TRUE(sink.error().isEmpty()) << sink.error().toStdString();
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    endRun();
    QStringList kept;
    {
        Database db;
        db.setDatabaseFile(folder.filePath("BrenmoorDB"));
        ASSERT_TRUE(db.connect());
        const QList<std::pair<const char*, QVariant>> settings = {
            {"clubName", "Riverside RC"},
            {"emailServer", "127.0.0.1"},
            {"emailPort", sink.port()},
            {"emailUsername", "club"},
            {"emailPassword", "pw"},
            {"emailFrom", "results@club.example"},
            {"emailAdmins", "boss@club.example"},
            {"emailRecipients", 1},
            {"emailRaceReports", 2},
        };
        for (const auto& [name, value] : settings) {
            db.sqlExecute("DELETE FROM preferences_table WHERE name = ?;", {QString::fromLatin1(name)});
            db.sqlExecute("INSERT INTO preferences_table (name, value) VALUES (?, ?);",
                          {QString::fromLatin1(name), value.toString()});
        }
        db.sqlExecute("INSERT INTO racer_table (racer_id, name, uid, enabled) VALUES (7, 'Ann', 'A7', 1);");
        // The row its start stored.
        db.sqlExecute("INSERT INTO race_table (event_id, event_name, round_type, date_added) "
                      "VALUES (6, 'Final 6', 'Main', '2026-05-01 19:00:06');");
        db.commit();
        db.close();
        Preferences prefs;
        for (const auto& [id, name, round] : {std::tuple{4, "Final 4", "Main"},
                                              std::tuple{5, "Heat 5", "Practice"},
                                              std::tuple{6, "Final 6", "Main"}}) {
            raceObject race(prefs, nullptr);
            race.currentEventID = id;
            race.eventName = QString::fromLatin1(name);
            race.roundType = QString::fromLatin1(round);
            race.raceTypeText = QStringLiteral("Lap");
            race.eventDateAdded = QStringLiteral("2026-05-01 19:00:0%1").arg(id);
            race.M_Slots[0] = twoLapRacer(7, QStringLiteral("Ann"), QStringLiteral("A7"));
            // Final 6 ended before anybody had a lap.
            const QVector<int> field = id == 6 ? QVector<int>() : QVector<int>{0};
            QString error;
            kept.append(
                KeptRaces::write(folder.filePath("BrenmoorDB"), RaceResults::take(race, field, "0.00"), &error));
            ASSERT_FALSE(kept.back().isEmpty()) << error.toStdString();
        }
    }
    // The e-mail is handed over before the first box opens: a kill or a power cut while a box
    // of the start is open must not lose it.
    qsizetype mailedWhileTheFirstBoxIsOpen = -1;
    RealBoxes boxes;
    boxes.answers = {{QMessageBox::Ok, [&] { mailedWhileTheFirstBoxIsOpen = sink.waitForMails(1, 5000).size(); }},
                     {QMessageBox::Ok, {}},
                     {QMessageBox::Ok, {}}};
    StartupSequence sequence(lockFile());
    ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
    EXPECT_EQ(boxes.texts.size(), 3) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(mailedWhileTheFirstBoxIsOpen, 1);
    EXPECT_EQ(selectRows(*G_Database, "SELECT event_name FROM race_table ORDER BY event_id"),
              QStringList({"Final 4", "Heat 5"}));
    const QList<SmtpSink::Mail> mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].header("Subject"), "Riverside RC, Final 4");
    EXPECT_EQ(mails[0].header("X-Envelope-To"), "boss@club.example");
    EXPECT_TRUE(mails[0].body.contains("Final 4"));
    // The heat is a practice, and nobody had a lap in the final without laps: no e-mail follows.
    EXPECT_EQ(sink.waitForMails(2, 1500).size(), 1);
    endRun();
}

TEST_F(StartupSequenceTest, OlderInstallationIsUpgradedAndItsSettingsStoredInOneStart)
{
    // What an older installation left beside the program: a database from before version 1
    // (no dbinfo, its old tables with their rows) and its settings in preferences.xml.
    copyProgramFiles();
    {
        Database old;
        old.setDatabaseFile(folder.filePath("BrenmoorDB"));
        ASSERT_TRUE(old.createDatabaseFile());
        old.sqlExecute(QString::fromLatin1(kOldLayoutTables));
        old.sqlExecute("INSERT INTO racer_table (racer_id, name, uid, make) VALUES (1, 'Anna', '101', 'Tamiya'), "
                       "(2, 'Ben', '102', 'Kyosho');"
                       "INSERT INTO event_table (event_id, event_name) VALUES (1, 'Club night');"
                       "INSERT INTO laps_table (event_id, racer_id, lap_number, lap_time, lag_time, time_at_lap) "
                       "VALUES (1, 1, 1, 12.5, 0, 12.5);");
        ASSERT_FALSE(old.error()) << old.errorMessage().toStdString();
        old.commit();
    }
    folder.writeFile("preferences.xml",
                     "<preferences><clubName>Harbour RC</clubName><numLaps>12</numLaps>"
                     "<themeName>default</themeName></preferences>");

    StartupSequence sequence(lockFile());
    ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
    EXPECT_EQ(databaseNotices(notes.notices), QStringList());
    EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), QStringList{"1"} + versionRange(2, kFinalSchemaVersion));
    // The table that marks begun races comes with the open, outside the numbered steps.
    EXPECT_EQ(selectRows(*G_Database, "SELECT name FROM sqlite_master WHERE name = 'started_races_table'"),
              QStringList{"started_races_table"});

    // The window is dressed in the built-in theme, with the pictures of its navigation strip.
    mainWindow* window = mainWindow::instance();
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(window->bmTheme(), nullptr);
    EXPECT_EQ(window->bmTheme()->themeName, "Brenmoor");
    EXPECT_FALSE(window->Main_Button.isNull());
    EXPECT_FALSE(window->statistics_button.isNull());

    // The older installation's settings are stored, and in force.
    EXPECT_EQ(stored("clubName"), "Harbour RC");
    EXPECT_EQ(stored("numLaps"), "12");
    EXPECT_EQ(stored("themeName"), "Brenmoor");
    EXPECT_EQ(stored("version"), "2");
    EXPECT_EQ(window->windowTitle(), "Harbour RC");
    EXPECT_EQ(sequence.race()->numLaps, 12);
    ASSERT_EQ(sequence.race()->racers.size(), 2);
    EXPECT_EQ(sequence.race()->racers[0]->theName, "Anna");
}

TEST_F(StartupSequenceTest, ThemeMissingAtTheFirstStartIsInstalledOnceItsFileIsBack)
{
    copyProgramFiles();
    const QString themeFile = folder.filePath("updates/theme_default.txt");
    const QString away = folder.filePath("theme_default.away");
    ASSERT_TRUE(QFile::rename(themeFile, away));

    {
        StartupSequence first(lockFile());
        ASSERT_EQ(first.run(), StartupSequence::Result::Started);
        EXPECT_EQ(notes.notices.filter("theme"), QStringList{"Error opening default theme file"})
            << notes.notices.join('\n').toStdString();
        EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), versionRange(6, kFinalSchemaVersion));

        // The session works without its theme: a racer is made and a setting stored in the window.
        notes.notices.clear();
        mainWindow* window = mainWindow::instance();
        window->PagePanel1()->setValue(mainWindow::kEditRacersPage);
        QApplication::setActiveWindow(window);
        EditRacersPage& racers = *window->editRacersPage();
        QTest::mouseClick(racers.createNewRacerButton(), Qt::LeftButton);
        QTest::keyClicks(racers.nameField(), "Anna");
        racers.uidField()->setCurrentText("101");
        QTest::mouseClick(racers.saveButton(), Qt::LeftButton);
        window->PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
        auto* club = window->generalConfigPage()->EditField_GC_ClubName();
        club->setFocus();
        club->selectAll();
        QTest::keyClicks(club, "Harbour RC");
        EXPECT_EQ(databaseNotices(notes.notices), QStringList());
        EXPECT_EQ(stored("clubName"), "Harbour RC");
        EXPECT_EQ(selectRows(*G_Database, "SELECT name FROM racer_table;"), QStringList{"Anna"});
        endRun();
    }

    ASSERT_TRUE(QFile::rename(away, themeFile));
    notes.notices.clear();
    StartupSequence sequence(lockFile());
    ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
    EXPECT_EQ(notes.notices, QStringList());
    EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), versionRange(6, kFinalSchemaVersion));
    EXPECT_EQ(mainWindow::instance()->bmTheme()->themeName, "Brenmoor");
    EXPECT_FALSE(mainWindow::instance()->Main_Button.isNull());
    EXPECT_EQ(stored("clubName"), "Harbour RC");
    ASSERT_EQ(sequence.race()->racers.size(), 1);
    EXPECT_EQ(sequence.race()->racers[0]->theName, "Anna");
}

TEST_F(StartupSequenceTest, TranslationOfTheInterfaceLanguageIsInForceFromTheStart)
{
    // A translator's file for German, compiled as a translator would, beside the program.
    const QList<std::pair<const char*, QString>> translated = {
        {"language", QStringLiteral("Deutsch")},
        {"t_audio", QStringLiteral("Ton")},
        {"t_yourclubname", QStringLiteral("Ihr Vereinsname")},
    };
    const QString qm = folder.filePath("brenmoor-racing_de.qm");
    compileTranslation(translated, qm);

    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria));
    {
        StartupSequence sequence(lockFile());
        const StartupSequence::Result result = sequence.run();
        QLocale::setDefault(previous);
        ASSERT_EQ(result, StartupSequence::Result::Started);

        EXPECT_EQ(Translations::language(), "Deutsch");
        auto* label = mainWindow::instance()->findChild<QLabel*>("StaticText_GC_Audio");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Ton");
        // The preferences took their defaults in the language in force.
        EXPECT_EQ(G_Preferences->readS("clubName"), "Ihr Vereinsname");
        EXPECT_EQ(mainWindow::instance()->windowTitle(), "Ihr Vereinsname");
    }
    // The translation goes with the run.
    EXPECT_EQ(Translations::language(), "English (Default)");
}

// The toolkit's buttons and dialogs follow the interface language: German with the program's German
// texts, English while the program speaks English on a German system.
TEST_F(StartupSequenceTest, TheToolkitsBoxesAndDialogsSpeakTheInterfaceLanguage)
{
    const QString qm = folder.filePath("brenmoor-racing_de.qm");
    compileTranslation({{"language", QStringLiteral("Deutsch")}}, qm);
    MessageBoxNotifier boxes;
    QtColorDialogs colours;
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    const struct
    {
        bool translated;
        QString buttons;
        QString basicColours;
    } cases[] = {
        {true, "&Ja|&Nein", "Grundfar&ben"},
        {false, "&Yes|&No", "&Basic colors"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.translated ? "German interface" : "English interface");
        if (!c.translated) {
            ASSERT_TRUE(QFile::remove(qm));
        }
        StartupSequence sequence(lockFile());
        ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
        GM_SetNotifier(&boxes);
        GM_SetColorDialogs(&colours);

        // Each answered from inside its own loop.
        QString buttons;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()), 5000);
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            buttons = box->button(QMessageBox::Yes)->text() + '|' + box->button(QMessageBox::No)->text();
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        EXPECT_FALSE(GM_Question(QStringLiteral("Frage?"), QuestionDefault::No, QuestionIcon::Question));
        EXPECT_EQ(buttons, c.buttons);

        QStringList labels;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QColorDialog*>(QApplication::activeModalWidget()), 5000);
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                labels.append(label->text());
            }
            dialog->reject();
        });
        EXPECT_EQ(GM_PickColor(QStringLiteral("Farbe"), Qt::red), std::nullopt);
        EXPECT_TRUE(labels.contains(c.basicColours)) << labels.join('|').toStdString();

        GM_SetColorDialogs(nullptr);
        GM_SetNotifier(&notes);
        endRun();
        for (const char* name : {"BrenmoorDB", "BrenmoorDB-wal", "BrenmoorDB-shm"}) {
            QFile::remove(folder.filePath(name));
        }
    }
    QLocale::setDefault(previous);
}

TEST_F(StartupSequenceTest, ADamagedTranslationFileIsSkippedForTheNextCandidate)
{
    const QList<std::pair<const char*, QString>> translated = {
        {"language", QStringLiteral("Deutsch")},
        {"t_audio", QStringLiteral("Ton")},
        {"t_yourclubname", QStringLiteral("Ihr Vereinsname")},
    };
    const QString valid = QDir(runtime.path()).filePath("valid.qm");
    compileTranslation(translated, valid);
    QFile validFile(valid);
    ASSERT_TRUE(validFile.open(QIODevice::ReadOnly));
    const QByteArray good = validFile.readAll();
    ASSERT_TRUE(translationFileIsSound(good));

    // Chosen bytes of a real file changed: lengths and offsets that Qt would follow out of it.
    const auto changed = [&good](qsizetype at, quint32 value) {
        QByteArray bytes = good;
        qToBigEndian(value, bytes.data() + at);
        return bytes;
    };
    const QList<qsizetype> sources = recordsOf(good, 6);
    const QList<qsizetype> translations = recordsOf(good, 3);
    ASSERT_EQ(sources.size(), translated.size());
    QByteArray everySource = good;
    for (const qsizetype at : sources) {
        qToBigEndian(quint32(0x40000000), everySource.data() + at + 1);
    }
    const qsizetype hashes = good.indexOf(char(0x42), 16);

    const struct
    {
        const char* what;
        QByteArray bytes;
    } damaged[] = {
        {"garbage", QByteArray(4096, 'x')},
        {"every source text longer than the file", everySource},
        {"a translation longer than its message", changed(translations[0] + 1, 0x00fffff0)},
        {"a hash entry past the messages", changed(hashes + 5 + 4, 0x7ffffff0)},
        {"a block longer than the file", changed(hashes + 1, quint32(good.size()))},
        {"the file cut short", good.left(good.size() - 3)},
    };

    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const auto& c : damaged) {
        for (const bool fallback : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (fallback ? ", with a sound _de beside it" : ", alone"));
            EXPECT_FALSE(translationFileIsSound(c.bytes));
            folder.writeFile("brenmoor-racing_de_DE.qm", c.bytes);
            QFile::remove(folder.filePath("brenmoor-racing_de.qm"));
            if (fallback) {
                folder.writeFile("brenmoor-racing_de.qm", good);
            }
            LogRecorder log;
            {
                StartupSequence sequence(lockFile());
                ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
                auto* label = mainWindow::instance()->findChild<QLabel*>("StaticText_GC_Audio");
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->text(), fallback ? "Ton" : "Audio");
                EXPECT_EQ(G_Preferences->readS("clubName"), fallback ? "Ihr Vereinsname" : "Your Club Name");
                endRun();
            }
            EXPECT_EQ(LogRecorder::s_lines.filter("brenmoor-racing_de_DE.qm").size(), 1)
                << LogRecorder::s_lines.join('\n').toStdString();
            // The preferences of this run are not the next run's business.
            for (const char* name : {"BrenmoorDB", "BrenmoorDB-wal", "BrenmoorDB-shm"}) {
                QFile::remove(folder.filePath(name));
            }
        }
    }
    QLocale::setDefault(previous);
}

TEST_F(StartupSequenceTest, EmptyDatabaseFileIsCreatedAfresh)
{
    // What a first start killed before its schema was committed leaves behind.
    folder.writeFile("BrenmoorDB", "");
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    EXPECT_EQ(databaseNotices(notes.notices), QStringList());
    EXPECT_FALSE(notes.notices.contains("No racers found to update!"));
    EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), versionRange(6, kFinalSchemaVersion));
}

TEST_F(StartupSequenceTest, ADatabaseOfANewerVersionOrThatIsNoFileEndsTheStartWithItsCauseAndCure)
{
    const QString file = folder.filePath("BrenmoorDB");

    const struct
    {
        const char* name;
        const char* cause;
        const char* cure;
    } cases[] = {
        {"a header that allows reading only",
         "(its header lets this program read it but not write it)",
         "It was written by a newer version"},
        {"a header that allows no reading",
         "(its header does not let this program read it)",
         "It was written by a newer version"},
        {"a folder", "(it is a folder, not a regular file)", "Move or rename it"},
        {"a named pipe", "(it is a named pipe, not a regular file)", "Move or rename it"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(file).removeRecursively();
        QFile::remove(file);
        if (QLatin1String(c.name) == QLatin1String("a folder")) {
            ASSERT_TRUE(QDir().mkpath(file));
        } else if (QLatin1String(c.name) == QLatin1String("a named pipe")) {
            ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0666), 0);
        } else {
            // A club's database after a start, whose write version (offset 18) or read version
            // (offset 19) is then raised.
            ASSERT_EQ(start(), StartupSequence::Result::Started);
            endRun();
            QFile header(file);
            const bool reading = QLatin1String(c.name).endsWith(QLatin1String("no reading"));
            ASSERT_TRUE(header.open(QIODevice::ReadWrite) && header.seek(reading ? 19 : 18));
            ASSERT_EQ(header.write("\x03", 1), 1);
        }
        const auto everything = [this] {
            return QDir(folder.path())
                .entryList({"BrenmoorDB*"}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        };
        const QStringList files = everything();
        notes.notices.clear();

        EXPECT_EQ(start(), StartupSequence::Result::Ended);
        ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
        const QString& notice = notes.notices[0];
        EXPECT_TRUE(notice.startsWith("The database file \"" + QDir::toNativeSeparators(file) +
                                      "\" could not be opened " + c.cause + ". Nothing was moved or created. " +
                                      c.cure))
            << notice.toStdString();
        EXPECT_TRUE(notice.endsWith("Brenmoor Racing ends now.")) << notice.toStdString();
        EXPECT_EQ(mainWindow::openInstance(), nullptr);
        EXPECT_EQ(everything(), files);
        endRun();
    }
}

TEST_F(StartupSequenceTest, LockFilesWithoutALiveHolderAreTakenOver)
{
    const struct
    {
        const char* name;
        const char* file;
        QByteArray content;
    } cases[] = {
        {"empty guard", "runtime", ""},
        {"guard of a process long gone", "runtime", "999999999\nbrenmoor-racing\nnohost\n"},
        {"unreadable guard", "runtime", "\xff\xfe not a lock file"},
        {"empty database lock", "folder", ""},
        {"database lock of a process long gone", "folder", "999999999\nbrenmoor-racing\nnohost\n"},
    };

    for (const auto& c : cases) {
        const QString path = QString::fromLatin1(c.file) == "runtime" ? lockFile() : folder.filePath("BrenmoorDB.lock");
        QFile lock(path);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(c.content);
        lock.close();

        EXPECT_EQ(start(), StartupSequence::Result::Started) << c.name;
        EXPECT_TRUE(mainWindow::instance()->isVisible()) << c.name;
        endRun();
    }
}

TEST_F(StartupSequenceTest, TwoUsersOfOneProgramFolderNeverBothOpenTheDatabase)
{
    StartupSequence first(lockFile());
    ASSERT_EQ(first.run(), StartupSequence::Result::Started);

    // Another user: a runtime folder of their own, the same program folder.
    QTemporaryDir otherRuntime;
    const QString otherLock = QDir(otherRuntime.path()).filePath("Brenmoor Racing.lock");
    notes.notices.clear();
    {
        StartupSequence second(otherLock);
        EXPECT_EQ(second.run(), StartupSequence::Result::Ended);
    }
    ASSERT_EQ(notes.notices.size(), 1);
    EXPECT_TRUE(notes.notices[0].startsWith("Brenmoor Racing is already running from this folder"))
        << notes.notices[0].toStdString();
    // The second start has let go of its own guard again.
    QLockFile probe(otherLock);
    EXPECT_TRUE(probe.tryLock(0));
}

TEST_F(StartupSequenceTest, ADatabaseLockThatCannotBeTakenIsNamedWithItsCauseAndTheStartEnds)
{
    SmallDisk disk(8 << 20);
    const QString previous = GM_BaseFolder();

    const struct
    {
        const char* name;
        QString folder;
        const char* cause;
        const char* cure;
    } cases[] = {
        {"a folder where the lock belongs", folder.path(), "(it is a folder)", "Remove that folder"},
        // A program folder on a drive mounted read-only after a session that died, whose lock
        // cannot be taken over.
        {"a lock on a read-only drive",
         disk.path(),
         "(this user may not write it: Read-only file system)",
         "Change the file rights"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString lock = QDir(c.folder).filePath("BrenmoorDB.lock");
        if (c.folder == folder.path()) {
            ASSERT_TRUE(QDir().mkpath(lock));
        } else {
            if (!disk.mounted()) {
                GTEST_SKIP() << "mounting a small tmpfs needs the superuser";
            }
            GM_SetBaseFolder(disk.path());
            ASSERT_EQ(start(), StartupSequence::Result::Started);
            endRun();
            ASSERT_TRUE(QFile(lock).open(QIODevice::WriteOnly));
            ASSERT_TRUE(disk.setReadOnly(true));
        }
        const QStringList files = QDir(c.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        notes.notices.clear();

        EXPECT_EQ(start(), StartupSequence::Result::Ended);
        ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
        const QString& notice = notes.notices[0];
        EXPECT_TRUE(notice.startsWith("The lock file \"" + QDir::toNativeSeparators(lock) +
                                      "\", which keeps a second "
                                      "copy of Brenmoor Racing from using the database \"" +
                                      QDir::toNativeSeparators(QDir(c.folder).filePath("BrenmoorDB")) +
                                      "\" at the same time, could not be taken " + c.cause +
                                      ". Nothing was moved or "
                                      "created. " +
                                      c.cure))
            << notice.toStdString();
        EXPECT_TRUE(notice.endsWith("Brenmoor Racing ends now.")) << notice.toStdString();
        EXPECT_EQ(QDir(c.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), files);
        EXPECT_EQ(mainWindow::openInstance(), nullptr);
        QLockFile guard(lockFile());
        EXPECT_TRUE(guard.tryLock(0)) << "the start has let go of its own guard";
        guard.unlock();
        endRun();
    }
    disk.setReadOnly(false);
    GM_SetBaseFolder(previous);
}

TEST_F(StartupSequenceTest, DamageASessionMeetsAfterItsStartIsToldOnceWithWhatToDo)
{
    // A club's database with seventeen stored races; then a failing disk breaks pages of the
    // laps table. The last session ended cleanly, so the start reads no lap.
    copyProgramFiles();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    G_Database->sqlExecute(
        "INSERT INTO racer_table (racer_id, name, uid, enabled, hidden) VALUES (1, 'Ann', 'A1', 1, 0);");
    constexpr int kLapsPerRace = 300;
    {
        DatabaseStatement race(*G_Database, "INSERT INTO race_table (event_id, event_name) VALUES (?, ?);");
        DatabaseStatement summary(*G_Database,
                                  "INSERT INTO summary_table (event_id, racer_id, rank) VALUES (?, 1, 1);");
        for (int event = 0; event < 17; ++event) {
            ASSERT_TRUE(race.execute({event, QStringLiteral("Race %1").arg(event)}));
            ASSERT_TRUE(summary.execute({event}));
        }
        DatabaseStatement lap(*G_Database,
                              "INSERT INTO laps_table (id, event_id, racer_id, lap_number, lap_time, time_at_lap) "
                              "VALUES (?,?,1,?,24.5,24.5);");
        for (int i = 0; i < 17 * kLapsPerRace; ++i) {
            ASSERT_TRUE(lap.execute({i + 1, i / kLapsPerRace, i % kLapsPerRace + 1}));
        }
    }
    G_Database->commit();
    ASSERT_FALSE(G_Database->error()) << G_Database->errorMessage().toStdString();
    endRun();
    const QString file = folder.filePath("BrenmoorDB");
    QList<qint64> lost;
    ASSERT_TRUE(damageTablePages(file, "laps_table", 2, &lost));
    ASSERT_FALSE(lost.isEmpty());
    const QString damagedRace = QStringLiteral("Race %1").arg((lost.first() - 1) / kLapsPerRace);

    AnsweredBoxes boxes;
    StartupSequence sequence(lockFile());
    ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
    boxes.waitFor(0);
    EXPECT_EQ(databaseNotices(boxes.texts), QStringList()) << boxes.texts.join('\n').toStdString();
    boxes.texts.clear();

    // The director opens a race whose laps lie on a broken page.
    mainWindow& window = *mainWindow::instance();
    QTest::mouseClick(window.findChild<QWidget*>("statisticsCButton"), Qt::LeftButton);
    Listbox& events = *window.statisticsPage()->ListBox_ST_Events();
    const auto clickRace = [&events](const QString& name) {
        for (int row = 0; row < events.rowCount(); ++row) {
            if (events.cell(row, 0) == name) {
                const QModelIndex index = events.model()->index(row, 0);
                events.scrollTo(index);
                QTest::mouseClick(events.viewport(), Qt::LeftButton, {}, events.visualRect(index).center());
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(clickRace(damagedRace)) << damagedRace.toStdString();
    boxes.waitFor(2);
    ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('\n').toStdString();
    EXPECT_EQ(boxes.texts[0], "Error finding laps table information");
    EXPECT_TRUE(boxes.texts[1].startsWith("The database file \"" + QDir::toNativeSeparators(file) +
                                          "\" is damaged (database disk image is malformed): what the program shows "
                                          "from it may be incomplete. The next start checks the whole file, and "
                                          "repairs it or keeps it aside and starts with a new, empty database."))
        << boxes.texts[1].toStdString();
    EXPECT_TRUE(boxes.texts[1].contains("Close Brenmoor Racing and start it again")) << boxes.texts[1].toStdString();
    EXPECT_TRUE(QFileInfo::exists(file + ".check")) << "the next start acts on it";

    // Said once: damage met again in the session shows only what failed.
    boxes.texts.clear();
    ASSERT_TRUE(clickRace("Race 0"));
    ASSERT_TRUE(clickRace(damagedRace));
    boxes.waitFor(1);
    EXPECT_EQ(boxes.texts, QStringList{"Error finding laps table information"});
}

TEST_F(StartupSequenceTest, AStartThatEndsEarlyLeavesTheSignOfAnUncleanEndForTheNextStart)
{
    // A club's database whose laps lie on pages a failing disk broke, after a session that died:
    // its database lock stays behind without a holder.
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    ASSERT_TRUE(storeLaps(*G_Database, 5000));
    endRun();
    const QString file = folder.filePath("BrenmoorDB");
    ASSERT_TRUE(damageTablePages(file, "laps_table"));
    const QByteArray sign = "4242\nbrenmoor-racing\nclubpc\n";
    folder.writeFile("BrenmoorDB.lock", sign);
    notes.notices.clear();
    {
        // Another program keeps the file locked: this start ends before it can use the file.
        Database other;
        other.setDatabaseFile(file);
        ASSERT_TRUE(other.connect());
        other.sqlExecute("PRAGMA locking_mode=EXCLUSIVE;");
        other.sqlExecute("INSERT INTO racer_table (name, uid) VALUES ('Anna', '101');");
        other.commit();
        ASSERT_FALSE(other.error()) << other.errorMessage().toStdString();

        EXPECT_EQ(start(), StartupSequence::Result::Ended);
        ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
        EXPECT_TRUE(notes.notices[0].contains("in use by another program")) << notes.notices[0].toStdString();
        QFile lock(folder.filePath("BrenmoorDB.lock"));
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly)) << "the sign of the unclean end is still there";
        EXPECT_EQ(lock.readAll(), sign);
    }
    endRun();

    // Once the other program has closed the file, the next start checks it whole.
    notes.notices.clear();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    const QStringList notices = databaseNotices(notes.notices);
    ASSERT_EQ(notices.size(), 1) << notes.notices.join('\n').toStdString();
    EXPECT_TRUE(notices[0].startsWith("The database file \"" + QDir::toNativeSeparators(file) + "\" is damaged"))
        << notices[0].toStdString();
}

TEST_F(StartupSequenceTest, AnUpgradeThatMeetsAFullDiskEndsTheStartAndTheNextStartWithSpaceGoesOnFromThere)
{
    SmallDisk disk(4 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a small tmpfs needs the superuser";
    }
    const ScopedBaseFolder base(disk.path());
    const QString file = QDir(disk.path()).filePath("BrenmoorDB");
    // An older installation's database at version 6: its racers and laps, which the next step
    // copies into a backup table that files of that version lack.
    {
        Database db;
        ASSERT_TRUE(createBaseSchema(db, file));
        db.sqlExecute("DROP TABLE laps_backup_table;"
                      "INSERT INTO racer_table (name, uid) VALUES ('Ann', 'A1'), ('Ben', 'B2');");
        ASSERT_TRUE(storeLaps(db));
        db.close();
    }
    // Something else fills the disk, all but a little room.
    ASSERT_TRUE(disk.fill(128 << 10));

    EXPECT_EQ(start(), StartupSequence::Result::Ended);
    ASSERT_EQ(notes.notices.size(), 1) << notes.notices.join('\n').toStdString();
    EXPECT_EQ(notes.notices[0].toStdString(),
              "Error creating backup laps table (database or disk is full). The database file \"" +
                  QDir::toNativeSeparators(file).toStdString() +
                  "\" stays at version 6, as its last complete upgrade step left it, and the next start goes on from "
                  "there. Free space on its drive (a full drive fails this way too) and make sure the drive works, "
                  "then start again. Brenmoor Racing ends now.");
    EXPECT_EQ(mainWindow::openInstance(), nullptr);
    endRun();
    EXPECT_EQ(versionsIn(file), QStringList{"6"});

    // With space freed, the next start goes on from there and every racer and lap is there.
    ASSERT_TRUE(disk.removeFiller());
    notes.notices.clear();
    StartupSequence sequence(lockFile());
    ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
    EXPECT_EQ(databaseNotices(notes.notices), QStringList());
    EXPECT_EQ(versionsIn(file), versionRange(6, kFinalSchemaVersion));
    ASSERT_EQ(sequence.race()->racers.size(), 2);
    auto laps = G_Database->sqlSelect("SELECT (SELECT count(*) FROM laps_table), (SELECT count(*) FROM "
                                      "laps_backup_table);");
    ASSERT_TRUE(laps);
    EXPECT_EQ(laps->idxField(1).integerValue(), 20000);
    EXPECT_EQ(laps->idxField(2).integerValue(), 20000);
    endRun();
}

TEST_F(StartupSequenceTest, ErrorThrownDuringStartUpIsReportedAndTheStartEnds)
{
    StartupSequence sequence(lockFile());
    GM_SetSplashLogger([](const QString& text) {
        if (text == "Filling Race Control Structure") {
            throw std::runtime_error("racer list exploded");
        }
    });
    EXPECT_EQ(sequence.run(), StartupSequence::Result::Ended);

    ASSERT_FALSE(notes.notices.isEmpty());
    EXPECT_TRUE(notes.notices.last().startsWith("Error: std::runtime_errorracer list exploded\n"))
        << notes.notices.last().toStdString();
    EXPECT_TRUE(notes.notices.last().endsWith("Please restart the application"));
    QFile dump(folder.filePath("dump.txt"));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dump.readAll().contains("racer list exploded"));

    // Nothing idles behind a splash window holding the guards.
    splashScreen* splash = splashScreen::openInstance();
    EXPECT_TRUE(!splash || !splash->isVisible());
    QLockFile guard(lockFile());
    EXPECT_TRUE(guard.tryLock(0));
    QLockFile databaseGuard(folder.filePath("BrenmoorDB.lock"));
    EXPECT_TRUE(databaseGuard.tryLock(0));
}

TEST_F(StartupSequenceTest, BrokenPreferencesFileStillMendsTheThemeName)
{
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    endRun();
    // A store from before the theme was renamed, and a legacy file that cannot be read.
    {
        Database db;
        db.setDatabaseFile(folder.filePath("BrenmoorDB"));
        ASSERT_TRUE(db.connect());
        db.sqlExecute("DELETE FROM preferences_table WHERE name = 'version';"
                      "INSERT OR REPLACE INTO preferences_table (name, value) VALUES ('themeName', 'default');");
        db.commit();
        ASSERT_FALSE(db.error()) << db.errorMessage().toStdString();
    }
    folder.writeFile("preferences.xml", "<prefs><clubName>Half");
    notes.notices.clear();

    ASSERT_EQ(start(), StartupSequence::Result::Started);
    EXPECT_TRUE(notes.notices.contains(
        "Exception error occured while reading the preferences file, using default values instead"));
    EXPECT_EQ(G_Preferences->readS("themeName"), "Brenmoor");
    auto stored = G_Database->sqlSelect("SELECT value FROM preferences_table WHERE name = 'themeName';");
    ASSERT_TRUE(stored && !stored->eof());
    EXPECT_EQ(stored->field("value").stringValue(), "Brenmoor");
}

TEST_F(StartupSequenceTest, HostileFilesOfAnOlderInstallationGiveOneMessageEachAndTheWindowOpens)
{
    GM_SetInitialThemeCreator(&GM_CreateInitialTheme);
    folder.writeFile("updates/theme_default.txt", "<Theme><name>default</name></Theme>");
    QByteArray themeXml = "<theme>";
    for (int i = 0; i < 300; ++i) {
        themeXml += "<background>missing" + QByteArray::number(i) + ".png</background>";
    }
    folder.writeFile("theme.xml", themeXml + "</theme>");
    folder.writeFile("preferences.xml",
                     "<prefs><countDownTime>99999999999</countDownTime><numLaps>abc</numLaps>"
                     "<minLapTime>1e999</minLapTime><raceType>Nonsense</raceType><clubName>Harbour RC</clubName>"
                     "</prefs>");

    StartupSequence sequence(lockFile());
    ASSERT_EQ(sequence.run(), StartupSequence::Result::Started);
    EXPECT_TRUE(mainWindow::instance()->isVisible());

    const QStringList theme = notes.notices.filter("Could not locate the background image");
    ASSERT_EQ(theme.size(), 1) << notes.notices.join("|").left(500).toStdString();
    EXPECT_TRUE(theme[0].endsWith("\nand 290 more"));
    const QStringList refused = notes.notices.filter("countDownTime = 99999999999");
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains("numLaps = abc\nminLapTime = 1e999\nraceType = Nonsense"));
    ASSERT_NE(sequence.race(), nullptr);
    EXPECT_EQ(sequence.race()->countDownTime, 10);
    EXPECT_EQ(sequence.race()->numLaps, 5);
    EXPECT_EQ(sequence.race()->raceTypeText, "Lap");
    EXPECT_EQ(G_Preferences->readS("clubName"), "Harbour RC");
}

/// One start of the program in a child process (StartupChild), as it ended.
struct ChildStart
{
    bool killed = false;
    QString result;
    QStringList notices;
    qint64 operations = -1;
    QString output;
};

/// First starts on a disk that fails: killed at many points, or full.
class StartupOnAFailingDisk : public ::testing::Test
{
protected:
    StartupOnAFailingDisk()
    {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    /// A new program folder with the files that lie beside the program.
    QString freshFolder()
    {
        folders.push_back(std::make_unique<QTemporaryDir>());
        const QString path = folders.back()->path();
        const QDir data(QStringLiteral(BRENMOOR_DATA_DIR));
        for (const QFileInfo& item : data.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            GM_CopyFileorFolder(item.absoluteFilePath(), path);
        }
        return path;
    }

    ChildStart runChild(const QString& programFolder, const QStringList& fault = {})
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral(BRENMOOR_STARTUP_CHILD), QStringList{programFolder, runtime.path()} + fault);
        ChildStart run;
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            run.output = "the child did not end";
            return run;
        }
        run.killed = child.exitStatus() == QProcess::CrashExit;
        run.output = QString::fromUtf8(child.readAll());
        for (const QString& line : run.output.split('\n')) {
            if (line.startsWith("OPERATIONS ")) {
                run.operations = line.mid(11).toLongLong();
            } else if (line.startsWith("RESULT ")) {
                run.result = line.mid(7);
            } else if (line.startsWith("NOTICE ")) {
                run.notices.append(line.mid(7));
            }
        }
        return run;
    }

    /// The next start, without faults, reaches the full schema with the built-in theme, quietly.
    void expectCompleteStart(const QString& programFolder)
    {
        const ChildStart next = runChild(programFolder);
        EXPECT_EQ(next.result, "started") << next.output.toStdString();
        EXPECT_EQ(next.notices, QStringList()) << next.output.toStdString();
        const QString file = QDir(programFolder).filePath("BrenmoorDB");
        EXPECT_EQ(versionsIn(file), versionRange(6, kFinalSchemaVersion));
        Database db;
        db.setDatabaseFile(file);
        ASSERT_TRUE(db.connect());
        auto themes = db.sqlSelect("SELECT name FROM theme_table;");
        ASSERT_TRUE(themes);
        EXPECT_EQ(themes->recordCount(), 1);
        EXPECT_EQ(themes->field("name").stringValue(), "Brenmoor");
        EXPECT_NE(db.sqlSelect("SELECT count(*) FROM preferences_table;"), nullptr) << "the preferences table came";
    }

    /// The versions of a database are the steps from 6 on without a gap (or none at all).
    static void expectNoGap(const QString& file)
    {
        const QStringList versions = versionsIn(file);
        if (versions.value(0).startsWith("no database")) {
            return;
        }
        EXPECT_EQ(versions, versionRange(6, 5 + int(versions.size())));
    }

    QTemporaryDir runtime;
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
};

/// The kill points of a first start, in four parts that run side by side.
class StartupKilled : public StartupOnAFailingDisk, public ::testing::WithParamInterface<int>
{
};

TEST_P(StartupKilled, AFirstStartKilledAtAnyPointIsCompletedByTheNextStart)
{
    const ChildStart whole = runChild(freshFolder());
    ASSERT_EQ(whole.result, "started") << whole.output.toStdString();
    ASSERT_GT(whole.operations, 100);

    // Points spread over the whole start: creation, every upgrade step, the theme, the
    // preferences; each part takes every fourth.
    constexpr int kPoints = 24;
    constexpr int kParts = 4;
    for (int i = GetParam(); i < kPoints; i += kParts) {
        const qint64 point = 1 + i * (whole.operations - 1) / (kPoints - 1);
        SCOPED_TRACE("killed at operation " + std::to_string(point) + " of " + std::to_string(whole.operations));
        const QString programFolder = freshFolder();
        const ChildStart killed = runChild(programFolder, {"kill", QString::number(point)});
        EXPECT_TRUE(killed.killed) << killed.output.toStdString();
        expectNoGap(QDir(programFolder).filePath("BrenmoorDB"));
        expectCompleteStart(programFolder);
        folders.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, StartupKilled, ::testing::Range(0, 4));

TEST_F(StartupOnAFailingDisk, AFullDiskStopsTheStartWithoutAGapAndTheNextStartCompletesIt)
{
    for (const qint64 room : {0LL, 8LL << 10, 64LL << 10, 400LL << 10, 1LL << 20, 2LL << 20}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        const QString programFolder = freshFolder();
        const ChildStart full = runChild(programFolder, {"full", QString::number(room)});
        EXPECT_FALSE(full.killed) << full.output.toStdString();
        EXPECT_FALSE(full.notices.isEmpty()) << "a full disk is reported";
        expectNoGap(QDir(programFolder).filePath("BrenmoorDB"));
        expectCompleteStart(programFolder);
        folders.clear();
    }
}

TEST_F(StartupOnAFailingDisk, AStartOnARealSmallDiskStopsWithoutAGapAndCompletesOnceThereIsRoom)
{
    // The program's own files fill the disk up to the room left for the database.
    qint64 dataSize = 0;
    QDirIterator it(QStringLiteral(BRENMOOR_DATA_DIR), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        dataSize += (QFileInfo(it.next()).size() + 4095) / 4096 * 4096;
    }
    for (const qint64 room : {16LL << 10, 256LL << 10, 1LL << 20}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        SmallDisk disk(dataSize + room);
        if (!disk.mounted()) {
            GTEST_SKIP() << "mounting a small tmpfs needs the superuser; the full disk is also simulated above";
        }
        const QDir data(QStringLiteral(BRENMOOR_DATA_DIR));
        for (const QFileInfo& item : data.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            ASSERT_TRUE(GM_CopyFileorFolder(item.absoluteFilePath(), disk.path()));
        }
        const ChildStart full = runChild(disk.path());
        EXPECT_FALSE(full.killed) << full.output.toStdString();
        EXPECT_FALSE(full.notices.isEmpty()) << "a full disk is reported: " << full.output.toStdString();
        expectNoGap(QDir(disk.path()).filePath("BrenmoorDB"));

        ASSERT_TRUE(disk.grow(64 << 20));
        expectCompleteStart(disk.path());
    }
}

} // namespace
