#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

/// What opening a port for a make sends.
enum class OpenStart
{
    Nothing,
    ReaderVersion,
    Polling,
};

/// One make of lap counter or tag reader and everything the program does differently for it.
/// The names are the stored values of the preference "hardwareType"; commands are hex texts,
/// byte for byte what the device is sent (nullptr: the make has no such command).
struct LapCounterMake
{
    const char* name;
    /// Whether the settings page offers the make (the others are kept for stored settings).
    bool offered;
    /// Serial speed; 0 leaves the port's speed as it is.
    qint32 baud;
    OpenStart openStart;
    /// A TI S6350 tag reader, polled by the program on its own link.
    bool tagReader;
    /// Passings carry the device's own time, counted from its last clock restart.
    bool deviceTime;
    /// The start/stop button stays locked once the count-down runs: the race pauses from the
    /// keyboard only.
    bool keyboardPauseOnly;
    /// The automatic lap-time accuracy is thousandths of a second.
    bool thousandths;
    /// The racer editor's scan runs on the scan timer.
    bool scanTimer;
    /// Sent when a race starts (and, where it leaves the clock alone, when it resumes).
    const char* raceStart;
    /// Switches reporting on; "" means reporting needs no bytes.
    const char* pollingOn;
    /// How often pollingOn is sent, each waiting for the one before to leave.
    int pollingOnRepeats;
    const char* pollingOff;
    /// Restarts the device's clock when the count-down ends.
    const char* clockRestart;
    /// The device answers its clock restart with a synchronisation line.
    bool restartAnswers;
    /// Reporting is switched off on both ports as the program closes.
    bool offOnClose;

    /// The row of a make, letter case ignored; null for an unknown make.
    static const LapCounterMake* find(const QString& name);
    /// The row of a make, or a row that does nothing for an unknown one.
    static const LapCounterMake& of(const QString& name);
    /// The offered makes in the settings' order.
    static QStringList offeredNames();

    /// Whether `name` (any letter case) is this make.
    bool is(const QString& name) const;
    /// The make's start bytes also restart its clock, so a resume must not send them.
    bool startRestartsClock() const;

    static QByteArray bytes(const char* hex);
};
