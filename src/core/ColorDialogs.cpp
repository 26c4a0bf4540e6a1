/*
 * Routes colour requests to the installed ColorDialogs, falling back to one that logs the prompt
 * and cancels.
 */
#include "core/ColorDialogs.h"

#include <QDebug>

namespace {

class CancellingColorDialogs final : public ColorDialogs
{
public:
    std::optional<QColor> pickColor(const QString& prompt, const QColor&) override
    {
        qWarning().noquote() << prompt << "(no colour dialog installed: cancelled)";
        return std::nullopt;
    }
};

CancellingColorDialogs s_cancellingColors;
// The pointer is never null, so GM_PickColor calls through it without a check.
ColorDialogs* s_colorDialogs = &s_cancellingColors;

} // namespace

void GM_SetColorDialogs(ColorDialogs* dialogs)
{
    s_colorDialogs = dialogs ? dialogs : &s_cancellingColors;
}

std::optional<QColor> GM_PickColor(const QString& prompt, const QColor& start)
{
    return s_colorDialogs->pickColor(prompt, start);
}
