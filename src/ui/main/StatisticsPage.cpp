#include "ui/main/StatisticsPage.h"

#define BRENMOOR_CONTROLS "ui/main/StatisticsPage.def"
#define BRENMOOR_CONTROL_OWNER StatisticsPage
#include "ui/widgets/ControlDefinitions.inc"

StatisticsPage::StatisticsPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent)
    : WindowPage(race, preferences, liveTheme, parent)
{}
