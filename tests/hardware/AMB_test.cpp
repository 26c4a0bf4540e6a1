/*
 * Checks the AMBrc, Trackmate and AMB20 lap counter readers against tables of byte reads and the
 * passings each should raise. Each table runs three ways through the shared helpers: case by case,
 * joined into one stream for one mode, and over a pseudo-terminal serial line. AMBrc and Trackmate
 * share one table and are run in the polling mode. AMB20 has its own table and is run in mode
 * none.
 */
#include <gtest/gtest.h>

#include "LapCounterPlay.h"

// AMBrc and Trackmate share one record format; AMB20 sends CR LF lines.

namespace {
// The fields are split by tabs after the 0x01 @ start. The fourth field is the code 4012. The
// fifth is the time: 12.345 is expected as 12345000, so seconds come out in millionths.
const QByteArray kRecord("\x01@\tx\ty\t4012\t12.345\tz\n");
// This record ends in CR LF and carries two extra fields. Its time 0.5 gives 500000.
const QByteArray kRecord2("\x01@\t1\t2\tAB77\t0.5\t9\t9\r\n");

QList<ReaderCase> rcCases()
{
    return {
        {"one record", kPolling, {kRecord}, {{"4012", 12345000}}, {}},
        {"two records in one read", kPolling, {kRecord + kRecord2}, {{"4012", 12345000}, {"AB77", 500000}}, {}, {2}},
        {"a record in two pieces", kPolling, {kRecord.left(9), kRecord.mid(9)}, {{"4012", 12345000}}, {}, {0, 1}},
        {"leading bytes and their line feed are dropped", kPolling, {"abc\n" + kRecord}, {{"4012", 12345000}}, {}},
        // A dropped record does not hold back the whole one behind it.
        {"a record of five fields is dropped, the next is raised in the same read",
         kPolling,
         {QByteArray("\x01@\ta\tb\tc\t1.0\n") + kRecord},
         {{"4012", 12345000}},
         {},
         {1}},
        {"a record without @ is dropped", kPolling, {QByteArray("\x01#\tx\ty\t4012\t12.345\tz\n")}, {}, {}},
        {"bytes without 0x01 are thrown away", kPolling, {"no start\n"}, {}, {}},
        {"three bytes stay unparsed", kPolling, {"ab\n"}, {}, "ab\n", {}, {}, false},
        {"a field 4 of letters is time 0", kPolling, {QByteArray("\x01@\tx\ty\t55\tabc\tz\n")}, {{"55", 0}}, {}},
        {"a record cut short ahead of a whole one",
         kPolling,
         {QByteArray("\x01@\tx\ty\t40") + kRecord},
         {{"4012", 12345000}},
         {}},
        {"mode none throws everything away", QStringLiteral("none"), {kRecord}, {}, {}},
        {"mode POLLING in capitals parses", QStringLiteral("POLLING"), {kRecord}, {{"4012", 12345000}}, {}},
    };
}

const QString kAmb20 = QStringLiteral("AMB20");

QList<ReaderCase> amb20Cases()
{
    // AMB20 parses whatever mode the driver is in.
    const QString none = QStringLiteral("none");
    // An accepted line is 13 bytes (@, a two-letter code and ten digits) followed by CR LF. Its
    // passing takes the two letters as the code and 0 as the time.
    return {
        {"passing line", none, {"@AB0123456789\r\n"}, {{"AB", 0}}, {}},
        {"every passing line of a read raises its own event",
         none,
         {"@AB0123456789\r\n@CD0123456789\r\n"},
         {{"AB", 0}, {"CD", 0}},
         {},
         {2}},
        {"a 14-byte line raises nothing", none, {"@AB01234567890\r\n"}, {}, {}},
        {"a line without @ raises nothing", none, {"xAB0123456789\r\n"}, {}, {}},
        {"a line waits for its CR LF", none, {"@EF0123456789", "\r", "\n"}, {{"EF", 0}}, {}, {0, 0, 1}},
        {"an unfinished last line stays", none, {"@GH0123456789\r\n@IJ01"}, {{"GH", 0}}, "@IJ01", {}, {}, false},
    };
}
} // namespace

TEST(AMBrcTrackmate, CaseTable)
{
    // Both makes read the same record format, so every case must hold for each of them.
    for (const QString make : {"AMBrc", "Trackmate"}) {
        for (const ReaderCase& c : rcCases()) {
            checkReaderCase(make, c);
        }
    }
}

TEST(AMBrcTrackmate, EveryDeliveryRaisesTheSamePassings)
{
    for (const QString make : {"AMBrc", "Trackmate"}) {
        checkDeliveries(make, kPolling, joinCases(rcCases(), kPolling));
    }
}

TEST(AMBrcTrackmate, CasesOverASerialLine)
{
    for (const QString make : {"AMBrc", "Trackmate"}) {
        checkOnPty(make, rcCases());
    }
}

TEST(AMB20, CaseTable)
{
    for (const ReaderCase& c : amb20Cases()) {
        checkReaderCase(kAmb20, c);
    }
}

TEST(AMB20, EveryDeliveryRaisesTheSamePassings)
{
    checkDeliveries(kAmb20, QStringLiteral("none"), joinCases(amb20Cases(), QStringLiteral("none")));
}

TEST(AMB20, CasesOverASerialLine)
{
    checkOnPty(kAmb20, amb20Cases());
}
