#include "race/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTimer>
#include <QtDebug>
#include <cmath>
#include <memory>

#include "sound/PcmAudio.h"

namespace {

// Beyond its length a play gets this long to report its end before it counts as ended, so a
// device that stops reporting can never hold a queue.
constexpr int kEndGraceMs = 2000;
// How often a play asks the device how much of it has sounded.
constexpr int kProgressPollMs = 10;
// Silence played after the sound. The play ends, and its sink stops, while this still sounds:
// stopping earlier would cut off the end of the sound, and a sink that has run dry starts a
// drain of its stream that reports back later, which must not find the sink deleted.
constexpr int kTailSilenceMs = 400;
// Once every byte has gone to the device: how long beyond the device's buffer the rest may
// take, for a device that does not report its progress.
constexpr int kDrainGraceMs = 500;
// How long a stopped sink is kept before it is deleted: late reports of its stream may still
// arrive on the sound server's thread.
constexpr int kRetiredSinkMs = 2000;

QByteArray withTailSilence(const PcmAudio& audio)
{
    const QAudioFormat& format = audio.format;
    const qsizetype frames = qsizetype(format.sampleRate()) * kTailSilenceMs / 1000;
    // Unsigned 8-bit samples are silent at their middle value.
    const char silent = format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : '\0';
    return audio.samples + QByteArray(frames * format.bytesPerFrame(), silent);
}

/// Deletes a stopped sink, with the buffer it read, once its stream can no longer report.
/// Nothing else deletes it: a sink being deleted runs the event loop itself, so any other
/// pending deletion of it (deleteLater, a parent's) could delete it a second time.
void retire(QAudioSink* sink)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        delete sink;
        return;
    }
    // A sink still retired when the program quits goes before the sound system does: a stream
    // left open then can abort the process inside the sound server's client library.
    auto connection = std::make_shared<QMetaObject::Connection>();
    const auto drop = [sink, connection] {
        if (*connection) {
            QObject::disconnect(*connection);
            *connection = {};
            delete sink;
        }
    };
    *connection = QObject::connect(app, &QCoreApplication::aboutToQuit, app, drop);
    QTimer::singleShot(kRetiredSinkMs, app, drop);
}

class DeviceAudioOutput final : public AudioOutput
{
public:
    explicit DeviceAudioOutput(const QAudioDevice& device)
        : m_device(device)
    {
        m_guard.setSingleShot(true);
        connect(&m_guard, &QTimer::timeout, this, &DeviceAudioOutput::end);
        m_progress.setInterval(kProgressPollMs);
        connect(&m_progress, &QTimer::timeout, this, &DeviceAudioOutput::checkProgress);
    }

    ~DeviceAudioOutput() override
    {
        stop();
    }

    bool start(const PcmAudio& audio) override
    {
        stop();
        if (audio.isNull()) {
            return false;
        }
        if (!m_device.isNull() && !m_device.isFormatSupported(audio.format)) {
            qWarning("Audio: the device %s refuses %d Hz, %d channels",
                     qPrintable(m_device.description()),
                     audio.format.sampleRate(),
                     audio.format.channelCount());
            return false;
        }
        // Without a parent: Qt 6.4 gives the sink's device object the sink's parent rather than
        // the sink, so a parent would delete that object under the sink. retire() deletes both.
        auto* sink = new QAudioSink(m_device, audio.format);
        auto* source = new QBuffer(sink);
        source->setData(withTailSilence(audio));
        source->open(QIODevice::ReadOnly);
        // Reports of a sink that has been let go may still be queued: only the current one's count.
        connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
            if (sink == m_sink) {
                onStateChanged(state);
            }
        });
        m_sink = sink;
        m_source = source;
        m_lengthUs = qint64(std::llround(audio.durationSeconds() * 1e6));
        m_drained = false;
        // A device that cannot open reports it from inside start(); that is a failed start,
        // not the end of a play.
        m_starting = true;
        sink->start(source);
        m_starting = false;
        if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
            qWarning("Audio: %s cannot be opened", qPrintable(m_device.description()));
            release();
            return false;
        }
        m_guard.start(int(m_lengthUs / 1000) + 1 + kEndGraceMs);
        m_progress.start();
        return true;
    }

    void stop() override
    {
        m_guard.stop();
        m_progress.stop();
        if (m_sink) {
            release();
        }
    }

    bool isPlaying() const override
    {
        return m_sink != nullptr;
    }

private:
    void onStateChanged(QAudio::State state)
    {
        if (m_starting) {
            return;
        }
        if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
            end(); // the device failed
        } else if (state == QAudio::IdleState && m_source->atEnd() && !m_drained) {
            m_drained = true; // every byte is with the device now
            m_drainClock.start();
        }
    }

    void checkProgress()
    {
        if (!m_sink) {
            return;
        }
        const qint64 bufferMs = m_sink->format().durationForBytes(int(m_sink->bufferSize())) / 1000;
        if (m_sink->processedUSecs() >= m_lengthUs ||
            (m_drained && m_drainClock.elapsed() > bufferMs + kDrainGraceMs)) {
            end();
        }
    }

    void end()
    {
        if (!m_sink) {
            return;
        }
        stop();
        emit finished();
    }

    void release()
    {
        QAudioSink* sink = m_sink;
        m_sink = nullptr;
        m_source = nullptr;
        sink->stop();
        retire(sink);
    }

    QAudioDevice m_device;
    /// The sink of the play in progress and the buffer it reads; null between plays.
    QAudioSink* m_sink = nullptr;
    QBuffer* m_source = nullptr;
    /// Length of the sound of the play in progress, without the silence after it, in
    /// microseconds.
    qint64 m_lengthUs = 0;
    bool m_drained = false;
    QElapsedTimer m_drainClock;
    QTimer m_guard;
    QTimer m_progress;
    bool m_starting = false;
};

} // namespace

std::unique_ptr<AudioOutput> GM_MakeDeviceAudioOutput()
{
    if (QMediaDevices::audioOutputs().isEmpty()) {
        return nullptr;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return nullptr;
    }
    return GM_MakeAudioOutputOn(device);
}

std::unique_ptr<AudioOutput> GM_MakeAudioOutputOn(const QAudioDevice& device)
{
    return std::make_unique<DeviceAudioOutput>(device);
}
