#include "ui/main/ContactPage.h"

#define BRENMOOR_CONTROLS "ui/main/ContactPage.def"
#define BRENMOOR_CONTROL_OWNER ContactPage
#include "ui/widgets/ControlDefinitions.inc"

ContactPage::ContactPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}
