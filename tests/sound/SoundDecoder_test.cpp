/*
 * Tests SoundDecoder::decode and canDecode on tone files in each supported format, hand-built WAV
 * files with odd but valid layouts, truncated files, bytes that are no sound, and a sox-made file
 * when sox is installed. The helpers build RIFF/WAVE bytes chunk by chunk in little-endian order,
 * so each case spells out its exact layout. Decoded audio is expected as 16-bit integer samples,
 * whose frame count and tone amplitude the checks measure.
 */
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

#include <gtest/gtest.h>

#include "SoundFiles.h"
#include "sound/SoundDecoder.h"

namespace {

QByteArray le16(quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 2);
}

QByteArray le32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray chunk(const char* id, const QByteArray& body, quint32 claimedSize = 0)
{
    // The size field holds the body's length unless claimedSize overrides it. The pad byte keeps
    // the next chunk on an even offset, so a body of "abc" takes 8 header bytes, 3 body bytes and
    // a zero. A claimed size adds no padding.
    QByteArray out = QByteArray(id, 4) + le32(claimedSize ? claimedSize : quint32(body.size())) + body;
    if (body.size() % 2 && !claimedSize) {
        out.append('\0');
    }
    return out;
}

QByteArray fmtBody(quint16 encoding, quint16 channels, quint32 rate, quint16 bits)
{
    // Block align is bytes per frame, and the next field is bytes per second: 2 channels of 16
    // bits give 4, and at 48000 Hz that makes 192000.
    const quint16 block = quint16(channels * bits / 8);
    return le16(encoding) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits);
}

QByteArray riff(const QByteArray& chunks)
{
    // The RIFF size counts the "WAVE" tag and all the chunks, but not the 8-byte RIFF header
    // itself.
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

qsizetype frames(const PcmAudio& audio)
{
    // Null audio counts as zero frames, so the division never uses an empty format's frame size.
    return audio.isNull() ? 0 : audio.samples.size() / audio.format.bytesPerFrame();
}

/// The tone's amplitude in the middle half of the audio, away from a lossy coder's edges.
double middleAmplitude(const PcmAudio& audio, double frequency)
{
    const qsizetype count = frames(audio);
    const auto* samples = reinterpret_cast<const qint16*>(audio.samples.constData());
    const int channels = audio.format.channelCount();
    // Skips the first quarter of the frames, stepping over interleaved samples by frames times
    // channels, then measures the next half. For example, 400 ms at 44100 Hz is 17640 frames: 4410
    // are skipped and 8820 measured. The cast assumes 16-bit samples.
    return toneAmplitude(samples + count / 4 * channels, count / 2, channels, audio.format.sampleRate(), frequency);
}

} // namespace

TEST(SoundDecoder, DecodesEveryFormatAUserMayPick)
{
    struct Case
    {
        const char* name;
        SoundFileFormat format;
        int rate;
        int channels;
        double lengthTolerance; ///< seconds: lossy coders pad their frames
    };

    const Case cases[] = {
        {"WAV 16-bit", SoundFileFormat::Wav16, 22050, 1, 0.0},
        {"WAV 24-bit stereo", SoundFileFormat::Wav24, 44100, 2, 0.0},
        {"WAV float", SoundFileFormat::WavFloat, 48000, 1, 0.0},
        {"AIFF", SoundFileFormat::Aiff, 44100, 2, 0.0},
        {"FLAC", SoundFileFormat::Flac, 44100, 1, 0.0},
        {"Ogg Vorbis", SoundFileFormat::OggVorbis, 44100, 2, 0.01},
        {"MP3", SoundFileFormat::Mp3, 44100, 1, 0.06},
        {"MP3 stereo", SoundFileFormat::Mp3, 22050, 2, 0.06},
    };
    for (const Case& c : cases) {
        // Each file holds a 400 ms tone at 440 Hz and half of full scale, so duration and
        // amplitude have known targets.
        const QByteArray file = writeToneFile(c.format, c.rate, c.channels, 400, 440.0, 0.5);
        ASSERT_FALSE(file.isEmpty()) << c.name << ": libsndfile cannot write it here";
        QString error;
        const PcmAudio audio = SoundDecoder::decode(file, &error);
        ASSERT_FALSE(audio.isNull()) << c.name << ": " << error.toStdString();
        EXPECT_EQ(audio.format.sampleFormat(), QAudioFormat::Int16) << c.name;
        EXPECT_EQ(audio.format.sampleRate(), c.rate) << c.name;
        EXPECT_EQ(audio.format.channelCount(), c.channels) << c.name;
        // The added 1e-9 lets the exact formats pass despite floating-point rounding of frames
        // divided by rate.
        EXPECT_NEAR(audio.durationSeconds(), 0.4, c.lengthTolerance + 1e-9) << c.name;
        // The tone itself comes through, at its level, and not some other tone.
        EXPECT_NEAR(middleAmplitude(audio, 440.0), 0.5, 0.05) << c.name;
        EXPECT_LT(middleAmplitude(audio, 660.0), 0.05) << c.name;
        EXPECT_TRUE(SoundDecoder::canDecode(file)) << c.name;
    }
}

TEST(SoundDecoder, OddButReadableWavFiles)
{
    const QByteArray four16 = QByteArray(8, '\x11');
    // A WAVE_FORMAT_EXTENSIBLE format body: the plain 16 bytes, then 22 extra bytes with the valid
    // bits, a channel mask and the 16-byte sub-format.
    const QByteArray extensible =
        fmtBody(0xFFFE, 2, 48000, 16) + le16(22) + le16(16) + le32(3) +
        QByteArray("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16); // sub-format PCM

    struct Case
    {
        const char* name;
        QByteArray wav;
        int channels;
        qsizetype frames;
    };

    const Case cases[] = {
        {"8-bit", riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", "\x80\x90\x70")), 1, 3},
        {"extensible format chunk", riff(chunk("fmt ", extensible) + chunk("data", four16)), 2, 2},
        {"chunks before the data, odd length padded",
         riff(chunk("fmt ", fmtBody(1, 1, 22050, 16)) + chunk("LIST", "abc") + chunk("data", four16)),
         1,
         4},
        {"data claims more than the file holds",
         riff(chunk("fmt ", fmtBody(1, 1, 22050, 16)) + chunk("data", four16, 0xFFFFFFF0)),
         1,
         4},
    };
    for (const Case& c : cases) {
        const PcmAudio audio = SoundDecoder::decode(c.wav);
        EXPECT_EQ(audio.format.channelCount(), c.channels) << c.name;
        EXPECT_EQ(frames(audio), c.frames) << c.name;
    }
}

TEST(SoundDecoder, AFileCutShortPlaysWhatItHolds)
{
    for (SoundFileFormat format : {SoundFileFormat::Wav16, SoundFileFormat::Mp3}) {
        const QByteArray file = writeToneFile(format, 44100, 1, 1000);
        // Half of a one-second file's bytes should give about half a second; the 0.3 to 0.7 s
        // window leaves room for the header and coder framing.
        const PcmAudio audio = SoundDecoder::decode(file.left(file.size() / 2));
        EXPECT_GT(audio.durationSeconds(), 0.3) << int(format);
        EXPECT_LT(audio.durationSeconds(), 0.7) << int(format);
    }
}

TEST(SoundDecoder, RefusesWhatIsNoSound)
{
    const QByteArray data = chunk("data", QByteArray(8, '\x11'));
    const QByteArray flac = writeToneFile(SoundFileFormat::Flac, 44100, 1, 100);
    QByteArray noise(4096, '\0');
    quint32 seed = 7;
    for (char& byte : noise) {
        // A fixed seed makes the noise the same on every run; each byte takes the top 8 bits of
        // the state.
        seed = seed * 1664525u + 1013904223u;
        byte = char(seed >> 24);
    }

    struct Case
    {
        const char* name;
        QByteArray bytes;
    };

    const Case cases[] = {
        {"nothing", QByteArray()},
        {"a word", QByteArray("beep")},
        {"a text file", QByteArray("Lap beep for the club's track\nsecond line\n")},
        {"noise", noise},
        {"RIFF without chunks", QByteArray("RIFF\x04\x00\x00\x00WAVE", 12)},
        {"WAV without a format", riff(data)},
        {"WAV without samples", riff(chunk("fmt ", fmtBody(1, 1, 22050, 16)) + chunk("data", QByteArray()))},
        {"WAV cut inside its format", riff(chunk("fmt ", fmtBody(1, 1, 22050, 16)).left(20))},
        {"WAV without channels", riff(chunk("fmt ", fmtBody(1, 0, 22050, 16)) + data)},
        {"FLAC header only", flac.left(42)},
        {"a picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const Case& c : cases) {
        QString error;
        // Each case must be refused three ways: null audio, a non-empty error and a false
        // canDecode.
        EXPECT_TRUE(SoundDecoder::decode(c.bytes, &error).isNull()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_FALSE(SoundDecoder::canDecode(c.bytes)) << c.name;
    }
}

TEST(SoundDecoder, ReadsAFileMadeBySox)
{
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    if (sox.isEmpty()) {
        GTEST_SKIP() << "sox is not installed";
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tone.aiff"));
    QProcess process;
    process.start(sox,
                  {QStringLiteral("-n"),
                   QStringLiteral("-r"),
                   QStringLiteral("44100"),
                   QStringLiteral("-b"),
                   QStringLiteral("24"),
                   QStringLiteral("-c"),
                   QStringLiteral("2"),
                   file,
                   QStringLiteral("synth"),
                   QStringLiteral("0.25"),
                   QStringLiteral("sine"),
                   QStringLiteral("440")});
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0);
    QFile input(file);
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const PcmAudio audio = SoundDecoder::decode(input.readAll());
    EXPECT_EQ(audio.format.sampleRate(), 44100);
    EXPECT_EQ(audio.format.channelCount(), 2);
    // 0.25 s at 44100 Hz is exactly 11025 frames, so the duration can be held to 1e-6.
    EXPECT_NEAR(audio.durationSeconds(), 0.25, 1e-6);
}
