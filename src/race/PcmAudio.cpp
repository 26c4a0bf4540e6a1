/*
 * Converts between WAV bytes and PcmAudio's raw samples with their QAudioFormat. toWav writes a
 * fixed 44-byte header of RIFF, fmt and data chunks ahead of the samples. fromWav walks the chunks
 * after the 12-byte RIFF header, keeps the last fmt chunk met before the data chunk, maps encoding
 * and bit depth to a sample format and copies whole frames. Multi-byte header fields are
 * little-endian both ways.
 */
#include "race/PcmAudio.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

// These are WAVE format tags as stored in the fmt chunk: integer PCM, IEEE float, and the
// extensible form whose real tag sits in its sub-format.
constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;
constexpr quint16 kFormatExtensible = 0xFFFE;

quint16 u16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Audio devices take 8, 16 and 32-bit samples; 24-bit ones are widened, keeping their level.
QByteArray widen24(const char* data, qsizetype size)
{
    QByteArray out;
    out.reserve(size / 3 * 4);
    for (qsizetype i = 0; i + 3 <= size; i += 3) {
        // The zero goes into the lowest byte, so the three source bytes become the top of a
        // little-endian 32-bit word: bytes 56 34 12 (0x123456) become 00 56 34 12, that is
        // 0x12345600.
        const char sample[4] = {0, data[i], data[i + 1], data[i + 2]};
        out.append(sample, 4);
    }
    return out;
}

} // namespace

bool PcmAudio::isNull() const
{
    return samples.isEmpty() || !format.isValid() || format.bytesPerFrame() <= 0;
}

double PcmAudio::durationSeconds() const
{
    if (isNull()) {
        return 0.0;
    }
    // Only whole frames count: 1003 bytes of 16-bit stereo (4 bytes a frame) make 250 frames,
    // which at 1000 Hz gives 0.25 seconds.
    return double(samples.size() / format.bytesPerFrame()) / format.sampleRate();
}

QByteArray PcmAudio::toWav() const
{
    const bool isFloat = format.sampleFormat() == QAudioFormat::Float;
    const quint32 dataSize = quint32(samples.size());
    QByteArray out;
    out.reserve(44 + samples.size());
    out.append("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the samples.
    put32(out, 36 + dataSize);
    out.append("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, isFloat ? kFormatFloat : kFormatPcm);
    put16(out, quint16(format.channelCount()));
    put32(out, quint32(format.sampleRate()));
    // The byte rate is frames a second times bytes a frame, for example 44100 Hz 16-bit stereo
    // gives 44100 * 4 = 176400.
    put32(out, quint32(format.sampleRate() * format.bytesPerFrame()));
    put16(out, quint16(format.bytesPerFrame()));
    put16(out, quint16(format.bytesPerSample() * 8));
    out.append("data", 4);
    put32(out, dataSize);
    out.append(samples);
    return out;
}

PcmAudio PcmAudio::fromWav(const QByteArray& wav)
{
    const char* base = wav.constData();
    const qsizetype size = wav.size();
    if (size < 12 || std::memcmp(base, "RIFF", 4) != 0 || std::memcmp(base + 8, "WAVE", 4) != 0) {
        return {};
    }

    quint16 encoding = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    bool haveFormat = false;
    const char* data = nullptr;
    qsizetype dataSize = 0;

    qsizetype pos = 12;
    while (pos + 8 <= size) {
        const char* id = base + pos;
        const qsizetype chunkSize = qsizetype(u32(base + pos + 4));
        const qsizetype body = pos + 8;
        // A chunk may claim more bytes than the file holds; only the bytes present are used.
        const qsizetype available = std::min<qsizetype>(chunkSize, size - body);
        if (std::memcmp(id, "fmt ", 4) == 0 && available >= 16) {
            encoding = u16(base + body);
            channels = u16(base + body + 2);
            rate = u32(base + body + 4);
            bits = u16(base + body + 14);
            if (encoding == kFormatExtensible && available >= 26) {
                encoding = u16(base + body + 24); // first two bytes of the sub-format GUID
            }
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            data = base + body;
            dataSize = available;
            break;
        }
        // Chunks are padded to an even length; a size that runs past the end stops the walk.
        if (chunkSize > size - body) {
            break;
        }
        // An odd-sized chunk skips one pad byte: a 5-byte chunk at 36 leads to the next header at
        // 36 + 8 + 5 + 1 = 50.
        pos = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat || !data || channels == 0 || rate == 0) {
        return {};
    }

    PcmAudio audio;
    audio.format.setChannelCount(channels);
    audio.format.setSampleRate(int(rate));
    if (encoding == kFormatPcm && bits == 8) {
        audio.format.setSampleFormat(QAudioFormat::UInt8);
    } else if (encoding == kFormatPcm && bits == 16) {
        audio.format.setSampleFormat(QAudioFormat::Int16);
    } else if (encoding == kFormatPcm && bits == 24) {
        audio.format.setSampleFormat(QAudioFormat::Int32);
    } else if (encoding == kFormatPcm && bits == 32) {
        audio.format.setSampleFormat(QAudioFormat::Int32);
    } else if (encoding == kFormatFloat && bits == 32) {
        audio.format.setSampleFormat(QAudioFormat::Float);
    } else {
        return {};
    }
    // Bits are one of 8, 16, 24 or 32 here and channels is not zero, so frameBytes is positive; a
    // 24-bit stereo file gives 6, and 1000 data bytes are cut to 996.
    const qsizetype frameBytes = qsizetype(channels) * (bits / 8);
    dataSize -= dataSize % frameBytes;
    audio.samples = bits == 24 ? widen24(data, dataSize) : QByteArray(data, dataSize);
    if (audio.isNull()) {
        return {};
    }
    return audio;
}
