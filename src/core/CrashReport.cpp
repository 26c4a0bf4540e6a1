#include "core/CrashReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <typeinfo>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include "core/ElfSymbols.h"
#include "core/ExceptionStack.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "core/PreferencesAccess.h"
#include "core/StackCleaner.h"
#include "core/WebService.h"
#include "texts/Translations.h"

#ifndef BRENMOOR_VERSION
#define BRENMOOR_VERSION "0.0.0"
#endif
// An optimised build is one for release (3, final); a debugging build reports development (0).
// The build may set the stage itself.
#ifndef BRENMOOR_RELEASE_STAGE
#ifdef NDEBUG
#define BRENMOOR_RELEASE_STAGE 3
#else
#define BRENMOOR_RELEASE_STAGE 0
#endif
#endif

namespace {

const QString kEndOfLine = QStringLiteral("\n");
const QString kCrashPath = QStringLiteral("/bmrclients/crashes/");

ApplicationVersion buildVersion()
{
    const QStringList parts = QStringLiteral(BRENMOOR_VERSION).split(QLatin1Char('.'));
    ApplicationVersion version;
    version.major = parts.value(0).toInt();
    version.minor = parts.value(1).toInt();
    version.nonRelease = parts.value(2).toInt();
    version.stage = BRENMOOR_RELEASE_STAGE;
    return version;
}

ApplicationVersion& versionSetting()
{
    static ApplicationVersion version = buildVersion();
    return version;
}

bool s_reporting = false;

QString demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    return status == 0 && readable ? QString::fromUtf8(readable.get()) : QString::fromUtf8(name);
}

/// The readable name of the function that a return address lies in: the demangled name from
/// the dynamic symbols, else from the file's full symbol table (file-local functions, cold
/// parts), else the module and offset.
QString readableFrame(void* address)
{
    // A return address points behind its call, which may be the last instruction of a function
    // (a call that does not return, as a throw): the call itself lies one byte before.
    void* const call = static_cast<char*>(address) - 1;
    Dl_info info = {};
    if (!dladdr(call, &info) || !info.dli_fbase) {
        return QStringLiteral("0x") + QString::number(quintptr(address), 16);
    }
    if (info.dli_sname && info.dli_saddr) {
        return demangle(info.dli_sname);
    }
    const quint64 offset = quintptr(call) - quintptr(info.dli_fbase);
    Dl_info program = {};
    const bool inProgram =
        dladdr(reinterpret_cast<void*>(&readableFrame), &program) && program.dli_fbase == info.dli_fbase;
    const QString module = QFile::decodeName(info.dli_fname);
    const QByteArray name = ElfSymbols::of(inProgram ? QStringLiteral("/proc/self/exe") : module).nameAt(offset);
    if (!name.isEmpty()) {
        return demangle(name.constData());
    }
    return QFileInfo(module).fileName() + QStringLiteral("+0x") + QString::number(offset + 1, 16);
}

/// Readable frames of a list of return addresses, innermost first.
QStringList readableFrames(void* const* addresses, int count)
{
    QStringList frames;
    for (int i = 0; i < count; ++i) {
        frames.append(readableFrame(addresses[i]));
    }
    return frames;
}

QString versionText(const ApplicationVersion& version)
{
    return (version.stage < 3 ? QStringLiteral("Beta Version ") : QStringLiteral("Version ")) +
           QString::number(version.major) + QLatin1Char('.') + QString::number(version.nonRelease);
}

// ---- crash signals ------------------------------------------------------------------------
// The handler may use only calls that are safe inside a signal handler: everything it writes
// is prepared when the handlers are installed, and the stack goes out through
// backtrace_symbols_fd, which writes without allocating.

struct CrashSignal
{
    int number;
    const char* name;
    const char* description;
};

const CrashSignal kCrashSignals[] = {
    {SIGSEGV, "SIGSEGV", "Segmentation fault"},
    {SIGBUS, "SIGBUS", "Bus error"},
    {SIGFPE, "SIGFPE", "Floating-point error"},
    {SIGILL, "SIGILL", "Illegal instruction"},
    {SIGABRT, "SIGABRT", "Aborted"},
};

constexpr int kSignalCount = int(std::size(kCrashSignals));
constexpr size_t kTextSize = 4096;

char s_dumpPath[kTextSize];
char s_versionLine[256];
char s_osLine[512];
long s_utcOffset = 0;
bool s_installed = false;
struct sigaction s_previous[kSignalCount];
// A stack of its own, so that a stack overflow can still be reported.
alignas(16) char s_signalStack[64 * 1024];

void copyText(char* target, size_t size, const QByteArray& text)
{
    const size_t n = std::min(size - 1, size_t(text.size()));
    std::memcpy(target, text.constData(), n);
    target[n] = '\0';
}

void writeAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= size_t(written);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

/// Writes a number with at least `width` digits.
void writeNumber(int fd, unsigned long long value, int width = 1, int base = 10)
{
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % unsigned(base)];
        value /= unsigned(base);
    } while (value > 0 && n < int(sizeof digits));
    while (n < width && n < int(sizeof digits)) {
        digits[n++] = '0';
    }
    char text[32];
    for (int i = 0; i < n; ++i) {
        text[i] = digits[n - 1 - i];
    }
    writeAll(fd, text, size_t(n));
}

/// The local time as "yyyy-MM-dd HH:mm:ss", from the clock and the offset from UTC taken at
/// installation (converting with the time zone rules is not safe in a handler).
void writeReportTime(int fd)
{
    const long long local = (long long)(time(nullptr)) + s_utcOffset;
    long long days = local / 86400;
    long long seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    writeNumber(fd, (unsigned long long)year, 4);
    writeText(fd, "-");
    writeNumber(fd, (unsigned long long)month, 2);
    writeText(fd, "-");
    writeNumber(fd, (unsigned long long)day, 2);
    writeText(fd, " ");
    writeNumber(fd, (unsigned long long)(seconds / 3600), 2);
    writeText(fd, ":");
    writeNumber(fd, (unsigned long long)(seconds / 60 % 60), 2);
    writeText(fd, ":");
    writeNumber(fd, (unsigned long long)(seconds % 60), 2);
    writeText(fd, "\n");
}

void crashSignalHandler(int number, siginfo_t* info, void*)
{
    const CrashSignal* signal = nullptr;
    for (const CrashSignal& candidate : kCrashSignals) {
        if (candidate.number == number) {
            signal = &candidate;
        }
    }
    const int fd = ::open(s_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0 && signal) {
        writeText(fd, s_versionLine);
        writeReportTime(fd);
        writeText(fd, signal->name);
        writeText(fd, "\n");
        writeText(fd, signal->description);
        if (info && number != SIGABRT) {
            writeText(fd, " at address 0x");
            writeNumber(fd, (unsigned long long)(uintptr_t)info->si_addr, 1, 16);
        }
        writeText(fd, "\n");
        void* frames[64];
        const int count = backtrace(frames, int(std::size(frames)));
        // Frame 0 is this handler and frame 1 the system's return from it; the frame that
        // faulted comes next, at the instruction that faulted. The others are return addresses,
        // which lie behind their calls, perhaps past the end of a function whose last act is a
        // call that does not return (abort): the line names the call's own byte.
        for (int i = 3; i < count; ++i) {
            frames[i] = static_cast<char*>(frames[i]) - 1;
        }
        if (count > 2) {
            backtrace_symbols_fd(frames + 2, count - 2, fd);
        }
        writeText(fd, s_osLine);
        ::close(fd);
    }
    if (signal) {
        writeText(STDERR_FILENO, "Brenmoor Racing: ");
        writeText(STDERR_FILENO, signal->description);
        writeText(STDERR_FILENO, ", report written to ");
        writeText(STDERR_FILENO, s_dumpPath);
        writeText(STDERR_FILENO, "\n");
    }
    // The handler was installed for one delivery: the signal raised again takes its default
    // course (the process ends, with a core file where the system keeps them) when the
    // handler returns.
    ::raise(number);
}

} // namespace

ApplicationVersion GM_ApplicationVersion()
{
    return versionSetting();
}

void GM_SetApplicationVersion(const ApplicationVersion& version)
{
    versionSetting() = version;
}

QStringList GM_NativeStackFrames(int skip)
{
    void* addresses[128];
    const int count = backtrace(addresses, int(std::size(addresses)));
    const int first = std::min(count, 1 + skip);
    return readableFrames(addresses + first, count - first);
}

void GM_HandleUnhandledException(const QString& what)
{
    CrashError error;
    // Called from a catch block, the exception in flight names the type.
    const std::type_info* type = abi::__cxa_current_exception_type();
    error.type = type ? demangle(type->name()) : QStringLiteral("unknown exception");
    error.message = what;
    // The stack where it was thrown names the function at fault; the handler's own stack only
    // says who caught it.
    QVector<void*> thrown;
    if (ExceptionStack::ofCurrentException(&thrown)) {
        error.stack = readableFrames(thrown.constData(), int(thrown.size()));
    } else {
        error.stack = GM_NativeStackFrames(1);
    }
    GM_ReportCrash(error);
}

void GM_InstallCrashHandlers()
{
    copyText(s_dumpPath, sizeof s_dumpPath, QFile::encodeName(GM_PathBeside(QStringLiteral("dump.txt"))));
    copyText(s_versionLine, sizeof s_versionLine, (versionText(GM_ApplicationVersion()) + kEndOfLine).toUtf8());
    copyText(s_osLine, sizeof s_osLine, (GM_GetOSVersion() + kEndOfLine).toUtf8());
    s_utcOffset = QDateTime::currentDateTime().offsetFromUtc();
    // The first call loads the unwinder, which allocates: not inside a handler.
    void* warmUp[4];
    backtrace(warmUp, 4);

    stack_t stack = {};
    stack.ss_sp = s_signalStack;
    stack.ss_size = sizeof s_signalStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = &crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kCrashSignals[i].number, &action, s_installed ? nullptr : &s_previous[i]);
    }
    s_installed = true;
}

void GM_RemoveCrashHandlers()
{
    if (!s_installed) {
        return;
    }
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kCrashSignals[i].number, &s_previous[i], nullptr);
    }
    s_installed = false;
}

QString GM_CrashMessageText(const QString& type, const QString& message, const QString& stack)
{
    return QStringLiteral("Error: ") + type + message + kEndOfLine + stack + kEndOfLine + kEndOfLine +
           QStringLiteral("Please restart the application");
}

bool GM_ReportCrash(const CrashError& error)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Message boxes belong to the user-interface thread: the report is made there.
        QMetaObject::invokeMethod(
            app, [error]() { GM_ReportCrash(error); }, Qt::QueuedConnection);
        return true;
    }
    if (s_reporting) {
        // An error raised while the message box of a report is open (a timer that keeps failing)
        // would stack one box on another without end.
        qWarning().noquote() << "Further error while a crash report is shown:" << error.type << error.message;
        return true;
    }
    s_reporting = true;

    const QString stack = StackCleaner::CleanStack(error.stack).join(kEndOfLine);
    const QString reportTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString os = GM_GetOSVersion();
    const QString dumpPath = GM_PathBeside(QStringLiteral("dump.txt"));
    const ApplicationVersion version = GM_ApplicationVersion();

    GM_MsgBox(GM_CrashMessageText(error.type, error.message, stack));

    PreferencesAccess* prefs = GM_PreferencesAccess();
    const bool havePrefs = prefs && prefs->available();
    const QString clubName = havePrefs ? prefs->clubName() : QString();
    const QString hardwareType = havePrefs ? prefs->hardwareType() : QString();

    QString dump = versionText(version) + kEndOfLine;
    if (havePrefs) {
        dump += clubName + kEndOfLine;
        dump += hardwareType + kEndOfLine;
    }
    dump += reportTime + kEndOfLine;
    dump += error.type + kEndOfLine;
    dump += error.message + kEndOfLine;
    dump += stack + kEndOfLine;
    dump += os + kEndOfLine;
    QFile file(dumpPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(dump.toUtf8());
        file.close();
    } else {
        // The report still goes out; only the local copy is missing.
        qWarning().noquote() << "Could not write" << dumpPath << ":" << file.errorString();
    }

    QList<FormField> form;
    form.append({QStringLiteral("version"), QString::number(version.major * 100 + version.minor)});
    if (havePrefs) {
        form.append({QStringLiteral("clubname"), clubName});
        form.append({QStringLiteral("lapcounter"), hardwareType});
    }
    form.append({QStringLiteral("errortime"), reportTime});
    form.append({QStringLiteral("errortype"), error.type});
    form.append({QStringLiteral("errormessage"), error.message});
    form.append({QStringLiteral("errorstack"), stack});
    form.append({QStringLiteral("os"), os});
    form.append({QStringLiteral("stage"), QString::number(version.stage)});
    form.append({QStringLiteral("language"), Translations::language()});
    form.append({QStringLiteral("_formname"), QStringLiteral("crashes/create")});
    GM_PostForm(kCrashPath, form);

    s_reporting = false;
    return true;
}

QString GM_MacOSVersionText(int major, int minor, int patch)
{
    QString name = QStringLiteral("Mac OS");
    if (major == 10) {
        static const char* const kNames[] = {
            "Mac OSX Chetaah",
            "Mac OSX Puma",
            "Mac OSX Jaguar",
            "Mac OSX Panther",
            "Mac OSX Tiger",
            "Mac OSX Leopard",
            "Mac OSX Snow Leopard",
        };
        name = minor >= 0 && minor < int(std::size(kNames)) ? QString::fromLatin1(kNames[minor])
                                                            : QStringLiteral("Mac OSX");
    }
    return name + QLatin1Char(' ') + QString::number(major) + QLatin1Char('.') + QString::number(minor) +
           QLatin1Char('.') + QString::number(patch);
}

QString GM_GetOSVersion()
{
#ifdef Q_OS_MACOS
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    return GM_MacOSVersionText(qMax(0, os.majorVersion()), qMax(0, os.minorVersion()), qMax(0, os.microVersion()));
#else
    // Elsewhere the name is the system's own and the numbers are those of its kernel.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(QSysInfo::kernelVersion());
    return QSysInfo::prettyProductName() + QLatin1Char(' ') + QString::number(match.captured(1).toInt()) +
           QLatin1Char('.') + QString::number(match.captured(2).toInt()) + QLatin1Char('.') +
           QString::number(match.captured(3).toInt());
#endif
}
