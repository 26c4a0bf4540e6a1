#pragma once

#include "ui/main/WindowPage.h"

class QResizeEvent;

/// Page 1 of the page panel (RC): the race configuration: race name, limits, profiles,
/// announcements and the start button.
///
/// The step buttons only rewrite their field's text; the field's change handler is what stores a
/// value. What the start button asks of race control leaves the page as a signal.
class RaceConfigPage final : public WindowPage
{
    Q_OBJECT

public:
    RaceConfigPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);

    /// Dresses the page's own controls from a theme that has just been applied to the window.
    void applyTheme(const theme& applied);

    /// The window content height from which the club logo is shown; below it the logo hides.
    static constexpr int kLogoMinimumWindowHeight = 720;

signals:
    /// The start button was clicked: start a race, or stop the running one.
    void startOrStopRaceRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
#define BRENMOOR_CONTROLS "ui/main/RaceConfigPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
