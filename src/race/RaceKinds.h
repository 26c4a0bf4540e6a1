#pragma once

#include <QString>

/// Where the race stands. Race control moves it between start, pause and end; the start
/// count-down's first tick makes it Started.
enum class RaceState
{
    Stopped,
    Started,
    Paused,
};

/// The race types, in the order of the race-type menu. Unknown stands for a stored text that
/// names none of them; the engine keeps that text (raceObject::raceTypeText).
enum class RaceType
{
    Timed,
    Lap,
    LapAndTimed,
    StaggeredTime,
    FreePlay,
    Unknown,
};

/// The race type a stored text ("Timed", "Lap", "Lap and Timed", "Staggered Time",
/// "Free Play") names, without regard to letter case; Unknown for any other text.
RaceType raceTypeOf(const QString& text);
/// The stored text of a race type; empty for Unknown.
QString raceTypeName(RaceType type);
