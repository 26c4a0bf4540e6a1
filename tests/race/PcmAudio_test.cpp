/*
 * Builds WAV byte streams by hand, from little-endian fields, RIFF chunks and format bodies, and
 * feeds them to PcmAudio::fromWav. The checks cover supported layouts, tolerated damage and
 * refused input, where refusal shows as isNull. toWav is checked by a round trip through fromWav.
 * The last test decodes a file written by sox and is skipped when sox is absent.
 */
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include "race/PcmAudio.h"

namespace {

// qToLittleEndian stores the bytes in little-endian order whatever the host's order is.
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

// The size field is normally the body length; a nonzero claimedSize replaces it and also turns off
// padding, so a test can state a false length. An odd body gets one zero pad byte that the size
// field leaves out, so "abc" becomes a 12-byte chunk.
QByteArray chunk(const char* id, const QByteArray& body, quint32 claimedSize = 0)
{
    QByteArray out = QByteArray(id, 4) + le32(claimedSize ? claimedSize : quint32(body.size())) + body;
    if (body.size() % 2 && !claimedSize) {
        out.append('\0');
    }
    return out;
}

// The 16 bytes of a basic format chunk; block align is channels*bits/8 and byte rate is
// rate*block, so two 16-bit channels at 48000 Hz give 4 and 192000.
QByteArray fmtBody(quint16 encoding, quint16 channels, quint32 rate, quint16 bits)
{
    const quint16 block = quint16(channels * bits / 8);
    return le16(encoding) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits);
}

// The size field counts "WAVE" and the chunks, but not the first eight bytes.
QByteArray riff(const QByteArray& chunks)
{
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

} // namespace

TEST(PcmAudio, WavRoundTrip)
{
    PcmAudio audio;
    audio.format.setSampleRate(22050);
    audio.format.setChannelCount(1);
    audio.format.setSampleFormat(QAudioFormat::Int16);
    audio.samples = QByteArray("\x01\x00\xff\x7f\x00\x80\x10\x20", 8);
    const QByteArray wav = audio.toWav();
    // 44 bytes are a 12-byte RIFF header, a 24-byte format chunk and an 8-byte data header.
    EXPECT_EQ(wav.size(), 44 + 8);
    const PcmAudio back = PcmAudio::fromWav(wav);
    EXPECT_EQ(back.format, audio.format);
    EXPECT_EQ(back.samples, audio.samples);
    // Eight bytes of mono 16-bit audio are four frames.
    EXPECT_DOUBLE_EQ(back.durationSeconds(), 4.0 / 22050);
}

TEST(PcmAudio, DecodesTheCommonLayouts)
{
    const QByteArray four16 = QByteArray(8, '\x11');

    struct Case
    {
        const char* name;
        QByteArray wav;
        QAudioFormat::SampleFormat format;
        int channels;
        QByteArray samples;
    };

    // The extension fields are size 22, valid bits 16 and channel mask 3, then a 16-byte
    // sub-format.
    QByteArray extensible = fmtBody(0xFFFE, 2, 48000, 16) + le16(22) + le16(16) + le32(3) + le16(1) +
                            QByteArray(14, '\0'); // sub-format PCM
    const Case cases[] = {
        {"8-bit",
         riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", "\x80\x90\x70")),
         QAudioFormat::UInt8,
         1,
         "\x80\x90\x70"},
        {"24-bit widened",
         riff(chunk("fmt ", fmtBody(1, 1, 44100, 24)) + chunk("data", QByteArray("\x01\x02\x03", 3))),
         QAudioFormat::Int32,
         1,
         QByteArray("\x00\x01\x02\x03", 4)},
        {"float",
         riff(chunk("fmt ", fmtBody(3, 1, 44100, 32)) + chunk("data", QByteArray(8, '\0'))),
         QAudioFormat::Float,
         1,
         QByteArray(8, '\0')},
        {"extensible", riff(chunk("fmt ", extensible) + chunk("data", four16)), QAudioFormat::Int16, 2, four16},
        {"chunks before data, odd length padded",
         riff(chunk("fmt ", fmtBody(1, 1, 22050, 16)) + chunk("LIST", "abc") + chunk("data", four16)),
         QAudioFormat::Int16,
         1,
         four16},
        {"data claims more than the file holds",
         riff(chunk("fmt ", fmtBody(1, 1, 22050, 16)) + chunk("data", four16, 0xFFFFFFFF)),
         QAudioFormat::Int16,
         1,
         four16},
        {"half a frame at the end is dropped",
         riff(chunk("fmt ", fmtBody(1, 2, 22050, 16)) + chunk("data", QByteArray(6, '\x22'))),
         QAudioFormat::Int16,
         2,
         QByteArray(4, '\x22')},
    };
    // In the 24-bit case each 3-byte sample becomes an Int32 with a zero low byte. In the other
    // cases, a data size larger than the file keeps only the bytes present, and 6 bytes of stereo
    // 16-bit audio keep the one whole frame.
    for (const Case& c : cases) {
        const PcmAudio audio = PcmAudio::fromWav(c.wav);
        EXPECT_EQ(audio.format.sampleFormat(), c.format) << c.name;
        EXPECT_EQ(audio.format.channelCount(), c.channels) << c.name;
        EXPECT_EQ(audio.samples, c.samples) << c.name;
    }
}

TEST(PcmAudio, RefusesWhatItCannotPlay)
{
    const QByteArray data = chunk("data", QByteArray(8, '\x11'));
    // In the cut case, left(20) keeps the chunk header and 12 of the 16 format bytes, while the
    // size field still says 16.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("beep"),
        QByteArray("RIFF\x04\x00\x00\x00WAVE", 12),           // no chunks
        riff(data),                                           // no format
        riff(chunk("fmt ", fmtBody(1, 1, 22050, 16))),        // no samples
        riff(chunk("fmt ", fmtBody(2, 1, 22050, 4)) + data),  // ADPCM
        riff(chunk("fmt ", fmtBody(1, 0, 22050, 16)) + data), // no channels
        riff(chunk("fmt ", fmtBody(1, 1, 22050, 16)) + chunk("data", QByteArray())),
        riff(chunk("fmt ", fmtBody(1, 1, 22050, 16)).left(20)), // cut inside the format
        QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00 an mp3 file", 20),
    };
    // The index is there only to name the failing case in the message.
    int index = 0;
    for (const QByteArray& wav : cases) {
        EXPECT_TRUE(PcmAudio::fromWav(wav).isNull()) << "case " << index;
        ++index;
    }
}

// sox writes a quarter second of a 440 Hz sine as 24-bit stereo at 44.1 kHz, so the check below
// expects it widened to Int32.
TEST(PcmAudio, ReadsAFileMadeBySox)
{
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    if (sox.isEmpty()) {
        GTEST_SKIP() << "sox is not installed";
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tone.wav"));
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
    // Allows sox up to ten seconds to finish.
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0);
    QFile input(file);
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const PcmAudio audio = PcmAudio::fromWav(input.readAll());
    EXPECT_EQ(audio.format.sampleRate(), 44100);
    EXPECT_EQ(audio.format.channelCount(), 2);
    EXPECT_EQ(audio.format.sampleFormat(), QAudioFormat::Int32);
    // The tolerance allows for the duration being a whole number of frames.
    EXPECT_NEAR(audio.durationSeconds(), 0.25, 1e-6);
}
