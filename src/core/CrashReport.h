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

/// The version of this build (from the project's version; tests may replace it).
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
/// it from its catch block with the exception's message; the exception's type and the stack are
/// taken where it is called. Shows the report, writes "dump.txt" beside the program, posts the
/// report to the web service and returns, so the program goes on running.
void GM_HandleUnhandledException(const QString& what);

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
