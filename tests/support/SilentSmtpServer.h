#pragma once

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/// An SMTP server on 127.0.0.1, on a thread of the test process, that never confirms a message
/// unless told to: it greets, answers EHLO (no AUTH offered, so a client with a user name sends
/// none), MAIL FROM, RCPT TO and DATA, reads what follows, and then says nothing more, to QUIT
/// neither.
/// A connection ends when the client closes it, or when the server's patience with a silent
/// connection runs out and it closes it itself; the server records which of the two came first.
/// One connection at a time.
class SilentSmtpServer
{
public:
    struct Options
    {
        /// How long the server stays silent on a connection, once it has stopped answering,
        /// before it closes it, in ms.
        int patienceMs = 30000;
        /// The body is read this many bytes at a time, each read after readPauseMs, until
        /// hurry() is called: a server that reads slowly. 0 reads as fast as the client sends.
        int readChunk = 0;
        int readPauseMs = 0;
        /// When set, the server answers the message's end with it (a refusal, say) and goes on
        /// answering, QUIT with 221; when null it says nothing more.
        const char* endAnswer = nullptr;
        /// With an end answer, the server says nothing more after it, to QUIT neither: a server
        /// that confirmed the message and then hangs.
        bool silentAfterEndAnswer = false;
    };

    /// What the server saw on its connections so far.
    struct Record
    {
        /// Every byte after the DATA command's go-ahead.
        QByteArray afterData;
        /// The bytes that end a message's data ("\r\n.\r\n") came.
        bool messageEnded = false;
        bool quitReceived = false;
        /// Connections the client closed while the server was still silent.
        int closedByClient = 0;
        /// Connections the server closed because its patience ran out.
        int closedByServer = 0;
    };

    SilentSmtpServer();
    explicit SilentSmtpServer(Options options);
    ~SilentSmtpServer();
    SilentSmtpServer(const SilentSmtpServer&) = delete;
    SilentSmtpServer& operator=(const SilentSmtpServer&) = delete;

    /// 0 when the server could not listen.
    int port() const
    {
        return m_port;
    }

    Record record() const;

    /// Blocks until `condition` holds for the record or `timeoutMs` passed; whether it holds.
    template <typename Condition> bool waitFor(Condition condition, int timeoutMs = 30000) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return condition(m_record); });
    }

    /// From now on the body is read as fast as it comes.
    void hurry()
    {
        m_hurry = true;
    }

private:
    void serve();
    /// One connection, until it ends; returns when it is closed.
    void converse(int connection);
    void update(const std::function<void(Record&)>& change);

    Options m_options;
    int m_listener = -1;
    int m_port = 0;
    /// A pipe whose write end the destructor closes, to wake the thread.
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_hurry{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Record m_record;
    std::thread m_thread;
};
