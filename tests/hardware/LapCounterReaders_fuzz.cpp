#include <random>

#include <gtest/gtest.h>

#include "LapCounterFuzzStream.h"

// Robustness of every make's reader: a deterministic stream of 100,000 inputs per make (whole
// records, records with bytes flipped, cut, repeated or broken up by noise, and plain noise),
// delivered in random reads. Nothing may crash (this runs under AddressSanitizer and
// UndefinedBehaviorSanitizer), the buffer stays below its bound after every read, and every
// whole record behind damage is decoded, in order, once the damage lies as far behind it as
// the make can resync (MakeSetup::mayLoseAfterDamage).

// Deep allocation stacks, filling every allocation and a large quarantine cost most of the run;
// a short stack still places an error in a reader.
extern "C" const char* __asan_default_options()
{
    return "malloc_context_size=2:max_malloc_fill_size=0:quarantine_size_mb=32";
}

namespace {
constexpr int kInputs = 100000;

/// The index of the first of `wanted` not found in `got` in order (other passings may lie
/// between), or -1 when all are there.
qsizetype firstMissing(const QList<Passing>& got, const QList<Passing>& wanted)
{
    qsizetype g = 0;
    for (qsizetype w = 0; w < wanted.size(); ++w) {
        while (g < got.size() && !(got[g] == wanted[w])) {
            ++g;
        }
        if (g == got.size()) {
            return w;
        }
        ++g;
    }
    return -1;
}

void fuzzMake(const MakeSetup& setup, bool checkDecoding, unsigned seed)
{
    SCOPED_TRACE(setup.make.toStdString() + " in mode " + setup.mode.toStdString());
    const FuzzStream stream = buildFuzzStream(setup, seed, kInputs);
    SerialLapCounters driver;
    prepareDriver(driver, setup.make, setup.mode);
    PassingLog log(driver);
    log.passings.reserve(stream.required.size() * 3);
    std::mt19937 random(seed);
    qsizetype pos = 0;
    qsizetype largest = 0;
    while (pos < stream.bytes.size()) {
        // Mostly short reads as a serial line gives them, now and then a burst.
        const int roll = std::uniform_int_distribution<int>(0, 99)(random);
        const int length = roll < 30   ? 1
                           : roll < 97 ? std::uniform_int_distribution<int>(2, 64)(random)
                                       : std::uniform_int_distribution<int>(65, 8192)(random);
        driver.dispatchData(QByteArray::fromRawData(stream.bytes.constData() + pos,
                                                    std::min<qsizetype>(length, stream.bytes.size() - pos)));
        pos += length;
        largest = std::max(largest, driver.pendingBytes().size());
    }
    for (int i = 0; i < 3; ++i) {
        driver.dispatchData(QByteArray());
    }
    EXPECT_LT(largest, SerialLapCounters::kBufferBound);
    EXPECT_FALSE(SerialLapCountersProbe::processing(driver));
    if (checkDecoding) {
        ASSERT_GT(stream.required.size(), kInputs / 5);
        const qsizetype missing = firstMissing(log.passings, stream.required);
        EXPECT_EQ(missing, -1) << "whole record " << missing << " of " << stream.required.size()
                               << " was not raised in order";
    }
}
} // namespace

TEST(LapCounterReadersFuzz, EveryMakeSurvivesDamageAndDecodesWholeRecords)
{
    unsigned seed = 1;
    for (const MakeSetup& setup : allMakes()) {
        fuzzMake(setup, true, seed++);
    }
}

TEST(LapCounterReadersFuzz, KyoshoInventorySurvivesDamage)
{
    // An inventory record's own length byte says how much it takes, so a damaged one may take
    // whole records with it; here only survival and the bound are checked.
    fuzzMake({"Kyosho IC", "inventory", 'x', QByteArray("\x5F\xA1", 2), 1}, false, 99);
}

TEST(LapCounterReadersFuzz, DcdSynchronisingSurvivesDamage)
{
    fuzzMake({"DCD TimeR", "init", 'x', "SY 1", 0}, false, 77);
}
