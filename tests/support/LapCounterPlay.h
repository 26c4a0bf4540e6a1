#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <ostream>
#include <random>

#include <gtest/gtest.h>

#include "PtyPair.h"
#include "SerialLapCountersProbe.h"
#include "hardware/SerialLapCounters.h"

// Plays a make's bytes into the lap-counter driver the ways a serial line delivers them and
// records the passings it raises.

/// One raised DetectedUIDs.
struct Passing
{
    QString code;
    double time = 0;

    bool operator==(const Passing& other) const
    {
        return code == other.code && time == other.time;
    }
};

inline void PrintTo(const Passing& p, std::ostream* os)
{
    *os << "(" << p.code.toStdString() << ", " << qlonglong(p.time) << ")";
}

/// Records every passing a driver raises, in order.
class PassingLog
{
public:
    explicit PassingLog(SerialLapCounters& driver)
    {
        m_connection =
            QObject::connect(&driver, &SerialLapCounters::DetectedUIDs, [this](const QString& code, double time) {
                passings.append({code, time});
            });
    }

    ~PassingLog()
    {
        QObject::disconnect(m_connection);
    }

    PassingLog(const PassingLog&) = delete;
    PassingLog& operator=(const PassingLog&) = delete;

    QList<Passing> passings;

private:
    QMetaObject::Connection m_connection;
};

/// The mode in which a make reads what its counter sends.
inline const QString kPolling = QStringLiteral("polling");

/// One row of a make's case table: the reads of one data event each, what they raise and what
/// the buffer keeps afterwards.
struct ReaderCase
{
    const char* name;
    QString mode;
    QList<QByteArray> reads;
    QList<Passing> passings;
    QByteArray left;
    /// Number of passings after each read; empty: not checked.
    QList<int> countsAfterReads = {};
    /// commandmode after the reads; empty: unchanged.
    QString modeAfter = {};
    /// The case is a whole stream (its bytes leave nothing behind), so it may be joined with the
    /// other such cases of its mode into one long stream.
    bool joinable = true;
};

inline QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values) {
        bytes.append(char(v));
    }
    return bytes;
}

/// A driver set to a make and a mode without a port: the data event is played directly.
inline void prepareDriver(SerialLapCounters& driver, const QString& make, const QString& mode)
{
    driver.hardwaretype = make;
    driver.commandmode = mode;
}

/// Plays one case straight into the parser and checks it.
inline void checkReaderCase(const QString& make, const ReaderCase& c)
{
    SCOPED_TRACE(std::string(c.name) + " (" + make.toStdString() + ")");
    SerialLapCounters driver;
    prepareDriver(driver, make, c.mode);
    PassingLog log(driver);
    QList<int> counts;
    for (const QByteArray& read : c.reads) {
        driver.dispatchData(read);
        counts.append(int(log.passings.size()));
    }
    EXPECT_EQ(log.passings, c.passings);
    EXPECT_EQ(driver.pendingBytes().toHex(' '), c.left.toHex(' '));
    if (!c.countsAfterReads.isEmpty()) {
        EXPECT_EQ(counts, c.countsAfterReads);
    }
    if (!c.modeAfter.isEmpty()) {
        EXPECT_EQ(driver.commandmode, c.modeAfter);
    }
}

/// The joinable cases of one mode as one stream, with the passings it must raise.
struct JoinedStream
{
    QByteArray bytes;
    QList<Passing> passings;
};

inline JoinedStream joinCases(const QList<ReaderCase>& cases, const QString& mode)
{
    JoinedStream joined;
    for (const ReaderCase& c : cases) {
        if (c.joinable && c.mode == mode) {
            for (const QByteArray& read : c.reads) {
                joined.bytes += read;
            }
            joined.passings += c.passings;
        }
    }
    return joined;
}

/// How a line cuts a stream into reads.
enum class Delivery
{
    Whole,
    BytePerRead,
    RandomSplits,
};

/// Plays a stream in reads cut as `delivery` says, then one more (empty) read, and returns
/// what was raised.
inline QList<Passing>
playStream(const QString& make, const QString& mode, const QByteArray& stream, Delivery delivery, unsigned seed = 1)
{
    SerialLapCounters driver;
    prepareDriver(driver, make, mode);
    PassingLog log(driver);
    std::mt19937 random(seed);
    qsizetype pos = 0;
    while (pos < stream.size()) {
        qsizetype n = stream.size() - pos;
        if (delivery == Delivery::BytePerRead) {
            n = 1;
        } else if (delivery == Delivery::RandomSplits) {
            n = std::min<qsizetype>(n, std::uniform_int_distribution<int>(1, 40)(random));
        }
        driver.dispatchData(stream.mid(pos, n));
        pos += n;
    }
    driver.dispatchData(QByteArray());
    return log.passings;
}

/// Checks that the whole stream at once, one byte per read and several random cuttings all
/// raise `expected`.
inline void checkDeliveries(const QString& make, const QString& mode, const JoinedStream& joined)
{
    SCOPED_TRACE(make.toStdString() + " in mode " + mode.toStdString());
    ASSERT_FALSE(joined.bytes.isEmpty());
    EXPECT_EQ(playStream(make, mode, joined.bytes, Delivery::Whole), joined.passings) << "whole stream";
    EXPECT_EQ(playStream(make, mode, joined.bytes, Delivery::BytePerRead), joined.passings) << "byte per read";
    for (unsigned seed = 1; seed <= 20; ++seed) {
        EXPECT_EQ(playStream(make, mode, joined.bytes, Delivery::RandomSplits, seed), joined.passings)
            << "random splits, seed " << seed;
    }
}

/// Opens the driver on a pty pair for the make, writes the stream on the device end and
/// returns the passings once `expected` of them have come (or 5 s have passed), after one
/// more (empty) read.
inline QList<Passing> playOnPty(const QString& make, const QString& mode, const QByteArray& stream, qsizetype expected)
{
    PtyPair pty;
    if (!pty.isReady()) {
        ADD_FAILURE() << pty.errorText().toStdString();
        return {};
    }
    SerialLapCounters driver;
    PassingLog log(driver);
    if (!driver.selfOpen(pty.driverPath(), make)) {
        ADD_FAILURE() << "the port did not open: " << driver.errorString().toStdString();
        return {};
    }
    pty.drainDevice(50); // the make's start command
    driver.commandmode = mode;
    EXPECT_TRUE(pty.writeDevice(stream));
    PtyPair::waitFor([&] { return log.passings.size() >= expected; }, 5000);
    PtyPair::spin(30);
    driver.dispatchData(QByteArray());
    return log.passings;
}

/// Every joinable case of every mode, played byte-exact over a real serial line.
inline void checkOnPty(const QString& make, const QList<ReaderCase>& cases)
{
    QStringList modes;
    for (const ReaderCase& c : cases) {
        if (c.joinable && !modes.contains(c.mode)) {
            modes.append(c.mode);
        }
    }
    for (const QString& mode : modes) {
        SCOPED_TRACE(make.toStdString() + " in mode " + mode.toStdString() + " on a pty pair");
        const JoinedStream joined = joinCases(cases, mode);
        if (joined.passings.isEmpty()) {
            continue; // nothing would show that the bytes have arrived
        }
        EXPECT_EQ(playOnPty(make, mode, joined.bytes, joined.passings.size()), joined.passings);
    }
}
