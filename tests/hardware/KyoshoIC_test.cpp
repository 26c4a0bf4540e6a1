/*
 * Checks the Kyosho IC reader in its polling and inventory modes. A passing record is 12 bytes
 * starting A3 0B, and its four identity bytes are written as hex in reverse order, so 78 56 34 12
 * becomes "12345678". An inventory record starts 5F A1 and a length byte, and its eight identity
 * bytes are reversed in the same way. The table covers records split across reads, partial
 * markers, junk ahead of a marker and modes that raise nothing. It is run case by case, as a
 * joined stream for each decoding mode and over a serial line.
 */
#include <gtest/gtest.h>

#include "LapCounterPlay.h"

namespace {
const QString kKyoshoIC = QStringLiteral("Kyosho IC");

// A passing record: A3 0B, the identity 78 56 34 12 (code 12345678), six more bytes.
const QByteArray kPassing = bytesOf({0xA3, 0x0B, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0, 0x42});
// Reversed, the identity EF CD AB 89 reads "89ABCDEF"; this also shows the hex is upper case.
const QByteArray kPassing2 = bytesOf({0xA3, 0x0B, 0xEF, 0xCD, 0xAB, 0x89, 1, 2, 3, 4, 5, 6});
// An inventory record: 5F A1, length 0B, identity 01..08, one more byte.
const QByteArray kInventory = bytesOf({0x5F, 0xA1, 0x0B, 1, 2, 3, 4, 5, 6, 7, 8, 0x99});

// Only "polling" and "inventory" raise passings; "none" and "version" throw every byte away.
QList<ReaderCase> kyoshoCases()
{
    const QString polling = QStringLiteral("polling");
    const QString inventory = QStringLiteral("inventory");
    return {
        {"one passing record", polling, {kPassing}, {{"12345678", 0}}, {}},
        {"two records in one read", polling, {kPassing + kPassing2}, {{"12345678", 0}, {"89ABCDEF", 0}}, {}, {2}},
        {"the 11th byte completes a record, the 12th alone is thrown away",
         polling,
         {kPassing.left(10), kPassing.mid(10, 1), kPassing.mid(11)},
         {{"12345678", 0}},
         {},
         {0, 1, 1},
         {},
         false},
        // A read that ends inside the marker keeps its first byte, so the record is not lost.
        {"a read ends between A3 and 0B", polling, {kPassing.left(1), kPassing.mid(1)}, {{"12345678", 0}}, {}, {0, 1}},
        {"bytes without a marker are thrown away", polling, {bytesOf({1, 2, 3, 4, 0x0B})}, {}, {}},
        {"bytes ahead of the marker go with the record",
         polling,
         {bytesOf({0xFF, 0x0B, 0x5F}) + kPassing2},
         {{"89ABCDEF", 0}},
         {}},
        {"a record waits while 9 bytes or fewer are left after the one before",
         polling,
         {kPassing + kPassing2.left(9), kPassing2.mid(9)},
         {{"12345678", 0}, {"89ABCDEF", 0}},
         {},
         {1, 2}},
        {"inventory record", inventory, {kInventory}, {{"0807060504030201", 0}}, {}},
        {"inventory: 5F 5F drops one byte",
         inventory,
         {bytesOf({0x5F}) + kInventory},
         {{"0807060504030201", 0}},
         {},
         {1}},
        {"inventory: a read ends between 5F and A1",
         inventory,
         {kInventory.left(1), kInventory.mid(1)},
         {{"0807060504030201", 0}},
         {},
         {0, 1}},
        {"inventory: a passing record is not an inventory record", inventory, {kPassing}, {}, {}},
        {"mode none throws everything away", QStringLiteral("none"), {kPassing, kInventory}, {}, {}},
        {"mode version throws everything away", QStringLiteral("version"), {kPassing}, {}, {}, {}, {}, false},
    };
}
} // namespace

TEST(KyoshoIC, CaseTable)
{
    for (const ReaderCase& c : kyoshoCases()) {
        checkReaderCase(kKyoshoIC, c);
    }
}

// The hex list is prepared by hand so the test can show that a mode which decodes nothing still
// clears it on a read.
TEST(KyoshoIC, OtherModesAlsoEmptyTheHexList)
{
    SerialLapCounters driver;
    prepareDriver(driver, kKyoshoIC, QStringLiteral("none"));
    SerialLapCountersProbe::assembledhex(driver) = QStringList{"01", "02"};
    driver.dispatchData(kPassing);
    // An entry left in the list would be carried into the next decoded code.
    EXPECT_TRUE(SerialLapCountersProbe::assembledhex(driver).isEmpty());
}

TEST(KyoshoIC, EveryDeliveryRaisesTheSamePassings)
{
    // Each decoding mode gets its own joined stream, made from the cases started in that mode.
    for (const QString mode : {"polling", "inventory"}) {
        checkDeliveries(kKyoshoIC, mode, joinCases(kyoshoCases(), mode));
    }
}

TEST(KyoshoIC, CasesOverASerialLine)
{
    // The whole table is also played over a pseudo-terminal, modes included.
    checkOnPty(kKyoshoIC, kyoshoCases());
}
