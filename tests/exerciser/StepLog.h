#pragma once

#include <QString>
#include <QtGlobal>

/// The exerciser's memory of what it did: a ring of the last steps, printed when the run fails,
/// whether it fails by a check, a stalled event loop, a crash signal or a sanitizer report.
namespace StepLog {

/// The seed and the way to replay it, printed before the steps on a failure.
void setReplay(const QString& replayCommand);
/// Every line noted is printed as well (--verbose).
void setEcho(bool echo);
/// Remembers one line (only the last ~50 are kept).
void note(const QString& line);
/// Prints the reason and the last steps to stderr; async-signal tolerant enough for a dying
/// process (no allocation while printing).
void printFailure(const char* reason);
/// Prints the failure and ends the process with status 1 at once.
[[noreturn]] void fail(const QString& reason);

/// Prints the last steps when the process dies: a sanitizer's report (its death callback) or,
/// in a build without sanitizers, a crash signal.
void installCrashHooks();

/// What a failing run does before it ends: stop the processes it started, remove the lock files of
/// the serial ports it left open and its folder.
/// Kept as plain values, so that a dying process (a sanitizer report, the watchdog's thread) can
/// act on them without the event loop.
void setCleanup(qint64 helperPid, const QString& folder);

/// Starts the heartbeat: a timer on the event loop every 100 ms, and a watchdog thread that
/// fails the run (with the main thread's stack) when the event loop stalls: no beat for more than
/// 2 s while the main thread itself used more than 2 s of processor time (it is busy, not waiting
/// for a machine under load), or no beat for 30 s whatever the reason.
void startHeartbeat();
/// The longest gap between two heartbeats so far, in wall milliseconds, and the main thread's
/// processor time in it.
void worstGap(long long* wallMs, long long* cpuMs);
/// Stops watching (the walk is over; the checks that follow may take their time).
void stopHeartbeat();

} // namespace StepLog
