#include <gtest/gtest.h>

#include "LapCounterPlay.h"

namespace {

// 0x01 a TAB b TAB 1234ABC TAB 65.5, blanks to 19 bytes, 0x0A: 20 bytes.
const QByteArray kILap("\x01"
                       "a\tb\t1234ABC\t65.5  \n");
const QByteArray kILap2("\x01"
                        "0\t1\tXYZ0001\t7.25\t0\r\n");

QList<ReaderCase> iLapCases()
{
    return {
        {"one record", kPolling, {kILap}, {{"1234ABC", 65500000}}, {}},
        {"a six-character code raises nothing and is consumed",
         kPolling,
         {QByteArray("\x01"
                     "a\tb\t1234AB\t65.5   \n")},
         {},
         {}},
        // A dropped record does not hold back the whole one behind it.
        {"a 19-byte record is dropped, the next is raised in the same read",
         kPolling,
         {QByteArray("\x01"
                     "a\tb\t1234ABC\t65.5 \n") +
          kILap},
         {{"1234ABC", 65500000}},
         {},
         {1}},
        {"a record of three fields is dropped",
         kPolling,
         {QByteArray("\x01"
                     "a\tb\t1234ABC 65.5   \n")},
         {},
         {}},
        {"two records in one read", kPolling, {kILap + kILap2}, {{"1234ABC", 65500000}, {"XYZ0001", 7250000}}, {}, {2}},
        {"a record in two pieces", kPolling, {kILap.left(15), kILap.mid(15)}, {{"1234ABC", 65500000}}, {}, {0, 1}},
        {"fewer than 12 bytes wait", kPolling, {"junk\njunk\n"}, {}, "junk\njunk\n", {}, {}, false},
        {"bytes without 0x01 are thrown away", kPolling, {"twelve bytes\n"}, {}, {}},
        {"a record cut short ahead of a whole one",
         kPolling,
         {QByteArray("\x01"
                     "a\tb\t12") +
          kILap2},
         {{"XYZ0001", 7250000}},
         {}},
        {"mode none throws everything away", QStringLiteral("none"), {kILap}, {}, {}},
    };
}

const QByteArray kLapZ("#x070001F4$");
const QByteArray kLapZ2("#yA2000ffff$");

QList<ReaderCase> lapZCases()
{
    return {
        {"one record", kPolling, {kLapZ}, {{"07", 500000}}, {}},
        {"lower-case hex digits", kPolling, {kLapZ2}, {{"A2", 65535000}}, {}},
        {"a short record is dropped, the next raised at once", kPolling, {"#x1$" + kLapZ}, {{"07", 500000}}, {}, {1}},
        {"bytes without # are thrown away", kPolling, {"no start here"}, {}, {}},
        {"eight bytes stay unparsed", kPolling, {"$1234567"}, {}, "$1234567", {}, {}, false},
        {"junk ending in $ ahead of a record", kPolling, {"zz$" + kLapZ}, {{"07", 500000}}, {}},
        {"two records in one read", kPolling, {kLapZ + kLapZ}, {{"07", 500000}, {"07", 500000}}, {}, {2}},
        {"a record in two pieces", kPolling, {kLapZ.left(6), kLapZ.mid(6)}, {{"07", 500000}}, {}, {0, 1}},
        // A record runs from its first "#" to the "$" behind it: one cut short on the line runs
        // into the next, and its time field, holding no hex digit, reads 0.
        {"a record cut short ahead of a whole one", kPolling, {"#x07" + kLapZ}, {{"07", 0}}, {}},
        // The uninterpreted byte and the code may be a "#" as well.
        {"# as the second byte", kPolling, {"##070001F4$"}, {{"07", 500000}}, {}},
        {"# in the code", kPolling, {"#x#70001F4$", "#x7#0001F4$"}, {{"#7", 500000}, {"7#", 500000}}, {}},
        {"a record cut short ahead of one whose second byte is #", kPolling, {"#x07##070001F4$"}, {{"07", 0}}, {}},
        // A device clock past 4.66 h, or a device that pads, sends more than six hex digits.
        {"a time field longer than six digits",
         kPolling,
         {"##0700001F4$", "##07000001F4$", "#x0710000000$"},
         {{"07", 500000}, {"07", 500000}, {"07", 268435456000.0}},
         {}},
        {"mode none throws everything away", QStringLiteral("none"), {kLapZ}, {}, {}},
    };
}
} // namespace

TEST(ILap, CaseTable)
{
    for (const ReaderCase& c : iLapCases()) {
        checkReaderCase(QStringLiteral("I-Lap"), c);
    }
}

TEST(ILap, EveryDeliveryRaisesTheSamePassings)
{
    checkDeliveries(QStringLiteral("I-Lap"), kPolling, joinCases(iLapCases(), kPolling));
}

TEST(ILap, CasesOverASerialLine)
{
    checkOnPty(QStringLiteral("I-Lap"), iLapCases());
}

TEST(LapZ, CaseTable)
{
    for (const ReaderCase& c : lapZCases()) {
        checkReaderCase(QStringLiteral("LapZ"), c);
    }
}

TEST(LapZ, EveryDeliveryRaisesTheSamePassings)
{
    checkDeliveries(QStringLiteral("LapZ"), kPolling, joinCases(lapZCases(), kPolling));
}

TEST(LapZ, CasesOverASerialLine)
{
    checkOnPty(QStringLiteral("LapZ"), lapZCases());
}
