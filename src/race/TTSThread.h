#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <memory>

#include "race/AudioOutput.h"
#include "race/SpeechSynthesizer.h"

/// The speech queue: texts wait here, each with its interrupt flag, and are spoken one after
/// another without any caller waiting.
///
/// Lives on the main thread and is driven by a zero-delay timer there. The next text leaves
/// the queue once the one before it has been spoken; a text with the interrupt flag leaves as
/// soon as it is at the front and cuts off the text being spoken. Texts are synthesised (by
/// espeak-ng unless another synthesis is given) on a worker thread that only synthesises and
/// posts the samples back; they are played on an output made by the factory. With no output
/// (no audio device) texts still leave the queue in order but nothing is synthesised or played.
///
/// The queue works only while it runs (run() .. kill()); what waits while it does not is kept
/// and spoken once it runs again.
class TTSThread : public QObject
{
    Q_OBJECT

public:
    /// Speaks with espeak-ng on the default audio device (GM_MakeDeviceAudioOutput).
    explicit TTSThread(QObject* parent = nullptr);
    explicit TTSThread(AudioOutputFactory outputFactory, QObject* parent = nullptr);
    TTSThread(AudioOutputFactory outputFactory, SpeechSynthesis synthesis, QObject* parent = nullptr);
    ~TTSThread() override;

    /// Queues a text behind every text waiting. Does not run the queue.
    void Append(const QString& text, bool interrupt);
    /// Queues a text before every text waiting. Does not run the queue.
    void Insert(const QString& text, bool interrupt);

    /// Starts taking texts from the queue; does nothing while running.
    void run();
    /// Stops taking texts; the waiting ones stay, and a text being spoken is spoken to its end.
    void kill();
    bool isRunning() const;

    /// The waiting texts, the next one first.
    QStringList waitingTexts() const;
    /// True from the moment a text leaves the queue until it has been spoken, cut off or dropped.
    bool isSpeaking() const;

private:
    void scheduleStep();
    void step();
    void speak(const QString& text, bool interrupt);
    void onSynthesized(quint64 id, const QByteArray& samples, int sampleRate);
    void onOutputFinished();
    void endSpeech();
    /// Makes the output when there is none yet; false when there is nothing to play on.
    bool ensureOutput();

    QStringList mtext;
    QList<bool> minterrupt;

    AudioOutputFactory m_outputFactory;
    std::unique_ptr<AudioOutput> m_output;
    QThread m_synthesisThread;
    SpeechSynthesisWorker* m_worker = nullptr;
    QTimer m_stepTimer;
    bool m_running = false;
    bool m_speaking = false;
    /// Id of the text being spoken; samples of an older id belong to a text that was cut off.
    quint64 m_speechId = 0;
};
