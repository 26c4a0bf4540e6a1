/*
 * Checks the DCD TimeR reader, a line protocol of an "ID" or "SY" tag and blank-separated fields,
 * against a table of byte cases and over a pseudo-terminal. The passing time is the third field
 * times 1000: "ID 1234 5678" gives code 1234 and time 5678000. A synchronisation "SY <base> ..."
 * in the init mode stores the base, which later passings subtract, and returns the driver to
 * polling. The same table is played by the shared case runner, by every delivery split and over a
 * serial line, so the cases must hold however the bytes are cut.
 */
#include <gtest/gtest.h>

#include "LapCounterPlay.h"

namespace {
// The make name the shared helpers use to pick this reader.
const QString kDcdTimeR = QStringLiteral("DCD TimeR");
// The synchronising mode: passing lines are dropped until a three-field "SY" line arrives.
const QString kInit = QStringLiteral("init");

// Cases as name, starting mode, reads, expected passings and expected pending bytes; the longer
// entries add more expectations, such as the mode left at the end.
QList<ReaderCase> dcdTimeRCases()
{
    return {
        {"passing line", kPolling, {"ID 1234 5678\n"}, {{"1234", 5678000}}, {}},
        {"carriage return before the line feed", kPolling, {"ID 77 100\r\n"}, {{"77", 100000}}, {}},
        {"second letter in either case", kPolling, {"Id 5 6000\r\n"}, {{"5", 6000000}}, {}},
        {"synchronisation sets the time base and returns to polling",
         kInit,
         {"SY 1000 0\n", "ID 1234 5678\n"},
         {{"1234", 4678000}},
         {},
         {0, 1},
         kPolling,
         false},
        {"synchronisation line of two fields is dropped", kInit, {"SY 1000\n"}, {}, {}, {}, kInit},
        {"passing lines are thrown away while synchronising", kInit, {"ID 1 2000\n"}, {}, {}, {}, kInit},
        {"passing line of two fields is dropped", kPolling, {"ID 1234\n"}, {}, {}},
        {"wrong second letter drops the line", kPolling, {"IX 1234 5678\n"}, {}, {}},
        // The first "I" is the tag letter: a tag further on in the same line does not save it.
        {"a line whose first I is not followed by D is dropped up to its line feed",
         kPolling,
         {"IX junk ID 5 6\nID 7 20\n"},
         {{"7", 20000}},
         {}},
        {"a line ahead of the passing is dropped", kPolling, {"xyz\nID 7 20\n"}, {{"7", 20000}}, {}},
        {"no upper-case I empties the buffer", kPolling, {"iD 7 20\n"}, {}, {}},
        {"a short line behind another is raised in the same read",
         kPolling,
         {"ID 1234 5678\r\nID 7 20\n"},
         {{"1234", 5678000}, {"7", 20000}},
         {},
         {2}},
        {"fewer than 4 bytes wait", kPolling, {"ID "}, {}, "ID ", {}, {}, false},
        {"a line without its line feed waits", kPolling, {"ID 12 34"}, {}, "ID 12 34", {}, {}, false},
        {"a time without a number counts as 0", kPolling, {"ID 9 abc\n"}, {{"9", 0}}, {}},
        // A line is read from its first tag, split at blanks: the tag's letters inside a field
        // are text of that field, and a line cut short on the wire runs into the next one.
        {"a tag inside the code", kPolling, {"ID AID5 5678\n"}, {{"AID5", 5678000}}, {}},
        {"a code beginning like a tag, and a fourth field", kPolling, {"ID Id7 5678 9\n"}, {{"Id7", 5678000}}, {}},
        {"a cut line ahead of a passing", kPolling, {"ID 12ID 1234 5678\n"}, {{"12ID", 1234000}}, {}},
        {"mode none throws everything away", QStringLiteral("none"), {"ID 1234 5678\n"}, {}, {}},
    };
}
} // namespace

TEST(DCDTimeR, CaseTable)
{
    for (const ReaderCase& c : dcdTimeRCases()) {
        // Each case runs on a fresh driver in the case's starting mode.
        checkReaderCase(kDcdTimeR, c);
    }
}

TEST(DCDTimeR, EveryDeliveryRaisesTheSamePassings)
{
    // All polling cases are joined into one stream, so every line in it must decode the same way
    // next to its neighbours.
    checkDeliveries(kDcdTimeR, kPolling, joinCases(dcdTimeRCases(), kPolling));
    // A synchronisation at the head of a stream times everything behind it.
    JoinedStream synced{"SY 1000 0\r\n", {}};
    // The joined stream has no base of its own; it gets one by putting a synchronisation ahead of
    // it.
    const JoinedStream polling = joinCases(dcdTimeRCases(), kPolling);
    synced.bytes += polling.bytes;
    for (const Passing& p : polling.passings) {
        // A base of 1000 takes 1000 × 1000 from each time, for example 5678000 becomes 4678000.
        synced.passings.append({p.code, p.time - 1000000});
    }
    // Started in init, the driver needs the leading "SY" line to reach polling before any passing
    // is raised.
    checkDeliveries(kDcdTimeR, kInit, synced);
}

// The time base is held per driver: synchronising one must not shift the times of another.
TEST(DCDTimeR, EachDriverKeepsItsOwnTimeBase)
{
    SerialLapCounters first;
    SerialLapCounters second;
    prepareDriver(first, kDcdTimeR, kInit);
    prepareDriver(second, kDcdTimeR, kPolling);
    PassingLog log(second);
    first.dispatchData("SY 1000 0\n");
    second.dispatchData("ID 3 5000\n");
    EXPECT_EQ(SerialLapCountersProbe::dcdSyncTime(first), 1000);
    // 5000 × 1000, with no base subtracted, because the second driver never saw the
    // synchronisation.
    EXPECT_EQ(log.passings, (QList<Passing>{{"3", 5000000}}));
}

TEST(DCDTimeR, ClockRestartThenPassingsOverASerialLine)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isReady()) << pty.errorText().toStdString();
    SerialLapCounters driver;
    PassingLog log(driver);
    ASSERT_TRUE(driver.selfOpen(pty.driverPath(), kDcdTimeR));
    // Restarting the clock writes "1" and a carriage return to the device.
    driver.resetTimer();
    EXPECT_EQ(pty.readDevice(2), QByteArray("1\r"));
    // "ID 1 900" comes before the synchronisation and is not raised; the later times are less the
    // base of 2000, so 5678 gives 3678000 and 9000 gives 7000000.
    ASSERT_TRUE(pty.writeDevice("ID 1 900\r\nSY 2000 0\r\nID 1234 5678\r\nID 42 9000\r\n"));
    PtyPair::waitFor([&] { return log.passings.size() >= 2; });
    EXPECT_EQ(log.passings, (QList<Passing>{{"1234", 3678000}, {"42", 7000000}}));
    // After the synchronisation the driver has returned to polling.
    EXPECT_EQ(driver.commandmode, kPolling);
}

TEST(DCDTimeR, CasesOverASerialLine)
{
    checkOnPty(kDcdTimeR, dcdTimeRCases());
}
