/*
 * Tests GM_ImportData, which replaces the program folder's settings files, folders, database and
 * kept race files with those of an older installation chosen through the folder dialog. It also
 * tests the helpers GM_DeleteFolder and GM_CopyFileorFolder. The ImportData fixture builds a
 * program folder with a connected WAL database marked "current", a set of "current" files, and a
 * source folder of "old" files with a database marked "imported". Two small classes register
 * through GM_SetFileDialogs and GM_SetPreferencesAccess for the fixture's lifetime, answering the
 * dialog and counting preference reads, while RecordingNotifier answers questions and collects
 * notices. Refusals and failures are checked by comparing programFiles() snapshots taken before
 * and after.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "QtPrinters.h"
#include "TestSupport.h"
#include "core/Database.h"
#include "core/FileDialogs.h"
#include "core/Globals.h"
#include "core/ImportData.h"
#include "core/PreferencesAccess.h"

namespace {

// The "<missing>" text makes an absent file compare unequal to any expected content, instead of
// reading as empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created first so nested names such as "theme/a/b/c/sound.wav" can be
    // written. An ASSERT failure here returns only from this helper, not from the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// Creates a database file holding one marker row.
void makeDatabase(const QString& path, const QString& marker)
{
    // A separate connection that is closed on return, so the file can then be copied or imported.
    Database db;
    db.setDatabaseFile(path);
    ASSERT_TRUE(db.createDatabaseFile());
    db.sqlExecute(QStringLiteral("CREATE TABLE marker (v VARCHAR); INSERT INTO marker VALUES (?);"), {marker});
    db.commit();
}

// Returns distinct texts when the database cannot be opened or the table is empty, so a failing
// comparison shows which case happened.
QString markerOf(const QString& path)
{
    Database db;
    db.setDatabaseFile(path);
    if (!db.connect()) {
        return QStringLiteral("<no database>");
    }
    const auto rows = db.sqlSelect(QStringLiteral("SELECT v FROM marker;"));
    return rows && rows->recordCount() ? rows->field(QStringLiteral("v")).stringValue() : QStringLiteral("<no row>");
}

// Answers the import's folder question. It registers itself on construction and clears the global
// on destruction. chooseFolder records each title it is shown and returns answer, and an empty
// answer is the cancel case tested below. The file dialogs always return empty.
class AnswerFolderDialog final : public FileDialogs
{
public:
    AnswerFolderDialog()
    {
        GM_SetFileDialogs(this);
    }

    ~AnswerFolderDialog() override
    {
        GM_SetFileDialogs(nullptr);
    }

    QString openFile(const QString&, const QString&) override
    {
        return QString();
    }

    QString saveFile(const QString&, const QString&, const QString&) override
    {
        return QString();
    }

    QString chooseFolder(const QString& title) override
    {
        titles.append(title);
        return answer;
    }

    QString answer;
    QStringList titles;
};

// Counts preference reads, registered globally for its lifetime like the dialog. The tests expect
// one read after a successful import and none after a refused or failed one.
class CountingPreferences final : public PreferencesAccess
{
public:
    CountingPreferences()
    {
        GM_SetPreferencesAccess(this);
    }

    ~CountingPreferences() override
    {
        GM_SetPreferencesAccess(nullptr);
    }

    bool available() const override
    {
        return true;
    }

    QString clubName() override
    {
        return QString();
    }

    QString hardwareType() const override
    {
        return QString();
    }

    void readPreferences() override
    {
        // The database must be in place (and the connection closed) by now.
        EXPECT_FALSE(G_Database->isConnected());
        ++reads;
    }

    int reads = 0;
};

// Compared whole against the question the notifier records.
const QString kOverwriteQuestion =
    QStringLiteral("Are you sure you want to overwrite the current data with the selected folders contents");

/// A program folder with a connected database and data of its own, and an older installation
/// to import from.
class ImportData : public ::testing::Test
{
protected:
    // folder is declared before database, so its path is ready in the initializer list. source,
    // declared last, is still built before this body runs.
    ImportData()
        : database(folder.filePath(QStringLiteral("BrenmoorDB")))
    {
        // WAL mode gives the current database its -shm and -wal side files, which the
        // damaged-source test expects to survive unchanged.
        database.db().sqlExecute(QStringLiteral("PRAGMA journal_mode=WAL;"));
        database.db().sqlExecute(
            QStringLiteral("CREATE TABLE marker (v VARCHAR); INSERT INTO marker VALUES ('current');"));
        database.db().commit();
        // The current folder also has items the source lacks, such as extra style sheets, an extra
        // logo, an old theme subfolder and another translation, so the tests can see which ones
        // are kept and which are dropped.
        for (const char* name : {"preferences.xml",
                                 "raceparts.xml",
                                 "crystals.xml",
                                 "theme.xml",
                                 "language.xml",
                                 "club_logo/mine.png",
                                 "reports/race.xsl",
                                 "reports/racerinventory.xsl",
                                 "reports/indent.xsl",
                                 "reports/custom.xsl",
                                 "theme/old/deep.png",
                                 "translations/de.xml"}) {
            // Each file holds "current " plus its own relative name, so its origin can be checked
            // by content.
            writeFile(folder.filePath(QString::fromLatin1(name)), QByteArray("current ") + name);
        }
        for (const char* name : {"preferences.xml",
                                 "raceparts.xml",
                                 "crystals.xml",
                                 "theme.xml",
                                 "language.xml",
                                 "club_logo/theirs.png",
                                 "reports/race.xsl",
                                 "theme/a/b/c/sound.wav",
                                 "theme/top.png",
                                 "translations/fr.xml"}) {
            // Source files hold "old " plus their name.
            writeFile(sourcePath(QString::fromLatin1(name)), QByteArray("old ") + name);
        }
        makeDatabase(sourcePath(QStringLiteral("BrenmoorDB")), QStringLiteral("imported"));
        // By default the dialog picks the source folder and the overwrite question is answered yes
        // once.
        dialog.answer = source.path();
        notifier.answers = {true};
    }

    QString sourcePath(const QString& name) const
    {
        return source.filePath(name);
    }

    QString current(const QString& name) const
    {
        return QString::fromUtf8(readFile(folder.filePath(name)));
    }

    /// Every file of the program folder but the database, with its content.
    QStringList programFiles() const
    {
        QStringList files;
        QDir dir(folder.path());
        // A std::function is used because the lambda calls itself.
        std::function<void(const QString&)> walk = [&](const QString& path) {
            for (const QFileInfo& info :
                 QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
                if (info.isDir()) {
                    walk(info.filePath());
                } else if (!info.fileName().startsWith(QStringLiteral("BrenmoorDB"))) {
                    files.append(dir.relativeFilePath(info.filePath()) + QLatin1Char('=') +
                                 QString::fromUtf8(readFile(info.filePath())));
                }
            }
        };
        walk(folder.path());
        return files;
    }

    TempProgramFolder folder;
    TestDatabase database;
    RecordingNotifier notifier;
    AnswerFolderDialog dialog;
    CountingPreferences prefs;
    QTemporaryDir source;
};

} // namespace

TEST_F(ImportData, ReplacesEveryItemAndTheDatabase)
{
    // A successful run asks for the folder once, asks the overwrite question once and posts no
    // notice.
    EXPECT_TRUE(GM_ImportData());

    EXPECT_EQ(dialog.titles, QStringList{QStringLiteral("Select a folder to import existing data from")});
    EXPECT_EQ(notifier.questions, QStringList{kOverwriteQuestion});
    EXPECT_TRUE(notifier.notices.isEmpty()) << notifier.notices.join(QLatin1Char('|')).toStdString();
    for (const char* name : {"preferences.xml",
                             "raceparts.xml",
                             "crystals.xml",
                             "theme.xml",
                             "language.xml",
                             "club_logo/theirs.png",
                             "reports/race.xsl",
                             "theme/a/b/c/sound.wav",
                             "theme/top.png",
                             "translations/fr.xml"}) {
        EXPECT_EQ(current(QString::fromLatin1(name)), QStringLiteral("old ") + QLatin1String(name)) << name;
    }
    // Folders are replaced whole; of the style sheets only those the source has.
    for (const char* gone : {"club_logo/mine.png", "theme/old", "translations/de.xml"}) {
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(QString::fromLatin1(gone)))) << gone;
    }
    EXPECT_EQ(current(QStringLiteral("reports/racerinventory.xsl")),
              QStringLiteral("current reports/racerinventory.xsl"));
    EXPECT_EQ(current(QStringLiteral("reports/indent.xsl")), QStringLiteral("current reports/indent.xsl"));
    EXPECT_EQ(current(QStringLiteral("reports/custom.xsl")), QStringLiteral("current reports/custom.xsl"));

    // The import leaves the global database disconnected, and preferences are read once with the
    // connection already closed, which CountingPreferences checks.
    EXPECT_FALSE(G_Database->isConnected());
    EXPECT_EQ(prefs.reads, 1);
    EXPECT_EQ(markerOf(folder.filePath(QStringLiteral("BrenmoorDB"))), QStringLiteral("imported"));
    // Only the database file itself remains, with no leftover side or temporary files beside it.
    const QStringList leftovers = QDir(folder.path()).entryList({QStringLiteral("BrenmoorDB*")}, QDir::Files);
    EXPECT_EQ(leftovers, QStringList{QStringLiteral("BrenmoorDB")});
}

TEST_F(ImportData, DecliningOrChoosingTheOwnFolderChangesNothing)
{
    const QStringList before = programFiles();
    // A symbolic link inside the source that leads back to the program folder.
    const QString link = QDir(source.path()).filePath(QStringLiteral("link-to-program"));
    ASSERT_TRUE(QFile::link(folder.path(), link));

    const struct
    {
        const char* name;
        QString folder;
        bool answer;
        QStringList notices;
    } cases[] = {
        {"cancelled", QString(), true, {}},
        {"own folder",
         folder.path(),
         true,
         {QStringLiteral("Please choose a source folder that is different than the destination folder")}},
        {"own folder in capitals",
         folder.path().toUpper() + QLatin1Char('/'),
         true,
         {QStringLiteral("Please choose a source folder that is different than the destination folder")}},
        {"link to own folder",
         link,
         true,
         {QStringLiteral("Please choose a source folder that is different than the destination folder")}},
        {"answered No", source.path(), false, {}},
    };

    // Each case resets the notices and answers. Nothing may change, the database stays connected,
    // and preferences are never read.
    for (const auto& c : cases) {
        notifier.notices.clear();
        notifier.answers = {c.answer};
        dialog.answer = c.folder;
        EXPECT_FALSE(GM_ImportData()) << c.name;
        EXPECT_EQ(notifier.notices, c.notices) << c.name;
        EXPECT_EQ(programFiles(), before) << c.name;
        EXPECT_TRUE(G_Database->isConnected()) << c.name;
    }
    EXPECT_EQ(prefs.reads, 0);
}

TEST_F(ImportData, SourceWithoutPreferencesOrDatabaseChangesNothing)
{
    const QStringList before = programFiles();

    struct Case
    {
        const char* missing;
        const char* notice;
    };

    // Each required item is renamed aside, then restored at the end of the loop, so the second
    // case still finds the preferences.
    for (const Case& c : {Case{"preferences.xml", "Error, failed to find preferences"},
                          Case{"BrenmoorDB", "Error, failed to find database"}}) {
        QFile::rename(sourcePath(QString::fromLatin1(c.missing)), sourcePath(QStringLiteral("aside")));
        notifier.notices.clear();
        notifier.answers = {true};
        EXPECT_FALSE(GM_ImportData()) << c.missing;
        EXPECT_EQ(notifier.notices, QStringList{QString::fromLatin1(c.notice)});
        EXPECT_EQ(programFiles(), before) << c.missing;
        QFile::rename(sourcePath(QStringLiteral("aside")), sourcePath(QString::fromLatin1(c.missing)));
    }
    EXPECT_TRUE(G_Database->isConnected());
    // The current database still has its own marker.
    EXPECT_EQ(markerOf(folder.filePath(QStringLiteral("BrenmoorDB"))), QStringLiteral("current"));
}

TEST_F(ImportData, MissingItemsAreReportedInOrderAndOptionalOnesKept)
{
    // The four settings files and four folders are removed from the source, and the current
    // reports folder is deleted as well.
    for (const char* name : {"raceparts.xml", "crystals.xml", "theme.xml", "language.xml"}) {
        QFile::remove(sourcePath(QString::fromLatin1(name)));
    }
    for (const char* name : {"club_logo", "reports", "theme", "translations"}) {
        QDir(sourcePath(QString::fromLatin1(name))).removeRecursively();
    }
    QDir(folder.filePath(QStringLiteral("reports"))).removeRecursively();

    EXPECT_TRUE(GM_ImportData());
    // Missing raceparts, crystals, club logo, reports and theme folder each post a notice in this
    // order and the import still succeeds. Missing theme.xml, language.xml and translations post
    // none, and the current ones stay.
    EXPECT_EQ(notifier.notices,
              (QStringList{"Error, failed to find raceparts",
                           "Error, failed to find crystals",
                           "Error, failed to find club logo",
                           "Error, failed to find reports settings",
                           "Error, failed to find theme"}));
    EXPECT_EQ(current(QStringLiteral("theme.xml")), QStringLiteral("current theme.xml"));
    EXPECT_EQ(current(QStringLiteral("language.xml")), QStringLiteral("current language.xml"));
    EXPECT_EQ(current(QStringLiteral("translations/de.xml")), QStringLiteral("current translations/de.xml"));
    EXPECT_EQ(current(QStringLiteral("theme/old/deep.png")), QStringLiteral("current theme/old/deep.png"));
    // With reports missing on both sides, an empty reports folder is left.
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("reports"))).isDir());
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("reports"))).isEmpty());
}

TEST_F(ImportData, ADamagedSourceDatabaseChangesNothing)
{
    // A file that is no database at all, and a real one whose table pages are overwritten: it
    // opens, but fails SQLite's quick check.
    const QString damagedPath = QDir(source.path()).filePath(QStringLiteral("damaged"));
    {
        Database damaged;
        damaged.setDatabaseFile(damagedPath);
        ASSERT_TRUE(damaged.createDatabaseFile());
        damaged.sqlExecute(QStringLiteral("CREATE TABLE racer_table (name VARCHAR);"));
        // 400 rows of long names make the file grow past four 4096-byte pages, which the assertion
        // below checks before pages are overwritten.
        for (int i = 0; i < 400; ++i) {
            damaged.sqlExecute(QStringLiteral("INSERT INTO racer_table VALUES (?);"),
                               {QStringLiteral("racer %1 with a long enough name").arg(i)});
        }
        damaged.commit();
    }
    QFile pages(damagedPath);
    ASSERT_TRUE(pages.open(QIODevice::ReadWrite));
    ASSERT_GT(pages.size(), 4 * 4096);
    // Three pages starting at the third are overwritten with a repeated byte, damaging table pages
    // while the header still opens.
    pages.seek(2 * 4096);
    pages.write(QByteArray(3 * 4096, '\x5a'));
    pages.close();

    const QStringList before = programFiles();

    const struct
    {
        QByteArray content;
        const char* reason;
    } cases[] = {
        {QByteArray("this is not SQLite").repeated(400), "is not a database"},
        {readFile(damagedPath), "the copied database is damaged"},
    };

    // Each damaged copy is written over the source database. The import must post one notice
    // naming the reason and leave the files, the connection and the marker as they were, without
    // reading preferences.
    for (const auto& c : cases) {
        writeFile(sourcePath(QStringLiteral("BrenmoorDB")), c.content);
        notifier.notices.clear();
        notifier.answers = {true};
        EXPECT_FALSE(GM_ImportData());
        ASSERT_EQ(notifier.notices.size(), 1);
        EXPECT_TRUE(notifier.notices[0].startsWith(QStringLiteral("Error, failed to import database")))
            << notifier.notices[0].toStdString();
        EXPECT_TRUE(notifier.notices[0].contains(QLatin1String(c.reason))) << notifier.notices[0].toStdString();
        // Every item of the installation is as it was, its database connected.
        EXPECT_EQ(programFiles(), before);
        EXPECT_TRUE(G_Database->isConnected());
        EXPECT_EQ(prefs.reads, 0);
        const auto rows = G_Database->sqlSelect(QStringLiteral("SELECT v FROM marker;"));
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->field(QStringLiteral("v")).stringValue(), QStringLiteral("current"));
        const QStringList databaseFiles = {"BrenmoorDB", "BrenmoorDB-shm", "BrenmoorDB-wal"};
        // entryList sorts by name, so the expected list is the main file, then -shm, then -wal.
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("BrenmoorDB*")}, QDir::Files), databaseFiles);
    }
}

/// Files may grow to the given size at most while it lives, as on a disk that is nearly full:
/// a write past it fails.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The previous limit is saved so the destructor can restore it exactly.
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // std::signal returns the handler it replaced, which is kept for restoring.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    // Saved limit and SIGXFSZ handler, restored in the destructor.
    rlimit m_previous = {};
    void (*m_signal)(int) = nullptr;
};

TEST_F(ImportData, AFullDiskPutsBackEveryItemAlreadyReplaced)
{
    // The theme comes after the settings files, the club logo and the reports: they are
    // replaced by the time its copy fails.
    writeFile(sourcePath(QStringLiteral("theme/a/big.wav")), QByteArray(3 << 20, '\x7f'));
    const QStringList before = programFiles();
    {
        FileSizeLimit nearlyFull(1 << 20);
        // The limit is lifted when the block ends, before the checks and before the second import.
        EXPECT_FALSE(GM_ImportData());
    }
    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_EQ(notifier.notices[0],
              QStringLiteral("Error, failed to import \"theme\": it could not be copied (is the disk full?). "
                             "The current data is kept."));
    // Items replaced before the failing theme copy are put back, so the snapshot matches.
    EXPECT_EQ(programFiles(), before);
    EXPECT_TRUE(G_Database->isConnected());
    EXPECT_EQ(markerOf(folder.filePath(QStringLiteral("BrenmoorDB"))), QStringLiteral("current"));
    EXPECT_EQ(prefs.reads, 0);

    // With room again the same import goes through.
    notifier.notices.clear();
    notifier.answers = {true};
    EXPECT_TRUE(GM_ImportData());
    // The full 3 MiB file arrives once the limit is gone.
    EXPECT_EQ(readFile(folder.filePath(QStringLiteral("theme/a/big.wav"))).size(), 3 << 20);
    EXPECT_EQ(markerOf(folder.filePath(QStringLiteral("BrenmoorDB"))), QStringLiteral("imported"));
}

TEST_F(ImportData, ChangesStillInTheSourceLogComeAlong)
{
    // The older installation was not closed cleanly: its last change is only in its log.
    QTemporaryDir running;
    const QString runningDb = QDir(running.path()).filePath(QStringLiteral("BrenmoorDB"));
    makeDatabase(runningDb, QStringLiteral("before"));
    // This connection stays open for the rest of the test, and automatic checkpoints are off. The
    // committed update therefore stays only in the -wal file when both files are copied into the
    // source.
    Database open;
    open.setDatabaseFile(runningDb);
    ASSERT_TRUE(open.connect());
    open.sqlExecute(QStringLiteral("PRAGMA journal_mode=WAL;"));
    open.sqlExecute(QStringLiteral("PRAGMA wal_autocheckpoint=0;"));
    open.sqlExecute(QStringLiteral("UPDATE marker SET v='from the log';"));
    open.commit();
    ASSERT_TRUE(QFileInfo(runningDb + QStringLiteral("-wal")).size() > 0);
    QFile::remove(sourcePath(QStringLiteral("BrenmoorDB")));
    ASSERT_TRUE(QFile::copy(runningDb, sourcePath(QStringLiteral("BrenmoorDB"))));
    ASSERT_TRUE(QFile::copy(runningDb + QStringLiteral("-wal"), sourcePath(QStringLiteral("BrenmoorDB-wal"))));

    EXPECT_TRUE(GM_ImportData());
    // The import must carry over the change held only in the copied -wal file.
    EXPECT_EQ(markerOf(folder.filePath(QStringLiteral("BrenmoorDB"))), QStringLiteral("from the log"));
}

/// The race results kept in files beside a database, and folders of set-aside ones, in `folder`:
/// each file with its content, a folder's files under its name.
QStringList keptFilesIn(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QString name = info.fileName();
        if (info.isDir() && name.startsWith(QStringLiteral("BrenmoorDB-replaced-"))) {
            for (const QString& inside : QDir(info.filePath()).entryList(QDir::Files, QDir::Name)) {
                out.append(QStringLiteral("replaced/") + inside);
            }
        } else if (name.startsWith(QStringLiteral("BrenmoorDB-kept-race-"))) {
            out.append(name + QLatin1Char('=') + QString::fromUtf8(readFile(info.filePath())));
        }
    }
    return out;
}

TEST_F(ImportData, KeptRacesComeAlongAndTheReplacedDatabasesOnesAreSetAsideWithIt)
{
    // The older installation kept three races its database could not take, one of them in a
    // file a kill left under its temporary name, and one more whose write was cut short.
    const QList<std::pair<const char*, QByteArray>> theirs = {
        {"BrenmoorDB-kept-race-3.json", "{\"race\": \"theirs 3\"}\n"},
        {"BrenmoorDB-kept-race-3-2.json", "{\"race\": \"theirs 3-2\"}\n"},
        {"BrenmoorDB-kept-race-4.json.part", "{\"race\": \"theirs 4\"}\n"},
        {"BrenmoorDB-kept-race-5.json.part", "{\"race\": \"thei"},
        {"BrenmoorDB-kept-race-notes.txt", "not a race"},
    };
    // Structured binding over each name and content pair.
    for (const auto& [name, content] : theirs) {
        writeFile(sourcePath(QString::fromLatin1(name)), content);
    }
    // This installation's own, of races of the database the import replaces.
    folder.writeFile(QStringLiteral("BrenmoorDB-kept-race-3.json"), "{\"race\": \"mine 3\"}\n");
    folder.writeFile(QStringLiteral("BrenmoorDB-kept-race-9.json.part"), "{\"race\": \"mine 9\"}\n");
    // And one its folder had no room for, in the user's folder of that database, under a name
    // one beside it has too.
    const QString userFolder = GM_KeptRacesUserFolders(folder.filePath(QStringLiteral("BrenmoorDB"))).constFirst();
    ASSERT_TRUE(QDir().mkpath(userFolder));
    writeFile(QDir(userFolder).filePath(QStringLiteral("BrenmoorDB-kept-race-3.json")), "{\"race\": \"mine 3 too\"}\n");
    const QStringList sourceBefore = keptFilesIn(source.path());

    EXPECT_TRUE(GM_ImportData());

    // The source's whole files 3, 3-2 and 4 come along, but not the cut-short 5 or the notes file.
    // The current database and its own kept races are moved into one replaced folder.
    EXPECT_EQ(keptFilesIn(folder.path()),
              (QStringList{"BrenmoorDB-kept-race-3-2.json={\"race\": \"theirs 3-2\"}\n",
                           "BrenmoorDB-kept-race-3.json={\"race\": \"theirs 3\"}\n",
                           "BrenmoorDB-kept-race-4.json.part={\"race\": \"theirs 4\"}\n",
                           "replaced/BrenmoorDB",
                           "replaced/BrenmoorDB-kept-race-3.json",
                           "replaced/BrenmoorDB-kept-race-9.json.part"}));
    EXPECT_EQ(markerOf(folder.filePath(QStringLiteral("BrenmoorDB"))), QStringLiteral("imported"));
    const QStringList replaced =
        QDir(folder.path()).entryList({QStringLiteral("BrenmoorDB-replaced-*")}, QDir::Dirs, QDir::Name);
    ASSERT_EQ(replaced.size(), 1);
    const QDir aside(folder.filePath(replaced[0]));
    EXPECT_EQ(markerOf(aside.filePath(QStringLiteral("BrenmoorDB"))), QStringLiteral("current"));
    EXPECT_EQ(readFile(aside.filePath(QStringLiteral("BrenmoorDB-kept-race-3.json"))), "{\"race\": \"mine 3\"}\n");
    EXPECT_EQ(readFile(aside.filePath(QStringLiteral("BrenmoorDB-kept-race-9.json.part"))), "{\"race\": \"mine 9\"}\n");
    // The user folder's file lands in a subfolder named for it inside the set-aside folder.
    EXPECT_EQ(readFile(aside.filePath(QStringLiteral("from the user's folder/BrenmoorDB-kept-race-3.json"))),
              "{\"race\": \"mine 3 too\"}\n");
    EXPECT_EQ(QDir(userFolder).entryList(QDir::Files), QStringList()) << "the imported database would store it";

    // One message names what was set aside and where, and what was not brought along.
    ASSERT_EQ(notifier.notices.size(), 1);
    const QString& told = notifier.notices[0];
    // The single notice quotes, in native separators, each moved file, the set-aside folder and
    // the source file left behind. It does not name 3-2, which came along.
    for (const QString& named : {folder.filePath(QStringLiteral("BrenmoorDB-kept-race-3.json")),
                                 folder.filePath(QStringLiteral("BrenmoorDB-kept-race-9.json.part")),
                                 QDir(userFolder).filePath(QStringLiteral("BrenmoorDB-kept-race-3.json")),
                                 aside.path(),
                                 sourcePath(QStringLiteral("BrenmoorDB-kept-race-5.json.part"))}) {
        EXPECT_TRUE(told.contains(QLatin1Char('"') + QDir::toNativeSeparators(named) + QLatin1Char('"')))
            << named.toStdString() << " in: " << told.toStdString();
    }
    EXPECT_TRUE(told.contains(QLatin1String("together with the replaced database"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QLatin1String("kept-race-3-2"))) << told.toStdString();
    // The source's kept files are copied, not moved.
    EXPECT_EQ(keptFilesIn(source.path()), sourceBefore);
}

// The imported database is a copy of the source's: it gets a user's folder of its own, and so
// never reads the races the source's database kept there; those of the replaced database, in
// the folder of its path and those it ran in the folder of its key, are set aside with it. The
// folder of its key is read by every copy of it: a race another copy ran (a backup made before
// it, whose number this one gave a race of its own too) stays there for that copy, and so does a
// file whose race cannot be told.
TEST_F(ImportData, TheImportedDatabaseGetsAUsersFolderOfItsOwn)
{
    const QString current = folder.filePath(QStringLiteral("BrenmoorDB"));
    const QString sourceDatabase = sourcePath(QStringLiteral("BrenmoorDB"));
    // Both databases get a key before the user folders are looked up.
    for (const QString& path : {current, sourceDatabase}) {
        Database db;
        db.setDatabaseFile(path);
        ASSERT_TRUE(db.connect());
        ASSERT_TRUE(GM_EnsureKeptRacesKey(db));
    }
    // The current database holds races 5 and 8, which the holder below checks kept files against.
    database.db().sqlExecute(QStringLiteral(
        "CREATE TABLE race_table (event_id INTEGER PRIMARY KEY, event_name VARCHAR, date_added DATETIME);"
        "INSERT INTO race_table VALUES (5, 'Heat 1', '2026-12-01 19:00:00'), (8, 'Heat 2', '2026-12-01 20:00:00');"));
    database.db().commit();
    // Stands for the race room's reader: "<number>|<start>", anything else cannot be read back.
    GM_SetKeptRaceHolder([](Database& db, const QString& file) -> std::optional<bool> {
        const QList<QByteArray> race = readFile(file).split('|');
        if (race.size() != 2) {
            return std::nullopt;
        }
        return GM_HoldsRace(db, race[0].toLongLong(), QString::fromUtf8(race[1]));
    });
    const QStringList sourceFolders = GM_KeptRacesUserFolders(sourceDatabase);
    const QStringList currentFolders = GM_KeptRacesUserFolders(current);
    // Files in the first folder are set aside only when the holder confirms the race, while
    // everything in the second is set aside.
    ASSERT_EQ(currentFolders.size(), 2);
    const QDir shared(currentFolders[0]);
    const QString theirs = QDir(sourceFolders[0]).filePath(QStringLiteral("BrenmoorDB-kept-race-4.json"));
    // Races the current database does not hold as written: another start for race 5, race 7 that
    // is absent, race 8 with its start written differently, and race 9 with no start.
    const QStringList others{"BrenmoorDB-kept-race-5-2.json=5|2026-11-30 18:00:00",
                             "BrenmoorDB-kept-race-7.json=7|2026-12-01 21:00:00",
                             "BrenmoorDB-kept-race-8.json.part=8|2026-11-30 18:00",
                             "BrenmoorDB-kept-race-9.json=9|"};
    QList<std::pair<QString, QByteArray>> files{
        {theirs, "theirs 4"},
        {shared.filePath("BrenmoorDB-kept-race-5.json"), "5|2026-12-01 19:00:00"},
        {shared.filePath("BrenmoorDB-kept-race-8.json"), "8|2026-12-01 20:00:00"},
        {shared.filePath("BrenmoorDB-kept-race-10.json"), "cut"},
        {QDir(currentFolders[1]).filePath("BrenmoorDB-kept-race-6.json"), "mine 6"}};
    for (const QString& other : others) {
        files.append({shared.filePath(other.section('=', 0, 0)), other.section('=', 1).toUtf8()});
    }
    for (const auto& [file, content] : std::as_const(files)) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        writeFile(file, content);
    }

    EXPECT_TRUE(GM_ImportData());
    // The holder is global, so it is cleared at once to keep later tests unaffected.
    GM_SetKeptRaceHolder(nullptr);

    const QStringList replaced =
        QDir(folder.path()).entryList({QStringLiteral("BrenmoorDB-replaced-*")}, QDir::Dirs, QDir::Name);
    ASSERT_EQ(replaced.size(), 1);
    const QDir aside(folder.filePath(replaced[0]));
    // Only the confirmed races 5 and 8 leave the first folder, under "from the user's folder". The
    // second folder's file goes under "from the user's folder 2".
    EXPECT_EQ(keptFilesIn(aside.filePath(QStringLiteral("from the user's folder"))),
              (QStringList{"BrenmoorDB-kept-race-5.json=5|2026-12-01 19:00:00",
                           "BrenmoorDB-kept-race-8.json=8|2026-12-01 20:00:00"}));
    EXPECT_EQ(readFile(aside.filePath(QStringLiteral("from the user's folder 2/BrenmoorDB-kept-race-6.json"))),
              "mine 6");
    QStringList left = keptFilesIn(shared.path());
    QStringList expected = QStringList(others) << "BrenmoorDB-kept-race-10.json=cut";
    left.sort();
    expected.sort();
    // Both lists are sorted so only the set of files is compared. "cut" could not be read, so it
    // stays with the others.
    EXPECT_EQ(left, expected) << "another copy's races stay where that copy reads them";
    ASSERT_EQ(notifier.notices.size(), 1);
    for (const QString& other : others) {
        EXPECT_FALSE(notifier.notices[0].contains(other.section('=', 0, 0))) << notifier.notices[0].toStdString();
    }
    Database imported;
    imported.setDatabaseFile(current);
    ASSERT_TRUE(imported.connect());
    ASSERT_TRUE(GM_EnsureKeptRacesKey(imported));
    const QStringList importedFolders = GM_KeptRacesUserFolders(current);
    // The imported database's first folder differs from both the source's and the replaced
    // database's.
    EXPECT_NE(importedFolders.constFirst(), sourceFolders.constFirst());
    EXPECT_NE(importedFolders.constFirst(), currentFolders.constFirst());
    EXPECT_EQ(readFile(theirs), "theirs 4") << "the source's own stays where it is";
}

// Races kept in the folder of a database the current one replaced at its path (a damaged one)
// belong to the replaced data as well: they are set aside with it, and the imported database
// reads none of those folders.
TEST_F(ImportData, TheFoldersOfTheDatabasesTheCurrentOneReplacedAreSetAsideWithIt)
{
    const QString current = folder.filePath(QStringLiteral("BrenmoorDB"));
    QString earlierFolder;
    {
        Database db;
        db.setDatabaseFile(current);
        ASSERT_TRUE(db.connect());
        ASSERT_TRUE(GM_EnsureKeptRacesKey(db));
        earlierFolder = GM_KeptRacesUserFolders(current).constFirst();
        // The database at the path now has another key, as a new one in place of a damaged one.
        db.sqlExecute(QStringLiteral("DELETE FROM kept_races_folder_table;"));
        db.commit();
        ASSERT_TRUE(GM_EnsureKeptRacesKey(db));
    }
    const QStringList currentFolders = GM_KeptRacesUserFolders(current);
    ASSERT_EQ(currentFolders.size(), 3);
    ASSERT_EQ(currentFolders[1], earlierFolder);
    ASSERT_TRUE(QDir().mkpath(earlierFolder));
    writeFile(QDir(earlierFolder).filePath(QStringLiteral("BrenmoorDB-kept-race-7.json")), "earlier 7");

    EXPECT_TRUE(GM_ImportData());

    const QStringList replaced =
        QDir(folder.path()).entryList({QStringLiteral("BrenmoorDB-replaced-*")}, QDir::Dirs, QDir::Name);
    ASSERT_EQ(replaced.size(), 1);
    // The earlier key's folder is set aside as the second user folder.
    EXPECT_EQ(readFile(QDir(folder.filePath(replaced[0]))
                           .filePath(QStringLiteral("from the user's folder 2/BrenmoorDB-kept-race-7.json"))),
              "earlier 7");
    Database imported;
    imported.setDatabaseFile(current);
    ASSERT_TRUE(imported.connect());
    ASSERT_TRUE(GM_EnsureKeptRacesKey(imported));
    const QStringList importedFolders = GM_KeptRacesUserFolders(current);
    // The imported database reads two folders, neither of them the first two of the replaced one.
    ASSERT_EQ(importedFolders.size(), 2) << importedFolders.join(' ').toStdString();
    for (const QString& replacedFolder : currentFolders.first(2)) {
        EXPECT_FALSE(importedFolders.contains(replacedFolder)) << replacedFolder.toStdString();
    }
}

TEST_F(ImportData, AKeptRaceThatCannotBeCopiedPutsEverythingBack)
{
    // The 3 MiB race 3 cannot be written under the 1 MiB limit, but the small race 1 can.
    writeFile(sourcePath(QStringLiteral("BrenmoorDB-kept-race-3.json")), QByteArray(3 << 20, ' ') + "{}");
    writeFile(sourcePath(QStringLiteral("BrenmoorDB-kept-race-1.json")), "{}");
    folder.writeFile(QStringLiteral("BrenmoorDB-kept-race-9.json"), "{\"race\": \"mine 9\"}\n");
    const QStringList before = programFiles();
    const QStringList keptBefore = keptFilesIn(folder.path());
    {
        FileSizeLimit nearlyFull(1 << 20);
        EXPECT_FALSE(GM_ImportData());
    }
    // The notice names the file that failed.
    EXPECT_EQ(notifier.notices,
              QStringList{"Error, failed to import \"BrenmoorDB-kept-race-3.json\": it could not be copied (is the "
                          "disk full?). The current data is kept."});
    EXPECT_EQ(programFiles(), before);
    EXPECT_EQ(keptFilesIn(folder.path()), keptBefore);
    // No partly copied "*.import-new" entries are left in the program folder.
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*.import-new")}, QDir::AllEntries).isEmpty());
    EXPECT_TRUE(G_Database->isConnected());
    EXPECT_EQ(markerOf(folder.filePath(QStringLiteral("BrenmoorDB"))), QStringLiteral("current"));
}

// Links inside the tree are removed, but the folder and file they lead to are kept.
TEST(DeleteFolder, DeletesTheTreeAndLinksButNotTheirTargets)
{
    QTemporaryDir dir;
    const QString tree = QDir(dir.path()).filePath(QStringLiteral("tree"));
    const QString outside = QDir(dir.path()).filePath(QStringLiteral("outside"));
    writeFile(QDir(tree).filePath(QStringLiteral("a/b/c/file.txt")), "x");
    writeFile(QDir(tree).filePath(QStringLiteral("a/.hidden")), "x");
    writeFile(QDir(tree).filePath(QStringLiteral("top.txt")), "x");
    QDir().mkpath(QDir(tree).filePath(QStringLiteral("empty")));
    writeFile(QDir(outside).filePath(QStringLiteral("keep.txt")), "keep");
    ASSERT_TRUE(QFile::link(outside, QDir(tree).filePath(QStringLiteral("a/linkToFolder"))));
    ASSERT_TRUE(QFile::link(QDir(outside).filePath(QStringLiteral("keep.txt")),
                            QDir(tree).filePath(QStringLiteral("linkToFile"))));

    EXPECT_TRUE(GM_DeleteFolder(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(readFile(QDir(outside).filePath(QStringLiteral("keep.txt"))), QByteArray("keep"));

    // A tree that no longer exists, and an empty path, both count as deleted.
    EXPECT_TRUE(GM_DeleteFolder(tree));
    EXPECT_TRUE(GM_DeleteFolder(QString()));
}

TEST(DeleteFolder, StopsAtAnItemThatCannotBeDeleted)
{
    QTemporaryDir dir;
    const QString tree = QDir(dir.path()).filePath(QStringLiteral("tree"));
    const QString stuck = QDir(tree).filePath(QStringLiteral("sub/stuck.txt"));
    writeFile(stuck, "x");
    writeFile(QDir(tree).filePath(QStringLiteral("sub/other.txt")), "x");

    // An item not even the superuser may delete: an immutable file, or a write-protected folder.
    const bool root = geteuid() == 0;
    if (root) {
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), stuck}) != 0) {
            GTEST_SKIP() << "chattr +i is not available here";
        }
    } else {
        QFile::setPermissions(QDir(tree).filePath(QStringLiteral("sub")),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // The result is kept, and the protections are undone before checking it, so the temporary
    // folder can be cleaned up.
    const bool deleted = GM_DeleteFolder(tree); // returns instead of looping for ever
    if (root) {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), stuck});
    } else {
        QFile::setPermissions(QDir(tree).filePath(QStringLiteral("sub")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(QFileInfo::exists(stuck));
}

TEST(CopyFileorFolder, CopiesToFullDepthAndDoesNotFollowLinksInCircles)
{
    QTemporaryDir src;
    QTemporaryDir dst;
    const QString theme = QDir(src.path()).filePath(QStringLiteral("theme"));
    writeFile(QDir(theme).filePath(QStringLiteral("a/b/c/d.wav")), "deep");
    writeFile(QDir(theme).filePath(QStringLiteral("top.png")), "top");
    writeFile(QDir(src.path()).filePath(QStringLiteral("shared/s.png")), "shared");
    ASSERT_TRUE(QFile::link(theme, QDir(theme).filePath(QStringLiteral("a/backToTheme"))));
    ASSERT_TRUE(QFile::link(QDir(theme).filePath(QStringLiteral("top.png")),
                            QDir(theme).filePath(QStringLiteral("alias.png"))));
    ASSERT_TRUE(QFile::link(QDir(src.path()).filePath(QStringLiteral("shared")),
                            QDir(theme).filePath(QStringLiteral("sharedLink"))));

    // The whole theme folder is copied into the destination folder under its own name, down to the
    // deepest file.
    EXPECT_TRUE(GM_CopyFileorFolder(theme, dst.path()));
    const QDir copy(QDir(dst.path()).filePath(QStringLiteral("theme")));
    EXPECT_EQ(readFile(copy.filePath(QStringLiteral("a/b/c/d.wav"))), QByteArray("deep"));
    // Links are copied as what they point to.
    EXPECT_EQ(readFile(copy.filePath(QStringLiteral("alias.png"))), QByteArray("top"));
    EXPECT_FALSE(QFileInfo(copy.filePath(QStringLiteral("alias.png"))).isSymLink());
    // A link to a folder outside the tree is copied as that folder's contents.
    EXPECT_EQ(readFile(copy.filePath(QStringLiteral("sharedLink/s.png"))), QByteArray("shared"));
    // A link back to a folder being copied is not followed.
    EXPECT_FALSE(QFileInfo::exists(copy.filePath(QStringLiteral("a/backToTheme"))));

    // A single file.
    EXPECT_TRUE(GM_CopyFileorFolder(QDir(theme).filePath(QStringLiteral("top.png")), dst.path()));
    EXPECT_EQ(readFile(QDir(dst.path()).filePath(QStringLiteral("top.png"))), QByteArray("top"));
}
