#include "core/modOSXLion.h"

namespace modOSXLion {

namespace {

constexpr quint32 kLionVersion = 0x1070;

} // namespace

std::optional<quint32> systemVersion()
{
    return std::nullopt;
}

bool isLionVersion(std::optional<quint32> sysv)
{
    return sysv.value_or(0) >= kLionVersion;
}

bool IsLion()
{
    return isLionVersion(systemVersion());
}

void SetCollectionBehavior(QWindow* window, NSWindowCollectionBehavior value)
{
    if (!IsLion()) {
        return;
    }
    // No platform this program builds for has a native collection behaviour to set.
    Q_UNUSED(window);
    Q_UNUSED(value);
}

} // namespace modOSXLion
