#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "race/RaceResults.h"

class Database;
class Preferences;

/// What an export of the results file did, with the messages to show the user, in order.
struct ResultsExportResult
{
    bool written = false;
    QString file;
    int lines = 0;
    QStringList messages;
};

/// The time of the results file: the seconds brought to hundredths, then whole minutes, ":" and
/// the seconds of the minute with two integer digits and two decimals (95.4 gives "1:35.40",
/// 59.999 gives "1:00.00", 3600 gives "60:00.00"). No hours part.
QString resultsFileTime(double seconds);

/// The file name the save dialog suggests: "TVNA_" + club name + "_" + event name + ".txt", with
/// every ":" of the event name replaced by "-" (and a "/" anywhere, which no file name may hold).
QString resultsFileSuggestedName(const QString& clubName, const QString& eventName);

/// The lines of the results file (TVNA OLPS format) of a stored event, in file order, each
/// "name,laps,time,club,chassis,motor" with no quoting: the racers with laps by ascending average
/// lap (elapsed time at the last lap over the number of laps), then each racer of the event's
/// summary rows without a lap, under its own name with 0 laps, in summary order. A racer whose
/// queries fail gets no line and a message. Nothing when the event's racers cannot be read.
std::optional<QStringList>
resultsFileLines(Database& db, Preferences& prefs, const QString& eventName, QStringList& messages);

/// The lines of the results file of the racers given in summary order (the format above): those
/// with laps by ascending average lap, then those without, with the club's name on each.
QStringList resultsFileLines(const QVector<RaceResults::FileRacer>& racers, const QString& clubName);

/// Writes the lines as the results file `file` (replacing it), each ended by "\n".
ResultsExportResult writeResultsFile(const QStringList& lines, const QString& file);

/// Writes the results file of the event to `file` (replacing it), one line per racer, each line
/// ended by "\n", nothing else. Nothing is written when the racers cannot be read.
ResultsExportResult exportResultsFile(Database& db, Preferences& prefs, const QString& eventName, const QString& file);

/// The statistics page's export: reads the event's racers, asks for the file with the save
/// dialog (title t_saveyourtvnaexport, starting on the desktop, suggesting
/// resultsFileSuggestedName) and writes it. A cancelled dialog writes and reports nothing.
ResultsExportResult exportResultsFileWithDialog(Database& db, Preferences& prefs, const QString& eventName);
