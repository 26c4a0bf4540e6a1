#include "race/RaceHost.h"

namespace {

// Stands in until the main window installs itself, so the engine never follows a null host.
class NullRaceHost final : public RaceHost
{
public:
    void DisableInRaceControls() override {}

    void AnimateRaceScreen() override {}

    void AnimateStatisticScreen() override {}

    void robotSpeak(const QString&, bool) override {}

    void appendSound(const Sound&) override {}

    void playSound(const Sound&) override {}

    void resetRaceRows() override {}

    void showRaceScreen() override {}

    void setTimeHeaderText(const QString&) override {}

    void refreshTimeRemaining() override {}
};

RaceHost* s_host = nullptr;

NullRaceHost& nullHost()
{
    static NullRaceHost host;
    return host;
}

} // namespace

void GM_SetRaceHost(RaceHost* host)
{
    s_host = host;
}

RaceHost& GM_RaceHost()
{
    return s_host ? *s_host : nullHost();
}
