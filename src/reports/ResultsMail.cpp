/*
 * Sends an event's HTML race report by e-mail. emailRaceResults checks the preferences and the
 * request, builds the report with generateHtmlReport, gathers administrator and racer addresses,
 * queues one message per address and then runs the queue. roundTypeOf and raceIsMailed apply the
 * emailRaceReports setting to the event's round type, and racerAddresses reads the racers'
 * addresses through one joined query. Once the report is generated, its messages are returned in
 * the outcome whatever follows.
 */
#include "reports/ResultsMail.h"

#include "core/Database.h"
#include "prefs/Preferences.h"
#include "reports/RaceReport.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"

namespace {

QString roundTypeOf(Database& db, const QString& eventName)
{
    const auto rows =
        db.sqlSelect(QStringLiteral("SELECT round_type FROM race_table WHERE event_name==?"), {eventName});
    // A failed select or an unknown event gives the empty round type, which setting 0 then does
    // not mail and setting 2 does.
    return rows && !rows->eof() ? rows->field(QStringLiteral("round_type")).stringValue() : QString();
}

bool raceIsMailed(int reportsSetting, const QString& roundType)
{
    // Setting 0 mails only Main rounds, 2 every round but Practice, and any other value every
    // round; the comparisons ignore letter case.
    switch (reportsSetting) {
    case 0:
        return roundType.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0;
    case 2:
        return roundType.compare(QLatin1String("Practice"), Qt::CaseInsensitive) != 0;
    default:
        return true;
    }
}

/// The e-mail addresses of the event's racers, in the order of their summary rows.
QStringList racerAddresses(Database& db, const QString& eventName)
{
    // Ordering by summary_table.id keeps summary order, and a racer with two summary rows appears
    // twice.
    const auto rows = db.sqlSelect(QStringLiteral("SELECT racer_table.email AS email FROM summary_table "
                                                  "JOIN race_table ON race_table.event_id == summary_table.event_id "
                                                  "JOIN racer_table ON racer_table.racer_id == summary_table.racer_id "
                                                  "WHERE race_table.event_name==? ORDER BY summary_table.id"),
                                   {eventName});
    QStringList addresses;
    for (; rows && !rows->eof(); rows->moveNext()) {
        // Addresses are trimmed and stripped of NUL characters, and empty ones are dropped; a
        // failed select gives no addresses.
        QString address = rows->field(QStringLiteral("email")).stringValue().trimmed();
        address.remove(QChar(0));
        if (!address.isEmpty()) {
            addresses.append(address);
        }
    }
    return addresses;
}

} // namespace

QStringList splitRecipients(const QString& addresses)
{
    QStringList recipients;
    // Each comma-separated piece is trimmed and empty pieces are dropped: " a@x, ,b@y" gives two
    // recipients.
    for (const QString& piece : addresses.split(QLatin1Char(','))) {
        const QString address = piece.trimmed();
        if (!address.isEmpty()) {
            recipients.append(address);
        }
    }
    return recipients;
}

QString resultsMailSubject(const QString& clubName, const QString& eventName, bool correction)
{
    return Translations::resultsEmailSubject(clubName, eventName, correction);
}

ResultsMailOutcome emailRaceResults(
    Database& db, Preferences& prefs, MailQueue& queue, const ResultsMailRequest& request, const ReportPaths& paths)
{
    ResultsMailOutcome outcome;
    // emailRecipients 0 sends nothing, 1 the administrators, 2 the racers, 3 both; other values
    // pass this check but add no addresses.
    const int recipients = prefs.readI(QStringLiteral("emailRecipients"));
    // A correction is mailed only when the data changed, and an empty event name mails nothing.
    if (recipients == 0 || request.eventName.isEmpty() || (request.correction && !request.dataChanged)) {
        return outcome;
    }
    // force skips only the round-type rule, not the checks above.
    if (!request.force &&
        !raceIsMailed(prefs.readI(QStringLiteral("emailRaceReports")), roundTypeOf(db, request.eventName))) {
        return outcome;
    }

    ReportText report = generateHtmlReport(db, prefs, request.eventName, true, paths);
    outcome.messages = report.messages;
    // An empty report text means the report could not be made; its messages are already in the
    // outcome.
    if (report.text.isEmpty()) {
        return outcome;
    }
    const QString subject =
        resultsMailSubject(prefs.readS(QStringLiteral("clubName")), request.eventName, request.correction);

    QStringList addresses;
    if (recipients == 1 || recipients == 3) {
        addresses += splitRecipients(prefs.readS(QStringLiteral("emailAdmins")));
    }
    if (recipients == 2 || recipients == 3) {
        addresses += racerAddresses(db, request.eventName);
    }
    for (const QString& address : addresses) {
        // queued counts only the messages for which newMessage returns nonzero.
        if (queue.newMessage(subject, report.text, address, request.eventName) != 0) {
            ++outcome.queued;
        }
    }
    // The queue runs whenever queuedCount is above zero, even if this call queued nothing;
    // outcome.run takes run's result.
    if (queue.queuedCount() > 0) {
        outcome.run = queue.run();
    }
    return outcome;
}
