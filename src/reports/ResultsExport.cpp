/*
 * Produces the results file of a stored event. eventRacerIds reads the event's racers from
 * race_table and summary_table, the database overload of resultsFileLines queries each racer's
 * last lap and details, and the other overload orders and formats the lines. writeLines turns the
 * lines into UTF-8 text, writes it through writeWholeFile and fills the ResultsExportResult that
 * each public export returns. Per-racer failures only add messages; an event whose racers cannot
 * be read leaves nothing to write.
 */
#include "reports/ResultsExport.h"

#include <QStandardPaths>
#include <algorithm>
#include <cmath>

#include "core/Database.h"
#include "core/FileDialogs.h"
#include "prefs/Preferences.h"
#include "reports/ReportFiles.h"
#include "texts/Translations.h"

namespace {

// An event's id and its racers' ids as stored text, passed from eventRacerIds to the line builder.
struct EventRacers
{
    QString eventId;
    QStringList racerIds;
};

/// The racer ids of the event's summary rows in stored order; nothing after a failed select.
std::optional<EventRacers> eventRacerIds(Database& db, const QString& eventName, QStringList& messages)
{
    const auto event = db.sqlSelect(QStringLiteral("SELECT * FROM race_table WHERE event_name==?"), {eventName});
    if (!event) {
        messages.append(QStringLiteral("Error, no such event in race_table"));
        return std::nullopt;
    }
    // An unknown event name is not an error here: it gives an empty id, and the racers are
    // whatever summary rows that id selects.
    const QString eventId = event->eof() ? QString() : event->field(QStringLiteral("event_id")).stringValue();
    const auto rows = db.sqlSelect(QStringLiteral("SELECT * FROM summary_table WHERE event_id==?"), {eventId});
    if (!rows) {
        messages.append(QStringLiteral("Error, no records returned in summary_table"));
        return std::nullopt;
    }
    EventRacers racers{eventId, {}};
    // Racer ids keep the select's row order, which is the order the lines without laps keep in the
    // file.
    for (; !rows->eof(); rows->moveNext()) {
        racers.racerIds.append(rows->field(QStringLiteral("racer_id")).stringValue());
    }
    return racers;
}

// The message holds the database's last error and the full query text, separated by blank lines.
QString queryFailure(Database& db, const QString& query)
{
    return QStringLiteral("Failed to export, error in query.\n\n") + db.errorMessage() + QStringLiteral("\n\n") + query;
}

} // namespace

QString resultsFileTime(double seconds)
{
    if (!std::isfinite(seconds)) {
        seconds = 0;
    }
    // Rounding through two-decimal text first keeps minutes and seconds in step: 59.999 becomes
    // 60.00, giving 1 minute and 00.00 rather than 0:60.00.
    const double t = QString::number(seconds, 'f', 2).toDouble();
    const qint64 minutes = qint64(t / 60);
    // t is whole hundredths already: rounding only removes the binary representation error.
    const qint64 hundredths = std::llround(t * 100);
    // The remainder of 6000 keeps the hundredths within the minute: 95.4 gives 9540, leaving 3540,
    // which is 35.40 seconds.
    const double secondsOfMinute = double(hundredths % 6000) / 100.0;
    // The seconds are padded with zeros to five characters, so 5.3 seconds prints as 05.30.
    return QString::number(minutes) + QLatin1Char(':') +
           QStringLiteral("%1").arg(secondsOfMinute, 5, 'f', 2, QLatin1Char('0'));
}

QString resultsFileSuggestedName(const QString& clubName, const QString& eventName)
{
    QString event = eventName;
    // Only ":" is replaced in the event name before joining; the later "/" replacement also covers
    // the club name.
    event.replace(QLatin1Char(':'), QLatin1Char('-'));
    QString name = QStringLiteral("TVNA_") + clubName + QLatin1Char('_') + event + QStringLiteral(".txt");
    return name.replace(QLatin1Char('/'), QLatin1Char('-'));
}

std::optional<QStringList>
resultsFileLines(Database& db, Preferences& prefs, const QString& eventName, QStringList& messages)
{
    const auto event = eventRacerIds(db, eventName, messages);
    if (!event) {
        return std::nullopt;
    }
    // max(lap_time) is the elapsed time at the racer's last lap, because laps_table.lap_time holds
    // elapsed race time.
    const QString lapQuery =
        QStringLiteral("SELECT max(lap_number) AS max_lap, max(lap_time) AS max_time FROM laps_table "
                       "WHERE racer_id==? AND event_id==?;");
    const QString racerQuery = QStringLiteral("SELECT name, chassis, motor FROM racer_table WHERE racer_id==?;");

    QVector<RaceResults::FileRacer> racers;
    // A racer whose query fails is skipped with a message, so the file can hold fewer lines than
    // the event has summary rows.
    for (const QString& racerId : event->racerIds) {
        const auto laps = db.sqlSelect(lapQuery, {racerId, event->eventId});
        if (!laps) {
            messages.append(queryFailure(db, lapQuery));
            continue;
        }
        const auto racer = db.sqlSelect(racerQuery, {racerId});
        if (!racer) {
            messages.append(queryFailure(db, racerQuery));
            continue;
        }
        // For a racer without laps the aggregates have no value; the line builder treats laps of 0
        // or below as no laps.
        racers.append({racer->field(QStringLiteral("name")).stringValue(),
                       laps->field(QStringLiteral("max_lap")).integerValue(),
                       laps->field(QStringLiteral("max_time")).doubleValue(),
                       racer->field(QStringLiteral("chassis")).stringValue(),
                       racer->field(QStringLiteral("motor")).stringValue()});
    }
    // The club name comes from the clubName preference and is written on every line.
    return resultsFileLines(racers, prefs.readS(QStringLiteral("clubName")));
}

QStringList resultsFileLines(const QVector<RaceResults::FileRacer>& racers, const QString& clubName)
{
    struct Line
    {
        QString text;
        double average = 0;
    };

    QVector<Line> withLaps;
    QVector<Line> withoutLaps;
    for (const RaceResults::FileRacer& racer : racers) {
        // std::max prints any negative lap count as 0.
        const QString text = QStringList{racer.name,
                                         QString::number(std::max(racer.laps, 0)),
                                         resultsFileTime(racer.time),
                                         clubName,
                                         racer.chassis,
                                         racer.motor}
                                 .join(QLatin1Char(','));
        // Laps is at least 1 in this branch, so the divisor is never zero; 95.4 seconds over 10
        // laps gives an average of 9.54.
        if (racer.laps > 0) {
            withLaps.append({text, racer.time / racer.laps});
        } else {
            withoutLaps.append({text, 0});
        }
    }
    // A stable sort keeps summary order among equal averages; the racers without laps are never
    // sorted and follow all the others.
    std::stable_sort(
        withLaps.begin(), withLaps.end(), [](const Line& a, const Line& b) { return a.average < b.average; });
    QStringList lines;
    for (const auto* group : {&withLaps, &withoutLaps}) {
        for (const Line& line : *group) {
            lines.append(line.text);
        }
    }
    return lines;
}

namespace {

void writeLines(const QStringList& lines, const QString& file, ResultsExportResult& result)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        // Each line is UTF-8 followed by "\n", the last line included, so three lines end in three
        // line feeds.
        bytes += line.toUtf8() + '\n';
    }
    QString error;
    // The file name is recorded even when writing fails, so the result names it; written and lines
    // are set only on success.
    result.file = file;
    if (!writeWholeFile(file, bytes, &error)) {
        result.messages.append(QStringLiteral("The results file could not be written: ") + file +
                               QStringLiteral("\n\n") + error);
        return;
    }
    result.written = true;
    result.lines = int(lines.size());
}

} // namespace

ResultsExportResult writeResultsFile(const QStringList& lines, const QString& file)
{
    ResultsExportResult result;
    writeLines(lines, file, result);
    return result;
}

ResultsExportResult exportResultsFile(Database& db, Preferences& prefs, const QString& eventName, const QString& file)
{
    ResultsExportResult result;
    // The lines are built before the file is touched, so an event whose racers cannot be read
    // never creates or replaces the file.
    if (const auto lines = resultsFileLines(db, prefs, eventName, result.messages)) {
        writeLines(*lines, file, result);
    }
    return result;
}

ResultsExportResult exportResultsFileWithDialog(Database& db, Preferences& prefs, const QString& eventName)
{
    ResultsExportResult result;
    const auto lines = resultsFileLines(db, prefs, eventName, result.messages);
    // The database is read before the dialog opens, so an event whose racers cannot be read shows
    // no dialog, only its messages.
    if (!lines) {
        return result;
    }
    const QString file =
        GM_FileDialogs()->saveFile(Translations::t_saveyourtvnaexport(),
                                   QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                   resultsFileSuggestedName(prefs.readS(QStringLiteral("clubName")), eventName));
    // A cancelled dialog returns a fresh result, dropping any per-racer messages gathered above.
    if (file.isEmpty()) {
        return ResultsExportResult{};
    }
    writeLines(*lines, file, result);
    return result;
}
