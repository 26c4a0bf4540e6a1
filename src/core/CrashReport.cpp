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
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <cxxabi.h>
#include <execinfo.h>

#include "core/Globals.h"
#include "core/Notifier.h"
#include "core/PreferencesAccess.h"
#include "core/StackCleaner.h"
#include "core/WebService.h"
#include "texts/Translations.h"

#ifndef BRENMOOR_VERSION
#define BRENMOOR_VERSION "0.0.0"
#endif
#ifndef BRENMOOR_RELEASE_STAGE
#define BRENMOOR_RELEASE_STAGE 0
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

/// One line of backtrace_symbols ("module(symbol+0x1f) [0x...]") as a readable frame: the
/// demangled function, or the module and offset when the symbol is not known.
QString readableFrame(const QString& line)
{
    static const QRegularExpression pattern(QStringLiteral("^(.*)\\(([^+()]*)(\\+[^)]*)?\\)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch()) {
        return line.trimmed();
    }
    const QString symbol = match.captured(2);
    if (!symbol.isEmpty()) {
        return demangle(symbol.toUtf8().constData());
    }
    return QFileInfo(match.captured(1)).fileName() + match.captured(3);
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
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(addresses, count), &std::free);
    QStringList frames;
    if (!symbols) {
        return frames;
    }
    for (int i = 1 + skip; i < count; ++i) {
        frames.append(readableFrame(QString::fromLocal8Bit(symbols.get()[i])));
    }
    return frames;
}

void GM_HandleUnhandledException(const QString& what)
{
    CrashError error;
    // Called from a catch block, the exception in flight names the type.
    const std::type_info* type = abi::__cxa_current_exception_type();
    error.type = type ? demangle(type->name()) : QStringLiteral("unknown exception");
    error.message = what;
    error.stack = GM_NativeStackFrames(1);
    GM_ReportCrash(error);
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
    const QString versionText = (version.stage < 3 ? QStringLiteral("Beta Version ") : QStringLiteral("Version ")) +
                                QString::number(version.major) + QLatin1Char('.') + QString::number(version.nonRelease);

    GM_MsgBox(GM_CrashMessageText(error.type, error.message, stack));

    PreferencesAccess* prefs = GM_PreferencesAccess();
    const bool havePrefs = prefs && prefs->available();
    const QString clubName = havePrefs ? prefs->clubName() : QString();
    const QString hardwareType = havePrefs ? prefs->hardwareType() : QString();

    QString dump = versionText + kEndOfLine;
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
