// Video provider front: source checks, the provider's life and forwarding.
#include "VideoProviderPrivate.h"

#include <kvr/FileSystem.h>
#include <kvr/SourceName.h>

namespace KVR {

VideoProviderPrivate::VideoProviderPrivate(MemoryAllocator* allocator)
    : m_allocator(allocator)
    , m_metadata(allocator)
{
}

// A provider still present is stopped before it is destroyed; the result of that stop is not used
// here.
VideoProviderPrivate::~VideoProviderPrivate()
{
    if (m_provider)
        m_provider->stop();
    dropProvider();
}

// The pointer is cleared after destruction, so every forwarding method falls back to its
// no-provider answer and a second call passes null.
void VideoProviderPrivate::dropProvider()
{
    destroyVMFProvider(m_provider, m_allocator);
    m_provider = nullptr;
}

// The cache is refreshed only when the provider reports its metadata both ready and changed. The
// cleared cache is swapped with the provider's latest map. The cache is returned either way.
CoreProvider::MetadataMap* VideoProviderPrivate::getImageSourceMetadataMap()
{
    if (m_provider && m_provider->isImageSourceMetadataReady()
        && m_provider->isImageSourceMetadataChanged()) {
        MetadataMap* latest = m_provider->getImageSourceMetadataMap();
        m_metadata.clear();
        if (latest)
            m_metadata.swap(*latest);
    }
    // Cleared on every call, so the change that loadSource signals is reported until the map is
    // next fetched.
    m_metadataChanged = false;
    return &m_metadata;
}

bool VideoProviderPrivate::getImageSourceTexture(uint8_t sourceId, ImageSourceTexture& out) const
{
    return m_provider ? m_provider->getImageSourceTexture(sourceId, out) : false;
}

int64_t VideoProviderPrivate::getLastFrameRenderPTS() const
{
    return m_provider ? m_provider->lastRenderedFrameTime() : 0;
}

// Ready as soon as a provider exists, whether or not the provider's own metadata is ready.
bool VideoProviderPrivate::isImageSourceMetadataReady() const
{
    return m_provider != nullptr;
}

bool VideoProviderPrivate::isImageSourceMetadataChanged() const
{
    // A loadSource since the last getImageSourceMetadataMap counts as a change, even when there is
    // no provider.
    if (m_metadataChanged)
        return true;
    return m_provider ? m_provider->isImageSourceMetadataChanged() : false;
}

const CoreProvider::SourceList* VideoProviderPrivate::getLatestSyncedImageSources()
{
    const SourceList* sources = m_provider ? m_provider->getLatestSyncedImageSources() : nullptr;
    // Callers always get a list: the empty member m_noSources when there is no provider or it has
    // none.
    return sources ? sources : &m_noSources;
}

Error VideoProviderPrivate::prepareTextures()
{
    return m_provider ? m_provider->prepareTextures() : NOT_INITIALIZED;
}

void VideoProviderPrivate::setAudioInputBuffer(AudioInputBuffer* buffer)
{
    // Kept so that a provider created later by loadSource receives the buffer too.
    m_audioInput = buffer;
    if (m_provider)
        m_provider->setAudioInputBuffer(buffer);
}

void VideoProviderPrivate::setSelectedSources(const SelectedSources& sources)
{
    if (m_provider)
        m_provider->setSelectedSources(sources);
}

Error VideoProviderPrivate::setObserver(VideoProviderObserver* observer)
{
    // Only one observer at a time: a second call fails until removeObserver clears it. The
    // observer is stored even without a provider and handed on at loadSource.
    if (m_observer)
        return ALREADY_SET;
    m_observer = observer;
    if (m_provider)
        m_provider->setObserver(observer);
    return OK;
}

void VideoProviderPrivate::removeObserver()
{
    m_observer = nullptr;
    if (m_provider)
        m_provider->removeObserver();
}

VideoProviderState VideoProviderPrivate::getState()
{
    return m_provider ? m_provider->getState() : VideoProviderState::None;
}

Error VideoProviderPrivate::loadSource(const SourcePath& source)
{
    // The metadata is marked changed and emptied before any check, so even a refused source clears
    // it.
    m_metadataChanged = true;
    m_metadata.clear();
    const char* name = source.getData();
    // Streaming first: a name may carry both ".mpd" and a movie suffix.
    if (isStreamingSource(name))
        return NOT_AVAILABLE;
    if (!hasMovieSuffix(name))
        return CONTENT_NOT_SUPPORTED;
    if (!FileSystem::fileExists(name))
        return FILE_NOT_FOUND;
    // An existing provider is replaced only once it is stopped; otherwise the source is refused
    // and the old provider stays.
    if (m_provider) {
        if (m_provider->getState() != VideoProviderState::Stopped)
            return INVALID_STATE;
        dropProvider();
    }
    m_provider = createVMFProvider(m_allocator);
    if (!m_provider)
        return OUT_OF_MEMORY;
    // Settings made before the load reach the new provider before its source is set.
    if (m_audioInput)
        m_provider->setAudioInputBuffer(m_audioInput);
    if (m_observer)
        m_provider->setObserver(m_observer);
    return m_provider->setSource(source);
}

Error VideoProviderPrivate::start()
{
    return m_provider ? m_provider->start() : INVALID_STATE;
}

Error VideoProviderPrivate::stop()
{
    if (!m_provider)
        return INVALID_STATE;
    const Error result = m_provider->stop();
    // Ending the provider ends its thread and gives back its video decoders.
    dropProvider();
    return result;
}

Error VideoProviderPrivate::resume()
{
    return m_provider ? m_provider->resume() : INVALID_STATE;
}

Error VideoProviderPrivate::pause()
{
    return m_provider ? m_provider->pause() : INVALID_STATE;
}

Error VideoProviderPrivate::seekToMs(uint64_t milliseconds)
{
    return m_provider ? m_provider->seekToMs(milliseconds) : INVALID_STATE;
}

Error VideoProviderPrivate::seekToFrame(uint64_t frame)
{
    // Unlike the other controls, this one answers NOT_AVAILABLE without a provider.
    return m_provider ? m_provider->seekToFrame(frame) : NOT_AVAILABLE;
}

uint64_t VideoProviderPrivate::durationMs()
{
    // Without a provider, the queries from here on answer zero.
    return m_provider ? m_provider->durationMs() : 0;
}

uint64_t VideoProviderPrivate::elapsedTimeMs()
{
    return m_provider ? m_provider->elapsedTimeMs() : 0;
}

uint64_t VideoProviderPrivate::currentFrame()
{
    return m_provider ? m_provider->currentFrame() : 0;
}

uint64_t VideoProviderPrivate::numberOfFrames()
{
    return m_provider ? m_provider->numberOfFrames() : 0;
}

float VideoProviderPrivate::fps()
{
    return m_provider ? m_provider->fps() : 0.0f;
}

void VideoProviderPrivate::setHeadTransform(const Quaternion& orientation)
{
    if (m_provider)
        m_provider->setHeadTransform(orientation);
}

} // namespace KVR
