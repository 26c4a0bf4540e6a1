#pragma once

#include <atomic>

#include "reports/MailMessage.h"

/// How long one delivery may take, in seconds.
struct SmtpTimeouts
{
    /// Until the connection to the server stands (TLS included).
    int connectSeconds = 20;
    /// For the whole delivery, connecting included.
    int transferSeconds = 90;
};

/// Delivers one message by SMTP with libcurl, blocking until it is accepted, refused, timed out
/// or aborted: meant for a worker thread. Authenticates with the settings' user name and
/// password. `abort`, when given and set, ends the delivery at curl's next progress check.
MailDelivery sendMail(const MailMessage& message,
                      const SmtpSettings& settings,
                      const SmtpTimeouts& timeouts = {},
                      const std::atomic<bool>* abort = nullptr);

/// Prepares libcurl for use by several threads; call once from the main thread before sending.
void prepareMailLibrary();
