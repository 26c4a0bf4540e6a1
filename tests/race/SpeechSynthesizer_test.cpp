/*
 * Checks that SpeechSynthesizer::synthesize turns live standings, blank text and short word lists
 * into mono 16-bit PCM at 22050 Hz of plausible length and loudness. rootMeanSquare gives the
 * loudness and soxSeconds gives a second reading of the length from the written WAV file. The
 * standings test points the global G_Preferences at a local Preferences only while it builds the
 * text, and clears it again before that object goes out of scope.
 */
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "prefs/Preferences.h"
#include "race/SpeechSynthesizer.h"
#include "race/raceObject.h"

namespace {

// Reads the byte buffer as 16-bit samples; an odd trailing byte is dropped by the integer
// division. The result is in raw sample units, where full scale is 32768, so the threshold of 500
// in the tests is about 1.5% of full scale.
double rootMeanSquare(const PcmAudio& audio)
{
    const auto* samples = reinterpret_cast<const qint16*>(audio.samples.constData());
    const qsizetype count = audio.samples.size() / 2;
    double sum = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    // An empty buffer gives 0 instead of dividing zero by zero, so the blank-text test can still
    // compare it.
    return count ? std::sqrt(sum / double(count)) : 0.0;
}

/// Seconds of a WAV file as sox reads it; negative when sox is not there.
double soxSeconds(const QString& file)
{
    // The two failure values differ on purpose: only -1 (no soxi) lets the caller skip its check,
    // while -2 (no finish within 10 s, or a nonzero exit) fails the comparison because it can
    // never be within 1 ms of a real duration.
    const QString soxi = QStandardPaths::findExecutable(QStringLiteral("soxi"));
    if (soxi.isEmpty()) {
        return -1.0;
    }
    QProcess process;
    process.start(soxi, {QStringLiteral("-D"), file});
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return -2.0;
    }
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed().toDouble();
}

} // namespace

TEST(SpeechSynthesizer, LiveStandingsBecomeSpeechOfPlausibleLength)
{
    TempProgramFolder folder;
    RecordingNotifier notifier;
    Preferences prefs;
    // The race reads the global preferences, so the global has to point at a live object before
    // the raceObject is built; it is reset once the text exists.
    G_Preferences = &prefs;
    raceObject race(prefs, nullptr);
    race.followSettings();

    const struct
    {
        const char* name;
        int place;
        int laps;
    } racers[] = {{"Ann", 1, 12}, {"Ben", 2, 12}, {"Cal", 3, 11}};

    for (const auto& r : racers) {
        auto racer = std::make_shared<raceCar>();
        racer->speakName = QString::fromLatin1(r.name);
        racer->currentPlace = r.place;
        racer->lapCount = r.laps;
        race.activeRacers.append(racer);
    }
    // The text comes from activeRacers, so the three racers must be appended before this call.
    const QString text = race.LiveRankString();
    G_Preferences = nullptr;
    ASSERT_FALSE(text.isEmpty());

    QString error;
    const PcmAudio speech = SpeechSynthesizer::synthesize(text, &error);
    ASSERT_FALSE(speech.isNull()) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(speech.format.channelCount(), 1);
    EXPECT_EQ(speech.format.sampleFormat(), QAudioFormat::Int16);
    EXPECT_EQ(speech.format.sampleRate(), 22050);

    const QString file = folder.filePath(QStringLiteral("standings.wav"));
    QFile wav(file);
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write(speech.toWav());
    wav.close();

    // About 175 words a minute, a third of a second each, with pauses at the commas.
    const qsizetype words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    // With N words the length must lie strictly between 0.15·N and 0.8·N seconds; for example, 20
    // words must last more than 3 s and less than 16 s.
    const double seconds = speech.durationSeconds();
    EXPECT_GT(seconds, 0.15 * double(words)) << words << " words";
    EXPECT_LT(seconds, 0.8 * double(words)) << words << " words";
    // Speech, not silence.
    EXPECT_GT(rootMeanSquare(speech), 500.0);

    // The check is skipped only when soxi is absent. Otherwise the WAV header written by toWav
    // must give a length within 1 ms of durationSeconds.
    const double soxLength = soxSeconds(file);
    if (soxLength != -1.0) {
        EXPECT_NEAR(soxLength, seconds, 0.001) << "sox reads the file otherwise";
    }
}

TEST(SpeechSynthesizer, ABlankSaysLittleOrNothing)
{
    // A null string and a lone space are both tried, so neither an empty nor a whitespace-only
    // input may produce an error or audible output.
    for (const QString& text : {QString(), QStringLiteral(" ")}) {
        QString error;
        const PcmAudio audio = SpeechSynthesizer::synthesize(text, &error);
        EXPECT_TRUE(error.isEmpty());
        EXPECT_LT(audio.durationSeconds(), 0.5);
        EXPECT_LT(rootMeanSquare(audio), 100.0);
    }
}

TEST(SpeechSynthesizer, WordsTakeTime)
{
    const double one = SpeechSynthesizer::synthesize(QStringLiteral("one")).durationSeconds();
    const double five = SpeechSynthesizer::synthesize(QStringLiteral("one two three four five")).durationSeconds();
    EXPECT_GT(one, 0.1);
    // Five words must last more than 2.5 times one word; with one word at its 0.1 s minimum, that
    // is more than 0.25 s.
    EXPECT_GT(five, 2.5 * one);
}
