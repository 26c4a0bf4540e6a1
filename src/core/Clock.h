#pragma once

#include <QtGlobal>

/// The program's microsecond clock, behind an interface so that lap tests run on a fake one.
class Clock
{
public:
    virtual ~Clock() = default;
    /// Microseconds since an arbitrary fixed point; never goes backwards.
    virtual double microseconds() const = 0;
};

/// Installs the clock (not owned); null restores the steady system clock.
void GM_SetClock(Clock* clock);
/// The current reading of the installed clock, in microseconds.
double GM_Microseconds();
