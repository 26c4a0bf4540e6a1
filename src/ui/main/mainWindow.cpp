#include "ui/main/mainWindow.h"

#include <QPointer>

#include "core/Globals.h"
#include "core/modOSXLion.h"

namespace {

QPointer<mainWindow> s_instance;

} // namespace

mainWindow* mainWindow::instance()
{
    if (!s_instance) {
        s_instance = new mainWindow;
        s_instance->Event_Open();
    }
    return s_instance;
}

mainWindow::mainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Brenmoor Racing"));
    resize(1024, 768);
}

void mainWindow::Event_Open()
{
    modOSXLion::SetCollectionBehavior(windowHandle(), 128);
    GM_CloseSplash();
    windowOpened = true;
}
