#ifdef BRENMOOR_WIDGET_TESTS
#include <QApplication>
#else
#include <QGuiApplication>
#endif

#include <gtest/gtest.h>

// Every test binary gets an application object on the offscreen platform, so pictures and
// fonts work without a display. The window tests build this file again with widgets; the
// libraries below the windows are tested without linking them.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#ifdef BRENMOOR_WIDGET_TESTS
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
