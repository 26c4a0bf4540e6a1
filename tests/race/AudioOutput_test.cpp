#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

#include "race/AudioOutput.h"
#include "race/PcmAudio.h"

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

} // namespace

TEST(AudioOutput, NoDeviceListedMeansNoOutput)
{
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        GTEST_SKIP() << "this machine has an audio output";
    }
    EXPECT_EQ(GM_MakeDeviceAudioOutput(), nullptr);
}

TEST(AudioOutput, ADeviceThatCannotOpenFailsTheStartAndReportsNoEnd)
{
    // A device that is not there fails inside QAudioSink::start.
    const std::unique_ptr<AudioOutput> output = GM_MakeAudioOutputOn(QAudioDevice());
    QSignalSpy finished(output.get(), &AudioOutput::finished);
    EXPECT_FALSE(output->start(silence(50)));
    EXPECT_FALSE(output->isPlaying());
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 0);
    output->stop();
    EXPECT_FALSE(output->start(PcmAudio()));
}

TEST(AudioOutput, PlaysToItsEndOnARealDevice)
{
    std::unique_ptr<AudioOutput> output = GM_MakeDeviceAudioOutput();
    if (!output) {
        GTEST_SKIP() << "no audio output on this machine";
    }
    QSignalSpy finished(output.get(), &AudioOutput::finished);
    ASSERT_TRUE(output->start(silence(200)));
    EXPECT_TRUE(output->isPlaying());
    // The guard ends a play at the latest two seconds after its length.
    EXPECT_TRUE(finished.wait(3000));
    EXPECT_FALSE(output->isPlaying());
}
