#pragma once

#include <QColor>
#include <QString>
#include <optional>

/// How the windows ask the user for a colour without each reaching a colour dialog. The program
/// installs one that shows QColorDialog; tests install one that answers with prepared colours.
class ColorDialogs
{
public:
    virtual ~ColorDialogs() = default;
    /// A modal colour dialog showing `prompt` and starting on `start`; nothing when cancelled.
    virtual std::optional<QColor> pickColor(const QString& prompt, const QColor& start) = 0;
};

/// Installs the dialogs (not owned); null restores the default, which cancels every dialog.
void GM_SetColorDialogs(ColorDialogs* dialogs);

/// Shows the installed colour dialog; nothing when cancelled.
std::optional<QColor> GM_PickColor(const QString& prompt, const QColor& start);
