// Lap input: routing of passings, the editor scan and lookup, poll periods, type and accuracy,
// custom hardware records, the relay board, and the port menus' start-up and Save buttons.
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "LapInputFixture.h"
#include "raceday/RelayBoard.h"
#include "texts/Translations.h"

namespace {

using LapInputTest = LapInputFixture;

TEST_F(LapInputTest, PassingsReachTheEngineByRaceStateAndPort)
{
    // One row per state. race means raceStarted is called, joins means the racer must become
    // Active, and editorServed means transponderScanned must fire once.
    struct Case
    {
        const char* name;
        bool race;
        bool paused;
        bool editorScan;
        bool secondary;
        bool joins;
        bool editorServed;
    };

    // The rows show the routing rules. Outside a race nothing reaches the engine, and a pause
    // drops only primary passings. An editor scan takes only primary passings, and only when no
    // race is running; during a race the engine gets the passing and the editor does not.
    const Case cases[] = {
        {"no race: primary ignored", false, false, false, false, false, false},
        {"no race: secondary ignored", false, false, false, true, false, false},
        {"running: primary", true, false, false, false, true, false},
        {"running: secondary", true, false, false, true, true, false},
        {"paused: primary dropped", true, true, false, false, false, false},
        {"paused: secondary counts", true, true, false, true, true, false},
        {"no race, editor scan: primary serves the editor", false, false, true, false, false, true},
        {"no race, editor scan: secondary ignored", false, false, true, true, false, false},
        {"a scan started in a race: the passing goes to the engine only", true, false, true, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ++n gives each case a racer of its own, so an Active flag left by an earlier case cannot
        // pass for this one.
        const raceCarPtr racer = addRacer(++n);
        QSignalSpy scanned(input.get(), &LapInput::transponderScanned);
        if (c.race) {
            input->raceStarted();
            input->setPaused(c.paused);
        }
        if (c.editorScan) {
            input->startEditorScan();
        }
        if (c.secondary) {
            // Both ports get the same time, so any difference in outcome comes only from the state
            // and the port.
            secondaryPassing(racer->UID, 5e6);
        } else {
            primaryPassing(racer->UID, 5e6);
        }
        EXPECT_EQ(racer->Active, c.joins);
        if (c.joins) {
            EXPECT_EQ(racer->firstPass, 5e6); // the device time, unchanged
        }
        // ASSERT stops the case here, because the checks below read the signal's arguments.
        ASSERT_EQ(scanned.count(), c.editorServed ? 1 : 0);
        if (c.editorServed) {
            EXPECT_EQ(scanned.at(0).at(0).toString(), racer->UID);
            EXPECT_FALSE(input->editorScanActive()); // the first tag ends the scan
        }
        // Both calls run in every case, whether or not a race or scan was started, to bring the
        // input back to rest before the next case.
        input->raceEnded();
        input->stopEditorScan();
    }
}

TEST_F(LapInputTest, TheEditorLookupFindsEnabledRacersByABoundCode)
{
    const int ann = storeRacer(QStringLiteral("Ann"), QStringLiteral("AB'12"), true);
    storeRacer(QStringLiteral("Bob"), QStringLiteral("CD34"), false);
    QSignalSpy scanned(input.get(), &LapInput::transponderScanned);

    // If the code reached the SQL as text, the third row would match every racer; -1 shows it is
    // passed as a bound value and matches no enabled racer.
    const std::pair<QString, int> cases[] = {
        {QStringLiteral("AB'12"), ann}, // a quote is part of the code, not of the SQL
        {QStringLiteral("CD34"), -1},   // a disabled racer
        {QStringLiteral("' OR 1=1 --"), -1},
        {QStringLiteral("NOBODY"), -1},
    };
    for (const auto& [code, id] : cases) {
        // Each case starts a new scan, because the served tag ends the previous one.
        input->startEditorScan();
        primaryPassing(code, 0);
        ASSERT_EQ(scanned.count(), 1);
        EXPECT_EQ(scanned.at(0).at(0).toString(), code);
        EXPECT_EQ(scanned.at(0).at(1).toInt(), id) << str(code);
        scanned.clear();
    }
    primaryPassing(QStringLiteral("AB'12"), 0); // no scan any more
    EXPECT_EQ(scanned.count(), 0);

    // Another database installed as the program's: the lookup keeps to the lap input's own.
    SchemaDatabase other(folder.filePath(QStringLiteral("OtherDB")));
    // The lookup still finds Ann's id in the fixture's database while the other SchemaDatabase
    // object exists.
    input->startEditorScan();
    primaryPassing(QStringLiteral("AB'12"), 0);
    ASSERT_EQ(scanned.count(), 1);
    EXPECT_EQ(scanned.at(0).at(1).toInt(), ann);
    EXPECT_TRUE(notifier.notices.isEmpty());
}

TEST_F(LapInputTest, TheScanTimerRunsTwoHundredTicksOrEndsAfterATagAndARaceStartResetsIt)
{
    prefs->hardwareType = QStringLiteral("I-Lap");
    QTimer* scanTimer = timer("scanUIDTimer");
    ASSERT_NE(scanTimer, nullptr);
    // The scan timer's 50 ms interval is cut to 1 ms so that 200 ticks pass quickly. Each tick
    // emits scanProgress with its tick count, and the end of a scan emits 0.
    EXPECT_EQ(scanTimer->interval(), 50);
    scanTimer->setInterval(1);
    QSignalSpy progress(input.get(), &LapInput::scanProgress);
    // Collects the first argument of every scanProgress emission so far.
    const auto values = [&] {
        QList<int> v;
        for (const QList<QVariant>& args : progress) {
            v.append(args.at(0).toInt());
        }
        return v;
    };

    // Untouched, a scan lasts 200 ticks, then the bar goes back to 0.
    input->startEditorScan();
    // The wait is 10 s because the untouched scan must run all 200 ticks.
    ASSERT_TRUE(PtyPair::waitFor([&] { return !scanTimer->isActive(); }, 10000));
    QList<int> expected;
    for (int i = 1; i <= 200; ++i) {
        expected.append(i);
    }
    expected.append(0);
    EXPECT_EQ(values(), expected);
    EXPECT_FALSE(input->editorScanActive());

    // A tag ends it at the next tick.
    progress.clear();
    input->startEditorScan();
    ASSERT_TRUE(PtyPair::waitFor([&] { return progress.count() >= 3; }));
    primaryPassing(QStringLiteral("X1"), 0);
    const qsizetype atTag = progress.count();
    ASSERT_TRUE(PtyPair::waitFor([&] { return !scanTimer->isActive(); }));
    // A tag does not stop the timer at once: the next tick still emits its count, then 0 follows,
    // so two emissions come after the tag.
    EXPECT_EQ(progress.count(), atTag + 2); // one more tick, then 0
    EXPECT_EQ(values().last(), 0);

    // The race start ends a scan and resets its count, so the next scan starts again at 1.
    progress.clear();
    input->startEditorScan();
    ASSERT_TRUE(PtyPair::waitFor([&] { return progress.count() >= 5; }));
    // stopEditorScan halts the timer at once and emits 0. The next scan's first value is 1, so the
    // tick count does not carry over between scans.
    input->stopEditorScan();
    EXPECT_FALSE(scanTimer->isActive());
    EXPECT_FALSE(input->editorScanActive());
    EXPECT_EQ(values().last(), 0);
    progress.clear();
    input->startEditorScan();
    ASSERT_TRUE(PtyPair::waitFor([&] { return progress.count() >= 1; }));
    EXPECT_EQ(values().first(), 1);
    input->stopEditorScan();

    // Makes without a scan timer start none.
    prefs->hardwareType = QStringLiteral("Keyboard");
    // With Keyboard the scan counts as active but no timer runs, so only a tag or a stop ends it.
    input->startEditorScan();
    EXPECT_FALSE(scanTimer->isActive());
    EXPECT_TRUE(input->editorScanActive());
}

TEST_F(LapInputTest, VersionReportsSetThePollPeriodOfACoreSpeedwayReader)
{
    struct Case
    {
        const char* make;
        const char* version;
        // A period of 0 means the row expects the period it had before.
        int period; // 0: unchanged
    };

    // From the driver's ReaderVersion signal, only the plain CoreSpeedway make, in any letter
    // case, changes the period: "09" gives 31 ms and any other version 10 ms. The i166 row leaves
    // 31 in place, and the "05" row after it shows that other versions also give 10.
    const Case driverCases[] = {
        {"CoreSpeedway", "09", 31},
        {"coreSPEEDWAY", "07", 10},
        {"CoreSpeedway", "09", 31},
        {"CoreSpeedway i166", "07", 0},
        {"CoreSpeedway", "05", 10},
    };
    for (const Case& c : driverCases) {
        SCOPED_TRACE(std::string(c.make) + " " + c.version);
        const int before = input->trackingPeriod();
        emit input->secondaryCounter()->ReaderVersion(QString::fromLatin1(c.make), QString::fromLatin1(c.version));
        EXPECT_EQ(input->trackingPeriod(), c.period ? c.period : before);
    }

    // The tag reader link's own replies: only "09" and "07" change it.
    const Case linkCases[] = {{"", "09", 31}, {"", "05", 0}, {"", "07", 10}};
    for (const Case& c : linkCases) {
        SCOPED_TRACE(c.version);
        const int before = input->trackingPeriod();
        input->tagReader()->dataArrived(versionReply(c.version) + hexBytes("00"));
        // Drops any leftover bytes so that each row's reply is parsed on its own.
        input->tagReader()->discardInput();
        EXPECT_EQ(input->trackingPeriod(), c.period ? c.period : before);
    }
}

TEST_F(LapInputTest, TheRaceStartsAndStopsTheReaderPollingByMakeAndDropsStaleInput)
{
    struct Case
    {
        const char* make;
        bool tracking;
        bool i166Polling;
    };

    const Case cases[] = {
        {"CoreSpeedway", true, false},
        {"coreSPEEDWAY i166", false, true},
        {"I-Lap", false, false},
        {"Keyboard", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make);
        prefs->hardwareType = QString::fromLatin1(c.make);
        // Feeds the link only the first 15 bytes of a tag reply, a partial frame. flushLapInput
        // then clears it exactly when the make is a tag reader make, and the partial frame stays
        // for the others.
        input->tagReader()->dataArrived(tagReply({hexBytes("0102030405060708")}).left(15));
        input->flushLapInput();
        EXPECT_EQ(input->tagReader()->pending().isEmpty(), LapInput::isTagReaderMake(prefs->hardwareType));
        // Clears what flushLapInput kept, so the next make starts with an empty link.
        input->tagReader()->discardInput();

        input->raceStarted();
        EXPECT_TRUE(input->raceActive());
        // trackUIDtimer runs only for the plain CoreSpeedway make and Thread_Core166 only for the
        // i166 make, matched in any letter case. The other makes start neither timer.
        EXPECT_EQ(timer("trackUIDtimer")->isActive(), c.tracking);
        EXPECT_EQ(timer("Thread_Core166")->isActive(), c.i166Polling);
        input->setPaused(true);
        EXPECT_EQ(timer("trackUIDtimer")->isActive(), c.tracking); // polling goes on while paused
        // raceEnded clears the pause and stops both timers, whatever the make.
        input->raceEnded();
        EXPECT_FALSE(input->raceActive());
        EXPECT_FALSE(input->paused());
        EXPECT_FALSE(timer("trackUIDtimer")->isActive());
        EXPECT_FALSE(timer("Thread_Core166")->isActive());
    }
}

TEST_F(LapInputTest, ChangingTheTypeResetsTheAccuracyAndTheFormatFollowsAtOnce)
{
    // setAccuracy stores the row as text under lapTimeSetting and recomputes prefs->lapTimeFormat
    // at once.
    input->setAccuracy(2);
    EXPECT_EQ(prefs->readS("lapTimeSetting"), "2");
    EXPECT_EQ(prefs->lapTimeFormat, "0.000");
    EXPECT_EQ(input->storedAccuracyRow(), 2);

    // Selecting a type resets lapTimeSetting to "0" and stores the type. It returns true for the
    // i166 make and false for the two other types here.
    EXPECT_FALSE(input->selectHardwareType(QStringLiteral("Keyboard")));
    EXPECT_EQ(prefs->readS("lapTimeSetting"), "0");
    EXPECT_EQ(prefs->lapTimeFormat, "0.00");
    EXPECT_EQ(input->storedAccuracyRow(), 0);

    EXPECT_FALSE(input->selectHardwareType(QStringLiteral("I-Lap")));
    EXPECT_EQ(prefs->hardwareType, "I-Lap");
    EXPECT_EQ(prefs->readS("hardwareType"), "I-Lap");
    EXPECT_EQ(prefs->lapTimeFormat, "0.000");

    EXPECT_TRUE(input->selectHardwareType(QStringLiteral("CoreSpeedway i166")));
    EXPECT_EQ(prefs->lapTimeFormat, "0.00");

    input->setAccuracy(1);
    EXPECT_EQ(prefs->readS("lapTimeSetting"), "1");
    EXPECT_EQ(prefs->lapTimeFormat, "0.00");
    // A stored value outside the rows, such as "7", reads back as row 0.
    prefs->write(QStringLiteral("lapTimeSetting"), QStringLiteral("7"));
    EXPECT_EQ(input->storedAccuracyRow(), 0);

    struct Format
    {
        int row;
        const char* type;
        const char* format;
    };

    // Row 0 gives the make's default: three decimals for I-Lap and LapZ (in any letter case), two
    // for the other makes here. Rows 1 and 2 give two and three decimals. Row 5 gives two decimals
    // even for I-Lap, unlike row 0.
    const Format formats[] = {
        {0, "CoreSpeedway", "0.00"},
        {0, "I-Lap", "0.000"},
        {0, "lapz", "0.000"},
        {0, "Keyboard", "0.00"},
        {0, "AMB20", "0.00"},
        {1, "I-Lap", "0.00"},
        {2, "Keyboard", "0.000"},
        {5, "I-Lap", "0.00"},
    };
    for (const Format& f : formats) {
        EXPECT_EQ(LapInput::lapTimeFormatFor(f.row, QString::fromLatin1(f.type)), f.format) << f.row << " " << f.type;
    }
    // The list has fourteen types, with Keyboard first and LapZ last.
    EXPECT_EQ(LapInput::hardwareTypes().size(), 14);
    EXPECT_EQ(LapInput::hardwareTypes().first(), "Keyboard");
    EXPECT_EQ(LapInput::hardwareTypes().last(), "LapZ");
}

TEST(LapInputRecords, CustomHardwareRecordsAreTakenOneAtATimeWithExactIds)
{
    struct Case
    {
        const char* name;
        QByteArray buffer;
        std::optional<QString> code;
        QByteArray left;
    };

    // A record is '@', 16 hex digits, a space and 8 more characters, 26 bytes in all, so 25 bytes
    // are kept until the rest arrives. The code is the 16 digits read as an unsigned 64-bit number
    // in decimal: 04D2 gives 1234 and FF gives 255. The trailing 8 characters are not part of the
    // code.
    const Case cases[] = {
        {"junk, a record, then more", "xy@00000000000004D2 00012345@more", QStringLiteral("1234"), "@more"},
        {"25 bytes wait", "@00000000000004D2 0001234", std::nullopt, "@00000000000004D2 0001234"},
        {"text before an incomplete record goes", "abc@00000000000004D2", std::nullopt, "@00000000000004D2"},
        {"no record start: nothing kept", "no records here", std::nullopt, ""},
        {"all 64 bits exactly", "@FFFFFFFFFFFFFFFF 00000000", QStringLiteral("18446744073709551615"), ""},
        {"beyond a double's precision", "@0123456789abcdef 00000100", QStringLiteral("81985529216486895"), ""},
        {"a stray @ is skipped", "@zz@00000000000000FF 00000001xx", QStringLiteral("255"), "xx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray buffer = c.buffer;
        // std::nullopt means no whole record was found; the buffer then keeps only what could
        // still become one.
        EXPECT_EQ(LapInput::takeCustomRecord(buffer), c.code);
        EXPECT_EQ(buffer, c.left);
    }
}

TEST_F(LapInputTest, CustomHardwareFeedsARunningRaceAtOnceWithoutNotices)
{
    const raceCarPtr racer = addRacer(1);
    racer->UID = QStringLiteral("1234");
    // The shell prints one record preceded by junk, the same bytes as the first takeCustomRecord
    // case, which give the code 1234.
    const QStringList script{QStringLiteral("-c"), QStringLiteral("printf 'xx@00000000000004D2 00012345'")};

    // Outside a race the records go nowhere.
    ASSERT_TRUE(input->startCustomHardware(QStringLiteral("sh"), script)) << str(input->customHardwareError());
    PtyPair::spin(300);
    EXPECT_FALSE(racer->Active);

    input->raceStarted();
    ASSERT_TRUE(input->startCustomHardware(QStringLiteral("sh"), script));
    EXPECT_TRUE(PtyPair::waitFor([&] { return racer->Active; }));
    // Unlike the serial ports, whose passings keep the device time, custom hardware passings are
    // timed by the fixture's fake clock.
    EXPECT_EQ(racer->firstPass, clock.now); // timed by the program clock

    // Two records in one write are both taken.
    input->customHardwareOutput("@00000000000004D2 00000000@00000000000004D2 00000000");
    EXPECT_EQ(racer->lapCount, 2);
    settle();
    EXPECT_TRUE(notifier.notices.isEmpty());

    // A program that cannot start makes the call return false and leaves an error text.
    EXPECT_FALSE(input->startCustomHardware(QStringLiteral("/nonexistent/program"), {}));
    EXPECT_FALSE(input->customHardwareError().isEmpty());

    // A program that dies is reported once.
    ASSERT_TRUE(
        input->startCustomHardware(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -KILL $$")}));
    settle(500);
    EXPECT_EQ(notifier.notices.size(), 1);
}

TEST_F(LapInputTest, RelayCommandsGoOnlyToAConnectedBoardAndAFailureIsReportedOnce)
{
    // No board ("none", or the empty text a failed start-up leaves): nothing is sent or said.
    for (const char* setting : {"none", "", "None"}) {
        // "none", "None" and the empty text all count as no board, so neither sending the rest
        // pattern nor enabling a port opens anything or posts a notice.
        prefs->relayPort = QString::fromLatin1(setting);
        input->setRelaysToRest();
        input->relayBoard()->enablePort(prefs->relayPort, 3, QStringLiteral("a"));
    }
    settle();
    EXPECT_TRUE(notifier.notices.isEmpty());
    EXPECT_FALSE(input->relayBoard()->isOpen());

    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << str(pty.errorText());
    EXPECT_EQ(input->saveRelayPort(pty.driverPath()), LapInput::SaveOutcome::Connected);
    // Saving opens the board at 9600 baud and writes its four-byte rest command at once. The path
    // is stored both in prefs->relayPort and in the preferences table.
    EXPECT_EQ(pty.readDevice(4), "QWE4");
    EXPECT_EQ(prefs->relayPort, pty.driverPath());
    EXPECT_EQ(prefs->readS("relayPort"), pty.driverPath());
    EXPECT_EQ(input->relayBoard()->baudRate(), 9600);

    // Unplugged: every light pattern from then on fails, and one notice says so.
    pty.hangUp();
    // The killed socat leaves its link to a pty number that another test may be given next.
    QFile::remove(pty.driverPath());
    ASSERT_TRUE(PtyPair::waitFor([&] { return !input->relayBoard()->isOpen(); }));
    // Two failing sends in a row give one notice, not two.
    input->setRelaysToRest();
    input->setRelaysToRest();
    settle();
    EXPECT_EQ(notifier.notices, QStringList{QStringLiteral("error opening port")});

    // A Save that cannot open keeps the setting and leaves no board to send to.
    notifier.notices.clear();
    // An empty name and a regular file both fail with the bare "could not open" text and no port
    // name, unlike the primary port's Save. The stored relay port keeps its value.
    EXPECT_EQ(input->saveRelayPort(QString()), LapInput::SaveOutcome::Failed);
    const QString notATty = folder.writeFile(QStringLiteral("not-a-tty"), "x");
    EXPECT_EQ(input->saveRelayPort(notATty), LapInput::SaveOutcome::Failed);
    EXPECT_EQ(notifier.notices, (QStringList{Translations::t_couldnotopen(), Translations::t_couldnotopen()}));
    EXPECT_EQ(prefs->relayPort, pty.driverPath());
    notifier.notices.clear();
    // After the failed Saves no board is open, so sending the rest pattern stays quiet.
    input->setRelaysToRest();
    settle();
    EXPECT_TRUE(notifier.notices.isEmpty());
}

TEST_F(LapInputTest, StartUpReopensTheStoredPortsWithTheConflictRules)
{
    PtyPair a;
    PtyPair b;
    PtyPair c;
    ASSERT_TRUE(a.isReady() && b.isReady() && c.isReady());
    prefs->hardwareType = QStringLiteral("I-Lap");

    // The relay board gives way to a secondary port of the same name; both lap counters open.
    {
        prefs->write(QStringLiteral("comPort"), a.driverPath());
        prefs->write(QStringLiteral("secondaryComPort"), b.driverPath());
        prefs->relayPort = b.driverPath();
        // Each block builds its own LapInput on the fixture's race, so every start-up begins from
        // a fresh object.
        LapInput startup(race(), *prefs, &db());
        const LapInput::StartupRows rows = startup.reopenStoredPorts();
        EXPECT_EQ(rows.primary, a.driverPath());
        // The relay row comes back blank and the relay setting is cleared, because the relay port
        // names the same device as the secondary port.
        EXPECT_EQ(rows.relay, QString()); // the blank row
        EXPECT_EQ(rows.secondary, b.driverPath());
        EXPECT_TRUE(startup.primaryCounter()->isOpen());
        EXPECT_TRUE(startup.secondaryCounter()->isOpen());
        EXPECT_EQ(startup.secondaryCounter()->hardwaretype, "I-Lap");
        EXPECT_FALSE(startup.relayBoard()->isOpen());
        EXPECT_EQ(prefs->relayPort, QString());
        EXPECT_EQ(prefs->readS("relayPort"), "none");     // stored empty, read as the default
        EXPECT_EQ(a.readDevice(4), hexBytes("01250D0A")); // the I-Lap start, on both lines
        EXPECT_EQ(b.readDevice(4), hexBytes("01250D0A"));
    }

    // The secondary port gives way to the primary port; the relay board opens at rest.
    {
        prefs->write(QStringLiteral("comPort"), a.driverPath());
        prefs->write(QStringLiteral("secondaryComPort"), a.driverPath());
        prefs->relayPort = c.driverPath();
        LapInput startup(race(), *prefs, &db());
        const LapInput::StartupRows rows = startup.reopenStoredPorts();
        EXPECT_EQ(rows.primary, a.driverPath());
        EXPECT_EQ(rows.relay, c.driverPath());
        // The secondary row is nullopt and its setting is stored as "none", because it names the
        // primary port's device; the relay board on its own line still opens.
        EXPECT_EQ(rows.secondary, std::nullopt);
        EXPECT_EQ(prefs->readS("secondaryComPort"), "none");
        EXPECT_FALSE(startup.secondaryCounter()->isOpen());
        EXPECT_EQ(c.readDevice(4), "QWE4");
    }
    EXPECT_TRUE(notifier.notices.isEmpty());

    // A port that is gone is passed over quietly; one that will not open is reported, and only
    // the relay board forgets it.
    {
        const QString notATty = folder.writeFile(QStringLiteral("not-a-tty"), "x");
        prefs->write(QStringLiteral("comPort"), QStringLiteral("/nonexistent/ttyUSB9"));
        prefs->write(QStringLiteral("secondaryComPort"), notATty);
        // The relay path is a second regular file, written on the next line before start-up runs.
        prefs->relayPort = notATty + QStringLiteral("2");
        folder.writeFile(QStringLiteral("not-a-tty2"), "x");
        LapInput startup(race(), *prefs, &db());
        const LapInput::StartupRows rows = startup.reopenStoredPorts();
        EXPECT_EQ(rows.primary, std::nullopt);
        EXPECT_EQ(rows.relay, std::nullopt);
        EXPECT_EQ(rows.secondary, std::nullopt);
        // A missing primary path posts no notice. Paths that exist but are not terminals are each
        // reported with the name appended, the relay first and then the secondary. Only the relay
        // setting is cleared; the secondary keeps its stored path.
        EXPECT_EQ(notifier.notices,
                  (QStringList{Translations::t_couldnotopen() + " " + notATty + "2",
                               Translations::t_couldnotopen() + " " + notATty}));
        EXPECT_EQ(prefs->relayPort, QString());
        EXPECT_EQ(prefs->readS("secondaryComPort"), notATty);
        notifier.notices.clear();
    }

    // The TI makes take the primary port on the tag reader link and ask for its version.
    {
        prefs->hardwareType = QStringLiteral("CoreSpeedway");
        prefs->write(QStringLiteral("comPort"), a.driverPath());
        prefs->write(QStringLiteral("secondaryComPort"), QStringLiteral("none"));
        // The relay names the primary's device, so it comes back blank as in the first block.
        prefs->relayPort = a.driverPath(); // gives way to the primary port
        a.drainDevice(50);
        LapInput startup(race(), *prefs, &db());
        const LapInput::StartupRows rows = startup.reopenStoredPorts();
        EXPECT_EQ(rows.primary, a.driverPath());
        EXPECT_EQ(rows.relay, QString());
        EXPECT_TRUE(startup.tagReader()->isOpen());
        EXPECT_FALSE(startup.primaryCounter()->isOpen());
        // The primary counter stays closed but still takes the hardware type.
        EXPECT_EQ(startup.primaryCounter()->hardwaretype, "CoreSpeedway");
        EXPECT_EQ(a.readDevice(9).toHex(' '), kVersionRequest.toHex(' '));
    }
    EXPECT_TRUE(notifier.notices.isEmpty());
}

TEST_F(LapInputTest, SaveButtonsOpenReportAndStore)
{
    PtyPair a;
    PtyPair b;
    ASSERT_TRUE(a.isReady() && b.isReady());
    const QString notATty = folder.writeFile(QStringLiteral("not-a-tty"), "x");

    // Nothing chosen, or a port that is not there: "Could not open" alone, nothing stored.
    EXPECT_EQ(input->savePrimaryPort(QString()), LapInput::SaveOutcome::Failed);
    EXPECT_EQ(input->saveSecondaryPort(QStringLiteral("/nonexistent/ttyS9")), LapInput::SaveOutcome::Failed);
    EXPECT_EQ(notifier.notices, (QStringList{Translations::t_couldnotopen(), Translations::t_couldnotopen()}));
    EXPECT_EQ(prefs->readS("comPort"), "none");
    notifier.notices.clear();

    // The TI makes: the link opens and the version request follows the stored name.
    prefs->hardwareType = QStringLiteral("CoreSpeedway");
    EXPECT_EQ(input->savePrimaryPort(a.driverPath()), LapInput::SaveOutcome::Connected);
    EXPECT_EQ(prefs->readS("comPort"), a.driverPath());
    EXPECT_EQ(a.readDevice(9).toHex(' '), kVersionRequest.toHex(' '));
    // After the version request, nothing more was sent on the line.
    EXPECT_TRUE(a.drainDevice(50).isEmpty());

    // A failed open names the port, leaves both primary objects closed and stores nothing.
    EXPECT_EQ(input->savePrimaryPort(notATty), LapInput::SaveOutcome::Failed);
    EXPECT_EQ(notifier.notices, QStringList{Translations::t_couldnotopen() + " " + notATty});
    // The failed attempt also closes the tag reader link that the previous Save had opened.
    EXPECT_FALSE(input->tagReader()->isOpen());
    EXPECT_FALSE(input->primaryCounter()->isOpen());
    EXPECT_EQ(prefs->readS("comPort"), a.driverPath());
    notifier.notices.clear();

    // Other makes go to the driver; "Keyboard" opens the port and sends nothing.
    prefs->hardwareType = QStringLiteral("Keyboard");
    // With Keyboard, the same path moves from the tag reader link to the primary counter, and the
    // link stays closed.
    EXPECT_EQ(input->savePrimaryPort(a.driverPath()), LapInput::SaveOutcome::Connected);
    EXPECT_TRUE(input->primaryCounter()->isOpen());
    EXPECT_FALSE(input->tagReader()->isOpen());
    EXPECT_EQ(input->saveSecondaryPort(b.driverPath()), LapInput::SaveOutcome::Connected);
    EXPECT_EQ(prefs->readS("secondaryComPort"), b.driverPath());
    EXPECT_EQ(input->secondaryCounter()->hardwaretype, "Keyboard");
    EXPECT_TRUE(b.drainDevice(50).isEmpty());

    // A failed Save closes the secondary counter that was open before and keeps its stored path.
    EXPECT_EQ(input->saveSecondaryPort(notATty), LapInput::SaveOutcome::Failed);
    EXPECT_EQ(notifier.notices, QStringList{Translations::t_couldnotopen() + " " + notATty});
    EXPECT_FALSE(input->secondaryCounter()->isOpen());
    EXPECT_EQ(prefs->readS("secondaryComPort"), b.driverPath());
}

} // namespace
