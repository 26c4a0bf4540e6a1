// The audio paths on a machine without any audio output: no sound server, no sound card.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "RecordingAudioOutput.h"
#include "RecordingSpeechSynthesis.h"
#include "race/AudioOutput.h"
#include "race/AudioThread.h"
#include "race/TTSThread.h"
#include "sound/PcmAudio.h"

namespace {

// Whatever server the test command started, this program finds none: set before the
// application object and the audio backend exist.
[[maybe_unused]] const bool s_noSoundServer = qputenv("PULSE_SERVER", "unix:/nonexistent/brenmoor/native");

// Mono 16-bit zeros at 22050 Hz; the frame count truncates, so 50 ms gives 1102 frames, or 2204
// bytes, and 100 ms gives 4410 bytes.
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

TEST(NoSoundServer, NoOutputIsListedAndNoneIsMade)
{
    EXPECT_TRUE(QMediaDevices::audioOutputs().isEmpty());
    // With no output listed, the device factory returns null instead of an output.
    EXPECT_EQ(GM_MakeDeviceAudioOutput(), nullptr);
}

TEST(NoSoundServer, ADeviceThatCannotOpenFailsTheStartAndReportsNoEnd)
{
    // The default device, which is not there, fails inside QAudioSink::start.
    const std::unique_ptr<AudioOutput> output = GM_MakeAudioOutputOn(QAudioDevice());
    QSignalSpy finished(output.get(), &AudioOutput::finished);
    // The start fails and the output never reports that it is playing.
    EXPECT_FALSE(output->start(silence(50)));
    EXPECT_FALSE(output->isPlaying());
    // The wait gives a queued finished signal time to arrive; none must.
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 0);
    output->stop();
    // After stop, empty audio is refused as well.
    EXPECT_FALSE(output->start(PcmAudio()));
}

TEST(NoSoundServer, TheQueuesDrainSilently)
{
    RecordingAudioOutput::Log played;
    // The tapped factory wraps the device factory and logs what reaches it into played, which
    // stays empty here.
    AudioThread sounds(TappedAudioOutput::factory(played, &GM_MakeDeviceAudioOutput));
    const Sound beep = GM_MakeSound(silence(100).toWav());
    for (int i = 0; i < 3; ++i) {
        sounds.Append(beep);
    }
    sounds.run();

    RecordingAudioOutput::Log spoken;
    RecordingSpeechSynthesis synthesised;
    TTSThread speech(TappedAudioOutput::factory(spoken, &GM_MakeDeviceAudioOutput), synthesised.synthesis());
    speech.Append(QStringLiteral("one"), false);
    speech.Insert(QStringLiteral("two"), true);
    speech.Append(QStringLiteral("three"), false);
    speech.run();

    // Polls for up to two seconds until the sound queue and the speech queue are both empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sounds.waitingCount() == 0 && speech.waitingTexts().isEmpty(); }, 2000));
    EXPECT_FALSE(speech.isSpeaking());
    // An extra pause so that any late playback or speech would still land in the logs before they
    // are checked.
    QTest::qWait(50);
    EXPECT_TRUE(played.events.empty());
    EXPECT_TRUE(spoken.events.empty());
    EXPECT_TRUE(synthesised.texts().isEmpty()) << "nothing is synthesised for no device";
}
