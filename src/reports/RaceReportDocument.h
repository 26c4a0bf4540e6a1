#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

class QXmlStreamWriter;

/// Writes <name>text</name>, the text made safe for XML, as every report document does.
void writeReportElement(QXmlStreamWriter& xml, const char* name, const QString& text);

/// One lap of a racer in the race report. The element names keep the report's own mix-up:
/// `laptime` carries the lap's duration (laps_table.time_at_lap) and `timeatlap` the elapsed race
/// time at its end (laps_table.lap_time); all four are the database's text of the stored values.
struct ReportLap
{
    QString lapNumber;
    QString lapDuration;
    QString elapsedTime;
    QString place;
};

/// One racer of the race report, as the report shows it.
struct ReportRacer
{
    QString name;
    QString position;
    /// Left out of the document when missing.
    std::optional<QString> laps;
    std::optional<QString> time;
    QString average;
    /// "lap/time"; empty for a racer without a best lap in the race.
    QString best;
    QString lapsLeading;
    QVector<ReportLap> lapInfo;
};

/// Everything the race report document holds, its texts already worded.
struct RaceReportData
{
    QString clubName;
    /// The club logo: a file name beside the report, or a web address.
    QString logoUri;
    QString eventName;
    QString raceType;
    QString lapLimit;
    QString timeLimit;
    QString roundType;
    QVector<ReportRacer> racers;
};

/// The race report document as XML text: the declaration, the processing instruction
/// "xml-stylesheet" with "type='text/xsl' href='race.xsl'", then the root `race` with `club`,
/// `event`, `translations` (the ten headings in the current language) and `summary`.
QByteArray raceReportDocument(const RaceReportData& data);

/// The named text of a stored race type, compared without letter case; empty for any other.
QString raceTypeText(const QString& stored);
/// The named text of a stored round type ("Time Trial" and unknown types give the empty text).
QString roundTypeText(const QString& stored);

/// The text without the characters that XML 1.0 cannot carry (control characters other than
/// tab, line feed and carriage return, and the non-characters U+FFFE and U+FFFF).
QString xmlSafeText(const QString& text);
