#include <QTimer>
#include <cstdio>

#include "app/App.h"
#include "app/CloseSignals.h"
#include "core/CrashReport.h"
#include "core/Globals.h"
#include "ui/main/mainWindow.h"

int main(int argc, char** argv)
{
    App app(argc, argv);
    // Everything the program keeps lies beside it.
    GM_SetBaseFolder(QCoreApplication::applicationDirPath());
    GM_InstallCrashHandlers();
    // A logout, a shutdown or Ctrl-C closes the program as its window would: the race so far is
    // stored, the ports are stopped and the single-instance lock is freed on the way out. The
    // work after the event loop (the locks freed with the application object, the database
    // closed after main) goes on to its end with the program's own status: a signal then is
    // ignored, not the end of the program with its locks left behind.
    CloseSignals closeSignals(&CloseSignals::closeTheProgram, CloseSignals::Afterwards::Ignored);
    // BRENMOOR_QUIT_WHEN_OPEN: once the main window is open and its first events are handled,
    // print "main window open" and end; start-up timing measures a whole start from outside.
    const bool quitWhenOpen = qEnvironmentVariableIsSet("BRENMOOR_QUIT_WHEN_OPEN");
    QTimer::singleShot(0, &app, [&app, quitWhenOpen] {
        app.Event_Open();
        if (quitWhenOpen) {
            QTimer::singleShot(0, &app, [] {
                if (mainWindow::openInstance() && mainWindow::openInstance()->windowOpened) {
                    std::puts("main window open");
                    std::fflush(stdout);
                }
                QCoreApplication::exit(0);
            });
        }
    });
    return app.exec();
}
