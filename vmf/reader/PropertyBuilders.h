// Turns the configuration boxes of sample entries into the records the reader keeps per sample
// description and hands out: decoder configurations, clean apertures, channel layouts, VR video
// and spatial-audio configurations.
#pragma once

#include "vmf/boxes/AudioSampleEntryBox.h"
#include "vmf/boxes/AvcConfigurationBox.h"
#include "vmf/boxes/HevcConfigurationBox.h"
#include "vmf/boxes/SPACConfigBox.h"
#include "vmf/boxes/VRVideoMetadataConfigBox.h"
#include "vmf/boxes/VisualSampleEntryBox.h"
#include "vmf/reader/ReaderTables.h"

namespace VMF {

// {7: start code and first SPS, 8: start code and first PPS}; an absent set gives empty bytes.
DecoderConfig buildAvcDecoderConfig(const AvcDecoderConfigurationRecord& record);
// {32: VPS, 33: SPS, 34: PPS}, each behind a start code, or empty.
DecoderConfig buildHevcDecoderConfig(const HevcDecoderConfigurationRecord& record);
// {35: decoder specific information} when the descriptor has one, else empty.
DecoderConfig buildAudioDecoderConfig(const ElementaryStreamDescriptorBox& box);
// {36: the whole payload of the box}.
DecoderConfig buildSpatialAudioDecoderConfig(const SPACConfigBox& box);

CleanApertureRecord buildCleanAperture(const CleanAperture& box);
// The speaker list is kept only for a channel-structured layout listed speaker by speaker.
ChannelLayoutRecord buildChannelLayout(const ChannelLayoutBox& box);
Vector<uint16_t> buildVRVideoConfig(const VRVideoMetadataConfigBox& box);
SpatialAudioRecord buildSpatialAudio(const SPACConfigBox& box);

// True when a track of the list refers to trackId with the reference type.
bool isTrackReferenced(WriteOnceMap<uint32_t, TrackInfo>& tracks, uint32_t trackId, uint32_t referenceType);

} // namespace VMF
