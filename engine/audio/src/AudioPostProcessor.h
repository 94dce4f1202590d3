// Turns 512-frame blocks of the sample buffer into output blocks through the interleaved
// processor and holds up to 16 processed blocks until the output side pulls them. Sound the
// processor renders reaches it at 48 kHz: at another rate it is converted first. Gain, mute and
// head orientation are set from any thread; process, finishInput and flush run on the
// "AudioRenderer" thread; pulls come from whichever thread drives the output.
#pragma once

#include "InterleavedProcessor.h"
#include "RateConversion.h"

#include <kvr/AudioInputBuffer.h>
#include <kvr/AudioOutput.h>
#include <kvr/DataBuffer.h>
#include <kvr/Error.h>
#include <kvr/FixedRing.h>
#include <kvr/MemoryAllocator.h>
#include <kvr/Mutex.h>
#include <kvr/Quaternion.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace KVR {

class AudioPostProcessor {
public:
    static constexpr int FrameSize = 512;
    static constexpr size_t RingSize = 16;
    // The rate the spatial processor runs at.
    static constexpr int ProcessingRate = 48000;

    AudioPostProcessor();
    virtual ~AudioPostProcessor();
    AudioPostProcessor(const AudioPostProcessor&) = delete;
    AudioPostProcessor& operator=(const AudioPostProcessor&) = delete;

    // Configures the processing for the stream of sampleRate Hz; 201 when no processing can take
    // it. decoder: how the AAC decoder lays out its channels (copied; null for PCM or when unknown).
    Error init(AudioMetadataMap* metadata, bool isPCM, PlaybackMode mode, int inputChannels,
        int outputChannels, int sampleRate, AudioOutputRange range, const AacChannelLayout* decoder = nullptr);
    // False when unchanged.
    bool setGain(double gain);
    bool setMute(bool mute);
    void setMetadata(AudioMetadataMap* metadata);
    void onHeadtransformUpdated(const Quaternion& orientation);

    // The input block to fill and its capacity in samples; null and 0 before init.
    int16_t* getInputBuffer(size_t& samples);
    // Processes the first samples of the input block into a new processed block (converted: into
    // as many whole blocks as they complete, maybe none). Returns 0.
    Error process(size_t samples);
    // The end of the input: what the rate conversion still holds becomes the last block, filled up
    // with silence. False when it held nothing (or there is no conversion).
    bool finishInput();
    // Hz of the processed blocks: ProcessingRate when the processor renders, else the stream's own.
    int outputSampleRate() const { return m_outputRate; }
    // The samples of the stream taken in and not yet in a processed block (held by the rate
    // conversion), in units of which a sample of the stream is unitsPerInputSample and a sample of
    // convert2InputSampleCount is unitsPerProcessedSample. Both units are 1 without conversion.
    uint64_t heldInputUnits() const;
    uint64_t unitsPerInputSample() const;
    uint64_t unitsPerProcessedSample() const;
    // Pulls up to count samples of the oldest processed block; false with got 0 when none waits.
    bool getNextProcessed(int16_t* out, size_t count, size_t& got);
    bool getNextProcessed(float* out, size_t count, size_t& got);
    size_t convert2InputSampleCount(size_t outputSamples) const;
    size_t processedCount();
    size_t getNrProcessedSamples();
    // Drops the processed blocks and what the conversion holds; the next block renders as the
    // first after init does.
    void flush();

    double yaw();
    double pitch();
    double roll();
    const InterleavedProcessor* interleavedProcessor() const { return m_processor; }

private:
    using Block = DataBuffer<float>;
    template <typename Sample, typename Convert>
    bool pull(Sample* out, size_t count, size_t& got, Convert convert);
    bool startConversion(int inputChannels, int sampleRate);
    void render(const int16_t* in, size_t samples);

    Mutex m_settingsLock;
    bool m_mute = false;
    double m_gain = 1.0;
    double m_yaw = 0.0;
    double m_pitch = 0.0;
    double m_roll = 0.0;
    InterleavedProcessor* m_processor = nullptr;
    AudioOutputRange m_range = AudioOutputRange::Unset;
    float m_sampleRatio = 1.0f;
    DataBuffer<int16_t>* m_inputBlock = nullptr;
    int m_inputChannels = 0;
    int m_outputRate = 0;
    RateConversion* m_conversion = nullptr; // null unless the processor renders another rate
    Mutex m_queueLock;
    FixedRing<Block*, RingSize> m_freeBlocks;
    FixedRing<Block*, RingSize> m_processedBlocks;
    uint64_t m_readOffset = 0;
    MemoryAllocator* m_allocator;
};

// Yaw, pitch and roll in degrees of a head orientation, in the renderer's convention.
void headAngles(const Quaternion& orientation, double& yaw, double& pitch, double& roll);

} // namespace KVR
