/*
 * Writes a small 16-bit mono PcmAudio as WAV and decodes it back, expecting the same format,
 * samples and duration.
 */
#include <gtest/gtest.h>

#include "sound/PcmAudio.h"
#include "sound/SoundDecoder.h"

TEST(PcmAudio, WavRoundTrip)
{
    PcmAudio audio;
    audio.format.setSampleRate(22050);
    audio.format.setChannelCount(1);
    audio.format.setSampleFormat(QAudioFormat::Int16);
    audio.samples = QByteArray("\x01\x00\xff\x7f\x00\x80\x10\x20", 8);
    const QByteArray wav = audio.toWav();
    EXPECT_EQ(wav.size(), 44 + 8);
    const PcmAudio back = SoundDecoder::decode(wav);
    EXPECT_EQ(back.format, audio.format);
    EXPECT_EQ(back.samples, audio.samples);
    // 8 bytes of 16-bit mono are 4 frames.
    EXPECT_DOUBLE_EQ(back.durationSeconds(), 4.0 / 22050);
}
