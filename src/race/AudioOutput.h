#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QAudioDevice;
struct PcmAudio;

/// One channel of audio playback for the speech and sound queues: plays one piece at a time.
/// The program plays through the sound device; tests put a recording output in its place.
/// Lives on the main thread.
class AudioOutput : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Starts playing `audio`, cutting off what this output was playing. Returns false when
    /// nothing could start (no device, a format the device refuses); then no finished() follows.
    virtual bool start(const PcmAudio& audio) = 0;
    /// Cuts off the play in progress, if any; emits nothing.
    virtual void stop() = 0;
    /// True from a successful start() until the play has ended or been stopped.
    virtual bool isPlaying() const = 0;

signals:
    /// The play started last has sounded to its end on the device (not merely been handed to
    /// it), or the device failed during it.
    void finished();
};

/// Makes the outputs of the queues. Returns null when there is nothing to play on, and the
/// queue then drops its items silently.
using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

/// A QAudioSink output on the default device, or null when QMediaDevices lists no audio output
/// (no sound card, no sound server). Asked anew at each call, so a device plugged in later is used.
std::unique_ptr<AudioOutput> GM_MakeDeviceAudioOutput();

/// A QAudioSink output on `device`, whether or not the device can play: a start that the device
/// refuses returns false.
std::unique_ptr<AudioOutput> GM_MakeAudioOutputOn(const QAudioDevice& device);
