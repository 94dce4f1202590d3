// Interleaved 16-bit PCM through the public spatial-processor API: one stream whose channels
// stand where the metadata (or the channel count) puts them, rendered binaurally or to a
// loudspeaker layout, turned by the listener's head. Mono and stereo to stereo without
// loudspeaker metadata bypass the processor. Used only on the "AudioRenderer" thread.
#pragma once

#include "StreamLayout.h"

#include <kvr/AudioInputBuffer.h>
#include <kvr/AudioOutput.h>
#include <kvr/MemoryAllocator.h>

#include <vexoaudioprocessor/spatial_processor.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

class InterleavedProcessor {
public:
    // metadata: the sample buffer's current snapshot (not owned; may be null). frameSize: frames
    // per process call (512).
    InterleavedProcessor(AudioMetadataMap* metadata, PlaybackMode mode, int16_t inputChannels, int frameSize);
    virtual ~InterleavedProcessor();
    InterleavedProcessor(const InterleavedProcessor&) = delete;
    InterleavedProcessor& operator=(const InterleavedProcessor&) = delete;

    // Chooses bypass or configures the processor; false when neither can take the stream.
    // decoder: how the AAC decoder lays out its channels (null for PCM or when unknown).
    bool init(int16_t outputChannels, int sampleRate, bool isPCM, const AacChannelLayout* decoder = nullptr);
    // Points the stream's input table at the channel buffers in config's order.
    void initInputBufferPtrs(ChannelConfig config);

    void SetYaw(double degrees);
    void SetPitch(double degrees);
    void SetRoll(double degrees);
    void SetGain(double gain);
    void SetMute(bool mute);
    // Replaces the map the processor was configured from; the processor is not reconfigured.
    void setMetadata(AudioMetadataMap* metadata);

    // Output samples for inputSamples interleaved input samples; 0 when nothing is produced.
    size_t outputBufferSize(size_t inputSamples) const;
    // Renders in (inputSamples interleaved samples, at most one frame) into out (room for
    // outputBufferSize of a whole frame) and returns the output sample count.
    size_t process(size_t inputSamples, const int16_t* in, float* out);
    // Starts the rendering over as init left it (for a jump in the input): nothing of the frames
    // before, in the filters or the automatic gain, reaches the frames after. Frames render as
    // silence while a processor cannot be had again.
    void reset();

    bool bypassed() const { return !m_processing; }
    const StreamLayout& layout() const { return m_layout; }

private:
    bool configureProcessor(int sampleRate);
    bool startStream();
    void stopStream();

    AudioMetadataMap* m_metadata;
    bool m_processing = false;
    StreamLayout m_layout;
    vexoaudioprocessor::ISpatialProcessor* m_processor = nullptr;
    vexoaudioprocessor::IStream* m_stream = nullptr;
    vexoaudioprocessor::StreamConfig m_streamConfig;
    vexoaudioprocessor::IChannelControl* m_outputControl = nullptr;
    vexoaudioprocessor::IAutomaticGainControl* m_gainControl = nullptr;
    vexoaudioprocessor::IListenerControl* m_listener = nullptr;
    int32_t m_inputChannels;
    int32_t m_outputChannels = 0;
    int32_t m_frameSize;
    float** m_channelBuffers = nullptr;
    const void* m_inputBuffers[StreamLayout::MaxChannels] = {};
    const void* m_outputBuffers[1] = {};
    PlaybackMode m_mode;
    MemoryAllocator* m_allocator;
    float m_gain = 1.0f;
};

} // namespace KVR
