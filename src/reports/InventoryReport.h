#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QVector>

#include "race/raceCar.h"
#include "reports/RaceReport.h"

/// The racer inventory document as XML text: the processing instruction naming
/// "racerinventory.xsl", then `racers` with `club` (name and logo file name), `translations`
/// (nine headings) and `inventory`, one `racer` per record in list order.
QByteArray racerInventoryDocument(const QVector<raceCarPtr>& racers, const QString& logoFile, const QString& clubName);

/// Writes the racer inventory report into a new folder "Racer Inventory <date time>" in "reports"
/// ("racerinventory.html", "racerinventory.xml", a copy of "racerinventory.xsl" and of the club
/// logo from "club_logo") and opens the page through the URL opener. `now` names the folder; a
/// folder of that name is used again and its two report files are replaced.
ReportFilesResult racerInventoryReport(const QVector<raceCarPtr>& racers,
                                       const QString& logoFile,
                                       const QString& clubName,
                                       const ReportPaths& paths = ReportPaths::besideProgram(),
                                       const QDateTime& now = QDateTime::currentDateTime());
