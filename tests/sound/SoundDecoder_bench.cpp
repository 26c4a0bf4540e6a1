// The cost of decoding a theme sound when the queue starts it, on the main thread: a short
// lap beep and a three-second horn in each format a user may pick.
#include <benchmark/benchmark.h>

#include "SoundFiles.h"
#include "sound/SoundDecoder.h"

namespace {

void decode(benchmark::State& state, SoundFileFormat format, int milliseconds)
{
    const QByteArray file = writeToneFile(format, 44100, 2, milliseconds);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SoundDecoder::decode(file));
    }
}

} // namespace

BENCHMARK_CAPTURE(decode, beep_wav, SoundFileFormat::Wav16, 150)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, beep_mp3, SoundFileFormat::Mp3, 150)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, horn_wav, SoundFileFormat::Wav16, 3000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, horn_flac, SoundFileFormat::Flac, 3000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, horn_ogg, SoundFileFormat::OggVorbis, 3000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, horn_mp3, SoundFileFormat::Mp3, 3000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
