#pragma once

/// Replaces the race engine's racer roster (G_Preferences->theRaceObject->racers) with one
/// fresh record per racer_table row that is not hidden, in the order the table returns them.
/// A failing query shows "No racers found to update!" and leaves the roster as it was.
void GM_FillRacersControlStructure();
