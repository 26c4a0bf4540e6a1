// The audio paths on a machine without any audio output: no sound server, no sound card.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include <gtest/gtest.h>

#include "race/AudioOutput.h"
#include "race/AudioThread.h"
#include "race/TTSThread.h"
#include "sound/PcmAudio.h"

namespace {

// Whatever server the test command started, this program finds none: set before the
// application object and the audio backend exist.
[[maybe_unused]] const bool s_noSoundServer = qputenv("PULSE_SERVER", "unix:/nonexistent/brenmoor/native");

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
    EXPECT_EQ(GM_MakeDeviceAudioOutput(), nullptr);
}

TEST(NoSoundServer, ADeviceThatCannotOpenFailsTheStartAndReportsNoEnd)
{
    // The default device, which is not there, fails inside QAudioSink::start.
    const std::unique_ptr<AudioOutput> output = GM_MakeAudioOutputOn(QAudioDevice());
    QSignalSpy finished(output.get(), &AudioOutput::finished);
    EXPECT_FALSE(output->start(silence(50)));
    EXPECT_FALSE(output->isPlaying());
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 0);
    output->stop();
    EXPECT_FALSE(output->start(PcmAudio()));
}

TEST(NoSoundServer, TheQueuesDrainSilentlyInOrder)
{
    AudioThread sounds;
    std::vector<bool> played;
    QObject::connect(&sounds, &AudioThread::soundTaken, [&](const Sound&, bool p) { played.push_back(p); });
    const Sound beep = GM_MakeSound(silence(100).toWav());
    for (int i = 0; i < 3; ++i) {
        sounds.Append(beep);
    }
    sounds.run();

    TTSThread speech;
    QStringList spoken;
    QObject::connect(&speech, &TTSThread::textTaken, [&](const QString& text, bool) { spoken << text; });
    speech.Append(QStringLiteral("one"), false);
    speech.Insert(QStringLiteral("two"), true);
    speech.Append(QStringLiteral("three"), false);
    speech.run();

    ASSERT_TRUE(QTest::qWaitFor([&] { return played.size() == 3 && spoken.size() == 3; }, 2000));
    EXPECT_EQ(played, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(spoken, (QStringList{QStringLiteral("two"), QStringLiteral("one"), QStringLiteral("three")}));
    EXPECT_FALSE(speech.isSpeaking());
    EXPECT_EQ(sounds.waitingCount(), 0);
}
