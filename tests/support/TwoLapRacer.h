#pragma once

#include <QString>
#include <memory>

#include "race/raceCar.h"

/// An enabled racer in first place with two laps (20.5 s, then 20.75 s), as a race end finds
/// it: for tests that keep or store a small race of their own.
inline std::shared_ptr<raceCar> twoLapRacer(int id, const QString& name, const QString& code)
{
    auto racer = std::make_shared<raceCar>();
    racer->RacerID = id;
    racer->theName = name;
    racer->UID = code;
    racer->Active = true;
    racer->currentPlace = 1;
    racer->lapCounts = {1, 2};
    racer->lapTimes = {20.5, 41.25};
    racer->timeAtLap = {20.5, 20.75};
    racer->lagTimes = {0, 0};
    racer->lapPlaces = {1, 1};
    racer->average = 20.63;
    racer->best_time = 20.5;
    racer->best_lap = 1;
    return racer;
}
