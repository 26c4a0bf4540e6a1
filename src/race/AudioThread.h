#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <map>
#include <memory>

#include "core/Sound.h"
#include "race/AudioOutput.h"

/// The sound queue: sounds wait here and are started one by one, without any caller waiting.
///
/// Lives on the main thread and is driven by a zero-delay timer there. Playing belongs to a
/// sound object: the sound at the front starts once no earlier play of that same object is
/// sounding, so repeats of one sound follow each other in full while different sounds may
/// overlap. Each sound is decoded from its file's bytes (WAV, AIFF, FLAC, Ogg Vorbis, MP3) when it
/// starts. With no output (no audio device), or bytes that are no sound, the sound leaves the
/// queue without playing.
///
/// The queue works only while it runs (run() .. kill()); what waits while it does not is kept
/// and played once it runs again.
class AudioThread : public QObject
{
    Q_OBJECT

public:
    /// Plays on the default audio device (GM_MakeDeviceAudioOutput).
    explicit AudioThread(QObject* parent = nullptr);
    explicit AudioThread(AudioOutputFactory outputFactory, QObject* parent = nullptr);
    ~AudioThread() override;

    /// Queues a sound behind every sound waiting. An absent sound is refused (returns false).
    /// Does not run the queue.
    bool Append(const Sound& sound);
    /// Queues a sound before every sound waiting. An absent sound is refused (returns false).
    /// Does not run the queue.
    bool Insert(const Sound& sound);

    /// Plays a sound at once on an output of its own, past the queue, whether the queue runs or
    /// not: the race clock's count-down sounds and horns, which must sound on their second. The
    /// queue is neither changed nor run. A new play of a sound still sounding this way starts it
    /// again. An absent sound is refused (returns false).
    bool playNow(const Sound& sound);

    /// Starts taking sounds from the queue; does nothing while running.
    void run();
    /// Stops taking sounds; the waiting ones stay, and sounds already started play to their end.
    void kill();
    bool isRunning() const;

    /// The number of sounds waiting.
    int waitingCount() const;

private:
    struct Channel
    {
        Sound sound; // keeps the bytes alive while they play
        std::unique_ptr<AudioOutput> output;
    };

    void scheduleStep();
    void step();
    bool isSounding(const Sound& sound) const;
    /// Starts the sound on its output in `channels`; drops it when it cannot sound.
    void play(const Sound& sound, std::map<const void*, Channel>& channels);
    void onOutputFinished(const void* key);
    void onDirectFinished(const void* key);

    QList<Sound> msound;

    AudioOutputFactory m_outputFactory;
    /// The output of each sound object that is sounding.
    std::map<const void*, Channel> m_channels;
    /// The output of each sound played past the queue (playNow) that is sounding.
    std::map<const void*, Channel> m_direct;
    /// Sounds whose bytes did not decode, logged once each.
    QSet<const void*> m_unplayable;
    QTimer m_stepTimer;
    bool m_running = false;
};
