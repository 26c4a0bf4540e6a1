#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <functional>

/// One field of a URL-encoded form: name and value.
using FormField = QPair<QString, QString>;

/// The host of the maker's web service ("name" or "name:port"). It is a setting of the build
/// (BRENMOOR_WEB_HOST, empty by default); tests point it at a loopback server. Empty means
/// nothing is ever posted.
QString GM_WebServiceHost();
void GM_SetWebServiceHost(const QString& host);

/// The body of a URL-encoded form. Every byte outside the unreserved characters is
/// percent-encoded, '+' and blanks included, so values arrive exactly as given.
QByteArray GM_EncodeForm(const QList<FormField>& fields);

/// Certificates trusted for the web service beside the system's own authorities (tests trust the
/// self-signed certificate of their loopback server this way).
void GM_TrustWebServiceCertificates(const QList<QSslCertificate>& certificates);

/// Posts a URL-encoded form over HTTPS to `path` on the web service host, without waiting: the
/// forms carry e-mail addresses, messages and system details. `onReply`, when given, runs on the
/// event loop with the HTTP status (0 when the service could not be reached or the connection
/// could not be secured, in which case nothing of the form was sent) and the body of the reply.
/// The transfer gives up after 30 seconds. Returns false, posting nothing, when no host is set or
/// this system has no TLS.
bool GM_PostForm(const QString& path,
                 const QList<FormField>& fields,
                 std::function<void(int status, const QByteArray& body)> onReply = {});
