#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include "ui/main/mainWindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    mainWindow w;
    w.show();
    return app.exec();
}
