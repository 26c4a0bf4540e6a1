/*
 * Builds a test serial line by running socat between two pseudo-terminals linked inside a
 * temporary folder, then opens one end raw and non-blocking so a test can act as the device. The
 * constructor records the first failure in m_error and stops there, so isReady checks both the fd
 * and that text. Reads and drains alternate non-blocking reads with short event-loop passes and 5
 * ms polls, which lets code under test on the same thread flush its writes. hangUp closes the fd
 * and kills socat; the destructor calls it, and every I/O method returns early once the fd is -1.
 */
#include "PtyPair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 5000;

// Runs pending Qt events for at most ms milliseconds; callers pass 5 so each pass stays short.
void processEventsFor(int ms)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
}

} // namespace

PtyPair::PtyPair()
{
    // Without a temporary folder there is nowhere to put the links, so socat is not started and
    // m_fd stays -1.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // Kept separate so that stderr, where the two -d flags make socat log its progress, can be
    // searched alone for the readiness message.
    m_socat.setProcessChannelMode(QProcess::SeparateChannels);
    m_socat.start(QStringLiteral("socat"),
                  {QStringLiteral("-d"),
                   QStringLiteral("-d"),
                   QStringLiteral("pty,raw,echo=0,link=%1").arg(driverPath()),
                   QStringLiteral("pty,raw,echo=0,link=%1").arg(devicePath())});
    if (!m_socat.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("socat did not start: ") + m_socat.errorString();
        return;
    }

    // socat makes the links shortly after it starts; its data loop begins after both exist.
    QByteArray log;
    // The loop stops when both links exist and the log shows the transfer loop, or when socat has
    // exited; otherwise it polls stderr every 20 ms until the 5 s deadline.
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        m_socat.waitForReadyRead(20);
        log += m_socat.readAllStandardError();
        if (QFileInfo::exists(driverPath()) && QFileInfo::exists(devicePath()) &&
            log.contains("starting data transfer loop")) {
            break;
        }
        if (m_socat.state() == QProcess::NotRunning) {
            break;
        }
    }
    // Only missing links count as a failure; a timeout with both links present but without the log
    // line still goes on to open the device end.
    if (!QFileInfo::exists(driverPath()) || !QFileInfo::exists(devicePath())) {
        m_error = QStringLiteral("socat made no links: ") + QString::fromLocal8Bit(log);
        return;
    }

    // O_NOCTTY keeps the pty from becoming the test's controlling terminal; O_NONBLOCK lets the
    // read loops return at once when nothing is waiting.
    m_fd = ::open(QFile::encodeName(devicePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        m_error = QStringLiteral("cannot open the device end: ") + QString::fromLocal8Bit(strerror(errno));
        return;
    }
    termios tio{};
    if (::tcgetattr(m_fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
}

PtyPair::~PtyPair()
{
    hangUp();
}

bool PtyPair::isReady() const
{
    return m_fd >= 0 && m_error.isEmpty();
}

QString PtyPair::errorText() const
{
    return m_error;
}

QString PtyPair::driverPath() const
{
    return m_dir.filePath(QStringLiteral("a"));
}

QString PtyPair::devicePath() const
{
    return m_dir.filePath(QStringLiteral("b"));
}

int PtyPair::deviceFd() const
{
    return m_fd;
}

bool PtyPair::writeDevice(const QByteArray& bytes)
{
    if (m_fd < 0) {
        return false;
    }
    qsizetype done = 0;
    // A full pty gives EAGAIN or a zero write, which sleeps 1 ms and retries until the 3 s budget
    // ends.
    QDeadlineTimer deadline(3000);
    while (done < bytes.size() && !deadline.hasExpired()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            QThread::msleep(1);
        }
    }
    return done == bytes.size();
}

QByteArray PtyPair::readDevice(qsizetype count, int timeoutMs)
{
    QByteArray got;
    if (m_fd < 0) {
        return got;
    }
    QDeadlineTimer deadline(timeoutMs);
    // Each read asks for at most the bytes still missing, so the result never exceeds count.
    while (got.size() < count) {
        char chunk[512];
        const ssize_t n = ::read(m_fd, chunk, size_t(qMin<qsizetype>(sizeof chunk, count - got.size())));
        if (n > 0) {
            got.append(chunk, n);
            continue;
        }
        if (deadline.hasExpired()) {
            break;
        }
        // Let the code under test run (its writes leave through the event loop), then wait a
        // little for the line.
        processEventsFor(5);
        pollfd pfd{m_fd, POLLIN, 0};
        ::poll(&pfd, 1, 5);
    }
    return got;
}

QByteArray PtyPair::drainDevice(int quietMs)
{
    QByteArray got;
    if (m_fd < 0) {
        return got;
    }
    // The deadline restarts at quietMs after every chunk; with 150, chunks at 0 and 100 ms end the
    // call near 250 ms.
    QDeadlineTimer quiet(quietMs);
    while (!quiet.hasExpired()) {
        char chunk[512];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            got.append(chunk, n);
            quiet.setRemainingTime(quietMs);
            continue;
        }
        processEventsFor(5);
        pollfd pfd{m_fd, POLLIN, 0};
        ::poll(&pfd, 1, 5);
    }
    return got;
}

void PtyPair::hangUp()
{
    // Both steps are guarded, so a second call, as from the destructor after an explicit hangUp,
    // does nothing.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.kill();
        m_socat.waitForFinished(3000);
    }
}

bool PtyPair::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // After the deadline, done is asked once more so a condition met during the last pass still
    // counts.
    while (!done()) {
        if (deadline.hasExpired()) {
            return done();
        }
        processEventsFor(5);
        QThread::msleep(1);
    }
    return true;
}

void PtyPair::spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        processEventsFor(5);
        QThread::msleep(1);
    }
}
