// Memory for the decoder's pictures, kept for the session's life and touched before decoding
// starts. Memory touched for the first time can cost more than decoding into it (a page fault
// each 4 KiB), and libavcodec's frame threads allocate their pictures one after another while
// they start: a hardware decoder's surfaces exist before its first sample; these are made so.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace videodecode {

class PicturePool {
public:
    // For pictures of width x height (the session's size; at most MaxPictureSide each). Null
    // without memory. The caller holds one reference.
    static PicturePool* create(int32_t width, int32_t height);
    // Gives the caller's reference up; the pool goes when no picture holds a block either.
    void release();

    // Makes and touches blocks until count exist or stop() says so, checked before each.
    template <typename Stop> void prefill(size_t count, Stop stop)
    {
        while (made() < count && !stop()) {
            if (!addBlock(false))
                return;
        }
    }

    // libavcodec's get_buffer2 with the pool as the codec's opaque: YUV 4:2:0 pictures that fit a
    // block come from the pool, others from libavcodec's own allocator. A size fits every time or
    // never, so a stream's pictures all have the same line sizes.
    static int getBuffer(AVCodecContext* codec, AVFrame* frame, int flags);

    size_t blockSize() const { return m_blockSize; }
    // Blocks made so far, touched or on demand.
    size_t made() const;
    // Pictures served from the pool.
    uint64_t served() const { return m_served; }

private:
    struct Layout {
        int linesize[3] = {};
        size_t offset[3] = {};
        size_t size = 0;
    };

    explicit PicturePool(size_t blockSize);
    ~PicturePool();
    // The planes of a w x h 4:2:0 picture in one block, each line and plane start 64-byte aligned
    // and each plane followed by libavcodec's overread padding.
    static Layout layout(int w, int h);
    // Makes and touches a block, for the free list or taken for a picture; null without memory.
    uint8_t* addBlock(bool take);
    uint8_t* take();
    static void giveBack(void* opaque, uint8_t* data);

    const size_t m_blockSize;
    mutable std::mutex m_mutex;
    std::vector<uint8_t*> m_free;
    std::vector<uint8_t*> m_all;
    // The owner's reference and one per block out in a picture.
    size_t m_refs = 1;
    std::atomic<uint64_t> m_served { 0 };
};

} // namespace videodecode
