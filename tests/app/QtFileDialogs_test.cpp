#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QTimer>
#include <functional>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PtyPair.h"
#include "QtPrinters.h"
#include "TestSupport.h"
#include "app/QtFileDialogs.h"

namespace {

/// Whether this process holds a POSIX lock on `path`, asked as another process would ask it.
/// /proc/locks is no measure here: it is read a page at a time, so while the other tests lock
/// their own files it can show one lock twice or not at all.
bool lockHeldOn(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const pid_t self = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(name.constData(), O_RDONLY);

        struct flock probe
        {
        };

        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        const bool held =
            fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid == self;
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Once the dialog is up: goes to `folder` as a user would, lets the list fill in and draw every
/// row with its icon and kind, and cancels.
void browseThenCancel(const QString& folder)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, folder] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        poll->stop();
        auto* files = dialog->findChild<QFileSystemModel*>();
        dialog->setDirectory(folder);
        PtyPair::waitFor([&] { return files && files->rowCount(files->index(folder)) > 0; }, 5000);
        PtyPair::spin(300);
        if (files) {
            const QModelIndex root = files->index(folder);
            for (int row = 0; row < files->rowCount(root); ++row) {
                files->data(files->index(row, 0, root), Qt::DecorationRole);
                files->data(files->index(row, 2, root), Qt::DisplayRole);
            }
        }
        dialog->grab();
        dialog->reject();
        poll->deleteLater();
    });
    poll->start(20);
}

} // namespace

TEST(QtFileDialogs, BrowsingTheProgramFolderLeavesTheDatabaseLocksAlone)
{
    TempProgramFolder folder;
    const QString file = folder.filePath(QStringLiteral("BrenmoorDB"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; CREATE TABLE racer_table (name TEXT); "
                           "INSERT INTO racer_table VALUES ('Ann');",
                           nullptr,
                           nullptr,
                           nullptr),
              SQLITE_OK);
    ASSERT_TRUE(lockHeldOn(file)) << "SQLite holds a lock on the database file while it is open in WAL mode";

    // Another SQLite client that closes deletes the log only when it is the file's last user.
    const auto anotherClientComesAndGoes = [&] {
        QProcess client;
        client.start(QStringLiteral("sqlite3"), {file, QStringLiteral("SELECT count(*) FROM racer_table;")});
        return client.waitForFinished(10000) && client.exitCode() == 0;
    };
    const bool haveClient = anotherClientComesAndGoes();
    if (haveClient) {
        ASSERT_TRUE(QFile::exists(file + QStringLiteral("-wal")));
    }

    QtFileDialogs dialogs;
    const std::pair<QString, std::function<QString()>> cases[] = {
        {"picture dialog",
         [&] { return GM_OpenPicture(QStringLiteral("Select an image file"), folder.filePath("car_images")); }},
        {"open dialog", [&] { return dialogs.openFile(QStringLiteral("Open"), folder.path()); }},
        {"save dialog", [&] { return dialogs.saveFile(QStringLiteral("Save"), folder.path(), "report.xml"); }},
        {"folder dialog", [&] { return dialogs.chooseFolder(QStringLiteral("Folder")); }},
    };

    // Put back on every way out, a failed assertion's too: `dialogs` ends with this test.
    struct Restore
    {
        FileDialogs* previous;

        ~Restore()
        {
            GM_SetFileDialogs(previous);
        }
    } const restore{GM_FileDialogs()};

    GM_SetFileDialogs(&dialogs);
    for (const auto& [name, open] : cases) {
        browseThenCancel(folder.path());
        EXPECT_EQ(open(), QString()) << name.toStdString();
        EXPECT_TRUE(lockHeldOn(file)) << name.toStdString();
        if (haveClient) {
            ASSERT_TRUE(anotherClientComesAndGoes());
            EXPECT_TRUE(QFile::exists(file + QStringLiteral("-wal"))) << name.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(folder.filePath("car_images")).isDir()) << "the picture folder is made when missing";
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO racer_table VALUES ('Ben');", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}
