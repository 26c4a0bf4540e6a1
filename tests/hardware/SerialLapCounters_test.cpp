/*
 * Exercises SerialLapCounters, the serial driver for many lap-counter makes. It covers each make's
 * speed and start bytes on open, failed opens, and the bytes and mode each command gives per make.
 * It also covers buffer bounding, dropping bytes for makes without a reader, and behaviour after a
 * hang-up. Most cases open the driver on the driver end of a PtyPair and read what it wrote from
 * the other end. SerialLapCountersProbe reaches the driver's inner state, such as its byte buffer
 * and hex list. Make names appear in mixed letter case because the driver matches them without
 * regard to case.
 */
#include <QSerialPortInfo>
#include <QSignalSpy>
#include <vector>

#include <gtest/gtest.h>

#include "LapCounterPlay.h"
#include "LapCounterStreams.h"
#include "PtyPair.h"
#include "SerialLapCountersProbe.h"
#include "TagReaderFrames.h"
#include "hardware/SerialLapCounters.h"

namespace {

// Trackmate's start bytes; AMBrc sends the same bytes on open, PollingOn, Initialize and
// ResetTimer.
const QByteArray kTrackmate = hexBytes("013F2C3230322C302C31312C0D0A");
// I-Lap's one command, written on open, PollingOn, Initialize and ResetTimer.
const QByteArray kILapCommand = hexBytes("01250D0A");
// LapZ's start bytes, written on open, PollingOn, Initialize and ResetTimer.
const QByteArray kLapZStart = hexBytes("235324");

/// What the driver put on the line: the bytes expected, and whatever follows them closely.
QByteArray lineBytes(PtyPair& pty, const QByteArray& expected)
{
    // Waits up to 2000 for the expected count, then drains briefly. Any extra bytes written after
    // the expected ones therefore fail the comparison, and an empty expectation checks that
    // nothing at all was written. Spaced hex keeps failures readable.
    QByteArray got = pty.readDevice(expected.size(), 2000);
    got += pty.drainDevice(30);
    return got.toHex(' ');
}

// One make's expectations on open: its name, the speed the port gets, the bytes written and the
// command mode afterwards.
struct OpenCase
{
    const char* make;
    qint32 baud;
    QByteArray written;
    const char* mode;
};

/// Each make's speed, and what opening its port writes.
const std::vector<OpenCase>& openCases()
{
    // Each row opens a new driver. So 57600 for makes without a speed of their own is only the
    // default of a new driver, as SelfOpenFailures shows.
    static const std::vector<OpenCase> cases{
        {"CoreSpeedway", 57600, kVersionRequest, "none"},
        {"coreSPEEDWAY I166", 57600, kVersionRequest, "none"},
        {"AMB20", 9600, {}, "none"},
        {"Kyosho IC", 38400, hexBytes("31040134"), "polling"},
        {"Robitronic", 38400, hexBytes("03B901 03B901 03B901"), "polling"},
        {"I-Lap", 9600, kILapCommand, "polling"},
        {"WanhaRacing", 115200, {}, "none"},
        {"GKA9805", 9600, hexBytes("7CFFFF01087D"), "polling"},
        {"GiroZ USB", 115200, {}, "polling"},
        {"Trackmate", 9600, kTrackmate, "polling"},
        {"AMBrc", 9600, kTrackmate, "polling"},
        {"Brenmoor Dio", 115200, {}, "polling"},
        {"DCD TimeR", 115200, {}, "polling"},
        {"lapz", 19200, kLapZStart, "polling"},
        {"keyBOARD", 57600, {}, "none"},
        {"Some other make", 57600, {}, "none"},
    };
    return cases;
}

QByteArray openBytes(const char* make)
{
    // The make is matched without regard to case, so CommandsPerMake may spell it any way, such as
    // "ambrc" or "keyBOARD". An unknown make yields no bytes.
    for (const OpenCase& c : openCases()) {
        if (QString::fromLatin1(c.make).compare(QLatin1String(make), Qt::CaseInsensitive) == 0) {
            return c.written;
        }
    }
    return {};
}

} // namespace

TEST(SerialLapCounters, NewDriverStartsEmptyAndIdle)
{
    SerialLapCounters driver;
    EXPECT_EQ(driver.commandmode, "none");
    EXPECT_EQ(driver.hardwareversion, "00");
    EXPECT_TRUE(driver.hardwaretype.isEmpty());
    EXPECT_TRUE(driver.pendingBytes().isEmpty());
    EXPECT_TRUE(driver.pendingHex().isEmpty());
    EXPECT_FALSE(SerialLapCountersProbe::processing(driver));
    EXPECT_EQ(SerialLapCountersProbe::dcdSyncTime(driver), 0.0);
    // 57600 is the speed before any make is opened.
    EXPECT_EQ(driver.baudRate(), 57600);
    EXPECT_FALSE(driver.isOpen());
}

TEST(SerialLapCounters, ConvertToHex)
{
    // Each byte becomes two upper-case hex digits, with single spaces between bytes and none at
    // the ends.
    EXPECT_EQ(SerialLapCounters::convertToHex(hexBytes("01AB0F")), "01 AB 0F");
    EXPECT_EQ(SerialLapCounters::convertToHex(hexBytes("05")), "05");
    EXPECT_EQ(SerialLapCounters::convertToHex(QByteArray()), "");
}

// Opening a port for each make: its speed, and the bytes that start its reporting.
TEST(SerialLapCounters, SelfOpenSetsEachMakesSpeedAndStartsItsReporting)
{
    // One pair serves every make. lineBytes reads away each driver's open bytes, so the next row
    // starts with an empty line.
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << qPrintable(pty.errorText());
    for (const OpenCase& c : openCases()) {
        SCOPED_TRACE(c.make);
        SerialLapCounters driver;
        ASSERT_TRUE(driver.selfOpen(pty.driverPath(), QString::fromLatin1(c.make)));
        EXPECT_TRUE(driver.isOpen());
        EXPECT_EQ(driver.hardwaretype, QString::fromLatin1(c.make));
        EXPECT_EQ(driver.baudRate(), c.baud);
        EXPECT_EQ(driver.commandmode, QString::fromLatin1(c.mode));
        EXPECT_EQ(lineBytes(pty, c.written), c.written.toHex(' '));
    }
}

TEST(SerialLapCounters, SelfOpenFailures)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << qPrintable(pty.errorText());

    SerialLapCounters driver;
    // portFailed is counted across every step below to show which failures raise it.
    QSignalSpy failures(&driver, &SerialLapCounters::portFailed);

    // An empty make changes nothing, even with a good port.
    EXPECT_FALSE(driver.selfOpen(pty.driverPath(), QString()));
    EXPECT_TRUE(driver.hardwaretype.isEmpty());
    EXPECT_FALSE(driver.isOpen());

    // A missing port still takes the make, but not its speed.
    EXPECT_FALSE(driver.selfOpen(QSerialPortInfo(), QStringLiteral("GKA9805")));
    EXPECT_EQ(driver.hardwaretype, "GKA9805");
    EXPECT_FALSE(driver.selfOpen(QString(), QStringLiteral("LapZ")));
    EXPECT_EQ(driver.hardwaretype, "LapZ");
    // Neither GKA9805's 9600 nor LapZ's 19200 took hold, because no port was opened, so the speed
    // is still the default.
    EXPECT_EQ(driver.baudRate(), 57600);

    // A port that will not open: speed set, nothing written, nothing raised, no hang.
    EXPECT_FALSE(driver.selfOpen(pty.driverPath() + QStringLiteral(".missing"), QStringLiteral("DCD TimeR")));
    EXPECT_EQ(driver.hardwaretype, "DCD TimeR");
    EXPECT_EQ(driver.baudRate(), 115200);
    EXPECT_EQ(driver.commandmode, "none");
    EXPECT_FALSE(driver.errorString().isEmpty());
    EXPECT_FALSE(driver.isOpen());
    EXPECT_TRUE(pty.drainDevice().isEmpty());
    // The failed open shows only in the false return and errorString; portFailed stays at 0.
    EXPECT_EQ(failures.count(), 0);

    // Commands to the port that never opened go nowhere and stop nothing.
    driver.resetTimer();
    driver.polling(true);
    driver.initialize();
    // Without an open port polling(true) writes nothing, yet still sets the mode to polling.
    EXPECT_EQ(driver.commandmode, "polling");

    // A make without a speed of its own keeps the speed of the make opened before.
    ASSERT_TRUE(driver.selfOpen(pty.driverPath(), QStringLiteral("AMB20")));
    // AMB20 has set 9600. Closing here makes the Keyboard open a fresh open on a closed port.
    driver.close();
    ASSERT_TRUE(driver.selfOpen(pty.driverPath(), QStringLiteral("Keyboard")));
    EXPECT_EQ(driver.baudRate(), 9600);

    // Opening the open port again works and leaves it usable.
    ASSERT_TRUE(driver.selfOpen(pty.driverPath(), QStringLiteral("LapZ")));
    // Neither AMB20 nor Keyboard writes on open, so LapZ's start bytes are the only ones waiting
    // on the line.
    EXPECT_EQ(lineBytes(pty, kLapZStart), kLapZStart.toHex(' '));
}

// Every command per make: the bytes on the line, the mode afterwards, and whether the bytes
// waiting in the buffer were dropped. "same" stands for a mode the operation must not touch.
TEST(SerialLapCounters, CommandsPerMake)
{
    // One value per driver command; the switch below maps each to its call.
    enum class Op
    {
        PollingOn,
        PollingOff,
        Initialize,
        ResumeReporting,
        ResetTimer,
        ReaderVersion,
        Inv1Slot,
        InvAllSlots,
    };

    // bufferEmptied is whether the command dropped the pending bytes that were seeded before it.
    struct Case
    {
        Op op;
        const char* make;
        QByteArray written;
        const char* mode;
        bool bufferEmptied;
    };

    // A row with "same", no bytes and false means the command does nothing for that make.
    // PollingOn and PollingOff empty the buffer wherever they act. Initialize, ResumeReporting,
    // ReaderVersion and the inventory requests never empty it. ResetTimer empties it except for
    // DCD TimeR, which sends 31 0D and sets mode "init" while keeping the buffer.
    const std::vector<Case> cases{
        {Op::PollingOn, "Kyosho IC", hexBytes("31040134"), "polling", true},
        {Op::PollingOn, "Robitronic", hexBytes("03B901 03B901 03B901"), "polling", true},
        {Op::PollingOn, "GKA9805", hexBytes("7CFFFF01087D"), "polling", true},
        {Op::PollingOn, "I-Lap", kILapCommand, "polling", true},
        {Op::PollingOn, "GiroZ USB", {}, "polling", true},
        {Op::PollingOn, "Trackmate", kTrackmate, "polling", true},
        {Op::PollingOn, "AMBrc", kTrackmate, "polling", true},
        {Op::PollingOn, "Brenmoor Dio", {}, "polling", true},
        {Op::PollingOn, "DCD TimeR", {}, "polling", true},
        {Op::PollingOn, "lapz", kLapZStart, "polling", true},
        {Op::PollingOn, "WanhaRacing", {}, "same", false},
        {Op::PollingOn, "AMB20", {}, "same", false},
        {Op::PollingOn, "CoreSpeedway", {}, "same", false},
        {Op::PollingOn, "Keyboard", {}, "same", false},

        {Op::PollingOff, "Kyosho IC", hexBytes("320331"), "none", true},
        {Op::PollingOff, "LapZ", hexBytes("234624"), "none", true},
        {Op::PollingOff, "I-Lap", {}, "same", false},

        {Op::Initialize, "CoreSpeedway", kInitialiseFrame, "init", false},
        {Op::Initialize, "coreSpeedway i166", kInitialiseFrame, "init", false},
        {Op::Initialize, "I-Lap", kILapCommand, "polling", false},
        {Op::Initialize, "Trackmate", kTrackmate, "polling", false},
        {Op::Initialize, "AMBrc", kTrackmate, "polling", false},
        {Op::Initialize, "LapZ", kLapZStart, "polling", false},
        {Op::Initialize, "Kyosho IC", {}, "same", false},
        {Op::Initialize, "Robitronic", {}, "same", false},

        // A resume never sends what would restart a running device's clock.
        {Op::ResumeReporting, "CoreSpeedway i166", kInitialiseFrame, "init", false},
        {Op::ResumeReporting, "I-Lap", {}, "same", false},
        {Op::ResumeReporting, "Trackmate", {}, "same", false},
        {Op::ResumeReporting, "ambrc", {}, "same", false},
        {Op::ResumeReporting, "LapZ", {}, "same", false},
        {Op::ResumeReporting, "Robitronic", {}, "same", false},
        {Op::ResumeReporting, "DCD TimeR", {}, "same", false},

        {Op::ResetTimer, "robitronic", hexBytes("03B002"), "polling", true},
        {Op::ResetTimer, "I-Lap", kILapCommand, "polling", true},
        {Op::ResetTimer, "Trackmate", kTrackmate, "polling", true},
        {Op::ResetTimer, "AMBrc", kTrackmate, "polling", true},
        {Op::ResetTimer, "LapZ", kLapZStart, "polling", true},
        {Op::ResetTimer, "DCD TimeR", hexBytes("310D"), "init", false},
        {Op::ResetTimer, "Kyosho IC", {}, "same", false},
        {Op::ResetTimer, "GKA9805", {}, "same", false},
        {Op::ResetTimer, "GiroZ USB", {}, "same", false},
        {Op::ResetTimer, "Brenmoor Dio", {}, "same", false},
        {Op::ResetTimer, "AMB20", {}, "same", false},
        {Op::ResetTimer, "WanhaRacing", {}, "same", false},
        {Op::ResetTimer, "CoreSpeedway", {}, "same", false},
        {Op::ResetTimer, "CoreSpeedway i166", {}, "same", false},

        {Op::ReaderVersion, "CoreSpeedway", kVersionRequest, "version", false},
        {Op::ReaderVersion, "I-Lap", {}, "version", false},

        {Op::Inv1Slot, "coreSPEEDWAY", kOneSlot, "inventory", false},
        {Op::Inv1Slot, "CoreSpeedway i166", kOneSlot, "inventory", false},
        {Op::Inv1Slot, "Kyosho IC", hexBytes("350336"), "inventory", false},
        {Op::Inv1Slot, "LapZ", {}, "same", false},

        {Op::InvAllSlots, "CoreSpeedway", kAllSlots, "inventory", false},
        {Op::InvAllSlots, "CoreSpeedway i166", kAllSlots, "inventory", false},
        {Op::InvAllSlots, "Kyosho IC", hexBytes("350336"), "inventory", false},
        {Op::InvAllSlots, "AMBrc", {}, "same", false},
    };

    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << qPrintable(pty.errorText());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.make << " operation " << int(c.op));
        SerialLapCounters driver;
        ASSERT_TRUE(driver.selfOpen(pty.driverPath(), QString::fromLatin1(c.make)));
        // Reads away the bytes written on open first, so that lineBytes below sees only the
        // command's own bytes.
        ASSERT_EQ(pty.readDevice(openBytes(c.make).size()), openBytes(c.make));
        // No command sets the mode to "same", so a mode the command left alone still reads "same".
        driver.commandmode = QStringLiteral("same");
        // The buffer is given content so that bufferEmptied can tell a drop from no change.
        SerialLapCountersProbe::buffer(driver) = "left over";

        switch (c.op) {
        case Op::PollingOn:
            driver.polling(true);
            break;
        case Op::PollingOff:
            driver.polling(false);
            break;
        case Op::Initialize:
            driver.initialize();
            break;
        case Op::ResumeReporting:
            driver.resumeReporting();
            break;
        case Op::ResetTimer:
            driver.resetTimer();
            break;
        case Op::ReaderVersion:
            driver.getReaderVersion();
            break;
        case Op::Inv1Slot:
            driver.inv1Slot();
            break;
        case Op::InvAllSlots:
            driver.invAllSlots();
            break;
        }
        EXPECT_EQ(driver.commandmode, QString::fromLatin1(c.mode));
        EXPECT_EQ(driver.pendingBytes().isEmpty(), c.bufferEmptied);
        EXPECT_EQ(lineBytes(pty, c.written), c.written.toHex(' '));
    }
}

TEST(SerialLapCounters, BytesOfMakesWithoutAReaderAreDropped)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << qPrintable(pty.errorText());
    SerialLapCounters driver;
    QSignalSpy passings(&driver, &SerialLapCounters::DetectedUIDs);
    ASSERT_TRUE(driver.selfOpen(pty.driverPath(), QStringLiteral("Keyboard")));
    SerialLapCountersProbe::buffer(driver) = "earlier";
    // Keyboard has no reader, so bytes arriving on the line are dropped, together with what was
    // already buffered.
    pty.writeDevice("ID 1234 5678\n");
    // Lets the event loop run so that the port's data event can reach the driver.
    PtyPair::spin(100);
    EXPECT_TRUE(driver.pendingBytes().isEmpty());

    // An empty make and an unknown make drop dispatched bytes the same way.
    for (const QString& make : {QString(), QStringLiteral("Anything")}) {
        driver.hardwaretype = make;
        SerialLapCountersProbe::buffer(driver) = "earlier";
        driver.dispatchData("ID 1234 5678\n");
        EXPECT_TRUE(driver.pendingBytes().isEmpty());
    }
    // None of the dropped input raised a passing.
    EXPECT_EQ(passings.count(), 0);
}

TEST(SerialLapCounters, TagReaderBytesBypassTheBuffer)
{
    // For the tag-reader makes, each byte goes as a hex string into the hex list, and the byte
    // buffer keeps what it held.
    for (const char* make : {"CoreSpeedway", "COREspeedway i166"}) {
        SerialLapCounters driver;
        driver.hardwaretype = QString::fromLatin1(make);
        SerialLapCountersProbe::buffer(driver) = "kept";
        driver.dispatchData(hexBytes("AABBCC"));
        EXPECT_EQ(driver.pendingBytes(), QByteArray("kept"));
        EXPECT_EQ(driver.pendingHex(), QStringList({"AA", "BB", "CC"}));
    }
}

TEST(SerialLapCounters, BoundBufferKeepsTheLastRecordStart)
{
    const qsizetype bound = SerialLapCounters::kBufferBound;

    struct Case
    {
        const char* name;
        QByteArray input;
        QByteArray kept;
    };

    const QByteArray junk(bound, 'x');
    // Worked rows: one byte under the bound is kept whole. Bound x's followed by "ID 12ID 3" keep
    // "ID 3", from the last marker. Exactly bound bytes with no marker are emptied, and so is a
    // buffer whose only marker is at its very start.
    const std::vector<Case> cases{
        {"below the bound", QByteArray(bound - 1, 'x') + "", QByteArray(bound - 1, 'x')},
        {"marker near the end", junk + "ID 12" + "ID 3", "ID 3"},
        {"no marker", QByteArray(bound, 'x'), {}},
        {"only marker at the front", "ID" + QByteArray(bound, 'x'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray buf = c.input;
        SerialLapCounters::boundBuffer(buf, "ID");
        EXPECT_EQ(buf, c.kept);
    }
}

// A hang-up mid-race (the adapter pulled out): the port closes at its first error, the owner
// hears of it once, and later commands neither crash nor hang.
TEST(SerialLapCounters, HangUpClosesThePortAndReportsOnce)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << qPrintable(pty.errorText());
    SerialLapCounters driver;
    QSignalSpy failures(&driver, &SerialLapCounters::portFailed);
    ASSERT_TRUE(driver.selfOpen(pty.driverPath(), QStringLiteral("LapZ")));

    pty.hangUp();
    // The driver closes its own port on the first error after the hang-up.
    EXPECT_TRUE(PtyPair::waitFor([&] { return !driver.isOpen(); }));
    // Spins on so that a second report, if one came, would be counted before the check.
    PtyPair::spin(200);
    ASSERT_EQ(failures.count(), 1);
    // The reported message names the port that failed.
    EXPECT_TRUE(failures.at(0).at(0).toString().contains(driver.portName()));
    EXPECT_FALSE(driver.errorString().isEmpty());

    // None of these commands may reopen the port, block, or raise another portFailed.
    driver.polling(true);
    driver.resetTimer();
    driver.initialize();
    driver.polling(false);
    // With the port closed, waiting for writes and flushing both return false at once.
    EXPECT_FALSE(driver.waitForBytesWritten(100));
    EXPECT_FALSE(driver.flush());
    PtyPair::spin(100);
    EXPECT_EQ(failures.count(), 1);

    // A new line on the same driver works, and its own failure is reported again.
    PtyPair second;
    ASSERT_TRUE(second.isReady()) << qPrintable(second.errorText());
    ASSERT_TRUE(driver.selfOpen(second.driverPath(), QStringLiteral("LapZ")));
    // The reopen on the new line writes LapZ's three start bytes.
    EXPECT_EQ(second.readDevice(3).toHex(' '), kLapZStart.toHex(' '));
    second.hangUp();
    // The second line's failure is reported as well, bringing the count to 2.
    EXPECT_TRUE(PtyPair::waitFor([&] { return failures.count() == 2 && !driver.isOpen(); }));
}

// The data event finds each make's reader whatever the letter case of the stored make, over a
// real line.
TEST(SerialLapCounters, DataEventRoutesEveryMakeToItsReaderIgnoringCase)
{
    for (const MakeSetup& setup : allMakes()) {
        SCOPED_TRACE(qPrintable(setup.make));
        RecordMaker maker(11);
        QList<Passing> expected;
        // Each call appends its passing to expected and returns the bytes for it, so two calls
        // give two passings.
        QByteArray bytes = maker.record(setup.make, expected);
        bytes += maker.record(setup.make, expected);
        ASSERT_EQ(expected.size(), 2);
        // The make is lower-cased before routing, so the driver must find the reader regardless of
        // case; playOnPty returns the passings the driver raised.
        EXPECT_EQ(playOnPty(setup.make.toLower(), setup.mode, bytes, expected.size()), expected);
    }
}
