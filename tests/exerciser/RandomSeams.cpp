#include "RandomSeams.h"

#include <QApplication>
#include <QDirIterator>
#include <QImageReader>
#include <QWidget>

// Starts false, so a box opened before any race tick passes the notifier's check.
bool g_inRaceTick = false;

// Ten equally likely kinds from rng() % 10: kind 0 gives one long run of a single letter, kind 1
// an empty string, and kinds 2 to 9 (eight in ten) give one to three entries of the list joined by
// spaces.
QString randomText(std::mt19937_64& rng)
{
    static const QStringList words = {
        QStringLiteral("Ann"),
        QStringLiteral("O'Neil"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("<b>bold</b>"),
        QStringLiteral("<script>alert(1)</script>"),
        QStringLiteral("&amp; &lt;"),
        QStringLiteral("'; DROP TABLE racer_table; --"),
        QStringLiteral("%s %d %1"),
        QStringLiteral("Zoë Ström"),
        QStringLiteral("Łukasz"),
        QStringLiteral("\\n\\t"),
        QStringLiteral("12.5"),
        QStringLiteral("-1"),
        QStringLiteral("0"),
        QStringLiteral("99999999999"),
        QStringLiteral("1e308"),
        QStringLiteral("a,b;c\td"),
        QStringLiteral("x@y.z"),
        QStringLiteral("Heat 3"),
        QStringLiteral(" "),
    };
    const int kind = int(rng() % 10);
    // The length is 200 + rng() % 800, so 200 to 999 characters, all one letter: u'W' plus 0, 1 or
    // 2, which is W, X or Y.
    if (kind == 0) {
        // A long string.
        return QString(int(200 + rng() % 800), QChar(u'W' + char16_t(rng() % 3)));
    }
    if (kind == 1) {
        return QString();
    }
    QStringList parts;
    // A draw of 5 gives 1 + 5 % 3 = 3 words.
    const int count = 1 + int(rng() % 3);
    for (int i = 0; i < count; ++i) {
        // Each word is drawn on its own, so a word may repeat; the modulo by the list's size keeps
        // the index within its 20 entries.
        parts.append(words[int(rng() % quint64(words.size()))]);
    }
    return parts.join(QLatin1Char(' '));
}

// Stopping the running close timer hands the notice's closing to tickNotices; the timers of
// earlier notices were stopped when they opened, so they are not taken twice.
std::shared_ptr<TimedNotice> RandomNotifier::timedNotice(const QString& text, int seconds)
{
    StepLog::note(QStringLiteral("    timed notice (%1 s): ").arg(seconds) + text.left(140).simplified());
    std::shared_ptr<TimedNotice> notice = m_windows.timedNotice(text, seconds);
    // Its close timer runs from its opening: the one running is the new notice's.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* timer = top->findChild<QTimer*>(QStringLiteral("closeTimer"), Qt::FindDirectChildrenOnly);
        if (timer && timer->isActive()) {
            timer->stop();
            m_noticeTimers.append(timer);
        }
    }
    return notice;
}

// Fires each kept timer's timeout directly, once per interval that fits in ms. With an interval of
// 1000 and ms of 2500, elapsed runs 0, 1000 and 2000, so it fires three times. The QPointer test
// stops the firing once the timer is destroyed, and std::max keeps a zero interval from looping
// without end.
void RandomNotifier::tickNotices(int ms)
{
    // Drops the pointers that QPointer nulled when their timers were destroyed.
    m_noticeTimers.removeAll(nullptr);
    // A copy: a tick closes its notice, and a closed one is gone from the list next time.
    const QList<QPointer<QTimer>> timers = m_noticeTimers;
    for (const QPointer<QTimer>& timer : timers) {
        for (int elapsed = 0; timer && elapsed < ms; elapsed += std::max(1, timer->interval())) {
            QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
        }
    }
}

// Sorting both lists makes the file a seed picks independent of the order in which the directory
// lists its files.
RandomFileDialogs::RandomFileDialogs(quint64 seed, const QString& programFolder, const QString& scratchFolder)
    : m_rng(seed)
    , m_scratch(scratchFolder)
{
    QDir().mkpath(scratchFolder);
    QDirIterator files(programFolder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String("BrenmoorDB"))) {
            continue; // the program's own database is not a file a user picks
        }
        m_files.append(path);
        // QImageReader::imageFormat probes the file's content, so only files it can read as images
        // join the pictures.
        if (!QImageReader::imageFormat(path).isEmpty()) {
            m_pictures.append(path);
        }
    }
    m_files.sort();
    m_pictures.sort();
    // A file of junk, one that is empty and one with a name a shell would choke on.
    QFile junk(QDir(scratchFolder).filePath(QStringLiteral("junk.png")));
    if (junk.open(QIODevice::WriteOnly)) {
        // 4096 bytes from the same generator, so the junk is the same for a seed; it joins the
        // pictures below though it holds no image.
        for (int i = 0; i < 4096; ++i) {
            junk.putChar(char(m_rng() % 256));
        }
    }
    // Opened for writing and dropped at once, which creates the file empty.
    QFile(QDir(scratchFolder).filePath(QStringLiteral("empty.xml"))).open(QIODevice::WriteOnly);
    QFile odd(QDir(scratchFolder).filePath(QStringLiteral("it's \"odd\" & <name>.txt")));
    if (odd.open(QIODevice::WriteOnly)) {
        odd.write("racer_id\tname\n1\tAnn\n");
    }
    // Added after sorting, at the lists' end, so they are picked like any listed file.
    m_files << junk.fileName() << QDir(scratchFolder).filePath(QStringLiteral("empty.xml")) << odd.fileName();
    m_pictures << junk.fileName();
}

// A roll of 0 to 2 cancels (three in ten), 3 answers a path in a folder that does not exist, and 4
// to 9 pick a listed file. A picture is drawn from the pictures unless there are none, then from
// all files; with both lists empty the answer is as if cancelled.
QString RandomFileDialogs::pickExisting(const QString& title, bool picture)
{
    const int roll = int(m_rng() % 10);
    QString answer;
    if (roll < 3) {
        answer = QString(); // cancelled
    } else if (roll < 4) {
        answer = QDir(m_scratch).filePath(QStringLiteral("missing/none.png"));
    } else {
        const QStringList& from = picture && !m_pictures.isEmpty() ? m_pictures : m_files;
        answer = from.isEmpty() ? QString() : from[int(m_rng() % quint64(from.size()))];
    }
    StepLog::note(QStringLiteral("    open dialog \"%1\" answered: %2")
                      .arg(title.left(60), answer.isEmpty() ? QStringLiteral("(cancelled)") : answer));
    return answer;
}

QString RandomFileDialogs::openFile(const QString& title, const QString&)
{
    return pickExisting(title, false);
}

QString RandomFileDialogs::openPicture(const QString& title, const QString&)
{
    return pickExisting(title, true);
}

QString RandomFileDialogs::saveFile(const QString& title, const QString&, const QString& suggestedName)
{
    QString answer;
    const int roll = int(m_rng() % 10);
    if (roll < 3) {
        answer = QString();
    } else if (roll < 4) {
        answer = QDir(m_scratch).filePath(QStringLiteral("no such folder/") + suggestedName);
    } else {
        const QString name = suggestedName.isEmpty() ? QStringLiteral("saved") : suggestedName;
        // m_made grows with each answer and is shared with chooseFolder, so each save gets a new
        // path: the first save suggesting report.csv answers 1-report.csv.
        answer = QDir(m_scratch).filePath(QStringLiteral("%1-%2").arg(++m_made).arg(name));
    }
    StepLog::note(QStringLiteral("    save dialog \"%1\" answered: %2")
                      .arg(title.left(60), answer.isEmpty() ? QStringLiteral("(cancelled)") : answer));
    return answer;
}

QString RandomFileDialogs::chooseFolder(const QString& title)
{
    QString answer;
    // Two calls in three (rng() % 3 != 0) create a new numbered folder before answering, so the
    // program gets a folder that exists; the rest cancel.
    if (m_rng() % 3 != 0) {
        answer = QDir(m_scratch).filePath(QStringLiteral("folder-%1").arg(++m_made));
        QDir().mkpath(answer);
    }
    StepLog::note(QStringLiteral("    folder dialog \"%1\" answered: %2")
                      .arg(title.left(60), answer.isEmpty() ? QStringLiteral("(cancelled)") : answer));
    return answer;
}

void StepMailCourier::carry(const QVector<MailMessage>& batch,
                            const SmtpSettings& settings,
                            std::function<void(const MailDelivery&)> delivered)
{
    // One after the other, as the worker delivers a batch.
    int steps = 0;
    for (const MailMessage& message : batch) {
        // Steps add up across the batch, so each message is answered after the one before it:
        // draws of 2, 1 and 3 give 2, 3 and 6 steps.
        steps += int(1 + m_rng() % 3);
        m_waiting.append({message, steps, delivered});
        StepLog::note(QStringLiteral("    e-mail %1 handed over to \"%2\" for %3: answered in %4 steps")
                          .arg(message.id)
                          .arg(settings.server.left(60), message.to.left(60))
                          .arg(steps));
    }
}

// Counts every waiting message down by one, then answers those at zero or below in queue order,
// seven in ten of them refused with one of five client errors.
bool StepMailCourier::step(const std::function<void(const QString&)>& note)
{
    for (Waiting& waiting : m_waiting) {
        --waiting.steps;
    }
    bool answered = false;
    // Taken out before the answer: a message box it opens runs the next steps, and this again.
    for (int i = 0; i < m_waiting.size();) {
        if (m_waiting[i].steps > 0) {
            ++i;
            continue;
        }
        // Taken out before its callback runs, so a nested step does not answer it twice; i stays
        // put because the next entry moves into its place.
        const Waiting due = m_waiting.takeAt(i);
        static const QStringList refusals = {
            QStringLiteral("Couldn't resolve host name"),
            QStringLiteral("Couldn't connect to server"),
            QStringLiteral("Login denied"),
            QStringLiteral("Timeout was reached"),
            QStringLiteral("Failed sending data to the peer"),
        };
        MailDelivery delivery{due.message.id, due.message.to, due.message.subject, true, QString()};
        if (std::bernoulli_distribution(0.7)(m_rng)) {
            delivery.ok = false;
            delivery.error = refusals[int(m_rng() % quint64(refusals.size()))];
        }
        note(QStringLiteral("the mail server answers e-mail %1 to \"%2\": %3")
                 .arg(delivery.id)
                 .arg(delivery.recipient.left(60), delivery.ok ? QStringLiteral("delivered") : delivery.error));
        answered = true;
        ++m_answered;
        due.delivered(delivery);
    }
    return answered;
}
