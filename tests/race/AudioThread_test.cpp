/*
 * Drives AudioThread, a queue of sounds, through RecordingAudioOutput. Its log records every start
 * and lets a test finish any output by hand, so each sound ends when the test says. After run,
 * Append, a finish or a kill, settle lets the queue's posted steps take effect before the checks.
 * The tests show these rules: repeats of one sound wait for each other's end, different sounds
 * overlap, and Insert goes to the front. Absent or undecodable sounds are dropped, kill keeps
 * waiting sounds until run, and playNow plays at once outside the queue. The last two tests use
 * the device output.
 */
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingAudioOutput.h"
#include "SoundFiles.h"
#include "SoundServer.h"
#include "race/AudioThread.h"

namespace {

/// A WAV file of a sine tone, mono 16-bit at 22050 Hz.
Sound toneSound(int milliseconds)
{
    PcmAudio audio;
    audio.format.setSampleRate(22050);
    audio.format.setChannelCount(1);
    audio.format.setSampleFormat(QAudioFormat::Int16);
    // Truncated to whole frames: 100 ms gives 2205 frames, and 50 ms gives 1102 rather than
    // 1102.5.
    const int frames = 22050 * milliseconds / 1000;
    for (int i = 0; i < frames; ++i) {
        const qint16 sample = qint16(8000 * std::sin(2 * M_PI * 440 * i / 22050.0));
        audio.samples.append(reinterpret_cast<const char*>(&sample), 2);
    }
    // Wrapped as WAV so that the queue decodes it the same way as a sound file.
    return GM_MakeSound(audio.toWav());
}

/// Lets the queue take its steps (zero-delay timers and deferred deletions).
void settle()
{
    // Repeated because handling one event can post another, which a single pass would leave
    // pending.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        // processEvents does not deliver deleteLater deletions, so they are sent here explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class AudioThreadTest : public ::testing::Test
{
protected:
    /// Milliseconds of the sound each start was given, in order.
    std::vector<int> startedLengths() const
    {
        std::vector<int> lengths;
        for (const auto& event : log.starts()) {
            // Rounded to milliseconds, so 1102 frames at 22050 Hz, about 49.98 ms, reads back as
            // 50.
            lengths.push_back(int(std::lround(event.audio.durationSeconds() * 1000)));
        }
        return lengths;
    }

    void finishAll()
    {
        // Ends every output still playing; settle then lets the queue start whatever those ends
        // released.
        for (RecordingAudioOutput* output : log.playing()) {
            output->finish();
        }
        settle();
    }

    // Declared before queue, so it is built first and destroyed last; the factory keeps a
    // reference to it.
    RecordingAudioOutput::Log log;
    AudioThread queue{RecordingAudioOutput::factory(log)};
    // The lengths differ so that startedLengths shows which sound started.
    const Sound beep = toneSound(100);
    const Sound horn = toneSound(300);
};

} // namespace

TEST_F(AudioThreadTest, RepeatsOfOneSoundPlayInFullOneAfterAnother)
{
    queue.Append(beep);
    queue.Append(beep);
    queue.Append(beep);
    queue.run();
    settle();
    // Each finish releases exactly one more beep: one plays while the rest still wait.
    for (int played = 1; played <= 3; ++played) {
        ASSERT_EQ(log.starts().size(), size_t(played));
        EXPECT_EQ(log.playing().size(), 1u);
        EXPECT_EQ(queue.waitingCount(), 3 - played);
        finishAll();
    }
    EXPECT_EQ(startedLengths(), (std::vector<int>{100, 100, 100}));
    // None was cut short.
    for (const auto& event : log.events) {
        EXPECT_EQ(event.action, QStringLiteral("start"));
    }
}

TEST_F(AudioThreadTest, DifferentSoundsOverlapButEachWaitsForItsOwnPlay)
{
    queue.Append(horn);
    queue.Append(beep);
    queue.Append(beep);
    queue.run();
    settle();
    // The horn and the first beep play together; the second beep waits only for the first.
    EXPECT_EQ(startedLengths(), (std::vector<int>{300, 100}));
    EXPECT_EQ(log.playing().size(), 2u);
    EXPECT_EQ(queue.waitingCount(), 1);

    // The horn ending does not release the second beep; the first beep ending does.
    log.outputs[0]->finish();
    settle();
    EXPECT_EQ(queue.waitingCount(), 1);
    log.outputs[1]->finish();
    settle();
    EXPECT_EQ(startedLengths(), (std::vector<int>{300, 100, 100}));
    EXPECT_EQ(queue.waitingCount(), 0);
}

TEST_F(AudioThreadTest, InsertGoesFirst)
{
    const Sound chirp = toneSound(50);
    queue.Append(beep);
    queue.Append(horn);
    queue.Insert(chirp);
    queue.run();
    settle();
    // chirp starts first although it was added last, and all three start without any finish
    // because they are different sounds.
    EXPECT_EQ(startedLengths(), (std::vector<int>{50, 100, 300}));
}

TEST_F(AudioThreadTest, AbsentSoundIsRefused)
{
    // A default Sound is refused and nothing is queued.
    EXPECT_FALSE(queue.Append(Sound()));
    EXPECT_FALSE(queue.Insert(Sound()));
    EXPECT_EQ(queue.waitingCount(), 0);
    EXPECT_TRUE(queue.Append(beep));
    queue.run();
    settle();
    EXPECT_EQ(startedLengths(), (std::vector<int>{100}));
}

TEST_F(AudioThreadTest, BytesThatAreNoSoundAreSkipped)
{
    // These bytes decode to no audio, so they leave the queue without a start and the next sound
    // still plays.
    queue.Append(GM_MakeSound("beep"));
    queue.Append(beep);
    queue.run();
    settle();
    EXPECT_EQ(queue.waitingCount(), 0);
    EXPECT_EQ(startedLengths(), (std::vector<int>{100}));
}

TEST_F(AudioThreadTest, SoundFilesOfEachFormatPlayDecoded)
{
    const Sound horn = GM_MakeSound(writeToneFile(SoundFileFormat::Mp3, 44100, 2, 500));
    const Sound lap = GM_MakeSound(writeToneFile(SoundFileFormat::Flac, 48000, 1, 200));
    const Sound countdown = GM_MakeSound(writeToneFile(SoundFileFormat::OggVorbis, 22050, 1, 300));
    queue.Append(horn);
    queue.Append(lap);
    queue.Append(countdown);
    queue.run();
    settle();
    ASSERT_EQ(log.starts().size(), 3u);
    const auto starts = log.starts();
    EXPECT_EQ(starts[0].audio.format.channelCount(), 2);
    EXPECT_EQ(starts[1].audio.format.sampleRate(), 48000);
    EXPECT_EQ(starts[2].audio.format.sampleRate(), 22050);
    // The tolerances differ by format: FLAC matches exactly, Vorbis within 10 ms and MP3 within 60
    // ms.
    EXPECT_NEAR(starts[0].audio.durationSeconds(), 0.5, 0.06);
    EXPECT_NEAR(starts[1].audio.durationSeconds(), 0.2, 1e-9);
    EXPECT_NEAR(starts[2].audio.durationSeconds(), 0.3, 0.01);
}

TEST_F(AudioThreadTest, KilledQueueKeepsWaitingSoundsUntilRunAgain)
{
    queue.Append(beep);
    queue.Append(beep);
    settle();
    // Appending alone starts nothing; run is required.
    EXPECT_TRUE(log.starts().empty()); // not running yet
    queue.run();
    settle();
    EXPECT_EQ(log.starts().size(), 1u);

    queue.kill();
    // After kill, neither the beep's end nor a new Append starts anything, and the queued beep and
    // horn both keep waiting.
    EXPECT_FALSE(queue.isRunning());
    finishAll();
    queue.Append(horn);
    settle();
    EXPECT_EQ(log.starts().size(), 1u);
    EXPECT_EQ(queue.waitingCount(), 2);

    queue.run();
    settle();
    EXPECT_EQ(startedLengths(), (std::vector<int>{100, 100, 300}));
}

// The race clock's sounds sound on their second: past the lap sounds waiting, and without
// running a queue the audio switch stopped, neither at their start nor at their end.
TEST_F(AudioThreadTest, ADirectPlaySoundsAtOnceAndLeavesTheQueueAlone)
{
    queue.Append(beep);
    queue.Append(beep);
    EXPECT_FALSE(queue.playNow(Sound()));
    // Starts at once although the queue is not running, and it neither starts the queue nor takes
    // from it, at its start or its end.
    EXPECT_TRUE(queue.playNow(horn));
    settle();
    EXPECT_EQ(startedLengths(), (std::vector<int>{300}));
    EXPECT_FALSE(queue.isRunning());
    EXPECT_EQ(queue.waitingCount(), 2);
    finishAll();
    EXPECT_FALSE(queue.isRunning());
    EXPECT_EQ(queue.waitingCount(), 2);
    EXPECT_EQ(startedLengths(), (std::vector<int>{300}));

    // A running queue: the direct play does not wait for the beep that sounds, nor the beeps
    // for it, and its end lets no beep start early.
    queue.run();
    settle();
    EXPECT_EQ(startedLengths(), (std::vector<int>{300, 100}));
    // A direct play of the sound already playing from the queue does not wait for it, unlike a
    // queued repeat.
    queue.playNow(beep);
    settle();
    EXPECT_EQ(startedLengths(), (std::vector<int>{300, 100, 100}));
    EXPECT_EQ(queue.waitingCount(), 1);
    // The direct beep's end leaves the queued beep waiting; only the queue's own beep releases it.
    log.outputs.back()->finish();
    settle();
    EXPECT_EQ(queue.waitingCount(), 1);
    finishAll();
    EXPECT_EQ(startedLengths(), (std::vector<int>{300, 100, 100, 100}));
    EXPECT_EQ(queue.waitingCount(), 0);
}

TEST(AudioThread, WithoutAudioDeviceTheQueueDrainsSilently)
{
    // With no device the queue still empties, so waiting sounds never pile up.
    AudioThread queue(noAudioDevice());
    const Sound beep = toneSound(100);
    for (int i = 0; i < 3; ++i) {
        queue.Append(beep);
    }
    queue.run();
    settle();
    EXPECT_EQ(queue.waitingCount(), 0);
}

TEST_F(AudioThreadTest, ADeviceThatRefusesTheSoundHoldsNothingUp)
{
    // Each start is refused, yet both beeps leave the queue instead of blocking it.
    log.refuse = true;
    queue.Append(beep);
    queue.Append(beep);
    queue.run();
    settle();
    EXPECT_EQ(queue.waitingCount(), 0);
    EXPECT_TRUE(log.starts().empty());
}

TEST(AudioThread, TheDeviceOutputNeverBlocks)
{
    // Either way the queue drains: playing when there is an output (the test command starts a
    // sound server), silently when there is none.
    RecordingAudioOutput::Log log;
    // Plays on the real device and records each start in log.
    AudioThread queue(TappedAudioOutput::factory(log, &GM_MakeDeviceAudioOutput));
    const bool listed = !QMediaDevices::audioOutputs().isEmpty();
    const Sound beep = toneSound(30);
    queue.Append(beep);
    queue.Append(beep);
    queue.run();
    const QDeadlineTimer deadline(5000);
    // Real playback ends on the device's time, so this polls for up to five seconds instead of
    // calling settle.
    while (queue.waitingCount() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(queue.waitingCount(), 0);
    // Two starts when an output is listed, none when there is no device.
    EXPECT_EQ(log.starts().size(), listed ? 2u : 0u);
}

TEST(AudioThread, SoundFilesReachTheSoundServer)
{
    BRENMOOR_NEED_AUDIO_OUTPUT();
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.start()) << "parec (pulseaudio-utils) records the sink";
    RecordingAudioOutput::Log log;
    AudioThread queue(TappedAudioOutput::factory(log, &GM_MakeDeviceAudioOutput));
    queue.Append(GM_MakeSound(writeToneFile(SoundFileFormat::Mp3, 44100, 2, 600, 587.0)));
    queue.Append(GM_MakeSound(writeToneFile(SoundFileFormat::Flac, 22050, 1, 600, 784.0)));
    queue.run();
    // Each file uses its own tone, 587 Hz for the MP3 and 784 Hz for the FLAC, so the recording
    // shows that each one reached the sink.
    EXPECT_GT(recorder.waitForTone(587.0, 0.3, 4000), 0.3) << "the MP3 horn";
    EXPECT_GT(recorder.waitForTone(784.0, 0.3, 4000), 0.3) << "the FLAC beep";
    EXPECT_EQ(log.starts().size(), 2u);
}
