#include <QString>
#include <future>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "SilentSmtpServer.h"
#include "reports/SmtpSender.h"

namespace {

SmtpSettings settingsFor(const SilentSmtpServer& server)
{
    SmtpSettings settings;
    settings.server = QStringLiteral("127.0.0.1");
    settings.port = server.port();
    settings.username = QStringLiteral("club");
    settings.password = QStringLiteral("pw");
    settings.from = QStringLiteral("results@club.example");
    return settings;
}

MailMessage resultsMessage(const QString& body = QStringLiteral("<p>Ann 2 laps</p>"))
{
    return {7,
            QStringLiteral("results@club.example"),
            QStringLiteral("boss@club.example"),
            QStringLiteral("Riverside RC, Heat"),
            body,
            QStringLiteral("Heat")};
}

} // namespace

// Once the whole message went to the server, the server may hold it whatever comes after: no
// answer within the transfer bound, a stop, a lost connection. The delivery ends without waiting
// for the server's answer (to the message or to the QUIT that ends the connection: curl would
// wait 120 s for that one), so the client closes the connection while the server is still
// silent; and the message is said to have maybe arrived. A refusal of it is a plain failure.
TEST(SmtpSender, AfterTheWholeMessageTheDeliveryEndsWithoutTheServerAndSaysItMayHaveArrived)
{
    enum class After
    {
        TransferBoundRunsOut,
        Stopped,
        ConnectionLost,
        Refused,
    };

    const struct
    {
        const char* name;
        After after;
        bool mayHaveArrived;
        bool stopped;
        const char* error;
    } cases[] = {
        {"no answer within the transfer bound", After::TransferBoundRunsOut, true, false, "Timeout was reached"},
        {"stopped while the server is silent", After::Stopped, true, true, "Sending was stopped"},
        {"the connection lost at the message's end", After::ConnectionLost, true, false, ""},
        {"the message refused at its end", After::Refused, false, false, ""},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SilentSmtpServer::Options options;
        options.patienceMs = c.after == After::ConnectionLost ? 300 : 30000;
        options.endAnswer = c.after == After::Refused ? "554 5.7.1 Refused\r\n" : nullptr;
        SilentSmtpServer server(options);
        ASSERT_NE(server.port(), 0);
        std::atomic<bool> abort{false};
        int wholeMessageOut = 0;
        auto sent = std::async(std::launch::async, [&] {
            return sendMail(resultsMessage(), settingsFor(server), {5, 3}, &abort, [&] { ++wholeMessageOut; });
        });
        if (c.after == After::Stopped) {
            ASSERT_TRUE(server.waitFor([](const SilentSmtpServer::Record& r) { return r.messageEnded; }));
            abort = true;
        }
        const MailDelivery delivery = sent.get();
        // The server learns of a connection's end a moment after the client closed it.
        server.waitFor([](const SilentSmtpServer::Record& r) { return r.closedByClient + r.closedByServer > 0; });
        const SilentSmtpServer::Record record = server.record();

        EXPECT_FALSE(delivery.ok);
        EXPECT_EQ(delivery.mayHaveArrived, c.mayHaveArrived) << delivery.error.toStdString();
        EXPECT_EQ(delivery.stopped, c.stopped);
        EXPECT_TRUE(delivery.error.startsWith(QLatin1String(c.error))) << delivery.error.toStdString();
        EXPECT_EQ(wholeMessageOut, 1);
        EXPECT_TRUE(record.messageEnded);
        if (c.after == After::TransferBoundRunsOut || c.after == After::Stopped) {
            EXPECT_EQ(record.closedByServer, 0) << "the delivery waited for the server to give up";
            EXPECT_EQ(record.closedByClient, 1);
        }
    }
}

// A delivery stopped while its body is still being sent never lets the message's end go: the
// server, which reads slowly, never sees the line that ends a message's data.
TEST(SmtpSender, ADeliveryStoppedMidBodyNeverHandsOverTheMessagesEnd)
{
    SilentSmtpServer::Options options;
    options.readChunk = 1024;
    options.readPauseMs = 2;
    SilentSmtpServer server(options);
    ASSERT_NE(server.port(), 0);
    // Some 4 MiB of Base64 lines: far more than the connection holds on its way.
    const MailMessage message = resultsMessage(QStringLiteral("<p>%1</p>").arg(QString(3 << 20, QLatin1Char('x'))));
    std::atomic<bool> abort{false};
    int wholeMessageOut = 0;
    auto sent = std::async(std::launch::async, [&] {
        return sendMail(message, settingsFor(server), {5, 60}, &abort, [&] { ++wholeMessageOut; });
    });
    ASSERT_TRUE(server.waitFor([](const SilentSmtpServer::Record& r) { return r.afterData.size() >= (256 << 10); }));

    abort = true;
    server.hurry();
    const MailDelivery delivery = sent.get();
    ASSERT_TRUE(
        server.waitFor([](const SilentSmtpServer::Record& r) { return r.closedByClient + r.closedByServer > 0; }));
    const SilentSmtpServer::Record record = server.record();

    EXPECT_TRUE(delivery.stopped);
    EXPECT_FALSE(delivery.mayHaveArrived);
    EXPECT_EQ(wholeMessageOut, 0);
    EXPECT_FALSE(record.messageEnded) << record.afterData.size() << " bytes";
    EXPECT_FALSE(record.afterData.endsWith("\r\n.\r\n"));
}
