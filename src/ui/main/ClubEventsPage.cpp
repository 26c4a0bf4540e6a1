#include "ui/main/ClubEventsPage.h"

#define BRENMOOR_CONTROLS "ui/main/ClubEventsPage.def"
#define BRENMOOR_CONTROL_OWNER ClubEventsPage
#include "ui/widgets/ControlDefinitions.inc"

ClubEventsPage::ClubEventsPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}
