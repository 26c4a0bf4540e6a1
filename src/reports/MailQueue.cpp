#include "reports/MailQueue.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QPointer>
#include <QThread>
#include <algorithm>

#include "prefs/Preferences.h"
#include "reports/MailCourier.h"

namespace {

/// How long the queue's end waits for a stopped delivery: one ends within about a second.
constexpr int kEndWaitMs = 2000;

/// Lives in the worker thread; its only work is the blocking delivery of each batch.
class MailWorker final : public QObject
{
    Q_OBJECT

public:
    explicit MailWorker(std::shared_ptr<std::atomic<bool>> abort)
        : m_abort(std::move(abort))
    {}

    void deliver(const QVector<MailMessage>& batch,
                 const SmtpSettings& settings,
                 const SmtpTimeouts& timeouts,
                 const MailQueue::Delivery& send)
    {
        for (const MailMessage& message : batch) {
            MailDelivery delivery;
            if (m_abort->load()) {
                delivery = {message.id,
                            message.to,
                            message.subject,
                            false,
                            QStringLiteral("Sending was stopped"),
                            message.race};
                delivery.stopped = true;
                delivery.neverTried = true;
            } else {
                emit begun(message.id);
                const quint64 id = message.id;
                delivery = send(message, settings, timeouts, m_abort.get(), [this, id] { emit wholeMessageOut(id); });
            }
            emit delivered(delivery);
        }
    }

signals:
    void begun(quint64 id);
    void wholeMessageOut(quint64 id);
    void delivered(const MailDelivery& delivery);

private:
    std::shared_ptr<std::atomic<bool>> m_abort;
};

} // namespace

MailQueue::MailQueue(Preferences& prefs, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_abort(std::make_shared<std::atomic<bool>>(false))
{
    qRegisterMetaType<MailDelivery>();
    prepareMailLibrary();
    m_thread = new QThread;
    auto* worker = new MailWorker(m_abort);
    worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(
        worker,
        &MailWorker::begun,
        this,
        [this](quint64 id) { m_progress.insert(id, Progress::Sending); },
        Qt::QueuedConnection);
    connect(
        worker,
        &MailWorker::wholeMessageOut,
        this,
        [this](quint64 id) { m_progress.insert(id, Progress::WholeMessageOut); },
        Qt::QueuedConnection);
    connect(worker, &MailWorker::delivered, this, &MailQueue::finished, Qt::QueuedConnection);
    m_worker = worker;
    m_thread->setObjectName(QStringLiteral("Brenmoor e-mail"));
    m_thread->start(QThread::LowestPriority);
}

MailQueue::~MailQueue()
{
    m_abort->store(true);
    m_thread->quit();
    // A thread left running below deletes itself once it has ended; deleted here, it takes the
    // call with it.
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    if (m_thread->wait(QDeadlineTimer(kEndWaitMs))) {
        delete m_thread;
        return;
    }
    // The program's end must not wait on a server: the thread is left to end by itself. Its
    // worker holds copies of the messages and settings and a share of the stop flag, and its
    // outcomes go nowhere once the queue is gone.
    qWarning() << "An e-mail delivery did not stop in time; it is left to end on its own.";
}

quint64
MailQueue::newMessage(const QString& subject, const QString& htmlBody, const QString& recipient, const QString& race)
{
    m_settings = SmtpSettings::fromPreferences(m_prefs);
    const QString to = sanitizeMailText(recipient).trimmed();
    if (htmlBody.isEmpty() || to.isEmpty()) {
        return 0;
    }
    MailMessage message{m_nextId++, m_settings.from, to, sanitizeMailText(subject), htmlBody, race};
    m_queue.append(message);
    return message.id;
}

MailQueue::RunResult MailQueue::run()
{
    if (m_queue.isEmpty()) {
        return RunResult::NothingQueued;
    }
    if (!m_settings.complete()) {
        return RunResult::SettingsIncomplete;
    }
    QVector<MailMessage> batch = std::exchange(m_queue, {});
    std::reverse(batch.begin(), batch.end());
    m_delivering += int(batch.size());
    m_handedOver += batch;
    if (m_courier) {
        // Nothing tells how far a courier got: what it carries may be with the server.
        for (const MailMessage& message : batch) {
            m_progress.insert(message.id, Progress::WholeMessageOut);
        }
        m_courier->carry(batch, m_settings, [queue = QPointer<MailQueue>(this)](const MailDelivery& delivery) {
            if (queue) {
                queue->finished(delivery);
            }
        });
        return RunResult::Started;
    }
    auto* worker = static_cast<MailWorker*>(m_worker);
    QMetaObject::invokeMethod(
        worker,
        [worker,
         batch,
         settings = m_settings,
         timeouts = m_timeouts,
         send = m_delivery ? m_delivery : Delivery(&sendMail)] { worker->deliver(batch, settings, timeouts, send); },
        Qt::QueuedConnection);
    return RunResult::Started;
}

void MailQueue::stop()
{
    m_abort->store(true);
}

QVector<MailMessage> MailQueue::undelivered() const
{
    return m_handedOver + m_queue;
}

void MailQueue::finished(const MailDelivery& delivery)
{
    --m_delivering;
    m_handedOver.removeIf([&delivery](const MailMessage& message) { return message.id == delivery.id; });
    m_progress.remove(delivery.id);
    emit deliveryFinished(delivery);
}

#include "MailQueue.moc"
