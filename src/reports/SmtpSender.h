#pragma once

#include <atomic>
#include <functional>

#include "reports/MailMessage.h"

/// How long one delivery may take, in seconds.
struct SmtpTimeouts
{
    /// Until the connection to the server stands (TLS included).
    int connectSeconds = 20;
    /// For the whole delivery, connecting included; 0 sets no bound.
    int transferSeconds = 90;
};

/// Delivers one message by SMTP with libcurl, blocking until it is accepted, refused, timed out
/// or aborted: meant for a worker thread. Authenticates with the settings' user name and
/// password. `abort`, when given and set, ends the delivery within about a second, before the
/// message's end goes to the server where it has not gone yet. Returns at the latest about
/// two seconds after the transfer bound, whatever the server does (its connection's end
/// included). `wholeMessageOut`, when set, is called on this thread once the message's end has
/// gone to the connection: from then on the server may take it. A delivery that fails after
/// that is reported as may have arrived, unless the server refused the message at its end.
MailDelivery sendMail(const MailMessage& message,
                      const SmtpSettings& settings,
                      const SmtpTimeouts& timeouts = {},
                      const std::atomic<bool>* abort = nullptr,
                      const std::function<void()>& wholeMessageOut = {});

/// Prepares libcurl for use by several threads; call once from the main thread before sending.
void prepareMailLibrary();
