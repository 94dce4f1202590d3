// Property records of sample descriptions.
#include "vmf/reader/PropertyBuilders.h"

#include <algorithm>

namespace VMF {

// Indexing the map creates both entries before each set is fetched, so the SPS and PPS keys are
// present even when the record lacks one of the sets.
DecoderConfig buildAvcDecoderConfig(const AvcDecoderConfigurationRecord& record)
{
    DecoderConfig config;
    record.getOneParameterSet(config[AVC_SPS], AvcDecoderConfigurationRecord::kSequenceParameterSet);
    record.getOneParameterSet(config[AVC_PPS], AvcDecoderConfigurationRecord::kPictureParameterSet);
    return config;
}

// As with AVC, indexing creates all three keys before each set is fetched, so the map holds VPS,
// SPS and PPS entries whatever the record carries.
DecoderConfig buildHevcDecoderConfig(const HevcDecoderConfigurationRecord& record)
{
    DecoderConfig config;
    record.getOneParameterSet(config[HEVC_SPS], HevcDecoderConfigurationRecord::kSequenceParameterSet);
    record.getOneParameterSet(config[HEVC_PPS], HevcDecoderConfigurationRecord::kPictureParameterSet);
    record.getOneParameterSet(config[HEVC_VPS], HevcDecoderConfigurationRecord::kVideoParameterSet);
    return config;
}

// Unlike the video builders, the key is added only when the descriptor yields bytes, so an empty
// map means the stream has no decoder specific information.
DecoderConfig buildAudioDecoderConfig(const ElementaryStreamDescriptorBox& box)
{
    DecoderConfig config;
    Vector<uint8_t> bytes;
    if (box.getOneParameterSet(bytes)) {
        config[AudioSpecificConfig] = std::move(bytes);
    }
    return config;
}

// The key is created by indexing and then filled, so it is present even if the box leaves no
// bytes.
DecoderConfig buildSpatialAudioDecoderConfig(const SPACConfigBox& box)
{
    DecoderConfig config;
    box.getConfigData(config[SpatialAudioConfig]);
    return config;
}

// Each fraction fills two neighbouring words, numerator first. A width of 1920/1 gives words[0] =
// 1920 and words[1] = 1, and the vertical offset lands in words[6] and words[7].
CleanApertureRecord buildCleanAperture(const CleanAperture& box)
{
    CleanApertureRecord record;
    const CleanAperture::Fraction fractions[4]
        = { box.getWidth(), box.getHeight(), box.getHorizOffset(), box.getVertOffset() };
    for (int i = 0; i < 4; ++i) {
        record.words[2 * i] = fractions[i].first;
        record.words[2 * i + 1] = fractions[i].second;
    }
    return record;
}

// The scalar fields are copied in every case. The speaker list is fetched only when there are
// channels, the stream is channel-structured and no defined layout is named, so any other case
// leaves layouts empty.
ChannelLayoutRecord buildChannelLayout(const ChannelLayoutBox& box)
{
    ChannelLayoutRecord record;
    record.streamStructure = box.getStreamStructure();
    record.definedLayout = box.getDefinedLayout();
    record.omittedChannelsMap = box.getOmittedChannelsMap();
    record.objectCount = box.getObjectCount();
    record.channelCount = box.getChannelNumber();
    if (record.channelCount != 0 && record.streamStructure == ChannelLayoutBox::ChannelStructured
        && record.definedLayout == 0) {
        record.layouts = box.getChannelLayouts();
    }
    return record;
}

Vector<uint16_t> buildVRVideoConfig(const VRVideoMetadataConfigBox& box)
{
    return box.getMetadataTypes();
}

SpatialAudioRecord buildSpatialAudio(const SPACConfigBox& box)
{
    SpatialAudioRecord record;
    record.configWord1 = box.getConfigWord1();
    record.configWord2 = box.getConfigWord2();
    record.positions = box.getPositions();
    record.positionGroups = box.getPositionGroups();
    return record;
}

// Scans each track's list for this reference type, including the track trackId itself, and stops
// at the first match.
bool isTrackReferenced(WriteOnceMap<uint32_t, TrackInfo>& tracks, uint32_t trackId, uint32_t referenceType)
{
    for (auto& entry : tracks) {
        auto references = entry.second.trackReferences.find(referenceType);
        if (references != entry.second.trackReferences.end()
            && std::find(references->second.begin(), references->second.end(), trackId)
                != references->second.end()) {
            return true;
        }
    }
    return false;
}

} // namespace VMF
