#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <memory>

#include "race/SpeechSynthesizer.h"

/// A speech synthesis that records each text it is given, then synthesises it with espeak-ng.
/// The queue calls it on its worker thread; the test reads what it recorded on its own.
class RecordingSpeechSynthesis
{
public:
    /// The synthesis to give the queue; what it records shows in texts().
    SpeechSynthesis synthesis()
    {
        return [state = m_state](const QString& text) {
            {
                const QMutexLocker lock(&state->mutex);
                state->texts << text;
            }
            return SpeechSynthesizer::synthesize(text);
        };
    }

    /// The texts synthesised so far, in order.
    QStringList texts() const
    {
        const QMutexLocker lock(&m_state->mutex);
        return m_state->texts;
    }

private:
    struct State
    {
        QMutex mutex;
        QStringList texts;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
