// Plain records and enumerations that cross the reader interface.
#pragma once

#include "vmf/reader/DynArray.h"

#include <cstdint>
#include <cstring>

namespace VMF {

// A four-character code as text: four characters in file order and a terminating zero.
struct FourCC {
    char value[5] = { 0, 0, 0, 0, 0 };

    FourCC() = default;
    // From a 32-bit code whose most significant byte is the first character.
    explicit FourCC(uint32_t code)
    {
        value[0] = static_cast<char>((code >> 24) & 0xFF);
        value[1] = static_cast<char>((code >> 16) & 0xFF);
        value[2] = static_cast<char>((code >> 8) & 0xFF);
        value[3] = static_cast<char>(code & 0xFF);
    }
    // From the first four characters of a text (which must hold at least four).
    explicit FourCC(const char* text) { std::memcpy(value, text, 4); }
    FourCC(const FourCC& other) { *this = other; }
    // Copies the four characters and always writes the terminating zero.
    FourCC& operator=(const FourCC& other)
    {
        std::memmove(value, other.value, 4);
        value[4] = '\0';
        return *this;
    }
    bool operator==(const FourCC& other) const { return std::memcmp(value, other.value, 4) == 0; }
    bool operator!=(const FourCC& other) const { return !(*this == other); }
};

struct TimestampIDPair {
    uint32_t timeStamp; // presentation time, milliseconds
    uint32_t itemId; // sample id presented at that time
};

struct TypeToTrackIDs {
    FourCC type; // reference or track group type
    DynArray<uint32_t> trackIds;
};

// Values of SampleInformation::sampleType.
enum SampleType : uint32_t {
    OUTPUT_NON_REFERENCE_FRAME = 0, // not a sync sample
    OUTPUT_REFERENCE_FRAME = 1, // sync sample (every audio and metadata sample)
    // Decoded but not output, sync sample or not: samples an edit list leaves out, such as those
    // from the key frame before a cut up to the cut.
    NON_OUTPUT_REFERENCE_FRAME = 2,
};

struct SampleInformation {
    uint32_t sampleId;
    FourCC sampleEntryType;
    uint32_t sampleDescriptionIndex; // 1-based
    uint32_t sampleType; // SampleType
    uint32_t segmentId;
    uint32_t earliestTimestamp; // milliseconds; 0 when the sample has none
};

// Bits of TrackInformation::features.
enum TrackFeature : uint32_t {
    IsVideoTrack = 1,
    IsAudioTrack = 2,
    IsMetadataTrack = 4,
    HasAlternatives = 8,
    HasSampleGroups = 16,
    IsAuxiliaryReferenced = 0x8000,
    IsThumbnailReferenced = 0x10000,
};

// Bits of TrackInformation::vrFeatures.
enum TrackVRFeature : uint32_t {
    HasVRVideoMetadata = 1,
    IsVRVideoMetadataTrack = 2,
    HasChannelLayout = 4,
    HasAudioObjectMetadata = 8,
    HasSpatialAudioMetadata = 16,
    IsAudioObjectMetadataTrack = 32,
    IsSpatialAudioMetadataTrack = 64,
    IsOrientationMetadataTrack = 128,
};

// Bits of the answer of getFileFeatures.
enum FileFeature : uint32_t {
    HasVRVideoTracks = 1,
    HasSpatialAudioTracks = 2,
    HasOrientationTracks = 4,
    HasAlternateTracks = 8,
};

// Argument of getTrackSampleListByType.
enum SampleListType : uint32_t {
    ReferenceFrames = 0, // sync samples: those of type 1, and those of type 2 that are sync samples
    NonReferenceFrames = 1, // samples of type 0
    NonOutputFrames = 2, // samples of type 2
    OutputFramesInPresentationOrder = 3,
    AllSamplesInDecodingOrder = 4,
};

// Argument of getSyncSampleId.
enum SeekDirection : uint32_t {
    PREVIOUS = 0,
    NEXT = 1,
};

struct TrackInformation {
    uint32_t trackId; // initialization segment id in the upper 16 bits
    uint32_t alternateGroupId;
    uint32_t features; // TrackFeature bits
    uint32_t vrFeatures; // TrackVRFeature bits
    DynArray<char> trackURI; // text and its terminating zero, counted in size
    DynArray<uint32_t> alternateTrackIds;
    DynArray<TypeToTrackIDs> referenceTrackIds;
    DynArray<TypeToTrackIDs> trackGroupIds;
    DynArray<SampleInformation> sampleProperties;
    uint32_t maxSampleSize; // bytes
};

enum DecoderSpecInfoType : uint32_t {
    AVC_SPS = 7,
    AVC_PPS = 8,
    HEVC_VPS = 32,
    HEVC_SPS = 33,
    HEVC_PPS = 34,
    AudioSpecificConfig = 35,
    SpatialAudioConfig = 36,
};

struct DecoderSpecificInfo {
    DecoderSpecInfoType decSpecInfoType;
    DynArray<uint8_t> decSpecInfoData;
};

struct ChannelLayout {
    uint8_t speakerPosition;
    int16_t azimuth;
    int8_t elevation;
};

// Content of a channel layout box of an audio sample entry.
struct chnlProperty {
    uint8_t streamStructure; // 1: channel structured
    uint8_t definedLayout; // 0: listed speaker by speaker
    uint64_t omittedChannelsMap;
    uint8_t objectCount;
    uint16_t channelCount;
    DynArray<ChannelLayout> channelLayouts;
};

struct SpatialPosition {
    float x;
    float y;
    float z;
};

// Content of a spatial-audio configuration box.
struct SpatialAudioProperty {
    uint16_t configWord1;
    uint16_t configWord2;
    DynArray<SpatialPosition> positions;
    DynArray<DynArray<SpatialPosition>> positionGroups;
};

// One reference of a segment index.
struct SegmentInformation {
    uint32_t segmentId; // 1-based position in the index
    uint32_t earliestPresentationTime; // milliseconds
    uint32_t duration; // milliseconds
    uint64_t startDataOffset; // bytes
    uint32_t dataSize; // bytes
    uint8_t startsWithSAP;
    uint8_t sapType;
};

} // namespace VMF
