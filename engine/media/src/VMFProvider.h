// The provider that plays one movie file, as the video provider front drives it: the front makes
// one per loaded source and forwards the player's and the rendering manager's requests to it.
// Player-facing calls come from the facade's callers, render-facing ones from the render thread;
// the provider guards its own state.
#pragma once

#include <kvr/AudioInputBuffer.h>
#include <kvr/CoreProvider.h>
#include <kvr/Error.h>
#include <kvr/ImageSourceTexture.h>
#include <kvr/MemoryAllocator.h>
#include <kvr/Quaternion.h>
#include <kvr/VideoProvider.h>

#include <cstdint>

namespace KVR {

class VMFProvider {
public:
    virtual ~VMFProvider() = default;

    // Render side.
    // The provider's metadata map; clears its changed flag. The caller may swap its contents.
    virtual CoreProvider::MetadataMap* getImageSourceMetadataMap() = 0;
    virtual bool isImageSourceMetadataReady() = 0;
    virtual bool isImageSourceMetadataChanged() = 0;
    virtual bool getImageSourceTexture(uint8_t sourceId, ImageSourceTexture& out) = 0;
    // Milliseconds.
    virtual int64_t lastRenderedFrameTime() = 0;
    virtual const CoreProvider::SourceList* getLatestSyncedImageSources() = 0;
    virtual Error prepareTextures() = 0;
    virtual void setSelectedSources(const CoreProvider::SelectedSources& sources) = 0;

    // Player side.
    virtual Error setAudioInputBuffer(AudioInputBuffer* input) = 0;
    virtual Error setObserver(VideoProviderObserver* observer) = 0;
    virtual void removeObserver() = 0;
    virtual VideoProviderState getState() = 0;
    // Starts loading; NOT_CHANGED when source is the current one.
    virtual Error setSource(const SourcePath& source) = 0;
    virtual Error start() = 0;
    virtual Error stop() = 0;
    virtual Error resume() = 0;
    virtual Error pause() = 0;
    virtual Error seekToMs(uint64_t milliseconds) = 0;
    virtual Error seekToFrame(uint64_t frame) = 0;
    virtual uint64_t durationMs() = 0;
    virtual uint64_t elapsedTimeMs() = 0;
    virtual uint64_t currentFrame() = 0;
    virtual uint64_t numberOfFrames() = 0;
    virtual float fps() = 0;
    virtual void setHeadTransform(const Quaternion& orientation) = 0;
};

// Makes the provider of one source from allocator; null when none can be made.
using VMFProviderMaker = VMFProvider* (*)(MemoryAllocator* allocator);

// The one place the front gets its providers from: the movie provider unless another maker is
// installed.
VMFProvider* createVMFProvider(MemoryAllocator* allocator);
// Runs the destructor and returns the memory to allocator; null is ignored.
void destroyVMFProvider(VMFProvider* provider, MemoryAllocator* allocator);
// Installs the maker of later providers and returns the previous one (tests script their own).
VMFProviderMaker setVMFProviderMaker(VMFProviderMaker maker);

} // namespace KVR
