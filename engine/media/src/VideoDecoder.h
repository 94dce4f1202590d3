// A video stream's decoder: the provider thread hands it demultiplexed packets, the render thread
// uploads the frame due at the clock time into textures the renderers sample. Decoders come from a
// process-wide pool through createDecoder and go back through deleteDecoder.
#pragma once

#include <kvr/ImageSourceTexture.h>
#include <kvr/MediaFormat.h>
#include <kvr/VMFMediaPacket.h>

#include <cstdint>

namespace KVR {

class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;

    // Provider thread.
    // Drops every buffered picture and the upload state.
    virtual void reset() = 0;
    // True when the packet was taken (the caller keeps it otherwise).
    virtual bool addMediaPacket(VMFMediaPacket* packet) = 0;
    // No more packets will come.
    virtual void setInputEOS() = 0;
    // Provider and render thread: the last frame has been shown.
    virtual bool isOutputEOS() = 0;
    // Drops pictures up to timeUs; true when a decoded frame after it remains.
    virtual bool discardFrame(int64_t timeUs) = 0;
    // Recycles frames that were shown.
    virtual void updateFrameCache(int64_t timeUs) = 0;
    // False: packets carry NAL units behind 4-byte lengths.
    virtual bool isByteStreamHeadersMode() = 0;
    virtual bool isBuffering() = 0;

    // Render thread, OpenGL context current.
    // Makes picture buffers still to come; on every render step, a frame due or not. False when
    // the first cannot be made.
    virtual bool makeBuffers() { return true; }
    // Uploads the frame due at timeUs when it is new; its time and duration come back.
    virtual bool uploadTextures(int64_t timeUs, int64_t& presentationTimeUs, uint64_t& durationUs) = 0;
    virtual ImageSourceTexture getSourceTexture() = 0;
    virtual bool selectFrameForRendering(int64_t timeUs) = 0;

    // A decoder for the format from the pool; null when the format cannot be decoded or two
    // decoders exist (active or retired). format: not owned; must outlive the decoder.
    static VideoDecoder* createDecoder(MediaFormat* format);
    // Retires a decoder of createDecoder: it keeps its place until releaseDecoders. Null is
    // ignored; a decoder the pool never made is destroyed.
    static void deleteDecoder(VideoDecoder* decoder);
    // Does nothing.
    static void reserveDecoders();
    // Destroys every decoder of the pool. Decoders that made textures on another thread leave
    // them for that thread's next upload.
    static void releaseDecoders();
    // Destroys the decoders made on threads whose owner is owner, active or retired, and no
    // others: a provider that ends takes only its own (another facade may be playing).
    static void releaseDecoders(const void* owner);
    // The owner of the decoders the calling thread makes from now on (null: none).
    static void setThreadOwner(const void* owner);

    // Makes one decoder from the default heap; null when it cannot.
    using Maker = VideoDecoder* (*)(MediaFormat* format);
    // Installs the maker createDecoder uses and returns the previous one; the platform decoder is
    // the default (tests without OpenGL use fakes).
    static Maker setMaker(Maker maker);
};

} // namespace KVR
