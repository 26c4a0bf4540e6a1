#include "core/WebService.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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

} // namespace

QString GM_WebServiceHost()
{
    return hostSetting();
}

void GM_SetWebServiceHost(const QString& host)
{
    hostSetting() = host;
}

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
    QNetworkRequest request(QUrl(QStringLiteral("http://") + host + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(kTransferTimeoutMs);

    // Each post has its own manager, which goes with the reply: nothing is shared between posts
    // and nothing waits for one.
    auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkReply* reply = manager->post(request, GM_EncodeForm(fields));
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
