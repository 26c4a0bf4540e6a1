#include "LoopbackHttpServer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "core/WebService.h"

namespace {

struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;
};

/// One self-signed certificate for 127.0.0.1 per test process.
const TestCertificate& testCertificate()
{
    // The lambda runs once, on the first call; if it fails, the empty result stays for the whole
    // process.
    static const TestCertificate made = [] {
        TestCertificate result;
        // The folder and its files vanish when the lambda returns, so both files are read before
        // then.
        QTemporaryDir folder;
        const QString key = folder.filePath(QStringLiteral("key.pem"));
        const QString certificate = folder.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req",
                       "-x509",
                       "-newkey",
                       "rsa:2048",
                       "-nodes",
                       "-days",
                       "2",
                       "-subj",
                       "/CN=127.0.0.1",
                       "-addext",
                       "subjectAltName=IP:127.0.0.1",
                       "-keyout",
                       key,
                       "-out",
                       certificate});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            qWarning() << "openssl could not make the test certificate:" << openssl.readAllStandardError();
            return result;
        }
        QFile keyFile(key);
        QFile certificateFile(certificate);
        if (keyFile.open(QIODevice::ReadOnly) && certificateFile.open(QIODevice::ReadOnly)) {
            result.key = QSslKey(keyFile.readAll(), QSsl::Rsa);
            result.certificate = QSslCertificate(certificateFile.readAll());
        }
        return result;
    }();
    return made;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(Transport transport)
{
    if (transport == Transport::Tls) {
        const TestCertificate& made = testCertificate();
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(made.certificate);
        tls.setPrivateKey(made.key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(tls);
        m_server = std::move(server);
        GM_TrustWebServiceCertificates({made.certificate});
        // Without a certificate the server never listens, so isListening is false and hostAndPort
        // shows port 0.
        if (made.certificate.isNull()) {
            return;
        }
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // Port 0 lets the system pick a free port, which hostAndPort reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &LoopbackHttpServer::onConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::isListening() const
{
    return m_server->isListening();
}

QString LoopbackHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort());
}

bool LoopbackHttpServer::waitForRequests(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (requests.size() < count && !deadline.hasExpired()) {
        QEventLoop loop;
        // Each round processes events for at most 10 ms and then checks the count again; with the
        // default 5000 ms that is about 500 rounds.
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return requests.size() >= count;
}

void LoopbackHttpServer::onConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Each socket has its own buffer that outlives single reads, because a request can arrive
        // in several pieces.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer]() {
            *buffer += socket->readAll();
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0) {
                return;
            }
            // Lines are split on '\n', and trimming removes each trailing '\r'.
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            Request request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = QString::fromLatin1(first.value(1));
            qsizetype length = 0;
            for (const QByteArray& line : lines.mid(1)) {
                // A line without a colon gives −1, and left(−1) returns the whole line, so the
                // line matches neither name.
                const qsizetype colon = line.indexOf(':');
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-length") {
                    // A value that is not a number gives 0, so the body is taken as empty.
                    length = value.toLongLong();
                } else if (name == "content-type") {
                    request.contentType = value;
                }
            }
            // Example: headerEnd 100 and length 12 need 116 buffered bytes before the request
            // counts.
            if (buffer->size() < headerEnd + 4 + length) {
                return;
            }
            request.body = buffer->mid(headerEnd + 4, length);
            requests.append(request);
            // The reason phrase is "OK" for every status; closing the connection keeps it to one
            // request.
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " OK\r\nContent-Length: " +
                          QByteArray::number(replyBody.size()) + "\r\nConnection: close\r\n\r\n" + replyBody);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

QList<QPair<QString, QString>> LoopbackHttpServer::Request::formFields() const
{
    QList<QPair<QString, QString>> fields;
    // Example: "a=1&b=x+y" yields ("a","1") and ("b","x y").
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        const qsizetype eq = pair.indexOf('=');
        // '+' becomes a space before percent-decoding, so "%2B" still decodes to '+'.
        auto decode = [](QByteArray bytes) { return QUrl::fromPercentEncoding(bytes.replace('+', ' ')); };
        // A pair without '=' gives the whole pair as the name and a null value.
        fields.append({decode(pair.left(eq)), decode(eq < 0 ? QByteArray() : pair.mid(eq + 1))});
    }
    return fields;
}

QString LoopbackHttpServer::Request::formField(const QString& name) const
{
    for (const auto& [key, value] : formFields()) {
        if (key == name) {
            // A field that is present but has no value comes back empty, not null, so callers can
            // tell it from a missing field; the first match wins.
            return value.isNull() ? QStringLiteral("") : value;
        }
    }
    return QString();
}
