/*
 * Prepares outgoing mail. It reads the SMTP settings from the preferences and strips control
 * characters from text. It also formats RFC 5322 dates and Message-IDs and composes a message as
 * header lines plus a Base64 HTML body, every line ending in CRLF. A subject that is not short
 * printable ASCII is turned into RFC 2047 encoded words that are folded onto continuation lines.
 */
#include "reports/MailMessage.h"

#include <QLocale>
#include <QUuid>

#include "prefs/Preferences.h"

namespace {

// MIME limits Base64 body lines to 76 characters.
constexpr qsizetype kBase64LineLength = 76;
/// Bytes of UTF-8 per encoded word, so that a word stays within 75 characters.
constexpr qsizetype kEncodedWordBytes = 45;

bool isPlainHeaderText(const QString& text)
{
    // Plain text is written on one unfolded line, so longer text is encoded and folded instead.
    if (text.size() > 900) {
        return false;
    }
    for (const QChar c : text) {
        // Any control character, DEL or non-ASCII character sends the text through the encoded
        // form.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return true;
}

/// RFC 2047 encoded words, folded onto continuation lines; UTF-8 sequences are never split.
QByteArray encodedHeaderText(const QString& text)
{
    if (isPlainHeaderText(text)) {
        return text.toLatin1();
    }
    const QByteArray utf8 = text.toUtf8();
    QList<QByteArray> words;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = std::min(start + kEncodedWordBytes, utf8.size());
        // The end steps back over UTF-8 continuation bytes (10xxxxxx), so a word ends on a
        // character boundary. If byte 45 is the second byte of a two-byte character, end becomes
        // 44, and that character starts the next word.
        while (end < utf8.size() && end > start && (uchar(utf8[end]) & 0xc0) == 0x80) {
            --end;
        }
        words.append("=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=");
        start = end;
    }
    // CRLF followed by a space folds the header, so every word after the first sits on a
    // continuation line.
    return words.join("\r\n ");
}

QString domainOf(const QString& address)
{
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    // lastIndexOf takes the domain after the last '@', which also handles "Name <a@b>" once the
    // '>' is removed.
    QString domain = at < 0 ? QString() : address.mid(at + 1).trimmed();
    domain.remove(QLatin1Char('>'));
    // With no '@' or nothing after it, the Message-ID falls back to a fixed domain, so it always
    // has one.
    return domain.isEmpty() ? QStringLiteral("brenmoor.invalid") : domain;
}

} // namespace

SmtpSettings SmtpSettings::fromPreferences(Preferences& prefs)
{
    SmtpSettings settings;
    settings.encrypt = prefs.readB(QStringLiteral("emailEncrypt"));
    settings.password = prefs.readS(QStringLiteral("emailPassword"));
    settings.port = prefs.readI(QStringLiteral("emailPort"));
    settings.server = sanitizeMailText(prefs.readS(QStringLiteral("emailServer")));
    settings.username = sanitizeMailText(prefs.readS(QStringLiteral("emailUsername")));
    const QString from = prefs.readS(QStringLiteral("emailFrom"));
    // An empty sender preference is built from the already cleaned server name.
    settings.from = sanitizeMailText(from.isEmpty() ? QStringLiteral("racereport@") + settings.server : from);
    return settings;
}

bool SmtpSettings::complete() const
{
    // The encrypt flag and the sender play no part in this check.
    return !server.isEmpty() && !username.isEmpty() && !password.isEmpty() && port != 0;
}

QString sanitizeMailText(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        // Only codes below 0x20 are dropped; DEL and non-ASCII characters are kept.
        if (c.unicode() >= 0x20) {
            clean.append(c);
        }
    }
    return clean;
}

QByteArray mailDate(const QDateTime& date)
{
    const int offset = date.offsetFromUtc();
    // The offset is in seconds: +3600 gives 60 minutes, which is "+0100", and -16200 gives 270
    // minutes, which is "-0430".
    const int minutes = std::abs(offset) / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps the day and month names in English, whatever the user's locale is.
    return (QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QString newMessageId(const QString& from)
{
    return QLatin1Char('<') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') + domainOf(from) +
           QLatin1Char('>');
}

QByteArray composeMailMessage(const MailMessage& message, const QDateTime& date, const QString& messageId)
{
    QByteArray text;
    const auto header = [&text](const char* name, const QByteArray& value) {
        text += name;
        text += ": ";
        text += value;
        text += "\r\n";
    };
    header("Date", mailDate(date));
    // From and To go out as raw UTF-8; only the Subject is encoded.
    header("From", message.from.toUtf8());
    header("To", message.to.toUtf8());
    header("Message-ID", messageId.toUtf8());
    header("Subject", encodedHeaderText(message.subject));
    header("X-Mailer", "Brenmoor Racing SMTP");
    header("MIME-Version", "1.0");
    header("Content-Type", "text/html; charset=UTF-8");
    header("Content-Transfer-Encoding", "base64");
    text += "\r\n";
    // The HTML is sent as Base64 of its UTF-8 bytes, so any character gets through in 7-bit lines.
    const QByteArray body = message.htmlBody.toUtf8().toBase64();
    // A 200-character encoding is split into lines of 76, 76 and 48.
    for (qsizetype i = 0; i < body.size(); i += kBase64LineLength) {
        text += body.mid(i, kBase64LineLength);
        text += "\r\n";
    }
    return text;
}

QString mailFailureNotice(const MailDelivery& delivery)
{
    return QStringLiteral("The e-mail \"%1\" to %2 could not be sent.\n\n%3")
        .arg(delivery.subject, delivery.recipient, delivery.error);
}
