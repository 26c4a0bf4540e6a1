#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QVector>
#include <memory>

/// An HTTP server on 127.0.0.1 inside the test process: it records each request (method, path,
/// content type, body) and answers with the status and body the test sets. With Tls it speaks
/// HTTPS with a self-signed certificate for 127.0.0.1, made at the first use by the openssl
/// tool, which the web service is told to trust.
class LoopbackHttpServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QString path;
        QByteArray contentType;
        QByteArray body;

        /// The body's fields as a URL-encoded form, decoded.
        QList<QPair<QString, QString>> formFields() const;
        /// The value of one form field; a null text when the form lacks it.
        QString formField(const QString& name) const;
    };

    enum class Transport
    {
        Plain,
        Tls,
    };

    explicit LoopbackHttpServer(Transport transport = Transport::Plain);
    ~LoopbackHttpServer() override;

    /// True when the server listens (a Tls server also needs its certificate).
    bool isListening() const;

    /// "127.0.0.1:port", for the web service host setting.
    QString hostAndPort() const;
    /// Runs the event loop until `count` requests arrived or the time runs out; false on time-out.
    bool waitForRequests(int count, int timeoutMs = 5000);

    QVector<Request> requests;
    int status = 200;
    QByteArray replyBody;

private:
    void onConnection();

    std::unique_ptr<QTcpServer> m_server;
};
