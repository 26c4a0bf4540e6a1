#pragma once

#include "race/RaceSettings.h"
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
    /// `db` is the program's database (not owned); null when there is none.
    RaceConfigPage(
        raceObject& race, Preferences& preferences, theme& liveTheme, Database* db, QWidget* parent = nullptr);

    /// Dresses the page's own controls from a theme that has just been applied to the window.
    void applyTheme(const theme& applied);

    /// The window content height from which the club logo is shown; below it the logo hides.
    static constexpr int kLogoMinimumWindowHeight = 720;

    /// The settings behind the controls (race object, preferences, profiles).
    RaceSettings& settings()
    {
        return m_settings;
    }

    /// Fills the page from the race object and the stored profile as the window opens; runs
    /// from the profile pop-up's Open handler, and again when called (idempotent).
    void openSettings();

    /// Shows what the settings say, with every control's signals blocked: the view already
    /// holds each consequence of the change, so no handler needs to run again.
    void applyView(const RaceConfigView& view);

    /// Locks the race's settings and the start button while a race runs (true), or gives each
    /// back the state the race type and settings call for (false). Views shown meanwhile leave
    /// the locked controls disabled.
    void lockForRace(bool locked);

    /// OK of a new-profile dialog; Created closes it.
    RaceSettings::CreateResult createProfile(const QString& name);

signals:
    /// The start button was clicked: start a race, or stop the running one.
    void startOrStopRaceRequested();
    /// A profile was saved: the window shows the notice text for `seconds` seconds.
    void noticeRequested(const QString& text, int seconds);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TextField* numberField(RaceNumberField field) const;
    /// The state the view's rules give a control, a locked one disabled during a race.
    bool enabledByRules(const RaceConfigView& view, const QString& name) const;
    void fieldChanged(RaceNumberField field, TextField* control);

    RaceSettings m_settings;
    bool m_lockedForRace = false;

#define BRENMOOR_CONTROLS "ui/main/RaceConfigPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
