#include "app/CloseSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "core/Notifier.h"
#include "ui/main/mainWindow.h"

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};
/// How often a signal that came before the window opened looks for it again.
constexpr int kStartRetryMs = 50;

/// The pipe's ends; the handler reads only the write end.
volatile sig_atomic_t s_writeFd = -1;
int s_readFd = -1;

extern "C" void onCloseSignal(int signal)
{
    // Async-signal-safe only: one write, errno kept for the code the signal interrupted.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (s_writeFd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(s_writeFd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

CloseSignals::CloseSignals(std::function<void(int)> onSignal, Afterwards afterwards, QObject* parent)
    : QObject(parent)
    , m_onSignal(std::move(onSignal))
    , m_afterwards(afterwards)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    s_readFd = fds[0];
    s_writeFd = fds[1];
    m_notifier = new QSocketNotifier(s_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CloseSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = &onCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

CloseSignals::~CloseSignals()
{
    if (!m_notifier) {
        return;
    }
    // Before the pipe closes, so that no signal reaches a handler without it.
    struct sigaction action = {};
    action.sa_handler = m_afterwards == Afterwards::Ignored ? SIG_IGN : SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    delete m_notifier;
    m_notifier = nullptr;
    const int writeFd = s_writeFd;
    s_writeFd = -1;
    ::close(writeFd);
    ::close(s_readFd);
    s_readFd = -1;
}

void CloseSignals::closeTheProgram(int signal)
{
    if (mainWindow* window = mainWindow::openInstance(); window && window->windowOpened) {
        window->closeUnasked();
        return;
    }
    // A box of the start-up would keep the program from ending: it goes, and the start runs on
    // without boxes to the window, which then closes as at a shutdown. What the start stored is
    // mailed on the way out, as every close does; a start that cannot open the window ends the
    // program itself.
    GM_AnswerNoMore();
    QTimer::singleShot(kStartRetryMs, QCoreApplication::instance(), [signal] { closeTheProgram(signal); });
}

void CloseSignals::readPipe()
{
    unsigned char byte = 0;
    while (::read(s_readFd, &byte, 1) == 1) {
        if (m_onSignal) {
            m_onSignal(byte);
        }
    }
}
