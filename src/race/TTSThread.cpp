/*
 * Speaks queued texts one at a time without blocking callers. Append and Insert keep two parallel
 * lists, texts and interrupt flags, and a zero-delay single-shot timer runs step() on the main
 * thread. step() takes the front text only when nothing is speaking or the text interrupts.
 * speak() posts synthesis to a worker thread, onSynthesized plays the returned samples, and
 * endSpeech() both closes a text and schedules the next. m_speechId ties late samples to the text
 * they belong to.
 */
#include "race/TTSThread.h"

#include <utility>

#include "sound/PcmAudio.h"

TTSThread::TTSThread(QObject* parent)
    : TTSThread(&GM_MakeDeviceAudioOutput, parent)
{}

TTSThread::TTSThread(AudioOutputFactory outputFactory, QObject* parent)
    : TTSThread(std::move(outputFactory), GM_EspeakSpeechSynthesis(), parent)
{}

TTSThread::TTSThread(AudioOutputFactory outputFactory, SpeechSynthesis synthesis, QObject* parent)
    : QObject(parent)
    , m_outputFactory(std::move(outputFactory))
{
    // A single-shot zero-delay timer defers step() until control returns to the event loop, and
    // repeated starts before then merge into one step.
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &TTSThread::step);

    m_synthesisThread.setObjectName(QStringLiteral("Speech synthesis"));
    m_worker = new SpeechSynthesisWorker(std::move(synthesis));
    m_worker->moveToThread(&m_synthesisThread);
    // On destruction quit() ends the thread's loop, and the worker is then deleted on its own
    // thread.
    connect(&m_synthesisThread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Queued so that samples are handled on the main thread, where all queue state lives.
    connect(m_worker, &SpeechSynthesisWorker::synthesized, this, &TTSThread::onSynthesized, Qt::QueuedConnection);
    m_synthesisThread.start();
}

TTSThread::~TTSThread()
{
    m_stepTimer.stop();
    if (m_output) {
        m_output->stop();
    }
    // A synthesis in progress takes tens of milliseconds; its result is dropped with the worker.
    m_synthesisThread.quit();
    m_synthesisThread.wait();
}

void TTSThread::Append(const QString& text, bool interrupt)
{
    // mtext and minterrupt must change together so that index i of each describes the same text.
    mtext.append(text);
    minterrupt.append(interrupt);
    scheduleStep();
}

void TTSThread::Insert(const QString& text, bool interrupt)
{
    mtext.prepend(text);
    minterrupt.prepend(interrupt);
    scheduleStep();
}

void TTSThread::run()
{
    m_running = true;
    scheduleStep();
}

void TTSThread::kill()
{
    m_running = false;
    m_stepTimer.stop();
}

bool TTSThread::isRunning() const
{
    return m_running;
}

QStringList TTSThread::waitingTexts() const
{
    return mtext;
}

bool TTSThread::isSpeaking() const
{
    return m_speaking;
}

void TTSThread::scheduleStep()
{
    if (m_running && !mtext.isEmpty()) {
        m_stepTimer.start();
    }
}

void TTSThread::step()
{
    if (!m_running || mtext.isEmpty()) {
        return;
    }
    const bool interrupt = minterrupt.first();
    if (m_speaking && !interrupt) {
        return; // its turn comes when the text being spoken has ended
    }
    // The text leaves the queue before it is spoken.
    const QString text = mtext.takeFirst();
    minterrupt.removeFirst();
    speak(text, interrupt);
    // Schedules again so that an interrupting text next in line can cut this one off at once.
    scheduleStep();
}

void TTSThread::speak(const QString& text, bool interrupt)
{
    // endSpeech() raises m_speechId, so samples still being made for the cut text fail the id
    // check in onSynthesized.
    if (interrupt && m_speaking) {
        if (m_output) {
            m_output->stop();
        }
        endSpeech();
    }
    if (!ensureOutput()) {
        return; // nothing to play on: the text is dropped unspoken
    }
    m_speaking = true;
    // Example: text A gets id 1, an interrupt's endSpeech makes it 2, and text B gets 3, so A's
    // late samples (id 1) are ignored.
    const quint64 id = ++m_speechId;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, id, text] { worker->synthesize(id, text); });
}

bool TTSThread::ensureOutput()
{
    if (!m_output && m_outputFactory) {
        m_output = m_outputFactory();
        if (m_output) {
            connect(m_output.get(), &AudioOutput::finished, this, &TTSThread::onOutputFinished);
        }
    }
    return m_output != nullptr;
}

void TTSThread::onSynthesized(quint64 id, const QByteArray& samples, int sampleRate)
{
    if (id != m_speechId || !m_speaking) {
        return; // the text was cut off while it was being synthesised
    }
    PcmAudio audio;
    audio.format.setSampleRate(sampleRate);
    audio.format.setChannelCount(1);
    audio.format.setSampleFormat(QAudioFormat::Int16);
    audio.samples = samples;
    // The samples are mono 16-bit PCM. A failed start ends the speech so the queue moves on
    // instead of waiting for a finished signal that never comes.
    if (audio.isNull() || !m_output || !m_output->start(audio)) {
        endSpeech();
    }
}

void TTSThread::onOutputFinished()
{
    endSpeech();
}

void TTSThread::endSpeech()
{
    m_speaking = false;
    ++m_speechId;
    scheduleStep();
}
