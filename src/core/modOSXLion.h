#pragma once

#include <QtGlobal>
#include <optional>

class QWindow;

/// Full-screen collection behaviour of a window on Mac OS X 10.7 and later. This program runs
/// where no such behaviour exists, so IsLion() is false and SetCollectionBehavior does nothing.
namespace modOSXLion {

/// Bit set handed to the native window unchanged; 128 makes a window the primary window of a
/// full-screen space.
using NSWindowCollectionBehavior = quint32;

/// The packed system version (0x1070 for 10.7.0) from Gestalt "sysv"; nothing where the
/// platform has no Gestalt.
std::optional<quint32> systemVersion();

/// Whether a system version reading means 10.7 or later; a failed reading means no.
bool isLionVersion(std::optional<quint32> sysv);

/// True on Mac OS X 10.7 or later: never on this platform.
bool IsLion();

/// Sets the window's full-screen collection behaviour where the system knows it; otherwise
/// leaves the window as it is. Reports nothing.
void SetCollectionBehavior(QWindow* window, NSWindowCollectionBehavior value);

} // namespace modOSXLion
