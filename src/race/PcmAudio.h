#pragma once

#include <QAudioFormat>
#include <QByteArray>

/// Raw samples and their format: what the audio outputs play. Synthesised speech arrives in
/// this form; a sound's WAV bytes are decoded into it.
struct PcmAudio
{
    QAudioFormat format;
    QByteArray samples;

    /// True when there is nothing to play (no samples or no valid format).
    bool isNull() const;
    /// Length in seconds; 0 for null audio.
    double durationSeconds() const;
    /// A RIFF/WAVE file of the samples (PCM, or IEEE float for float samples).
    QByteArray toWav() const;
    /// Decodes a RIFF/WAVE file of 8, 16, 24 or 32-bit PCM or 32-bit float samples. 24-bit
    /// samples become 32-bit ones. Returns null audio for anything else, a truncated header or
    /// a file without samples; a data chunk that claims more bytes than the file holds is cut
    /// to the bytes present.
    static PcmAudio fromWav(const QByteArray& wav);
};
