#pragma once

class raceObject;

/// Replaces the race engine's racer roster (race.racers) with one fresh record per
/// racer_table row that is not hidden, in the order the table returns them, from the race's
/// database (nothing happens without one).
/// A failing query shows "No racers found to update!" and leaves the roster as it was.
void GM_FillRacersControlStructure(raceObject& race);
