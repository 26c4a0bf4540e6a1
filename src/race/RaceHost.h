#pragma once

#include <QString>

#include "core/Sound.h"

/// What the race engine needs of the main window, which implements it; the engine never
/// includes a window header. The hooks only draw, speak and drive devices: the race state they
/// show lives in raceObject.
///
/// Everything runs on the user-interface thread. No hook may wait on a modal box or on a
/// device: a passing is processed inside a serial data handler.
class RaceHost
{
public:
    virtual ~RaceHost() = default;

    /// Locks the controls that must not change during a race.
    virtual void DisableInRaceControls() = 0;
    /// Redraws the occupied race-screen rows in place order (only while the race page shows).
    virtual void AnimateRaceScreen() = 0;
    /// Redraws the live graph (only while the statistics page shows it).
    virtual void AnimateStatisticScreen() = 0;
    /// Queues speech when audio is on; an urgent text goes first and cuts off the one speaking.
    virtual void robotSpeak(const QString& text, bool urgent) = 0;
    /// Appends a sound to the sound queue and runs the queue.
    virtual void appendSound(const Sound& sound) = 0;
    /// Plays a sound at once, past the sound queue, which it neither changes nor runs (the race
    /// clock's count-down sounds and horns).
    virtual void playSound(const Sound& sound) = 0;
    /// Gives every row (raceObject::kSlots) its empty look: rank "1", name "Empty", "0" in the number columns,
    /// grey 186,186,186, the empty-racer picture when there is one; visibility unchanged.
    virtual void resetRaceRows() = 0;
    /// Brings the race screen to the front.
    virtual void showRaceScreen() = 0;
    /// Sets the caption over the remaining-time display.
    virtual void setTimeHeaderText(const QString& text) = 0;
    /// Redraws the remaining-time display from raceObject::timeRemainingText.
    virtual void refreshTimeRemaining() = 0;
};

/// Installs the host (not owned); null restores a host that does nothing.
void GM_SetRaceHost(RaceHost* host);
/// The installed host, or the do-nothing host when none is installed.
RaceHost& GM_RaceHost();
