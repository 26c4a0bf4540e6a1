#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QVector>
#include <memory>

/// One racer: its identity from racer_table and the live values of its current or last race.
///
/// A plain record. A racer in the race is one shared record in raceObject::racers,
/// raceObject::activeRacers and the host's M_Slots, so records are held by raceCarPtr.
/// Times are seconds, except firstPass and timeSinceLastCheck, which are microseconds of race time
/// (raceObject::raceTimeOf), whichever clock timed the passing.
struct raceCar
{
    /// In the current race, exactly while the racer holds a race-screen row.
    bool Active = false;
    /// Average lap raised by the time of the current lap ("Staggered Time" ranking).
    double adjustedaverage = 9999.0;
    /// Elapsed time at the end of the last counted lap divided by lapCount.
    double average = 999.0;
    /// Lap number of the best lap.
    int best_lap = 0;
    /// Duration of the best lap; kNoBestLap means no best lap in this race yet.
    double best_time = 2294967295.0;
    int currentPlace = 1;
    bool Enabled = false;
    /// Set by the race clock: the next counted lap is the racer's last.
    bool EndingRace = false;
    double firstPass = 0.0;
    /// Per counted lap: time behind the leader after it.
    QVector<double> lagTimes;
    int lapCount = 0;
    /// Per counted lap: its number, 1, 2, 3, ...
    QVector<double> lapCounts;
    /// Per counted lap: place after it.
    QVector<double> lapPlaces;
    int lapsLeading = 0;
    /// The racer's own start in race seconds ("Staggered Time" and "Free Play"), else 0.
    double laptimeDeviation = 0.0;
    /// Per counted lap: ELAPSED race time at its end.
    QVector<double> lapTimes;
    double lastLapTime = 0.0;
    double Pace = 0.0;
    bool raceEnded = false;
    int RacerID = 0;
    QString speakName;
    QColor textColor = QColor(0, 0, 0);
    QString theChassis;
    QString theClass;
    QColor theColor = QColor(184, 184, 184);
    QString theCrystal;
    QString theEmail;
    QImage theImage;
    QImage theImageMask;
    QString theMake;
    QString theModel;
    QString theMotor;
    QString theName;
    QString theScale;
    /// Per counted lap: its DURATION.
    QVector<double> timeAtLap;
    /// Reference the next lap is measured from: the last counted lap's passing, or 0 (the
    /// race start) before the first one.
    double timeSinceLastCheck = 0.0;
    /// Transponder code; matched without regard to letter case.
    QString UID;

    /// best_time of a racer with no best lap in the running race.
    static constexpr double kNoBestLap = 999.0;
};

using raceCarPtr = std::shared_ptr<raceCar>;
