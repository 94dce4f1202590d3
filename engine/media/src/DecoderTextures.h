// The OpenGL side of a video decoder: its pixel-unpack buffers and two sets of luma and chroma
// rectangle textures the renderers sample, filled in turn. Made, uploaded and deleted on the render thread with its context
// current; a decoder destroyed elsewhere leaves its objects here, keyed by the render context they
// were made for (by the thread when none is set), and that context's next frame deletes them,
// whichever thread draws it.
#pragma once

#include <kvr/ImageSourceTexture.h>

#include "PictureList.h"

#include <cstdint>
#include <thread>

namespace KVR {

class DecoderTextures {
public:
    static constexpr uint32_t BufferCount = 32;
    // A picture goes into the set the last frames did not draw from: a driver that must finish
    // every draw reading a texture before writing it (a software rasteriser does) need not wait.
    static constexpr uint32_t SetCount = 2;

    // Whose OpenGL objects: the render context they were made for, or without one the thread.
    struct Owner {
        const void* context = nullptr;
        std::thread::id thread;
        bool operator==(const Owner& other) const
        {
            return context ? context == other.context : !other.context && thread == other.thread;
        }
    };

    // width, height: pixels of the frame (at most 65535 each).
    DecoderTextures(uint32_t width, uint32_t height);
    ~DecoderTextures();

    DecoderTextures(const DecoderTextures&) = delete;
    DecoderTextures& operator=(const DecoderTextures&) = delete;

    bool created() const { return m_created; }
    // Bytes of one picture: the luma plane, then the interleaved chroma plane.
    uint64_t bufferSize() const { return m_bufferSize; }
    // Render thread: makes the first count of the BufferCount mapped buffers (written to
    // pictures, flag set) and the textures. Nothing when they exist; false without OpenGL entry
    // points.
    bool create(PBOPicture (&pictures)[BufferCount], uint32_t count = BufferCount);
    // Render thread, once created: makes up to count more buffers into pictures; how many.
    // A driver clears every new buffer, so a decoder starts with a few and spreads the rest over
    // its render steps instead of holding its first picture back for all of them.
    uint32_t addBuffers(PBOPicture (&pictures)[BufferCount], uint32_t count);
    uint32_t buffersMade() const { return m_buffersMade; }
    // Render thread: moves the picture's bytes into the other set of textures (the first set for
    // the first picture; the second is made at the second), which becomes the one sampled, and
    // gives its buffer new storage, mapped again into picture.mapped (null when the driver
    // refuses).
    void upload(PBOPicture& picture);
    // The record renderers sample, that of the set holding the last picture: NV12, luma in plane
    // 1, chroma in plane 2, (s, t) to (s, 1 - t).
    const ImageSourceTexture& sourceTexture() const { return m_records[m_set]; }
    // Deletes the buffers of pictures and the textures now when called with their render
    // context (or thread) current, else leaves them for its next deleteOrphans. Any thread; once.
    void release(const PBOPicture* pictures, uint32_t count);

    // Render thread: deletes what decoders destroyed elsewhere left for the current render context
    // (for this thread when none is set).
    static void deleteOrphans();
    // Deletes what was left for context, with that context current (its owner ends).
    static void deleteOrphans(const void* context);
    // The render context the calling thread draws for from now on (null: none, objects belong to
    // the thread); returns the previous one. A facade sets itself for the length of its frame.
    static const void* setCurrentContext(const void* context);

private:
    // Render thread: the textures of one set and their record.
    void createSet(uint32_t set);

    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_chromaWidth;
    uint32_t m_chromaHeight;
    uint64_t m_bufferSize;
    bool m_created = false;
    uint32_t m_buffersMade = 0;
    bool m_uploaded = false;
    uint32_t m_textures[SetCount][2] = {}; // luma, chroma of each set
    ImageSourceTexture m_records[SetCount];
    uint32_t m_set = 0;
    Owner m_owner;
};

} // namespace KVR
