// What the rendering manager asks of the video provider: the image-source metadata of the loaded
// movie and the textures of its due frames. Every call comes on the render thread; the provider
// guards its own data.
#pragma once

#include <kvr/Error.h>
#include <kvr/FixedArray.h>
#include <kvr/HashMap.h>
#include <kvr/ImageSourceTexture.h>
#include <kvr/VideoMetadataContainer.h>

#include <cstdint>

namespace KVR {

class AudioInputBuffer;

class CoreProvider {
public:
    using SourceList = FixedArray<uint8_t, 8>;
    using MetadataMap = HashMap<unsigned char, VideoMetadataContainer*>;

    // The sources the manager wants decoded and uploaded.
    struct SelectedSources {
        SourceList primarySources; // the preferred source of each eye
        SourceList secondarySources; // the others that may be drawn
    };

    virtual ~CoreProvider();

    // The provider's map of the loaded movie's metadata (containers owned by the media pipeline and
    // valid while the movie is loaded); the caller may swap its contents with a map of its own.
    // Clears the changed state.
    virtual MetadataMap* getImageSourceMetadataMap() = 0;
    // Copies the texture record of source id's latest prepared frame; false, with out untouched,
    // when there is none or no movie is loaded.
    virtual bool getImageSourceTexture(uint8_t sourceId, ImageSourceTexture& out) const = 0;
    // Milliseconds of the last rendered frame.
    virtual int64_t getLastFrameRenderPTS() const = 0;
    // True while a movie is loaded.
    virtual bool isImageSourceMetadataReady() const = 0;
    // True from a new movie or newly assigned metadata until getImageSourceMetadataMap.
    virtual bool isImageSourceMetadataChanged() const = 0;
    // The sources whose textures the latest prepareTextures made ready (only while loaded).
    virtual const SourceList* getLatestSyncedImageSources() = 0;
    // Takes the due frames: 0 when new metadata was assigned during the call, 2 when nothing new
    // was, 1 when neither playing nor buffering, 4 at the end of the file, 201 without a movie.
    virtual Error prepareTextures() = 0;
    virtual void setAudioInputBuffer(AudioInputBuffer* buffer) = 0;
    // Copies both lists; ignored without a movie.
    virtual void setSelectedSources(const SelectedSources& sources) = 0;
};

} // namespace KVR
