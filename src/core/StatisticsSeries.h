#pragma once

#include <QColor>
#include <QString>
#include <QVector>

/// One racer's line on the statistics graph, as plain values: the race model fills it and the
/// chart library draws it, so neither knows the other. Each list has one entry per counted
/// lap, in lap order.
struct StatisticsSeries
{
    /// The legend text.
    QString name;
    /// The line colour.
    QColor color;
    /// 1, 2, 3, ...
    QVector<double> lapNumbers;
    /// Race time at the end of each lap, in seconds.
    QVector<double> elapsedTimes;
    /// Duration of each lap, in seconds.
    QVector<double> lapDurations;
    /// Seconds behind the leader after each lap.
    QVector<double> lagTimes;
    /// Place after each lap.
    QVector<double> places;
};
