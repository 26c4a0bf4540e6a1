/*
 * Runs the one-line text prompt. promptInput sets the texts, centres and shows the window, then
 * waits in a local event loop; m_loop holds that loop's address only while it runs. closeEvent and
 * the destructor both end the loop, so any close returns the answer. OK stores the text and the
 * state before closing.
 */
#include "ui/main/strInputWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QScreen>

#include "core/Notifier.h"

#define BRENMOOR_CONTROLS "ui/main/strInputWindow.def"
#define BRENMOOR_CONTROL_OWNER strInputWindow
#include "ui/widgets/ControlDefinitions.inc"

strInputWindow::strInputWindow(QWidget* parent)
    : DesignedWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("strInputWindow"));
    setWindowTitle(QStringLiteral("Untitled"));
    setFixedSize(320, 128);
    buildControls(QPoint(0, 0));
    runOpenHandlers();
}

strInputWindow::~strInputWindow()
{
    // A prompt deleted while it still waits ends its loop, so promptInput returns.
    if (m_loop) {
        m_loop->quit();
    }
}

std::pair<bool, QString> strInputWindow::promptInput(const QString& title, const QString& message, bool requireInput)
{
    setWindowTitle(title);
    Label_Message()->setText(message);
    m_requireInput = requireInput;

    const QWidget* over = QApplication::activeWindow();
    const QRect area = over ? over->geometry()
                            : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                             : QRect(0, 0, 1024, 768));
    // Example: over a window at (100, 100) sized 800 by 600, the centre is (499, 399). Minus this
    // window's centre, (159, 63), the prompt moves to (340, 336).
    move(area.center() - rect().center());
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    TextField_Input()->setFocus();

    QEventLoop loop;
    m_loop = &loop;
    // m_loop points into this stack frame only while exec runs, and is cleared right after.
    loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
    return {m_returnState, m_returnValue};
}

void strInputWindow::PushButton_OK_Action(PushButton*)
{
    m_returnValue = TextField_Input()->text();
    // The typed text is kept even when it is refused; the state turns false and the prompt stays
    // open.
    if (m_requireInput && m_returnValue.isEmpty()) {
        m_returnState = false;
        GM_MsgBox(QStringLiteral("Please enter a value or click Cancel"));
        return;
    }
    m_returnState = true;
    close();
}

void strInputWindow::PushButton_Cancel_Action(PushButton*)
{
    close();
}

void strInputWindow::closeEvent(QCloseEvent* event)
{
    DesignedWidget::closeEvent(event);
    if (m_loop) {
        m_loop->quit();
    }
}
