/*
 * Checks the readers of the Brenmoor Dio, GKA9805 and WanhaRacing lap counters against case tables
 * of reads and the passings they should raise. Each table runs case by case, joined into one
 * stream for one mode, and over a pseudo-terminal serial line. Brenmoor Dio runs all three in one
 * test. Only Brenmoor Dio is run in the polling mode, and its none case throws every byte away.
 * The other two are run in mode none.
 */
#include <gtest/gtest.h>

#include "LapCounterPlay.h"

namespace {

QList<ReaderCase> dioCases()
{
    // Each byte is one passing whose code is the byte in decimal (0x0C gives 12, 0xFF gives 255),
    // with time 0.
    return {
        {"every byte is a passing", kPolling, {bytesOf({0x03, 0x0C, 0xFF})}, {{"3", 0}, {"12", 0}, {"255", 0}}, {}},
        {"the byte 0", kPolling, {bytesOf({0x00})}, {{"0", 0}}, {}},
        {"reads in order", kPolling, {bytesOf({1}), bytesOf({2, 3})}, {{"1", 0}, {"2", 0}, {"3", 0}}, {}, {1, 3}},
        {"mode none throws everything away", QStringLiteral("none"), {bytesOf({1, 2})}, {}, {}},
    };
}

// A 19-byte record: six header bytes, twelve data bytes and a closing 0.
const QByteArray kGka = bytesOf({0xCC, 0xFF, 0xFF, 0x01, 0x08, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0});
// The twelve data bytes, 1 to 12, in reverse order with two hex digits each. The second record's
// A0 to AB likewise gives ABAAA9A8A7A6A5A4A3A2A1A0.
const QString kGkaCode = QStringLiteral("0C0B0A090807060504030201");

QList<ReaderCase> gkaCases()
{
    // GKA9805 parses whatever mode the driver is in.
    const QByteArray other = bytesOf(
        {0xCC, 0xFF, 0xFF, 0x01, 0x08, 0, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0});
    const QString none = QStringLiteral("none");
    // Bytes from a CC onward are kept so that the next read can finish the record. Without a CC,
    // three bytes stay and four are thrown away.
    return {
        {"one record", none, {kGka}, {{kGkaCode, 0}}, {}},
        {"two stray bytes go with the record", none, {bytesOf({0x12, 0xCC}) + kGka}, {{kGkaCode, 0}}, {}},
        {"two records in one read", none, {kGka + other}, {{kGkaCode, 0}, {"ABAAA9A8A7A6A5A4A3A2A1A0", 0}}, {}, {2}},
        {"18 bytes wait for the 19th", none, {kGka.left(18), kGka.mid(18)}, {{kGkaCode, 0}}, {}, {0, 1}},
        {"three bytes without CC stay", none, {bytesOf({1, 2, 3})}, {}, bytesOf({1, 2, 3}), {}, {}, false},
        {"four bytes without CC are thrown away", none, {bytesOf({1, 2, 3, 4})}, {}, {}},
        // A read that ends inside a header keeps the header's first bytes.
        {"a read ends inside the header",
         none,
         {bytesOf({0xCC, 0, 0, 0, 0xCC, 0xFF}), kGka.mid(2)},
         {{kGkaCode, 0}},
         {},
         {0, 1}},
    };
}

// An 18-byte frame: [, then sixteen characters, then ]. The sixteen characters are the code.
const QByteArray kWanha("[ABCDEFGHIJKLMNOP]");

QList<ReaderCase> wanhaCases()
{
    const QString none = QStringLiteral("none");
    // A frame shorter than 18 bytes, or a [ whose ] lies further off than that, is dropped without
    // holding back the whole frame behind it.
    return {
        {"one frame", none, {kWanha}, {{"ABCDEFGHIJKLMNOP", 0}}, {}},
        {"a short frame is dropped, the next raised in the same read",
         none,
         {"[abcd]" + kWanha},
         {{"ABCDEFGHIJKLMNOP", 0}},
         {},
         {1}},
        {"a [ too far from its ] is dropped", none, {"[x" + kWanha}, {{"ABCDEFGHIJKLMNOP", 0}}, {}, {1}},
        {"a frame waits for its ]", none, {kWanha.left(17), kWanha.mid(17)}, {{"ABCDEFGHIJKLMNOP", 0}}, {}, {0, 1}},
        {"two frames in one read",
         none,
         {kWanha + "[0000000000000042]"},
         {{"ABCDEFGHIJKLMNOP", 0}, {"0000000000000042", 0}},
         {},
         {2}},
        {"bytes without [ are thrown away", none, {"xyz]"}, {}, {}},
        {"a short frame at the end of a read", none, {"[ab]"}, {}, {}},
    };
}
} // namespace

TEST(BrenmoorDio, CaseTable)
{
    for (const ReaderCase& c : dioCases()) {
        checkReaderCase(QStringLiteral("Brenmoor Dio"), c);
    }
    checkDeliveries(QStringLiteral("Brenmoor Dio"), kPolling, joinCases(dioCases(), kPolling));
    checkOnPty(QStringLiteral("Brenmoor Dio"), dioCases());
}

TEST(GKA9805, CaseTable)
{
    for (const ReaderCase& c : gkaCases()) {
        checkReaderCase(QStringLiteral("GKA9805"), c);
    }
}

TEST(GKA9805, EveryDeliveryRaisesTheSamePassings)
{
    checkDeliveries(QStringLiteral("GKA9805"), QStringLiteral("none"), joinCases(gkaCases(), QStringLiteral("none")));
}

TEST(GKA9805, CasesOverASerialLine)
{
    checkOnPty(QStringLiteral("GKA9805"), gkaCases());
}

TEST(WanhaRacing, CaseTable)
{
    for (const ReaderCase& c : wanhaCases()) {
        checkReaderCase(QStringLiteral("WanhaRacing"), c);
    }
}

TEST(WanhaRacing, EveryDeliveryRaisesTheSamePassings)
{
    checkDeliveries(
        QStringLiteral("WanhaRacing"), QStringLiteral("none"), joinCases(wanhaCases(), QStringLiteral("none")));
}

TEST(WanhaRacing, CasesOverASerialLine)
{
    checkOnPty(QStringLiteral("WanhaRacing"), wanhaCases());
}
