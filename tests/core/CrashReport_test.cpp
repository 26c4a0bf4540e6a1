/*
 * Tests crash reporting. GM_ReportCrash shows a notice, writes dump.txt beside the program and
 * posts a form to the web service. GM_HandleUnhandledException names the exception being handled
 * and the stack where it was thrown, and installed signal handlers write the dump before a fatal
 * signal ends the process. The CrashReport fixture points the web service at a loopback TLS
 * server, fixes the application version and installs fake preferences, then restores the earlier
 * host and version and clears the preferences when it is destroyed. Smaller tests cover the build
 * stage, the macOS version text and form encoding.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "LoopbackHttpServer.h"
#include "QtPrinters.h"
#include "TestSupport.h"
#include "core/CrashReport.h"
#include "core/PreferencesAccess.h"
#include "core/WebService.h"

// Functions that fail on purpose. They have names of their own in the program's symbol table
// (not inlined, not file-local), as the functions of the program do, so that a report can
// name them.
namespace crashtest {

// Throws only when lap is positive. The test passes 3, so the throw happens inside this function's
// own frame.
[[gnu::noinline]] void throwFromDeepInTheEngine(int lap)
{
    if (lap > 0) {
        throw std::out_of_range("slot 51");
    }
}

[[gnu::noinline]] int readPastTheEnd(const std::vector<int>& laps)
{
    // at() with the size as its index is always out of range, so std::out_of_range is thrown from
    // inside the C++ library that this function calls.
    return laps.at(laps.size());
}

[[gnu::noinline]] void writeThroughNull()
{
    // Both the pointer and its target are volatile, so the null pointer is read at run time and
    // the store through it is really made.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

[[gnu::noinline]] void divideByZero()
{
    // The test expects SIGFPE from this division. Volatile operands keep it a division done at run
    // time.
    volatile int laps = 7;
    volatile int zero = 0;
    volatile int perLap = laps / zero;
    (void)perLap;
}

[[gnu::noinline]] void runIllegalInstruction()
{
    // The test expects SIGILL from this trap.
    __builtin_trap();
}

[[gnu::noinline]] void abortOnPurpose()
{
    std::abort();
}

[[gnu::noinline]] void touchPastTheEndOfAMappedFile()
{
    QTemporaryFile file;
    // If no temporary file can be made, the function returns without a signal and the SIGBUS case
    // fails its death test.
    if (!file.open()) {
        return;
    }
    // A page mapped over a file without bytes: touching it is a bus error.
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, int(file.handle()), 0);
    if (page != MAP_FAILED) {
        static_cast<volatile char*>(page)[0] = 1;
    }
}

} // namespace crashtest

namespace {

// Always available. The club name holds '&', '+', '=', '%' and spaces, so the posted form must
// encode it to arrive unchanged.
class FakePreferences final : public PreferencesAccess
{
public:
    bool available() const override
    {
        return true;
    }

    QString clubName() override
    {
        return club;
    }

    QString hardwareType() const override
    {
        return hardware;
    }

    // Does nothing: the tests set the fields directly.
    void readPreferences() override {}

    QString club = QStringLiteral("Hill & Dale + Friends = 100% fun");
    QString hardware = QStringLiteral("LapZ");
};

class CrashReport : public ::testing::Test
{
protected:
    // Saves the host and version the process had, then sends reports to the loopback server with
    // version {3, 12, 45, 2}. The first test expects that version as the dump line "Beta Version
    // 3.45" and as the form fields version "312" and stage "2".
    CrashReport()
        : m_previousHost(GM_WebServiceHost())
        , m_previousVersion(GM_ApplicationVersion())
    {
        GM_SetWebServiceHost(server.hostAndPort());
        GM_SetApplicationVersion({3, 12, 45, 2});
        GM_SetPreferencesAccess(&prefs);
    }

    // Undoes the constructor's three settings, so later tests see the process's own host and
    // version and no preferences.
    ~CrashReport() override
    {
        GM_SetPreferencesAccess(nullptr);
        GM_SetWebServiceHost(m_previousHost);
        GM_SetApplicationVersion(m_previousVersion);
    }

    // The dump is split at each newline, so its final newline leaves an empty last entry. A
    // missing or unreadable dump gives an empty list.
    QStringList dumpLines() const
    {
        QFile file(folder.filePath(QStringLiteral("dump.txt")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }

    TempProgramFolder folder;
    RecordingNotifier notifier;
    // The constructor installs this server's host and port, so every post a test makes lands here.
    LoopbackHttpServer server{LoopbackHttpServer::Transport::Tls};
    FakePreferences prefs;

private:
    QString m_previousHost;
    ApplicationVersion m_previousVersion;
};

// A report time is a four-digit year, month and day, then hours, minutes and seconds, separated by
// a space.
const QRegularExpression kReportTime(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));

} // namespace

TEST_F(CrashReport, ShowsWritesAndPostsTheReport)
{
    // The frames are given as raw symbol text. The expected notice shows the first one rewritten
    // as a readable signature and the last one, main, left out.
    const CrashError error{QStringLiteral("std::runtime_error"),
                           QString(),
                           {QStringLiteral("Preferences.readS%s%o<Preferences>s"),
                            QStringLiteral("raceObject::AddLap(int, double)"),
                            QStringLiteral("main")}};
    EXPECT_TRUE(GM_ReportCrash(error));

    const QString stack =
        QStringLiteral("Function Preferences.readS( string ) as string\nraceObject::AddLap(int, double)");
    // The notice is "Error: " followed by the type and message run together, a newline, the stack,
    // a blank line and the request to restart.
    EXPECT_EQ(notifier.notices,
              QStringList{QStringLiteral("Error: std::runtime_error\n") + stack +
                          QStringLiteral("\n\nPlease restart the application")});

    const QStringList lines = dumpLines();
    // Ten lines: version heading, club, lap counter, time, type, message, two stack lines, OS
    // text, and the empty piece after the final newline.
    ASSERT_EQ(lines.size(), 10) << lines.join(QLatin1Char('|')).toStdString();
    // Stage 2 adds "Beta", and of the four version numbers only the first and third (3 and 45)
    // appear.
    EXPECT_EQ(lines[0], QStringLiteral("Beta Version 3.45"));
    EXPECT_EQ(lines[1], prefs.club);
    EXPECT_EQ(lines[2], QStringLiteral("LapZ"));
    EXPECT_TRUE(kReportTime.match(lines[3]).hasMatch()) << lines[3].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("std::runtime_error"));
    EXPECT_EQ(lines[5], QString());
    EXPECT_EQ(lines.mid(6, 2).join(QLatin1Char('\n')), stack);
    EXPECT_EQ(lines[8], GM_GetOSVersion());
    EXPECT_EQ(lines[9], QString());

    ASSERT_TRUE(server.waitForRequests(1));
    const LoopbackHttpServer::Request& post = server.requests[0];
    EXPECT_EQ(post.method, QByteArray("POST"));
    EXPECT_EQ(post.path, QStringLiteral("/bmrclients/crashes/"));
    EXPECT_EQ(post.contentType, QByteArray("application/x-www-form-urlencoded"));
    // Fields in the order they are posted. version joins the first two numbers (3 and 12 give
    // "312"), and errortime repeats the dump's time line.
    const QList<QPair<QString, QString>> expected = {
        {"version", "312"},
        {"clubname", prefs.club},
        {"lapcounter", "LapZ"},
        {"errortime", lines[3]},
        {"errortype", "std::runtime_error"},
        {"errormessage", ""},
        {"errorstack", stack},
        {"os", GM_GetOSVersion()},
        {"stage", "2"},
        {"language", "English (Default)"},
        {"_formname", "crashes/create"},
    };
    EXPECT_EQ(post.formFields(), expected);
}

TEST_F(CrashReport, BeforeThePreferencesExistTheReportLacksClubAndLapCounter)
{
    // With no preferences and stage 3, the heading loses "Beta" and the dump loses its club and
    // lap-counter lines: 7 lines instead of 10.
    GM_SetPreferencesAccess(nullptr);
    GM_SetApplicationVersion({3, 12, 45, 3});
    GM_ReportCrash({QStringLiteral("std::logic_error"), QStringLiteral("early"), {}});

    EXPECT_EQ(notifier.notices,
              QStringList{QStringLiteral("Error: std::logic_errorearly\n\n\nPlease restart the application")});
    const QStringList lines = dumpLines();
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("Version 3.45"));
    EXPECT_TRUE(kReportTime.match(lines[1]).hasMatch());
    EXPECT_EQ(lines.mid(2), (QStringList{"std::logic_error", "early", "", GM_GetOSVersion(), ""}));

    ASSERT_TRUE(server.waitForRequests(1));
    // Checked for null rather than empty: unlike the empty errormessage of the first test, these
    // fields are not given at all.
    EXPECT_TRUE(server.requests[0].formField(QStringLiteral("clubname")).isNull());
    EXPECT_TRUE(server.requests[0].formField(QStringLiteral("lapcounter")).isNull());
    EXPECT_EQ(server.requests[0].formField(QStringLiteral("stage")), QStringLiteral("3"));
}

TEST_F(CrashReport, AnUnwritableDumpStillPostsAndReturns)
{
    // A folder in the dump's place cannot be opened as a file, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("dump.txt"))));
    EXPECT_TRUE(GM_ReportCrash({QStringLiteral("std::bad_alloc"), QString(), {}}));
    EXPECT_EQ(notifier.notices.size(), 1);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests[0].formField(QStringLiteral("errortype")), QStringLiteral("std::bad_alloc"));
}

TEST_F(CrashReport, TheDumpHoldsOnlyTheLatestReport)
{
    // Each report rewrites dump.txt instead of appending to it, and each report makes its own
    // post.
    GM_ReportCrash({QStringLiteral("FirstError"), QStringLiteral("one"), {}});
    GM_ReportCrash({QStringLiteral("SecondError"), QStringLiteral("two"), {}});
    const QStringList lines = dumpLines();
    EXPECT_FALSE(lines.contains(QStringLiteral("FirstError")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SecondError")));
    EXPECT_TRUE(server.waitForRequests(2));
}

TEST_F(CrashReport, WithoutAHostNothingIsPosted)
{
    GM_SetWebServiceHost(QString());
    EXPECT_TRUE(GM_ReportCrash({QStringLiteral("std::runtime_error"), QString(), {}}));
    // Waits 300 ms for a post that must not come. The dump is still written even though there is
    // no host.
    EXPECT_FALSE(server.waitForRequests(1, 300));
    EXPECT_EQ(dumpLines().value(4), QStringLiteral("std::runtime_error"));
}

TEST_F(CrashReport, AnErrorWhileTheReportIsShownDoesNotStackReports)
{
    // Starts a second report from inside the notice of the first, as an error raised while the
    // report's message is on screen would.
    class ReentrantNotifier final : public Notifier
    {
    public:
        void notice(const QString& text) override
        {
            notices.append(text);
            GM_ReportCrash({QStringLiteral("Nested"), QString(), {}});
        }

        bool question(const QString&, QuestionDefault, QuestionIcon) override
        {
            return false;
        }

        QStringList notices;
    } reentrant;

    GM_SetNotifier(&reentrant);
    // The nested report is neither shown again nor written: there is one notice, and the dump
    // keeps the outer error.
    GM_ReportCrash({QStringLiteral("Outer"), QString(), {}});
    GM_SetNotifier(&notifier);
    EXPECT_EQ(reentrant.notices.size(), 1);
    EXPECT_EQ(dumpLines().value(4), QStringLiteral("Outer"));

    // The next report after it is shown again.
    GM_ReportCrash({QStringLiteral("Later"), QString(), {}});
    // The restored notifier receives the later report, so the block on nested reports lasts only
    // while the outer report is being shown.
    EXPECT_EQ(notifier.notices.size(), 1);
}

TEST_F(CrashReport, AnErrorOnAnotherThreadIsReportedOnTheInterfaceThread)
{
    // The report is made on a worker thread, which ends before the test looks for a notice.
    std::unique_ptr<QThread> worker(QThread::create([]() {
        GM_ReportCrash({QStringLiteral("WorkerError"), QStringLiteral("in a thread"), {}});
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    // Nothing is shown from the worker itself. The notice comes on this thread by the time the
    // post has arrived.
    EXPECT_TRUE(notifier.notices.isEmpty());
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_TRUE(notifier.notices[0].startsWith(QStringLiteral("Error: WorkerErrorin a thread")));
}

TEST_F(CrashReport, HandlerNamesTheExceptionInFlightAndItsStack)
{
    try {
        throw std::out_of_range("slot 51");
    } catch (const std::exception& e) {
        // Only the message text is passed in. The type and the stack come from the exception still
        // being handled inside this catch block.
        GM_HandleUnhandledException(QString::fromUtf8(e.what()));
    }
    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_TRUE(notifier.notices[0].startsWith(QStringLiteral("Error: std::out_of_rangeslot 51\n")))
        << notifier.notices[0].toStdString();
    const QStringList lines = dumpLines();
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[4], QStringLiteral("std::out_of_range"));
    EXPECT_EQ(lines[5], QStringLiteral("slot 51"));
    // The innermost frame left is the one that handled the exception, by its readable name.
    EXPECT_TRUE(lines[6].contains(QStringLiteral("TestBody"))) << lines[6].toStdString();
    // No stack line is exactly "main".
    EXPECT_FALSE(lines.contains(QStringLiteral("main")));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests[0].formField(QStringLiteral("errormessage")), QStringLiteral("slot 51"));
}

TEST_F(CrashReport, TheStackIsTakenWhereTheExceptionWasThrown)
{
    const struct
    {
        const char* name;
        // Each case fails in its own way and names the function that must appear among the first
        // three stack lines.
        std::function<void()> fail;
        const char* type;
        const char* function;
    } cases[] = {
        {"thrown by the program",
         [] { crashtest::throwFromDeepInTheEngine(3); },
         "std::out_of_range",
         "crashtest::throwFromDeepInTheEngine(int)"},
        {"thrown inside the C++ library",
         [] {
             // The function name is matched only up to its opening parenthesis, since the test
             // does not fix how the parameter list is printed.
             crashtest::readPastTheEnd({1, 2});
         },
         "std::out_of_range",
         "crashtest::readPastTheEnd("},
    };

    for (const auto& c : cases) {
        notifier.notices.clear();
        try {
            c.fail();
        } catch (const std::exception& e) {
            // Something else thrown and caught on the way must not take the place of the stack.
            try {
                throw std::runtime_error("handled elsewhere");
            } catch (const std::runtime_error&) {
            }
            GM_HandleUnhandledException(QString::fromUtf8(e.what()));
        }
        const QStringList lines = dumpLines();
        ASSERT_GE(lines.size(), 9) << c.name;
        EXPECT_EQ(lines[4], QLatin1String(c.type)) << c.name;
        // The first frames are those of the throw, not of the handler that caught it.
        const QStringList stack = lines.mid(6, 3);
        // Exactly one of the first three lines names the failing function.
        EXPECT_TRUE(stack.filter(QLatin1String(c.function)).size() == 1)
            << c.name << ": " << stack.join(QLatin1String(" | ")).toStdString();
        EXPECT_TRUE(notifier.notices.value(0).contains(QLatin1String(c.function))) << c.name;
    }
}

TEST_F(CrashReport, ACrashSignalWritesTheDumpBeforeTheProgramEnds)
{
    // The fast style forks for each EXPECT_EXIT without re-running the test from its start, so the
    // handlers installed just before are in place in the child.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Stage 3, so the heading reads "Version 3.45" without "Beta".
    GM_SetApplicationVersion({3, 12, 45, 3});

    const struct
    {
        int number;
        const char* name;
        const char* description;
        void (*crash)();
        const char* function;
    } cases[] = {
        {SIGSEGV, "SIGSEGV", "Segmentation fault at address 0x0", &crashtest::writeThroughNull, "writeThroughNull"},
        {SIGFPE, "SIGFPE", "Floating-point error at address 0x", &crashtest::divideByZero, "divideByZero"},
        {SIGILL,
         "SIGILL",
         "Illegal instruction at address 0x",
         &crashtest::runIllegalInstruction,
         "runIllegalInstruction"},
        {SIGBUS,
         "SIGBUS",
         "Bus error at address 0x",
         &crashtest::touchPastTheEndOfAMappedFile,
         "touchPastTheEndOfAMappedFile"},
        {SIGABRT, "SIGABRT", "Aborted", &crashtest::abortOnPurpose, "abortOnPurpose"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so each case reads only the dump of its own crash.
        QFile::remove(folder.filePath(QStringLiteral("dump.txt")));
        // Installed before each crash and removed after it, so the test process runs without them
        // between cases.
        GM_InstallCrashHandlers();
        // The child must die by exactly this signal, after writing text that contains "report
        // written to".
        EXPECT_EXIT(c.crash(), ::testing::KilledBySignal(c.number), "report written to");
        GM_RemoveCrashHandlers();

        const QStringList lines = dumpLines();
        // At least the heading, time, signal name, description, one frame, OS text and the empty
        // end.
        ASSERT_GE(lines.size(), 7) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Version 3.45"));
        EXPECT_TRUE(kReportTime.match(lines[1]).hasMatch()) << lines[1].toStdString();
        EXPECT_EQ(lines[2], QLatin1String(c.name));
        // The description begins with the signal's text. For the faulting signals the address
        // follows it.
        EXPECT_TRUE(lines[3].startsWith(QLatin1String(c.description))) << lines[3].toStdString();
        // One line per frame, from the one that faulted outwards (abort passes through the C
        // library first); then the OS text and the end of the last line.
        const QStringList stack = lines.mid(4, lines.size() - 6);
        // at is the index of the first frame that names the function, or -1. The loop stops at the
        // first match.
        qsizetype at = -1;
        for (qsizetype i = 0; i < stack.size() && at < 0; ++i) {
            at = stack[i].contains(QLatin1String(c.function)) ? i : -1;
        }
        EXPECT_GE(at, 0) << stack.join(QLatin1Char('\n')).toStdString();
        // For a fault the named function must be the very first frame. abort's first frames lie in
        // the C library, so for SIGABRT it only has to appear.
        if (c.number != SIGABRT) {
            EXPECT_EQ(at, 0) << stack.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(lines[lines.size() - 2], GM_GetOSVersion());
        EXPECT_EQ(lines.last(), QString());
    }
}

TEST(ApplicationVersion, AnOptimisedBuildReportsTheFinalStage)
{
#ifdef NDEBUG
    // Stage 3 in builds with NDEBUG, stage 0 otherwise.
    EXPECT_EQ(GM_ApplicationVersion().stage, 3);
#else
    EXPECT_EQ(GM_ApplicationVersion().stage, 0);
#endif
}

TEST(OSVersion, MacVersionNumbersNameTheRelease)
{
    // Among the versions shown, 10.0, 10.4 and 10.6 get a release name. 10.7 and 10.8 get the OSX
    // prefix with no name, and any other major reads "Mac OS".
    const struct
    {
        int major, minor, patch;
        const char* text;
    } cases[] = {
        {10, 6, 8, "Mac OSX Snow Leopard 10.6.8"},
        {10, 4, 11, "Mac OSX Tiger 10.4.11"},
        {10, 0, 0, "Mac OSX Chetaah 10.0.0"},
        {10, 7, 5, "Mac OSX 10.7.5"},
        {10, 8, 2, "Mac OSX 10.8.2"},
        {0, 0, 0, "Mac OS 0.0.0"},
        {11, 2, 1, "Mac OS 11.2.1"},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(GM_MacOSVersionText(c.major, c.minor, c.patch), QLatin1String(c.text));
    }
    // Whatever system runs the test, its OS text ends with a space and a three-part version
    // number.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^.+ \\d+\\.\\d+\\.\\d+$")).match(GM_GetOSVersion()).hasMatch())
        << GM_GetOSVersion().toStdString();
}

TEST(WebService, FormFieldsArePercentEncoded)
{
    // A space becomes %20, not '+'. '+', '=', '&', '/' and '?' are escaped, and é goes as its two
    // UTF-8 bytes.
    EXPECT_EQ(GM_EncodeForm({{"a b", "1+1=2 & more"}, {"x", "\u00e9/?"}}),
              QByteArray("a%20b=1%2B1%3D2%20%26%20more&x=%C3%A9%2F%3F"));
}
