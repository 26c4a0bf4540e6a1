#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

/// A loopback SMTP sink (aiosmtpd under Debian's python3) started by a test: it listens on a free
/// port of 127.0.0.1, requires AUTH with the given user and password (without TLS) and keeps
/// every accepted message. Stopped by the destructor.
class SmtpSink
{
public:
    /// One received message, with the sink's lines X-Envelope-From, X-Envelope-To and X-Auth-User.
    struct Mail
    {
        QByteArray raw;
        /// Header names in lower case; folded lines unfolded; the first of repeated headers.
        QMap<QByteArray, QByteArray> headers;
        /// The body, Base64 or quoted-printable decoded as Content-Transfer-Encoding says.
        QByteArray body;

        QByteArray header(const QByteArray& name) const
        {
            return headers.value(name.toLower());
        }
    };

    /// Where a slow sink takes its time.
    enum class SlowAt
    {
        /// Before it answers MAIL FROM: it has nothing of the message yet.
        MailFrom,
        /// After it stored the whole message, before it answers its end.
        EndOfData,
    };

    /// `slowSeconds`: how long the sink takes to answer at `slowAt`, as a slow server does.
    SmtpSink(const QString& user, const QString& password, double slowSeconds = 0, SlowAt slowAt = SlowAt::MailFrom);
    ~SmtpSink();

    /// Empty once the sink listens; else why it could not start.
    QString error() const
    {
        return m_error;
    }

    int port() const
    {
        return m_port;
    }

    /// Runs the event loop until `count` messages arrived or the time ran out; the messages
    /// received so far, in order of arrival.
    QList<Mail> waitForMails(int count, int timeoutMs = 10000);
    /// The messages received so far.
    QList<Mail> mails() const;

    static Mail parse(const QByteArray& raw);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
