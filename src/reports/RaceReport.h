#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "race/StoredResults.h"
#include "reports/ReportFiles.h"

class Database;
class Preferences;

/// A report made as text, with the messages to show the user, in order (empty when all went
/// well). The text is empty after a failure.
struct ReportText
{
    QString text;
    QStringList messages;
};

/// A report written as files: the folder and the page made, whether the page was handed to the
/// URL opener, and the messages to show the user, in order.
struct ReportFilesResult
{
    bool written = false;
    QString folder;
    QString page;
    bool opened = false;
    QStringList messages;
};

/// The message of a report that could not be transformed or written.
QString reportNotTransformedMessage();

/// What a report written as files has to tell the user, in order: its messages and, when the
/// page was written but no browser could open it, where the page is.
QStringList reportMessagesToShow(const ReportFilesResult& report);

/// Writes a report's pages into its folder: "<name>.html" transformed by `sheet`, the club logo
/// beside it, "<name>.xml" indented by `indentSheet`; then opens the page. A failure leaves the
/// result unwritten with the message.
void writeReportPages(ReportFilesResult& result,
                      const QString& folder,
                      const QString& name,
                      const QByteArray& document,
                      const QByteArray& sheet,
                      const QByteArray& indentSheet,
                      const QString& logoFile,
                      const ReportPaths& paths);

/// One row of the statistics page's result list as shown: the racer id of its first cell's tag
/// and the texts of its seven columns; the same row the stored results are read into.
using ResultListRow = StoredResults::ResultRow;

/// The address of the example logo that e-mailed reports show: "http://" + the web service host
/// + "/downloads/exampleLogo.jpg"; empty when no host is set (the e-mail then shows no logo).
QString emailLogoUri();

/// The race report of a stored event as XML text (the document through "indent.xsl"): the
/// racers in ascending rank from summary_table, each with its laps other than lap 0. With
/// `forEmail` the logo is the example logo's web address, else the club logo's file name.
ReportText generateXmlReport(Database& db,
                             Preferences& prefs,
                             const QString& eventName,
                             bool forEmail,
                             const ReportPaths& paths = ReportPaths::besideProgram());

/// The HTML that "race.xsl" makes of generateXmlReport; the body of the results e-mail.
ReportText generateHtmlReport(Database& db,
                              Preferences& prefs,
                              const QString& eventName,
                              bool forEmail,
                              const ReportPaths& paths = ReportPaths::besideProgram());

/// Writes the race report of an event into its own folder in "reports" ("race.html",
/// "race.xml", a copy of "race.xsl" and of the club logo) and opens "race.html" through the URL
/// opener. The racers are the result list's rows as shown, in their order, with the best lap as
/// summary_table stores it (the list rounds it to the lap counter's decimals); their laps come
/// from laps_table. The folder is named after the event with every character that no file name may
/// hold replaced; an event name that names no folder ("", ".", "..") writes nothing.
ReportFilesResult viewReport(Database& db,
                             Preferences& prefs,
                             const QString& eventName,
                             const QVector<ResultListRow>& rows,
                             const ReportPaths& paths = ReportPaths::besideProgram());
