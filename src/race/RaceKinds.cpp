#include "race/RaceKinds.h"

#include "texts/PopupLists.h"

using Translations::PopupList;

// The race types stand in the order of the race-type menu, whose stored values are the texts
// kept in the preferences, profiles and race_table.

RaceType raceTypeOf(const QString& text)
{
    const int row = Translations::indexOfStoredValue(PopupList::RaceType, text);
    return row >= 0 ? RaceType(row) : RaceType::Unknown;
}

QString raceTypeName(RaceType type)
{
    return Translations::storedValue(PopupList::RaceType, int(type));
}
