#pragma once

#include <QByteArray>
#include <QString>

#include "sound/PcmAudio.h"

/// Turns the bytes of a sound file into samples, in memory: WAV, AIFF, FLAC, Ogg Vorbis, MP3
/// and the other formats libsndfile reads. The format is recognised from the bytes themselves,
/// never from a file name, because a theme keeps only the bytes of the file that was picked.
class SoundDecoder
{
public:
    /// The sound's samples as 16-bit integers at the file's own rate and channel count. Null
    /// audio for bytes that are no sound libsndfile can read, or a sound without samples; then
    /// `error` receives the reason.
    static PcmAudio decode(const QByteArray& bytes, QString* error = nullptr);
    /// True when decode() of the bytes gives audio.
    static bool canDecode(const QByteArray& bytes);
};
