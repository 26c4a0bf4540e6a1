#include "race/RaceKinds.h"

#include <array>

namespace {

// Indexed by RaceType; the texts are those stored in the preferences, profiles and race_table.
constexpr std::array<const char*, 5> kRaceTypeNames = {
    "Timed",
    "Lap",
    "Lap and Timed",
    "Staggered Time",
    "Free Play",
};

} // namespace

RaceType raceTypeOf(const QString& text)
{
    for (size_t i = 0; i < kRaceTypeNames.size(); ++i) {
        if (text.compare(QLatin1String(kRaceTypeNames[i]), Qt::CaseInsensitive) == 0) {
            return RaceType(i);
        }
    }
    return RaceType::Unknown;
}

QString raceTypeName(RaceType type)
{
    const auto i = size_t(type);
    return i < kRaceTypeNames.size() ? QString::fromLatin1(kRaceTypeNames[i]) : QString();
}
