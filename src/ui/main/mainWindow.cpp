#include "ui/main/mainWindow.h"

mainWindow::mainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Brenmoor Racing"));
    resize(1024, 768);
}
