#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "race/AudioOutput.h"
#include "sound/PcmAudio.h"

/// An audio output that plays nothing and records what it is asked; a play lasts until the
/// test ends it with finish(), as a device reports the end of a sound.
class RecordingAudioOutput final : public AudioOutput
{
public:
    struct Event
    {
        int output;     ///< which output, in order of making: 0, 1, …
        QString action; ///< "start" or "stop" (a play cut off)
        PcmAudio audio; ///< what a start was given
    };

    struct Log
    {
        std::vector<Event> events;
        std::vector<QPointer<RecordingAudioOutput>> outputs;
        /// Outputs made from now on refuse every start, as a device that refuses a format.
        bool refuse = false;

        std::vector<Event> starts() const
        {
            std::vector<Event> result;
            for (const Event& event : events) {
                if (event.action == QLatin1String("start")) {
                    result.push_back(event);
                }
            }
            return result;
        }

        /// The outputs still sounding.
        std::vector<RecordingAudioOutput*> playing() const
        {
            std::vector<RecordingAudioOutput*> result;
            for (const auto& output : outputs) {
                if (output && output->isPlaying()) {
                    result.push_back(output.data());
                }
            }
            return result;
        }
    };

    RecordingAudioOutput(Log& log, int id, bool refuse)
        : m_log(log)
        , m_id(id)
        , m_refuse(refuse)
    {}

    bool start(const PcmAudio& audio) override
    {
        stop();
        if (m_refuse) {
            return false;
        }
        m_log.events.push_back({m_id, QStringLiteral("start"), audio});
        m_playing = true;
        return true;
    }

    void stop() override
    {
        if (m_playing) {
            m_log.events.push_back({m_id, QStringLiteral("stop"), {}});
            m_playing = false;
        }
    }

    bool isPlaying() const override
    {
        return m_playing;
    }

    /// Ends the play as the device would at the end of the sound.
    void finish()
    {
        if (m_playing) {
            m_playing = false;
            emit finished();
        }
    }

    int id() const
    {
        return m_id;
    }

    /// A factory of recording outputs that all write into `log`.
    static AudioOutputFactory factory(Log& log)
    {
        return [&log]() -> std::unique_ptr<AudioOutput> {
            auto output = std::make_unique<RecordingAudioOutput>(log, int(log.outputs.size()), log.refuse);
            log.outputs.emplace_back(output.get());
            return output;
        };
    }

private:
    Log& m_log;
    int m_id;
    bool m_refuse;
    bool m_playing = false;
};

/// An output that plays on another one, the device's, and records the starts that output took
/// and the plays it cut off.
class TappedAudioOutput final : public AudioOutput
{
public:
    TappedAudioOutput(RecordingAudioOutput::Log& log, int id, std::unique_ptr<AudioOutput> inner)
        : m_log(log)
        , m_id(id)
        , m_inner(std::move(inner))
    {
        connect(m_inner.get(), &AudioOutput::finished, this, &AudioOutput::finished);
    }

    bool start(const PcmAudio& audio) override
    {
        stop();
        if (!m_inner->start(audio)) {
            return false;
        }
        m_log.events.push_back({m_id, QStringLiteral("start"), audio});
        return true;
    }

    void stop() override
    {
        if (m_inner->isPlaying()) {
            m_log.events.push_back({m_id, QStringLiteral("stop"), {}});
        }
        m_inner->stop();
    }

    bool isPlaying() const override
    {
        return m_inner->isPlaying();
    }

    /// Outputs of `inner` (null where it makes none) that record into `log`.
    static AudioOutputFactory factory(RecordingAudioOutput::Log& log, AudioOutputFactory inner)
    {
        return [&log, inner, made = std::make_shared<int>(0)]() -> std::unique_ptr<AudioOutput> {
            std::unique_ptr<AudioOutput> output = inner();
            if (!output) {
                return nullptr;
            }
            return std::make_unique<TappedAudioOutput>(log, (*made)++, std::move(output));
        };
    }

private:
    RecordingAudioOutput::Log& m_log;
    int m_id;
    std::unique_ptr<AudioOutput> m_inner;
};

/// A factory for a machine without an audio device.
inline AudioOutputFactory noAudioDevice()
{
    return [] { return std::unique_ptr<AudioOutput>(); };
}
