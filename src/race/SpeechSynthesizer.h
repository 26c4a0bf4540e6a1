#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "sound/PcmAudio.h"

/// Text to speech with libespeak-ng, into memory: nothing is played here. The engine is set up
/// on first use with synchronous output and without its exit on missing data, so a broken
/// installation gives silence and an error text, never a hang or an exit.
class SpeechSynthesizer
{
public:
    /// The speech of `text` as mono 16-bit samples at the engine's rate, in the engine's default
    /// voice. Null audio when the text has nothing to say (a blank) or the engine cannot work;
    /// in the latter case `error` receives the reason. Callable from any thread: the engine's
    /// state is process-wide, so calls are served one at a time.
    static PcmAudio synthesize(const QString& text, QString* error = nullptr);
};

/// Turns a text into speech samples, as SpeechSynthesizer::synthesize does. Called on the
/// speech queue's worker thread, one text at a time.
using SpeechSynthesis = std::function<PcmAudio(const QString& text)>;

/// The espeak-ng synthesis of SpeechSynthesizer.
SpeechSynthesis GM_EspeakSpeechSynthesis();

/// Serves synthesis requests on a worker thread and posts the samples back.
class SpeechSynthesisWorker : public QObject
{
    Q_OBJECT

public:
    explicit SpeechSynthesisWorker(SpeechSynthesis synthesis, QObject* parent = nullptr);

    /// Synthesises `text` and emits synthesized() with the same id.
    void synthesize(quint64 id, const QString& text);

signals:
    /// Mono 16-bit samples at `sampleRate`; empty when there is nothing to play.
    void synthesized(quint64 id, const QByteArray& samples, int sampleRate);

private:
    SpeechSynthesis m_synthesis;
};
