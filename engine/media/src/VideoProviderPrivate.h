// The video provider front: checks each new source, makes one movie provider for it, forwards every
// request to that provider and drops it when playback stops. Keeps its own copy of the image-source
// metadata map for the rendering manager. No lock of its own: the facade does not replace the
// provider while the rendering manager draws from it, and the provider guards its own state.
#pragma once

#include <kvr/HashMap.h>
#include <kvr/VideoProvider.h>

#include "VMFProvider.h"

namespace KVR {

class VideoProviderPrivate : public VideoProvider {
public:
    explicit VideoProviderPrivate(MemoryAllocator* allocator);
    ~VideoProviderPrivate() override;

    VideoProviderPrivate(const VideoProviderPrivate&) = delete;
    VideoProviderPrivate& operator=(const VideoProviderPrivate&) = delete;

    MetadataMap* getImageSourceMetadataMap() override;
    bool getImageSourceTexture(uint8_t sourceId, ImageSourceTexture& out) const override;
    int64_t getLastFrameRenderPTS() const override;
    bool isImageSourceMetadataReady() const override;
    bool isImageSourceMetadataChanged() const override;
    const SourceList* getLatestSyncedImageSources() override;
    Error prepareTextures() override;
    void setAudioInputBuffer(AudioInputBuffer* buffer) override;
    void setSelectedSources(const SelectedSources& sources) override;

    Error setObserver(VideoProviderObserver* observer) override;
    void removeObserver() override;
    VideoProviderState getState() override;
    Error loadSource(const SourcePath& source) override;
    Error start() override;
    Error stop() override;
    Error resume() override;
    Error pause() override;
    Error seekToMs(uint64_t milliseconds) override;
    Error seekToFrame(uint64_t frame) override;
    uint64_t durationMs() override;
    uint64_t elapsedTimeMs() override;
    uint64_t currentFrame() override;
    uint64_t numberOfFrames() override;
    float fps() override;
    void setHeadTransform(const Quaternion& orientation) override;

private:
    void dropProvider();

    MemoryAllocator* m_allocator;
    VMFProvider* m_provider = nullptr;
    MetadataMap m_metadata;
    AudioInputBuffer* m_audioInput = nullptr;
    VideoProviderObserver* m_observer = nullptr;
    bool m_metadataChanged = false;
    SourceList m_noSources;
};

} // namespace KVR
