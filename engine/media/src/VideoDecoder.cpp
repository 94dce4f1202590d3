// The process-wide decoder pool: at most two decoders exist, active or retired, and retired ones
// live until their owner releases them. The maker is the platform decoder unless a test installs a
// fake.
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
// The owner of the decoders this thread makes (a provider's thread: its provider).
thread_local const void* t_owner = nullptr;

struct Entry {
    VideoDecoder* decoder;
    const void* owner;
};

struct Pool {
    Mutex lock;
    FixedArray<Entry, kPoolPlaces> active;
    FixedArray<Entry, kPoolPlaces> retired;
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
        p.active.add(Entry { decoder, t_owner });
    return decoder;
}

void VideoDecoder::deleteDecoder(VideoDecoder* decoder)
{
    if (!decoder)
        return;
    Pool& p = pool();
    MutexLock lock(p.lock, true);
    for (size_t i = 0; i < p.active.getSize(); ++i) {
        if (p.active[i].decoder == decoder) {
            p.retired.add(p.active[i]);
            p.active.removeAt(i);
            return;
        }
    }
    // Not one of the pool's: nobody else would end it.
    lock.Unlock();
    destroy(decoder);
}

void VideoDecoder::reserveDecoders() { }

namespace {

// Takes the entries that release selects out of list.
template <typename Select>
void take(FixedArray<Entry, kPoolPlaces>& list, Select release, VideoDecoder** out, size_t& count)
{
    for (size_t i = 0; i < list.getSize();) {
        if (release(list[i])) {
            out[count++] = list[i].decoder;
            list.removeAt(i);
        } else {
            ++i;
        }
    }
}

template <typename Select> void releaseWhere(Select release)
{
    Pool& p = pool();
    VideoDecoder* decoders[2 * kPoolPlaces] = {};
    size_t count = 0;
    {
        MutexLock lock(p.lock, true);
        take(p.active, release, decoders, count);
        take(p.retired, release, decoders, count);
    }
    for (size_t i = 0; i < count; ++i)
        destroy(decoders[i]);
}

} // namespace

void VideoDecoder::releaseDecoders()
{
    releaseWhere([](const Entry&) { return true; });
}

void VideoDecoder::releaseDecoders(const void* owner)
{
    releaseWhere([owner](const Entry& entry) { return entry.owner == owner; });
}

void VideoDecoder::setThreadOwner(const void* owner)
{
    t_owner = owner;
}

VideoDecoder::Maker VideoDecoder::setMaker(Maker maker)
{
    return s_maker.exchange(maker);
}

} // namespace KVR
