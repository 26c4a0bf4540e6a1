/*
 * Turns text into mono 16-bit PCM with espeak-ng in synchronous mode. The engine is started lazily
 * on first use, and its callback appends samples to whichever buffer the current synthesis points
 * s_target at. One global mutex serializes each synthesize call, which also guards the engine
 * state and s_target. SpeechSynthesisWorker wraps a synthesis function and reports each result,
 * tagged with its id, through a signal.
 */
#include "race/SpeechSynthesizer.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>
#include <utility>

#include <espeak-ng/speak_lib.h>

namespace {

QMutex s_engineMutex;
// Set before the first attempt, so a failed start is never retried; s_sampleRate then stays at or
// below zero and every later call fails at once.
bool s_engineTried = false;
int s_sampleRate = 0;
// The buffer of the synthesis in progress; only touched while s_engineMutex is held.
QByteArray* s_target = nullptr;

int collectSamples(short* samples, int count, espeak_EVENT* /*events*/)
{
    if (s_target && samples && count > 0) {
        s_target->append(reinterpret_cast<const char*>(samples), qsizetype(count) * qsizetype(sizeof(short)));
    }
    return 0;
}

bool engineReady(QString* error)
{
    if (!s_engineTried) {
        s_engineTried = true;
        s_sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (s_sampleRate > 0) {
            espeak_SetSynthCallback(collectSamples);
        } else {
            qWarning("Speech: the espeak-ng engine could not be started");
        }
    }
    if (s_sampleRate <= 0 && error) {
        *error = QStringLiteral("The speech engine could not be started.");
    }
    return s_sampleRate > 0;
}

} // namespace

PcmAudio SpeechSynthesizer::synthesize(const QString& text, QString* error)
{
    QMutexLocker lock(&s_engineMutex);
    if (!engineReady(error)) {
        return {};
    }
    const QByteArray utf8 = text.toUtf8();
    QByteArray samples;
    s_target = &samples;
    // The length counts the terminating zero of the UTF-8 text. In synchronous mode the callback
    // runs inside this call, so samples is filled before it returns.
    const espeak_ERROR result = espeak_Synth(
        utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    s_target = nullptr;
    if (result != EE_OK) {
        if (error) {
            *error = QStringLiteral("The speech engine failed on a text.");
        }
        return {};
    }

    PcmAudio audio;
    audio.format.setSampleRate(s_sampleRate);
    audio.format.setChannelCount(1);
    audio.format.setSampleFormat(QAudioFormat::Int16);
    audio.samples = samples;
    return audio;
}

SpeechSynthesis GM_EspeakSpeechSynthesis()
{
    return [](const QString& text) { return SpeechSynthesizer::synthesize(text); };
}

SpeechSynthesisWorker::SpeechSynthesisWorker(SpeechSynthesis synthesis, QObject* parent)
    : QObject(parent)
    , m_synthesis(std::move(synthesis))
{}

void SpeechSynthesisWorker::synthesize(quint64 id, const QString& text)
{
    // Without a synthesis function the worker still emits a result, with empty samples and the
    // sample rate of a default format.
    const PcmAudio audio = m_synthesis ? m_synthesis(text) : PcmAudio();
    emit synthesized(id, audio.samples, audio.format.sampleRate());
}
