/*
 * Supplies microsecond readings from an installed Clock, or else from one steady clock for the
 * whole process.
 */
#include "core/Clock.h"

#include <QElapsedTimer>

namespace {

class SteadyClock final : public Clock
{
public:
    SteadyClock()
    {
        m_timer.start();
    }

    double microseconds() const override
    {
        return double(m_timer.nsecsElapsed()) / 1000.0;
    }

private:
    QElapsedTimer m_timer;
};

SteadyClock& steadyClock()
{
    // Made and started on first use, so its readings count from the first GM_Microseconds call
    // made with no clock installed.
    static SteadyClock clock;
    return clock;
}

Clock* s_clock = nullptr;

} // namespace

void GM_SetClock(Clock* clock)
{
    s_clock = clock;
}

double GM_Microseconds()
{
    return s_clock ? s_clock->microseconds() : steadyClock().microseconds();
}
