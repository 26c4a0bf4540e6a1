#pragma once

#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

/// Holds the threads that call wait() until the test lets them go: work stuck where nothing the
/// program does can reach it. A thread held gives up by itself after `giveUpMs`, so a program
/// that waits for it without a bound fails a test instead of hanging it. Made with
/// std::make_shared and shared with the work it holds, which may outlive the test's scope.
class ThreadHold
{
public:
    explicit ThreadHold(int giveUpMs = 10000)
        : m_giveUp(giveUpMs)
    {}

    /// Blocks the calling thread until release() or the give-up time; whether it was released.
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        ++m_held;
        ++m_holding;
        m_thread = QThread::currentThread();
        m_changed.notify_all();
        const bool released = m_changed.wait_for(lock, m_giveUp, [this] { return m_released; });
        --m_holding;
        m_changed.notify_all();
        return released;
    }

    /// Blocks until `count` threads have been held in all, or `timeoutMs` passed; whether they have.
    bool waitUntilHeld(int count, int timeoutMs = 10000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_held >= count; });
    }

    /// Threads held at this moment.
    int holding() const
    {
        std::lock_guard lock(m_mutex);
        return m_holding;
    }

    /// The thread held last; null before any.
    QThread* lastThread() const
    {
        std::lock_guard lock(m_mutex);
        return m_thread;
    }

    /// Lets go of the threads held, and of those to come.
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    const std::chrono::milliseconds m_giveUp;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;
    int m_holding = 0;
    bool m_released = false;
    QThread* m_thread = nullptr;
};
