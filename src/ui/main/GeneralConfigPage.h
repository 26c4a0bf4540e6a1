#pragma once

#include "ui/main/WindowPage.h"

/// Page 6 of the page panel (GC): clubs, general settings, display, hardware, database and e-mail.
class GeneralConfigPage final : public WindowPage
{
    Q_OBJECT

public:
    GeneralConfigPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);

#define BRENMOOR_CONTROLS "ui/main/GeneralConfigPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
