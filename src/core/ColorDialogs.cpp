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

CancellingColorDialogs s_cancelling;
ColorDialogs* s_dialogs = &s_cancelling;

} // namespace

void GM_SetColorDialogs(ColorDialogs* dialogs)
{
    s_dialogs = dialogs ? dialogs : &s_cancelling;
}

std::optional<QColor> GM_PickColor(const QString& prompt, const QColor& start)
{
    return s_dialogs->pickColor(prompt, start);
}
