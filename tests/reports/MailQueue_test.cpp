/*
 * Drives MailQueue from end to end against loopback servers. Messages are queued with newMessage
 * or sendTestMail, run() hands a batch to a worker or to a MailCourier, and each outcome comes
 * back as a MailDelivery on the deliveryFinished signal, which the fixture collects. The fixture
 * points the preferences at an SmtpSink that checks the login, and outcomes() runs the event loop
 * so that results coming back from the worker get delivered. Other tests swap in a silent server,
 * a held delivery function or HeldCourier. These check timeouts, progress, stopping, and that
 * destroying the queue does not wait for a delivery.
 */
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "ReportsFixture.h"
#include "SilentSmtpServer.h"
#include "SmtpSink.h"
#include "ThreadHold.h"
#include "reports/MailCourier.h"
#include "reports/MailQueue.h"
#include "reports/TestMail.h"

namespace {

/// The e-mail settings pointed at a loopback sink that wants user "club" with password "pw".
class MailQueueTest : public ReportsFixture
{
protected:
    // Runs after every member is built, so the sink's port is known by the time the preferences
    // are written. The timeouts bound each delivery so that failing runs end well inside the 30 s
    // limit of outcomes().
    MailQueueTest()
    {
        prefs->write(QStringLiteral("emailServer"), QStringLiteral("127.0.0.1"));
        prefs->write(QStringLiteral("emailPort"), double(sink.port()));
        prefs->write(QStringLiteral("emailUsername"), QStringLiteral("club"));
        prefs->write(QStringLiteral("emailPassword"), QStringLiteral("pw"));
        prefs->write(QStringLiteral("emailFrom"), QStringLiteral("results@club.example"));
        queue.setTimeouts({5, 20});
    }

    // The test-mail form filled in to match the preferences, in the order sendTestMail checks the
    // fields: from, username, password, server, port.
    TestMailFields filledFields() const
    {
        return {QStringLiteral("results@club.example"),
                QStringLiteral("club"),
                QStringLiteral("pw"),
                QStringLiteral("127.0.0.1"),
                QString::number(sink.port())};
    }

    /// Runs the event loop until `count` outcomes came back or 30 s passed.
    QList<MailDelivery> outcomes(int count)
    {
        QElapsedTimer timer;
        timer.start();
        // Returns as soon as enough outcomes have arrived. After 30 s it returns whatever came,
        // which may be fewer, so callers assert the size.
        while (delivered.size() < count && timer.elapsed() < 30000) {
            // Outcomes from the worker reach the connected lambda only while events are being
            // processed here.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return delivered;
    }

    // Declared before queue and connection. Members are built in declaration order and destroyed
    // in reverse, so the queue ends before the sink does.
    SmtpSink sink{QStringLiteral("club"), QStringLiteral("pw")};
    MailQueue queue{*prefs};
    QList<MailDelivery> delivered;
    // Connected once per fixture. Every outcome of the test lands in delivered, in the order it
    // arrives.
    QMetaObject::Connection connection =
        QObject::connect(&queue, &MailQueue::deliveryFinished, [this](const MailDelivery& d) { delivered.append(d); });
};

/// Keeps the batches it is handed; the test answers them when it likes.
class HeldCourier final : public MailCourier
{
public:
    // Keeps each batch and the server for inspection and stores the callback. Only the last
    // callback is kept, so a later batch replaces the earlier one's answer.
    void carry(const QVector<MailMessage>& batch,
               const SmtpSettings& settings,
               std::function<void(const MailDelivery&)> delivered) override
    {
        batches.append(batch);
        server = settings.server;
        answer = std::move(delivered);
    }

    QList<QVector<MailMessage>> batches;
    QString server;
    std::function<void(const MailDelivery&)> answer;
};

} // namespace

TEST_F(MailQueueTest, TestMailReachesTheSinkWithExactlyItsFields)
{
    // SmtpSink reports here if it could not start.
    ASSERT_TRUE(sink.error().isEmpty()) << sink.error().toStdString();
    // One second back, because the Date header has only whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    const TestMailStart start = sendTestMail(queue, *prefs, filledFields());

    // An empty message means every field passed and the mail was queued.
    EXPECT_TRUE(start.message.isEmpty());
    const QList<MailDelivery> results = outcomes(1);
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].ok) << results[0].error.toStdString();
    // The outcome is matched to its start by the message id.
    EXPECT_EQ(results[0].id, start.messageId);
    EXPECT_EQ(testMailOutcomeText(results[0]), QString());

    const QList<SmtpSink::Mail> mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1);
    const SmtpSink::Mail& mail = mails[0];
    // The sink reports the envelope and the login user as X- headers. The test mail goes from the
    // From address to that same address.
    EXPECT_EQ(mail.header("X-Envelope-From"), "results@club.example");
    EXPECT_EQ(mail.header("X-Envelope-To"), "results@club.example");
    EXPECT_EQ(mail.header("X-Auth-User"), "club");
    EXPECT_EQ(mail.header("From"), "results@club.example");
    EXPECT_EQ(mail.header("To"), "results@club.example");
    EXPECT_EQ(mail.header("Subject"), "Test from Brenmoor Racing Software");
    EXPECT_EQ(mail.header("X-Mailer"), "Brenmoor Racing SMTP");
    EXPECT_EQ(mail.header("Content-Type"), "text/html; charset=UTF-8");
    EXPECT_TRUE(mail.header("Message-ID").endsWith("@club.example>"));
    // Parsed as an RFC 2822 date and required to fall between just before the send and now.
    const QDateTime date = QDateTime::fromString(QString::fromLatin1(mail.header("Date")), Qt::RFC2822Date);
    EXPECT_TRUE(date.isValid() && date >= before && date <= QDateTime::currentDateTime())
        << mail.header("Date").toStdString();
    EXPECT_EQ(mail.body, "This is a test message to verify your email settings");
}

TEST_F(MailQueueTest, TestMailNamesTheFirstEmptyFieldAndQueuesNothing)
{
    // Indexed by the first empty field, in the order the fields are checked.
    const char* const messages[] = {"You must set the From address",
                                    "You must set the Username",
                                    "You must set the Password",
                                    "You must set the Server name",
                                    "You must set the Port number"};
    for (int filled = 0; filled < 5; ++filled) {
        // The fields before the one under test hold text; it and those after it are empty.
        TestMailFields fields = filledFields();
        // The pointers are in the same order as messages. Clearing from index filled onward makes
        // exactly that field the first empty one; with filled = 2, from and username stay and
        // password is the one named.
        QString* texts[] = {&fields.from, &fields.username, &fields.password, &fields.server, &fields.port};
        for (int i = filled; i < 5; ++i) {
            texts[i]->clear();
        }
        const TestMailStart start = sendTestMail(queue, *prefs, fields);
        EXPECT_EQ(start.message, QLatin1String(messages[filled]));
        // A refused start carries id 0.
        EXPECT_EQ(start.messageId, 0u);
    }
    // None of the five attempts reached the queue.
    EXPECT_EQ(queue.queuedCount(), 0);
    EXPECT_EQ(queue.deliveringCount(), 0);
}

TEST_F(MailQueueTest, FailedDeliveriesAreReportedWithTheReason)
{
    // The sink wants "pw", so this login is refused.
    prefs->write(QStringLiteral("emailPassword"), QStringLiteral("wrong"));
    const TestMailStart refused = sendTestMail(queue, *prefs, filledFields());
    // Listening and then closing at once gives a local port with no listener, so the connect
    // fails.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 nobody = closed.serverPort();
    closed.close();
    // The settings come from the preferences as they are when sendTestMail is called, not from the
    // fields. The first mail is refused with the wrong password even though its fields say "pw",
    // and the second, with the right password, goes to the closed port.
    prefs->write(QStringLiteral("emailPassword"), QStringLiteral("pw"));
    prefs->write(QStringLiteral("emailPort"), double(nobody));
    const TestMailStart unreachable = sendTestMail(queue, *prefs, filledFields());

    // The test expects the outcomes in the order the mails were sent.
    const QList<MailDelivery> results = outcomes(2);

    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].id, refused.messageId);
    EXPECT_FALSE(results[0].ok);
    EXPECT_TRUE(results[0].error.contains(QLatin1String("Login denied"))) << results[0].error.toStdString();
    EXPECT_TRUE(testMailOutcomeText(results[0]).startsWith(QLatin1String("The test e-mail could not be sent.\n\n")));
    EXPECT_EQ(results[1].id, unreachable.messageId);
    EXPECT_FALSE(results[1].ok);
    EXPECT_TRUE(results[1].error.contains(QLatin1String("connect"), Qt::CaseInsensitive))
        << results[1].error.toStdString();
    // The notice names the subject and the recipient, then a blank line, then the raw error.
    EXPECT_EQ(mailFailureNotice(results[1]),
              QStringLiteral("The e-mail \"Test from Brenmoor Racing Software\" to results@club.example could not be "
                             "sent.\n\n") +
                  results[1].error);
    // Neither mail reached the sink.
    EXPECT_TRUE(sink.mails().isEmpty());
}

TEST_F(MailQueueTest, ASilentServerTimesOutWithoutHoldingUpTheCallersThread)
{
    QTcpServer silent; // accepts connections (the system does) and never greets
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    prefs->write(QStringLiteral("emailPort"), double(silent.serverPort()));
    // With these timeouts the delivery is expected to fail, but no sooner than 900 ms.
    queue.setTimeouts({1, 2});
    // A 50 ms timer whose ticks prove that the event loop kept running while the worker waited.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);

    QElapsedTimer timer;
    timer.start();
    sendTestMail(queue, *prefs, filledFields());
    // Queuing must return at once, under 200 ms, because the waiting happens on the worker.
    const qint64 queuing = timer.elapsed();
    const QList<MailDelivery> results = outcomes(1);

    EXPECT_LT(queuing, 200);
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0].ok);
    // Either wording of a timeout is accepted.
    EXPECT_TRUE(results[0].error.contains(QLatin1String("timeout"), Qt::CaseInsensitive) ||
                results[0].error.contains(QLatin1String("timed out"), Qt::CaseInsensitive))
        << results[0].error.toStdString();
    EXPECT_GE(timer.elapsed(), 900);
    // The loop went on ticking while the worker waited for the server.
    EXPECT_GT(ticks, 10);
}

TEST_F(MailQueueTest, IncompleteSettingsKeepMessagesUntilARunWithCompleteOnes)
{
    // A zero port makes the settings incomplete, so run() keeps the messages queued.
    prefs->write(QStringLiteral("emailPort"), 0.0);
    const quint64 first =
        queue.newMessage(QStringLiteral("First"), QStringLiteral("<p>1</p>"), QStringLiteral("a@x.example"));
    const quint64 second =
        queue.newMessage(QStringLiteral("Se\ncond"), QStringLiteral("<p>2</p>"), QStringLiteral(" b@x.example\t"));

    EXPECT_EQ(queue.run(), MailQueue::RunResult::SettingsIncomplete);
    EXPECT_EQ(queue.queuedCount(), 2);

    prefs->write(QStringLiteral("emailPort"), double(sink.port()));
    const quint64 third =
        queue.newMessage(QStringLiteral("Third"), QStringLiteral("<p>3</p>"), QStringLiteral("c@x.example"));
    // With complete settings, one run sends all three messages, old and new, and empties the
    // queue.
    EXPECT_EQ(queue.run(), MailQueue::RunResult::Started);
    EXPECT_EQ(queue.queuedCount(), 0);
    EXPECT_EQ(queue.run(), MailQueue::RunResult::NothingQueued);

    const QList<MailDelivery> results = outcomes(3);
    ASSERT_EQ(results.size(), 3);
    // A batch goes out newest first.
    EXPECT_EQ(QList<quint64>({results[0].id, results[1].id, results[2].id}), QList<quint64>({third, second, first}));
    // mails[1] is the second message, because the batch goes out as third, second, first.
    const QList<SmtpSink::Mail> mails = sink.waitForMails(3);
    ASSERT_EQ(mails.size(), 3);
    EXPECT_EQ(mails[1].header("Subject"), "Second");
    EXPECT_EQ(mails[1].header("X-Envelope-To"), "b@x.example");
    EXPECT_EQ(mails[1].body, "<p>2</p>");
}

TEST_F(MailQueueTest, EmptyBodiesAndRecipientsAreNeverQueued)
{
    // A rejected message gets id 0. Here the body is empty; on the next line the recipient is only
    // whitespace.
    EXPECT_EQ(queue.newMessage(QStringLiteral("Subject"), QString(), QStringLiteral("a@x.example")), 0u);
    EXPECT_EQ(queue.newMessage(QStringLiteral("Subject"), QStringLiteral("<p/>"), QStringLiteral(" \r\n")), 0u);
    EXPECT_EQ(queue.queuedCount(), 0);
}

TEST_F(MailQueueTest, ClosingDuringASlowDeliveryDoesNotWaitForTheServer)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    prefs->write(QStringLiteral("emailPort"), double(silent.serverPort()));
    // Held through a pointer so the test can time its destruction.
    auto slow = std::make_unique<MailQueue>(*prefs);
    // These timeouts are far beyond the 3 s limit below, so only a destruction that does not wait
    // for the server passes.
    slow->setTimeouts({60, 120});
    slow->newMessage(QStringLiteral("Subject"), QStringLiteral("<p/>"), QStringLiteral("a@x.example"));
    ASSERT_EQ(slow->run(), MailQueue::RunResult::Started);
    // Gives the worker time to connect and start waiting for the greeting.
    QTest::qWait(300);

    QElapsedTimer timer;
    timer.start();
    // Destroying the queue in the middle of a delivery must return quickly.
    slow.reset();

    EXPECT_LT(timer.elapsed(), 3000);
}

// A delivery that no stop reaches does not hold up the queue's end, which leaves it to end on
// its own thread: the program closes all the same, and the thread goes once the delivery ends.
TEST_F(MailQueueTest, TheQueuesEndLeavesADeliveryThatDoesNotStopToEndOnItsOwn)
{
    // Held far beyond the queue's end, which must not wait for it; a queue that did would still
    // end the test once the hold gives up.
    const auto hold = std::make_shared<ThreadHold>(10000);
    auto ending = std::make_unique<MailQueue>(*prefs);
    // Replaces the SMTP delivery with one that blocks on the hold and ignores the flag and
    // callback it is given, so only a release ends it.
    ending->setDelivery([hold](const MailMessage& message,
                               const SmtpSettings&,
                               const SmtpTimeouts&,
                               const std::atomic<bool>*,
                               const std::function<void()>&) {
        hold->wait();
        // The outcome copies the id, recipient, subject and race from the message.
        return MailDelivery{message.id, message.to, message.subject, false, QStringLiteral("held"), message.race};
    });
    // Releases the hold however the test ends, so a failed assertion does not leave the worker
    // blocked.
    const auto letGo = qScopeGuard([hold] { hold->release(); });
    ending->newMessage(QStringLiteral("Subject"), QStringLiteral("<p/>"), QStringLiteral("a@x.example"));
    ASSERT_EQ(ending->run(), MailQueue::RunResult::Started);
    // Waits until one delivery is inside hold->wait().
    ASSERT_TRUE(hold->waitUntilHeld(1));
    // A QPointer becomes null once the thread object is deleted, which the last check waits for.
    const QPointer<QThread> worker = hold->lastThread();

    ending.reset();

    // Still held after the reset, which shows that the destruction did not wait for the delivery.
    EXPECT_EQ(hold->holding(), 1) << "the queue's end waited for the delivery";
    hold->release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, 10000))
        << "the delivery's thread ends, and is deleted, once the delivery does";
}

// While its outcome has not come back, a message handed over says how far it has gone: the close
// names one the server had whole as one that may arrive, and one never begun as not sent. A
// stop reports both so, the one never begun as never tried.
TEST_F(MailQueueTest, EachMessageHandedOverSaysHowFarItHasGoneUntilItsOutcomeComes)
{
    // Its record shows whether a message was ended and what came after DATA.
    SilentSmtpServer server;
    ASSERT_NE(server.port(), 0);
    prefs->write(QStringLiteral("emailPort"), double(server.port()));
    // The long second timeout keeps the delivery waiting until stop() is called.
    queue.setTimeouts({5, 60});
    const quint64 first =
        queue.newMessage(QStringLiteral("First"), QStringLiteral("<p>1</p>"), QStringLiteral("a@x.example"));
    const quint64 second =
        queue.newMessage(QStringLiteral("Second"), QStringLiteral("<p>2</p>"), QStringLiteral("b@x.example"));
    ASSERT_EQ(queue.run(), MailQueue::RunResult::Started);

    // Newest first: the second is under way, and the server has it whole.
    EXPECT_TRUE(QTest::qWaitFor([&] { return queue.progress(second) == MailQueue::Progress::WholeMessageOut; }, 30000));
    EXPECT_TRUE(server.record().messageEnded);
    EXPECT_EQ(queue.progress(first), MailQueue::Progress::Waiting);

    // stop() ends both messages: the one under way may have arrived, and the waiting one was never
    // tried.
    queue.stop();
    const QList<MailDelivery> results = outcomes(2);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].id, second);
    EXPECT_TRUE(results[0].stopped);
    EXPECT_TRUE(results[0].mayHaveArrived);
    EXPECT_FALSE(results[0].neverTried);
    EXPECT_EQ(results[1].id, first);
    EXPECT_TRUE(results[1].stopped);
    EXPECT_FALSE(results[1].mayHaveArrived);
    EXPECT_TRUE(results[1].neverTried);
    // An id with no pending outcome reads as Waiting.
    EXPECT_EQ(queue.progress(second), MailQueue::Progress::Waiting) << "nothing is kept once the outcome came";
    // Only one end-of-data marker came through, so the first message never started.
    EXPECT_EQ(server.record().afterData.count("\r\n.\r\n"), 1) << "the first never went";
}

TEST_F(MailQueueTest, ACourierCarriesTheBatchesAndTheirOutcomesComeOnlyWhenItAnswers)
{
    HeldCourier courier;
    // With a courier set, run() hands it the whole batch instead of talking to the server.
    queue.setCourier(&courier);
    const quint64 first =
        queue.newMessage(QStringLiteral("First"), QStringLiteral("<p>1</p>"), QStringLiteral("a@x.example"));
    const quint64 second =
        queue.newMessage(QStringLiteral("Second"), QStringLiteral("<p>2</p>"), QStringLiteral("b@x.example"));

    ASSERT_EQ(queue.run(), MailQueue::RunResult::Started);
    QTest::qWait(300);

    // Nothing went to the server and nothing came back on the event loop's own time.
    EXPECT_TRUE(sink.mails().isEmpty());
    EXPECT_TRUE(delivered.isEmpty());
    // Both messages count as delivering until the courier answers for them.
    EXPECT_EQ(queue.deliveringCount(), 2);
    ASSERT_EQ(courier.batches.size(), 1);
    ASSERT_EQ(courier.batches[0].size(), 2);
    // The batch is newest first here too.
    EXPECT_EQ(courier.batches[0][0].id, second);
    EXPECT_EQ(courier.batches[0][1].id, first);
    EXPECT_EQ(courier.server, QStringLiteral("127.0.0.1"));

    // Answering for one message reports it at once, inside this call, and leaves the other still
    // delivering.
    courier.answer({second, QStringLiteral("b@x.example"), QStringLiteral("Second"), false, QStringLiteral("refused")});

    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].id, second);
    EXPECT_EQ(delivered[0].error, QStringLiteral("refused"));
    EXPECT_EQ(queue.deliveringCount(), 1);

    // Set back, the next run goes to the server again.
    queue.setCourier(nullptr);
    queue.newMessage(QStringLiteral("Third"), QStringLiteral("<p>3</p>"), QStringLiteral("c@x.example"));
    ASSERT_EQ(queue.run(), MailQueue::RunResult::Started);
    EXPECT_EQ(sink.waitForMails(1).size(), 1);
    // The courier was given no new batch.
    EXPECT_EQ(courier.batches.size(), 1);
}

TEST_F(MailQueueTest, AnAnswerAfterTheQueueIsGoneDoesNothing)
{
    HeldCourier courier;
    auto gone = std::make_unique<MailQueue>(*prefs);
    gone->setCourier(&courier);
    const quint64 id =
        gone->newMessage(QStringLiteral("Subject"), QStringLiteral("<p/>"), QStringLiteral("a@x.example"));
    ASSERT_EQ(gone->run(), MailQueue::RunResult::Started);
    // The queue is destroyed while the courier still holds its callback.
    gone.reset();

    // The stored callback must do nothing once its queue is gone; the test only needs this call to
    // return.
    courier.answer({id, QStringLiteral("a@x.example"), QStringLiteral("Subject"), true, QString()});

    EXPECT_EQ(courier.batches.size(), 1);
}
