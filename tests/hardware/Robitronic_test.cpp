/*
 * Plays Robitronic byte streams into the serial lap-counter driver through the shared case-table
 * helpers. It checks the passings raised and the bytes left pending. A passing record here is 13
 * bytes: 0D, a free second byte, 84, the number low byte first, two zeros, the milliseconds as
 * four bytes low first, and two zeros. The number is expected as four upper-case hex digits, and
 * the time as the milliseconds times 1000. One table runs three ways: as direct calls, in every
 * delivery of the joined streams, and over a pseudo-terminal.
 */
#include <gtest/gtest.h>

#include "LapCounterPlay.h"

namespace {
const QString kRobitronic = QStringLiteral("Robitronic");

/// A passing record: number 0x1234 unless given, milliseconds low byte first.
QByteArray passing(int number, quint32 ms)
{
    // Worked example: number 0x1234 at 10000 ms gives 0D 00 84 34 12 00 00 10 27 00 00 00 00,
    // because 10000 is 0x2710.
    return bytesOf({0x0D,
                    0x00,
                    0x84,
                    number & 0xFF,
                    number >> 8,
                    0,
                    0,
                    int(ms & 0xFF),
                    int(ms >> 8 & 0xFF),
                    int(ms >> 16 & 0xFF),
                    int(ms >> 24),
                    0,
                    0});
}

// An 11-byte record with 83 where a passing has 84; the reader must skip it.
const QByteArray kOther = bytesOf({0x0B, 0x00, 0x83, 1, 2, 3, 4, 5, 6, 7, 8});
// The same skipped record, but ending in 0D, so that its tail can look like the start of a
// passing.
const QByteArray kOtherEnding0D = bytesOf({0x0B, 0x00, 0x83, 1, 2, 3, 4, 5, 6, 7, 0x0D});
// The passing record 1234 at 10,000 ms with 0x84 in its uninterpreted second byte.
const QByteArray kPassing84 = bytesOf({0x0D, 0x84, 0x84, 0x34, 0x12, 0, 0, 0x10, 0x27, 0, 0, 0, 0});

QList<ReaderCase> robitronicCases()
{
    const QByteArray record = passing(0x1234, 10000);
    // 2147484 ms is the first whole millisecond whose value times 1000 (2147484000) passes 2^31
    // (2147483648). 0xFFFFFFFF ms gives 4294967295000. So the expected times must hold values
    // wider than 32 bits. The twenty-byte row keeps only 0D 00, which could still begin a record.
    return {
        {"one passing record", kPolling, {record}, {{"1234", 10000000}}, {}},
        {"a number of 0x000A", kPolling, {passing(0x000A, 1)}, {{"000A", 1000}}, {}},
        {"a time past 35 minutes", kPolling, {passing(0xBEEF, 2147484)}, {{"BEEF", 2147484000.0}}, {}},
        {"the largest time", kPolling, {passing(0xFFFF, 0xFFFFFFFF)}, {{"FFFF", 4294967295000.0}}, {}},
        {"an other record is skipped in the same read", kPolling, {kOther + record}, {{"1234", 10000000}}, {}, {1}},
        {"two passing records in one read",
         kPolling,
         {record + passing(0x0102, 5)},
         {{"1234", 10000000}, {"0102", 5000}},
         {},
         {2}},
        {"three stray bytes ahead go with the record",
         kPolling,
         {bytesOf({0x55, 0x66, 0x77}) + record},
         {{"1234", 10000000}},
         {}},
        {"twenty bytes without a record keep their last two",
         kPolling,
         {QByteArray(18, '\x55') + bytesOf({0x0D, 0x00})},
         {},
         bytesOf({0x0D, 0x00}),
         {},
         {},
         false},
        {"a record of 12 bytes waits for its 13th",
         kPolling,
         {record.left(12), record.mid(12)},
         {{"1234", 10000000}},
         {},
         {0, 1}},
        // The other record is dropped only when whole: its last byte, were it to come alone
        // ahead of the next record, could pass for a record's first (0D here, with 84 two on).
        {"an other record split before its last byte",
         kPolling,
         {bytesOf({0x55}) + kOtherEnding0D.left(10), kOtherEnding0D.mid(10) + kPassing84},
         {{"1234", 10000000}},
         {},
         {0, 1}},
        {"ten bytes stay unparsed", kPolling, {record.left(10)}, {}, record.left(10), {}, {}, false},
        {"mode inventory throws everything away", QStringLiteral("inventory"), {record}, {}, {}},
    };
}
} // namespace

TEST(Robitronic, CaseTable)
{
    for (const ReaderCase& c : robitronicCases()) {
        checkReaderCase(kRobitronic, c);
    }
}

TEST(Robitronic, OtherModesAlsoEmptyTheHexList)
{
    SerialLapCounters driver;
    // "none" is neither polling nor inventory. A whole passing record in this mode must still
    // leave both the hex list and the byte buffer empty.
    prepareDriver(driver, kRobitronic, QStringLiteral("none"));
    // The hex list is seeded with one entry so that emptying it can be seen.
    SerialLapCountersProbe::assembledhex(driver) = QStringList{"01"};
    driver.dispatchData(passing(1, 1));
    EXPECT_TRUE(SerialLapCountersProbe::assembledhex(driver).isEmpty());
    EXPECT_TRUE(driver.pendingBytes().isEmpty());
}

TEST(Robitronic, EveryDeliveryRaisesTheSamePassings)
{
    // The table's streams are joined and handed to checkDeliveries. By the test's name, every
    // delivery must raise the same passings as the table.
    checkDeliveries(kRobitronic, kPolling, joinCases(robitronicCases(), kPolling));
}

TEST(Robitronic, CasesOverASerialLine)
{
    // The same cases, carried over a pseudo-terminal line instead of by direct calls.
    checkOnPty(kRobitronic, robitronicCases());
}
