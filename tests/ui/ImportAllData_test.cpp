#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../app/ProgramEnd.h"
#include "RealBoxes.h"
#include "SchemaDatabase.h"
#include "ScriptedFileDialogs.h"
#include "SmtpSink.h"
#include "WindowFixture.h"
#include "app/StartupSequence.h"
#include "core/ImportData.h"
#include "race/KeptRaces.h"
#include "race/RaceResults.h"
#include "raceday/RaceClock.h"
#include "raceday/RaceControl.h"
#include "reports/MailQueue.h"
#include "texts/Translations.h"
#include "themes/InitialTheme.h"
#include "ui/main/GeneralConfigPage.h"
#include "ui/main/RaceConfigPage.h"
#include "ui/main/RaceScreenPage.h"
#include "ui/main/StatisticsPage.h"

namespace {

/// The settings file of an older installation in `older`.
void writeOlderSettings(const QTemporaryDir& older)
{
    QFile settings(older.filePath(QStringLiteral("preferences.xml")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("<?xml version=\"1.0\"?><preferences/>");
    settings.close();
}

/// A copy of the program's database, as an older installation in `older` holds it.
void copyDatabaseInto(const QTemporaryDir& older)
{
    G_Database->commit();
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open(G_Database->databaseFile().toUtf8().constData(), &copy), SQLITE_OK);
    const QByteArray into = "VACUUM INTO '" + older.filePath(QStringLiteral("BrenmoorDB")).toUtf8() + "';";
    ASSERT_EQ(sqlite3_exec(copy, into.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(copy);
}

} // namespace

// A finished import closes the database, so it has a program of its own.
class ImportAllDataTest : public WindowFixture
{
};

TEST_F(ImportAllDataTest, AFinishedImportSaysSoAndEndsTheProgram)
{
    // An older installation: its settings file and a copy of a database.
    QTemporaryDir older;
    ASSERT_TRUE(older.isValid());
    ASSERT_NO_FATAL_FAILURE(writeOlderSettings(older));
    mainWindow& w = window();
    ASSERT_NO_FATAL_FAILURE(copyDatabaseInto(older));

    ScriptedFileDialogs dialogs;
    dialogs.answers.push_back(older.path());
    s_program->notes.answers = {true};
    GeneralConfigPage& page = *w.generalConfigPage();
    bool quit = false;
    page.quitProgram = [&] { quit = true; };
    QTest::mouseClick(page.PushButton_GC_ImportAll(), Qt::LeftButton);

    EXPECT_EQ(s_program->notes.questions.size(), 1) << "the overwrite is confirmed first";
    ASSERT_FALSE(s_program->notes.notices.isEmpty());
    EXPECT_EQ(s_program->notes.notices.back(), Translations::t_applicationwillcloserelaunch());
    EXPECT_TRUE(quit);
    EXPECT_FALSE(G_Database->isConnected());
}

// The import brings along only the kept races an older installation could have written: plain
// files, or links to one, within the bound a race's results fill (a file of the bound's size
// too). A FIFO, folders, a link to a FIFO and files larger than the bound (a kept file and a
// ".part") under kept-race names stay where they are and are named in the import's message, the
// first ten of many as the start names them; none is ever opened to wait on.
TEST_F(ImportAllDataTest, OnlyPlainKeptFilesWithinTheBoundComeAlong)
{
    QTemporaryDir older;
    ASSERT_TRUE(older.isValid());
    ASSERT_NO_FATAL_FAILURE(writeOlderSettings(older));
    mainWindow& w = window();
    ASSERT_NO_FATAL_FAILURE(copyDatabaseInto(older));

    const auto kept = [&](int number, const char* suffix = ".json") {
        return older.filePath(QStringLiteral("BrenmoorDB-kept-race-%1%2").arg(number).arg(QLatin1String(suffix)));
    };
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const QByteArray race11 = R"({"race": 11})";
    const QByteArray race12 = R"({"race": 12})";
    const QString fifo = kept(5);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const auto& [large, size] : {std::pair{kept(6), kMostKeptRaceBytes + 1},
                                      {kept(7, ".json.part"), kMostKeptRaceBytes + 1},
                                      {kept(13), kMostKeptRaceBytes}}) {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size)); // sparse: no disk taken
    }
    ASSERT_TRUE(QDir().mkdir(kept(8)));
    for (int folder = 90; folder <= 99; ++folder) {
        ASSERT_TRUE(QDir().mkdir(kept(folder)));
    }
    ASSERT_TRUE(QFile::link(fifo, kept(9)));
    ASSERT_TRUE(write(older.filePath(QStringLiteral("elsewhere.txt")), race11));
    ASSERT_TRUE(QFile::link(older.filePath(QStringLiteral("elsewhere.txt")), kept(11)));
    ASSERT_TRUE(write(kept(12), race12));

    // A reader that opened the FIFO would wait for ever: one found is let go, and counted.
    std::atomic<bool> done = false;
    std::atomic<int> blockedReaders = 0;
    std::thread watch([&] {
        const QByteArray name = QFile::encodeName(fifo);
        while (!done) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ++blockedReaders;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ScriptedFileDialogs dialogs;
    dialogs.answers.push_back(older.path());
    s_program->notes.answers = {true};
    GeneralConfigPage& page = *w.generalConfigPage();
    bool quit = false;
    page.quitProgram = [&] { quit = true; };
    QTest::mouseClick(page.PushButton_GC_ImportAll(), Qt::LeftButton);
    done = true;
    watch.join();

    EXPECT_EQ(blockedReaders, 0) << "the import opened the FIFO";
    EXPECT_TRUE(quit);
    const QDir destination(QFileInfo(G_Database->databaseFile()).absolutePath());
    EXPECT_EQ(
        destination.entryList({QStringLiteral("BrenmoorDB-kept-race-*")},
                              QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                              QDir::Name),
        (QStringList{"BrenmoorDB-kept-race-11.json", "BrenmoorDB-kept-race-12.json", "BrenmoorDB-kept-race-13.json"}));
    EXPECT_EQ(QFileInfo(destination.filePath(QStringLiteral("BrenmoorDB-kept-race-13.json"))).size(),
              kMostKeptRaceBytes);
    for (const auto& [name, bytes] :
         {std::pair{"BrenmoorDB-kept-race-11.json", race11}, {"BrenmoorDB-kept-race-12.json", race12}}) {
        const QFileInfo info(destination.filePath(QLatin1String(name)));
        EXPECT_TRUE(info.isFile() && !info.isSymLink()) << name;
        QFile file(info.filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes) << name;
    }
    const QString told = s_program->notes.notices.filter(QStringLiteral("kept race results")).join('|');
    const auto named = [](const QStringList& paths) {
        QStringList out;
        for (const QString& path : paths) {
            out.append(QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"'));
        }
        return out.join(QStringLiteral(", "));
    };
    EXPECT_TRUE(told.contains(
        QStringLiteral("that are no plain files (folders, links to none, FIFOs, devices or sockets) are not brought "
                       "along: ") +
        named({fifo, kept(8), kept(9), kept(90), kept(91), kept(92), kept(93), kept(94), kept(95), kept(96)}) +
        QStringLiteral(" and 3 more.")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("larger than any race's results are not brought along: ") +
                              named({kept(6), kept(7, ".json.part")}) + QLatin1Char('.')))
        << told.toStdString();
}

// A program of its own too: its import ends the program for real.
class ImportAllDataQuitTest : public WindowFixture
{
};

// A session holds a race the database would not take (kept in its file, on No and No); Import
// All Data moves that file aside with the replaced database and says so. The quit that follows
// only ends the program: it asks nothing more about the race, whose file went with the
// database it belongs to. The close question is not asked either, whatever the settings say, and
// the closed window's place is not written into the imported database.
TEST_F(ImportAllDataQuitTest, TheQuitAfterAnImportAsksNothingAboutARaceItMovedAside)
{
    mainWindow& w = window();
    raceObject& race = s_program->race;
    s_program->addRacer(1, QStringLiteral("Ann"), QStringLiteral("A"));
    w.raceClock()->setManualTicks(true);
    RaceConfigPage& page = *w.raceConfigPage();
    w.PagePanel1()->setValue(mainWindow::kRaceConfigPage);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    page.raceTypePopUpBox()->setListIndex(1);
    page.lapsField()->setText(QStringLiteral("20"));
    page.countDownTimeField()->setText(QStringLiteral("1"));
    page.roundTypePopUpMenu()->setListIndex(1);
    if (page.checkBox_RC_AutoName()->isChecked()) {
        QTest::mouseClick(page.checkBox_RC_AutoName(), Qt::LeftButton);
    }
    // A race stored first, whose results e-mail a slow mail server still takes when the import
    // ends the program: the quit waits for it, as the window's close does.
    SmtpSink sink(QStringLiteral("club"), QStringLiteral("pw"), 6);
    ASSERT_TRUE(sink.error().isEmpty()) << sink.error().toStdString();
    mailResultsTo(sink.port());
    page.eventNameField()->clear();
    QTest::keyClicks(page.eventNameField(), QStringLiteral("Mailed"));
    QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    race.minLapTime = 0;
    for (int key = 0; key < 3; ++key) {
        QTest::keyClick(&w, Qt::Key_A);
    }
    QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    ASSERT_FALSE(w.raceControl()->hasUnstoredResults());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.emailThread1()->deliveringCount() == 1; }));

    page.eventNameField()->clear();
    QTest::keyClicks(page.eventNameField(), QStringLiteral("Kept"));
    // The database refuses every lap, as one that says no to the batch does.
    run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON laps_table BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    QTest::mouseClick(page.startRaceButton(), Qt::LeftButton);
    s_program->runCountDown();
    ASSERT_TRUE(race.M_RaceActive);
    race.minLapTime = 0;
    for (int key = 0; key < 3; ++key) {
        QTest::keyClick(&w, Qt::Key_A);
    }
    RealBoxes boxes;
    // Not again now, and not discarded: kept in its file.
    boxes.answers = {{QMessageBox::No, {}}, {QMessageBox::No, {}}};
    QTest::mouseClick(w.raceScreenPage()->stopRaceButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.answers.empty() && !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(w.raceControl()->hasUnstoredResults());

    // An older installation to import, whole.
    QTemporaryDir older;
    ASSERT_TRUE(older.isValid());
    const QDir data(QStringLiteral(BRENMOOR_DATA_DIR));
    for (const QFileInfo& item : data.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        ASSERT_TRUE(GM_CopyFileorFolder(item.absoluteFilePath(), older.path()));
    }
    ASSERT_NO_FATAL_FAILURE(writeOlderSettings(older));
    // Both installations ask before every close: the quit after an import asks nothing even so.
    G_Preferences->write(QStringLiteral("closePrompt"), QStringLiteral("Always"));
    G_Preferences->write(QStringLiteral("windowLeft"), QStringLiteral("10"));
    G_Preferences->write(QStringLiteral("windowTop"), QStringLiteral("20"));
    ASSERT_NO_FATAL_FAILURE(copyDatabaseInto(older));
    const QString imported = G_Database->databaseFile();
    const auto windowPlace = [](const QString& database) {
        sqlite3* db = nullptr;
        QStringList place;
        if (sqlite3_open(database.toUtf8().constData(), &db) == SQLITE_OK) {
            sqlite3_stmt* rows = nullptr;
            sqlite3_prepare_v2(db,
                               "SELECT name || '=' || value FROM preferences_table WHERE name IN ('windowLeft', "
                               "'windowTop', 'windowWidth', 'windowHeight') ORDER BY name",
                               -1,
                               &rows,
                               nullptr);
            while (rows && sqlite3_step(rows) == SQLITE_ROW) {
                place.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))));
            }
            sqlite3_finalize(rows);
        }
        sqlite3_close(db);
        return place;
    };
    const QStringList olderPlace = windowPlace(older.filePath(QStringLiteral("BrenmoorDB")));
    ASSERT_TRUE(olderPlace.contains(QStringLiteral("windowTop=20"))) << olderPlace.join(' ').toStdString();
    // Elsewhere now: a close that stored the window's place would change the imported database.
    w.move(137, 151);

    // The import by its button and the quit that follows, in the program's own event loop.
    ScriptedFileDialogs dialogs;
    dialogs.answers.push_back(older.path());
    boxes.texts.clear();
    boxes.answers = {{QMessageBox::Yes, {}}, {QMessageBox::Ok, {}}, {QMessageBox::Ok, {}}};
    QPointer<mainWindow> shown = &w;
    GeneralConfigPage& general = *w.generalConfigPage();
    w.PagePanel1()->setValue(mainWindow::kGeneralConfigPage);
    QTimer::singleShot(
        0, &general, [&general] { QTest::mouseClick(general.PushButton_GC_ImportAll(), Qt::LeftButton); });
    // A box asked after these is answered by ending the loop, as is a program that would not end.
    boxes.onUnexpected = [] { QCoreApplication::exit(1); };
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(20000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the program did not end";
    stuck.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_EQ(boxes.texts.size(), 3) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(boxes.texts[0], Translations::t_overwritecurrentfolderdata());
    EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("BrenmoorDB-kept-race-"))) << boxes.texts[1].toStdString();
    EXPECT_EQ(boxes.texts[2], Translations::t_applicationwillcloserelaunch());
    EXPECT_TRUE(!shown || !shown->isVisible()) << "the window is still open";
    EXPECT_EQ(sink.mails().size(), 1) << "the results e-mail of the race stored before the import";
    EXPECT_EQ(windowPlace(imported), olderPlace) << "the imported database is not the closed window's";
}

namespace {

/// A racer on the race screen with its laps, as a race end leaves it.
raceCarPtr finishedRacer(
    int id, int place, const QVector<double>& lapTimes, const QString& name = QString(), const QString& uid = QString())
{
    auto racer = std::make_shared<raceCar>();
    racer->RacerID = id;
    racer->theName = name;
    racer->UID = uid;
    racer->Active = true;
    racer->currentPlace = place;
    double at = 0;
    for (qsizetype lap = 0; lap < lapTimes.size(); ++lap) {
        at += lapTimes[lap];
        racer->lapCounts.append(double(lap + 1));
        racer->lapTimes.append(at);
        racer->timeAtLap.append(lapTimes[lap]);
        racer->lagTimes.append(0);
        racer->lapPlaces.append(place);
    }
    racer->best_time = *std::min_element(lapTimes.cbegin(), lapTimes.cend());
    racer->best_lap = int(lapTimes.indexOf(racer->best_time)) + 1;
    racer->average = at / double(lapTimes.size());
    return racer;
}

/// The laps of a race in one table, in the order stored, each "racer|lap|time".
QStringList lapsOf(Database& db, const QString& table, const QString& eventName)
{
    QStringList out;
    const auto rows = db.sqlSelect(QStringLiteral("SELECT racer_id, lap_number, time_at_lap FROM %1 WHERE event_id = "
                                                  "(SELECT event_id FROM race_table WHERE event_name = ?) ORDER BY id")
                                       .arg(table),
                                   {eventName});
    for (; rows && !rows->eof(); rows->moveNext()) {
        out.append(QStringLiteral("%1|%2|%3")
                       .arg(rows->idxField(1).stringValue(),
                            rows->idxField(2).stringValue(),
                            rows->idxField(3).stringValue()));
    }
    return out;
}

} // namespace

// Two installations, each started and ended by the program's own start-up: the older one kept
// a race its database could not take; the new one has a kept race of its own.
class ImportAllDataKeptRacesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        G_allowedtext.clear();
        G_Database = nullptr;
        const QDir data(QStringLiteral(BRENMOOR_DATA_DIR));
        for (const QFileInfo& item : data.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            ASSERT_TRUE(GM_CopyFileorFolder(item.absoluteFilePath(), folder.path()));
            ASSERT_TRUE(GM_CopyFileorFolder(item.absoluteFilePath(), older.path()));
        }
        GM_SetInitialThemeCreator(&GM_CreateInitialTheme);
    }

    void TearDown() override
    {
        endProgram();
        GM_SetInitialThemeCreator(nullptr);
    }

    QString lockFile() const
    {
        return runtime.filePath(QStringLiteral("Brenmoor Racing.lock"));
    }

    QTemporaryDir runtime;
    QTemporaryDir older;
    TempProgramFolder folder;
    RecordingNotifier notes;
};

TEST_F(ImportAllDataKeptRacesTest, KeptRacesComeAlongAndTheNextStartStoresThemWithEveryLap)
{
    // The older installation: its race "Club final" began (its row, marked as started) and
    // ended on a database that could not take it, so its results were kept in a file.
    const QString olderDatabase = QDir(older.path()).filePath(QStringLiteral("BrenmoorDB"));
    QString theirKept;
    {
        SchemaDatabase schema(olderDatabase);
        schema.db().sqlExecute(QStringLiteral("INSERT INTO racer_table (racer_id, name, uid, enabled) VALUES "
                                              "(7, 'Anna', '101', 1), (8, 'Ben', '102', 1);"));
        schema.db().commit();
        Preferences prefs;
        raceObject race(prefs, &schema.db());
        race.eventName = QStringLiteral("Club final");
        QString error;
        ASSERT_TRUE(race.StoreEventToDatabase(&error)) << error.toStdString();
        race.M_Slots[0] = finishedRacer(7, 1, {20.5, 20.25, 19.75}, QStringLiteral("Anna"), QStringLiteral("101"));
        race.M_Slots[1] = finishedRacer(8, 2, {21.5, 22}, QStringLiteral("Ben"), QStringLiteral("102"));
        theirKept = KeptRaces::write(olderDatabase, RaceResults::take(race, {0, 1}, "0.00"), &error);
        ASSERT_FALSE(theirKept.isEmpty()) << error.toStdString();
        schema.db().close();
    }
    QFile settings(QDir(older.path()).filePath(QStringLiteral("preferences.xml")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("<?xml version=\"1.0\"?><preferences/>");
    settings.close();
    const QByteArray theirKeptBytes = [&] {
        QFile file(theirKept);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    QStringList told;
    {
        StartupSequence first(lockFile());
        ASSERT_EQ(first.run(), StartupSequence::Result::Started);
        // This installation's own race "Heat 4", kept while its database could not take it.
        QString error;
        raceObject race(*G_Preferences, nullptr);
        race.currentEventID = 4;
        race.eventName = QStringLiteral("Heat 4");
        race.eventDateAdded = QStringLiteral("2026-05-01 19:00:00");
        race.M_Slots[0] = finishedRacer(1, 1, {30});
        const QString ownKept =
            KeptRaces::write(G_Database->databaseFile(), RaceResults::take(race, {0}, "0.00"), &error);
        ASSERT_FALSE(ownKept.isEmpty()) << error.toStdString();

        RealBoxes boxes;
        const auto shoot = [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                QDir().mkpath(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR));
                box->grab().save(
                    QDir(QStringLiteral(BRENMOOR_SCREENSHOTS_DIR)).filePath(QStringLiteral("import-kept-races.png")));
            }
        };
        boxes.answers = {{QMessageBox::Yes, {}}, {QMessageBox::Ok, shoot}, {QMessageBox::Ok, {}}};
        ScriptedFileDialogs dialogs;
        dialogs.answers.push_back(older.path());
        GeneralConfigPage& page = *mainWindow::instance()->generalConfigPage();
        bool quit = false;
        page.quitProgram = [&] { quit = true; };
        QTest::mouseClick(page.PushButton_GC_ImportAll(), Qt::LeftButton);
        EXPECT_TRUE(quit);
        told = boxes.texts;
        endProgram();
    }

    // The next start stores the imported race with every lap, and its mark as begun goes.
    notes.notices.clear();
    StartupSequence next(lockFile());
    ASSERT_EQ(next.run(), StartupSequence::Result::Started);
    EXPECT_EQ(notes.notices.filter(QStringLiteral("Club final")).size(), 1) << notes.notices.join('|').toStdString();
    EXPECT_TRUE(notes.notices.filter(QStringLiteral("Heat 4")).isEmpty()) << notes.notices.join('|').toStdString();
    Database& db = *G_Database;
    EXPECT_EQ(selectRows(db, QStringLiteral("SELECT event_name FROM race_table")), QStringList{"Club final"});
    EXPECT_EQ(selectRows(db, QStringLiteral("SELECT racer_id, rank, best_lap FROM summary_table ORDER BY rank")),
              (QStringList{"7|1|3", "8|2|1"}));
    for (const QString& table : {QStringLiteral("laps_table"), QStringLiteral("laps_backup_table")}) {
        EXPECT_EQ(lapsOf(db, table, QStringLiteral("Club final")),
                  (QStringList{"7|1|20.5", "7|2|20.25", "7|3|19.75", "8|1|21.5", "8|2|22"}))
            << table.toStdString();
    }
    EXPECT_EQ(selectRows(db, QStringLiteral("SELECT count(*) FROM started_races_table")), QStringList{"0"});
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("BrenmoorDB-kept-race-*")}, QDir::Files).isEmpty());
    const Listbox& list = *mainWindow::instance()->statisticsPage()->ListBox_ST_Events();
    QStringList listed;
    for (int row = 0; row < list.rowCount(); ++row) {
        listed.append(list.cell(row, 0));
    }
    EXPECT_EQ(listed, QStringList{"Club final"});

    // The import says where this installation's kept race went, and that the program ends.
    ASSERT_EQ(told.size(), 3) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(told[0], Translations::t_overwritecurrentfolderdata());
    const QStringList replaced =
        QDir(folder.path()).entryList({QStringLiteral("BrenmoorDB-replaced-*")}, QDir::Dirs, QDir::Name);
    ASSERT_EQ(replaced.size(), 1);
    const QDir aside(folder.filePath(replaced[0]));
    EXPECT_TRUE(told[1].contains(QDir::toNativeSeparators(aside.path()))) << told[1].toStdString();
    EXPECT_TRUE(told[1].contains(QStringLiteral("BrenmoorDB-kept-race-4.json"))) << told[1].toStdString();
    EXPECT_EQ(told[2], Translations::t_applicationwillcloserelaunch());
    EXPECT_EQ(aside.entryList(QDir::Files, QDir::Name), (QStringList{"BrenmoorDB", "BrenmoorDB-kept-race-4.json"}));

    // The older installation is left as it was.
    QFile file(theirKept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), theirKeptBytes);
}

// A kill between the write of a kept file and its rename leaves it whole under its ".part" name:
// Import All Data brings it along though its texts end in a backslash (an escaped one, which
// does not end the text early), and the next start stores its race with every lap.
TEST_F(ImportAllDataKeptRacesTest, AWholePartFileWhoseTextsEndInABackslashComesAlong)
{
    const QString olderDatabase = QDir(older.path()).filePath(QStringLiteral("BrenmoorDB"));
    const QString anna = QStringLiteral("Anna \\");
    const QString code = QStringLiteral("101\\");
    QString part;
    {
        SchemaDatabase schema(olderDatabase);
        schema.db().sqlExecute(
            QStringLiteral("INSERT INTO racer_table (racer_id, name, uid, enabled) VALUES (7, ?, ?, 1);"),
            {anna, code});
        schema.db().commit();
        Preferences prefs;
        raceObject race(prefs, &schema.db());
        race.eventName = QStringLiteral("Club final \\");
        QString error;
        ASSERT_TRUE(race.StoreEventToDatabase(&error)) << error.toStdString();
        race.M_Slots[0] = finishedRacer(7, 1, {20.5, 20.25}, anna, code);
        const QString kept = KeptRaces::write(olderDatabase, RaceResults::take(race, {0}, "0.00"), &error);
        ASSERT_FALSE(kept.isEmpty()) << error.toStdString();
        part = kept + QStringLiteral(".part");
        ASSERT_TRUE(QFile::rename(kept, part));
        schema.db().close();
    }
    QFile settings(QDir(older.path()).filePath(QStringLiteral("preferences.xml")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("<?xml version=\"1.0\"?><preferences/>");
    settings.close();

    {
        StartupSequence first(lockFile());
        ASSERT_EQ(first.run(), StartupSequence::Result::Started);
        RealBoxes boxes;
        boxes.answers = {{QMessageBox::Yes, {}}, {QMessageBox::Ok, {}}};
        ScriptedFileDialogs dialogs;
        dialogs.answers.push_back(older.path());
        GeneralConfigPage& page = *mainWindow::instance()->generalConfigPage();
        bool quit = false;
        page.quitProgram = [&] { quit = true; };
        QTest::mouseClick(page.PushButton_GC_ImportAll(), Qt::LeftButton);
        EXPECT_TRUE(quit);
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(boxes.texts[1], Translations::t_applicationwillcloserelaunch()) << "nothing left behind";
        endProgram();
    }

    notes.notices.clear();
    StartupSequence next(lockFile());
    ASSERT_EQ(next.run(), StartupSequence::Result::Started);
    EXPECT_EQ(notes.notices.filter(QStringLiteral("Club final \\")).size(), 1) << notes.notices.join('|').toStdString();
    Database& db = *G_Database;
    for (const QString& table : {QStringLiteral("laps_table"), QStringLiteral("laps_backup_table")}) {
        EXPECT_EQ(lapsOf(db, table, QStringLiteral("Club final \\")), (QStringList{"7|1|20.5", "7|2|20.25"}))
            << table.toStdString();
    }
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("BrenmoorDB-kept-race-*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(part)) << "the older installation is left as it was";
}
