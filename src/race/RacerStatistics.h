#pragma once

#include <QString>
#include <QVector>

#include "core/StatisticsSeries.h"
#include "race/raceCar.h"

/// The statistics graph's plain data of the racers, in list order; null records are left out.
/// `editRacersColor` is the preference "editRacersColor": "*" draws each racer in its own
/// colour (theColor), any other value (also empty) in the colour of its race-screen row
/// (textColor).
QVector<StatisticsSeries> racerStatistics(const QVector<raceCarPtr>& racers, const QString& editRacersColor);
