// Post-processing of sample-buffer blocks and the processed-block queue.
#include "AudioPostProcessor.h"

#include <kvr/MemorySystem.h>
#include <kvr/MutexLock.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace KVR {

// Converts the orientation quaternion to yaw, pitch and roll in degrees; the math is done in float
// and then widened to double.
void headAngles(const Quaternion& q, double& yaw, double& pitch, double& roll)
{
    // Degrees per radian, that is 180 / π in float precision.
    const float degrees = 57.2957763671875f;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Clamped to [-1, 1] so that rounding cannot push asin out of its domain and produce NaN.
    const float s = std::min(1.0f, std::max(-1.0f, -2.0f * (y * z - x * w)));
    yaw = double(std::atan2(2.0f * (w * y + x * z), w * w - x * x - y * y + z * z) * degrees);
    pitch = double(std::asin(s) * degrees);
    roll = double(std::atan2(2.0f * (w * z + x * y), w * w - x * x + y * y - z * z) * degrees);
}

AudioPostProcessor::AudioPostProcessor()
    : m_allocator(MemorySystem::DefaultHeapAllocator())
{
}

AudioPostProcessor::~AudioPostProcessor()
{
    // Objects placed with placement new into allocator memory: each is destroyed explicitly first,
    // then its memory is freed.
    if (m_processor) {
        m_processor->~InterleavedProcessor();
        m_allocator->Free(m_processor);
    }
    DataBuffer<int16_t>::Destroy(m_inputBlock);
    if (m_conversion) {
        m_conversion->~RateConversion();
        m_allocator->Free(m_conversion);
    }
    // Blocks waiting in either ring belong to this object, so both rings are emptied.
    while (m_freeBlocks.Count())
        Block::Destroy(m_freeBlocks.Pop());
    while (m_processedBlocks.Count())
        Block::Destroy(m_processedBlocks.Pop());
}

Error AudioPostProcessor::init(AudioMetadataMap* metadata, bool isPCM, PlaybackMode mode, int inputChannels,
    int outputChannels, int sampleRate, AudioOutputRange range, const AacChannelLayout* decoder)
{
    // A second init on an existing processor is refused; the input channel count must fit the
    // int16 that the processor takes.
    if (m_processor || inputChannels <= 0 || inputChannels > INT16_MAX || outputChannels <= 0)
        return NOT_INITIALIZED;
    void* raw = m_allocator->Allocate(sizeof(InterleavedProcessor), alignof(InterleavedProcessor));
    if (!raw)
        return NOT_INITIALIZED;
    m_processor = new (raw) InterleavedProcessor(metadata, mode, int16_t(inputChannels), FrameSize);
    // One frame of interleaved input: FrameSize × inputChannels samples.
    m_inputBlock = DataBuffer<int16_t>::Create(m_allocator, uint64_t(FrameSize) * uint64_t(inputChannels));
    // A processor runs at ProcessingRate; bypassed sound keeps its own rate.
    if (!m_inputBlock || !m_processor->init(int16_t(outputChannels), ProcessingRate, isPCM, decoder)
        || !startConversion(inputChannels, sampleRate)) {
        // On failure everything is undone and m_processor is left null, so init can be tried
        // again; startConversion clears its own conversion on failure.
        m_processor->~InterleavedProcessor();
        m_allocator->Free(m_processor);
        m_processor = nullptr;
        DataBuffer<int16_t>::Destroy(m_inputBlock);
        m_inputBlock = nullptr;
        return NOT_INITIALIZED;
    }
    m_range = range;
    // Used by convert2InputSampleCount: 2 input and 4 output channels give 0.5.
    m_sampleRatio = float(inputChannels) / float(outputChannels);
    m_inputChannels = inputChannels;
    return OK;
}

// Sound the processor renders at a rate other than its own is converted to it; false when it
// cannot be.
bool AudioPostProcessor::startConversion(int inputChannels, int sampleRate)
{
    // No conversion is needed when the processor is bypassed (the sound keeps its rate) or the
    // input is already at ProcessingRate; m_conversion stays null, and process renders the input
    // directly.
    if (m_processor->bypassed() || sampleRate == ProcessingRate) {
        m_outputRate = m_processor->bypassed() ? sampleRate : ProcessingRate;
        return true;
    }
    void* raw = m_allocator->Allocate(sizeof(RateConversion), alignof(RateConversion));
    if (!raw)
        return false;
    m_conversion = new (raw) RateConversion(m_allocator);
    if (!m_conversion->init(inputChannels, sampleRate, ProcessingRate, FrameSize)) {
        m_conversion->~RateConversion();
        m_allocator->Free(m_conversion);
        m_conversion = nullptr;
        return false;
    }
    m_outputRate = ProcessingRate;
    return true;
}

bool AudioPostProcessor::setGain(double gain)
{
    MutexLock lock(m_settingsLock, true);
    // Reports whether the value changed; setting the same gain again gives false.
    if (gain == m_gain)
        return false;
    m_gain = gain;
    return true;
}

bool AudioPostProcessor::setMute(bool mute)
{
    MutexLock lock(m_settingsLock, true);
    if (mute == m_mute)
        return false;
    m_mute = mute;
    return true;
}

void AudioPostProcessor::setMetadata(AudioMetadataMap* metadata)
{
    if (m_processor)
        m_processor->setMetadata(metadata);
}

void AudioPostProcessor::onHeadtransformUpdated(const Quaternion& orientation)
{
    double yaw = 0, pitch = 0, roll = 0;
    // The angles are worked out before the lock is taken; only the stores are guarded.
    headAngles(orientation, yaw, pitch, roll);
    MutexLock lock(m_settingsLock, true);
    m_yaw = yaw;
    m_pitch = pitch;
    m_roll = roll;
}

double AudioPostProcessor::yaw()
{
    MutexLock lock(m_settingsLock, true);
    return m_yaw;
}

double AudioPostProcessor::pitch()
{
    MutexLock lock(m_settingsLock, true);
    return m_pitch;
}

double AudioPostProcessor::roll()
{
    MutexLock lock(m_settingsLock, true);
    return m_roll;
}

int16_t* AudioPostProcessor::getInputBuffer(size_t& samples)
{
    if (!m_inputBlock) {
        samples = 0;
        return nullptr;
    }
    // The caller fills up to this many samples, then passes the count it wrote to process.
    samples = static_cast<size_t>(m_inputBlock->capacity());
    return m_inputBlock->data();
}

Error AudioPostProcessor::process(size_t samples)
{
    if (!m_processor || !m_inputBlock)
        return OK;
    // A count larger than the input block is cut to its capacity.
    samples = std::min<size_t>(samples, m_inputBlock->capacity());
    if (!m_conversion) {
        render(m_inputBlock->data(), samples);
        return OK;
    }
    // The conversion counts per-channel frames: 2048 interleaved samples of 2 channels are written
    // as 1024.
    m_conversion->write(m_inputBlock->data(), samples / size_t(m_inputChannels));
    size_t frameSamples = 0;
    // With false, only whole frames come out; the remainder stays held until more input arrives or
    // finishInput runs.
    while (const int16_t* frame = m_conversion->nextFrame(false, frameSamples))
        render(frame, frameSamples);
    return OK;
}

bool AudioPostProcessor::finishInput()
{
    if (!m_conversion)
        return false;
    // Draining lets a final partial frame out; the result says whether any frame was rendered, and
    // it is false whenever there is no conversion.
    m_conversion->drain();
    bool made = false;
    size_t frameSamples = 0;
    while (const int16_t* frame = m_conversion->nextFrame(true, frameSamples)) {
        render(frame, frameSamples);
        made = true;
    }
    return made;
}

uint64_t AudioPostProcessor::heldInputUnits() const
{
    return m_conversion ? m_conversion->heldUnits() : 0;
}

uint64_t AudioPostProcessor::unitsPerInputSample() const
{
    return m_conversion ? m_conversion->unitsPerInputSample() : 1;
}

uint64_t AudioPostProcessor::unitsPerProcessedSample() const
{
    return m_conversion ? m_conversion->unitsPerOutputSample() : 1;
}

// One frame of in (at most a whole one) through the processor into a new processed block.
void AudioPostProcessor::render(const int16_t* in, size_t samples)
{
    // The settings are copied under their lock so that one frame uses a consistent set without
    // holding that lock while processing.
    double gain, yaw, pitch, roll;
    bool mute;
    {
        MutexLock lock(m_settingsLock, true);
        gain = m_gain;
        mute = m_mute;
        yaw = m_yaw;
        pitch = m_pitch;
        roll = m_roll;
    }
    m_processor->SetGain(gain);
    m_processor->SetMute(mute);
    m_processor->SetYaw(yaw);
    m_processor->SetPitch(pitch);
    m_processor->SetRoll(roll);

    Block* block = nullptr;
    {
        MutexLock lock(m_queueLock, true);
        // A block from the free ring is reused when there is one; the queue lock is held only for
        // the pop.
        block = m_freeBlocks.Count() ? m_freeBlocks.Pop() : nullptr;
    }
    // Room is sized for a full input block, so a reused block fits any frame.
    const uint64_t room = m_processor->outputBufferSize(m_inputBlock->capacity());
    // A new block is made when none was free; if a reused block cannot grow it is destroyed, and
    // with no block the frame is dropped.
    if (!block)
        block = Block::Create(m_allocator, room);
    else if (!block->reserve(room))
        block = (Block::Destroy(block), nullptr);
    if (!block)
        return;
    // Processing runs outside the queue lock; the block's size becomes the count the processor
    // wrote.
    block->setSize(m_processor->process(samples, in, block->data()));
    MutexLock lock(m_queueLock, true);
    // A full queue keeps the block for later use instead.
    if (!m_processedBlocks.Push(block) && !m_freeBlocks.Push(block))
        Block::Destroy(block);
}

template <typename Sample, typename Convert>
bool AudioPostProcessor::pull(Sample* out, size_t count, size_t& got, Convert convert)
{
    // Reads from the oldest block at m_readOffset; a partly read block stays at the head, with its
    // size reduced to what remains.
    MutexLock lock(m_queueLock, true);
    if (m_processedBlocks.Count() == 0) {
        got = 0;
        return false;
    }
    Block* block = m_processedBlocks.Peek();
    // For example, a block of 4096 read with count 1000 gives got 1000, then offset 1000 and size
    // 3096.
    got = std::min<size_t>(count, block->size());
    const float* source = block->data() + m_readOffset;
    for (size_t i = 0; i < got; ++i)
        out[i] = convert(source[i]);
    // A fully read block goes back to the free ring, or is destroyed when that ring is full.
    if (got == block->size()) {
        m_processedBlocks.Pop();
        block->setSize(0);
        if (!m_freeBlocks.Push(block))
            Block::Destroy(block);
        m_readOffset = 0;
    } else {
        m_readOffset += got;
        block->setSize(block->size() - got);
    }
    return true;
}

bool AudioPostProcessor::getNextProcessed(int16_t* out, size_t count, size_t& got)
{
    return pull(out, count, got, [](float sample) {
        // 0.5 becomes 16384; 1.0 becomes 32768, which is clamped to 32767.
        const float scaled = std::trunc(sample * 32768.0f);
        return int16_t(std::min(32767.0f, std::max(-32768.0f, scaled)));
    });
}

bool AudioPostProcessor::getNextProcessed(float* out, size_t count, size_t& got)
{
    // Unit range clamps to [-1, 1]; otherwise samples are scaled to the int16 range but kept as
    // untruncated floats.
    if (m_range == AudioOutputRange::Unit)
        return pull(out, count, got, [](float sample) { return std::min(1.0f, std::max(-1.0f, sample)); });
    return pull(out, count, got,
        [](float sample) { return std::min(32767.0f, std::max(-32768.0f, sample * 32768.0f)); });
}

size_t AudioPostProcessor::convert2InputSampleCount(size_t outputSamples) const
{
    // The result is truncated: 1001 × 0.5 gives 500.
    return static_cast<size_t>(float(outputSamples) * m_sampleRatio);
}

size_t AudioPostProcessor::processedCount()
{
    MutexLock lock(m_queueLock, true);
    return m_processedBlocks.Count();
}

size_t AudioPostProcessor::getNrProcessedSamples()
{
    MutexLock lock(m_queueLock, true);
    const size_t blocks = m_processedBlocks.Count();
    if (blocks == 0)
        return 0;
    const Block* oldest = m_processedBlocks.Peek();
    // Counts the head's remaining samples plus a full head capacity for every block behind it.
    return (blocks - 1) * size_t(oldest->capacity()) + size_t(oldest->size());
}

void AudioPostProcessor::flush()
{
    // Resetting the conversion drops any partial input it holds.
    if (m_conversion)
        m_conversion->reset();
    // The blocks after a flush follow a jump: the processor's filters and gain would carry the
    // sound before it into them. On the "AudioRenderer" thread, as process.
    if (m_processor)
        m_processor->reset();
    MutexLock lock(m_queueLock, true);
    // Unread output is discarded; the emptied blocks go back to the free ring for reuse.
    while (m_processedBlocks.Count()) {
        Block* block = m_processedBlocks.Pop();
        block->setSize(0);
        if (!m_freeBlocks.Push(block))
            Block::Destroy(block);
    }
    // The next pull starts at the beginning of whatever block is next queued.
    m_readOffset = 0;
}

} // namespace KVR
