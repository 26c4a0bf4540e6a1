/*
 * Checks the e-mail settings' field texts, then queues one test message and starts the queue.
 * testMailOutcomeText turns the delivery later reported for the returned id into text for the
 * user.
 */
#include "reports/TestMail.h"

#include "prefs/Preferences.h"
#include "texts/Translations.h"

TestMailStart sendTestMail(MailQueue& queue, Preferences& prefs, const TestMailFields& fields)
{
    // Each field is paired with the text that names it, in the order they are checked. Only the
    // first empty field is reported: with Username and Server both empty, the user sees the
    // Username text alone.
    const std::pair<const QString*, QString (*)(const QString&)> required[] = {
        {&fields.from, &Translations::t_youmustsetfrom},
        {&fields.username, &Translations::t_youmustsetusername},
        {&fields.password, &Translations::t_youmustsetpassword},
        {&fields.server, &Translations::t_youmustsetserver},
        {&fields.port, &Translations::t_youmustsetport},
    };
    for (const auto& [text, message] : required) {
        if (text->isEmpty()) {
            // A messageId of 0 tells the caller that nothing was queued.
            return {message(QString()), 0};
        }
    }
    TestMailStart start;
    start.messageId = queue.newMessage(Translations::t_testfrombrenmoor(),
                                       Translations::t_thistestverifyemail(),
                                       prefs.readS(QStringLiteral("emailFrom")));
    // The message goes to the stored "emailFrom", not to the From field that was just checked. A 0
    // id from the queue is shown as the From text.
    if (start.messageId == 0) {
        start.message = Translations::t_youmustsetfrom();
        return start;
    }
    if (queue.run() == MailQueue::RunResult::SettingsIncomplete) {
        // The fields hold text but the stored settings do not (a port of 0).
        start.message = Translations::t_youmustsetport();
    }
    return start;
}

QString testMailOutcomeText(const MailDelivery& delivery)
{
    if (delivery.ok) {
        return QString();
    }
    // The softer wording is for a failure after the whole text went out, since the server may hold
    // the message. Both wordings put the delivery's error after an empty line.
    return delivery.mayHaveArrived ? QStringLiteral("The mail server had the whole test e-mail but did not confirm it; "
                                                    "it may have arrived.\n\n") +
                                         delivery.error
                                   : QStringLiteral("The test e-mail could not be sent.\n\n") + delivery.error;
}
