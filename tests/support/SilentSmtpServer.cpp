/*
 * Runs a minimal SMTP server on a loopback port in its own thread, one connection at a time,
 * answering commands with fixed replies and recording in a shared Record what the client sent and
 * which side closed the connection. The constructor binds to port 0, reads back the chosen port,
 * then starts serve; record copies the Record under the mutex, and update changes it and wakes
 * waiters. After the message's end the server either answers or stays silent, and when silent it
 * waits patienceMs before closing. Closing the wake pipe's write end in the destructor ends the
 * poll in both loops so the thread can be joined.
 */
#include "SilentSmtpServer.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

/// How long the server waits for the client before the message's end.
constexpr int kClientTimeMs = 60000;

// A short send counts as failure; MSG_NOSIGNAL turns a closed peer into an error return instead of
// SIGPIPE.
bool sendText(int connection, const char* text)
{
    const size_t length = std::strlen(text);
    return ::send(connection, text, length, MSG_NOSIGNAL) == ssize_t(length);
}

} // namespace

SilentSmtpServer::SilentSmtpServer()
    : SilentSmtpServer(Options{})
{}

SilentSmtpServer::SilentSmtpServer(Options options)
    : m_options(options)
{
    // Any setup failure returns before the thread starts.
    if (::pipe(m_wake) != 0) {
        return;
    }
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        return;
    }
    if (m_options.readChunk > 0) {
        // A small window: the client's sending waits on the server's reading.
        const int size = 4096;
        ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    // Port 0 lets the system pick a free port, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

SilentSmtpServer::~SilentSmtpServer()
{
    // Closing the write end makes the read end readable, which ends poll in serve or converse; the
    // join has to come after this or it would wait on a thread still blocked in poll.
    if (m_wake[1] >= 0) {
        ::close(m_wake[1]);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_wake[0] >= 0) {
        ::close(m_wake[0]);
    }
    if (m_listener >= 0) {
        ::close(m_listener);
    }
}

SilentSmtpServer::Record SilentSmtpServer::record() const
{
    std::lock_guard lock(m_mutex);
    return m_record;
}

void SilentSmtpServer::update(const std::function<void(Record&)>& change)
{
    {
        std::lock_guard lock(m_mutex);
        change(m_record);
    }
    m_changed.notify_all();
}

void SilentSmtpServer::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // Any event on the wake pipe ends the thread, even with a connection waiting.
        if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) {
            return;
        }
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            converse(connection);
            ::close(connection);
        }
    }
}

void SilentSmtpServer::converse(int connection)
{
    enum class Stage
    {
        Commands,
        Data,
        Silent,
    } stage = Stage::Commands;
    QByteArray line;
    sendText(connection, "220 silent.example ESMTP\r\n");
    for (;;) {
        // Only during DATA are reads limited to readChunk bytes with a pause after each, holding
        // the client back; m_hurry turns this off.
        const bool slow = stage == Stage::Data && m_options.readChunk > 0 && !m_hurry;
        pollfd fds[2] = {{connection, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // Until the message's end the client has all the time a test gives it.
        const int ready = ::poll(fds, 2, stage == Stage::Silent ? m_options.patienceMs : kClientTimeMs);
        if (ready < 0 || fds[1].revents != 0) {
            return;
        }
        // A poll timeout counts as the server closing; a zero or failed recv below counts as the
        // client closing.
        if (ready == 0) {
            update([](Record& r) { ++r.closedByServer; });
            return;
        }
        char buffer[65536];
        const ssize_t got = ::recv(connection, buffer, slow ? size_t(m_options.readChunk) : sizeof buffer, 0);
        if (got <= 0) {
            update([](Record& r) { ++r.closedByClient; });
            return;
        }
        QByteArray bytes(buffer, got);
        if (slow) {
            ::usleep(useconds_t(m_options.readPauseMs) * 1000);
        }
        while (!bytes.isEmpty()) {
            if (stage == Stage::Data) {
                update([&bytes](Record& r) {
                    // Only the new bytes can complete the end, with the four before them.
                    const qsizetype from = std::max<qsizetype>(0, r.afterData.size() - 4);
                    r.afterData += bytes;
                    r.messageEnded = r.messageEnded || r.afterData.indexOf("\r\n.\r\n", from) >= 0;
                });
                // With an endAnswer and no silentAfterEndAnswer the server takes commands again;
                // otherwise it goes silent and waits patienceMs for the client.
                if (record().messageEnded) {
                    stage = m_options.endAnswer && !m_options.silentAfterEndAnswer ? Stage::Commands : Stage::Silent;
                    if (m_options.endAnswer) {
                        sendText(connection, m_options.endAnswer);
                    }
                }
                break;
            }
            // A partial line stays in line across recv calls until its newline arrives.
            const qsizetype end = bytes.indexOf('\n');
            line += bytes.left(end < 0 ? bytes.size() : end + 1);
            bytes = end < 0 ? QByteArray() : bytes.mid(end + 1);
            if (!line.endsWith('\n')) {
                break;
            }
            // Only the first four letters, upper-cased, choose the reply, so "ehlo host" matches
            // EHLO; anything unknown gets 250 OK.
            const QByteArray command = line.trimmed().left(4).toUpper();
            line.clear();
            // QUIT is recorded even in the silent stage, before that stage skips the reply.
            if (command == "QUIT") {
                update([](Record& r) { r.quitReceived = true; });
            }
            if (stage == Stage::Silent) {
                continue;
            }
            if (command == "EHLO") {
                sendText(connection, "250-silent.example\r\n250 8BITMIME\r\n");
            } else if (command == "DATA") {
                sendText(connection, "354 End data with <CR><LF>.<CR><LF>\r\n");
                stage = Stage::Data;
            } else if (command == "QUIT") {
                // 221 is sent only when the server also answers the message's end.
                if (m_options.endAnswer) {
                    sendText(connection, "221 Bye\r\n");
                }
                stage = Stage::Silent;
            } else {
                sendText(connection, "250 OK\r\n");
            }
        }
    }
}
