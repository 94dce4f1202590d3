// Brings the post-processor's input to the rate the spatial processor runs at: blocks at the
// stream's rate go in, frames of the processor's size at its rate come out. It keeps count of the
// input it holds, so that the samples reported consumed still add up to the stream's. Used only on
// the "AudioRenderer" thread.
#pragma once

#include <kvr/DataBuffer.h>
#include <kvr/MemoryAllocator.h>

#include <cstddef>
#include <cstdint>

namespace audioresample {
struct Converter;
}

namespace KVR {

class RateConversion {
public:
    // The rates converted: the lowest AAC rate up to the sample buffer's highest.
    static constexpr int MinRate = 7350;
    static constexpr int MaxRate = 192000;

    explicit RateConversion(MemoryAllocator* allocator);
    ~RateConversion();
    RateConversion(const RateConversion&) = delete;
    RateConversion& operator=(const RateConversion&) = delete;

    // Converts channels from inputRate to outputRate in frames of frameSize; false, with nothing
    // made, for rates outside MinRate ... MaxRate or channels the converter does not take.
    bool init(int channels, int inputRate, int outputRate, int frameSize);

    // Converts frames frames of interleaved input onto what waits.
    void write(const int16_t* in, size_t frames);
    // The end of the input: what the converter still holds joins what waits, and a new stream
    // may follow.
    void drain();
    // The next whole frame that waits; with last, also what is left of one. Null when none; valid
    // until the next call. samples: its interleaved samples.
    const int16_t* nextFrame(bool last, size_t& samples);
    // Drops what waits and what the converter holds.
    void reset();

    // Consumption is counted in units of which an input sample is unitsPerInputSample and a sample
    // at the output rate unitsPerOutputSample (the rates' ratio in lowest terms).
    uint64_t unitsPerInputSample() const { return m_unitsPerInput; }
    uint64_t unitsPerOutputSample() const { return m_unitsPerOutput; }
    // The input taken in and not yet given out as frames, in those units.
    uint64_t heldUnits() const;

private:
    MemoryAllocator* m_allocator;
    audioresample::Converter* m_converter = nullptr;
    DataBuffer<int16_t>* m_waiting = nullptr;
    size_t m_channels = 0;
    size_t m_frameSize = 0;
    size_t m_capacityFrames = 0;
    size_t m_readFrame = 0; // first waiting frame not given out
    size_t m_filledFrames = 0; // frames converted into m_waiting
    uint64_t m_unitsPerInput = 1;
    uint64_t m_unitsPerOutput = 1;
    uint64_t m_inputFrames = 0; // since the last reset or drain
    uint64_t m_outputFrames = 0; // given out since then
};

} // namespace KVR
