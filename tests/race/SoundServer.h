#pragma once

#include <QAudioDevice>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

#include "SoundFiles.h"

/// Whether the test command promises an audio output: true when it started a sound server
/// with a null sink (BRENMOOR_AUDIO_OUTPUT=1); otherwise the test runs on whatever this machine
/// has.
inline bool promisedAudioOutput()
{
    return qgetenv("BRENMOOR_AUDIO_OUTPUT") == "1";
}

/// For tests that play on the real output: fails when the test command promised an output that
/// Qt does not list, skips when this machine simply has none.
#define BRENMOOR_NEED_AUDIO_OUTPUT()                                                                                   \
    do {                                                                                                               \
        if (QMediaDevices::audioOutputs().isEmpty()) {                                                                 \
            if (promisedAudioOutput()) {                                                                               \
                FAIL() << "the test command started a sound server, yet Qt lists no audio output";                     \
            }                                                                                                          \
            GTEST_SKIP() << "no audio output on this machine (scripts/test.sh starts a sound server with one)";        \
        }                                                                                                              \
    } while (false)

/// Records what reaches the default sink of the sound server, through `parec` on the sink's
/// monitor, as mono 16-bit samples at kRate. Several tests may play at once on one server, so
/// a test looks for its own tone (a frequency of its own), never for silence.
class SinkRecorder
{
public:
    static constexpr int kRate = 48000;

    ~SinkRecorder()
    {
        if (m_parec.state() != QProcess::NotRunning) {
            m_parec.kill();
            m_parec.waitForFinished(3000);
        }
    }

    /// Starts recording; false when parec is missing or does not start.
    bool start()
    {
        const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
        if (parec.isEmpty()) {
            return false;
        }
        m_parec.start(parec,
                      {QStringLiteral("--device=@DEFAULT_MONITOR@"),
                       QStringLiteral("--raw"),
                       QStringLiteral("--format=s16le"),
                       QStringLiteral("--rate=%1").arg(kRate),
                       QStringLiteral("--channels=1"),
                       QStringLiteral("--latency-msec=20")});
        if (!m_parec.waitForStarted(5000)) {
            return false;
        }
        // Recording has begun once the first bytes come; a sink whose server keeps it running
        // (the test command's does) sends them at once, an idle one only while something plays.
        const QDeadlineTimer deadline(3000);
        while (m_samples.isEmpty() && !deadline.hasExpired() && m_parec.state() == QProcess::Running) {
            waitMs(20);
            m_samples += m_parec.readAllStandardOutput();
        }
        return m_parec.state() == QProcess::Running;
    }

    /// Keeps recording until the tone at `frequency` has been heard at `level` or more in some
    /// 50 ms window, or the time is up; returns the loudest level of it heard.
    double waitForTone(double frequency, double level, int timeoutMs)
    {
        return waitFor(level, timeoutMs, [frequency](const qint16* samples, qsizetype frames) {
            return toneAmplitude(samples, frames, 1, kRate, frequency);
        });
    }

    /// Keeps recording until some 50 ms window has a root mean square of `level` (0..1 of full
    /// scale) or more, or the time is up; returns the loudest window's.
    double waitForLevel(double level, int timeoutMs)
    {
        return waitFor(level, timeoutMs, [](const qint16* samples, qsizetype frames) {
            double sum = 0.0;
            for (qsizetype i = 0; i < frames; ++i) {
                sum += double(samples[i]) * samples[i];
            }
            return std::sqrt(sum / double(frames)) / 32768.0;
        });
    }

    /// Keeps recording until the tone at `frequency` has sounded at `level` or more for
    /// `wanted` milliseconds in all that was recorded, or the time is up; returns for how long
    /// it sounded, in 10 ms steps.
    int waitForToneMilliseconds(double frequency, double level, int wanted, int timeoutMs)
    {
        constexpr qsizetype kStep = kRate / 100;
        const QDeadlineTimer deadline(timeoutMs);
        int sounding = 0;
        qsizetype checked = 0;
        while (sounding < wanted && !deadline.hasExpired()) {
            waitMs(20);
            m_samples += m_parec.readAllStandardOutput();
            const auto* samples = reinterpret_cast<const qint16*>(m_samples.constData());
            for (; checked + kStep <= m_samples.size() / 2; checked += kStep) {
                if (toneAmplitude(samples + checked, kStep, 1, kRate, frequency) >= level) {
                    sounding += 10;
                }
            }
        }
        return sounding;
    }

private:
    template <typename Measure> double waitFor(double level, int timeoutMs, Measure measure)
    {
        constexpr qsizetype kWindow = kRate / 20;
        const QDeadlineTimer deadline(timeoutMs);
        double loudest = 0.0;
        for (qsizetype checked = 0; !deadline.hasExpired() && loudest < level;) {
            waitMs(20);
            m_samples += m_parec.readAllStandardOutput();
            const auto* samples = reinterpret_cast<const qint16*>(m_samples.constData());
            for (; checked + kWindow <= m_samples.size() / 2; checked += kWindow / 2) {
                loudest = std::max(loudest, measure(samples + checked, kWindow));
            }
        }
        return loudest;
    }

    static void waitMs(int milliseconds)
    {
        const QDeadlineTimer until(milliseconds);
        while (!until.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    QProcess m_parec;
    QByteArray m_samples;
};
