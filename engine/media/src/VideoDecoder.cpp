// The process-wide decoder pool: at most two decoders exist, active or retired, and retired ones
// live until releaseDecoders. The maker is the platform decoder unless a test installs a fake.
#include "VideoDecoder.h"

#include "VideoDecoderVideoToolbox2.h"

#include <kvr/FixedArray.h>
#include <kvr/MemorySystem.h>
#include <kvr/Mutex.h>
#include <kvr/MutexLock.h>

#include <atomic>

namespace KVR {

namespace {

constexpr size_t kPoolPlaces = 2;

std::atomic<VideoDecoder::Maker> s_maker { &VideoDecoderVideoToolbox2::createDecoder };

struct Pool {
    Mutex lock;
    FixedArray<VideoDecoder*, kPoolPlaces> active;
    FixedArray<VideoDecoder*, kPoolPlaces> retired;
};

Pool& pool()
{
    static Pool s_pool;
    return s_pool;
}

void destroy(VideoDecoder* decoder)
{
    MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator();
    if (!decoder || !allocator)
        return;
    decoder->~VideoDecoder();
    allocator->Free(decoder);
}

} // namespace

VideoDecoder* VideoDecoder::createDecoder(MediaFormat* format)
{
    Pool& p = pool();
    MutexLock lock(p.lock, true);
    if (p.active.getSize() + p.retired.getSize() >= kPoolPlaces)
        return nullptr;
    const Maker maker = s_maker.load();
    VideoDecoder* decoder = maker && format ? maker(format) : nullptr;
    // A failed creation takes no place.
    if (decoder)
        p.active.add(decoder);
    return decoder;
}

void VideoDecoder::deleteDecoder(VideoDecoder* decoder)
{
    if (!decoder)
        return;
    Pool& p = pool();
    MutexLock lock(p.lock, true);
    for (size_t i = 0; i < p.active.getSize(); ++i) {
        if (p.active[i] == decoder) {
            p.active.removeAt(i);
            p.retired.add(decoder);
            return;
        }
    }
    // Not one of the pool's: nobody else would end it.
    lock.Unlock();
    destroy(decoder);
}

void VideoDecoder::reserveDecoders() { }

void VideoDecoder::releaseDecoders()
{
    Pool& p = pool();
    VideoDecoder* decoders[2 * kPoolPlaces] = {};
    size_t count = 0;
    {
        MutexLock lock(p.lock, true);
        for (VideoDecoder* decoder : p.active)
            decoders[count++] = decoder;
        for (VideoDecoder* decoder : p.retired)
            decoders[count++] = decoder;
        p.active.clear();
        p.retired.clear();
    }
    for (size_t i = 0; i < count; ++i)
        destroy(decoders[i]);
}

VideoDecoder::Maker VideoDecoder::setMaker(Maker maker)
{
    return s_maker.exchange(maker);
}

} // namespace KVR
