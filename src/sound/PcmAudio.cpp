/*
 * Tells whether the audio can be played and how long it lasts. It also wraps the samples in a
 * 44-byte WAVE header, written little-endian as RIFF requires.
 */
#include "sound/PcmAudio.h"

#include <QtEndian>

namespace {

// These are the WAVE format tags for integer PCM and for IEEE float samples.
constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;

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
    // Whole frames only: a trailing partial frame is never played.
    const qsizetype frames = samples.size() / format.bytesPerFrame();
    return double(frames) / format.sampleRate();
}

QByteArray PcmAudio::toWav() const
{
    const bool isFloat = format.sampleFormat() == QAudioFormat::Float;
    const quint32 dataSize = quint32(samples.size());
    QByteArray out;
    out.reserve(44 + samples.size());
    out.append("RIFF", 4);
    // The RIFF size counts everything after this field: the 36 remaining header bytes plus the
    // data.
    put32(out, 36 + dataSize);
    out.append("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, isFloat ? kFormatFloat : kFormatPcm);
    put16(out, quint16(format.channelCount()));
    put32(out, quint32(format.sampleRate()));
    // The byte rate is the rate times the frame size, for example 44100 × 4 = 176400.
    put32(out, quint32(format.sampleRate() * format.bytesPerFrame()));
    put16(out, quint16(format.bytesPerFrame()));
    put16(out, quint16(format.bytesPerSample() * 8));
    out.append("data", 4);
    put32(out, dataSize);
    out.append(samples);
    return out;
}
