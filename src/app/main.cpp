#include <QTimer>

#include "app/App.h"
#include "core/CrashReport.h"
#include "core/Globals.h"

int main(int argc, char** argv)
{
    App app(argc, argv);
    // Everything the program keeps lies beside it.
    GM_SetBaseFolder(QCoreApplication::applicationDirPath());
    GM_InstallCrashHandlers();
    QTimer::singleShot(0, &app, &App::Event_Open);
    return app.exec();
}
