/*
 * Routes passings from the two serial lap-counter drivers, the tag reader link and an outside
 * program's output to the race engine's CalculateNewRacerValues, or outside a race to the racer
 * editor through transponderScanned. The race state it checks is the engine's own M_RaceActive and
 * M_GamePaused flags, which raceStarted, setPaused and raceEnded write. Three timers do the timed
 * work: the scan timer bounds an editor scan, the track timer polls a "CoreSpeedway" reader and
 * the poll timer a "CoreSpeedway i166" reader. The last two are started in raceStarted and stopped
 * in raceEnded. Custom hardware output is buffered and cut into fixed-length records that each
 * carry a hex tag id.
 */
#include "raceday/LapInput.h"

#include <QProcess>
#include <QTimer>

#include "core/Clock.h"
#include "core/Database.h"
#include "core/Notifier.h"
#include "core/SameText.h"
#include "hardware/LapCounterMakes.h"
#include "hardware/SerialLapCounters.h"
#include "prefs/Preferences.h"
#include "race/raceObject.h"
#include "raceday/RelayBoard.h"

namespace {

/// How long a poll of a "CoreSpeedway i166" reader waits for its request to leave (ms).
constexpr int kPollWriteWaitMs = 20;
/// How long the race end waits for the initialise frame to leave (ms).
constexpr int kRestWriteWaitMs = 200;
// Bounds both the wait for the custom hardware program to start and the wait for it to end after a
// kill (ms).
constexpr int kShellStartWaitMs = 3000;

} // namespace

LapInput::LapInput(raceObject& race, Preferences& prefs, Database* db, QObject* parent)
    : QObject(parent)
    , m_race(race)
    , m_prefs(prefs)
    , m_db(db)
    , m_primary(new SerialLapCounters(this))
    , m_secondary(new SerialLapCounters(this))
    , m_tagReader(new TagReaderLink(this))
    , m_relay(new RelayBoard(this))
    , m_shell(new QProcess(this))
    , m_scanTimer(new QTimer(this))
    , m_trackTimer(new QTimer(this))
    , m_pollTimer(new QTimer(this))
{
    m_scanTimer->setObjectName(QStringLiteral("scanUIDTimer"));
    m_trackTimer->setObjectName(QStringLiteral("trackUIDtimer"));
    m_pollTimer->setObjectName(QStringLiteral("Thread_Core166"));
    // Primary and secondary passings go to separate slots because only the primary's are dropped
    // while paused; both drivers share the version and failure handlers.
    connect(m_primary, &SerialLapCounters::DetectedUIDs, this, &LapInput::onPrimaryPassing);
    connect(m_secondary, &SerialLapCounters::DetectedUIDs, this, &LapInput::onSecondaryPassing);
    connect(m_primary, &SerialLapCounters::ReaderVersion, this, &LapInput::onDriverVersion);
    connect(m_secondary, &SerialLapCounters::ReaderVersion, this, &LapInput::onDriverVersion);
    connect(m_primary, &SerialLapCounters::portFailed, this, &LapInput::reportFailure);
    connect(m_secondary, &SerialLapCounters::portFailed, this, &LapInput::reportFailure);
    connect(m_tagReader, &TagReaderLink::tagsRead, this, &LapInput::onTagsRead);
    connect(m_tagReader, &TagReaderLink::versionRead, this, &LapInput::onTagReaderVersion);
    connect(m_tagReader, &TagReaderLink::portFailed, this, &LapInput::reportFailure);

    m_scanTimer->setInterval(kScanPeriodMs);
    m_trackTimer->setInterval(kTrackPeriodMs);
    // Precise timers keep the 10 or 31 ms poll spacing; Qt's default coarse timers may stray by a
    // few percent of the interval.
    m_trackTimer->setTimerType(Qt::PreciseTimer);
    // The i166 reader's own spacing decides; the timer only looks often enough.
    m_pollTimer->setInterval(1);
    m_pollTimer->setTimerType(Qt::PreciseTimer);
    connect(m_scanTimer, &QTimer::timeout, this, &LapInput::onScanTick);
    connect(m_trackTimer, &QTimer::timeout, this, &LapInput::onTrackTick);
    connect(m_pollTimer, &QTimer::timeout, this, &LapInput::onPollTick);

    // Keeping standard error apart means only standard output is parsed for records.
    m_shell->setProcessChannelMode(QProcess::SeparateChannels);
    connect(m_shell, &QProcess::readyReadStandardOutput, this, &LapInput::onCustomHardwareOutput);
    connect(m_shell, &QProcess::errorOccurred, this, &LapInput::onCustomHardwareError);
}

LapInput::~LapInput()
{
    // Kills a running program before its QProcess child is destroyed, with m_shellStopping set so
    // that onCustomHardwareError ignores any error the kill raises.
    stopCustomHardware();
}

bool LapInput::typeIs(const char* type) const
{
    return sameText(m_prefs.hardwareType, type);
}

bool LapInput::isTagReaderMake(const QString& type)
{
    return LapCounterMake::of(type).tagReader;
}

DLPIOR4* LapInput::relayBoard()
{
    return m_relay;
}

SerialLapCounters* LapInput::primaryCounter()
{
    return m_primary;
}

SerialLapCounters* LapInput::secondaryCounter()
{
    return m_secondary;
}

TagReaderLink* LapInput::tagReader()
{
    return m_tagReader;
}

int LapInput::trackingPeriod() const
{
    return m_trackTimer->interval();
}

void LapInput::reportFailure(const QString& message)
{
    // Raised from a port's data or error handler, perhaps in a race: the notice waits.
    GM_MsgBoxLater(message);
}

// ---- Passings ----

void LapInput::onPrimaryPassing(const QString& uid, double time)
{
    // In a race a paused passing is dropped, not queued, and a race passing never reaches the
    // editor; outside a race only a running editor scan takes it.
    if (raceActive()) {
        if (!paused()) {
            m_race.CalculateNewRacerValues(uid, time);
        }
        return;
    }
    if (m_editorScan) {
        serveEditor(uid);
    }
}

void LapInput::onSecondaryPassing(const QString& uid, double time)
{
    // Secondary passings count even while paused; outside a race they are dropped.
    if (raceActive()) {
        m_race.CalculateNewRacerValues(uid, time);
    }
}

void LapInput::onDriverVersion(const QString& hardwaretype, const QString& version)
{
    // Only a "CoreSpeedway" driver changes the period: version "09" gives 31 ms, any other version
    // 10 ms.
    if (sameText(hardwaretype, "CoreSpeedway")) {
        m_trackTimer->setInterval(sameText(version, "09") ? kSlowTrackPeriodMs : kTrackPeriodMs);
    }
}

void LapInput::onTagReaderVersion(const QString& version)
{
    // Unlike the driver handler, a version other than "09" or "07" leaves the period as it is.
    if (sameText(version, "09")) {
        m_trackTimer->setInterval(kSlowTrackPeriodMs);
    } else if (sameText(version, "07")) {
        m_trackTimer->setInterval(kTrackPeriodMs);
    }
}

void LapInput::onTagsRead(const QVector<TagReaderLink::Tag>& tags, const QByteArray& silenceId)
{
    if (tags.isEmpty()) {
        return;
    }
    if (raceActive()) {
        // The tag that answered keeps quiet so that the others in the field are heard. The
        // i166 reader takes its requests only between polls.
        if (!silenceId.isEmpty()) {
            // Stored for onPollTick, which sends it in place of its next poll; a later tag
            // replaces one not yet sent.
            if (typeIs("CoreSpeedway i166")) {
                m_tagToSilence = silenceId;
            } else {
                m_tagReader->silenceTag(silenceId);
            }
        }
        // Silencing goes on while paused; only the counting stops. Tags carry no time, so each is
        // passed with 0.
        if (!paused()) {
            for (const TagReaderLink::Tag& tag : tags) {
                m_race.CalculateNewRacerValues(tag.code, 0);
            }
        }
        return;
    }
    // Outside a race every read goes to the editor, scan or not, and only the first tag of the
    // read is used.
    serveEditor(tags.first().code);
}

void LapInput::serveEditor(const QString& code)
{
    const int racerId = lookupRacer(code);
    // Only a running scan is ended; a read outside any scan still emits the signal.
    if (m_editorScan) {
        m_editorScan = false;
        m_scanShutDown = true; // the scan timer, if it runs, stops at its next tick
    }
    emit transponderScanned(code, racerId);
}

int LapInput::lookupRacer(const QString& code) const
{
    if (m_db == nullptr) {
        return -1;
    }
    const auto rows =
        m_db->sqlSelect(QStringLiteral("SELECT * FROM racer_table WHERE uid == ? AND enabled == 1"), {code});
    // Only the first row is read, and it counts only if its uid equals the code ignoring letter
    // case; no row, or no result set, gives -1.
    if (!rows || rows->recordCount() == 0 ||
        rows->field(QStringLiteral("uid")).stringValue().compare(code, Qt::CaseInsensitive) != 0) {
        return -1;
    }
    return rows->field(QStringLiteral("racer_id")).integerValue();
}

// ---- The editor scan ----

void LapInput::startEditorScan()
{
    m_editorScan = true;
    m_scanShutDown = false;
    // The tag reader makes ask once without the timer, so no progress is shown; the scan ends when
    // serveEditor gets a read.
    if (isTagReaderMake(m_prefs.hardwareType)) {
        m_tagReader->inventoryOneSlot();
        return;
    }
    // A make without the scan timer stays flagged as scanning until a passing arrives or
    // stopEditorScan runs.
    if (LapCounterMake::of(m_prefs.hardwareType).scanTimer) {
        m_scanTimer->start();
    }
}

void LapInput::stopEditorScan()
{
    m_scanTimer->stop();
    m_editorScan = false;
    m_scanShutDown = false;
    // The reset is emitted only if some progress was shown.
    if (m_scanTicks != 0) {
        m_scanTicks = 0;
        emit scanProgress(0);
    }
}

void LapInput::onScanTick()
{
    if (isTagReaderMake(m_prefs.hardwareType)) {
        m_tagReader->inventoryAllSlots();
    }
    ++m_scanTicks;
    emit scanProgress(m_scanTicks);
    // 200 ticks of 50 ms end the scan after 10 s; a shut-down set by serveEditor ends it at the
    // next tick, which still emits its progress once before the 0.
    if (m_scanTicks >= kScanTicks || m_scanShutDown) {
        m_scanTimer->stop();
        m_scanTicks = 0;
        m_scanShutDown = false;
        m_editorScan = false;
        emit scanProgress(0);
    }
}

// ---- The race ----

void LapInput::flushLapInput()
{
    if (isTagReaderMake(m_prefs.hardwareType)) {
        m_tagReader->discardInput();
    } else if (typeIs("AMB20")) {
        m_primary->flush();
    }
}

void LapInput::raceStarted()
{
    // The engine's flags are written directly; makes other than the two polled ones send passings
    // unasked, so no timer starts for them.
    m_race.M_RaceActive = true;
    m_race.M_GamePaused = false;
    if (typeIs("CoreSpeedway")) {
        m_trackTimer->start();
    } else if (typeIs("CoreSpeedway i166")) {
        m_pollTimer->start();
    }
}

bool LapInput::raceActive() const
{
    return m_race.M_RaceActive;
}

bool LapInput::paused() const
{
    return m_race.M_GamePaused;
}

void LapInput::setPaused(bool paused)
{
    m_race.M_GamePaused = paused;
}

void LapInput::raceEnded()
{
    // The flags are cleared first, so passings that arrive during the rest sequence below are not
    // counted.
    m_race.M_RaceActive = false;
    m_race.M_GamePaused = false;
    m_trackTimer->stop();
    m_pollTimer->stop();
    // Input is dropped, both readers are initialised, the frame is given up to 200 ms to leave,
    // and whatever arrived meanwhile is dropped again.
    if (isTagReaderMake(m_prefs.hardwareType)) {
        m_tagReader->discardInput();
        m_tagReader->initialise();
        m_secondary->initialize();
        m_tagReader->waitForBytesWritten(kRestWriteWaitMs);
        m_tagReader->discardInput();
    } else if (typeIs("AMB20")) {
        m_primary->flush();
    }
}

void LapInput::onTrackTick()
{
    if (typeIs("CoreSpeedway")) {
        m_tagReader->inventoryOneSlot();
    }
    // The secondary driver is polled by its own type, whatever the primary type is.
    if (sameText(m_secondary->hardwaretype, "CoreSpeedway")) {
        m_secondary->inv1Slot();
    }
}

void LapInput::onPollTick()
{
    // Example: last poll ended at 1,000,000 µs; a tick at 1,015,000 is skipped (15,000 ≤ 21,000),
    // and the first tick after 1,021,000 polls.
    if (GM_Microseconds() - m_lastPoll <= kI166SpacingUs) {
        return;
    }
    // A pending silence request takes the whole poll turn: neither reader is polled in that turn.
    if (m_tagToSilence.isEmpty()) {
        if (typeIs("CoreSpeedway i166")) {
            m_tagReader->inventoryOneSlot();
            m_tagReader->waitForBytesWritten(kPollWriteWaitMs);
        }
        if (sameText(m_secondary->hardwaretype, "CoreSpeedway i166")) {
            m_secondary->inv1Slot();
        }
    } else {
        m_tagReader->silenceTag(m_tagToSilence);
        m_tagToSilence.clear();
    }
    // Taken after the write wait, so the spacing counts from the end of this poll.
    m_lastPoll = GM_Microseconds();
}

void LapInput::setRelaysToRest()
{
    m_relay->enablePort(m_prefs.relayPort, 1, QStringLiteral("b"));
    m_relay->enablePort(m_prefs.relayPort, 2, QStringLiteral("b"));
    m_relay->enablePort(m_prefs.relayPort, 3, QStringLiteral("b"));
    m_relay->enablePort(m_prefs.relayPort, 4, QStringLiteral("a"));
}

// ---- Custom hardware ----

bool LapInput::startCustomHardware(const QString& program, const QStringList& arguments)
{
    // A previous run is stopped first; the buffer, error and report flag are reset so that a new
    // run starts with no old bytes and can report one failure of its own.
    stopCustomHardware();
    m_shellBuffer.clear();
    m_shellError.clear();
    m_shellFailureReported = false;
    m_shell->start(program, arguments, QIODevice::ReadOnly);
    if (!m_shell->waitForStarted(kShellStartWaitMs)) {
        // A failed start is reported through the return value only; the error handler ignores
        // FailedToStart.
        m_shellError = m_shell->errorString();
        return false;
    }
    return true;
}

void LapInput::stopCustomHardware()
{
    if (m_shell->state() == QProcess::NotRunning) {
        return;
    }
    m_shellStopping = true;
    m_shell->kill();
    m_shell->waitForFinished(kShellStartWaitMs);
    m_shellStopping = false;
}

QString LapInput::customHardwareError() const
{
    return m_shellError;
}

void LapInput::onCustomHardwareOutput()
{
    customHardwareOutput(m_shell->readAllStandardOutput());
}

void LapInput::onCustomHardwareError()
{
    if (m_shellStopping || m_shell->error() == QProcess::FailedToStart) {
        return; // the starter reports a failed start
    }
    m_shellError = m_shell->errorString();
    // At most one notice per run; m_shellError keeps the latest error.
    if (!m_shellFailureReported) {
        m_shellFailureReported = true;
        reportFailure(QStringLiteral("The custom lap hardware program has stopped: %1").arg(m_shellError));
    }
}

void LapInput::customHardwareOutput(const QByteArray& output)
{
    m_shellBuffer.append(output);
    // Takes every whole record now buffered; an incomplete tail stays for the next output. Records
    // read outside a running, unpaused race are consumed and dropped.
    while (const std::optional<QString> code = takeCustomRecord(m_shellBuffer)) {
        // The record's own time is not used: the engine times the passing by its clock.
        if (raceActive() && !paused()) {
            m_race.CalculateNewRacerValues(*code, 0);
        }
    }
}

std::optional<QString> LapInput::takeCustomRecord(QByteArray& buffer)
{
    for (;;) {
        // Bytes before the first "@" are dropped. Example: "xx@00000000000000FF" plus 9 more bytes
        // gives "255".
        const qsizetype at = buffer.indexOf('@');
        if (at < 0) {
            buffer.clear(); // no record begins here; keeping it would only grow
            return std::nullopt;
        }
        buffer.remove(0, at);
        // An incomplete record stays in the buffer, starting at its "@".
        if (buffer.size() < kCustomRecordBytes) {
            return std::nullopt;
        }
        quint64 id = 0;
        bool hex = true;
        // Sixteen hex digits are 64 bits, so the id fits a quint64 exactly; the loop stops at the
        // first non-hex digit.
        for (qsizetype i = 1; i <= 16 && hex; ++i) {
            const char c = buffer.at(i);
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            hex = digit >= 0;
            id = id << 4 | quint64(digit < 0 ? 0 : digit);
        }
        if (!hex) {
            buffer.remove(0, 1); // a stray "@": look for the next record start
            continue;
        }
        // The last 9 bytes (a character and 8 digits) are removed without being checked.
        buffer.remove(0, kCustomRecordBytes);
        return QString::number(id);
    }
}
