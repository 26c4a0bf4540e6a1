#include "ui/main/GeneralConfigPage.h"

#define BRENMOOR_CONTROLS "ui/main/GeneralConfigPage.def"
#define BRENMOOR_CONTROL_OWNER GeneralConfigPage
#include "ui/widgets/ControlDefinitions.inc"

GeneralConfigPage::GeneralConfigPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}
