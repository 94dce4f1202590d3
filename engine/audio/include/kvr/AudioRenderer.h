// The engine's audio renderer as its owner (the player facade and the output backend bound to
// it) sees it: output format, sample pulls, gain, mute and head orientation.
#pragma once

#include <kvr/AudioInputBuffer.h>
#include <kvr/AudioOutput.h>
#include <kvr/AudioRendererObserver.h>
#include <kvr/Error.h>
#include <kvr/Quaternion.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

// Results of renderSamples.
enum class AudioReturnValue : int32_t {
    Unknown = -1,
    Rendered = 0,
    NoSamples = 2,
    NotReady = 4,
};

class AudioRenderer {
public:
    virtual ~AudioRenderer() = default;

    // 300 unless 2 <= channels <= 8, mode 0 ... 2, range 0 ... 2 and more than 2 channels only for
    // loudspeakers; otherwise stores the output format. The facade uses (2, 1, 2).
    virtual Error init(int8_t channels, PlaybackMode mode, AudioOutputRange range) = 0;
    // Forgets the output format; nothing is released. The renderer's thread is joined, so it
    // calls the observer no more (an output reached through it may go next), and runs again
    // after the next successful init.
    virtual Error reset() = 0;
    // Pulls up to count interleaved output samples; written is set to how many (untouched when
    // the result is NotReady). The float form is scaled by the output range. Any thread.
    virtual AudioReturnValue renderSamples(size_t count, float* out, size_t& written, int player) = 0;
    virtual AudioReturnValue renderSamples(size_t count, int16_t* out, size_t& written, int player) = 0;
    // The output has begun to sound; the input observers learn the latency.
    virtual void playbackStarted() = 0;
    // False when unchanged.
    virtual bool setGain(double gain) = 0;
    virtual double getGain() = 0;
    // False when unchanged.
    virtual bool setMute(bool mute) = 0;
    virtual bool getMute() = 0;
    // Hz of the samples rendered: the stream's, or 48000 once the post-processor converts it for the
    // spatial processor (48000 before any input).
    virtual uint32_t getInputSampleRate() = 0;
    virtual bool isReady() = 0;
    virtual AudioInputBuffer* getAudioInputBuffer() = 0;
    // Latency of the output in microseconds, passed on with onPlaybackStarted. Returns 0.
    virtual Error setAudioLatency(int64_t microseconds) = 0;
    // The listener's head orientation; called once per video frame from the render thread.
    virtual void setHeadTransform(const Quaternion& orientation) = 0;
};

// The renderer, made from the default heap allocator with observer as its owner (not owned);
// null before the engine's memory system exists or when memory runs out.
AudioRenderer* createAudioRenderer(AudioRendererObserver* observer);
// Destroys a renderer made by createAudioRenderer; null is ignored.
void destroyAudioRenderer(AudioRenderer* renderer);

} // namespace KVR
