#include <gtest/gtest.h>

#include "LapCounterStreams.h"

// What every make's reader must do alike: long streams cut any way, re-entry from a handler,
// and a buffer that stays bounded when a record never ends.

namespace {
struct Stream
{
    QByteArray bytes;
    QList<Passing> passings;
};

Stream validStream(const QString& make, int records, unsigned seed)
{
    RecordMaker maker(seed);
    Stream stream;
    for (int i = 0; i < records; ++i) {
        stream.bytes += maker.record(make, stream.passings);
    }
    return stream;
}
} // namespace

TEST(LapCounterReaders, LongStreamsRaiseTheSamePassingsHoweverCut)
{
    for (const MakeSetup& setup : allMakes()) {
        SCOPED_TRACE(setup.make.toStdString());
        const Stream stream = validStream(setup.make, 500, 7);
        ASSERT_FALSE(stream.passings.isEmpty());
        EXPECT_EQ(playStream(setup.make, setup.mode, stream.bytes, Delivery::Whole), stream.passings);
        EXPECT_EQ(playStream(setup.make, setup.mode, stream.bytes, Delivery::BytePerRead), stream.passings);
        EXPECT_EQ(playStream(setup.make, setup.mode, stream.bytes, Delivery::RandomSplits, 3), stream.passings);
    }
}

TEST(LapCounterReaders, MakeNamesMatchInAnyCase)
{
    for (const MakeSetup& setup : allMakes()) {
        for (const QString& make : {setup.make.toUpper(), setup.make.toLower()}) {
            SCOPED_TRACE(make.toStdString());
            const Stream stream = validStream(setup.make, 3, 13);
            EXPECT_EQ(playStream(make, setup.mode, stream.bytes, Delivery::Whole), stream.passings);
        }
    }
}

TEST(LapCounterReaders, AHandlerThatReadsAgainKeepsTheOrder)
{
    for (const MakeSetup& setup : allMakes()) {
        SCOPED_TRACE(setup.make.toStdString());
        const Stream stream = validStream(setup.make, 40, 11);
        SerialLapCounters driver;
        prepareDriver(driver, setup.make, setup.mode);
        PassingLog log(driver);
        // The first half arrives; a handler of the first passing reads the second half while
        // the reader is still at work, as a handler that runs the event loop would.
        const qsizetype half = stream.bytes.size() / 2;
        bool fed = false;
        QObject::connect(&driver, &SerialLapCounters::DetectedUIDs, [&] {
            if (!fed) {
                fed = true;
                driver.dispatchData(stream.bytes.mid(half));
            }
        });
        driver.dispatchData(stream.bytes.left(half));
        driver.dispatchData(QByteArray());
        EXPECT_EQ(log.passings, stream.passings);
        EXPECT_FALSE(SerialLapCountersProbe::processing(driver));
    }
}

TEST(LapCounterReaders, ARecordThatNeverEndsKeepsTheBufferBounded)
{
    for (const MakeSetup& setup : allMakes()) {
        if (setup.openRecord.isEmpty()) {
            continue; // every byte is a passing: nothing is kept
        }
        SCOPED_TRACE(setup.make.toStdString());
        SerialLapCounters driver;
        prepareDriver(driver, setup.make, setup.mode);
        PassingLog log(driver);
        driver.dispatchData(setup.openRecord);
        const QByteArray chunk(64, setup.filler);
        qsizetype largest = 0;
        for (int i = 0; i < 200; ++i) {
            driver.dispatchData(chunk);
            largest = std::max(largest, driver.pendingBytes().size());
        }
        EXPECT_LT(largest, SerialLapCounters::kBufferBound);
        // Whole records behind the babble are decoded again.
        const Stream after = validStream(setup.make, 3, 5);
        driver.dispatchData(after.bytes);
        driver.dispatchData(QByteArray());
        ASSERT_GE(log.passings.size(), 2);
        EXPECT_EQ(log.passings.mid(log.passings.size() - 2), after.passings.mid(1));
    }
}
