#pragma once

#include "core/Clock.h"

/// The program's clock during the walk: it moves only when the walk moves it, a fixed amount a
/// step, so a seed gives the same race times, lap times and race ends in every replay.
class StepClock final : public Clock
{
public:
    double microseconds() const override
    {
        return m_now;
    }

    /// Starts from `micros` (the real clock's reading as the walk begins: the clock never goes back).
    void setNow(double micros)
    {
        m_now = micros;
    }

    void advance(int ms)
    {
        m_now += double(ms) * 1000;
    }

private:
    double m_now = 0;
};
