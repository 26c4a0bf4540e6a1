#include "StepLog.h"

#include <QCoreApplication>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define BRENMOOR_SANITIZED 1
#include <sanitizer/common_interface_defs.h>
#endif

namespace StepLog {
namespace {

constexpr int kLines = 50;
constexpr int kLineBytes = 300;
constexpr int kStallMs = 2000;

// Fixed buffers: a dying process prints them without allocating.
char s_lines[kLines][kLineBytes];
std::atomic<long> s_count{0};
std::mutex s_mutex;
char s_replay[512];
bool s_echo = false;

std::atomic<long long> s_lastBeat{0};
std::atomic<bool> s_watching{false};
std::atomic<bool> s_failing{false};
pthread_t s_mainThread;

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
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

void onStackRequest(int)
{
    put("---- the event loop's thread is here ----\n");
    printStackHere();
}

#ifdef BRENMOOR_SANITIZED
void onSanitizerDeath()
{
    printFailure("the program died with the sanitizer report above");
}
#else
void onCrashSignal(int signal)
{
    char reason[64];
    std::snprintf(reason, sizeof reason, "crash signal %d", signal);
    printFailure(reason);
    printStackHere();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

void watchdog()
{
    while (s_watching.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long long quiet = nowMs() - s_lastBeat.load();
        if (s_watching.load() && quiet > kStallMs) {
            char reason[96];
            std::snprintf(reason, sizeof reason, "the event loop stalled: no heartbeat for %lld ms", quiet);
            // The walk may be writing a line right now: wait a little for it, not forever.
            const bool locked = s_mutex.try_lock();
            printFailure(reason);
            if (locked) {
                s_mutex.unlock();
            }
            ::pthread_kill(s_mainThread, SIGUSR2);
            // The symbolizer takes its time over a large program's first stack.
            std::this_thread::sleep_for(std::chrono::milliseconds(4000));
            ::_exit(1);
        }
    }
}

} // namespace

void setReplay(const QString& replayCommand)
{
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
    std::snprintf(s_lines[at % kLines], kLineBytes, "%s", bytes.constData());
    s_count.store(at + 1);
}

void printFailure(const char* reason)
{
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
    std::fflush(stdout);
    ::_exit(1);
}

void installCrashHooks()
{
    s_mainThread = ::pthread_self();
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
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        std::signal(signal, onCrashSignal);
    }
#endif
}

void startHeartbeat()
{
    s_lastBeat.store(nowMs());
    auto* beat = new QTimer(QCoreApplication::instance());
    beat->setInterval(100);
    QObject::connect(beat, &QTimer::timeout, [] {
        const long long now = nowMs();
        const long long gap = now - s_lastBeat.exchange(now);
        if (s_watching.load() && gap > kStallMs) {
            fail(QStringLiteral("the event loop stalled: %1 ms between two heartbeats").arg(gap));
        }
    });
    beat->start();
    s_watching.store(true);
    std::thread(watchdog).detach();
}

void stopHeartbeat()
{
    s_watching.store(false);
}

} // namespace StepLog
