// The hardware-style H.264 decoder of a video stream. The provider thread hands it samples, which
// go to a decompression session of the platform layer; the session's thread copies each picture
// into a mapped pixel-unpack buffer and files it in a frame cache ordered by presentation time;
// the render thread uploads the frame due at the clock time into two rectangle textures.
//
// Locks, always taken in this order: upload, submitted list, frame cache, free list. Every
// sample the session accepted ends as a picture or a dropped report, which frees its buffer.
#pragma once

#include "DecoderTextures.h"
#include "PictureList.h"
#include "VideoDecoder.h"

#include <kvr/FixedString.h>
#include <kvr/Mutex.h>

#include <atomic>
#include <cstdint>

namespace videodecode {
struct Picture;
struct Session;
} // namespace videodecode

namespace KVR {

class VideoDecoderVideoToolbox2 final : public VideoDecoder {
public:
    static constexpr uint32_t BufferCount = DecoderTextures::BufferCount;
    // The frame cache holding this many frames ends buffering.
    static constexpr uint32_t BufferingFrames = 30;
    // Buffers made at the first render step, as many samples as a decoder on 8 threads takes
    // before its first picture; then at each step before the first picture shows, and at each
    // step after it.
    static constexpr uint32_t FirstBuffers = 12;
    static constexpr uint32_t WaitingBuffers = 4;
    static constexpr uint32_t LaterBuffers = 8;
    // Buffering ends after this many samples even when no picture could be shown: a stretch the
    // decoder cannot decode (a start between key frames, a damaged start) longer than the longest
    // interval between key frames x264 makes by default (250 samples) then plays without a
    // picture until one comes.
    static constexpr uint32_t BufferingSamples = 300;

    // One decoder for an H.264 ("video/avc") format with its parameter sets and a picture size,
    // from the default heap; null when the format or the platform refuses.
    static VideoDecoder* createDecoder(MediaFormat* format);
    // The same on that many decoding threads (0: one per core the process may use).
    static VideoDecoder* createDecoder(MediaFormat* format, int32_t threads);

    ~VideoDecoderVideoToolbox2() override;

    void reset() override;
    bool addMediaPacket(VMFMediaPacket* packet) override;
    void setInputEOS() override;
    bool isOutputEOS() override;
    bool discardFrame(int64_t timeUs) override;
    void updateFrameCache(int64_t timeUs) override;
    bool isByteStreamHeadersMode() override;
    bool isBuffering() override;
    bool makeBuffers() override;
    bool uploadTextures(int64_t timeUs, int64_t& presentationTimeUs, uint64_t& durationUs) override;
    ImageSourceTexture getSourceTexture() override;
    bool selectFrameForRendering(int64_t timeUs) override;

private:
    VideoDecoderVideoToolbox2(MediaFormat* format, int32_t threads);
    bool createSession();
    static void onOutput(void* reference, const videodecode::Picture& picture);
    static uint8_t* onDestination(void* reference, int64_t presentationTimeUs);
    uint8_t* destinationFor(int64_t presentationTimeUs);
    void handlePicture(const videodecode::Picture& picture);
    void freePicture(PBOPicture picture);
    // Frame-cache lock held.
    bool selectLocked(int64_t timeUs);
    // Provider thread: the session converts no picture presented before timeUs from now on.
    void discardBefore(int64_t timeUs);

    // Set once the textures and a first buffer exist: no sample goes in before.
    std::atomic<bool> m_texturesReady { false };
    std::atomic<bool> m_allBuffersMade { false };
    std::atomic<bool> m_packetsSeen { false };
    FixedString<128> m_mimeType;
    std::atomic<bool> m_inputEnd { false };
    std::atomic<bool> m_outputEnd { false };
    uint32_t m_width;
    uint32_t m_height;

    Mutex m_submittedLock;
    Mutex m_frameCacheLock;
    Mutex m_freeLock;
    PictureList<BufferCount> m_submitted;
    PictureList<BufferCount> m_frameCache;
    PictureList<BufferCount> m_free;
    // Pictures given to the session and not yet filed in the frame cache or the free list.
    std::atomic<uint32_t> m_inFlight { 0 };
    // Samples taken since the decoder was made or reset.
    std::atomic<uint32_t> m_samplesTaken { 0 };
    // Provider thread: the session's bound for converting pictures, INT64_MIN for none.
    int64_t m_discardBeforeUs = INT64_MIN;
    // Session thread: processor time when the picture now converted into its buffer began.
    uint64_t m_convertStartUs = 0;

    Mutex m_uploadLock;
    PBOPicture m_selected;
    std::atomic<bool> m_hasUploaded { false };
    // Render thread: a picture has been shown since the decoder was made (a reset keeps it).
    bool m_shownOnce = false;
    // The frame in the textures; read by the provider thread under the frame-cache lock.
    int64_t m_lastUploadedPtsUs = 0;
    int64_t m_lastUploadedDurationUs = 33000;
    // The buffer the render thread is copying from (0: none); frame-cache lock.
    uint32_t m_uploadingBuffer = 0;
    std::atomic<bool> m_bufferingDone { false };

    DecoderTextures m_textures;
    // Every buffer ever made, for their deletion.
    PBOPicture m_allPictures[BufferCount];
    MediaFormat* m_format;
    int32_t m_threads;
    videodecode::Session* m_session = nullptr;
};

} // namespace KVR
