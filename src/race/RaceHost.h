#pragma once

#include <QString>
#include <array>

#include "core/Sound.h"
#include "race/raceCar.h"

/// What the race engine needs of the main window, which implements it; the engine never
/// includes a window header. The fields are the window's own state, shared with the engine
/// and read and written directly; the hooks are the window's operations.
///
/// Everything runs on the user-interface thread. No hook may wait on a modal box or on a
/// device: a passing is processed inside a serial data handler.
class RaceHost
{
public:
    static constexpr int kRows = 50;
    /// Page of the page panel that shows the race screen.
    static constexpr int kRacePage = 4;

    virtual ~RaceHost() = default;

    /// The racer shown in each race-screen row, or null while the row is free; row i goes
    /// with raceObject::slotsEnabled[i].
    std::array<raceCarPtr, kRows> M_Slots;
    /// Program clock (microseconds) when the race clock's current run began (start or resume).
    double M_StartTime = 0.0;
    /// The race has met its end condition; racers may no longer join.
    bool M_RaceEnding = false;
    /// Racers are being chosen by their transponders; a race start clears it.
    bool M_SelectingRacers = false;
    /// Seconds left in the start count-down.
    int M_CountDownTime = 0;
    /// True while the start count-down runs.
    bool countDownTimerActive = false;
    /// The text the remaining-time display draws.
    QString timeRemainingText;

    /// Frees a row: slot flag, the racer's Active flag and activeRacers entry; clears and
    /// redraws the race screen.
    virtual void RemoveRacerSlot(int row) = 0;
    /// Locks the controls that must not change during a race.
    virtual void DisableInRaceControls() = 0;
    /// Redraws the occupied race-screen rows in place order (only while the race page shows).
    virtual void AnimateRaceScreen() = 0;
    /// Redraws the live graph (only while the statistics page shows it).
    virtual void AnimateStatisticScreen() = 0;
    /// Queues speech when audio is on; an urgent text goes first and cuts off the one speaking.
    virtual void robotSpeak(const QString& text, bool urgent) = 0;
    /// Appends a sound to the sound queue.
    virtual void appendSound(const Sound& sound) = 0;
    /// Switches the transponder scan timer off.
    virtual void stopTransponderScan() = 0;
    /// Drops the tag reader's pending frame bytes and flushes its port.
    virtual void flushTagReader() = 0;
    /// Flushes the primary lap-counter port.
    virtual void flushLapCounter() = 0;
    /// Gives all 50 rows their empty look: rank "1", name "Empty", "0" in the number columns,
    /// grey 186,186,186, the empty-racer picture when there is one; visibility unchanged.
    virtual void resetRaceRows() = 0;
    /// Shows a page of the page panel.
    virtual void setPage(int page) = 0;
    /// Sets the caption over the remaining-time display.
    virtual void setTimeHeaderText(const QString& text) = 0;
    /// Starts the start count-down timer (repeating, 1000 ms).
    virtual void startCountDownTimer() = 0;
    /// Redraws the remaining-time display from timeRemainingText.
    virtual void refreshTimeRemaining() = 0;
};

/// Installs the host (not owned); null restores a host that does nothing.
void GM_SetRaceHost(RaceHost* host);
/// The installed host, or the do-nothing host when none is installed.
RaceHost& GM_RaceHost();
