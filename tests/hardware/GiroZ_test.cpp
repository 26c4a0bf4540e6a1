/*
 * Checks the GiroZ USB reader, which takes a framed block of 16-bit samples and raises a car code
 * when enough sample intervals match that car's spacing. A frame is "33", four header bytes, the
 * samples low byte first, and "DD". The table covers the interval rules, frames cut across reads
 * and junk around frames, and is run case by case, as one joined stream and over a serial line.
 * GiroZ passings always carry time 0.
 */
#include <gtest/gtest.h>

#include "LapCounterPlay.h"

namespace {
const QString kGiroZ = QStringLiteral("GiroZ USB");

/// "33", four header bytes, the samples low byte first, "DD".
QByteArray frame(const QList<int>& samples)
{
    QByteArray bytes("33");
    // The header bytes are left as zeros; no case depends on their value.
    bytes += bytesOf({0, 0, 0, 0});
    for (int s : samples) {
        // For example, 4050 is 0x0FD2, so it goes out as D2 then 0F.
        bytes += bytesOf({s & 0xFF, s >> 8 & 0xFF});
    }
    return bytes + "DD";
}

/// Samples `interval` apart from 1000.
QList<int> spaced(int interval, int count)
{
    QList<int> samples;
    for (int i = 0; i < count; ++i) {
        // For example, spaced(3050, 6) gives 1000, 4050, 7100, 10150, 13200, 16250, the same
        // samples as car13.
        samples.append(1000 + i * interval);
    }
    return samples;
}

QList<ReaderCase> giroZCases()
{
    // Six samples make five intervals of 3050, the least that raises car 13.
    const QByteArray car13 = frame({1000, 4050, 7100, 10150, 13200, 16250});
    return {
        {"five intervals of 3050 give car 13", kPolling, {car13}, {{"13", 0}}, {}},
        {"four intervals are not enough", kPolling, {frame(spaced(3050, 5))}, {}, {}},
        {"sums of two intervals count", kPolling, {frame(spaced(1525, 7))}, {{"13", 0}}, {}},
        {"intervals of 3000 count for no car", kPolling, {frame(spaced(3000, 6))}, {}, {}},
        {"intervals of 2700 give car 18", kPolling, {frame(spaced(2700, 6))}, {{"18", 0}}, {}},
        {"a sum of 4087 gives car 1", kPolling, {frame(spaced(4087, 6))}, {{"1", 0}}, {}},
        {"an interval of 4088 counts for nothing", kPolling, {frame(spaced(4088, 6))}, {}, {}},
        {"two cars in one frame, in increasing order",
         kPolling,
         {frame({1000, 3700, 6400, 9100, 11800, 14500, 17550, 20600, 23650, 26700, 29750})},
         {{"13", 0}, {"18", 0}},
         {}},
        {"a frame in two pieces", kPolling, {car13.left(12), car13.mid(12)}, {{"13", 0}}, {}, {0, 1}},
        // A read that ends inside the start marker keeps its first byte.
        {"a read ends between the two 3s", kPolling, {car13.left(1), car13.mid(1)}, {{"13", 0}}, {}, {0, 1}},
        {"stray bytes ending in DD ahead of a frame", kPolling, {"xxDD" + car13}, {{"13", 0}}, {}},
        {"six bytes 11 11 ... alone are thrown away", kPolling, {bytesOf({0x11, 0x11, 0, 0, 0, 0})}, {}, {}},
        {"six bytes 11 11 ... go with a frame behind them",
         kPolling,
         {bytesOf({0x11, 0x11, 0, 0, 0, 0}) + car13},
         {{"13", 0}},
         {}},
        {"a frame of 11 bytes is dropped, the next decoded at once",
         kPolling,
         {QByteArray("33abcdefgDD") + car13},
         {{"13", 0}},
         {},
         {1}},
        {"five bytes stay unparsed", kPolling, {"abcde"}, {}, "abcde", {}, {}, false},
        {"bytes without 33 are thrown away", kPolling, {"abcdef"}, {}, {}},
        {"mode none throws everything away", QStringLiteral("none"), {car13}, {}, {}},
    };
}
} // namespace

TEST(GiroZ, CaseTable)
{
    for (const ReaderCase& c : giroZCases()) {
        checkReaderCase(kGiroZ, c);
    }
}

TEST(GiroZ, EveryDeliveryRaisesTheSamePassings)
{
    checkDeliveries(kGiroZ, kPolling, joinCases(giroZCases(), kPolling));
}

TEST(GiroZ, CasesOverASerialLine)
{
    // The same cases are written to a pseudo-terminal, so the serial read path must split them as
    // the shared helpers expect.
    checkOnPty(kGiroZ, giroZCases());
}
