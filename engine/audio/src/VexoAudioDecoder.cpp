// Spatial-audio packet queue, its decoder and the rendered-frame ring.
#include "VexoAudioDecoder.h"

#include "AudioPostProcessor.h"

#include <kvr/LogDispatcher.h>
#include <kvr/Memory.h>
#include <kvr/MemorySystem.h>
#include <kvr/MutexLock.h>
#include <kvr/VMFMediaPacket.h>
#include <kvr/VMFMediaPacketQueue.h>

#include <algorithm>
#include <climits>
#include <new>

namespace KVR {

namespace {

const char* const kTag = "VexoAudioDecoder";

} // namespace

// One allocator serves the packet records, their payload and metadata buffers, and the rendered
// frames.
VexoAudioDecoder::VexoAudioDecoder()
    : m_allocator(MemorySystem::DefaultHeapAllocator())
{
}

VexoAudioDecoder::~VexoAudioDecoder()
{
    // The decoder was handed m_codec in init, so it is destroyed first; then every record in all
    // four rings is freed.
    if (m_decoder)
        m_decoder->destroy();
    if (m_codec)
        m_codec->destroy();
    while (m_queuedPackets.Count())
        destroyPacket(m_queuedPackets.Pop());
    while (m_freePackets.Count())
        destroyPacket(m_freePackets.Pop());
    while (m_readyOutputs.Count())
        Output::Destroy(m_readyOutputs.Pop());
    while (m_freeOutputs.Count())
        Output::Destroy(m_freeOutputs.Pop());
}

Error VexoAudioDecoder::init(uint8_t* aacConfig, int aacConfigSize, uint8_t* spatialConfig,
    int spatialConfigSize, int16_t& channels, int32_t& sampleRate, PlaybackMode, int outputChannels,
    AudioOutputRange range, bool)
{
    // Decoder and codec are created on the first call and reused by later ones; a null from either
    // create is reported as OUT_OF_MEMORY.
    if (!m_decoder)
        m_decoder = vexoaudiodecoder::VexoAudioDecoder::create("spac");
    if (!m_decoder)
        return OUT_OF_MEMORY;
    if (!m_codec)
        m_codec = kelaudiodecoder::KelAudioDecoder::create("aac");
    if (!m_codec)
        return OUT_OF_MEMORY;
    // The decoder renders binaural int16 for outputChannels outputs; the mode and the last flag
    // are not used.
    vexoaudiodecoder::VexoAudioDecoderConfig config;
    config.inputSampleFormat = vexoaudiocodec::SampleFormatUnset;
    config.outputChannelCount = int16_t(outputChannels);
    config.outputSampleFormat = vexoaudiocodec::SampleFormatInt16;
    config.outputKind = "binaural";
    config.codec = { aacConfig, aacConfigSize };
    config.spatialConfigCount = 1;
    config.spatialConfigs[0] = { spatialConfig, spatialConfigSize };
    vexoaudiodecoder::AudioFrameInfo info;
    // channels and sampleRate are written only when the decoder takes the configuration; a refusal
    // returns NOT_AVAILABLE and leaves them untouched.
    const int result = m_decoder->init(config, info, m_codec);
    if (result != 0) {
        LogDispatcher::logError(kTag, "spatial-audio stream refused (%d)", result);
        return NOT_AVAILABLE;
    }
    channels = info.channelCount;
    sampleRate = info.sampleRate;
    m_range = range;
    return OK;
}

bool VexoAudioDecoder::setGain(double gain)
{
    // m_decoderLock guards the gain as well as the orientation. True only when the value changes;
    // getNextProcessed tests only for exactly 0, so any other gain passes samples unchanged here.
    MutexLock lock(m_decoderLock, true);
    if (gain == m_gain)
        return false;
    m_gain = gain;
    return true;
}

VexoAudioDecoder::Packet* VexoAudioDecoder::newPacket(uint64_t capacity)
{
    // Records live in allocator memory built with placement new, so destroyPacket must run the
    // destructor before Free; the payload buffer starts at the source packet's capacity.
    void* raw = m_allocator->Allocate(sizeof(Packet), alignof(Packet));
    if (!raw)
        return nullptr;
    auto* packet = new (raw) Packet();
    packet->data = DataBuffer<uint8_t>::Create(m_allocator, capacity);
    if (!packet->data) {
        destroyPacket(packet);
        return nullptr;
    }
    return packet;
}

void VexoAudioDecoder::destroyPacket(Packet* packet)
{
    // Frees the payload and every metadata buffer the record ever made, including slots beyond the
    // last unit's entryCount.
    if (!packet)
        return;
    DataBuffer<uint8_t>::Destroy(packet->data);
    for (auto* entry : packet->entries)
        DataBuffer<uint8_t>::Destroy(entry);
    packet->~Packet();
    m_allocator->Free(packet);
}

// Back to the free ring, emptied; a full ring frees it.
void VexoAudioDecoder::recycle(Packet* packet)
{
    // Only sizes are cleared: the buffers stay attached, so a recycled record is refilled without
    // allocating unless a packet outgrows them.
    packet->unit.size = 0;
    packet->unit.entryCount = 0;
    for (auto& entry : packet->unit.entries)
        entry.size = 0;
    if (!m_freePackets.Push(packet))
        destroyPacket(packet);
}

bool VexoAudioDecoder::fill(Packet* packet, VMFMediaPacket* source)
{
    const uint64_t bytes = source->getDataSize();
    // unit.size is 32 bits, so a payload over 4 GiB is refused; reserve grows a reused record's
    // buffer only when needed.
    if (bytes > UINT32_MAX || !packet->data->reserve(bytes))
        return false;
    if (bytes)
        MemoryCopy(packet->data->data(), source->getData(), size_t(bytes));
    packet->data->setSize(bytes);
    packet->unit.data = packet->data->data();
    packet->unit.size = uint32_t(bytes);
    packet->sampleNumber = int32_t(source->getSampleId());
    packet->unit.entryCount = 0;
    VMFMediaPacketQueue* queue = source->getMetaPacketsQueue();
    // At most MaxMetadataEntries metadata packets are taken; any beyond stay in the source's
    // queue.
    while (queue && queue->hasFilledPackets() && packet->unit.entryCount < MaxMetadataEntries) {
        VMFMediaPacket* meta = queue->getNextFilledPacket();
        if (!meta)
            break;
        const int e = packet->unit.entryCount;
        const uint64_t size = meta->getDataSize();
        DataBuffer<uint8_t>*& storage = packet->entries[e];
        // Each entry slot keeps its buffer across reuse, sized to the larger of the metadata's
        // size and capacity.
        if (!storage)
            storage = DataBuffer<uint8_t>::Create(m_allocator, std::max(size, meta->getCapacity()));
        const bool stored
            = storage && size <= UINT32_MAX && storage->reserve(std::max(size, meta->getCapacity()));
        if (stored && size)
            MemoryCopy(storage->data(), meta->getData(), size_t(size));
        // The metadata packet goes back to its queue even when the copy failed, before the record
        // is given up.
        queue->returnEmptyPacket(meta);
        if (!stored)
            return false;
        storage->setSize(size);
        packet->unit.entries[e] = { storage->data(), uint32_t(size) };
        ++packet->unit.entryCount;
    }
    return true;
}

Error VexoAudioDecoder::write(VMFMediaPacket* packet)
{
    if (!packet)
        return INVALID_ARGUMENT;
    MutexLock lock(m_queueLock, true);
    // The full check, the record's reuse or creation and the copy all happen under the queue lock,
    // so decode never pops a half-filled record.
    if (m_queuedPackets.Count() >= QueueSize)
        return BUFFER_FULL;
    Packet* record = m_freePackets.Count() ? m_freePackets.Pop() : newPacket(packet->getCapacity());
    if (!record)
        return OUT_OF_MEMORY;
    if (!fill(record, packet)) {
        recycle(record);
        return OUT_OF_MEMORY;
    }
    m_queuedPackets.Push(record);
    // m_queued mirrors the count for readers that skip the lock.
    m_queued.store(m_queuedPackets.Count(), std::memory_order_release);
    return OK;
}

// Appends a rendered frame to the ready ring (the queue lock is held).
void VexoAudioDecoder::queueOutput(const int16_t* samples, size_t count)
{
    // Runs under the queue lock from decode. A reused output grows through reserve; when the ready
    // ring is full the frame is dropped and m_readySamples does not count it.
    Output* output = m_freeOutputs.Count() ? m_freeOutputs.Pop() : Output::Create(m_allocator, count);
    if (!output || !output->reserve(count)) {
        Output::Destroy(output);
        return;
    }
    if (samples)
        MemoryCopy(output->data(), samples, count * sizeof(int16_t));
    else
        MemoryZero(output->data(), count * sizeof(int16_t));
    output->setSize(count);
    if (!m_readyOutputs.Push(output)) {
        Output::Destroy(output);
        return;
    }
    m_readySamples += count;
}

// The queue lock is held only to pop and later to recycle and publish, so write and
// getNextProcessed go on while a packet decodes. An empty queue returns DECODE_FAILED with samples
// 0; without a decoder the popped packet is dropped with INVALID_STATE.
Error VexoAudioDecoder::decode(int& samples)
{
    samples = 0;
    Packet* packet = nullptr;
    {
        MutexLock lock(m_queueLock, true);
        if (m_queuedPackets.Count() == 0)
            return DECODE_FAILED;
        packet = m_queuedPackets.Pop();
        m_queued.store(m_queuedPackets.Count(), std::memory_order_release);
        if (!m_decoder) {
            recycle(packet);
            return INVALID_STATE;
        }
    }
    int result = 0;
    {
        // The angles are read and applied under the decoder lock, so all three come from one
        // onHeadtransformUpdated call; a failed setOrientation skips the decode and takes the
        // lost-packet path.
        MutexLock lock(m_decoderLock, true);
        result = m_decoder->setOrientation(m_yaw, m_pitch, m_roll);
    }
    vexoaudiodecoder::AudioFrameInfo info;
    if (result == 0)
        result = m_decoder->decode(packet->unit, info);
    const int32_t sampleNumber = packet->sampleNumber;
    MutexLock lock(m_queueLock, true);
    recycle(packet);
    // -3 with data is kept as a frame but still returns UNKNOWN_ERROR. Example: after a
    // 2048-sample frame, a failed packet queues 2048 zeros and sets samples to 2048; before any
    // good frame nothing is queued and samples stays 0.
    const bool frame = (result == 0 || result == -3) && info.data && info.sampleCount > 0;
    if (frame) {
        m_lastSamples = info.sampleCount;
        queueOutput(static_cast<const int16_t*>(info.data), size_t(info.sampleCount));
    } else if (m_lastSamples > 0) {
        // The clock keeps time through a lost packet: silence of the last frame's length.
        queueOutput(nullptr, size_t(m_lastSamples));
    }
    samples = frame ? info.sampleCount : m_lastSamples;
    if (result != 0) {
        LogDispatcher::logWarning(
            kTag, "packet %d not rendered%s (%d)", int(sampleNumber), frame ? " in full" : "", result);
        return UNKNOWN_ERROR;
    }
    return OK;
}

void VexoAudioDecoder::onHeadtransformUpdated(const Quaternion& orientation)
{
    double yaw = 0, pitch = 0, roll = 0;
    // The angles are worked out before taking the lock and take effect at the next decode.
    headAngles(orientation, yaw, pitch, roll);
    MutexLock lock(m_decoderLock, true);
    m_yaw = yaw;
    m_pitch = pitch;
    m_roll = roll;
}

double VexoAudioDecoder::yaw()
{
    MutexLock lock(m_decoderLock, true);
    return m_yaw;
}

bool VexoAudioDecoder::getNextProcessed(int16_t* out, size_t count, size_t& got)
{
    // The locks are taken queue first, then decoder; no path in this file takes them the other way
    // round.
    MutexLock lock(m_queueLock, true);
    got = 0;
    if (m_readyOutputs.Count() == 0)
        return false;
    Output* oldest = m_readyOutputs.Peek();
    // A frame is handed out across calls: with a 2048-sample frame and count 1024, the first call
    // leaves m_readOffset at 1024 and the second pops the frame. A muted call consumes samples
    // exactly as an unmuted one.
    const uint64_t remaining = oldest->size() - m_readOffset;
    got = size_t(std::min<uint64_t>(count, remaining));
    bool silent;
    {
        MutexLock gainLock(m_decoderLock, true);
        silent = m_gain == 0.0;
    }
    if (silent)
        MemoryZero(out, got * sizeof(int16_t));
    else
        MemoryCopy(out, oldest->data() + m_readOffset, got * sizeof(int16_t));
    m_readySamples -= got;
    if (got == remaining) {
        m_readyOutputs.Pop();
        oldest->setSize(0);
        if (!m_freeOutputs.Push(oldest))
            Output::Destroy(oldest);
        m_readOffset = 0;
    } else {
        m_readOffset += got;
    }
    return true;
}

size_t VexoAudioDecoder::processedCount()
{
    MutexLock lock(m_queueLock, true);
    // Counts frames, a partly read one included, not samples.
    return m_readyOutputs.Count();
}

size_t VexoAudioDecoder::getNrProcessedSamples()
{
    MutexLock lock(m_queueLock, true);
    // Samples still to hand out, including the unread rest of a partly read frame.
    return size_t(m_readySamples);
}

int VexoAudioDecoder::flush()
{
    // Returns only the queued packets dropped; ready frames go too but are not counted.
    // m_lastSamples is kept, so a later lost packet still fills with the old frame's length.
    int dropped = 0;
    {
        MutexLock lock(m_queueLock, true);
        while (m_queuedPackets.Count()) {
            recycle(m_queuedPackets.Pop());
            ++dropped;
        }
        m_queued.store(0, std::memory_order_release);
        while (m_readyOutputs.Count()) {
            Output* output = m_readyOutputs.Pop();
            output->setSize(0);
            if (!m_freeOutputs.Push(output))
                Output::Destroy(output);
        }
        m_readOffset = 0;
        m_readySamples = 0;
    }
    // The packets after a flush follow a jump: what the last ones left in the decoders (the AAC
    // overlap, the rendering's history and gain) would sound at their start. Like decode, flush
    // runs on the decoding thread, so the decoders are idle here; the reset rebuilds the renderer
    // and stays outside the queue lock, which the output side takes to pull.
    if (m_decoder)
        m_decoder->reset();
    return dropped;
}

} // namespace KVR
