// Planar to bi-planar 4:2:0, honouring every plane's line size.
#include "PictureConvert.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <new>

namespace videodecode {

namespace {

bool isPlanar420(int format)
{
    // Both the limited-range and the full-range planar 4:2:0 formats share this layout.
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// One row of Cb and one of Cr into Cb Cr pairs; kept simple so the compiler vectorises it.
void interleaveRow(
    const uint8_t* __restrict cb, const uint8_t* __restrict cr, uint8_t* __restrict out, int32_t n)
{
    // n counts Cb/Cr pairs; out receives 2n bytes.
    for (int32_t x = 0; x < n; ++x) {
        out[2 * x] = cb[x];
        out[2 * x + 1] = cr[x];
    }
}

} // namespace

// Odd widths round up. Example: width 7 gives 4 pairs, so the stride is 8 bytes.
PictureConverter::PictureConverter(int32_t width, int32_t height)
    : m_width(width)
    , m_height(height)
    , m_chromaStride(2 * ((width + 1) / 2))
{
}

PictureConverter::~PictureConverter()
{
    sws_freeContext(m_scaler);
}

bool PictureConverter::convert(const AVFrame* frame, Picture& picture, uint8_t* destination)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return false;
    picture.width = m_width;
    picture.height = m_height;
    picture.chromaStride = m_chromaStride;
    // Negative line sizes (bottom-up planes) are sent to libswscale instead of being copied row by
    // row.
    const bool direct = isPlanar420(frame->format) && frame->width == m_width && frame->height == m_height
        && frame->linesize[0] > 0 && frame->linesize[1] > 0 && frame->linesize[2] > 0;
    // A destination holds both planes itself, so the internal buffers are sized only when there is
    // none.
    if (!destination) {
        try {
            const size_t chromaBytes = size_t(m_chromaStride) * size_t((m_height + 1) / 2);
            // Resizes only when the needed size changes, so repeated frames of one size do not
            // reallocate. The resize can throw bad_alloc, which is reported as false.
            if (m_chroma.size() != chromaBytes)
                m_chroma.resize(chromaBytes);
            if (!direct && m_luma.size() != size_t(m_width) * size_t(m_height))
                m_luma.resize(size_t(m_width) * size_t(m_height));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return direct ? interleave(frame, picture, destination) : scale(frame, picture, destination);
}

bool PictureConverter::interleave(const AVFrame* frame, Picture& picture, uint8_t* destination)
{
    // In the destination, chroma starts right after the width * height luma bytes.
    uint8_t* chroma = destination ? destination + ptrdiff_t(m_width) * m_height : m_chroma.data();
    // Example: 1920x1081 gives 541 chroma rows of 960 pairs.
    const int32_t rows = (m_height + 1) / 2;
    const int32_t pairs = (m_width + 1) / 2;
    for (int32_t y = 0; y < rows; ++y) {
        interleaveRow(frame->data[1] + ptrdiff_t(y) * frame->linesize[1],
            frame->data[2] + ptrdiff_t(y) * frame->linesize[2], chroma + ptrdiff_t(y) * m_chromaStride,
            pairs);
    }
    // Luma is copied row by row so that the frame's line padding is dropped and the destination
    // rows stay at m_width bytes.
    if (destination) {
        for (int32_t y = 0; y < m_height; ++y) {
            std::memcpy(destination + ptrdiff_t(y) * m_width,
                frame->data[0] + ptrdiff_t(y) * frame->linesize[0], size_t(m_width));
        }
        picture.luma = destination;
        picture.lumaStride = m_width;
    } else {
        // Without a destination the luma points into the frame, so it is valid only while the
        // frame is.
        picture.luma = frame->data[0];
        picture.lumaStride = frame->linesize[0];
    }
    picture.chroma = chroma;
    return true;
}

bool PictureConverter::scale(const AVFrame* frame, Picture& picture, uint8_t* destination)
{
    // The cached context is reused while the source size and format stay the same; otherwise it is
    // replaced.
    m_scaler = sws_getCachedContext(m_scaler, frame->width, frame->height, AVPixelFormat(frame->format),
        m_width, m_height, AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler)
        return false;
    uint8_t* luma = destination ? destination : m_luma.data();
    uint8_t* chroma = destination ? destination + ptrdiff_t(m_width) * m_height : m_chroma.data();
    uint8_t* planes[4] = { luma, chroma, nullptr, nullptr };
    // Tightly packed strides match the destination layout that convert() documents.
    const int strides[4] = { m_width, m_chromaStride, 0, 0 };
    // sws_scale returns the number of output rows written; anything other than m_height counts as
    // a failure.
    if (sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) != m_height)
        return false;
    picture.luma = luma;
    picture.lumaStride = m_width;
    picture.chroma = chroma;
    return true;
}

} // namespace videodecode
