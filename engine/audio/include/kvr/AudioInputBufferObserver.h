// What the audio renderer tells the producer of its packets and the audio-clocked synchronizer.
// Called on the "AudioRenderer" thread (onPlaybackStarted on the thread that drives the output),
// with no renderer lock held; a callback may use only the renderer's public operations.
#pragma once

#include <kvr/Error.h>

#include <cstdint>

namespace KVR {

class AudioInputBufferObserver {
public:
    virtual ~AudioInputBufferObserver() = default;

    // The output sounds its first samples; latencyUs is the output's latency.
    virtual void onPlaybackStarted(int64_t latencyUs) = 0;
    // One input frame's worth of samples was played, or one queued packet was dropped by a flush.
    // streamId is that of the last written packet.
    virtual void onSamplesConsumed(uint8_t streamId) = 0;
    // Nothing was left to decode while playing and the end of input had not been announced.
    virtual void onOutOfSamples(uint8_t streamId) = 0;
    // Decoding or the set-up of the post-processing failed.
    virtual void onAudioErrorOccurred(Error error) = 0;
};

} // namespace KVR
