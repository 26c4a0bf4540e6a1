#pragma once

#include "ui/widgets/DesignedWidget.h"
#include "ui/widgets/Widgets.h"

class Preferences;
class raceObject;
class theme;

/// A page of the main window's page panel: its designed controls come from its own table,
/// and it works on the objects it is given, never on globals. Pages know nothing of each
/// other; what another page or a controller must do leaves a page as a signal, which the
/// main window connects.
class WindowPage : public DesignedWidget
{
    Q_OBJECT

public:
    WindowPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);

protected:
    raceObject& m_race;
    Preferences& m_preferences;
    theme& m_theme;
};
