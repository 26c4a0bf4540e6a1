#pragma once

#include "core/ColorDialogs.h"

/// The program's colour dialog: QColorDialog over the active window.
class QtColorDialogs final : public ColorDialogs
{
public:
    std::optional<QColor> pickColor(const QString& prompt, const QColor& start) override;
};
