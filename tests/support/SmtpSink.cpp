/*
 * Starts a Python SMTP sink as a child process and learns its port from a "PORT n" line it prints
 * on standard output. The messages it accepts are read back from the .eml files it leaves in the
 * object's temporary folder. Each read lists the folder anew, orders the files by the number
 * before the first dot, and parses each into lower-case headers and a body decoded by its transfer
 * encoding. The destructor kills the process.
 */
#include "SmtpSink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>

// On any failure the constructor returns early with m_error set and the port left at 0, so a test
// checks error() before it uses port().
SmtpSink::SmtpSink(const QString& user, const QString& password, double slowSeconds, SlowAt slowAt)
{
    // The interpreter path is fixed when the build is configured; empty means none was found then.
    const QString python = QStringLiteral(BRENMOOR_SMTP_SINK_PYTHON);
    if (python.isEmpty()) {
        m_error = QStringLiteral("No python3 with aiosmtpd was found when the build was configured");
        return;
    }
    m_process.setProgram(python);
    // The sink gets the folder to store messages in, the credentials as "user:password" and its
    // delay; SlowAt::EndOfData passes "data", MailFrom passes "mail".
    m_process.setArguments({QStringLiteral(BRENMOOR_SOURCE_DIR "/tests/support/smtp_sink.py"),
                            m_dir.path(),
                            QStringLiteral("--auth"),
                            user + QLatin1Char(':') + password,
                            QStringLiteral("--slow"),
                            QString::number(slowSeconds),
                            QStringLiteral("--slow-at"),
                            slowAt == SlowAt::EndOfData ? QStringLiteral("data") : QStringLiteral("mail")});
    // Only standard error is forwarded, so standard output stays readable for the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("The SMTP sink did not start: ") + m_process.errorString();
        return;
    }
    // waitForReadyRead may return early with nothing read while the sink starts: poll the line.
    const QDeadlineTimer deadline(15000);
    // The loop also stops if the process exits; lines that do not begin with "PORT " are read and
    // dropped.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        if (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT ")) {
                // "PORT 2525" gives mid(5) = "2525", so the port is 2525.
                m_port = line.mid(5).toInt();
                return;
            }
        }
    }
    m_error = QStringLiteral("The SMTP sink did not report its port");
}

SmtpSink::~SmtpSink()
{
    // The process is killed and waited for in the destructor's body, before the members are
    // destroyed, so it is gone before the temporary folder is removed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QList<SmtpSink::Mail> SmtpSink::mails() const
{
    QStringList files = QDir(m_dir.path()).entryList({QStringLiteral("*.eml")}, QDir::Files);
    // Numeric order puts "9.eml" before "10.eml", where a text sort would put 10 first.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char('.'), 0, 0).toInt() < b.section(QLatin1Char('.'), 0, 0).toInt();
    });
    QList<Mail> result;
    for (const QString& name : files) {
        QFile file(QDir(m_dir.path()).filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            result.append(parse(file.readAll()));
        }
    }
    return result;
}

QList<SmtpSink::Mail> SmtpSink::waitForMails(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QList<Mail> received = mails();
    while (received.size() < count && !deadline.hasExpired()) {
        // The calling thread's events run between looks, so code on that thread can go on sending.
        // The result may hold fewer than count messages on timeout, or more than count.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        received = mails();
    }
    return received;
}

SmtpSink::Mail SmtpSink::parse(const QByteArray& raw)
{
    Mail mail;
    mail.raw = raw;
    QByteArray text = raw;
    // raw keeps the bytes as received; after this step the header and body split on the first
    // blank line works for both CRLF and LF text.
    text.replace("\r\n", "\n");
    const qsizetype split = text.indexOf("\n\n");
    const QByteArray head = split < 0 ? text : text.left(split);
    // With no blank line, everything is header and the body is empty.
    const QByteArray body = split < 0 ? QByteArray() : text.mid(split + 2);
    QList<QByteArray> lines;
    for (const QByteArray& line : head.split('\n')) {
        // A line starting with a space or tab joins the previous one. Its newline is dropped, but
        // its leading blank is kept.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !lines.isEmpty()) {
            lines.last() += line;
        } else {
            lines.append(line);
        }
    }
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        // The check colon > 0 drops lines with no colon and lines with nothing before it.
        if (colon > 0) {
            const QByteArray name = line.left(colon).trimmed().toLower();
            // The first of repeated headers wins.
            if (!mail.headers.contains(name)) {
                mail.headers.insert(name, line.mid(colon + 1).trimmed());
            }
        }
    }
    const QByteArray encoding = mail.header("Content-Transfer-Encoding").toLower();
    if (encoding == "base64") {
        mail.body = QByteArray::fromBase64(body);
    } else if (encoding == "quoted-printable") {
        QByteArray soft = body;
        // Soft line breaks "=\n" are removed first. Then each =XX becomes one byte: "caf=C3=A9"
        // gives "caf" followed by the bytes C3 A9.
        soft.replace("=\n", "");
        mail.body = QByteArray::fromPercentEncoding(soft, '=');
    } else {
        mail.body = body;
    }
    return mail;
}
