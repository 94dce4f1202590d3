// VR metadata packages: the big-endian VR video package, the suite's little-endian package and the
// loudspeaker layout, each read field by field within the bytes given.
#include "MetadataParser.h"

#include <kvr/MemorySystem.h>

#include <cstring>
#include <new>

namespace KVR {

namespace {

// The image and audio records are copied byte for byte into host structs, so the build stops on
// any target that is not little-endian; the big-endian VR video package is read through
// BigEndianCursor instead.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the suite's records are adopted in memory form");

// Record lengths of the suite's package by the type byte at a record's start (0 image, 1 and 2
// audio, 3 stepped over); the parse loop advances by these.
constexpr uint64_t kImageRecordLength = 92;
constexpr uint64_t kAudioRecordLength = 20;
constexpr uint64_t kAudioRecord1Length = 24;
constexpr uint64_t kSkippedRecordLength = 16;
// Used wherever either package kind gives a field of view of 0.
constexpr float kDefaultFieldOfView = 190.0f;

// Allocates with 8-byte alignment and value-initializes a T in place; yields null when there is no
// allocator or the allocation fails, and each caller in this file checks for null before use.
template <class T> T* newObject(MemoryAllocator* allocator)
{
    void* block = allocator ? allocator->Allocate(sizeof(T), 8) : nullptr;
    return block ? new (block) T() : nullptr;
}

// Runs the destructor and returns the block to the same allocator; a null object is ignored. A
// non-null object implies an allocator, since newObject returns null without one.
template <class T> void deleteObject(MemoryAllocator* allocator, T* object)
{
    if (!object)
        return;
    object->~T();
    allocator->Free(object);
}

// Big-endian fields of the VR video package; the reader is given a length it never passes.
class BigEndianCursor {
public:
    explicit BigEndianCursor(const uint8_t* bytes)
        : m_bytes(bytes)
    {
    }
    // Example: bytes 0x01 0x02 give 0x0102 = 258. Each read advances the offset by its own width.
    uint16_t u16()
    {
        const uint16_t value = uint16_t((m_bytes[m_offset] << 8) | m_bytes[m_offset + 1]);
        m_offset += 2;
        return value;
    }
    uint32_t u32()
    {
        const uint32_t value = (uint32_t(m_bytes[m_offset]) << 24) | (uint32_t(m_bytes[m_offset + 1]) << 16)
            | (uint32_t(m_bytes[m_offset + 2]) << 8) | uint32_t(m_bytes[m_offset + 3]);
        m_offset += 4;
        return value;
    }
    // The four bytes are assembled as an integer and their bits copied into the float, so the
    // value keeps exactly the bit pattern the package stores.
    float f32()
    {
        const uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    void floats(float* out, int count)
    {
        for (int i = 0; i < count; ++i)
            out[i] = f32();
    }
    // Bytes read so far; the package parser adds this to its caller's consumed count.
    uint64_t offset() const { return m_offset; }

private:
    const uint8_t* m_bytes;
    uint64_t m_offset = 0;
};

} // namespace

// Both maps, newObject and the freeing of adopted package bytes all use this one default heap
// allocator.
MetadataParser::MetadataParser()
    : m_allocator(MemorySystem::DefaultHeapAllocator())
    , m_imageSources(m_allocator)
    , m_audioSources(m_allocator)
{
}

// Frees the adopted package bytes, then destroys each stored container through the allocator that
// made it.
MetadataParser::~MetadataParser()
{
    if (m_allocator)
        m_allocator->Free(m_package);
    for (auto& entry : m_imageSources)
        deleteObject(m_allocator, entry.second);
    for (auto& entry : m_audioSources)
        deleteObject(m_allocator, entry.second);
}

// When the map refuses the insert (the id is already stored), the new container is destroyed, so
// the first container stored for an id is the one kept.
void MetadataParser::storeImageSource(uint8_t id, VideoMetadataContainer* container)
{
    if (m_imageSources.insert(id, container) == ImageSourceMap::InvalidIterator)
        deleteObject(m_allocator, container);
}

void MetadataParser::storeAudioSource(uint8_t id, AudioMetadataContainer* container)
{
    if (m_audioSources.insert(id, container) == AudioSourceMap::InvalidIterator)
        deleteObject(m_allocator, container);
}

// Allocates a container, fills it from record and, when runUpdate is set, calls its update before
// storing it under record.sourceId; false only when allocation fails.
bool MetadataParser::storeImageRecord(const ImageSourceMetadata0& record, bool runUpdate)
{
    VideoMetadataContainer* container = newObject<VideoMetadataContainer>(m_allocator);
    if (!container)
        return false;
    container->setMetadata(record);
    if (runUpdate)
        container->update();
    storeImageSource(record.sourceId, container);
    return true;
}

// Like storeImageRecord, but keyed by a separately given sourceId and without the update call.
bool MetadataParser::storeVideoRecord(const VRVideoMetadataStruct& record, uint8_t sourceId)
{
    VideoMetadataContainer* container = newObject<VideoMetadataContainer>(m_allocator);
    if (!container)
        return false;
    container->setMetadata(record, sourceId);
    storeImageSource(sourceId, container);
    return true;
}

// Example: type 2 gives 82 bytes, type 4 gives 24, type 0 or 9 gives 22; each equals the bytes the
// cursor reads for that type.
uint64_t MetadataParser::kvrPackageLength(uint16_t type)
{
    if (type >= 1 && type <= 3)
        return CameraPackageLength;
    return type == 4 ? PanoramaPackageLength : PlainPackageLength;
}

bool MetadataParser::parseKVRMetadataPackage(
    uint8_t sourceId, const uint8_t* package, uint64_t remaining, uint64_t& consumed)
{
    if (!package || remaining < 2)
        return false;
    // The type is peeked only to size the package; the cursor reads the same two bytes again as
    // projectionType.
    const uint16_t type = uint16_t((package[0] << 8) | package[1]);
    const uint64_t length = kvrPackageLength(type);
    // Checking the whole length up front is what keeps every later cursor read inside the given
    // bytes.
    if (remaining < length)
        return false;

    BigEndianCursor in(package);
    VRVideoMetadataStruct record;
    record.projectionType = in.u16();
    // Camera types read 2 + 16 intrinsics + 16 distortion + 16 orientation + 8 + 16 source
    // rectangle + 4 + 4 = 82 bytes; type 4 reads 2 + 2 + 16 + 4 = 24; the rest read 2 + 16 + 4 =
    // 22.
    const bool camera = type >= 1 && type <= 3;
    if (type == 4)
        record.eye = in.u16();
    if (camera) {
        record.principalPointX = in.f32();
        record.principalPointY = in.f32();
        record.focalLength = in.f32();
        record.intrinsic4 = in.f32();
        in.floats(record.distortion, 4);
        record.yaw = in.f32();
        record.pitch = in.f32();
        record.roll = in.f32();
        record.orientation4 = in.f32();
        record.further[0] = in.u32();
        record.further[1] = in.u32();
    }
    in.floats(record.sourceRect, 4);
    if (camera) {
        record.horizontalFov = in.f32();
        if (record.horizontalFov == 0.0f)
            record.horizontalFov = kDefaultFieldOfView;
    }
    record.verticalFov = in.f32();
    // Added rather than assigned, so a caller walking several packages of one sample keeps a
    // running total.
    consumed += in.offset();
    // The store's result is not passed on: true means the bytes were read, even when allocation
    // failed or the source id was already taken.
    storeImageRecord(ImageSourceMetadata0(record, sourceId), true);
    return true;
}

bool MetadataParser::parseImageSourceRecord(uint8_t* record)
{
    // The package's own bytes are corrected before they are adopted: eye minus 1 becomes the eye,
    // and a field of view of 0 means the lens default.
    record[offsetof(ImageSourceMetadata0, eye)] = uint8_t(record[offsetof(ImageSourceMetadata0, eye)] + 1);
    // Read through memcpy because the field lies at an arbitrary byte of the package, which need
    // not be aligned for a float; the edits stay in the adopted package bytes, and the eye byte
    // wraps from 255 to 0.
    float fieldOfView;
    std::memcpy(&fieldOfView, record + offsetof(ImageSourceMetadata0, fieldOfView), sizeof(fieldOfView));
    if (fieldOfView == 0.0f) {
        fieldOfView = kDefaultFieldOfView;
        std::memcpy(record + offsetof(ImageSourceMetadata0, fieldOfView), &fieldOfView, sizeof(fieldOfView));
    }
    ImageSourceMetadata0 metadata;
    std::memcpy(static_cast<void*>(&metadata), record, sizeof(metadata));
    return storeImageRecord(metadata, true);
}

bool MetadataParser::parseVexoVistelMetadataPackage(uint8_t* bytes, uint64_t size)
{
    // Ownership of bytes is taken even when parsing then fails; the earlier package is freed
    // unless the same pointer comes again, and a null bytes returns true only for size 0.
    if (m_allocator && m_package != bytes)
        m_allocator->Free(m_package);
    m_package = bytes;
    if (!bytes)
        return size == 0;
    uint64_t offset = 0;
    // Example: a 112-byte package with an image record then a type 1 audio record steps offset 0,
    // 92, 112 and stops; one extra byte of type 3 fails, since 1 is less than 16.
    while (offset < size) {
        uint8_t* record = bytes + offset;
        const uint64_t left = size - offset;
        uint64_t length = 0;
        switch (record[0]) {
        case 0:
            length = kImageRecordLength;
            break;
        case 1:
            length = kAudioRecordLength;
            break;
        case 2:
            length = kAudioRecord1Length;
            break;
        case 3:
            length = kSkippedRecordLength;
            break;
        default:
            return false;
        }
        // This check comes before any byte past the type is read.
        if (left < length)
            return false;
        if (record[0] == 0) {
            parseImageSourceRecord(record);
        } else if (record[0] == 1 || record[0] == 2) {
            // Audio records are keyed by their second byte; when allocation fails the record is
            // skipped and the walk goes on.
            AudioMetadataContainer* container = newObject<AudioMetadataContainer>(m_allocator);
            if (container) {
                if (record[0] == 1) {
                    AudioSourceMetadata0 audio;
                    std::memcpy(&audio, record, sizeof(audio));
                    container->setMetadata(audio);
                } else {
                    AudioSourceMetadata1 audio;
                    std::memcpy(static_cast<void*>(&audio), record, sizeof(audio));
                    container->setMetadata(audio);
                }
                storeAudioSource(record[1], container);
            }
        }
        offset += length;
    }
    return true;
}

bool MetadataParser::parseAudioLoudspeakerConfig(const VMF::chnlProperty& layout)
{
    // Bit 0 of streamStructure marks channels as present; without it nothing is stored.
    if ((layout.streamStructure & 1) == 0)
        return false;
    // A nonzero definedLayout names the whole layout by code, so one container under key 0 holds
    // it with the omitted channels map.
    if (layout.definedLayout != 0) {
        VRAudioLoudspeakerMetadata loudspeaker(0);
        loudspeaker.definedLayout = layout.definedLayout;
        loudspeaker.omittedChannelsMap = layout.omittedChannelsMap;
        if (AudioMetadataContainer* container = newObject<AudioMetadataContainer>(m_allocator)) {
            container->setMetadata(loudspeaker);
            storeAudioSource(0, container);
        }
        return true;
    }
    // Only entries the property holds are read; keys are 8-bit channel indexes.
    uint64_t count = layout.channelCount;
    // Example: channelCount 300 with 300 entries is cut to 256 keys, 0 to 255; channelCount 8 with
    // 6 entries reads 6.
    if (count > layout.channelLayouts.size)
        count = layout.channelLayouts.size;
    if (count > 256)
        count = 256;
    for (uint64_t i = 0; i < count; ++i) {
        const VMF::ChannelLayout& entry = layout.channelLayouts[i];
        VRAudioLoudspeakerMetadata loudspeaker(static_cast<uint8_t>(i));
        loudspeaker.speakerPosition = entry.speakerPosition;
        // Azimuth and elevation are copied only for speakerPosition 126; any other position leaves
        // them as the constructor set them.
        if (entry.speakerPosition == 126) {
            loudspeaker.azimuth = entry.azimuth;
            loudspeaker.elevation = entry.elevation;
        }
        AudioMetadataContainer* container = newObject<AudioMetadataContainer>(m_allocator);
        // An allocation failure ends the loop: channels stored before it stay and the call still
        // returns true.
        if (!container)
            break;
        container->setMetadata(loudspeaker);
        storeAudioSource(static_cast<uint8_t>(i), container);
    }
    return true;
}

bool MetadataParser::setDefaultAudioMetadataPackage(uint8_t sourceId)
{
    // True even when no container could be allocated; an id already stored keeps its first
    // container.
    if (AudioMetadataContainer* container = newObject<AudioMetadataContainer>(m_allocator)) {
        container->setMetadata(AudioSourceMetadata1(sourceId));
        storeAudioSource(sourceId, container);
    }
    return true;
}

} // namespace KVR
