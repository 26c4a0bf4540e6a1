/*
 * Writes sine tones into sound-file bytes with libsndfile. Its virtual I/O callbacks read and
 * write a QByteArray that keeps its own position. All the callbacks share the MemoryFile passed to
 * sf_open_virtual; writeToneFile owns it and returns its bytes after sf_close. toneAmplitude
 * measures how strong one tone is in 16-bit samples by correlating the first channel with a cosine
 * and a sine at that frequency, which is one bin of a Fourier transform.
 */
#include "SoundFiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <sndfile.h>

namespace {

/// A growing in-memory file for libsndfile's virtual I/O (some writers seek back to patch
/// their headers).
struct MemoryFile
{
    QByteArray bytes;
    // A seek may leave the position past the end; reads there return 0 and writes grow the bytes.
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user)
{
    return static_cast<MemoryFile*>(user)->bytes.size();
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    // Any whence other than SEEK_CUR and SEEK_END counts from 0. With a size of 44, SEEK_END and
    // -4 give 40.
    const sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->bytes.size() : 0;
    // A seek before the start is refused with -1 and leaves the position unchanged.
    if (base + offset < 0) {
        return -1;
    }
    file->position = base + offset;
    return file->position;
}

sf_count_t memoryRead(void* data, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    // With size 100, position 90 and count 20, 10 bytes are read; a position past the end clamps
    // to 0.
    const sf_count_t n = std::clamp<sf_count_t>(file->bytes.size() - file->position, 0, count);
    std::copy_n(file->bytes.constData() + file->position, n, static_cast<char*>(data));
    file->position += n;
    return n;
}

sf_count_t memoryWrite(const void* data, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    // The bytes grow to cover the write. A write at an earlier position, such as a header patch,
    // overwrites in place.
    if (file->position + count > file->bytes.size()) {
        file->bytes.resize(file->position + count);
    }
    std::copy_n(static_cast<const char*>(data), count, file->bytes.data() + file->position);
    file->position += count;
    return count;
}

sf_count_t memoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

int formatCode(SoundFileFormat format)
{
    switch (format) {
    case SoundFileFormat::Wav16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SoundFileFormat::Wav24:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case SoundFileFormat::WavFloat:
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case SoundFileFormat::Aiff:
        return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    case SoundFileFormat::Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case SoundFileFormat::OggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case SoundFileFormat::Mp3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    // Values outside the listed formats give 0.
    return 0;
}

} // namespace

QByteArray writeToneFile(
    SoundFileFormat format, int sampleRate, int channels, int milliseconds, double frequency, double amplitude)
{
    MemoryFile file;
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = formatCode(format);
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sound) {
        return {};
    }
    // The product is taken in sf_count_t before dividing, so it cannot overflow an int. 44100 Hz
    // for 50 ms gives 2205 frames.
    const sf_count_t frames = sf_count_t(sampleRate) * milliseconds / 1000;
    std::vector<float> samples(size_t(frames) * size_t(channels));
    for (sf_count_t i = 0; i < frames; ++i) {
        const float value = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / sampleRate));
        // Every channel of a frame gets the same value, interleaved.
        std::fill_n(samples.begin() + i * channels, channels, value);
    }
    const bool written = sf_writef_float(sound, samples.data(), frames) == frames;
    // sf_close runs before the bytes are returned because closing finishes the file; if any frame
    // was not accepted, the result is empty.
    sf_close(sound);
    return written ? file.bytes : QByteArray();
}

double toneAmplitude(const qint16* samples, qsizetype frames, int channels, int sampleRate, double frequency)
{
    // Empty or meaningless input gives 0 rather than a division by zero.
    if (frames <= 0 || channels <= 0 || sampleRate <= 0) {
        return 0.0;
    }
    double re = 0.0;
    double im = 0.0;
    for (qsizetype i = 0; i < frames; ++i) {
        const double phase = 2 * M_PI * frequency * double(i) / sampleRate;
        // Only the first channel is read, by striding over frames, and it is scaled to full scale
        // by 32768.
        const double value = samples[i * channels] / 32768.0;
        re += value * std::cos(phase);
        im -= value * std::sin(phase);
    }
    // For a sine of amplitude A over whole periods, re comes to about 0 and im to -A·N/2, so
    // 2·(A·N/2)/N = A.
    return 2.0 * std::hypot(re, im) / double(frames);
}
