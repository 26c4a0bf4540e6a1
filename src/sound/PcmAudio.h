#pragma once

#include <QAudioFormat>
#include <QByteArray>

/// Raw samples and their format: what the audio outputs play. Synthesised speech arrives in
/// this form; a sound file's bytes are decoded into it (SoundDecoder).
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
};
