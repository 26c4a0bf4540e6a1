#pragma once

#include "ui/main/WindowPage.h"

/// Page 7 of the page panel (EM): the club events: the event editor and the event tree.
class ClubEventsPage final : public WindowPage
{
    Q_OBJECT

public:
    ClubEventsPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);

#define BRENMOOR_CONTROLS "ui/main/ClubEventsPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
