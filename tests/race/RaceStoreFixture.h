#pragma once

#include <memory>

#include "core/Database.h"
#include "race/raceCar.h"
#include "race/raceObject.h"

/// Lap rows per racer with laps in the made-up race: enough for the lap tables to span pages.
inline constexpr int kStoreRaceLaps = 150;

/// A made-up ended race in slots 0 to 2: racers 1 and 2 with kStoreRaceLaps laps each, racer 3
/// without a lap; racer n is "Car n" with the transponder code "Tn".
inline void fillStoreRace(raceObject& race, int eventId)
{
    race.currentEventID = eventId;
    race.eventName = QStringLiteral("Kill test");
    for (int n = 1; n <= 3; ++n) {
        auto racer = std::make_shared<raceCar>();
        racer->RacerID = n;
        racer->theName = QStringLiteral("Car %1").arg(n);
        racer->UID = QStringLiteral("T%1").arg(n);
        racer->Active = true;
        racer->currentPlace = n;
        if (n < 3) {
            for (int lap = 1; lap <= kStoreRaceLaps; ++lap) {
                racer->lapCounts.append(lap);
                racer->lapTimes.append(lap * (20.0 + n));
                racer->timeAtLap.append(20.0 + n);
                racer->lagTimes.append((n - 1) * lap);
                racer->lapPlaces.append(n);
            }
            racer->average = 20.0 + n;
            racer->best_time = 20.0 + n;
            racer->best_lap = 1;
        }
        race.M_Slots[n - 1] = racer;
    }
}

/// The racers of fillStoreRace in the racer table, as the race's database holds them.
inline void addStoreRacers(Database& db)
{
    for (int n = 1; n <= 3; ++n) {
        db.sqlExecute(QStringLiteral("INSERT INTO racer_table (racer_id, name, uid, enabled) VALUES (?,?,?,1);"),
                      {n, QStringLiteral("Car %1").arg(n), QStringLiteral("T%1").arg(n)});
    }
    db.commit();
}
