/*
 * Builds race result reports from the stored results. Event settings, each racer's summary row and
 * lap rows are gathered into RaceReportData, rendered by raceReportDocument, then passed through
 * the XSLT sheets kept in the reports folder. generateXmlReport returns the indented XML text, and
 * generateHtmlReport runs that text through race.xsl. viewReport takes its racers from the result
 * list as shown, writes race.html and race.xml into a per-event folder through writeReportPages
 * and opens the page. Lookup failures are added to a messages list while the report goes on with
 * what it has.
 */
#include "reports/RaceReport.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <utility>

#include "core/Database.h"
#include "core/UrlOpener.h"
#include "core/WebService.h"
#include "prefs/Preferences.h"
#include "race/RaceTimeText.h"
#include "race/StoredResults.h"
#include "race/raceCar.h"
#include "reports/RaceReportDocument.h"
#include "reports/XsltTransform.h"

namespace {

const QString kXmlNotCreated = QStringLiteral("An XML Error Occured, the XML file failed to be created");
const QString kNotTransformed = QStringLiteral("An XML Error Occured, the document was not transformed correctly");
const QString kNoFolder = QStringLiteral("Error getting folder item!");

/// The stored lookups, with a failure's message kept for the report's caller.
QString eventIdOf(Database& db, const QString& eventName, QStringList& messages)
{
    QString error;
    // The id is returned even when an error was recorded, so the caller carries on and the message
    // reaches the report's caller.
    const QString id = StoredResults::eventId(db, eventName, &error);
    if (!error.isEmpty()) {
        messages.append(error);
    }
    return id;
}

QString racerNameOf(Database& db, const QString& racerId, QStringList& messages)
{
    QString error;
    const QString name = StoredResults::racerName(db, racerId, &error);
    if (!error.isEmpty()) {
        messages.append(error);
    }
    return name;
}

/// The race settings of the event's race_table row; left empty when there is none.
void readEvent(Database& db, const QString& eventName, RaceReportData& data, QStringList& messages)
{
    const auto rows = db.sqlSelect(QStringLiteral("SELECT * FROM race_table WHERE event_name==?"), {eventName});
    // When the select fails, the race settings stay empty and the report is still built.
    if (!rows) {
        messages.append(QStringLiteral("Error getting database info for event while trying to make report.\n\n") +
                        db.errorMessage());
        return;
    }
    data.raceType = raceTypeText(rows->field(QStringLiteral("race_type")).stringValue());
    data.lapLimit = rows->field(QStringLiteral("num_laps")).stringValue();
    data.timeLimit = rows->field(QStringLiteral("time_limit")).stringValue();
    data.roundType = roundTypeText(rows->field(QStringLiteral("round_type")).stringValue());
}

/// The racer's laps of the event other than lap 0, in stored order.
void readLaps(Database& db, const QString& eventId, const QString& racerId, ReportRacer& racer, QStringList& messages)
{
    const auto rows = db.sqlSelect(
        QStringLiteral("SELECT * FROM laps_table WHERE event_id==? AND racer_id==? ORDER BY id;"), {eventId, racerId});
    if (!rows) {
        messages.append(QStringLiteral("Error getting lap_table info from database"));
        return;
    }
    for (; !rows->eof(); rows->moveNext()) {
        // Rows with lap number 0 are left out. The number is compared as a double, so both "0" and
        // "0.0" match.
        if (rows->field(QStringLiteral("lap_number")).doubleValue() == 0) {
            continue;
        }
        racer.lapInfo.append({rows->field(QStringLiteral("lap_number")).stringValue(),
                              rows->field(QStringLiteral("time_at_lap")).stringValue(),
                              rows->field(QStringLiteral("lap_time")).stringValue(),
                              rows->field(QStringLiteral("lap_place")).stringValue()});
    }
}

/// Whether the racer's summary row holds a best lap. A racer with only one lap, or only a first
/// lap timed from the start, keeps the best time of "no best lap", and with it a lap number
/// left from an earlier race: the report shows no best lap for it.
bool hasBestLap(double bestTime)
{
    // The comparison is an exact match with the stored "no best lap" value.
    return bestTime != raceCar::kNoBestLap;
}

/// The racer's best lap as the summary stores it, "lap/seconds" ("3/2.501"), empty when it has
/// none; nothing when the summary row cannot be read.
std::optional<QString> storedBestLap(Database& db, const QString& eventId, const QString& racerId)
{
    const auto rows =
        db.sqlSelect(QStringLiteral("SELECT best_lap,best_time FROM summary_table WHERE event_id==? AND racer_id==?"),
                     {eventId, racerId});
    // A failed select or a missing summary row gives nullopt, so viewReport keeps the value from
    // the result list.
    if (!rows || rows->eof()) {
        return std::nullopt;
    }
    if (!hasBestLap(rows->field(QStringLiteral("best_time")).doubleValue())) {
        return QString();
    }
    // Lap 3 with a best time of 2.501 gives "3/2.501".
    return rows->field(QStringLiteral("best_lap")).stringValue() + QLatin1Char('/') +
           rows->field(QStringLiteral("best_time")).stringValue();
}

/// One aggregate of the racer's laps of the event; nothing when the select fails.
std::optional<DatabaseField>
lapAggregate(Database& db, const char* expression, const QString& eventId, const QString& racerId)
{
    // The aggregate expression is written into the SQL text while the ids go as bound values; the
    // callers here pass only fixed expressions.
    const auto rows =
        db.sqlSelect(QStringLiteral("SELECT %1 AS value FROM laps_table WHERE racer_id==? AND event_id==?")
                         .arg(QLatin1String(expression)),
                     {racerId, eventId});
    if (!rows) {
        return std::nullopt;
    }
    // The aggregate query returns one row, and its single column is read as "value".
    return rows->field(QStringLiteral("value"));
}

RaceReportData reportHeader(Preferences& prefs, const QString& eventName, const QString& logoUri)
{
    RaceReportData data;
    data.clubName = prefs.readS(QStringLiteral("clubName"));
    data.logoUri = logoUri;
    data.eventName = eventName;
    return data;
}

/// The document through "indent.xsl"; nothing when the sheet cannot be read or fails.
std::optional<QByteArray> indented(const QByteArray& document, const ReportPaths& paths)
{
    // The sheet is read from the reports folder on each call.
    const auto sheet = readWholeFile(QDir(paths.reportsFolder).filePath(QStringLiteral("indent.xsl")));
    if (!sheet) {
        return std::nullopt;
    }
    XsltResult result = transformXml(document, *sheet);
    if (!result.ok) {
        return std::nullopt;
    }
    return result.output;
}

} // namespace

QString emailLogoUri()
{
    // Without a web service host, the e-mailed report gets an empty logo URI.
    const QString host = GM_WebServiceHost();
    return host.isEmpty() ? QString() : QStringLiteral("http://") + host + QStringLiteral("/downloads/exampleLogo.jpg");
}

ReportText
generateXmlReport(Database& db, Preferences& prefs, const QString& eventName, bool forEmail, const ReportPaths& paths)
{
    ReportText report;
    const QString eventId = eventIdOf(db, eventName, report.messages);
    // An e-mailed report links the logo through the web service host, while a local report uses
    // the club logo path.
    RaceReportData data = reportHeader(prefs, eventName, forEmail ? emailLogoUri() : prefs.clubLogoPath);
    readEvent(db, eventName, data, report.messages);

    // Racers come in rank order. A failed select leaves the report with no racers and adds no
    // message.
    const auto summary =
        db.sqlSelect(QStringLiteral("SELECT * FROM summary_table WHERE event_id==? ORDER BY rank ASC"), {eventId});
    for (; summary && !summary->eof(); summary->moveNext()) {
        const QString racerId = summary->field(QStringLiteral("racer_id")).stringValue();
        ReportRacer racer;
        racer.name = racerNameOf(db, racerId, report.messages);
        racer.position = summary->field(QStringLiteral("rank")).stringValue();
        // Laps is the highest lap number stored; time is MAX(lap_time), formatted in the lap time
        // format from the preferences.
        if (const auto laps = lapAggregate(db, "MAX(lap_number)", eventId, racerId)) {
            racer.laps = laps->stringValue();
        }
        if (const auto time = lapAggregate(db, "MAX(lap_time)", eventId, racerId)) {
            racer.time = secondsToTimeText(time->doubleValue(), prefs.lapTimeFormat);
        }
        racer.average = summary->field(QStringLiteral("average_time")).stringValue();
        // Without a real best lap, racer.best stays empty.
        if (hasBestLap(summary->field(QStringLiteral("best_time")).doubleValue())) {
            racer.best = summary->field(QStringLiteral("best_lap")).stringValue() + QLatin1Char('/') +
                         summary->field(QStringLiteral("best_time")).stringValue();
        }
        racer.lapsLeading = summary->field(QStringLiteral("laps_leading")).stringValue();
        readLaps(db, eventId, racerId, racer, report.messages);
        data.racers.append(racer);
    }

    // A missing or failing indent sheet leaves the text empty with a message, but the messages
    // from the lookups are kept.
    const auto text = indented(raceReportDocument(data), paths);
    if (!text) {
        report.messages.append(kXmlNotCreated);
        return report;
    }
    report.text = QString::fromUtf8(*text);
    return report;
}

ReportText
generateHtmlReport(Database& db, Preferences& prefs, const QString& eventName, bool forEmail, const ReportPaths& paths)
{
    ReportText report = generateXmlReport(db, prefs, eventName, forEmail, paths);
    // The XML is taken out of the report, so a failed transform returns empty text together with
    // the messages of both steps.
    const QString xml = std::exchange(report.text, QString());
    const auto sheet = readWholeFile(QDir(paths.reportsFolder).filePath(QStringLiteral("race.xsl")));
    // When race.xsl cannot be read, no transform runs and a default XsltResult goes to the check
    // below.
    const XsltResult html = sheet ? transformXml(xml.toUtf8(), *sheet) : XsltResult{};
    if (!html.ok) {
        report.messages.append(kNotTransformed);
        return report;
    }
    report.text = QString::fromUtf8(html.output);
    return report;
}

ReportFilesResult viewReport(Database& db,
                             Preferences& prefs,
                             const QString& eventName,
                             const QVector<ResultListRow>& rows,
                             const ReportPaths& paths)
{
    ReportFilesResult result;
    const QString eventId = eventIdOf(db, eventName, result.messages);
    RaceReportData data = reportHeader(prefs, eventName, prefs.clubLogoPath);
    readEvent(db, eventName, data, result.messages);

    // An event with no usable folder name stops the report before anything is created.
    const auto folderName = reportFolderName(eventName);
    if (!folderName) {
        result.messages.append(kNoFolder);
        return result;
    }
    const QDir reports(paths.reportsFolder);
    // The result of mkdir is not checked here: an existing folder is reused and its two pages are
    // overwritten; the existence check follows once the sheets are read.
    reports.mkdir(*folderName);
    const QString raceSheetFile = reports.filePath(QStringLiteral("race.xsl"));
    const auto raceSheet = readWholeFile(raceSheetFile);
    const auto indentSheet = readWholeFile(reports.filePath(QStringLiteral("indent.xsl")));
    if (!raceSheet || !indentSheet) {
        result.messages.append(kNotTransformed);
        return result;
    }
    const QDir folder(reports.filePath(*folderName));
    if (!folder.exists()) {
        result.messages.append(kNoFolder);
        return result;
    }
    result.folder = folder.path();
    // The race sheet is copied beside the pages it renders.
    copyIntoFolder(raceSheetFile, folder.path());

    for (const ResultListRow& row : rows) {
        // The values come from the list as shown; lapInfo starts empty and readLaps fills it.
        ReportRacer racer{row.name, row.rank, row.laps, row.finalTime, row.average, row.bestLap, row.lapsLeading, {}};
        // The list shows the best lap at the lap counter's decimals; the report shows it as timed.
        if (const auto best = storedBestLap(db, eventId, row.racerId)) {
            racer.best = *best;
        }
        readLaps(db, eventId, row.racerId, racer, result.messages);
        data.racers.append(racer);
    }
    const QByteArray document = raceReportDocument(data);

    writeReportPages(
        result, folder.path(), QStringLiteral("race"), document, *raceSheet, *indentSheet, prefs.clubLogoPath, paths);
    return result;
}

// This gives other reports, such as the inventory, the same wording for a failed transform.
QString reportNotTransformedMessage()
{
    return kNotTransformed;
}

QStringList reportMessagesToShow(const ReportFilesResult& report)
{
    QStringList messages = report.messages;
    // The extra notice is added only when the files were written but the browser did not open
    // them.
    if (report.written && !report.opened) {
        // The files are there all the same: the director can open them by hand.
        messages.append(QStringLiteral("The report was written to \"%1\", but it could not be opened: no web "
                                       "browser could be started.")
                            .arg(QDir::toNativeSeparators(report.page)));
    }
    return messages;
}

void writeReportPages(ReportFilesResult& result,
                      const QString& folder,
                      const QString& name,
                      const QByteArray& document,
                      const QByteArray& sheet,
                      const QByteArray& indentSheet,
                      const QString& logoFile,
                      const ReportPaths& paths)
{
    const QDir into(folder);
    // The HTML page is made first; if it fails, neither the logo nor the XML file is written.
    const XsltResult html = transformXml(document, sheet);
    const QString page = into.filePath(name + QStringLiteral(".html"));
    if (!html.ok || !writeWholeFile(page, html.output)) {
        result.messages.append(kNotTransformed);
        return;
    }
    // Only the logo's file name is kept, and the copy comes from the club logo folder; an empty
    // logo path copies nothing.
    const QString logo = QFileInfo(logoFile).fileName();
    if (!logo.isEmpty()) {
        copyIntoFolder(QDir(paths.clubLogoFolder).filePath(logo), folder);
    }
    // The XML page is the same document run through the indent sheet.
    const XsltResult xml = transformXml(document, indentSheet);
    if (!xml.ok || !writeWholeFile(into.filePath(name + QStringLiteral(".xml")), xml.output)) {
        result.messages.append(kNotTransformed);
        return;
    }
    // written is set only after both files exist, so reportMessagesToShow reports an unopened page
    // only for a complete report.
    result.written = true;
    result.page = page;
    result.opened = GM_OpenUrl(QUrl::fromLocalFile(page));
}
