#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "PtyPair.h"
#include "TestSupport.h"
#include "hardware/DLPIOR4.h"

// The four-relay light board on a pseudo-terminal, with the test as the board.

namespace {} // namespace

TEST(DLPIOR4, SwitchesEachRelayWithItsCharacter)
{
    struct Case
    {
        qint32 relay;
        const char* state;
        QByteArray written;
    };

    const std::vector<Case> cases{
        {1, "A", "1"},
        {2, "a", "2"},
        {3, "a", "3"},
        {4, "a", "4"},
        {1, "b", "Q"},
        {2, "B", "W"},
        {3, "b", "E"},
        {4, "B", "R"},
        {0, "a", ""},
        {5, "a", ""},
        {1, "x", ""},
        {1, "", ""},
    };
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << qPrintable(pty.errorText());
    RecordingNotifier notices;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.relay << " " << c.state);
        DLPIOR4 board;
        board.setPortName(pty.driverPath());
        board.enablePort(QStringLiteral("relay port"), c.relay, QString::fromLatin1(c.state));
        // An ignored command does not even open the port.
        EXPECT_EQ(board.isOpen(), !c.written.isEmpty());
        QByteArray got = pty.readDevice(c.written.size());
        got += pty.drainDevice(40);
        EXPECT_EQ(got, c.written);
    }
    EXPECT_TRUE(notices.notices.isEmpty());
}

TEST(DLPIOR4, LightPatternOnAnOpenBoard)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << qPrintable(pty.errorText());
    DLPIOR4 board;
    board.setPortName(pty.driverPath());
    board.setBaudRate(9600);
    ASSERT_TRUE(board.open());

    // Relay 4 alone, as when the board connects; the same command twice goes out twice.
    board.enablePort(QStringLiteral("x"), 1, QStringLiteral("b"));
    board.enablePort(QStringLiteral("x"), 2, QStringLiteral("b"));
    board.enablePort(QStringLiteral("x"), 3, QStringLiteral("b"));
    board.enablePort(QStringLiteral("x"), 4, QStringLiteral("a"));
    board.enablePort(QStringLiteral("x"), 4, QStringLiteral("a"));
    EXPECT_EQ(pty.readDevice(5), QByteArray("QWE44"));
    EXPECT_EQ(board.baudRate(), 9600);
    EXPECT_TRUE(board.isOpen());
}

// A board that is missing or unplugged: every command says so once, after the caller's turn
// (the callers are the race clock's ticks), and nothing hangs.
TEST(DLPIOR4, PortThatWillNotOpenIsReportedPerCommand)
{
    RecordingNotifier notices;
    DLPIOR4 board;
    board.setPortName(QStringLiteral("/nonexistent/relay-board"));
    for (qint32 relay = 1; relay <= 4; ++relay) {
        board.enablePort(QStringLiteral("relay port"), relay, relay == 2 ? QStringLiteral("a") : QStringLiteral("b"));
    }
    EXPECT_TRUE(notices.notices.isEmpty());
    PtyPair::spin(20);
    EXPECT_EQ(notices.notices, QStringList(4, QStringLiteral("error opening port")));
    EXPECT_FALSE(board.ping(QString()));
}

TEST(DLPIOR4, UnpluggedBoardIsClosedAndReportedOnTheNextCommand)
{
    RecordingNotifier notices;
    auto pty = std::make_unique<PtyPair>();
    ASSERT_TRUE(pty->isReady()) << qPrintable(pty->errorText());
    DLPIOR4 board;
    board.setPortName(pty->driverPath());
    ASSERT_TRUE(board.open());
    pty->hangUp();
    EXPECT_TRUE(PtyPair::waitFor([&] { return !board.isOpen(); }));
    pty.reset(); // the link goes with the line

    board.enablePort(QStringLiteral("relay port"), 4, QStringLiteral("a"));
    PtyPair::spin(20);
    EXPECT_EQ(notices.notices, QStringList(QStringLiteral("error opening port")));
}

TEST(DLPIOR4, PingAsksForThePresenceAnswer)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << qPrintable(pty.errorText());
    DLPIOR4 board;
    board.setPortName(pty.driverPath());

    // The board: answers an apostrophe with the given character.
    auto answerWith = [&](char answer) {
        return std::thread([fd = pty.deviceFd(), answer] {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 2000) > 0) {
                char question = 0;
                if (::read(fd, &question, 1) == 1 && question == '\'') {
                    ::write(fd, &answer, 1);
                }
            }
        });
    };
    for (const char answer : {'R', 'r'}) {
        std::thread boardThread = answerWith(answer);
        EXPECT_TRUE(board.ping(QStringLiteral("relay port"))) << answer;
        boardThread.join();
    }
    std::thread boardThread = answerWith('X');
    EXPECT_FALSE(board.ping(QString()));
    boardThread.join();

    // No answer at all: false, after a short wait.
    EXPECT_FALSE(board.ping(QString()));
    EXPECT_EQ(pty.drainDevice(40), QByteArray("'"));
}
