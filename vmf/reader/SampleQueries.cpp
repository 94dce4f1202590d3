// What the reader hands to decoders: sample bytes, decoder configurations and the property
// records of a sample's description.
#include "vmf/reader/VMFFileReaderImpl.h"

#include "vmf/reader/TrackId.h"

#include <algorithm>

namespace VMF {

namespace {

// Length-prefixed NAL units (4-byte big-endian lengths) to start codes, in place. A unit whose
// length runs past the buffer ends the conversion; nothing outside the buffer is touched.
void convertToStartCodes(char* buffer, uint32_t length)
{
    // The position is 64-bit, so neither position + 4 nor position + 4 + unit can wrap for any
    // 32-bit length. For example, with length 10 and a first length field of 3: 3 <= 10 - 0 - 4,
    // so those four bytes are converted and position becomes 7; then 7 + 4 > 10 ends the loop.
    uint64_t position = 0;
    while (position + 4 <= length) {
        auto* bytes = reinterpret_cast<uint8_t*>(buffer + position);
        const uint32_t unit
            = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
        // The loop condition keeps position + 4 <= length, so this subtraction cannot go below
        // zero. A unit that exactly fills the rest of the buffer is still converted.
        if (unit > length - position - 4) {
            break;
        }
        // Only the four length bytes are rewritten, to 00 00 00 01. Payload bytes stay where they
        // are, so the sample's size does not change.
        bytes[0] = 0;
        bytes[1] = 0;
        bytes[2] = 0;
        bytes[3] = 1;
        position += 4 + uint64_t(unit);
    }
}

// Source must offer size(), begin() and end(), and its elements must be assignable to Element; the
// result has exactly source.size() entries.
template <class Element, class Source> DynArray<Element> copyToArray(const Source& source)
{
    DynArray<Element> result(source.size());
    std::copy(source.begin(), source.end(), result.begin());
    return result;
}

// Only x, y and z of each stored position are carried over, in the same order.
DynArray<SpatialPosition> copyPositions(const SPACConfigBox::PositionList& positions)
{
    DynArray<SpatialPosition> result(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        result[i] = { positions[i].x, positions[i].y, positions[i].z };
    }
    return result;
}

} // namespace

// bufferSize is in and out: when the sample is larger, it receives the needed size and
// BUFFER_SIZE_TOO_SMALL is returned, so the caller can allocate and call again.
int32_t VMFFileReaderImpl::getTrackSampleData(
    uint32_t trackId, uint32_t sampleId, char* buffer, uint32_t& bufferSize, bool videoByteStreamHeaders)
{
    return guarded([&]() -> int32_t {
        SampleLocation location;
        if (const int32_t result = locateSample(trackId, sampleId, location)) {
            return result;
        }
        const uint32_t size = location.track->dataSize(location.index);
        // This check comes before the null-buffer check, so a caller can pass a null buffer with
        // bufferSize 0 just to learn the size. A sample of size 0 goes on with a null buffer and
        // reads nothing.
        if (bufferSize < size) {
            bufferSize = size;
            return BUFFER_SIZE_TOO_SMALL;
        }
        if (buffer == nullptr && size > 0) {
            return INVALID_FUNCTION_PARAMETER;
        }
        StreamReader* reader = location.segment->streamReader.get();
        if (reader == nullptr) {
            return FILE_READ_ERROR;
        }
        // One failed read must not fail every later one.
        reader->clearFlags();
        // The seek is skipped when the stream already stands at the sample's offset, as it does
        // when samples are read back to back.
        const int64_t offset = static_cast<int64_t>(location.track->dataOffset(location.index));
        if (reader->tell() != offset) {
            reader->seek(offset);
        }
        reader->read(buffer, size);
        // bufferSize reports the requested size even if the read then fails and FILE_READ_ERROR is
        // returned.
        bufferSize = size;
        if (!reader->good()) {
            return FILE_READ_ERROR;
        }
        // The sample entry type decides what follows. AVC and HEVC data may be converted, mp4a,
        // mp4v and urim are returned as read, and any other type returns UNSUPPORTED_CODE_TYPE
        // with the bytes already in the buffer.
        const SampleKind& kind = location.track->kind(location.index);
        switch (kind.sampleEntryType) {
        case fourCC("avc1"):
        case fourCC("hvc1"):
        case fourCC("hev1"): {
            if (!videoByteStreamHeaders) {
                return OK;
            }
            TrackProperties* track
                = findTrackProperties(IdPair(initSegmentIdOf(trackId), localTrackIdOf(trackId)));
            // If the track properties, or a length size for this sample description, are not
            // found, 4-byte lengths are assumed.
            uint8_t lengthSize = 4;
            if (track != nullptr) {
                auto found = track->nalLengthSizes.find(kind.sampleDescriptionIndex);
                if (found != track->nalLengthSizes.end()) {
                    lengthSize = found->second;
                }
            }
            // Start codes replace 4-byte length fields in place; other sizes cannot be converted.
            if (lengthSize != 4) {
                return UNSUPPORTED_CODE_TYPE;
            }
            convertToStartCodes(buffer, size);
            return OK;
        }
        case fourCC("mp4a"):
        case fourCC("mp4v"):
        case fourCC("urim"):
            return OK;
        default:
            return UNSUPPORTED_CODE_TYPE;
        }
    });
}

// Every failure after initialization, whether the sample, its track or a configuration for its
// description index is missing, returns INVALID_ITEM_ID. The property queries below return
// INVALID_SAMPLE_DESCRIPTION_INDEX for a missing record instead.
int32_t VMFFileReaderImpl::getDecoderConfiguration(
    uint32_t trackId, uint32_t sampleId, DynArray<DecoderSpecificInfo>& decoderInfos)
{
    return guarded([&]() -> int32_t {
        if (const int32_t result = checkInitialized()) {
            return result;
        }
        const IdPair pair(initSegmentIdOf(trackId), localTrackIdOf(trackId));
        SampleLocation location;
        TrackProperties* track = findTrackProperties(pair);
        if (findSegmentOfSample(pair, sampleId, location) != OK || track == nullptr) {
            return INVALID_ITEM_ID;
        }
        auto config = track->decoderConfigs.find(location.track->kind(location.index).sampleDescriptionIndex);
        if (config == track->decoderConfigs.end()) {
            return INVALID_ITEM_ID;
        }
        // There is one output entry per stored (type, bytes) pair, in the container's iteration
        // order. decoderInfos is replaced only on success, so it keeps its old contents on any
        // error.
        DynArray<DecoderSpecificInfo> result(config->second.size());
        std::size_t k = 0;
        for (const auto& [type, bytes] : config->second) {
            result[k].decSpecInfoType = static_cast<DecoderSpecInfoType>(type);
            result[k++].decSpecInfoData = copyToArray<uint8_t>(bytes);
        }
        decoderInfos = std::move(result);
        return OK;
    });
}

// Like the other property queries, this one resolves the sample and its track through
// locateDescription, then looks up the record by the sample's description index.
int32_t VMFFileReaderImpl::getPropertyVRVideoConfig(
    uint32_t trackId, uint32_t sampleId, DynArray<uint16_t>& metadataTypes)
{
    return guarded([&]() -> int32_t {
        SampleLocation location;
        TrackProperties* track = nullptr;
        if (const int32_t result = locateDescription(trackId, sampleId, location, track)) {
            return result;
        }
        auto record = track->vrVideoConfigs.find(location.track->kind(location.index).sampleDescriptionIndex);
        if (record == track->vrVideoConfigs.end()) {
            return INVALID_SAMPLE_DESCRIPTION_INDEX;
        }
        // The metadata types are copied as stored; metadataTypes is left untouched on every error
        // path.
        metadataTypes = copyToArray<uint16_t>(record->second);
        return OK;
    });
}

int32_t VMFFileReaderImpl::getPropertySpatialAudio(
    uint32_t trackId, uint32_t sampleId, SpatialAudioProperty& spatialAudioProperty)
{
    return guarded([&]() -> int32_t {
        SampleLocation location;
        TrackProperties* track = nullptr;
        if (const int32_t result = locateDescription(trackId, sampleId, location, track)) {
            return result;
        }
        auto record
            = track->spatialAudioConfigs.find(location.track->kind(location.index).sampleDescriptionIndex);
        if (record == track->spatialAudioConfigs.end()) {
            return INVALID_SAMPLE_DESCRIPTION_INDEX;
        }
        const SpatialAudioRecord& spatial = record->second;
        // Each position group becomes its own array, keeping group order. The output fields are
        // assigned only after all copies are built.
        DynArray<DynArray<SpatialPosition>> groups(spatial.positionGroups.size());
        for (std::size_t i = 0; i < spatial.positionGroups.size(); ++i) {
            groups[i] = copyPositions(spatial.positionGroups[i]);
        }
        spatialAudioProperty.configWord1 = spatial.configWord1;
        spatialAudioProperty.configWord2 = spatial.configWord2;
        spatialAudioProperty.positions = copyPositions(spatial.positions);
        spatialAudioProperty.positionGroups = std::move(groups);
        return OK;
    });
}

int32_t VMFFileReaderImpl::getPropertyChnl(uint32_t trackId, uint32_t sampleId, chnlProperty& chnl)
{
    return guarded([&]() -> int32_t {
        SampleLocation location;
        TrackProperties* track = nullptr;
        if (const int32_t result = locateDescription(trackId, sampleId, location, track)) {
            return result;
        }
        auto record = track->channelLayouts.find(location.track->kind(location.index).sampleDescriptionIndex);
        if (record == track->channelLayouts.end()) {
            return INVALID_SAMPLE_DESCRIPTION_INDEX;
        }
        const ChannelLayoutRecord& layout = record->second;
        // Each speaker entry carries over its position, azimuth and elevation in record order.
        DynArray<ChannelLayout> speakers(layout.layouts.size());
        for (std::size_t i = 0; i < layout.layouts.size(); ++i) {
            speakers[i] = { layout.layouts[i].speakerPosition, layout.layouts[i].azimuth,
                layout.layouts[i].elevation };
        }
        // The scalar fields are assigned together with the speaker list, and only on success.
        chnl.streamStructure = layout.streamStructure;
        chnl.definedLayout = layout.definedLayout;
        chnl.omittedChannelsMap = layout.omittedChannelsMap;
        chnl.objectCount = layout.objectCount;
        chnl.channelCount = layout.channelCount;
        chnl.channelLayouts = std::move(speakers);
        return OK;
    });
}

// Errors from locateSample are passed through unchanged. A sample that is found but whose track
// properties are missing gives INVALID_SAMPLE_DESCRIPTION_INDEX with track left null, so callers
// must check the result before using track.
int32_t VMFFileReaderImpl::locateDescription(
    uint32_t trackId, uint32_t sampleId, SampleLocation& location, TrackProperties*& track)
{
    if (const int32_t result = locateSample(trackId, sampleId, location)) {
        return result;
    }
    track = findTrackProperties(IdPair(initSegmentIdOf(trackId), localTrackIdOf(trackId)));
    return track == nullptr ? INVALID_SAMPLE_DESCRIPTION_INDEX : OK;
}

} // namespace VMF
