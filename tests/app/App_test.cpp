/*
 * Tests the program's guarded event delivery and its single-instance guard. The first test calls
 * App::deliverGuarded directly with handlers that return, throw a std::exception or throw
 * something else. The TwoProcesses fixture runs the built program offscreen, each copy from its
 * own temporary folder. All copies share one private runtime folder that holds the lock file, and
 * the tests poll that file to see which process holds the guard.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <stdexcept>

#include <gtest/gtest.h>
#include <unistd.h>

#include "QtPrinters.h"
#include "app/App.h"

namespace {

TEST(AppNotify, ExceptionFromAHandlerBecomesAReportAndDeliveryGoesOn)
{
    QStringList reported;
    const auto report = [&](const QString& what) { reported.append(what); };

    EXPECT_TRUE(App::deliverGuarded([] { return true; }, report));
    EXPECT_FALSE(App::deliverGuarded([]() -> bool { throw std::runtime_error("Divide By Zero"); }, report));
    EXPECT_FALSE(App::deliverGuarded([]() -> bool { throw 42; }, report));
    // A thrown std::exception is reported by its what() text and any other thrown value by an
    // empty text. Either way deliverGuarded returns false, and the next call still runs.
    EXPECT_EQ(reported, QStringList({"Divide By Zero", ""}));
}

/// The built program, placed in a folder of its own so that its files lie beside it there.
QString placeProgram(const QString& folder)
{
    const QString source = QStringLiteral(BRENMOOR_PROGRAM);
    const QString target = QDir(folder).filePath("brenmoor-racing");
    // A hard link puts the program in the folder without copying it; where linking fails, the file
    // is copied instead.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::copy(source, target);
    }
    return target;
}

/// The process id written in the guard's lock file, 0 while there is none.
qint64 lockHolder(const QString& lockFile)
{
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The first line holds the id; text that is no number reads as 0, the same as a missing file.
    return file.readLine().trimmed().toLongLong();
}

bool waitFor(const std::function<bool()>& condition, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        // Polls every 20 ms and gives up with false once the condition still fails after ms
        // milliseconds.
        QThread::msleep(20);
    }
    return true;
}

class TwoProcesses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The runtime folder is made owner-only, as the XDG base directory rules require of a
        // runtime folder.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Pointing XDG_RUNTIME_DIR at the temporary folder gives each test its own lock file,
        // apart from any copy of the program already running.
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        environment = env;
    }

    void start(QProcess& process, const QString& folder)
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(placeProgram(folder), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    void TearDown() override
    {
        // second lives only inside its test, so only first and third can still be running here;
        // each is killed so that no program outlives the test.
        for (QProcess* p : {&first, &third}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    QString lockFile() const
    {
        return runtime.filePath("Brenmoor Racing.lock");
    }

    QTemporaryDir runtime;
    QTemporaryDir folderA;
    QTemporaryDir folderB;
    QProcessEnvironment environment;
    QProcess first;
    QProcess third;
};

TEST_F(TwoProcesses, SecondEndsAtOnceAndACrashFreesTheGuard)
{
    start(first, folderA.path());
    // The first program holds the guard once its id is written in the lock file; on a timeout, its
    // output is shown.
    ASSERT_TRUE(waitFor([&] { return lockHolder(lockFile()) == first.processId(); })) << first.readAll().toStdString();

    // A second program, in a folder of its own, ends with status 0 without making a database.
    QProcess second;
    start(second, folderB.path());
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(folderB.path()).filePath("BrenmoorDB")));
    EXPECT_EQ(first.state(), QProcess::Running) << "the first one goes on";

    // The first one dies without cleaning up; the next start takes the guard over.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    // The third starts in folderB, where the second made no database, so a database appearing
    // there shows the third got past the guard.
    start(third, folderB.path());
    ASSERT_TRUE(waitFor([&] { return lockHolder(lockFile()) == third.processId(); })) << third.readAll().toStdString();
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(QDir(folderB.path()).filePath("BrenmoorDB")); }));
    EXPECT_EQ(third.state(), QProcess::Running);
}

} // namespace
