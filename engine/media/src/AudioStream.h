// The stream of an audio track: the spatial-audio properties and the count of packets handed to the
// audio renderer and not yet played. The provider thread counts packets sent, the audio thread
// packets consumed, so the count is atomic.
#pragma once

#include "MediaStream.h"

#include <atomic>

namespace KVR {

class AudioStream : public MediaStream {
public:
    explicit AudioStream(MediaFormat* format);

    // The track is described by a spatial-audio metadata track.
    void setVexoAudioType(bool spatial) { m_spatialAudio = spatial; }
    bool isVexoAudioType() const { return m_spatialAudio; }
    // Metadata samples per audio sample; a negative count is taken as 0.
    void setMetaPerAudio(int32_t count) { m_metaPerAudio = count > 0 ? uint32_t(count) : 0; }
    uint32_t getMetaPerAudio() const { return m_metaPerAudio; }
    void packetSent() { m_bufferedPackets.fetch_add(1, std::memory_order_relaxed); }
    // Never below 0: a late report after a flush does not wrap the count.
    void packetConsumed();
    uint32_t getBufferedPacketCount() const { return m_bufferedPackets.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_bufferedPackets { 0 };
    bool m_spatialAudio = false;
    uint32_t m_metaPerAudio = 0;
};

} // namespace KVR
