/*
 * Tests emailRaceResults, which renders the HTML race report of a named event and queues one
 * message per chosen address in a MailQueue. ResultsMailTest stores the club and e-mail settings
 * and a Main event with three racers. Each call reads emailRecipients and emailRaceReports again,
 * so a test can change them between calls. Only the first test points the port at an SmtpSink and
 * checks delivered mails; the others count what the queue holds. splitRecipients and
 * resultsMailSubject are also checked on their own.
 */
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "ReportsFixture.h"
#include "SmtpSink.h"
#include "core/WebService.h"
#include "reports/RaceReport.h"
#include "reports/ResultsMail.h"

namespace {

/// A stored main race of three racers (one without an address, one hidden) and the e-mail
/// settings: with `port` 0 the queue keeps what is queued, so a test can count it.
class ResultsMailTest : public ReportsFixture
{
protected:
    ResultsMailTest()
    {
        prefs->write(QStringLiteral("clubName"), QStringLiteral("Riverside RC"));
        prefs->write(QStringLiteral("emailServer"), QStringLiteral("127.0.0.1"));
        prefs->write(QStringLiteral("emailUsername"), QStringLiteral("club"));
        prefs->write(QStringLiteral("emailPassword"), QStringLiteral("pw"));
        prefs->write(QStringLiteral("emailFrom"), QStringLiteral("results@club.example"));
        prefs->write(QStringLiteral("emailPort"), 0.0);
        // Spaces and empty entries around the commas are dropped, leaving two administrators, boss
        // and sec.
        prefs->write(QStringLiteral("emailAdmins"), QStringLiteral(" boss@club.example , ,sec@club.example,"));
        event = addEvent(QStringLiteral("Sunday Final"), QStringLiteral("Timed"), QStringLiteral("Main"));
        const qint64 ann = addRacer(QStringLiteral("Ann"), {}, {}, QStringLiteral(" ann@home.example "));
        const qint64 bob = addRacer(QStringLiteral("Bob"), {}, {}, QString());
        const qint64 cat = addRacer(QStringLiteral("Cat"), {}, {}, QStringLiteral("cat@home.example"));
        // Hidden is set with an UPDATE because addRacer always inserts an enabled, unhidden racer.
        execute(QStringLiteral("UPDATE racer_table SET hidden = 1 WHERE racer_id == ?;"), {cat});
        // Summaries go in as Cat, Ann, Bob with ranks 3, 1, 2.
        addSummary(event, cat, 3, 21, 1, 21, 0);
        addSummary(event, ann, 1, 19, 1, 19, 1);
        addSummary(event, bob, 2, 20, 1, 20, 0);
        for (qint64 racer : {ann, bob, cat}) {
            // Each racer has one lap, number 1. Its time is 20 s plus the racer's id and its place
            // equals that id.
            addLap(event, racer, 1, 20.0 + double(racer), 20.0 + double(racer), int(racer));
        }
    }

    ResultsMailOutcome mail(const ResultsMailRequest& request)
    {
        return emailRaceResults(db(), *prefs, queue, request);
    }

    void setRecipients(int recipients, int reports)
    {
        prefs->write(QStringLiteral("emailRecipients"), recipients);
        prefs->write(QStringLiteral("emailRaceReports"), QString::number(reports));
    }

    qint64 event = 0;
    // The base fixture is built before this member, so prefs already exists here. The port written
    // later in the constructor and in the first test is still the one used, so the queue reads it
    // only when it runs.
    MailQueue queue{*prefs};
};

} // namespace

TEST_F(ResultsMailTest, EveryRecipientGetsTheHtmlReportAdministratorsFirst)
{
    SmtpSink sink(QStringLiteral("club"), QStringLiteral("pw"));
    ASSERT_TRUE(sink.error().isEmpty()) << sink.error().toStdString();
    // The sink's real port replaces 0, so the queue starts sending instead of only keeping the
    // messages.
    prefs->write(QStringLiteral("emailPort"), double(sink.port()));
    setRecipients(3, 0);

    const ResultsMailOutcome outcome = mail({QStringLiteral("Sunday Final")});

    // Four messages: the two administrators plus Ann and Cat; Bob has no address.
    EXPECT_EQ(outcome.queued, 4);
    EXPECT_EQ(outcome.run, MailQueue::RunResult::Started);
    const QList<SmtpSink::Mail> mails = sink.waitForMails(4);
    ASSERT_EQ(mails.size(), 4);
    QStringList recipients;
    for (const SmtpSink::Mail& m : mails) {
        recipients.append(QString::fromUtf8(m.header("X-Envelope-To")));
    }
    // The queue sends a batch newest first: the racers' messages (summary order) after the
    // administrators' (setting order) when read backwards.
    std::reverse(recipients.begin(), recipients.end());
    EXPECT_EQ(recipients,
              QStringList({QStringLiteral("boss@club.example"),
                           QStringLiteral("sec@club.example"),
                           QStringLiteral("cat@home.example"),
                           QStringLiteral("ann@home.example")}));
    // Each message must carry exactly this report for the same event, so every recipient receives
    // the same body.
    const QString body = generateHtmlReport(db(), *prefs, QStringLiteral("Sunday Final"), true).text;
    ASSERT_FALSE(body.isEmpty());
    for (const SmtpSink::Mail& m : mails) {
        EXPECT_EQ(m.header("Subject"), "Riverside RC, Sunday Final");
        EXPECT_EQ(m.header("From"), "results@club.example");
        EXPECT_EQ(m.header("To"), m.header("X-Envelope-To"));
        EXPECT_EQ(m.header("X-Mailer"), "Brenmoor Racing SMTP");
        EXPECT_EQ(QString::fromUtf8(m.body), body);
    }
    EXPECT_TRUE(body.contains(QLatin1String("<td class=\"name\">Ann</td>")));
}

TEST_F(ResultsMailTest, RecipientSettingChoosesAdministratorsRacersOrBoth)
{
    const struct
    {
        int recipients;
        int queued;
    } cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 4}, {7, 0}};

    for (const auto& c : cases) {
        setRecipients(c.recipients, 1);
        const ResultsMailOutcome outcome = mail({QStringLiteral("Sunday Final")});
        EXPECT_EQ(outcome.queued, c.queued) << c.recipients;
    }
    // Port 0 keeps everything queued, so the calls add up in one queue: 0 + 2 + 2 + 4 + 0 = 8.
    EXPECT_EQ(queue.queuedCount(), 8);
}

TEST_F(ResultsMailTest, RaceReportsSettingFiltersByRoundTypeUnlessForced)
{
    const struct
    {
        const char* roundType;
        int reports;
        bool force;
        bool mailed;
    } cases[] = {
        {"Main", 0, false, true},
        {"main", 0, false, true},
        {"Heat", 0, false, false},
        {"Heat", 0, true, true},
        {"Practice", 2, false, false},
        {"PRACTICE", 2, false, false},
        {"Qualifier", 2, false, true},
        {"Practice", 1, false, true},
        {"Practice", 2, true, true},
        {"Time Trial", 0, false, false},
        {"", 2, false, true},
    };

    setRecipients(1, 0);
    int n = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("Race %1").arg(++n);
        // Each case gets a new event with no summary rows, so only the two administrators can be
        // mailed and a mailed race gives 2.
        addEvent(name, QStringLiteral("Timed"), QString::fromLatin1(c.roundType));
        setRecipients(1, c.reports);
        ResultsMailRequest request{name};
        request.force = c.force;
        EXPECT_EQ(mail(request).queued, c.mailed ? 2 : 0) << c.roundType << " " << c.reports << " " << c.force;
    }
}

TEST_F(ResultsMailTest, CorrectionIsMailedOnlyWhenItChangedData)
{
    setRecipients(1, 1);
    // The two requests differ only in their last value. With it false nothing is queued; with it
    // true the two administrators are mailed.
    ResultsMailRequest unchanged{QStringLiteral("Sunday Final"), true, false, false};
    ResultsMailRequest changed{QStringLiteral("Sunday Final"), true, false, true};

    EXPECT_EQ(mail(unchanged).queued, 0);
    EXPECT_EQ(mail(changed).queued, 2);
    EXPECT_EQ(resultsMailSubject(QStringLiteral("Riverside RC"), QStringLiteral("Sunday Final"), true),
              QStringLiteral("Riverside RC, Correction: Sunday Final"));
}

TEST_F(ResultsMailTest, RecipientsAreTrimmedAndEmptyOnesDropped)
{
    // Entries are trimmed and empty ones dropped, but order and duplicates are kept.
    EXPECT_EQ(
        splitRecipients(QStringLiteral(" a@x.example ,, ,b@x.example,a@x.example,")),
        QStringList({QStringLiteral("a@x.example"), QStringLiteral("b@x.example"), QStringLiteral("a@x.example")}));
    EXPECT_TRUE(splitRecipients(QString()).isEmpty());
}

TEST_F(ResultsMailTest, NoReportNoMessage)
{
    setRecipients(3, 1);
    // Without race.xsl the report cannot be generated, so no message is queued and the call
    // returns the transform error text.
    QFile::remove(folder.filePath(QStringLiteral("reports/race.xsl")));

    const ResultsMailOutcome broken = mail({QStringLiteral("Sunday Final")});
    // An empty event name queues nothing; its messages are not checked.
    const ResultsMailOutcome unnamed = mail({QString()});

    EXPECT_EQ(broken.queued, 0);
    EXPECT_EQ(broken.messages,
              QStringList(QStringLiteral("An XML Error Occured, the document was not transformed correctly")));
    EXPECT_EQ(unnamed.queued, 0);
    // Neither call put anything in the queue.
    EXPECT_EQ(queue.queuedCount(), 0);
}
