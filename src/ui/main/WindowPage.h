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

    /// Set by the window as the last step of its opening and never cleared. Until then a change
    /// of a control writes no preference, switches no device and redraws nothing, so filling the
    /// pages while the window opens writes nothing back.
    bool windowOpened = false;

    /// Shows the stored settings in the page's controls. The window calls it once while it
    /// opens, after the theme is applied and before windowOpened is set.
    virtual void fillFromSettings() {}

protected:
    raceObject& m_race;
    Preferences& m_preferences;
    theme& m_theme;
};
