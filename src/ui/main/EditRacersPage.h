#pragma once

#include "ui/main/WindowPage.h"

/// Page 3 of the page panel (ER): the racer list and the form that edits the selected racer.
class EditRacersPage final : public WindowPage
{
    Q_OBJECT

public:
    EditRacersPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);

#define BRENMOOR_CONTROLS "ui/main/EditRacersPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
