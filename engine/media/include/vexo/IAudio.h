// The player facade's audio set-up: either the engine plays the sound itself (direct routing) or
// the application pulls samples and reports its clock through an AudioObserver.
#pragma once

#include <vexo/HMDTypes.h>
#include <vexo/PlayerTypes.h>

#include <cstddef>
#include <cstdint>

namespace VEXO {

// Implemented by an application that pulls samples itself. Called on the audio renderer's thread,
// onGetPlayedTimeUs on any thread.
class AudioObserver {
public:
    virtual ~AudioObserver() = default;
    virtual void onNewSamplesAvailable() = 0;
    // Microseconds the application's output has played.
    virtual int64_t onGetPlayedTimeUs() = 0;
    virtual void onFlush() = 0;
    virtual void onRendererReady(uint32_t inputSampleRate) = 0;
};

class IAudio {
public:
    virtual ~IAudio() = default;

    // The engine's own output (OpenAL), binaural stereo following the head. INVALID_STATE when audio
    // is initialised already (the first output stays); NOT_AVAILABLE when no output can be made.
    virtual Result initializeAudioWithDirectRouting() = 0;
    // Output pulled by the application: INVALID_ARGUMENT for a null observer (not owned),
    // INVALID_STATE when audio is initialised; NOT_AVAILABLE for a format the renderer refuses.
    virtual Result initializeAudio(
        AudioObserver* observer, int8_t channels, AudioPlaybackMode mode, AudioOutputRange range)
        = 0;
    // Back to no audio; the engine's output is released.
    virtual Result resetAudio() = 0;
    // NOT_CHANGED when the gain is already set; INVALID_STATE before audio is initialised.
    virtual Result setGain(float gain) = 0;
    // The application output's latency; INVALID_STATE unless audio is pulled by the application.
    virtual Result setAudioLatency(int64_t microseconds) = 0;
    // Pulls up to count interleaved samples; produced says how many. REFUSED with direct routing;
    // the float form answers NOT_READY and the 16-bit form REFUSED before audio is initialised.
    virtual AudioResult renderSamples(size_t count, float* out, size_t& produced) = 0;
    virtual AudioResult renderSamples(size_t count, int16_t* out, size_t& produced) = 0;
    // The application's output sounds its first samples (pulling applications only).
    virtual void firstSamplesConsumed() = 0;
    // The listener's head orientation for binaural rendering.
    virtual void setHeadTransform(const HMDHeadTransform& head) = 0;
};

} // namespace VEXO
