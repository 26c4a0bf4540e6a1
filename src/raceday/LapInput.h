#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "raceday/TagReaderLink.h"

class DLPIOR4;
class Database;
class Preferences;
class QProcess;
class QTimer;
class RelayBoard;
class SerialLapCounters;
class raceObject;

/// The lap input of race day: owns the primary and secondary lap-counter drivers, the TI S6350
/// tag reader link, the relay board and the custom hardware process; opens their ports from the
/// settings and hands every passing to the race engine, or outside a race to the racer
/// editor's tag scan.
///
/// Routing of passings: the primary port (driver or tag reader) and the custom hardware count
/// only in a running, unpaused race; the secondary port counts in a running race, paused or not.
/// Outside a race the primary driver serves an editor scan and the tag reader serves the editor
/// always (transponderScanned); passings during a race never reach the editor.
///
/// No widgets: the general configuration page, the racer editor and the race screen call the
/// methods below and listen to the signals. Failures of a Save button or of the reopening at
/// start-up are shown as modal notices (GM_MsgBox) before the call returns; a device that fails
/// during a race is reported once, after the event loop is back at its top (GM_MsgBoxLater).
class LapInput : public QObject
{
    Q_OBJECT

public:
    /// Length of an editor scan, in ticks of kScanPeriodMs (10 seconds).
    static constexpr int kScanTicks = 200;
    static constexpr int kScanPeriodMs = 50;
    /// Poll period of a "CoreSpeedway" reader (ms); one that reports version "09" gets the slow one.
    static constexpr int kTrackPeriodMs = 10;
    static constexpr int kSlowTrackPeriodMs = 31;
    /// Least spacing of two polls of a "CoreSpeedway i166" reader (microseconds).
    static constexpr double kI166SpacingUs = 21000;
    /// What a custom hardware record takes: "@", 16 hex digits, 1 character, 8 digits.
    static constexpr int kCustomRecordBytes = 26;

    /// What a Save button of the general configuration page did. On Connected the page shows the
    /// self-closing "Connection Established" notice (t_connectionestablished, one second); on
    /// Failed the "Could not open" notice has already been shown and nothing was stored.
    enum class SaveOutcome
    {
        Connected,
        Failed,
    };

    /// The rows the three port menus select after the reopening at start-up: the row's text
    /// ("" is the blank row), or nothing when no row is selected. A text that is a device path
    /// (a port the system does not list) is not among portNames(): the page adds that row.
    struct StartupRows
    {
        std::optional<QString> primary;
        std::optional<QString> relay;
        std::optional<QString> secondary;
    };

    /// `db` is where scanned codes are looked up; it may be null (no code then names a racer).
    LapInput(raceObject& race, Preferences& prefs, Database* db, QObject* parent = nullptr);
    ~LapInput() override;

    // ---- General configuration page ----

    /// The rows of the lap-counter type menu, "Keyboard" first.
    static QStringList hardwareTypes();
    /// The serial ports the system lists, in its order: the port menus' rows before the blank row.
    static QStringList portNames();
    /// The two TI S6350 makes, whose primary port is the tag reader link (letter case ignored).
    static bool isTagReaderMake(const QString& type);
    /// The lap-time format of an accuracy row for a make: row 0 ("Automatic") gives "0.000" for
    /// the makes that deliver thousandths, else "0.00"; row 1 "0.00"; row 2 "0.000"; other rows
    /// "0.00".
    static QString lapTimeFormatFor(int row, const QString& type);

    /// Reopens the stored primary, relay and secondary ports, in that order, while the window is
    /// built. A stored relay port equal to the stored primary or secondary port is cleared; a
    /// stored secondary port equal to the primary or the relay port becomes "none" (no notice).
    /// A port that does not open is reported with "Could not open <name>"; a stored relay port
    /// that is not there keeps its setting, and the first light pattern says "error opening port".
    StartupRows reopenStoredPorts();
    /// The primary Save button with the chosen row's text (empty: no row or the blank row).
    /// Closes both primary objects, opens the port for the current type (the tag reader link for
    /// the TI makes, else the primary driver) and stores "comPort".
    SaveOutcome savePrimaryPort(const QString& chosen);
    /// The secondary Save button: opens the secondary driver with the current type and stores
    /// "secondaryComPort".
    SaveOutcome saveSecondaryPort(const QString& chosen);
    /// The relay Save button: connects the board, sets the resting lights and stores "relayPort".
    SaveOutcome saveRelayPort(const QString& chosen);
    /// The type menu's choice: stores "hardwareType", sets the accuracy back to "Automatic" (so
    /// the lap-time format follows the new make at once). Opens and closes no port. Returns
    /// whether the racer editor shows its tag-scan button (ScanButtonsVisible's argument). The
    /// page shows row 0 of the accuracy menu.
    bool selectHardwareType(const QString& type);
    /// The accuracy menu's choice: stores "lapTimeSetting" and sets the lap-time format.
    void setAccuracy(int row);
    /// The accuracy row the stored setting selects (1 or 2; anything else 0).
    int storedAccuracyRow();

    // ---- Racer editor ----

    /// The editor's scan button: the TI makes ask the reader once; the serial lap counters run
    /// the scan timer (scanProgress 1..200, then 0); the scan ends at the first tag read.
    void startEditorScan();
    /// Ends an editor scan at once and resets its progress (the race start calls it).
    void stopEditorScan();

    bool editorScanActive() const
    {
        return m_editorScan;
    }

    // ---- Race ----

    /// Drops input from before the race start: the tag reader's collected bytes and port
    /// buffers for the TI makes, the primary port's for "AMB20". Race control calls it at each start.
    void flushLapInput();
    /// The start count-down reached zero: passings count from now, and the tag readers are
    /// polled by make ("CoreSpeedway" every 10 or 31 ms, "CoreSpeedway i166" every 21 ms).
    void raceStarted();
    /// Pausing stops the primary port's passings; polling goes on. Writes raceObject::M_GamePaused.
    /// Passings go to the engine with their device times as the devices gave them: the engine
    /// leaves the race clock's pauses out (raceObject::raceTimeOf).
    void setPaused(bool paused);
    /// The race ended: passings stop counting, polling stops, and the hardware comes to rest
    /// (the TI readers are initialised and their input dropped, an "AMB20" port is flushed).
    void raceEnded();

    /// The race state is the engine's (raceObject::M_RaceActive, M_GamePaused); these read it.
    bool raceActive() const;
    bool paused() const;

    /// Relays 1 to 3 off, relay 4 on; nothing without a connected board.
    void setRelaysToRest();

    // ---- Custom hardware ----

    /// Runs an outside program whose output carries passing records. False when it does not
    /// start (customHardwareError() says why).
    bool startCustomHardware(const QString& program, const QStringList& arguments);
    void stopCustomHardware();
    QString customHardwareError() const;
    /// Takes the first whole record from `buffer`, dropping what comes before it: the tag id as
    /// decimal text (exact for all 64 bits). Text with no record start is dropped; a record whose
    /// id is not 16 hex digits is skipped. Nothing while a record is incomplete.
    static std::optional<QString> takeCustomRecord(QByteArray& buffer);
    /// Hands custom hardware output on as if the process had written it.
    void customHardwareOutput(const QByteArray& output);

    // ---- For the race clock and tests ----

    DLPIOR4* relayBoard();
    SerialLapCounters* primaryCounter();
    SerialLapCounters* secondaryCounter();
    TagReaderLink* tagReader();
    /// The present poll period of a "CoreSpeedway" reader (milliseconds).
    int trackingPeriod() const;

signals:
    /// A tag read for the racer editor outside a race. racerId is the racer_id of the enabled
    /// racer that carries the code, or -1. The editor puts the code into its tag field; when the
    /// field did not read "none" and racerId is not -1, it first shows that racer and selects
    /// the list rows with that code.
    void transponderScanned(const QString& code, int racerId);
    /// The editor scan's progress bar (0 to kScanTicks).
    void scanProgress(int ticks);

private:
    struct PortRef
    {
        QString location; ///< what a port object opens
        QString name;     ///< what the menus show and the settings store
    };

    static std::optional<PortRef> findPort(const QString& text, bool lastMatch);

    void onPrimaryPassing(const QString& uid, double time);
    void onSecondaryPassing(const QString& uid, double time);
    void onDriverVersion(const QString& hardwaretype, const QString& version);
    void onTagsRead(const QVector<TagReaderLink::Tag>& tags, const QByteArray& silenceId);
    void onTagReaderVersion(const QString& version);
    void onScanTick();
    void onTrackTick();
    void onPollTick();
    void onCustomHardwareOutput();
    void onCustomHardwareError();
    /// The racer editor's lookup of a code: the enabled racer that carries it, or -1.
    int lookupRacer(const QString& code) const;
    void serveEditor(const QString& code);
    void reportFailure(const QString& message);
    bool typeIs(const char* type) const;

    raceObject& m_race;
    Preferences& m_prefs;
    Database* m_db = nullptr;
    SerialLapCounters* m_primary = nullptr;
    SerialLapCounters* m_secondary = nullptr;
    TagReaderLink* m_tagReader = nullptr;
    RelayBoard* m_relay = nullptr;
    QProcess* m_shell = nullptr;

    // Children named as the timers they stand for, so tests can find and speed them up.
    QTimer* m_scanTimer = nullptr;  ///< "scanUIDTimer": the editor scan
    QTimer* m_trackTimer = nullptr; ///< "trackUIDtimer": polls a "CoreSpeedway" reader
    QTimer* m_pollTimer = nullptr;  ///< "Thread_Core166": polls a "CoreSpeedway i166" reader

    bool m_editorScan = false;
    bool m_scanShutDown = false;
    int m_scanTicks = 0;
    /// Program clock at the end of the last poll of a "CoreSpeedway i166" reader.
    double m_lastPoll = 0;
    /// A tag's raw id waiting for the next poll of a "CoreSpeedway i166" reader.
    QByteArray m_tagToSilence;
    QByteArray m_shellBuffer;
    bool m_shellStopping = false;
    bool m_shellFailureReported = false;
    QString m_shellError;
};
