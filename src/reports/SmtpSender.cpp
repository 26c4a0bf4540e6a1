#include "reports/SmtpSender.h"

#include <QUrl>
#include <cstring>
#include <mutex>

#include <curl/curl.h>

namespace {

struct Upload
{
    QByteArray bytes;
    qsizetype sent = 0;
    const std::atomic<bool>* abort = nullptr;
    /// The end of the message went to curl, which ends the DATA with it: from here on the
    /// server may take the message whatever happens to the connection.
    bool ended = false;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* userData)
{
    auto* upload = static_cast<Upload*>(userData);
    // A stopped delivery never lets the message's end go: a server without it takes nothing.
    if (upload->abort && upload->abort->load()) {
        return CURL_READFUNC_ABORT;
    }
    const size_t room = size * count;
    const size_t left = size_t(upload->bytes.size() - upload->sent);
    const size_t chunk = std::min(room, left);
    std::memcpy(buffer, upload->bytes.constData() + upload->sent, chunk);
    upload->sent += qsizetype(chunk);
    // curl ends the DATA once it has the size it was given, without asking for more.
    upload->ended = upload->sent == upload->bytes.size();
    return chunk;
}

int checkAbort(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* abort = static_cast<const std::atomic<bool>*>(userData);
    return abort && abort->load() ? 1 : 0;
}

QByteArray angleAddress(const QString& address)
{
    return '<' + address.toUtf8() + '>';
}

} // namespace

void prepareMailLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

MailDelivery sendMail(const MailMessage& message,
                      const SmtpSettings& settings,
                      const SmtpTimeouts& timeouts,
                      const std::atomic<bool>* abort)
{
    prepareMailLibrary();
    MailDelivery delivery{message.id, message.to, message.subject, false, QString(), message.race};

    const bool implicitTls = settings.encrypt && settings.port == 465;
    QUrl url;
    url.setScheme(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(settings.server);
    url.setPort(settings.port);
    if (!url.isValid() || settings.server.isEmpty() || settings.port <= 0 || settings.port > 65535) {
        delivery.error =
            QStringLiteral("The server name or port is not valid: %1:%2").arg(settings.server).arg(settings.port);
        return delivery;
    }

    CURL* curl = curl_easy_init();
    if (!curl) {
        delivery.error = QStringLiteral("The SMTP client could not be started");
        return delivery;
    }
    Upload upload{composeMailMessage(message, QDateTime::currentDateTime(), newMessageId(message.from)), 0, abort};
    const QByteArray urlText = url.toEncoded();
    const QByteArray username = settings.username.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray from = angleAddress(message.from);
    curl_slist* recipients = curl_slist_append(nullptr, angleAddress(message.to).constData());
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(settings.encrypt && !implicitTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(curl, CURLOPT_USERNAME, username.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.bytes.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(timeouts.connectSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(timeouts.transferSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, static_cast<void*>(const_cast<std::atomic<bool>*>(abort)));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        delivery.ok = true;
    } else if (code == CURLE_ABORTED_BY_CALLBACK && abort && abort->load()) {
        delivery.stopped = true;
        delivery.mayHaveArrived = upload.ended;
        delivery.error = QStringLiteral("Sending was stopped");
    } else {
        delivery.error = QString::fromUtf8(curl_easy_strerror(code));
        const QString detail = QString::fromUtf8(errorText).trimmed();
        if (!detail.isEmpty() && detail != delivery.error) {
            delivery.error += QStringLiteral(": ") + detail;
        }
    }
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    return delivery;
}
