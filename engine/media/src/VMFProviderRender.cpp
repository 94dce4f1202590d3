// The provider's render side: once per frame it asks the clock whether a frame is due, lets the
// decoders upload it, publishes one texture record per image source and the sources now in step,
// follows metadata carried by the video and finds the end of the movie.
#include "VMFProviderPrivate.h"

#include <kvr/LogDispatcher.h>
#include <kvr/MutexLock.h>

namespace KVR {

namespace {

// prepareTextures: frames prepared, or none due, and no new metadata.
constexpr Error kPrepared = Error(2);

bool containsId(const CoreProvider::SourceList& list, uint8_t id)
{
    for (uint8_t own : list) {
        if (own == id)
            return true;
    }
    return false;
}

} // namespace

void VMFProviderPrivate::assignMetadata()
{
    // Texture lock held by the caller (the loader or prepareTextures).
    MetadataParser::ImageSourceMap& sources = m_streamManager.getImageSourceMetadata();
    {
        MutexLock lock(m_metadataLock, true);
        for (auto it = sources.begin(); it != sources.end(); ++it) {
            VideoMetadataContainer* container = it.getValue();
            if (!container)
                continue;
            const uint8_t id = container->getSourceId();
            m_metadata.update(id, container);
            if (m_textures.find(id) == m_textures.end()) {
                ImageSourceTexture record;
                record.sourceId = id;
                m_textures.insert(id, record);
            }
        }
    }
    m_metadataReady = true;
    m_metadataChanged = true;
}

CoreProvider::MetadataMap* VMFProviderPrivate::getImageSourceMetadataMap()
{
    MutexLock lock(m_metadataLock, true);
    m_metadataChanged = false;
    return &m_metadata;
}

bool VMFProviderPrivate::isImageSourceMetadataReady()
{
    return m_metadataReady;
}

bool VMFProviderPrivate::isImageSourceMetadataChanged()
{
    return m_metadataChanged;
}

VideoMetadataContainer* VMFProviderPrivate::getImageSourceMetadata(uint8_t sourceId)
{
    MutexLock lock(m_metadataLock, true);
    auto it = m_metadata.find(sourceId);
    return it == m_metadata.end() ? nullptr : it.getValue();
}

bool VMFProviderPrivate::getImageSourceTexture(uint8_t sourceId, ImageSourceTexture& out)
{
    MutexLock lock(m_textureLock, true);
    for (auto it = m_textures.begin(); it != m_textures.end(); ++it) {
        if (it.getValue().sourceId == sourceId) {
            out = it.getValue();
            return true;
        }
    }
    return false;
}

int64_t VMFProviderPrivate::lastRenderedFrameTime()
{
    return m_lastRenderedUs / 1000;
}

const CoreProvider::SourceList* VMFProviderPrivate::getLatestSyncedImageSources()
{
    // A copy for the render thread, which reads it after the call: a load or a new source empties
    // the list itself on another thread.
    MutexLock lock(m_textureLock, true);
    m_latestSyncedForRenderer = m_latestSynced;
    return &m_latestSyncedForRenderer;
}

bool VMFProviderPrivate::latestSyncedImageSourcesContains(const CoreProvider::SourceList& list)
{
    if (list.isEmpty())
        return true;
    MutexLock lock(m_textureLock, true);
    if (m_latestSynced.isEmpty())
        return false;
    for (uint8_t id : list) {
        if (!containsId(m_latestSynced, id))
            return false;
    }
    return true;
}

void VMFProviderPrivate::setSelectedSources(const CoreProvider::SelectedSources& sources)
{
    MutexLock lock(m_providerLock, true);
    m_selected = sources;
}

void VMFProviderPrivate::endOfFile()
{
    MutexLock lock(m_providerLock, true);
    m_synchronizer.stopSyncRunning();
    if (AudioInputBuffer* input = m_audioInput.load())
        input->setState(AudioState::Paused);
    m_audioHold = true;
    enterState(VideoProviderState::EndOfFile);
}

void VMFProviderPrivate::storeTextures(
    VideoStream& stream, VideoDecoder& decoder, CoreProvider::SourceList& synced)
{
    ImageSourceTexture record = decoder.getSourceTexture();
    for (uint8_t id : stream.getSources()) {
        record.sourceId = id;
        m_textures.update(id, record);
        if (!containsId(synced, id))
            synced.add(id);
    }
}

Error VMFProviderPrivate::prepareTextures()
{
    const Error result = prepareFrame();
    // The end of the movie, reported once the texture and provider locks are let go.
    deliverReports(false);
    return result;
}

Error VMFProviderPrivate::prepareFrame()
{
    bool paused = false;
    bool playing = false;
    {
        MutexLock lock(m_providerLock, true);
        if (m_loadRequested)
            return END_OF_STREAM;
        const VideoProviderState state = m_state;
        if (state == VideoProviderState::EndOfFile)
            return END_OF_STREAM;
        paused = state == VideoProviderState::Paused;
        playing = state == VideoProviderState::Playing;
        if (!playing && state != VideoProviderState::Buffering && !paused)
            return NOT_CHANGED;
    }
    MutexLock textures(m_textureLock, true);
    // A stream that has shown nothing since the load or the last seek shows its first picture as
    // soon as it has one: also while paused (a load may buffer before the render thread shows
    // anything, a track may begin after the others) and whether or not a frame is due.
    bool firstOwed = false;
    for (VideoStream* stream : m_streamManager.getVideoStreams())
        firstOwed = firstOwed || (stream->getDecoder() && stream->getLastDecodedFramePTSUs() < 0);
    if (paused && !firstOwed)
        return NOT_CHANGED;
    const int64_t elapsedUs = m_synchronizer.getElapsedTimeUs();
    int64_t waitUs = 0;
    const int64_t landingUs = m_seekLandingUs;
    // Buffers come on every step: a clock that waits for sound read behind the pictures a
    // decoder has no buffer for would otherwise never make a frame due.
    for (VideoStream* stream : m_streamManager.getVideoStreams()) {
        if (VideoDecoder* decoder = stream->getDecoder())
            decoder->makeBuffers();
    }
    if (!m_synchronizer.shouldRender(waitUs) && landingUs < 0 && !firstOwed) {
        m_wake.Signal();
        return kPrepared;
    }
    CoreProvider::SourceList synced;
    bool allLanded = true;
    Array<VideoStream*>& video = m_streamManager.getVideoStreams();
    for (VideoStream* stream : video) {
        VideoDecoder* decoder = stream->getDecoder();
        if (!decoder)
            continue;
        // The movie ends once playing reaches a stream's end. A seek onto the last frame (or past a
        // shorter track's end) comes to rest there, buffering or paused: such a stream has landed.
        if (stream->isEoF()) {
            if (!playing)
                continue;
            endOfFile();
            return END_OF_STREAM;
        }
        int64_t presentationUs = 0;
        uint64_t durationUs = 0;
        if (decoder->uploadTextures(elapsedUs, presentationUs, durationUs)) {
            if (stream->isMetadataUpdated(presentationUs)) {
                LogDispatcher::logInfo("VMFProvider", "video metadata of the frame at %lld us",
                    static_cast<long long>(presentationUs));
                m_streamManager.updateVideoMetadata(stream);
                assignMetadata();
                m_metadataRefreshed = true;
            }
            storeTextures(*stream, *decoder, synced);
            stream->setLastDecodedFramePTSUs(presentationUs);
            // A first picture shown ahead of the clock (it comes after the time the clock stands
            // at) gives the position only when it is the first since the load or seek, and never
            // the clock's frame timing: the frames after it come due as the clock reaches them,
            // and a track that begins later holds no other back.
            const bool due = presentationUs <= elapsedUs;
            if (due || m_positionOwed) {
                MutexLock lock(m_providerLock, true);
                m_positionOwed = false;
                if (presentationUs != m_lastRenderedUs) {
                    m_lastRenderedUs = presentationUs;
                    if (due)
                        m_synchronizer.setVideoFrameInfo(presentationUs, int64_t(durationUs));
                }
            }
            m_decoderFull = false;
        } else if (stream->isEoF()) {
            if (!playing)
                continue;
            endOfFile();
            return END_OF_STREAM;
        } else if (stream->getFirstPtsMs() > elapsedUs / 1000) {
            // A track that begins after the clock has nothing due yet: the others are in step
            // without it (it shows its first picture, or nothing, until it begins).
            for (uint8_t id : stream->getSources()) {
                if (!containsId(synced, id))
                    synced.add(id);
            }
        }
        // Any frame at or after the landing time shows that the seek has landed.
        if (landingUs >= 0 && stream->getLastDecodedFramePTSUs() < landingUs)
            allLanded = false;
    }
    if (landingUs >= 0 && allLanded) {
        // A newer seek may have set its own landing meanwhile.
        int64_t expected = landingUs;
        m_seekLandingUs.compare_exchange_strong(expected, -1);
    }

    size_t wanted = 0;
    {
        MutexLock lock(m_providerLock, true);
        wanted = m_selected.primarySources.getSize();
    }
    if (synced.getSize() >= wanted
        || (video.getSize() == 1 && synced.getSize() >= video[0]->getSources().getSize()))
        m_latestSynced = synced;
    m_wake.Signal();
    return m_metadataRefreshed.exchange(false) ? OK : kPrepared;
}

} // namespace KVR
