#pragma once

#include "ui/main/WindowPage.h"

/// Page 1 of the page panel (RC): the race configuration: race name, limits, profiles, announcements and the start
/// button.
class RaceConfigPage final : public WindowPage
{
    Q_OBJECT

public:
    RaceConfigPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);

#define BRENMOOR_CONTROLS "ui/main/RaceConfigPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
