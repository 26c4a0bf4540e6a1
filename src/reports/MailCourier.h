#pragma once

#include <QVector>
#include <functional>

#include "reports/MailMessage.h"

/// Carries the mail queue's batches in place of its SMTP worker thread, for a caller that answers
/// them on a schedule of its own: a walk that must replay step for step cannot wait on a server's
/// time.
class MailCourier
{
public:
    virtual ~MailCourier() = default;
    /// Takes a batch handed over by MailQueue::run(), newest first, with its settings. The
    /// courier reports each message's outcome later, on the queue's thread, by calling
    /// `delivered` once per message; a call after the queue is gone does nothing.
    virtual void carry(const QVector<MailMessage>& batch,
                       const SmtpSettings& settings,
                       std::function<void(const MailDelivery&)> delivered) = 0;
};
