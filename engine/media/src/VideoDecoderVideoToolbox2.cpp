// The decoder's three picture lists, its session callbacks and the frame choice of each render
// frame.
#include "VideoDecoderVideoToolbox2.h"

#include "PlaybackCounters.h"

#include <kvr/MemorySystem.h>
#include <kvr/MutexLock.h>
#include <kvr/StringFunctions.h>

#include <videodecode/VideoDecode.h>

#include <cstring>
#include <new>

namespace KVR {

namespace {

// The parameter set of that type among the records, without the start code before it.
bool parameterSet(const MediaFormat::ConfigRecords& records, VMF::DecoderSpecInfoType type,
    const uint8_t*& bytes, size_t& size)
{
    for (const VMF::DecoderSpecificInfo& record : records) {
        if (record.decSpecInfoType == type && record.decSpecInfoData.size > 4) {
            bytes = record.decSpecInfoData.elements + 4;
            size = size_t(record.decSpecInfoData.size - 4);
            return true;
        }
    }
    return false;
}

} // namespace

VideoDecoder* VideoDecoderVideoToolbox2::createDecoder(MediaFormat* format)
{
    return createDecoder(format, 0);
}

VideoDecoder* VideoDecoderVideoToolbox2::createDecoder(MediaFormat* format, int32_t threads)
{
    if (!format || StringCompare(format->getMimeType(), MIMETYPE_VIDEO_AVC) != 1)
        return nullptr;
    if (format->width() <= 0 || format->height() <= 0 || format->width() > 0xFFFF
        || format->height() > 0xFFFF)
        return nullptr;
    MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator();
    void* block = allocator ? allocator->Allocate(sizeof(VideoDecoderVideoToolbox2), 8) : nullptr;
    if (!block)
        return nullptr;
    auto* decoder = new (block) VideoDecoderVideoToolbox2(format, threads);
    if (!decoder->createSession()) {
        decoder->~VideoDecoderVideoToolbox2();
        allocator->Free(block);
        return nullptr;
    }
    return decoder;
}

VideoDecoderVideoToolbox2::VideoDecoderVideoToolbox2(MediaFormat* format, int32_t threads)
    : m_mimeType(format->getMimeType())
    , m_width(uint32_t(format->width()))
    , m_height(uint32_t(format->height()))
    , m_textures(m_width, m_height)
    , m_format(format)
    , m_threads(threads)
{
}

VideoDecoderVideoToolbox2::~VideoDecoderVideoToolbox2()
{
    reset();
    videodecode::destroySession(m_session);
    m_session = nullptr;
    m_textures.release(m_allPictures, BufferCount);
}

bool VideoDecoderVideoToolbox2::createSession()
{
    videodecode::SessionConfig config;
    const MediaFormat::ConfigRecords& records = m_format->getDecoderConfigInfoArray();
    if (!parameterSet(records, VMF::AVC_SPS, config.sps, config.spsSize)
        || !parameterSet(records, VMF::AVC_PPS, config.pps, config.ppsSize))
        return false;
    config.nalLengthSize = 4;
    config.width = int32_t(m_width);
    config.height = int32_t(m_height);
    config.threads = m_threads;
    config.queueCapacity = BufferCount;
    config.callback = &VideoDecoderVideoToolbox2::onOutput;
    config.destination = &VideoDecoderVideoToolbox2::onDestination;
    config.reference = this;
    return videodecode::createSession(config, &m_session) == videodecode::Ok;
}

void VideoDecoderVideoToolbox2::onOutput(void* reference, const videodecode::Picture& picture)
{
    static_cast<VideoDecoderVideoToolbox2*>(reference)->handlePicture(picture);
}

uint8_t* VideoDecoderVideoToolbox2::onDestination(void* reference, int64_t presentationTimeUs)
{
    return static_cast<VideoDecoderVideoToolbox2*>(reference)->destinationFor(presentationTimeUs);
}

// The session converts the picture straight into its mapped buffer: one pass over the bytes instead
// of a conversion and a copy. The buffer stays in the submitted list, which the render thread never
// uploads from, until the output hands it on.
uint8_t* VideoDecoderVideoToolbox2::destinationFor(int64_t presentationTimeUs)
{
    MutexLock lock(m_submittedLock, true);
    const size_t index = m_submitted.findTime(presentationTimeUs);
    if (index == m_submitted.npos || m_submitted[index].flag)
        return nullptr;
    m_convertStartUs = PlaybackCounters::threadCpuUs();
    return m_submitted[index].mapped;
}

void VideoDecoderVideoToolbox2::handlePicture(const videodecode::Picture& picture)
{
    PBOPicture taken;
    {
        MutexLock lock(m_submittedLock, true);
        const size_t index = m_submitted.findTime(picture.presentationTimeUs);
        if (index == m_submitted.npos)
            return;
        taken = m_submitted.take(index);
    }
    // Out of every list now: no other thread touches its buffer until it is filed again.
    const bool fits = uint32_t(picture.width) == m_width && uint32_t(picture.height) == m_height
        && picture.lumaStride >= picture.width && picture.chromaStride >= 2 * ((picture.width + 1) / 2);
    if (picture.dropped || taken.flag || !fits) {
        // Left undecoded because the clock had passed it: skipped as the selection skips.
        if (picture.late && !taken.flag)
            PlaybackCounters::frameSkipped();
        freePicture(taken);
        --m_inFlight;
        return;
    }
    if (taken.mapped && picture.luma == taken.mapped) {
        PlaybackCounters::pictureCopied(PlaybackCounters::threadCpuUs() - m_convertStartUs);
    } else if (taken.mapped) {
        const uint64_t startUs = PlaybackCounters::threadCpuUs();
        const size_t chromaRow = 2 * ((m_width + 1) / 2);
        uint8_t* out = taken.mapped;
        for (uint32_t y = 0; y < m_height; ++y, out += m_width)
            std::memcpy(out, picture.luma + ptrdiff_t(y) * picture.lumaStride, m_width);
        for (uint32_t y = 0; y < (m_height + 1) / 2; ++y, out += chromaRow)
            std::memcpy(out, picture.chroma + ptrdiff_t(y) * picture.chromaStride, chromaRow);
        PlaybackCounters::pictureCopied(PlaybackCounters::threadCpuUs() - startUs);
    }
    taken.flag = false;
    {
        MutexLock lock(m_frameCacheLock, true);
        m_frameCache.insertSorted(taken);
    }
    --m_inFlight;
}

void VideoDecoderVideoToolbox2::freePicture(PBOPicture picture)
{
    picture.flag = true;
    MutexLock lock(m_freeLock, true);
    m_free.push(picture);
}

void VideoDecoderVideoToolbox2::reset()
{
    // Every sample the session took is answered before the lists are emptied.
    if (m_session)
        videodecode::flush(m_session);
    MutexLock upload(m_uploadLock, true);
    MutexLock submitted(m_submittedLock, true);
    MutexLock cache(m_frameCacheLock, true);
    MutexLock freeList(m_freeLock, true);
    while (!m_frameCache.empty()) {
        PBOPicture picture = m_frameCache.take(0);
        picture.flag = true;
        m_free.push(picture);
    }
    while (!m_submitted.empty()) {
        PBOPicture picture = m_submitted.take(0);
        picture.flag = true;
        m_free.push(picture);
    }
    m_inFlight = 0;
    m_samplesTaken = 0;
    m_discardBeforeUs = INT64_MIN; // the session's flush forgot it
    m_selected.flag = true;
    m_selected.buffer = 0;
    m_hasUploaded = false;
    m_lastUploadedPtsUs = -1;
    m_lastUploadedDurationUs = 0;
    m_inputEnd = false;
    m_outputEnd = false;
    m_bufferingDone = false;
}

bool VideoDecoderVideoToolbox2::addMediaPacket(VMFMediaPacket* packet)
{
    if (!packet || !m_texturesReady)
        return false;
    m_packetsSeen = true;
    PBOPicture picture;
    {
        MutexLock lock(m_freeLock, true);
        if (m_free.empty())
            return false;
        picture = m_free.take(0);
    }
    // A sample that is decoded and not shown (before a cut) gives no picture: the session keeps
    // it as a reference only, and its report frees the buffer, neither shown nor skipped.
    const bool hidden = !packet->isOutput();
    picture.flag = hidden;
    picture.readTimeUs = packet->getReadTimeUs();
    picture.presentationTimeUs = packet->getPresentationTimeUs();
    picture.durationUs = packet->getDurationUs();
    if (hidden)
        discardBefore(picture.presentationTimeUs + 1);
    {
        MutexLock lock(m_submittedLock, true);
        m_submitted.insertSorted(picture);
        ++m_inFlight;
    }
    const videodecode::Status status = videodecode::decodeFrame(
        m_session, packet->getData(), packet->getDataSize(), picture.presentationTimeUs);
    if (status == videodecode::Ok) {
        ++m_samplesTaken;
        return true;
    }
    {
        MutexLock lock(m_submittedLock, true);
        const size_t index = m_submitted.findBuffer(picture.buffer);
        if (index != m_submitted.npos)
            m_submitted.take(index);
        --m_inFlight;
    }
    freePicture(picture);
    // A sample the session can never take (empty, or too large) is used up, not offered again.
    if (status != videodecode::BadParameter)
        return false;
    ++m_samplesTaken;
    return true;
}

void VideoDecoderVideoToolbox2::setInputEOS()
{
    // The provider says so on every pass without a packet; the session drains once.
    if (!m_inputEnd.exchange(true) && m_session)
        videodecode::finishDelayedFrames(m_session);
}

bool VideoDecoderVideoToolbox2::isOutputEOS()
{
    return m_outputEnd;
}

bool VideoDecoderVideoToolbox2::discardFrame(int64_t timeUs)
{
    {
        MutexLock lock(m_submittedLock, true);
        for (size_t i = 0; i < m_submitted.size() && m_submitted[i].presentationTimeUs < timeUs; ++i)
            m_submitted[i].flag = true;
    }
    // The session then leaves out what nothing refers to and converts none of them.
    discardBefore(timeUs);
    MutexLock lock(m_frameCacheLock, true);
    bool later = false;
    for (size_t i = 0; i < m_frameCache.size();) {
        if (m_frameCache[i].presentationTimeUs > timeUs) {
            later = true;
            break;
        }
        // The picture in the render thread's copy waits for its buffer to be mapped again.
        if (m_frameCache[i].buffer == m_uploadingBuffer)
            ++i;
        else
            freePicture(m_frameCache.take(i));
    }
    return later;
}

void VideoDecoderVideoToolbox2::discardBefore(int64_t timeUs)
{
    // Both callers' bounds hold at once (a seek's landing and the samples not shown before it):
    // the larger.
    if (timeUs <= m_discardBeforeUs)
        return;
    m_discardBeforeUs = timeUs;
    if (m_session)
        videodecode::discardPicturesBefore(m_session, timeUs);
}

void VideoDecoderVideoToolbox2::updateFrameCache(int64_t timeUs)
{
    int64_t durationUs = 0;
    {
        MutexLock lock(m_frameCacheLock, true);
        for (size_t i = 0; i < m_frameCache.size();) {
            if (m_frameCache[i].flag && m_frameCache[i].presentationTimeUs != m_lastUploadedPtsUs)
                freePicture(m_frameCache.take(i));
            else
                ++i;
        }
        durationUs = m_lastUploadedDurationUs > 0 ? m_lastUploadedDurationUs : 0;
    }
    // A frame whose whole showing time lies before the clock can no longer be shown in time:
    // when decoding falls behind, the session leaves such frames out instead of decoding them.
    if (m_session)
        videodecode::skipPicturesBefore(m_session, timeUs - durationUs);
}

bool VideoDecoderVideoToolbox2::isByteStreamHeadersMode()
{
    return false;
}

bool VideoDecoderVideoToolbox2::isBuffering()
{
    if (m_bufferingDone)
        return false;
    size_t cached = 0;
    bool full = false;
    {
        MutexLock lock(m_frameCacheLock, true);
        cached = m_frameCache.size();
    }
    {
        MutexLock lock(m_freeLock, true);
        full = m_allBuffersMade && m_free.empty();
    }
    // The session holds back the pictures it reorders, so the cache of a stream with B-frames
    // may never reach BufferingFrames: every buffer in use ends buffering too, once a picture is
    // shown (every buffer is taken by samples long before the first is decoded, and a movie
    // paused after its buffering would otherwise show nothing). The first picture shows as soon as
    // it is decoded, whatever its time. Samples that give no picture free their buffers, so a
    // long stretch of them ends buffering by its count.
    if (cached >= BufferingFrames || (full && m_hasUploaded) || m_inputEnd
        || m_samplesTaken >= BufferingSamples) {
        m_bufferingDone = true;
        return false;
    }
    return true;
}

bool VideoDecoderVideoToolbox2::selectLocked(int64_t timeUs)
{
    const size_t count = m_frameCache.size();
    // Input ended and nothing still decoding: the frames cached are the movie's last.
    const bool lastFrames = m_inputEnd && m_inFlight == 0;
    if (count == 0) {
        // Nothing decoded and nothing more to come (every sample was undecodable): the end.
        if (lastFrames)
            m_outputEnd = true;
        return false;
    }
    // The first picture since the decoder was made or reset (by a seek) shows as soon as it is
    // decoded, also ahead of the clock: the clock stands at the first sample's time (or the
    // seek's) while buffering, and a picture that comes after it (a start between key frames, a
    // damaged start, a track that begins later) would otherwise never come due.
    const bool firstAhead
        = !m_hasUploaded && !m_frameCache[0].flag && m_frameCache[0].presentationTimeUs > timeUs;
    size_t selected = m_frameCache.npos;
    if (count == 1 && lastFrames) {
        if (m_frameCache[0].presentationTimeUs > timeUs && !firstAhead) {
            m_outputEnd = true;
            return false;
        }
        selected = 0;
        if (m_frameCache[0].flag)
            m_outputEnd = true;
    } else if (count == 1 && m_frameCache[0].presentationTimeUs == timeUs) {
        // Presented exactly now (a seek's landing, the first frame): no later frame can be due
        // instead, so it need not wait for the next one to be decoded.
        selected = 0;
    } else {
        for (size_t i = 0; i + 1 < count; ++i) {
            PBOPicture& frame = m_frameCache[i];
            const PBOPicture& next = m_frameCache[i + 1];
            if (frame.presentationTimeUs <= timeUs && timeUs < next.presentationTimeUs) {
                selected = i;
                break;
            }
            if (frame.flag) {
                if (lastFrames && count == 2 && next.presentationTimeUs <= timeUs) {
                    selected = i + 1;
                    break;
                }
                continue;
            }
            if (frame.presentationTimeUs < timeUs) {
                frame.flag = true; // skipped
                PlaybackCounters::frameSkipped();
            }
        }
    }
    // Decoding fell behind the clock: every cached frame is due, and the newest is the one to show
    // (the walk above only selects a frame that has a later one cached).
    if (selected == m_frameCache.npos && count >= 2 && !m_frameCache[count - 1].flag
        && m_frameCache[count - 1].presentationTimeUs <= timeUs)
        selected = count - 1;
    if (selected == m_frameCache.npos && firstAhead)
        selected = 0;
    if (selected == m_frameCache.npos || m_frameCache[selected].flag)
        return false;
    m_selected = m_frameCache[selected];
    return true;
}

bool VideoDecoderVideoToolbox2::selectFrameForRendering(int64_t timeUs)
{
    MutexLock upload(m_uploadLock, true);
    MutexLock cache(m_frameCacheLock, true);
    return selectLocked(timeUs);
}

bool VideoDecoderVideoToolbox2::makeBuffers()
{
    if (m_textures.created() && m_textures.buffersMade() == BufferCount)
        return true;
    // A driver clears every new buffer, which is slow where first touching memory is: decoding
    // starts with as many as the session takes before its first picture, and the rest come a few
    // a step, whether or not a frame is due then (the clock may wait for sound read behind
    // pictures not yet taken). Before the first picture a step makes fewer: it overlaps the
    // decoder's start and holds that picture back less once it is decoded.
    uint32_t count = m_shownOnce ? LaterBuffers : WaitingBuffers;
    if (!m_textures.created()) {
        if (!m_textures.create(m_allPictures, 0))
            return false;
        count = FirstBuffers;
    }
    // Each goes to the free list as soon as it is made, outside the list's lock: the provider
    // hands it a sample and the session starts decoding while the rest are cleared.
    for (uint32_t made = 0; made < count; ++made) {
        const uint32_t index = m_textures.buffersMade();
        if (m_textures.addBuffers(m_allPictures, 1) == 0)
            break;
        {
            MutexLock lock(m_freeLock, true);
            m_free.push(m_allPictures[index]);
        }
        m_texturesReady = true;
    }
    m_allBuffersMade = m_textures.buffersMade() == BufferCount;
    return true;
}

bool VideoDecoderVideoToolbox2::uploadTextures(
    int64_t timeUs, int64_t& presentationTimeUs, uint64_t& durationUs)
{
    DecoderTextures::deleteOrphans();
    // The provider makes the buffers still to come once a step, before it asks for a frame.
    if (!m_textures.created() && !makeBuffers())
        return false;
    m_texturesReady = true;
    if (!m_packetsSeen)
        return false;
    // The frame cache is not held while the driver copies (a software rasteriser first finishes
    // the draws reading the textures): the session files new pictures meanwhile. The buffer in
    // the copy is unmapped, so nothing recycles it until it is mapped again.
    MutexLock upload(m_uploadLock, true);
    {
        MutexLock cache(m_frameCacheLock, true);
        if (!selectLocked(timeUs))
            return false;
        m_lastUploadedPtsUs = m_selected.presentationTimeUs;
        m_lastUploadedDurationUs = m_selected.durationUs;
        m_hasUploaded = true;
        m_shownOnce = true;
        m_uploadingBuffer = m_selected.buffer;
    }
    m_textures.upload(m_selected);
    PlaybackCounters::frameShown();
    presentationTimeUs = m_selected.presentationTimeUs;
    durationUs = uint64_t(m_selected.durationUs);
    m_selected.flag = true;
    MutexLock cache(m_frameCacheLock, true);
    m_uploadingBuffer = 0;
    const size_t index = m_frameCache.findBuffer(m_selected.buffer);
    if (index != m_frameCache.npos) {
        m_frameCache[index].mapped = m_selected.mapped;
        m_frameCache[index].flag = true;
    }
    return true;
}

ImageSourceTexture VideoDecoderVideoToolbox2::getSourceTexture()
{
    return m_textures.sourceTexture();
}

} // namespace KVR
