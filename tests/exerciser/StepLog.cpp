/*
 * Keeps the walk's last fifty step lines in fixed buffers and, on any failure, prints the reason,
 * the replay command and those lines to standard error, then cleans up and exits. Failures come
 * from fail, from crash signals or the sanitizer's death callback, and from stalls: a 100 ms
 * heartbeat timer stamps wall time and main-thread processor time, while a detached watchdog
 * thread checks the same stamps, so a loop that never returns is still caught. installCrashHooks
 * must run before startHeartbeat, whose stamps read the main thread's clock.
 */
#include "StepLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Set only when the address sanitizer is on; it swaps the signal handlers for the sanitizer's
// death callback and stack printer.
#define BRENMOOR_SANITIZED 1
#include <sanitizer/common_interface_defs.h>
#endif

namespace StepLog {
namespace {

constexpr int kLines = 50;
// Each line keeps at most 299 bytes plus its terminator; snprintf cuts longer ones.
constexpr int kLineBytes = 300;
// A stall needs more than 2 s of wall time that the main thread also spent busy; more than 30 s of
// wall time counts whether the thread was busy or not.
constexpr int kStallMs = 2000;
constexpr int kBlockedMs = 30000;

// Fixed buffers: a dying process prints them without allocating.
char s_lines[kLines][kLineBytes];
// Lines ever written: a line's slot is its count modulo kLines, so the buffer wraps and printLines
// finds the oldest line from the count.
std::atomic<long> s_count{0};
std::mutex s_mutex;
char s_replay[512];
bool s_echo = false;

// Stamps of the latest heartbeat, written by the timer and read by the watchdog thread.
std::atomic<long long> s_lastBeat{0};
std::atomic<long long> s_lastBeatCpu{0};
// The longest gap between heartbeats seen while watching, with its busy time, for worstGap.
std::atomic<long long> s_worstGap{0};
std::atomic<long long> s_worstGapCpu{0};
clockid_t s_mainCpuClock;
pid_t s_helperPid = 0;
char s_folder[1024];
std::atomic<bool> s_watching{false};
// Set by the first printFailure, so a second failure (say, the watchdog and a crash together)
// prints nothing more.
std::atomic<bool> s_failing{false};
pthread_t s_mainThread;

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// The main thread's processor time in milliseconds (readable from any thread).
long long mainCpuMs()
{
    timespec t{};
    ::clock_gettime(s_mainCpuClock, &t);
    // 2 s and 500000000 ns give 2500 ms.
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

/// Removes the lock files of serial ports this process opened (the port's name after "LCK..",
/// this process's id on its first line) from the folders where the serial library makes them: a
/// run that ends at once leaves its ports open, and their locks behind.
void removeOwnPortLocks()
{
    static const char* const folders[] = {"/var/lock",
                                          "/run/lock",
                                          "/var/lock/lockdev",
                                          "/var/spool/locks",
                                          "/var/spool/uucp",
                                          "/etc/locks",
                                          "/tmp",
                                          "/var/tmp"};
    char own[32];
    // The pid with its newline, so pid 12 does not match the lock of pid 123.
    std::snprintf(own, sizeof own, "%d\n", int(::getpid()));
    for (const char* folder : folders) {
        DIR* dir = ::opendir(folder);
        if (!dir) {
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strncmp(entry->d_name, "LCK..", 5) != 0) {
                continue;
            }
            char path[1024];
            std::snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
            char head[32] = {};
            // O_NOFOLLOW makes open fail on a symbolic link, so a link with a lock's name is left
            // alone.
            const int fd = ::open(path, O_RDONLY | O_NOFOLLOW);
            if (fd < 0) {
                continue;
            }
            // At most 31 bytes, which leaves head terminated.
            const ssize_t got = ::read(fd, head, sizeof head - 1);
            ::close(fd);
            if (got > 0 && std::strncmp(head, own, std::strlen(own)) == 0) {
                ::unlink(path);
            }
        }
        ::closedir(dir);
    }
}

/// Stops the helper process, removes the locks of the ports the program left open and the run's
/// folder; once.
void cleanUp()
{
    static std::atomic<bool> done{false};
    // Only the first caller does the work; a later fail or signal handler returns at once.
    if (done.exchange(true)) {
        return;
    }
    if (s_helperPid > 0) {
        ::kill(s_helperPid, SIGTERM);
    }
    removeOwnPortLocks();
    // Empty until setCleanup is called, and then nothing is removed.
    if (s_folder[0] != 0) {
        QDir(QString::fromLocal8Bit(s_folder)).removeRecursively();
    }
}

void put(const char* text)
{
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void printLines()
{
    const long count = s_count.load();
    const long first = count > kLines ? count - kLines : 0;
    put("---- the last steps, oldest first ----\n");
    for (long i = first; i < count; ++i) {
        put(s_lines[i % kLines]);
        put("\n");
    }
    put("---- end of the steps ----\n");
}

void printStackHere()
{
#ifdef BRENMOOR_SANITIZED
    __sanitizer_print_stack_trace();
#else
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, STDERR_FILENO);
#endif
}

// Runs on the main thread when the watchdog sends SIGUSR2, so the stack printed is the stuck event
// loop's.
void onStackRequest(int)
{
    put("---- the event loop's thread is here ----\n");
    printStackHere();
}

#ifdef BRENMOOR_SANITIZED
void onSanitizerDeath()
{
    printFailure("the program died with the sanitizer report above");
    cleanUp();
}
#else
// After the report, stack and cleanup, restores the default action and raises the signal again, so
// the process ends by that signal.
void onCrashSignal(int signal)
{
    char reason[64];
    std::snprintf(reason, sizeof reason, "crash signal %d", signal);
    printFailure(reason);
    printStackHere();
    cleanUp();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

/// Whether a gap between beats is a stall: the main thread busy for the limit, or gone for long.
bool isStall(long long wallMs, long long cpuMs)
{
    // 2500 ms between beats with 2100 ms busy is a stall; 2500 ms with 100 ms busy is not, until
    // the gap passes 30000 ms.
    return (wallMs > kStallMs && cpuMs > kStallMs) || wallMs > kBlockedMs;
}

// Measures from the last heartbeat on its own thread, so it catches a main thread that never gets
// back to its event loop, which the heartbeat cannot report itself.
void watchdog()
{
    while (s_watching.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long long quiet = nowMs() - s_lastBeat.load();
        const long long busy = mainCpuMs() - s_lastBeatCpu.load();
        // s_watching is read again after the sleep, so a stopHeartbeat during it ends the watch
        // without a report.
        if (s_watching.load() && isStall(quiet, busy)) {
            char reason[128];
            std::snprintf(reason,
                          sizeof reason,
                          "the event loop stalled: no heartbeat for %lld ms, %lld ms of them busy",
                          quiet,
                          busy);
            // The walk may be writing a line right now: wait a little for it, not forever.
            const bool locked = s_mutex.try_lock();
            // Printed whether or not the lock was taken.
            printFailure(reason);
            if (locked) {
                s_mutex.unlock();
            }
            ::pthread_kill(s_mainThread, SIGUSR2);
            // The symbolizer takes its time over a large program's first stack.
            std::this_thread::sleep_for(std::chrono::milliseconds(4000));
            // Runs after the main thread has had time to print its stack; _exit then skips atexit
            // handlers and static destructors.
            cleanUp();
            ::_exit(1);
        }
    }
}

} // namespace

void setReplay(const QString& replayCommand)
{
    // Copied into a fixed buffer, so a failure report prints it without allocating.
    std::snprintf(s_replay, sizeof s_replay, "%s", replayCommand.toLocal8Bit().constData());
}

void setEcho(bool echo)
{
    s_echo = echo;
}

void note(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    if (s_echo) {
        std::fprintf(stderr, "%s\n", bytes.constData());
    }
    std::lock_guard<std::mutex> lock(s_mutex);
    const long at = s_count.load();
    // The count is raised only after the text is in its slot.
    std::snprintf(s_lines[at % kLines], kLineBytes, "%s", bytes.constData());
    s_count.store(at + 1);
}

void printFailure(const char* reason)
{
    // Only the first call prints; it uses only write on fixed buffers.
    if (s_failing.exchange(true)) {
        return;
    }
    put("\n==== EXERCISER FAILURE: ");
    put(reason);
    put("\n==== replay: ");
    put(s_replay);
    put("\n");
    printLines();
}

void fail(const QString& reason)
{
    printFailure(reason.toLocal8Bit().constData());
    // Flushes standard output before _exit ends the process with status 1.
    std::fflush(stdout);
    cleanUp();
    ::_exit(1);
}

void setCleanup(qint64 helperPid, const QString& folder)
{
    s_helperPid = pid_t(helperPid);
    std::snprintf(s_folder, sizeof s_folder, "%s", folder.toLocal8Bit().constData());
}

void worstGap(long long* wallMs, long long* cpuMs)
{
    *wallMs = s_worstGap.load();
    *cpuMs = s_worstGapCpu.load();
}

void installCrashHooks()
{
    // Must run on the main thread: the stall report signals this thread, and mainCpuMs reads its
    // processor clock from any thread.
    s_mainThread = ::pthread_self();
    ::pthread_getcpuclockid(s_mainThread, &s_mainCpuClock);
    std::signal(SIGUSR2, onStackRequest);
#ifdef BRENMOOR_SANITIZED
    __sanitizer_set_death_callback(onSanitizerDeath);
    // With GCC the undefined-behaviour runtime is a library of its own, with its own list of
    // death callbacks: the call above reaches only the address sanitizer's.
    if (void* ubsan = ::dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD)) {
        using SetCallback = void (*)(void (*)());
        if (auto set = reinterpret_cast<SetCallback>(::dlsym(ubsan, "__sanitizer_set_death_callback"))) {
            set(onSanitizerDeath);
        }
    }
#else
    // Without the sanitizer these five signals print the report and stack before the process dies.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        std::signal(signal, onCrashSignal);
    }
#endif
}

void startHeartbeat()
{
    // Stamped before the timer starts, so the first gap is measured from now.
    s_lastBeat.store(nowMs());
    s_lastBeatCpu.store(mainCpuMs());
    auto* beat = new QTimer(QCoreApplication::instance());
    beat->setInterval(100);
    QObject::connect(beat, &QTimer::timeout, [] {
        const long long now = nowMs();
        const long long cpu = mainCpuMs();
        const long long gap = now - s_lastBeat.exchange(now);
        const long long busy = cpu - s_lastBeatCpu.exchange(cpu);
        // The stamps are taken before this test, so after stopHeartbeat the beats only keep them
        // current.
        if (!s_watching.load()) {
            return;
        }
        if (gap > s_worstGap.load()) {
            s_worstGap.store(gap);
            s_worstGapCpu.store(busy);
        }
        // A stall seen by the beat itself fails at once on the main thread.
        if (isStall(gap, busy)) {
            fail(QStringLiteral("the event loop stalled: %1 ms between two heartbeats, %2 ms of them busy")
                     .arg(gap)
                     .arg(busy));
        }
    });
    beat->start();
    s_watching.store(true);
    std::thread(watchdog).detach();
}

void stopHeartbeat()
{
    // The watchdog thread ends at its next check, and the beats stop judging gaps; the timer keeps
    // running.
    s_watching.store(false);
}

} // namespace StepLog
