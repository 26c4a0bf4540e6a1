#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "app/StartupSequence.h"
#include "app/splashScreen.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "prefs/Preferences.h"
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

class StartupSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        G_allowedtext.clear();
        G_Database = nullptr;
        GM_SetInitialThemeCreator([] { GM_LogToSplash("Creating Default Theme"); });
    }

    void TearDown() override
    {
        endRun();
        GM_SetInitialThemeCreator(nullptr);
    }

    /// What the end of the process would release.
    void endRun()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            delete widget;
        }
        delete G_Preferences;
        G_Preferences = nullptr;
        if (G_Database) {
            G_Database->close();
        }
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
                           "Initializing Main Window"}));
    EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), versionRange(6, kFinalSchemaVersion));

    mainWindow* window = mainWindow::instance();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Brenmoor Racing");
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
                           "Initializing Main Window"}));
    EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), versionRange(6, kFinalSchemaVersion));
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
    // Step 11 landed before its theme failed; the next start finishes the rest.
    EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), versionRange(6, 11));

    endRun();
    GM_SetInitialThemeCreator(nullptr);
    notes.notices.clear();
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    EXPECT_EQ(databaseNotices(notes.notices), QStringList());
    EXPECT_EQ(versionsIn(folder.filePath("BrenmoorDB")), versionRange(6, kFinalSchemaVersion));
}

TEST_F(StartupSequenceTest, UnreadableDatabaseIsReportedAndTheWindowStillOpens)
{
    folder.writeFile("BrenmoorDB", QByteArray(4096, 'x'));
    ASSERT_EQ(start(), StartupSequence::Result::Started);
    ASSERT_FALSE(notes.notices.isEmpty());
    EXPECT_EQ(notes.notices.first(), "Database class failed to connect to BrenmoorDB");
    EXPECT_TRUE(notes.notices.contains("Database Error (racer_table_temp):The database is not connected"));
    EXPECT_TRUE(mainWindow::instance()->isVisible());
    EXPECT_EQ(QFile(folder.filePath("BrenmoorDB")).size(), 4096) << "the unreadable file is left as it was";
}

} // namespace
