#include "ui/main/EditRacersPage.h"

#define BRENMOOR_CONTROLS "ui/main/EditRacersPage.def"
#define BRENMOOR_CONTROL_OWNER EditRacersPage
#include "ui/widgets/ControlDefinitions.inc"

EditRacersPage::EditRacersPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}
