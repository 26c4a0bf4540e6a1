/*
 * A fixed table of the 68 theme_table columns in table order, each with the kind that decides how
 * its value is written to the database and read back, and whether a later schema step adds it.
 * themeColumns hands out the whole table for code that walks the columns in order, such as the
 * record builder in theme.cpp. findThemeColumn maps a name taken from an imported theme file to
 * its entry. All entries flagged as added later come after the 56 created ones, so table order and
 * the flag agree.
 */
#include "themes/ThemeColumns.h"

namespace {

using K = ThemeColumnKind;

// The count 68 appears here and in the header's declarations, so a new column needs it raised in
// both places. A new column added by a schema step belongs at the end with addedLater set to true.
constexpr std::array<ThemeColumn, 68> kColumns = {{
    {"theme_id", K::Id, false},
    {"name", K::Name, false},
    {"backgroundColor", K::Colour, false},
    {"backgroundImage", K::Picture, false},
    {"countdownBeep", K::Sound, false},
    {"defaultText", K::Colour, false},
    {"editRacers_Button", K::Picture, false},
    {"editRacers_Mask", K::Picture, false},
    {"editRacers_MouseOver", K::Picture, false},
    {"endingHorn", K::Sound, false},
    {"generalConfigScreenText", K::Colour, false},
    {"generalConfig_Button", K::Picture, false},
    {"generalConfig_Mask", K::Picture, false},
    {"generalConfig_MouseOver", K::Picture, false},
    {"lapBeep", K::Sound, false},
    {"mainScreenText", K::Colour, false},
    {"main_Button", K::Picture, false},
    {"main_Mask", K::Picture, false},
    {"main_MouseOver", K::Picture, false},
    {"raceConfigScreenText1", K::Colour, false},
    {"raceConfigScreenText2", K::Colour, false},
    {"raceConfigScreenText3", K::Colour, false},
    {"raceConfig_Button", K::Picture, false},
    {"raceConfig_Mask", K::Picture, false},
    {"raceConfig_MouseOver", K::Picture, false},
    {"raceScreenText", K::Colour, false},
    {"raceScreen_Button", K::Picture, false},
    {"raceScreen_Mask", K::Picture, false},
    {"raceScreen_MouseOver", K::Picture, false},
    {"startingHorn", K::Sound, false},
    {"statisticsScreenText", K::Colour, false},
    {"emptyRacer", K::Picture, false},
    {"emptyRacer_Mask", K::Picture, false},
    {"mainLogo", K::Picture, false},
    {"mainLogo_Mask", K::Picture, false},
    {"scaleBackground", K::Flag, false},
    {"editRacerScreenText1", K::Colour, false},
    {"editRacerScreenText2", K::Colour, false},
    {"statistics_Button", K::Picture, false},
    {"statistics_Mask", K::Picture, false},
    {"statistics_MouseOver", K::Picture, false},
    {"countdown0", K::Picture, false},
    {"countdown1", K::Picture, false},
    {"countdown2", K::Picture, false},
    {"countdown3", K::Picture, false},
    {"countdown4", K::Picture, false},
    {"countdown5", K::Picture, false},
    {"countdown10", K::Picture, false},
    {"gettingStarted_Button", K::Picture, false},
    {"gettingStarted_Mask", K::Picture, false},
    {"setUp_Button", K::Picture, false},
    {"setUp_Mask", K::Picture, false},
    {"startARace_Button", K::Picture, false},
    {"startARace_Mask", K::Picture, false},
    {"advancedTopics_Button", K::Picture, false},
    {"advancedTopics_Mask", K::Picture, false},
    {"version", K::Integer, true},
    {"topic_Button", K::Picture, true},
    {"topic_Mask", K::Picture, true},
    {"navigation_Button", K::Picture, true},
    {"navigation_Mask", K::Picture, true},
    {"navigation_MouseOver", K::Picture, true},
    {"topicText", K::Colour, true},
    {"topicOffsetX", K::Integer, true},
    {"topicOffsetY", K::Integer, true},
    {"navigationText", K::Colour, true},
    {"navigationOffsetX", K::Integer, true},
    {"navigationOffsetY", K::Integer, true},
}};

} // namespace

// Hands out the one static table by reference. Callers get stable pointers into it for the whole
// run.
const std::array<ThemeColumn, 68>& themeColumns()
{
    return kColumns;
}

// Linear search over every entry, ignoring letter case: for example "SCALEBACKGROUND" finds
// scaleBackground. No two names differ only in case, so at most one entry can match. The pointer
// it returns points into the static table.
const ThemeColumn* findThemeColumn(const QString& name)
{
    for (const ThemeColumn& column : kColumns) {
        // The column names are plain ASCII, so a Latin-1 view of them compares correctly against
        // the QString.
        if (name.compare(QLatin1String(column.name), Qt::CaseInsensitive) == 0) {
            return &column;
        }
    }
    return nullptr;
}
