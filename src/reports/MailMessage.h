#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>

class Preferences;

/// The SMTP settings a message is sent with, copied from the preferences.
struct SmtpSettings
{
    QString server;
    int port = 25;
    QString username;
    QString password;
    /// Send over TLS: implicit TLS on port 465, STARTTLS (required) on any other port.
    bool encrypt = false;
    /// The sender; "racereport@" + server when the preference is empty.
    QString from;

    /// Reads "emailEncrypt", "emailPassword", "emailPort", "emailServer", "emailUsername" and
    /// "emailFrom". Server, user name and sender lose their control characters.
    static SmtpSettings fromPreferences(Preferences& prefs);

    /// Sending needs a server, a user name, a password and a port other than 0.
    bool complete() const;
};

/// One outgoing message: one recipient, an HTML body, the header "X-Mailer".
struct MailMessage
{
    quint64 id = 0;
    QString from;
    QString to;
    QString subject;
    QString htmlBody;
    /// The race whose results it carries; empty for any other message.
    QString race{};
};

/// How the delivery of one message ended.
struct MailDelivery
{
    quint64 id = 0;
    QString recipient;
    QString subject;
    bool ok = false;
    /// Why it failed (the SMTP client's words); empty after a success.
    QString error;
    /// The message's race, as MailMessage::race.
    QString race{};
    /// Ended by MailQueue::stop() before the server confirmed it.
    bool stopped = false;
    /// Not confirmed, though the whole message went to the server (the answer came too late,
    /// the connection was lost, or it was stopped): the server may have taken it.
    bool mayHaveArrived = false;
    /// Stopped before its delivery began: nothing of it went to the server.
    bool neverTried = false;
};

Q_DECLARE_METATYPE(MailDelivery)

/// The text without the characters of codes 0 to 31, nothing put in their place.
QString sanitizeMailText(const QString& text);

/// The message as sent: the headers Date, From, To, Message-ID, Subject (RFC 2047 when it is not
/// plain ASCII), "X-Mailer: Brenmoor Racing SMTP", MIME-Version and Content-Type
/// "text/html; charset=UTF-8", then the body in Base64; every line ends in CRLF.
QByteArray composeMailMessage(const MailMessage& message, const QDateTime& date, const QString& messageId);

/// The date in the form of RFC 5322, in English whatever the locale: "Tue, 05 Mar 2024 14:03:27 +0100".
QByteArray mailDate(const QDateTime& date);

/// A new, unique Message-ID ("<uuid@domain>") for a message from this sender.
QString newMessageId(const QString& from);

/// The notice for a results e-mail that was not delivered.
QString mailFailureNotice(const MailDelivery& delivery);
