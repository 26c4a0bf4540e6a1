#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include "BenchmarkMain.h"
#include "LapCounterStreams.h"

// Each make's reader decoding a long stream of its records fed one byte per read, the worst a
// serial line delivers. Run with stream lengths N and 4N: the time must grow linearly (no
// reader rescans a growing buffer). "xLineRate" is the decoding speed over the make's line
// rate (baud / 10 bytes per second).

namespace {
int lineRate(const QString& make)
{
    if (make == "Kyosho IC" || make == "Robitronic") {
        return 38400 / 10;
    }
    if (make == "LapZ") {
        return 19200 / 10;
    }
    if (make == "AMB20" || make == "AMBrc" || make == "Trackmate" || make == "I-Lap" || make == "GKA9805") {
        return 9600 / 10;
    }
    return 115200 / 10; // DCD TimeR, GiroZ USB, Brenmoor Dio, WanhaRacing
}

void decodeBytePerRead(benchmark::State& state, const MakeSetup& setup)
{
    RecordMaker maker(42);
    QByteArray stream;
    QList<Passing> passings;
    while (stream.size() < state.range(0)) {
        stream += maker.record(setup.make, passings, setup.mode);
    }
    SerialLapCounters driver;
    prepareDriver(driver, setup.make, setup.mode);
    qint64 raised = 0;
    QObject::connect(&driver, &SerialLapCounters::DetectedUIDs, [&raised] { ++raised; });
    for (auto _ : state) {
        raised = 0;
        const char* data = stream.constData();
        for (qsizetype i = 0; i < stream.size(); ++i) {
            driver.dispatchData(QByteArray::fromRawData(data + i, 1));
        }
        if (raised != passings.size()) {
            state.SkipWithError("the stream did not decode whole");
            break;
        }
    }
    const double bytes = double(stream.size()) * double(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["xLineRate"] = benchmark::Counter(bytes / lineRate(setup.make), benchmark::Counter::kIsRate);
}

// A driver reused across iterations keeps its buffer: the stream leaves nothing behind.
const int kRegistered = [] {
    for (const MakeSetup& setup : allMakes()) {
        benchmark::RegisterBenchmark(("ReadBytePerRead/" + setup.make.toStdString()).c_str(),
                                     [setup](benchmark::State& state) { decodeBytePerRead(state, setup); })
            ->Arg(64 * 1024)
            ->Arg(256 * 1024)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
