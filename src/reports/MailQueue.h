#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

#include "reports/MailMessage.h"
#include "reports/SmtpSender.h"

class MailCourier;
class Preferences;
class QThread;

/// The program's outgoing e-mail queue: messages wait here until run() hands them to a worker
/// thread, which does nothing but the blocking SMTP delivery and reports each outcome back
/// through deliveryFinished (a queued signal), so a slow or dead server never holds up the
/// caller. A failed delivery is reported, never dropped silently; the messages of a run that
/// found the settings incomplete stay queued for the next run.
///
/// One instance lives as long as the main window. Everything but the delivery runs on the
/// thread that owns the queue.
class MailQueue final : public QObject
{
    Q_OBJECT

public:
    enum class RunResult
    {
        Started,
        NothingQueued,
        SettingsIncomplete,
    };

    /// How far a message handed over has gone.
    enum class Progress
    {
        /// Its delivery has not begun: nothing of it went to the server.
        Waiting,
        /// Being delivered; its end has not gone to the server.
        Sending,
        /// Its end went to the server, which may take it: with a courier, as soon as it carries it.
        WholeMessageOut,
    };

    explicit MailQueue(Preferences& prefs, QObject* parent = nullptr);
    /// Stops the delivery in progress and waits for it about two seconds at most; messages not
    /// yet delivered are not sent. A delivery that does not end in that time (it cannot be
    /// stopped) is left to end on its own thread, which holds nothing of the queue's and is
    /// deleted, on the queue's thread, once it has ended.
    ~MailQueue() override;

    /// Copies the e-mail settings from the preferences, then queues one message from the sender
    /// setting to the one recipient, with the HTML body unchanged. Subject and recipient lose
    /// their control characters. `race` names the race whose results it carries. Returns the
    /// message's id (from 1), or 0, queuing nothing, when the body or the cleaned recipient is empty.
    quint64 newMessage(const QString& subject,
                       const QString& htmlBody,
                       const QString& recipient,
                       const QString& race = QString());

    /// Hands every queued message to the worker, newest first, with the settings of the last
    /// newMessage. Incomplete settings (no server, user name or password, or port 0) keep them
    /// queued. Safe while an earlier run is still delivering: the new batch follows it.
    RunResult run();

    /// Ends the deliveries of the worker for good: the one under way at its next progress check,
    /// before the message's end goes to the server where it has not gone yet, and every later
    /// one before it begins. Each is still reported, as stopped. A courier's are not stopped.
    void stop();

    /// Messages waiting for a run.
    int queuedCount() const
    {
        return int(m_queue.size());
    }

    /// Messages handed to the worker whose outcome has not come back yet.
    int deliveringCount() const
    {
        return m_delivering;
    }

    /// The messages not delivered yet: those handed to the worker whose outcome has not come
    /// back, then those waiting for a run.
    QVector<MailMessage> undelivered() const;

    /// How far the message of `id` has gone while its outcome has not come back; Waiting for
    /// one that was never handed over.
    Progress progress(quint64 id) const
    {
        return m_progress.value(id, Progress::Waiting);
    }

    void setTimeouts(const SmtpTimeouts& timeouts)
    {
        m_timeouts = timeouts;
    }

    /// Hands the batches of later runs to `courier` instead of the worker thread; null gives them
    /// back to the worker. Not owned: it lives as long as the queue, or is set back to null first.
    void setCourier(MailCourier* courier)
    {
        m_courier = courier;
    }

    /// Delivers one message on the worker thread, as sendMail does.
    using Delivery = std::function<MailDelivery(const MailMessage& message,
                                                const SmtpSettings& settings,
                                                const SmtpTimeouts& timeouts,
                                                const std::atomic<bool>* abort,
                                                const std::function<void()>& wholeMessageOut)>;

    /// Has the worker deliver the messages of later runs with `delivery` in place of sendMail;
    /// null gives them back to sendMail. Unlike a courier's, these go the worker's whole way: its
    /// progress, its stop, the queue's end. A copy runs on the worker thread, which may outlive
    /// the queue.
    void setDelivery(Delivery delivery)
    {
        m_delivery = std::move(delivery);
    }

signals:
    /// The outcome of one message handed over by run(), on the queue's thread.
    void deliveryFinished(const MailDelivery& delivery);

private:
    void finished(const MailDelivery& delivery);

    Preferences& m_prefs;
    SmtpSettings m_settings;
    SmtpTimeouts m_timeouts;
    QVector<MailMessage> m_queue;
    /// Handed to the worker or the courier, until their outcome comes back.
    QVector<MailMessage> m_handedOver;
    /// Of those handed over, the ones that have gone further than Waiting.
    QHash<quint64, Progress> m_progress;
    quint64 m_nextId = 1;
    int m_delivering = 0;
    /// Not a member object: one that must be left running outlives the queue.
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    MailCourier* m_courier = nullptr;
    Delivery m_delivery;
    std::shared_ptr<std::atomic<bool>> m_abort;
};
