// A first (or later) start of the program in a child process, on a disk that fails on purpose:
// the crash and full-disk tests of the start-up sequence run it and look at what it leaves.
//
//   StartupChild <program folder> <runtime folder> [kill <operation> | full <bytes> | hold]
//
// Prints "OPERATIONS <n>", "RESULT <started|another|ended>" and each notice as "NOTICE <text>"
// (line breaks as "|") when it gets to its end. "hold" keeps what the start took (its guards,
// its window) as a running program does: it prints "RUNNING" once the start is done and ends
// when its input closes.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTextStream>
#include <QWidget>

#include "FaultyDisk.h"
#include "ProgramEnd.h"
#include "TestSupport.h"
#include "app/StartupSequence.h"
#include "core/Database.h"
#include "core/DatabaseSchema.h"
#include "core/Globals.h"
#include "prefs/Preferences.h"
#include "themes/InitialTheme.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        return 2;
    }
    GM_SetBaseFolder(args[1]);
    FaultyDisk::install();
    if (args.size() >= 5 && args[3] == QLatin1String("kill")) {
        FaultyDisk::killAtOperation(args[4].toLongLong());
    } else if (args.size() >= 5 && args[3] == QLatin1String("full")) {
        FaultyDisk::limitGrowth(args[4].toLongLong());
    }
    RecordingNotifier notes;
    GM_SetInitialThemeCreator(&GM_CreateInitialTheme);

    StartupSequence::Result result;
    {
        StartupSequence sequence(QDir(args[2]).filePath(QStringLiteral("Brenmoor Racing.lock")));
        result = sequence.run();
        if (args.size() >= 4 && args[3] == QLatin1String("hold")) {
            QTextStream(stdout) << "RUNNING\n" << Qt::flush;
            QFile input;
            if (input.open(stdin, QIODevice::ReadOnly)) {
                input.readAll();
            }
        }
        endProgram();
    }
    GM_SetInitialThemeCreator(nullptr);

    QTextStream out(stdout);
    out << "OPERATIONS " << FaultyDisk::operations() << '\n';
    out << "RESULT "
        << (result == StartupSequence::Result::Started           ? "started"
            : result == StartupSequence::Result::AnotherInstance ? "another"
                                                                 : "ended")
        << '\n';
    for (const QString& notice : std::as_const(notes.notices)) {
        out << "NOTICE " << QString(notice).replace(QLatin1Char('\n'), QLatin1Char('|')) << '\n';
    }
    return 0;
}
