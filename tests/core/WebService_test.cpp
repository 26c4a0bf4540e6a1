/*
 * Tests that a form is posted to the configured host only over a verified TLS connection. postTo
 * sets the host, posts kForm, waits for the reply callback and then sets the host back to an empty
 * string. One test checks that the loopback TLS server receives exactly the form-encoded body and
 * that its reply comes back. The other checks that a plain TCP listener and a TLS server with an
 * untrusted certificate receive no form data, and that the callback reports 0.
 */
#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

#include <gtest/gtest.h>

#include "LoopbackHttpServer.h"
#include "PtyPair.h"
#include "QtPrinters.h"
#include "core/WebService.h"

namespace {

// The values hold '@', '+', '&', spaces and '%', and each of these must be percent-encoded in the
// posted body.
const QList<FormField> kForm = {{"email", "ann@club.example"}, {"message", "Lap+times & 100% more"}};

/// Posts the form to the host and waits for the reply's status; nullopt when none came.
std::optional<int> postTo(const QString& host, QByteArray* body = nullptr)
{
    GM_SetWebServiceHost(host);
    std::optional<int> status;
    // The callback writes into status by reference, so status stays empty until a reply or failure
    // is reported.
    const bool posted = GM_PostForm("/bmrclients/messages/post/", kForm, [&](int code, const QByteArray& reply) {
        status = code;
        if (body) {
            *body = reply;
        }
    });
    EXPECT_TRUE(posted);
    // If the callback never runs within the limit, status is still nullopt and the caller's
    // EXPECT_EQ fails.
    PtyPair::waitFor([&] { return status.has_value(); }, 10000);
    // Clearing the host keeps later posts from reaching this test's server.
    GM_SetWebServiceHost(QString());
    return status;
}

} // namespace

TEST(WebService, PostsTheFormOverTlsByteForByte)
{
    LoopbackHttpServer server(LoopbackHttpServer::Transport::Tls);
    ASSERT_TRUE(server.isListening());
    server.replyBody = "thanks";
    QByteArray body;
    EXPECT_EQ(postTo(server.hostAndPort(), &body), 200);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].path, "/bmrclients/messages/post/");
    EXPECT_EQ(server.requests[0].body, GM_EncodeForm(kForm));
    // A worked encoding: '@' becomes %40, '+' becomes %2B, a space becomes %20, '&' becomes %26
    // and '%' becomes %25.
    EXPECT_EQ(server.requests[0].body, "email=ann%40club.example&message=Lap%2Btimes%20%26%20100%25%20more");
    EXPECT_EQ(body, "thanks");
}

TEST(WebService, RefusesToSendWhenTheConnectionCannotBeSecured)
{
    // A plain HTTP service: every byte it receives is kept, and none of the form may be among them.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    QByteArray received;
    QObject::connect(&plain, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = plain.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, [&received, socket] {
                received += socket->readAll();
                // The listener answers any bytes with a valid HTTP 200, so a status of 0 shows the
                // client did not accept a plain-HTTP exchange.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
            });
        }
    });
    EXPECT_EQ(postTo(QStringLiteral("127.0.0.1:%1").arg(plain.serverPort())), 0);
    EXPECT_FALSE(received.contains("ann")) << received.toStdString();
    EXPECT_FALSE(received.contains("POST"));

    // A TLS service whose certificate nobody vouches for.
    LoopbackHttpServer untrusted(LoopbackHttpServer::Transport::Tls);
    // With an empty trust list the loopback server's certificate cannot be verified, so no request
    // may be recorded.
    GM_TrustWebServiceCertificates({});
    EXPECT_EQ(postTo(untrusted.hostAndPort()), 0);
    EXPECT_TRUE(untrusted.requests.isEmpty());
}
