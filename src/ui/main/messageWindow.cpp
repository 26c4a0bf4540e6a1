#include "ui/main/messageWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "core/Notifier.h"
#include "ui/widgets/ControlBuilder.h"

#define BRENMOOR_CONTROLS "ui/main/messageWindow.def"
#define BRENMOOR_CONTROL_OWNER messageWindow
#include "ui/widgets/ControlDefinitions.inc"

namespace {

/// A caller's handle on a notice; the notice may be gone before the handle.
class MessageWindowNotice final : public TimedNotice
{
public:
    explicit MessageWindowNotice(messageWindow* window)
        : m_window(window)
    {}

    void setMessage(const QString& text) override
    {
        if (m_window) {
            m_window->message = text;
        }
    }

    void setTimeLimit(int seconds) override
    {
        if (m_window) {
            m_window->timeLimit = seconds;
        }
    }

    void show() override
    {
        if (m_window) {
            m_window->showNow();
        }
    }

    void timeOut() override
    {
        if (m_window) {
            m_window->timeOut();
        }
    }

    void close() override
    {
        if (m_window) {
            m_window->close();
        }
    }

private:
    QPointer<messageWindow> m_window;
};

} // namespace

messageWindow::messageWindow(QWidget* parent)
    : DesignedWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("messageWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Hey, Listen"));
    setFixedSize(168, 48);
    buildControls(QPoint(0, 0));
    runOpenHandlers();
    m_lineBounds = Label_Message()->geometry();
    m_lineAlignment = Label_Message()->alignment();

    m_closeTimer = new QTimer(this);
    m_closeTimer->setObjectName(QStringLiteral("closeTimer"));
    m_closeTimer->setInterval(100);
    connect(m_closeTimer, &QTimer::timeout, this, &messageWindow::closeTimer_Action);

    // Over the window the user works in, so the notice is seen where the action was.
    const QWidget* over = QApplication::activeWindow();
    const QRect area = over ? over->geometry()
                            : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                             : QRect(0, 0, 1024, 768));
    move(area.center() - rect().center());
    show();
    m_closeTimer->start();
}

std::shared_ptr<TimedNotice> messageWindow::open(const QString& text, int seconds)
{
    auto* window = new messageWindow;
    window->message = text;
    window->timeLimit = seconds;
    return std::make_shared<MessageWindowNotice>(window);
}

void messageWindow::showNow()
{
    show();
    raise();
    showMessage();
    // A new window is drawn only once the platform reports it on the screen, and that report
    // waits in the event queue the caller is about to hold. Only the window system's own
    // events are taken here: no input, no timers (the notice's ticks among them).
    constexpr auto kWindowSystemOnly =
        QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    const QDeadlineTimer limit(500);
    QCoreApplication::processEvents(kWindowSystemOnly);
    while (windowHandle() && !windowHandle()->isExposed() && !limit.hasExpired()) {
        QThread::msleep(5);
        QCoreApplication::processEvents(kWindowSystemOnly);
    }
    repaint();
}

void messageWindow::SetMessage(const QString& text)
{
    message = text;
    showMessage();
}

void messageWindow::timeOut()
{
    timeLimit = 1;
}

void messageWindow::closeTimer_Action()
{
    showMessage();
    ++currentTime;
    // Strict: a limit of N seconds closes at tick 10 N + 1. Widened so a huge limit cannot
    // overflow into a negative one.
    if (static_cast<long long>(timeLimit) * 10 < currentTime) {
        m_closeTimer->stop();
        close();
    }
}

void messageWindow::changeEvent(QEvent* event)
{
    DesignedWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        Event_Activate();
    }
}

void messageWindow::Event_Activate()
{
    showMessage();
}

void messageWindow::showMessage()
{
    Label& label = *Label_Message();
    if (label.text() == message) {
        return; // every tick sets it again
    }
    label.setWordWrap(false);
    label.setAlignment(m_lineAlignment);
    label.setGeometry(m_lineBounds);
    label.setText(message);
    if (ControlBuilder::wholeTextIfCut(label).isEmpty()) {
        return;
    }
    // A tooltip is no help on a notice that nobody points at: the window's own room, about
    // three lines in the smallest font, holds a sentence that says what the program waits for.
    label.setWordWrap(true);
    label.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label.setGeometry(rect());
    ControlBuilder::fitText(label);
}
