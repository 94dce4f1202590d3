// Queue of spatial-audio packets (an AAC access unit with up to four SPAC metadata samples) in
// front of the "spac" decoder, which decodes and renders each packet binaurally; the rendered
// frames wait in an output ring until the output side pulls them. Packets are written on the
// producer's thread and decoded on the "AudioRenderer" thread; the head orientation and the gain
// come from the render and facade threads. Records and buffers are recycled through free rings.
#pragma once

#include "AudioDecoders.h"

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

class VMFMediaPacket;

class VexoAudioDecoder {
public:
    static constexpr size_t QueueSize = 1024;
    static constexpr size_t OutputRingSize = 16;
    static constexpr int MaxMetadataEntries = vexoaudiocodec::AudioDataContainer::MaxEntries;

    VexoAudioDecoder();
    virtual ~VexoAudioDecoder();
    VexoAudioDecoder(const VexoAudioDecoder&) = delete;
    VexoAudioDecoder& operator=(const VexoAudioDecoder&) = delete;

    // Sets the decoder up from the AudioSpecificConfig and the SPAC configuration payload and
    // reports the stream's channel count and rate. Output: 16-bit binaural on outputChannels.
    // 100 when no decoder can be made, 300 when the decoder refuses the stream.
    Error init(uint8_t* aacConfig, int aacConfigSize, uint8_t* spatialConfig, int spatialConfigSize,
        int16_t& channels, int32_t& sampleRate, PlaybackMode mode, int outputChannels, AudioOutputRange range,
        bool flag);
    // False when unchanged. A gain of exactly 0 silences what is pulled.
    bool setGain(double gain);
    // Queues a copy of the packet with the first four metadata packets of its queue (returned to
    // it as empty). 203 with 1024 packets queued, 100 when no storage can be had.
    Error write(VMFMediaPacket* packet);
    // Decodes the oldest packet into the output ring; samples receives the interleaved samples
    // queued. 202 when nothing is queued (samples 0), 200 without a decoder; 101 when the packet
    // failed: as a whole it becomes silence of the last good frame's length (nothing before a good
    // frame), in part the frame is queued with the refused blocks silent.
    Error decode(int& samples);
    void onHeadtransformUpdated(const Quaternion& orientation);
    // Copies up to count samples of the oldest rendered frame; false with got 0 when none waits.
    bool getNextProcessed(int16_t* out, size_t count, size_t& got);
    size_t processedCount();
    // Rendered samples not yet pulled.
    size_t getNrProcessedSamples();
    // Drops every queued packet and rendered frame and returns how many packets were dropped; the
    // next packet renders as a stream's first. On the decoding thread.
    int flush();
    // Any thread; the count is read without the queue lock.
    bool hasInput() const { return m_queued.load(std::memory_order_acquire) > 0; }

    double yaw();

private:
    struct Packet {
        vexoaudiocodec::AudioDataContainer unit; // points into the buffers below
        DataBuffer<uint8_t>* data = nullptr;
        DataBuffer<uint8_t>* entries[MaxMetadataEntries] = {};
        int32_t sampleNumber = 0;
    };
    using Output = DataBuffer<int16_t>;

    Packet* newPacket(uint64_t capacity);
    void destroyPacket(Packet* packet);
    void recycle(Packet* packet);
    bool fill(Packet* packet, VMFMediaPacket* source);
    void queueOutput(const int16_t* samples, size_t count);

    vexoaudiodecoder::VexoAudioDecoder* m_decoder = nullptr; // "spac"
    vexoaudiodecoder::AudioDecoder* m_codec = nullptr; // "aac"
    Mutex m_decoderLock; // the gain, the angles and the orientation hand-over
    double m_gain = 1.0;
    double m_yaw = 0.0;
    double m_pitch = 0.0;
    double m_roll = 0.0;
    AudioOutputRange m_range = AudioOutputRange::Unset;
    Mutex m_queueLock; // both packet rings, both output rings, the read offset
    FixedRing<Packet*, QueueSize> m_freePackets;
    FixedRing<Packet*, QueueSize> m_queuedPackets;
    uint64_t m_readOffset = 0;
    FixedRing<Output*, OutputRingSize> m_freeOutputs;
    FixedRing<Output*, OutputRingSize> m_readyOutputs;
    uint64_t m_readySamples = 0; // rendered samples in the ready ring, pulled ones excluded
    int m_lastSamples = 0; // samples of the last good frame
    MemoryAllocator* m_allocator;
    std::atomic<size_t> m_queued { 0 };
};

} // namespace KVR
