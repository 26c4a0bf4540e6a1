#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <vector>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "RecordingAudioOutput.h"
#include "RecordingSpeechSynthesis.h"
#include "SoundServer.h"
#include "race/SpeechSynthesizer.h"
#include "race/TTSThread.h"

namespace {

constexpr const char* kLong = "This is a rather long sentence that the race director hears in full";
constexpr const char* kShort = "Go";

class TTSThreadTest : public ::testing::Test
{
protected:
    /// The texts that have left the queue and gone to synthesis, in order.
    QStringList taken() const
    {
        return speech.texts();
    }

    RecordingAudioOutput* output() const
    {
        return log.outputs.empty() ? nullptr : log.outputs.front().data();
    }

    /// Waits until the output plays (synthesis runs on its own thread).
    bool waitForPlay()
    {
        return QTest::qWaitFor([this] { return output() && output()->isPlaying(); }, 5000);
    }

    /// Ends the text being played and waits until the next one plays or the queue is quiet.
    bool finishAndWait()
    {
        output()->finish();
        return QTest::qWaitFor(
            [this] { return output()->isPlaying() || (!queue.isSpeaking() && queue.waitingTexts().isEmpty()); }, 5000);
    }

    /// Lets zero-delay steps run without waiting on synthesis.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    RecordingAudioOutput::Log log;
    RecordingSpeechSynthesis speech;
    TTSThread queue{RecordingAudioOutput::factory(log), speech.synthesis()};
};

} // namespace

TEST_F(TTSThreadTest, SpeaksSynthesisedTextsInOrderEachToItsEnd)
{
    queue.Append(QString::fromLatin1(kLong), false);
    queue.Append(QStringLiteral("second text"), false);
    queue.run();
    ASSERT_TRUE(waitForPlay());
    EXPECT_EQ(taken(), QStringList{QString::fromLatin1(kLong)});

    // The samples are speech: 16-bit mono, seconds long for a sentence of thirteen words.
    const PcmAudio speech = log.starts().front().audio; // a copy: starts() is a temporary
    EXPECT_EQ(speech.format.sampleFormat(), QAudioFormat::Int16);
    EXPECT_EQ(speech.format.channelCount(), 1);
    EXPECT_GT(speech.durationSeconds(), 2.0);
    EXPECT_LT(speech.durationSeconds(), 10.0);

    // A text without the interrupt flag waits for the end of the one being spoken.
    QTest::qWait(100);
    EXPECT_EQ(queue.waitingTexts(), QStringList{QStringLiteral("second text")});
    ASSERT_TRUE(finishAndWait());
    EXPECT_EQ(taken(), (QStringList{QString::fromLatin1(kLong), QStringLiteral("second text")}));
    EXPECT_EQ(log.starts().size(), 2u);
    ASSERT_TRUE(finishAndWait());
    EXPECT_FALSE(queue.isSpeaking());
    for (const auto& event : log.events) {
        EXPECT_EQ(event.action, QStringLiteral("start")); // nothing was cut off
    }
}

TEST_F(TTSThreadTest, UrgentTextsGoFirstLastQueuedFirstAndCutOff)
{
    queue.Append(QStringLiteral("a"), false);
    queue.Append(QStringLiteral("b"), false);
    queue.Insert(QString::fromLatin1(kShort), true);
    queue.Insert(QString::fromLatin1(kLong), true);
    EXPECT_EQ(queue.waitingTexts(),
              (QStringList{
                  QString::fromLatin1(kLong), QString::fromLatin1(kShort), QStringLiteral("a"), QStringLiteral("b")}));

    queue.run();
    // The second urgent text comes up at once and cuts off the first: nothing has ended it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return taken().size() == 2 && output() && output()->isPlaying(); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(taken(), (QStringList{QString::fromLatin1(kLong), QString::fromLatin1(kShort)}));
    const auto starts = log.starts();
    EXPECT_LT(starts.back().audio.durationSeconds(), 1.5); // "Go" is what plays
    if (starts.size() == 2) {
        EXPECT_EQ(log.events[1].action, QStringLiteral("stop"));
    }

    ASSERT_TRUE(finishAndWait());
    ASSERT_TRUE(finishAndWait());
    EXPECT_EQ(taken(),
              (QStringList{
                  QString::fromLatin1(kLong), QString::fromLatin1(kShort), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(TTSThreadTest, UrgentBlankCutsOffAndWaitingTextsFollow)
{
    queue.Append(QString::fromLatin1(kLong), false);
    queue.Append(QStringLiteral("after"), false);
    queue.run();
    ASSERT_TRUE(waitForPlay());

    // The key "q".
    queue.Insert(QStringLiteral(" "), true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return taken().size() == 2; }, 5000));
    ASSERT_GE(log.events.size(), 2u);
    EXPECT_EQ(log.events[1].action, QStringLiteral("stop"));
    EXPECT_EQ(queue.waitingTexts(), QStringList{QStringLiteral("after")});
    // The blank may play as a moment of silence; the waiting text follows it.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            if (taken().size() == 2 && output()->isPlaying()) {
                output()->finish();
            }
            return taken().size() == 3 && output()->isPlaying();
        },
        5000));
    EXPECT_EQ(taken(), (QStringList{QString::fromLatin1(kLong), QStringLiteral(" "), QStringLiteral("after")}));
}

TEST_F(TTSThreadTest, WaitingTextsStayWhileTheQueueDoesNotRun)
{
    queue.Append(QStringLiteral("one"), false);
    queue.Append(QStringLiteral("two"), false);
    settle();
    EXPECT_TRUE(taken().isEmpty());
    EXPECT_FALSE(queue.isRunning());

    queue.run();
    ASSERT_TRUE(waitForPlay());
    queue.kill();
    // Killing lets the text being spoken end; the next one waits for the queue to run again.
    EXPECT_TRUE(output()->isPlaying());
    output()->finish();
    QTest::qWait(100);
    EXPECT_EQ(taken(), QStringList{QStringLiteral("one")});
    EXPECT_EQ(queue.waitingTexts(), QStringList{QStringLiteral("two")});

    queue.run();
    ASSERT_TRUE(waitForPlay());
    EXPECT_EQ(taken(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST(TTSThread, WithoutAudioDeviceTextsDrainSilently)
{
    RecordingSpeechSynthesis speech;
    TTSThread queue(noAudioDevice(), speech.synthesis());
    queue.Append(QStringLiteral("one"), false);
    queue.Insert(QStringLiteral("two"), true);
    queue.Append(QStringLiteral("three"), false);
    queue.run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.waitingTexts().isEmpty(); }, 2000));
    EXPECT_FALSE(queue.isSpeaking());
    QTest::qWait(50);
    EXPECT_TRUE(speech.texts().isEmpty()) << "nothing is synthesised for no device";
}

TEST_F(TTSThreadTest, ADeviceThatRefusesTheSpeechHoldsNothingUp)
{
    log.refuse = true;
    queue.Append(QStringLiteral("one"), false);
    queue.Append(QStringLiteral("two"), false);
    queue.run();
    ASSERT_TRUE(QTest::qWaitFor([this] { return taken().size() == 2 && !queue.isSpeaking(); }, 5000));
    EXPECT_TRUE(queue.waitingTexts().isEmpty());
    EXPECT_TRUE(log.starts().empty());
}

TEST(TTSThread, TheDeviceOutputNeverBlocks)
{
    // With an output or without one, every text leaves the queue and its speech ends.
    TTSThread queue;
    queue.Append(QStringLiteral("one"), false);
    queue.Append(QStringLiteral("two"), false);
    queue.run();
    EXPECT_TRUE(QTest::qWaitFor([&] { return queue.waitingTexts().isEmpty(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !queue.isSpeaking(); }, 10000));
}

TEST(TTSThread, SpeechReachesTheSoundServerAndTakesItsTime)
{
    BRENMOOR_NEED_AUDIO_OUTPUT();
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.start()) << "parec (pulseaudio-utils) records the sink";
    const QString sentence = QString::fromLatin1(kLong);
    const double seconds = SpeechSynthesizer::synthesize(sentence).durationSeconds();
    ASSERT_GT(seconds, 2.0);

    RecordingAudioOutput::Log log;
    TTSThread queue(TappedAudioOutput::factory(log, &GM_MakeDeviceAudioOutput));
    queue.Append(sentence, false);
    queue.Append(QStringLiteral("Go"), false);
    queue.run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.starts().empty(); }, 5000));
    QElapsedTimer clock;
    clock.start();
    EXPECT_GT(log.starts().front().audio.durationSeconds(), 2.0) << "the sentence plays first";
    EXPECT_GT(recorder.waitForLevel(0.02, 5000), 0.02) << "speech reaches the sink";
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.starts().size() == 2; }, int(seconds * 1000) + 5000));
    // The next text waits until the sink has played the sentence.
    EXPECT_GT(clock.elapsed(), qint64(seconds * 1000 * 0.8));
    EXPECT_EQ(log.events.size(), 2u) << "nothing was cut off";
}
