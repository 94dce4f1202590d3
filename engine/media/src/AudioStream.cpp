// Audio stream: the in-flight packet count.
#include "AudioStream.h"

namespace KVR {

AudioStream::AudioStream(MediaFormat* format)
    : MediaStream(format)
{
    m_isAudio = true;
}

void AudioStream::packetConsumed()
{
    uint32_t count = m_bufferedPackets.load(std::memory_order_relaxed);
    while (count > 0
        && !m_bufferedPackets.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) { }
}

} // namespace KVR
