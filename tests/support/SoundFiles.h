#pragma once

#include <QByteArray>
#include <QtGlobal>

/// The sound file formats a user may pick for a theme, as the tests write them.
enum class SoundFileFormat
{
    Wav16,
    Wav24,
    WavFloat,
    Aiff,
    Flac,
    OggVorbis,
    Mp3,
};

/// A sine tone written by libsndfile into the bytes of a file of the given format, in memory.
/// Every channel carries the same tone at `amplitude` (0..1 of full scale). Empty when
/// libsndfile cannot write the format.
QByteArray writeToneFile(SoundFileFormat format,
                         int sampleRate,
                         int channels,
                         int milliseconds,
                         double frequency = 440.0,
                         double amplitude = 0.5);

/// The amplitude (0..1 of full scale) of the sine at `frequency` in the first channel of
/// interleaved 16-bit samples, measured over the whole span; other tones hardly count.
double toneAmplitude(const qint16* samples, qsizetype frames, int channels, int sampleRate, double frequency);
