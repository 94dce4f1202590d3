// The decoder pool's front. The platform decoder is installed as the maker once it exists; until
// then no video stream gets a decoder. Decoders are made from the default heap and destroyed when
// given back.
#include "VideoDecoder.h"

#include <kvr/MemorySystem.h>

#include <atomic>

namespace KVR {

namespace {
std::atomic<VideoDecoder::Maker> s_maker { nullptr };
}

VideoDecoder* VideoDecoder::createDecoder(MediaFormat* format)
{
    const Maker maker = s_maker.load();
    return maker && format ? maker(format) : nullptr;
}

void VideoDecoder::deleteDecoder(VideoDecoder* decoder)
{
    MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator();
    if (!decoder || !allocator)
        return;
    decoder->~VideoDecoder();
    allocator->Free(decoder);
}

void VideoDecoder::reserveDecoders() { }

void VideoDecoder::releaseDecoders() { }

VideoDecoder::Maker VideoDecoder::setMaker(Maker maker)
{
    return s_maker.exchange(maker);
}

} // namespace KVR
