#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

#include "SoundServer.h"
#include "race/AudioOutput.h"
#include "sound/PcmAudio.h"

namespace {

PcmAudio silence(int milliseconds)
{
    PcmAudio audio;
    audio.format.setSampleRate(22050);
    audio.format.setChannelCount(1);
    audio.format.setSampleFormat(QAudioFormat::Int16);
    audio.samples = QByteArray(22050 * milliseconds / 1000 * 2, '\0');
    return audio;
}

/// A sine tone at half of full scale, mono 16-bit at 22050 Hz.
PcmAudio tone(int milliseconds, double frequency)
{
    PcmAudio audio = silence(milliseconds);
    auto* samples = reinterpret_cast<qint16*>(audio.samples.data());
    for (qsizetype i = 0; i < audio.samples.size() / 2; ++i) {
        samples[i] = qint16(16384 * std::sin(2 * M_PI * frequency * double(i) / 22050.0));
    }
    return audio;
}

} // namespace

TEST(AudioOutput, TheDeviceOutputExistsOnlyWhenAnOutputIsListed)
{
    const bool listed = !QMediaDevices::audioOutputs().isEmpty();
    if (promisedAudioOutput()) {
        EXPECT_TRUE(listed) << "the test command started a sound server";
    }
    EXPECT_EQ(GM_MakeDeviceAudioOutput() != nullptr, listed);
}

TEST(AudioOutput, PlaysInFullAndEndsWhenTheDeviceHasPlayedIt)
{
    BRENMOOR_NEED_AUDIO_OUTPUT();

    struct Case
    {
        int milliseconds;
        double frequency; // one of its own: other tests may play on the same server meanwhile
    };

    // A lap beep fits whole into the device's buffer, so its bytes are all gone at once.
    for (const Case c : {Case{400, 1000.0}, Case{120, 1800.0}}) {
        SinkRecorder recorder;
        ASSERT_TRUE(recorder.start()) << "parec (pulseaudio-utils) records the sink";
        std::unique_ptr<AudioOutput> output = GM_MakeDeviceAudioOutput();
        ASSERT_TRUE(output);
        QSignalSpy finished(output.get(), &AudioOutput::finished);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(output->start(tone(c.milliseconds, c.frequency)));
        EXPECT_TRUE(output->isPlaying());
        ASSERT_TRUE(finished.wait(c.milliseconds + 3000)) << c.milliseconds;
        const qint64 ended = clock.elapsed();
        EXPECT_FALSE(output->isPlaying());
        // Not before the device has played it, nor by the guard two seconds after its length.
        EXPECT_GE(ended, c.milliseconds - 20) << c.milliseconds;
        EXPECT_LT(ended, c.milliseconds + 1900) << c.milliseconds;
        // The sink got all of it: the end of a play is not cut off.
        EXPECT_GE(recorder.waitForToneMilliseconds(c.frequency, 0.25, c.milliseconds - 30, 3000), c.milliseconds - 30)
            << c.milliseconds;
    }
}
