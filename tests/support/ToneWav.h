/*
 * Builds a mono 16-bit PCM WAV in memory at 8000 Hz: a 44-byte header and then a sine with a peak
 * of 8000 out of 32767.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cmath>

/// A mono 16-bit WAV file with a short tone.
inline QByteArray makeWav(int milliseconds = 50, double frequency = 880.0)
{
    const int rate = 8000;
    // 50 ms gives 400 samples, which is 800 bytes.
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        const auto value = qint16(8000 * std::sin(2 * M_PI * frequency * i / rate));
        qToLittleEndian(value, pcm.data() + 2 * i);
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    // 36 covers "WAVE", the 8-byte fmt chunk head, its 16 bytes and the 8-byte data chunk head.
    u32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    u32(16);
    // Format 1 (PCM), one channel.
    u16(1);
    u16(1);
    u32(rate);
    // Byte rate is rate·2, here 16000, followed by block align 2 and 16 bits per sample.
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}
