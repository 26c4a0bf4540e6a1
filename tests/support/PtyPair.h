#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>

/// A real serial line for tests: socat joins two pseudo-terminals, DIR/a for the code under test
/// and DIR/b for the test, which plays the device through a raw, non-blocking fd.
///
///     PtyPair pty;
///     ASSERT_TRUE(pty.isReady()) << pty.errorText();
///     driver.selfOpen(pty.driverPath(), "LapZ");
///     EXPECT_EQ(pty.readDevice(3), QByteArray("#S$"));
///     pty.writeDevice("...");   // arrives at the driver on the next event-loop passes
///
/// Declare the pair before the object that opens driverPath(), so that object goes first.
/// Bytes written as hexadecimal text, as a device's manual lists them.
inline QByteArray hexBytes(const char* text)
{
    return QByteArray::fromHex(text);
}

class PtyPair
{
public:
    /// Starts socat and waits (up to 5 s) for both links and the device end to open.
    PtyPair();
    /// Closes the device end and stops socat.
    ~PtyPair();

    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isReady() const;
    /// Why the pair is not ready (empty when it is).
    QString errorText() const;

    /// The end the code under test opens (a symlink to a pty).
    QString driverPath() const;
    /// The end the test plays the device on.
    QString devicePath() const;
    /// The device end as a raw, non-blocking fd (-1 when not ready or after hangUp).
    int deviceFd() const;

    /// Writes all bytes to the device end; false when they could not all be written.
    bool writeDevice(const QByteArray& bytes);
    /// Reads from the device end until `count` bytes have come or `timeoutMs` has passed,
    /// running the Qt event loop meanwhile (so a QSerialPort's buffered writes go out).
    QByteArray readDevice(qsizetype count, int timeoutMs = 3000);
    /// Reads whatever arrives at the device end until nothing has come for `quietMs`.
    QByteArray drainDevice(int quietMs = 150);

    /// The socat process's id (0 when it does not run), for a run that must end it without the
    /// destructor.
    qint64 socatPid() const
    {
        return m_socat.processId();
    }

    /// Unplugs the line: kills socat and closes the device end. The driver's end hangs up.
    void hangUp();

    /// Runs the event loop until `done` is true or `timeoutMs` has passed; returns `done()`.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 3000);
    /// Runs the event loop for `ms` milliseconds.
    static void spin(int ms);

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    int m_fd = -1;
    QString m_error;
};
