// Decoded frames as the session delivers them: bi-planar 4:2:0 at the session's size, in the
// client's memory when it gives some. The common case (planar 4:2:0 already at that size) keeps
// libavcodec's luma plane and only interleaves the chroma, or copies the luma and interleaves the
// chroma straight into the client's memory in one pass; any other size or layout goes through
// libswscale.
#pragma once

#include <videodecode/VideoDecode.h>

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace videodecode {

class PictureConverter {
public:
    // width, height: the output size (already checked by the session).
    PictureConverter(int32_t width, int32_t height);
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // Points picture's planes at the destination (luma rows of the output width, then the chroma
    // rows), or without one at the frame's or this converter's bytes (valid until the next call or
    // the frame's release). False when the frame cannot be converted or memory runs out.
    bool convert(const AVFrame* frame, Picture& picture, uint8_t* destination = nullptr);

private:
    bool interleave(const AVFrame* frame, Picture& picture, uint8_t* destination);
    bool scale(const AVFrame* frame, Picture& picture, uint8_t* destination);

    int32_t m_width;
    int32_t m_height;
    int32_t m_chromaStride; // bytes of one interleaved chroma row
    std::vector<uint8_t> m_luma; // only when scaling
    std::vector<uint8_t> m_chroma;
    SwsContext* m_scaler = nullptr;
};

} // namespace videodecode
