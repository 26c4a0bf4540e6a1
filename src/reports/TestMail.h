#pragma once

#include <QString>

#include "reports/MailQueue.h"

class Preferences;

/// The texts of the e-mail settings' five fields at the moment Test is pressed.
struct TestMailFields
{
    QString from;
    QString username;
    QString password;
    QString server;
    QString port;
};

/// What pressing Test did: the message to show at once, if any (for an empty field nothing is
/// queued), and the id of the queued test message, whose outcome deliveryFinished reports.
struct TestMailStart
{
    QString message;
    quint64 messageId = 0;
};

/// The e-mail test: the named text of the first empty field (From, Username, Password, Server,
/// Port, in that order), or else one message t_testfrombrenmoor / t_thistestverifyemail queued to
/// the stored sender "emailFrom" and the queue started.
TestMailStart sendTestMail(MailQueue& queue, Preferences& prefs, const TestMailFields& fields);

/// The message that tells the user how the test message fared; empty after a success.
QString testMailOutcomeText(const MailDelivery& delivery);
