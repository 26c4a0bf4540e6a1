#include "race/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <QtDebug>
#include <cmath>

#include "race/PcmAudio.h"

namespace {

// Beyond its length a play gets this long to report its end before it counts as ended, so a
// device that stops reporting can never hold a queue.
constexpr int kEndGraceMs = 2000;

class DeviceAudioOutput final : public AudioOutput
{
public:
    explicit DeviceAudioOutput(const QAudioDevice& device)
        : m_device(device)
    {
        m_guard.setSingleShot(true);
        connect(&m_guard, &QTimer::timeout, this, &DeviceAudioOutput::end);
    }

    ~DeviceAudioOutput() override
    {
        stop();
        // Stopped sinks awaiting deletion go before the buffer they were reading.
        qDeleteAll(findChildren<QAudioSink*>(Qt::FindDirectChildrenOnly));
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
        m_buffer.close();
        m_buffer.setData(audio.samples);
        m_buffer.open(QIODevice::ReadOnly);
        m_sink = new QAudioSink(m_device, audio.format, this);
        connect(m_sink, &QAudioSink::stateChanged, this, &DeviceAudioOutput::onStateChanged);
        // A device that cannot open reports it from inside start(); that is a failed start,
        // not the end of a play.
        m_starting = true;
        m_sink->start(&m_buffer);
        m_starting = false;
        if (!m_sink || m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
            qWarning("Audio: %s cannot be opened", qPrintable(m_device.description()));
            if (m_sink) {
                m_sink->disconnect(this);
                release();
            }
            return false;
        }
        m_guard.start(int(std::ceil(audio.durationSeconds() * 1000.0)) + kEndGraceMs);
        return true;
    }

    void stop() override
    {
        m_guard.stop();
        if (m_sink) {
            m_sink->disconnect(this);
            m_sink->stop();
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
        if (m_starting || !m_sink) {
            return;
        }
        // Idle: every byte has gone to the device. Stopped with an error: the device failed.
        if (state == QAudio::IdleState || (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError)) {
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

    // The sink may be the sender of the signal being handled: it goes once control is back.
    void release()
    {
        m_sink->deleteLater();
        m_sink = nullptr;
        m_buffer.close();
    }

    QAudioDevice m_device;
    QPointer<QAudioSink> m_sink;
    QBuffer m_buffer;
    QTimer m_guard;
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
