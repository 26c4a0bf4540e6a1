#include "reports/SmtpSender.h"

#include <QUrl>
#include <chrono>
#include <cstring>
#include <mutex>

#include <curl/curl.h>

namespace {

/// Beyond the transfer bound, what a delivery may still spend on the QUIT that ends its
/// connection: curl keeps no time-out of its own for that answer but a fixed 120 s.
constexpr std::chrono::seconds kQuitGrace{2};

struct Upload
{
    QByteArray bytes;
    qsizetype sent = 0;
    const std::atomic<bool>* abort = nullptr;
    /// The end of the message went to curl, which ends the DATA with it: from here on the
    /// server may take the message whatever happens to the connection.
    bool ended = false;
    const std::function<void()>* wholeMessageOut = nullptr;
};

/// What the progress check looks at: the caller's stop, and the last moment the delivery may
/// still be under way, its QUIT included.
struct Watch
{
    const std::atomic<bool>* abort = nullptr;
    std::chrono::steady_clock::time_point deadline;
    bool deadlinePassed = false;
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
    if (!upload->ended && upload->sent == upload->bytes.size()) {
        upload->ended = true;
        if (upload->wholeMessageOut && *upload->wholeMessageOut) {
            (*upload->wholeMessageOut)();
        }
    }
    return chunk;
}

/// Also called about once a second while curl waits for an answer, the QUIT's included, which
/// no curl time-out bounds: the deadline ends that wait.
int checkAbort(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* watch = static_cast<Watch*>(userData);
    if (watch->abort && watch->abort->load()) {
        return 1;
    }
    if (std::chrono::steady_clock::now() >= watch->deadline) {
        watch->deadlinePassed = true;
        return 1;
    }
    return 0;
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
                      const std::atomic<bool>* abort,
                      const std::function<void()>& wholeMessageOut)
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
    Upload upload{composeMailMessage(message, QDateTime::currentDateTime(), newMessageId(message.from)),
                  0,
                  abort,
                  false,
                  &wholeMessageOut};
    // A transfer bound of 0 is none, to curl as here.
    Watch watch{abort,
                timeouts.transferSeconds > 0
                    ? std::chrono::steady_clock::now() + std::chrono::seconds(timeouts.transferSeconds) + kQuitGrace
                    : std::chrono::steady_clock::time_point::max()};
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
    // The connection ends inside the transfer, where the progress check still bounds its QUIT:
    // a connection left for curl_easy_cleanup would wait up to 120 s for the server's answer.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    // A name still being looked up is left to its lookup rather than waited for.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, static_cast<void*>(&watch));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(curl);
    long answer = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer);
    if (code == CURLE_OK) {
        delivery.ok = true;
    } else if (code == CURLE_ABORTED_BY_CALLBACK && abort && abort->load()) {
        delivery.stopped = true;
        delivery.error = QStringLiteral("Sending was stopped");
    } else if (code == CURLE_ABORTED_BY_CALLBACK && watch.deadlinePassed) {
        delivery.error = QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
    } else {
        delivery.error = QString::fromUtf8(curl_easy_strerror(code));
        const QString detail = QString::fromUtf8(errorText).trimmed();
        if (!detail.isEmpty() && detail != delivery.error) {
            delivery.error += QStringLiteral(": ") + detail;
        }
    }
    // Once its end went out, the server may hold the message whatever went wrong after it (no
    // answer in time, a lost connection), unless it answered the end with a refusal.
    const bool refusedAtItsEnd = code == CURLE_WEIRD_SERVER_REPLY && answer >= 400;
    delivery.mayHaveArrived = !delivery.ok && upload.ended && !refusedAtItsEnd;
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    return delivery;
}
