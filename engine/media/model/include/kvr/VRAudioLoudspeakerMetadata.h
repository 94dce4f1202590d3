// One loudspeaker channel or one audio source as the file's channel layout describes it.
#pragma once

#include <cstdint>

namespace KVR {

struct VRAudioLoudspeakerMetadata {
    VRAudioLoudspeakerMetadata() = default;
    explicit VRAudioLoudspeakerMetadata(uint8_t channel)
        : channelIndex(channel)
    {
    }
    VRAudioLoudspeakerMetadata(const VRAudioLoudspeakerMetadata&) = default;
    VRAudioLoudspeakerMetadata& operator=(const VRAudioLoudspeakerMetadata&) = default;

    uint8_t channelIndex = 0; // the source id for stream-level sources
    uint8_t definedLayout = 0; // ISO channel configuration code; 0: positions given per channel
    // Speaker i is omitted when bit 56 - 8 * (i / 8) + i % 8 is set.
    uint64_t omittedChannels = 0;
    uint8_t speakerPosition = 0; // ISO output channel position 0 ... 31; 126: explicit angles
    int16_t azimuth = 0; // degrees, for an explicit position
    int8_t elevation = 0; // degrees, for an explicit position
};

} // namespace KVR
