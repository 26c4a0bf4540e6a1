#include "ui/main/RaceConfigPage.h"

#define BRENMOOR_CONTROLS "ui/main/RaceConfigPage.def"
#define BRENMOOR_CONTROL_OWNER RaceConfigPage
#include "ui/widgets/ControlDefinitions.inc"

RaceConfigPage::RaceConfigPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}
