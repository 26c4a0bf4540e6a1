/*
 * Drives the sound queue with a zero-delay single-shot timer on the main thread. Append and Insert
 * put sounds into msound and schedule a step. A step takes sounds from the front while the queue
 * runs and the front sound object has no play in progress, decoding each one and starting it on
 * that object's output in m_channels. An output's finished signal removes its channel and
 * schedules another step, which is how a waiting repeat starts. playNow uses the separate map
 * m_direct, whose ends never step the queue.
 */
#include "race/AudioThread.h"

#include <QtDebug>
#include <utility>

#include "sound/PcmAudio.h"
#include "sound/SoundDecoder.h"

AudioThread::AudioThread(QObject* parent)
    : AudioThread(&GM_MakeDeviceAudioOutput, parent)
{}

AudioThread::AudioThread(AudioOutputFactory outputFactory, QObject* parent)
    : QObject(parent)
    , m_outputFactory(std::move(outputFactory))
{
    // A restart of a pending timer gives one timeout, so several scheduleStep calls in a row run
    // step once, after the caller returns.
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &AudioThread::step);
}

AudioThread::~AudioThread()
{
    // Disconnecting first keeps a late finished from reaching this object while it is destroyed.
    for (auto* channels : {&m_channels, &m_direct}) {
        for (auto& [key, channel] : *channels) {
            channel.output->disconnect(this);
            channel.output->stop();
        }
    }
}

bool AudioThread::Append(const Sound& sound)
{
    if (!sound) {
        return false;
    }
    msound.append(sound);
    scheduleStep();
    return true;
}

bool AudioThread::Insert(const Sound& sound)
{
    if (!sound) {
        return false;
    }
    // Prepending means that of two Inserts, the later one plays first.
    msound.prepend(sound);
    scheduleStep();
    return true;
}

bool AudioThread::playNow(const Sound& sound)
{
    if (!sound) {
        return false;
    }
    play(sound, m_direct);
    return true;
}

void AudioThread::run()
{
    m_running = true;
    // With an empty queue, nothing is scheduled; the next Append does it.
    scheduleStep();
}

void AudioThread::kill()
{
    m_running = false;
    // Outputs that are still sounding keep playing; their end calls scheduleStep, which does
    // nothing while stopped.
    m_stepTimer.stop();
}

bool AudioThread::isRunning() const
{
    return m_running;
}

int AudioThread::waitingCount() const
{
    return int(msound.size());
}

void AudioThread::scheduleStep()
{
    if (m_running && !msound.isEmpty()) {
        m_stepTimer.start();
    }
}

void AudioThread::step()
{
    // The front sound waits while an earlier play of it sounds; its end runs the next step.
    while (m_running && !msound.isEmpty() && !isSounding(msound.first())) {
        // Trace of a queue [A, B, A]: A starts, then B starts; the second A waits while A's output
        // plays. A's finished schedules a step, and the second A starts. A sound that cannot sound
        // still leaves the queue here.
        const Sound sound = msound.takeFirst();
        play(sound, m_channels);
    }
}

bool AudioThread::isSounding(const Sound& sound) const
{
    // The key is the sound object's address, so handles sharing one object share one channel.
    const auto it = m_channels.find(sound.get());
    return it != m_channels.end() && it->second.output->isPlaying();
}

void AudioThread::play(const Sound& sound, std::map<const void*, Channel>& channels)
{
    const void* key = sound.get();
    QString error;
    const PcmAudio audio = SoundDecoder::decode(*sound, &error);
    if (audio.isNull()) {
        // Whoever applies a theme reports its unplayable sounds; here the log says it once.
        if (!m_unplayable.contains(key)) {
            m_unplayable.insert(key);
            qWarning("Sound: %lld bytes that are no playable sound are skipped: %s",
                     qlonglong(sound->size()),
                     qPrintable(error));
        }
        return;
    }
    auto it = channels.find(key);
    if (it == channels.end()) {
        // An output is made only for a sound object that has no channel yet.
        std::unique_ptr<AudioOutput> output = m_outputFactory ? m_outputFactory() : nullptr;
        if (!output) {
            return; // no audio device: the sound is dropped silently
        }
        if (&channels == &m_direct) {
            connect(output.get(), &AudioOutput::finished, this, [this, key] { onDirectFinished(key); });
        } else {
            connect(output.get(), &AudioOutput::finished, this, [this, key] { onOutputFinished(key); });
        }
        it = channels.emplace(key, Channel{sound, std::move(output)}).first;
    }
    // A refused start removes the channel and destroys its output, and no finished follows. On an
    // existing direct channel, start() cuts off the previous play first.
    if (!it->second.output->start(audio)) {
        channels.erase(it);
    }
}

void AudioThread::onOutputFinished(const void* key)
{
    // The output is the sender: it goes once control is back in the event loop.
    const auto it = m_channels.find(key);
    if (it != m_channels.end()) {
        // release() takes the output out of the unique_ptr, so erasing the entry does not delete
        // it now.
        it->second.output.release()->deleteLater();
        m_channels.erase(it);
    }
    // This step may start a repeat of the same sound that was waiting at the front.
    scheduleStep();
}

void AudioThread::onDirectFinished(const void* key)
{
    // As onOutputFinished, but no queue step: a direct play never runs the queue.
    const auto it = m_direct.find(key);
    if (it != m_direct.end()) {
        it->second.output.release()->deleteLater();
        m_direct.erase(it);
    }
}
