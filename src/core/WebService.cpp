/*
 * Holds the web service host and extra trusted certificates in function-local statics; the setters
 * change them and each post reads them again. GM_PostForm first checks the host and TLS. It then
 * builds an HTTPS request to host plus path, with a body from GM_EncodeForm and peer verification
 * on. The reply reaches onReply through the finished signal.
 */
#include "core/WebService.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

#ifndef BRENMOOR_WEB_HOST
#define BRENMOOR_WEB_HOST ""
#endif

namespace {

constexpr int kTransferTimeoutMs = 30000;

QString& hostSetting()
{
    static QString host = QStringLiteral(BRENMOOR_WEB_HOST);
    return host;
}

QList<QSslCertificate>& trustedCertificates()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

} // namespace

QString GM_WebServiceHost()
{
    return hostSetting();
}

void GM_SetWebServiceHost(const QString& host)
{
    hostSetting() = host;
}

void GM_TrustWebServiceCertificates(const QList<QSslCertificate>& certificates)
{
    trustedCertificates() = certificates;
}

// {("a", "1 2"), ("b", "x+y")} gives "a=1%202&b=x%2By"; no fields give an empty body.
QByteArray GM_EncodeForm(const QList<FormField>& fields)
{
    QByteArray body;
    for (const FormField& field : fields) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(field.first);
        body += '=';
        body += QUrl::toPercentEncoding(field.second);
    }
    return body;
}

bool GM_PostForm(const QString& path,
                 const QList<FormField>& fields,
                 std::function<void(int status, const QByteArray& body)> onReply)
{
    const QString host = GM_WebServiceHost();
    if (host.isEmpty()) {
        return false;
    }
    if (!QSslSocket::supportsSsl()) {
        qWarning("No TLS on this system: the form to the web service is not sent");
        return false;
    }
    QNetworkRequest request(QUrl(QStringLiteral("https://") + host + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(kTransferTimeoutMs);
    // A certificate that does not verify ends the exchange before any of the form is sent: no
    // ignoreSslErrors() anywhere.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // These are added to the default authorities, not put in their place.
    if (!trustedCertificates().isEmpty()) {
        tls.addCaCertificates(trustedCertificates());
    }
    request.setSslConfiguration(tls);

    // Each post has its own manager, which goes with the reply: nothing is shared between posts
    // and nothing waits for one.
    auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkReply* reply = manager->post(request, GM_EncodeForm(fields));
    // The manager is the connection's context. A reply with no HTTP status, such as a failed
    // connection, gives 0 from toInt(). Reply and manager are deleted after the callback, whether
    // or not one was given.
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager, onReply = std::move(onReply)]() {
        if (onReply) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            onReply(status, reply->readAll());
        }
        reply->deleteLater();
        manager->deleteLater();
    });
    return true;
}
