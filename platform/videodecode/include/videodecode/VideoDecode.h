// Our H.264 decompression layer on Debian, in the shape of a hardware decoder session: opened from
// the stream's parameter sets, fed samples of NAL units behind 4-byte lengths, it decodes on a
// thread of its own (libavcodec) and hands each picture to the client's callback as bi-planar
// 4:2:0 (a luma plane and an interleaved Cb Cr plane) at the size the session was opened with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace videodecode {

enum Status : int32_t {
    Ok = 0,
    BadParameter = -1, // a null or out-of-range argument
    Unsupported = -2, // parameter sets refused, or not 8-bit 4:2:0
    OutOfMemory = -3,
    QueueFull = -4, // try the sample again later
    Invalidated = -5, // the session no longer decodes
};

// One output: a picture, or the report that the sample of that time gives none. The planes are
// the session's and valid only during the callback.
struct Picture {
    int64_t presentationTimeUs = 0;
    bool dropped = false; // no planes
    bool late = false; // dropped undecoded: its time had passed (skipPicturesBefore)
    int32_t width = 0; // the session's size
    int32_t height = 0;
    const uint8_t* luma = nullptr; // height rows of width bytes
    int32_t lumaStride = 0;
    const uint8_t* chroma = nullptr; // (height + 1) / 2 rows of (width + 1) / 2 Cb Cr pairs
    int32_t chromaStride = 0;
};

// Called on the session's thread, one output at a time.
using OutputCallback = void (*)(void* reference, const Picture& picture);
// Called on the session's thread just before the picture of that time is converted: memory of the
// client's to convert it into, height rows of width luma bytes followed by (height + 1) / 2 rows
// of (width + 1) / 2 Cb Cr pairs, or null for the session's own. Its planes then lie there.
using DestinationCallback = uint8_t* (*)(void* reference, int64_t presentationTimeUs);

struct SessionConfig {
    const uint8_t* sps = nullptr; // sequence parameter set, NAL unit without start code
    size_t spsSize = 0;
    const uint8_t* pps = nullptr; // picture parameter set, NAL unit without start code
    size_t ppsSize = 0;
    int32_t nalLengthSize = 4; // only 4 is accepted
    int32_t width = 0; // pictures are delivered at this size, scaled when decoded otherwise
    int32_t height = 0;
    int32_t threads = 0; // decoding threads; 0: one per core this process may use, at most 16
    uint32_t queueCapacity = 32; // samples accepted and not yet decoded
    OutputCallback callback = nullptr;
    DestinationCallback destination = nullptr; // optional
    void* reference = nullptr;
};

// The largest picture a session is opened for (an H.264 level 6.2 frame, 139264 macroblocks).
constexpr int64_t MaxPictureArea = 139264ll * 256;
constexpr int32_t MaxPictureSide = 8192;

struct Session;

// Opens a session; *session is null on failure. Every argument and parameter set is checked
// before anything starts.
Status createSession(const SessionConfig& config, Session** session);

// Queues one sample (its bytes are copied). Every accepted sample ends in exactly one callback:
// its picture, or a dropped report when it cannot be decoded or is flushed. Reordered pictures
// arrive in presentation order once later samples (or finishDelayedFrames) release them.
Status decodeFrame(Session* session, const uint8_t* data, size_t size, int64_t presentationTimeUs);

// End of input: once the queued samples are decoded, the pictures held back for reordering are
// delivered and the samples left without one are reported dropped. Does not wait. The session
// then takes new samples from a sync sample on.
Status finishDelayedFrames(Session* session);
// finishDelayedFrames, then waits until every accepted sample has had its callback.
Status waitForAsynchronousFrames(Session* session);
// Drops the queued samples and the decoder's held pictures, each reported dropped, and waits until
// every accepted sample has had its callback. Decoding starts again at the next sync sample.
Status flush(Session* session);

// Pictures presented before timeUs are no longer wanted (the client's clock has passed them):
// from now on, before decoding, the session leaves out every queued sample that is decoded ahead
// of an instantaneous refresh sample presented before that time, and any sample presented before
// it that no other picture refers to; each is reported dropped and late. A flush forgets the time.
Status skipPicturesBefore(Session* session, int64_t timeUs);

// Pictures presented before timeUs are not wanted at all (a seek lands at that time): from now on
// the session leaves out the samples presented before it that no other picture refers to, and
// decodes the others only as references, without converting them; each is reported dropped. A
// flush forgets the time.
Status discardPicturesBefore(Session* session, int64_t timeUs);

// Stops the thread; samples still queued get no callback. Any thread but the callback's.
void invalidate(Session* session);
// Invalidates when needed and frees the session; null is ignored.
void destroySession(Session* session);

// True when an SPS (NAL unit without start code) describes 8-bit 4:2:0 pictures.
bool isEightBit420(const uint8_t* sps, size_t size);

} // namespace videodecode
