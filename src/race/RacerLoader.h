#pragma once

class raceObject;

/// Replaces the race engine's racer roster (race.racers) with one fresh record per
/// racer_table row that is not hidden, in the order the table returns them, from the race's
/// database (nothing happens without one).
/// A failing query shows "No racers found to update!" and leaves the roster as it was; a query
/// that meets damage in the file shows nothing when reportDamage is false (the start-up acts on
/// the damage with a message of its own).
void GM_FillRacersControlStructure(raceObject& race, bool reportDamage = true);
