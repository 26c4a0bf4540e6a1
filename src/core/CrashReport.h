#pragma once

#include <QString>
#include <QStringList>

/// The build's version numbers as the crash report carries them.
struct ApplicationVersion
{
    int major = 0;
    int minor = 0;
    /// The non-release (build) number.
    int nonRelease = 0;
    /// 0 development, 1 alpha, 2 beta, 3 final.
    int stage = 0;
};

/// The version of this build (from the project's version; tests may replace it). The stage is
/// 3 (final) in an optimised build and 0 (development) in a debugging one, unless the build
/// sets BRENMOOR_RELEASE_STAGE.
ApplicationVersion GM_ApplicationVersion();
void GM_SetApplicationVersion(const ApplicationVersion& version);

/// What a crash report tells about one error.
struct CrashError
{
    /// The name of the error's class, e.g. "std::runtime_error".
    QString type;
    /// The error's own message (often empty).
    QString message;
    /// The frames of its stack, innermost first (compact frame names or native frame lines).
    QStringList stack;
};

/// Handles an exception that escaped an event handler. The application's event dispatch calls
/// it from its catch block with the exception's message; the type is the exception's in flight
/// and the stack the one where it was thrown (ExceptionStack), so that its first frame names the
/// function at fault. Shows the report, writes "dump.txt" beside the program, posts the report
/// to the web service and returns, so the program goes on running.
void GM_HandleUnhandledException(const QString& what);

/// Reports the crash signals (segmentation fault, bus error, floating-point error, illegal
/// instruction, abort) that end the program: the handler writes "dump.txt" beside the program
/// (version text, report time, the signal's name, its description with the fault address, one
/// line per native frame from the one that faulted outwards, the OS text) with calls that are
/// safe in a signal handler, then lets the signal end the process as it would have. Install it
/// once the base folder is set; the texts it writes are taken at installation.
void GM_InstallCrashHandlers();
/// Puts back the handlers that were there before GM_InstallCrashHandlers.
void GM_RemoveCrashHandlers();

/// The crash report for one error: shows the message box, then writes "dump.txt" beside the
/// program (a dump that cannot be written is skipped), then posts the crash form to
/// "/bmrclients/crashes/" when a web service host is set. Returns true: the program goes on.
/// A report raised while another one is still showing its message box is only logged; one
/// raised on another thread is made on the user-interface thread's event loop.
bool GM_ReportCrash(const CrashError& error);

/// The message box text of a report.
QString GM_CrashMessageText(const QString& type, const QString& message, const QString& stack);

/// The name and version of the operating system: name, a blank, major.minor.patch.
QString GM_GetOSVersion();

/// The OS text for the three Mac OS version numbers ("Mac OSX Snow Leopard 10.6.8").
QString GM_MacOSVersionText(int major, int minor, int patch);

/// The native frames of the calling thread's stack as demangled function names, innermost
/// first, without this function's own frame and the `skip` frames above it.
QStringList GM_NativeStackFrames(int skip = 0);
