/*
 * Checks the pseudo-terminal pair that the serial tests stand on. A QSerialPort opened on the
 * driver end must receive and send all 256 byte values unaltered. A hangUp on the test end must
 * reach that open port as an errorOccurred signal.
 */
#include <QSerialPort>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "PtyPair.h"

// The fixture every serial test stands on: bytes pass both ways unchanged, and a hang-up
// reaches the port as an error.

TEST(PtyPair, CarriesEveryByteValueBothWays)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << pty.errorText().toStdString();
    QSerialPort port;
    port.setPortName(pty.driverPath());
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();

    // The 256 values include 00, 0D, 0A and the other control bytes a terminal line could
    // translate. Any such change would show in the hex comparison.
    QByteArray all;
    for (int i = 0; i < 256; ++i) {
        all.append(char(i));
    }
    ASSERT_TRUE(pty.writeDevice(all));
    QByteArray got;
    // Reads may arrive in pieces, so the bytes are gathered until at least the 256 sent have come.
    PtyPair::waitFor([&] {
        got += port.readAll();
        return got.size() >= all.size();
    });
    EXPECT_EQ(got.toHex(), all.toHex());

    port.write(all);
    EXPECT_EQ(pty.readDevice(all.size()).toHex(), all.toHex());
    // Once exactly 256 bytes are read, the short drain must find nothing more, which catches
    // echoed or doubled bytes.
    EXPECT_TRUE(pty.drainDevice(50).isEmpty());
}

TEST(PtyPair, HangUpRaisesAnErrorOnTheOpenPort)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << pty.errorText().toStdString();
    QSerialPort port;
    port.setPortName(pty.driverPath());
    ASSERT_TRUE(port.open(QIODevice::ReadWrite));
    // The spy is attached before the hang-up so that an error raised at once is still counted.
    QSignalSpy errors(&port, &QSerialPort::errorOccurred);
    pty.hangUp();
    EXPECT_TRUE(PtyPair::waitFor([&] { return errors.count() > 0; }));
    port.close();
}
