#pragma once

#include <QString>

#include "ui/main/WindowPage.h"

/// Page 3 of the page panel (ER): the racer list and the form that edits the selected racer.
///
/// Column 0 of the racer list holds each racer's key and is never shown; column 10 shows the
/// racer's colour as a swatch while the colour field is shown, column 11 its enabled box. What
/// another part must do for the page (speaking a name) leaves it as a signal.
class EditRacersPage final : public WindowPage
{
    Q_OBJECT

public:
    EditRacersPage(raceObject& race, Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);

    /// Dresses the page's own controls from a theme that has just been applied to the window.
    void applyTheme(const theme& applied);

    /// Columns of the racer list.
    static constexpr int kKeyColumn = 0;
    static constexpr int kColorColumn = 10;
    static constexpr int kEnabledColumn = 11;

signals:
    /// The speak button was pressed: speak this text at once, cutting off any phrase being spoken.
    void speakRequested(const QString& text);

private:
    /// True while the racer colours are shown (the preference editRacersColor is "*").
    bool racerColorsShown() const;
    /// The colour a colour cell names, or an invalid colour for an empty cell.
    QColor cellColor(const Listbox& list, int row) const;

#define BRENMOOR_CONTROLS "ui/main/EditRacersPage.def"
#include "ui/widgets/ControlDeclarations.inc"
};
