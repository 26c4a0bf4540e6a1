#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PtyPair.h"
#include "QtPrinters.h"
#include "TestSupport.h"
#include "app/QtFileDialogs.h"

namespace {

/// The POSIX locks this process holds on a file, as /proc/locks lists them.
int locksHeldOn(const QString& path)
{
    struct stat info
    {
    };

    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return -1;
    }
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    const QByteArray inode = ':' + QByteArray::number(qulonglong(info.st_ino));
    int held = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 1073741826 1073741826"
        if (fields.size() >= 6 && fields[1] == "POSIX" && fields[4] == pid && fields[5].endsWith(inode)) {
            ++held;
        }
    }
    return held;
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
    const int held = locksHeldOn(file);
    ASSERT_GT(held, 0) << "SQLite holds a lock on the database file while it is open in WAL mode";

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
    FileDialogs* previous = GM_FileDialogs();
    GM_SetFileDialogs(&dialogs);
    for (const auto& [name, open] : cases) {
        browseThenCancel(folder.path());
        EXPECT_EQ(open(), QString()) << name.toStdString();
        EXPECT_EQ(locksHeldOn(file), held) << name.toStdString();
        if (haveClient) {
            ASSERT_TRUE(anotherClientComesAndGoes());
            EXPECT_TRUE(QFile::exists(file + QStringLiteral("-wal"))) << name.toStdString();
        }
    }
    GM_SetFileDialogs(previous);
    EXPECT_TRUE(QFileInfo(folder.filePath("car_images")).isDir()) << "the picture folder is made when missing";
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO racer_table VALUES ('Ben');", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}
