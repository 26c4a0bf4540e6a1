#include "sound/SoundDecoder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <sndfile.h>

namespace {

// Frames read per call: large enough to be fast, small enough that a header that lies
// about the length never makes us reserve memory for it.
constexpr sf_count_t kChunkFrames = 16384;

/// A read-only view of the bytes for libsndfile's virtual I/O.
struct MemoryFile
{
    const QByteArray& bytes;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user)
{
    return static_cast<MemoryFile*>(user)->bytes.size();
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) {
        base = file->position;
    } else if (whence == SEEK_END) {
        base = file->bytes.size();
    }
    const sf_count_t target = base + offset;
    if (target < 0) {
        return -1;
    }
    file->position = target;
    return target;
}

sf_count_t memoryRead(void* data, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t available = std::max<sf_count_t>(0, file->bytes.size() - file->position);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, available);
    if (n > 0) {
        std::copy_n(file->bytes.constData() + file->position, n, static_cast<char*>(data));
        file->position += n;
    }
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t memoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

PcmAudio fail(QString* error, const QString& reason)
{
    if (error) {
        *error = reason;
    }
    return {};
}

} // namespace

PcmAudio SoundDecoder::decode(const QByteArray& bytes, QString* error)
{
    if (bytes.isEmpty()) {
        return fail(error, QStringLiteral("The sound file is empty."));
    }
    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sound) {
        return fail(error, QString::fromUtf8(sf_strerror(nullptr)));
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        sf_close(sound);
        return fail(error, QStringLiteral("The sound file names no channels or no rate."));
    }

    PcmAudio audio;
    audio.format.setSampleRate(info.samplerate);
    audio.format.setChannelCount(info.channels);
    audio.format.setSampleFormat(QAudioFormat::Int16);
    // Read as floats, which libsndfile scales to -1..1 from every coding (integer, float,
    // lossy), and made 16-bit here: reading shorts straight from a float file would not scale.
    std::vector<float> chunk(size_t(kChunkFrames) * size_t(info.channels));
    for (;;) {
        const sf_count_t frames = sf_readf_float(sound, chunk.data(), kChunkFrames);
        if (frames <= 0) {
            break;
        }
        const qsizetype count = qsizetype(frames) * info.channels;
        const qsizetype filled = audio.samples.size();
        audio.samples.resize(filled + count * qsizetype(sizeof(qint16)));
        auto* out = reinterpret_cast<qint16*>(audio.samples.data() + filled);
        for (qsizetype i = 0; i < count; ++i) {
            // libsndfile divides 16-bit samples by 32768, so they come back exactly.
            out[i] = qint16(std::clamp(std::lrint(chunk[size_t(i)] * 32768.0f), -32768L, 32767L));
        }
        if (frames < kChunkFrames) {
            break;
        }
    }
    // A stream that breaks off part-way plays what came before the break; one that gives
    // nothing at all is no sound.
    const QString streamError = sf_error(sound) != SF_ERR_NO_ERROR ? QString::fromUtf8(sf_strerror(sound)) : QString();
    sf_close(sound);
    if (audio.isNull()) {
        return fail(error, streamError.isEmpty() ? QStringLiteral("The sound file holds no samples.") : streamError);
    }
    return audio;
}

bool SoundDecoder::canDecode(const QByteArray& bytes)
{
    return !decode(bytes).isNull();
}
