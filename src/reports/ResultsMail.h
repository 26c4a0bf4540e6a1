#pragma once

#include <QString>
#include <QStringList>

#include "reports/MailQueue.h"
#include "reports/ReportFiles.h"

class Database;
class Preferences;

/// What asks for the results e-mail of a stored event.
struct ResultsMailRequest
{
    QString eventName;
    /// The results were corrected: the subject says so.
    bool correction = false;
    /// The e-mail button: the race filter of "emailRaceReports" does not apply.
    bool force = false;
    /// For a correction: whether it changed any stored row. An unchanged correction sends nothing.
    bool dataChanged = true;
};

/// What emailRaceResults did.
struct ResultsMailOutcome
{
    /// Messages queued by this call.
    int queued = 0;
    /// Whether the queue was started, and how that went (NothingQueued when it was not started).
    MailQueue::RunResult run = MailQueue::RunResult::NothingQueued;
    /// Messages to show the user (a report that could not be made).
    QStringList messages;
};

/// The recipients of a text of addresses separated by ",": each trimmed, empty ones dropped,
/// the order and repeats kept.
QStringList splitRecipients(const QString& addresses);

/// The subject: club name, ", ", [t_correction + ": ",] event name.
QString resultsMailSubject(const QString& clubName, const QString& eventName, bool correction);

/// Queues the HTML race report of the event for the administrators ("emailAdmins") and/or the
/// event's racers (their racer_table e-mail, hidden racers too), as "emailRecipients" says, one
/// message per address, administrators first; then starts the queue when anything waits in it.
/// Unless forced, "emailRaceReports" limits it to main races (0), all races (1) or all but
/// practice (2). Nothing is queued for an empty event name, an unchanged correction, or a report
/// that could not be made (its messages are returned).
ResultsMailOutcome emailRaceResults(Database& db,
                                    Preferences& prefs,
                                    MailQueue& queue,
                                    const ResultsMailRequest& request,
                                    const ReportPaths& paths = ReportPaths::besideProgram());
