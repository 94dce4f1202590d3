// Rate conversion in front of the spatial processor, over the platform's converter.
#include "RateConversion.h"

#include <audioresample/AudioResample.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace KVR {

RateConversion::RateConversion(MemoryAllocator* allocator)
    : m_allocator(allocator)
{
}

RateConversion::~RateConversion()
{
    audioresample::destroyConverter(m_converter);
    DataBuffer<int16_t>::Destroy(m_waiting);
}

bool RateConversion::init(int channels, int inputRate, int outputRate, int frameSize)
{
    if (m_converter || inputRate < MinRate || inputRate > MaxRate || outputRate < MinRate
        || outputRate > MaxRate || frameSize <= 0)
        return false;
    if (audioresample::createConverter(channels, inputRate, outputRate, &m_converter) != audioresample::Ok)
        return false;
    // Room for a frame short of a whole one, what one more frame of input makes, and the filter's
    // history (the converter keeps anything beyond for the next call).
    const int most = audioresample::maxOutputFrames(m_converter, frameSize);
    m_capacityFrames = size_t(frameSize) + size_t(std::max(most, 0)) + 256;
    m_waiting = DataBuffer<int16_t>::Create(m_allocator, uint64_t(m_capacityFrames) * uint64_t(channels));
    if (most < 0 || !m_waiting) {
        audioresample::destroyConverter(m_converter);
        m_converter = nullptr;
        return false;
    }
    m_channels = size_t(channels);
    m_frameSize = size_t(frameSize);
    const uint64_t common = std::gcd(uint64_t(inputRate), uint64_t(outputRate));
    m_unitsPerInput = uint64_t(outputRate) / common;
    m_unitsPerOutput = uint64_t(inputRate) / common;
    return true;
}

void RateConversion::write(const int16_t* in, size_t frames)
{
    if (!m_converter)
        return;
    // What was given out makes room at the front.
    int16_t* waiting = m_waiting->data();
    if (m_readFrame) {
        std::memmove(waiting, waiting + m_readFrame * m_channels,
            (m_filledFrames - m_readFrame) * m_channels * sizeof(int16_t));
        m_filledFrames -= m_readFrame;
        m_readFrame = 0;
    }
    const int made = audioresample::convert(m_converter, in, int(frames),
        waiting + m_filledFrames * m_channels, int(m_capacityFrames - m_filledFrames));
    m_inputFrames += frames;
    if (made > 0)
        m_filledFrames += size_t(made);
}

void RateConversion::drain()
{
    if (!m_converter)
        return;
    // Nothing taken since the last drain or reset leaves the converter empty: the passes at the
    // end of input come here until the output has pulled the last block. The frames given out
    // since were the last drain's, their input no longer counted.
    if (m_inputFrames == 0) {
        m_outputFrames = 0;
        return;
    }
    write(nullptr, 0);
    const int made = audioresample::drain(
        m_converter, m_waiting->data() + m_filledFrames * m_channels, int(m_capacityFrames - m_filledFrames));
    if (made > 0)
        m_filledFrames += size_t(made);
    m_inputFrames = 0;
    m_outputFrames = 0;
}

const int16_t* RateConversion::nextFrame(bool last, size_t& samples)
{
    samples = 0;
    if (!m_converter)
        return nullptr;
    const size_t left = m_filledFrames - m_readFrame;
    const size_t frames = left >= m_frameSize ? m_frameSize : last ? left : 0;
    if (frames == 0)
        return nullptr;
    const int16_t* frame = m_waiting->data() + m_readFrame * m_channels;
    m_readFrame += frames;
    m_outputFrames += frames;
    samples = frames * m_channels;
    return frame;
}

void RateConversion::reset()
{
    if (!m_converter)
        return;
    audioresample::reset(m_converter);
    m_readFrame = 0;
    m_filledFrames = 0;
    m_inputFrames = 0;
    m_outputFrames = 0;
}

uint64_t RateConversion::heldUnits() const
{
    const uint64_t in = m_inputFrames * m_unitsPerInput;
    const uint64_t out = m_outputFrames * m_unitsPerOutput;
    return in > out ? (in - out) * m_channels : 0;
}

} // namespace KVR
