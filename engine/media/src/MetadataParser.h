// Turns every kind of VR metadata a movie can carry into image-source and audio-source containers,
// kept in two maps keyed by source id: VR video metadata packages of a timed-metadata track, the
// package of the suite's own files, the loudspeaker layout of an audio sample entry, and the default
// layouts chosen from the file name. Package bytes are file content: every read is bounded by the
// bytes given. Used on the provider thread while a file loads; a later package for a stored source
// id is dropped. Owns its containers.
#pragma once

#include <kvr/AudioMetadataContainer.h>
#include <kvr/HashMap.h>
#include <kvr/MemoryAllocator.h>
#include <kvr/VideoMetadataContainer.h>

#include "vmf/reader/VMFRecords.h"

#include <cstdint>

namespace KVR {

class MetadataParser {
public:
    using ImageSourceMap = HashMap<unsigned char, VideoMetadataContainer*>;
    using AudioSourceMap = HashMap<unsigned char, AudioMetadataContainer*>;

    // Byte lengths of the VR video metadata package by type.
    static constexpr uint64_t CameraPackageLength = 82; // types 1 to 3
    static constexpr uint64_t PanoramaPackageLength = 24; // type 4
    static constexpr uint64_t PlainPackageLength = 22; // type 0 and above 4
    // The byte length of a VR video metadata package of that type.
    static uint64_t kvrPackageLength(uint16_t type);

    MetadataParser();
    ~MetadataParser();

    MetadataParser(const MetadataParser&) = delete;
    MetadataParser& operator=(const MetadataParser&) = delete;

    ImageSourceMap& getImageSourceMetadata() { return m_imageSources; }
    AudioSourceMap& getAudioSourceMetadata() { return m_audioSources; }

    // One big-endian VR video metadata package for source sourceId, at package with remaining
    // bytes up to the end of its sample. consumed grows by the package's length. False, storing and
    // consuming nothing, when fewer bytes remain than the package's type needs.
    bool parseKVRMetadataPackage(
        uint8_t sourceId, const uint8_t* package, uint64_t remaining, uint64_t& consumed);
    // The suite's little-endian package of image-source and audio-source records. Takes ownership of
    // bytes (from the engine's default heap). False at an unknown record type or a record running
    // past size; the records before it stay.
    bool parseVexoVistelMetadataPackage(uint8_t* bytes, uint64_t size);
    // One loudspeaker container per listed channel (key = channel index), or one for a layout given
    // by code (key 0). False when the property says no channels are present.
    bool parseAudioLoudspeakerConfig(const VMF::chnlProperty& layout);
    // A stream-level audio source for sourceId.
    bool setDefaultAudioMetadataPackage(uint8_t sourceId);

    // Defaults chosen from the file name; width and height are pixels of the decoded frame.
    bool setDefaultVideoMetadataPackageMono(
        uint8_t sourceId, int32_t width, int32_t height, bool firstEye, LensType::Enum lens);
    bool setDefaultVideoMetadataPackageStereo(uint8_t firstSourceId, uint8_t secondSourceId,
        Direction::Enum direction, int32_t width, int32_t height, LensType::Enum lens);
    bool setDefaultVideoMetadataPackageMonoCubemap(
        uint8_t sourceId, int32_t width, int32_t height, bool firstEye);
    bool setDefaultVideoMetadataPackageStereoCubemap(uint8_t firstSourceId, uint8_t secondSourceId,
        Direction::Enum direction, int32_t width, int32_t height);
    bool setDefaultVideoMetadataPackageFBMonoMultiResCubemap(uint8_t sourceId, bool firstEye);

    // Turns the first cube map (a VR video record of type 6, map order) to yaw degrees; false when
    // there is none.
    bool rotateVideoMetadata(float yaw);

private:
    // Stores container under id, or destroys it when id is taken (or storage runs out).
    void storeImageSource(uint8_t id, VideoMetadataContainer* container);
    void storeAudioSource(uint8_t id, AudioMetadataContainer* container);
    bool storeImageRecord(const ImageSourceMetadata0& record, bool runUpdate);
    bool storeVideoRecord(const VRVideoMetadataStruct& record, uint8_t sourceId);
    bool parseImageSourceRecord(uint8_t* record);

    MemoryAllocator* m_allocator;
    ImageSourceMap m_imageSources;
    AudioSourceMap m_audioSources;
    uint8_t* m_package = nullptr;
};

} // namespace KVR
