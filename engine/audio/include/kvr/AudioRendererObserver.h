// What the audio renderer tells its owner (the player facade, or with direct routing the output
// backend through the facade). Called on the "AudioRenderer" thread unless said otherwise.
#pragma once

#include <kvr/Error.h>

#include <cstdint>

namespace KVR {

class AudioRendererObserver {
public:
    virtual ~AudioRendererObserver() = default;

    // The renderer can produce samples; getInputSampleRate is valid. Called on the producer's
    // thread (PCM and AAC input become ready inside setMetadata).
    virtual void onRendererReady() = 0;
    // Processed samples wait to be pulled with renderSamples.
    virtual void onNewSamplesAvailable() = 0;
    // Queued sound was dropped; also raised on the producer's thread before a ready renderer is
    // initialised again.
    virtual void onFlush() = 0;
    // Microseconds of sound the output has actually played; any thread.
    virtual int64_t onGetPlayedTimeUs() = 0;
    // Part of the contract; the audio renderer never raises it.
    virtual void onErrorOccurred(Error error) = 0;
    // The input state became paused: a pause from the producer (on its thread) or the end of
    // input played out.
    virtual void onRendererPaused() = 0;
    // False once the output found no device to sound on: the movie then plays without sound and
    // its picture must not wait for it. Any thread.
    virtual bool onHasOutput() { return true; }
};

} // namespace KVR
