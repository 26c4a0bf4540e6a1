/*
 * Runs the modal racer picker. promptSelect binds and fills the embedded selectRacersControl,
 * shows the window and waits in m_loop, which closeEvent ends. OK copies the selection into chosen
 * before closing. After Cancel or the close box chosen stays empty, so promptSelect returns an
 * empty list.
 */
#include "ui/main/selectRacersWindow.h"

#include <QCloseEvent>
#include <QResizeEvent>

#include "ui/widgets/ControlBuilder.h"

#define BRENMOOR_CONTROLS "ui/main/selectRacersWindow.def"
#define BRENMOOR_CONTROL_OWNER selectRacersWindow
#include "ui/widgets/ControlDefinitions.inc"

selectRacersWindow::selectRacersWindow(QWidget* parent)
    : DesignedWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("selectRacersWindow"));
    setWindowTitle(ControlBuilder::resolveText(QStringLiteral("#t_selectracers")));
    setWindowModality(Qt::ApplicationModal);
    setMinimumSize(64, 64);
    resize(kSize);
    buildControls(QPoint(0, 0));
    runOpenHandlers();
}

void selectRacersWindow::resizeEvent(QResizeEvent* event)
{
    DesignedWidget::resizeEvent(event);
    // The growth over kSize is added to the designed window size. A window 100 wider therefore
    // moves the edge-locked controls as if the design were 100 wider.
    applyEdgeLocks(event->size() - kSize + kDesignedWindowSize);
}

EventItemList selectRacersWindow::promptSelect(Database* db, Preferences* pref)
{
    chosen.reset();
    selectRacersControl1()->initialize(db, pref);
    selectRacersControl1()->PopulateRacerListBox();
    show();
    m_loop.exec();
    return chosen.value_or(EventItemList());
}

void selectRacersWindow::closeEvent(QCloseEvent* event)
{
    DesignedWidget::closeEvent(event);
    m_loop.quit();
}

void selectRacersWindow::PushButton_OK_Action(PushButton*)
{
    chosen = selectRacersControl1()->rowsSelected();
    close();
}

void selectRacersWindow::PushButton_Cancel_Action(PushButton*)
{
    close();
}
