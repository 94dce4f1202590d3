#include "PicturePool.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <new>

namespace videodecode {

namespace {

constexpr size_t kAlign = 64; // above any line alignment libavcodec asks for
// libavcodec's optimised readers may read this far past a plane.
constexpr size_t kPadding = 16 + kAlign;

size_t alignUp(size_t value, size_t to)
{
    return (value + to - 1) / to * to;
}

bool isYuv420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

} // namespace

PicturePool::Layout PicturePool::layout(int w, int h)
{
    Layout out;
    const int chromaW = (w + 1) / 2;
    const int chromaH = (h + 1) / 2;
    out.linesize[0] = int(alignUp(size_t(w), kAlign));
    out.linesize[1] = out.linesize[2] = int(alignUp(size_t(chromaW), kAlign));
    const size_t heights[3] = { size_t(h), size_t(chromaH), size_t(chromaH) };
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        out.offset[i] = at;
        at = alignUp(at + size_t(out.linesize[i]) * heights[i] + kPadding, kAlign);
    }
    out.size = at;
    return out;
}

PicturePool* PicturePool::create(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // The size libavcodec asks for a picture of this size: whole macroblock pairs, two more lines
    // for its chroma motion compensation, and at least 32 pixels across.
    const int w = std::max(int(alignUp(size_t(width), 16)), 32);
    const int h = int(alignUp(size_t(height), 32)) + 2;
    return new (std::nothrow) PicturePool(layout(w, h).size);
}

PicturePool::PicturePool(size_t blockSize)
    : m_blockSize(blockSize)
{
}

PicturePool::~PicturePool()
{
    for (uint8_t* block : m_all)
        av_free(block);
}

void PicturePool::release()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        last = --m_refs == 0;
    }
    if (last)
        delete this;
}

size_t PicturePool::made() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_all.size();
}

uint8_t* PicturePool::addBlock(bool take)
{
    // Zeroed, as libavcodec's own pictures are: the zeroing is the touch.
    uint8_t* block = static_cast<uint8_t*>(av_mallocz(m_blockSize));
    if (!block)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The free list never holds more than every block, so a block given back never allocates.
    if (m_all.size() == m_all.capacity()) {
        const size_t capacity = std::max<size_t>(16, 2 * m_all.size());
        m_all.reserve(capacity);
        m_free.reserve(capacity);
    }
    m_all.push_back(block);
    if (take)
        ++m_refs;
    else
        m_free.push_back(block);
    return block;
}

uint8_t* PicturePool::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free.empty())
        return nullptr;
    uint8_t* block = m_free.back();
    m_free.pop_back();
    ++m_refs;
    return block;
}

void PicturePool::giveBack(void* opaque, uint8_t* data)
{
    auto* pool = static_cast<PicturePool*>(opaque);
    {
        std::lock_guard<std::mutex> lock(pool->m_mutex);
        pool->m_free.push_back(data);
    }
    pool->release();
}

int PicturePool::getBuffer(AVCodecContext* codec, AVFrame* frame, int flags)
{
    auto* pool = static_cast<PicturePool*>(codec->opaque);
    if (!pool || !isYuv420(frame->format) || frame->width <= 0 || frame->height <= 0)
        return avcodec_default_get_buffer2(codec, frame, flags);
    int w = frame->width;
    int h = frame->height;
    int lineAlign[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(codec, &w, &h, lineAlign);
    const Layout planes = layout(w, h);
    if (planes.size > pool->m_blockSize)
        return avcodec_default_get_buffer2(codec, frame, flags);
    // A block made here is taken at once: another thread may empty the free list meanwhile.
    uint8_t* block = pool->take();
    if (!block)
        block = pool->addBlock(true);
    if (!block)
        return AVERROR(ENOMEM);
    frame->buf[0] = av_buffer_create(block, pool->m_blockSize, &PicturePool::giveBack, pool, 0);
    if (!frame->buf[0]) {
        giveBack(pool, block);
        return AVERROR(ENOMEM);
    }
    for (int i = 0; i < 3; ++i) {
        frame->data[i] = block + planes.offset[i];
        frame->linesize[i] = planes.linesize[i];
    }
    frame->extended_data = frame->data;
    ++pool->m_served;
    return 0;
}

} // namespace videodecode
