#ifdef BRENMOOR_WIDGET_TESTS
#include <QApplication>
#else
#include <QGuiApplication>
#endif

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

// Every test binary gets an application object on the offscreen platform, so pictures and
// fonts work without a display. The window tests build this file again with widgets; the
// libraries below the windows are tested without linking them.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The user's data folder of the run's own (kept race files go there when the database's
    // folder cannot take them), inherited by the programs a test starts.
    QTemporaryDir userData;
    qputenv("XDG_DATA_HOME", QFile::encodeName(userData.path()));
#ifdef BRENMOOR_WIDGET_TESTS
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Ends as the program does, through the event loop's quit: what waits for the application's
    // end (a sound sink kept a while after its play) goes before the application object.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    return result;
}
