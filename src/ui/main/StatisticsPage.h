#pragma once

#include "ui/main/WindowPage.h"

/// Page 5 of the page panel (ST): stored races, their racers and laps, graphs and reports.
class StatisticsPage final : public WindowPage
{
    Q_OBJECT

public:
    StatisticsPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);

#define BRENMOOR_CONTROLS "ui/main/StatisticsPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
