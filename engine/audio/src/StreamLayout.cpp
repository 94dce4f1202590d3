// Defined-layout, speaker-position and channel-order tables of the interleaved processor.
#include "StreamLayout.h"

#include "AacChannelPlaces.h"

#include <algorithm>
#include <cstddef>

namespace KVR {

namespace {

// One loudspeaker of a defined layout, in degrees; an lfe entry still uses up an input channel in
// describeLoudspeakers but adds no stream channel.
struct Speaker {
    int16_t azimuth;
    int8_t elevation;
    bool lfe = false;
};

constexpr Speaker kLfe { 0, 0, true };

struct DefinedLayout {
    uint8_t code;
    uint8_t count;
    Speaker speakers[StreamLayout::MaxChannels];
};

// ISO channel configurations, loudspeakers in channel order.
const DefinedLayout kDefinedLayouts[] = {
    { 2, 2, { { 30, 0 }, { -30, 0 } } },
    { 3, 3, { { 0, 0 }, { 30, 0 }, { -30, 0 } } },
    { 4, 4, { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 180, 0 } } },
    { 5, 5, { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 } } },
    { 6, 6, { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 }, kLfe } },
    { 7, 8, { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 45, 0 }, { -45, 0 }, { 110, 0 }, { -110, 0 }, kLfe } },
    { 9, 3, { { 30, 0 }, { -30, 0 }, { 180, 0 } } },
    { 10, 4, { { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 } } },
    { 11, 7, { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 }, { 180, 0 }, kLfe } },
    { 12, 8, { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 }, { 135, 0 }, { -135, 0 }, kLfe } },
    { 13, 24,
        { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 60, 0 }, { -60, 0 }, { 90, 0 }, { -90, 0 }, { 135, 0 },
            { -135, 0 }, { 180, 0 }, kLfe, kLfe, { 0, 35 }, { 45, 35 }, { -45, 35 }, { 90, 35 }, { -90, 35 },
            { 0, 90 }, { 135, 35 }, { -135, 35 }, { 180, 35 }, { 0, -15 }, { 45, -15 }, { -45, -15 } } },
    { 14, 8, { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 }, kLfe, { 30, 35 }, { -30, 35 } } },
    { 15, 12,
        { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 90, 0 }, { -90, 0 }, { 135, 0 }, { -135, 0 }, { 45, 35 },
            { -45, 35 }, { 180, 45 }, kLfe, kLfe } },
    { 16, 11,
        { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 }, kLfe, { 30, 35 }, { -30, 35 },
            { 110, 35 }, { -110, 35 }, { 0, 90 } } },
    { 17, 11,
        { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 }, kLfe, { 30, 35 }, { -30, 35 },
            { 110, 35 }, { -110, 35 }, { 0, 90 } } },
    { 18, 13,
        { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 }, { 135, 0 }, { -135, 0 }, kLfe, { 30, 35 },
            { -30, 35 }, { 110, 35 }, { -110, 35 }, { 0, 90 } } },
    { 19, 12,
        { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 }, { 135, 0 }, { -135, 0 }, kLfe, { 30, 35 },
            { -30, 35 }, { 135, 35 }, { -135, 35 } } },
    { 20, 14,
        { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 }, { 135, 0 },
            { -135, 0 }, kLfe, { 45, 35 }, { -45, 35 }, { 110, 35 }, { -110, 35 } } },
};

// Output channel positions by code 0 ... 31; skipped codes are marked.
struct Position {
    int16_t azimuth;
    int8_t elevation;
    bool skip = false;
};
// Codes marked kSkip (3, 11, 12 and 26) add no stream channel, and the input channel they stand
// for is left unused.
constexpr Position kSkip { 0, 0, true };
// clang-format off
const Position kSpeakerPositions[32] = {
    { 30, 0 },   { -30, 0 },   { 0, 0 },    kSkip,        { 110, 0 },   { -110, 0 },  { 22, 0 },   { -22, 0 },
    { 135, 0 },  { -135, 0 },  { 180, 0 },  kSkip,        kSkip,        { 90, 0 },    { -90, 0 },  { 60, 0 },
    { -60, 0 },  { 30, 35 },   { -30, 35 }, { 0, 35 },    { 135, 35 },  { -135, 35 }, { 180, 35 }, { 90, 35 },
    { -90, 35 }, { 0, 90 },    kSkip,       { 45, -15 },  { -45, -15 }, { 0, -15 },   { 110, 35 }, { -110, 35 },
};
// clang-format on
constexpr uint8_t kExplicitPosition = 126;

// count can be below the stream's channel count, so an input missing from input is never rendered:
// FiveOne {0, 1, 2, 4, 5} never reads input 3.
struct Order {
    ChannelConfig config;
    uint8_t count;
    uint8_t input[14];
};

// Stream channel k is fed by input channel input[k]. AAC 5.0 and 5.1 come centre first; AAC 7.1
// (configuration 7) comes centre, left, right, sides, backs, LFE.
const Order kOrders[] = {
    { ChannelConfig::Quad, 4, { 0, 1, 2, 3 } },
    { ChannelConfig::QuadAAC, 4, { 0, 1, 2, 3 } },
    { ChannelConfig::Five, 5, { 0, 1, 2, 3, 4 } },
    { ChannelConfig::FiveAAC, 5, { 1, 2, 0, 3, 4 } },
    { ChannelConfig::FiveOne, 5, { 0, 1, 2, 4, 5 } },
    { ChannelConfig::FiveOneAAC, 5, { 1, 2, 0, 3, 4 } },
    { ChannelConfig::Seven, 7, { 0, 1, 2, 3, 4, 5, 6 } },
    { ChannelConfig::SevenAAC, 7, { 0, 1, 2, 3, 4, 5, 6 } },
    { ChannelConfig::SevenOne, 7, { 0, 2, 1, 4, 5, 6, 7 } },
    { ChannelConfig::SevenOneAAC, 7, { 1, 0, 2, 3, 4, 5, 6 } },
    { ChannelConfig::EightAAC, 8, { 0, 1, 2, 3, 4, 5, 6, 7 } },
    { ChannelConfig::TenAAC, 10, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
    { ChannelConfig::ThirteenAAC, 13, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } },
    { ChannelConfig::FourteenAAC, 14, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 } },
};

// The map holds speakers 0 ... 7 in its top byte, 8 ... 15 in the next and so on, each at its
// index mod 8 from that byte's low bit: speaker 9 is bit 56 - 8 + 1 = 49 and speaker 63 is bit 7.
// Speakers from 64 on give a negative bit and count as present.
bool omitted(uint64_t map, int speaker)
{
    const int bit = 56 - 8 * (speaker / 8) + speaker % 8;
    return bit >= 0 && bit < 64 && ((map >> bit) & 1u);
}

// Appends one stream channel and checks no bound itself; describeLoudspeakers tests limit before
// each call.
void addChannel(StreamLayout& layout, double azimuth, double elevation, int input)
{
    const int k = layout.channelCount++;
    layout.azimuth[k] = azimuth;
    layout.elevation[k] = elevation;
    layout.inputChannel[k] = input;
}

// Loudspeaker metadata: a defined layout, or a position per container.
void describeLoudspeakers(const AudioMetadataMap& metadata, int inputChannels, StreamLayout& layout)
{
    // limit caps the stream channels at min(inputChannels, 24), the bound describeStream promises.
    const int limit = std::min(inputChannels, StreamLayout::MaxChannels);
    // The first container alone says whether a defined layout applies and which loudspeakers it
    // omits; describeStream calls this only after finding a first container.
    const VRAudioLoudspeakerMetadata& head = metadata.begin().getValue()->getVRMetadata();
    layout.layoutName = "custom";
    layout.inputType = StreamLayout::InputLoudspeakers;
    if (head.definedLayout != 0) {
        for (const DefinedLayout& defined : kDefinedLayouts) {
            // Codes in kDefinedLayouts are unique, so at most one entry matches; an unknown code
            // adds nothing, and describeStream then reports Bypass.
            if (defined.code != head.definedLayout)
                continue;
            // Omitted loudspeakers are absent from the stream: the next present one takes their input.
            int input = 0;
            // Example: code 6 with speaker 0 omitted (bit 56 set): speakers 1 ... 4 take inputs 0
            // ... 3, the lfe entry at 5 uses up input 4, and four stream channels result. The loop
            // also stops when the inputs or the limit run out.
            for (int i = 0; i < defined.count && input < inputChannels && layout.channelCount < limit; ++i) {
                if (omitted(head.omittedChannelsMap, i))
                    continue;
                const Speaker& speaker = defined.speakers[i];
                if (!speaker.lfe)
                    addChannel(layout, speaker.azimuth, speaker.elevation, input);
                ++input;
            }
        }
        // Returns even when no code matched, so the per-container positions are never read for a
        // nonzero definedLayout.
        return;
    }
    // place is the input channel a container stands for and advances for every container, so a
    // null container or an unknown position leaves its input unused instead of shifting later
    // ones; past the limit the loop keeps counting but adds nothing.
    int place = 0;
    for (auto it = metadata.begin(); it != metadata.end() && place < inputChannels; ++it, ++place) {
        if (layout.channelCount >= limit || !it.getValue())
            continue;
        const VRAudioLoudspeakerMetadata& speaker = it.getValue()->getVRMetadata();
        // Code 126 takes the container's own azimuth and elevation, codes 0 ... 31 read
        // kSpeakerPositions, and any other code adds nothing.
        if (speaker.speakerPosition == kExplicitPosition)
            addChannel(layout, speaker.azimuth, speaker.elevation, place);
        else if (speaker.speakerPosition < 32 && !kSpeakerPositions[speaker.speakerPosition].skip)
            addChannel(layout, kSpeakerPositions[speaker.speakerPosition].azimuth,
                kSpeakerPositions[speaker.speakerPosition].elevation, place);
    }
}

// An AAC stream placed by its elements: each channel where its element puts it; LFE channels are
// not rendered.
StreamLayout::Kind describeAac(const AacChannelPlacement& placement, StreamLayout& layout)
{
    layout.layoutName = "custom";
    layout.inputType = StreamLayout::InputLoudspeakers;
    layout.approximation = placement.approximation;
    // k is both the placement index and the input channel, so a skipped LFE does not shift the
    // inputs of the channels after it.
    for (int k = 0; k < placement.count; ++k)
        if (!placement.places[k].lfe)
            addChannel(layout, placement.places[k].azimuth, 0.0, k);
    // A placement made only of LFE channels leaves nothing to render and fails rather than
    // bypassing.
    return layout.channelCount == 0 ? StreamLayout::Kind::Failed : StreamLayout::Kind::Processor;
}

// Without usable metadata: the places of the AAC decoder's elements, or else a named layout by
// channel count.
StreamLayout::Kind describeByCount(PlaybackMode mode, int inputChannels, int outputChannels, bool isPCM,
    const AacChannelLayout* decoder, StreamLayout& layout)
{
    if (mode == PlaybackMode::Loudspeakers)
        return StreamLayout::Kind::Failed;
    // Mono and stereo never reach the processor: they bypass to two outputs and fail for any other
    // output count.
    if (inputChannels == 1 || inputChannels == 2)
        return outputChannels == 2 ? StreamLayout::Kind::Bypass : StreamLayout::Kind::Failed;
    AacChannelPlacement placement;
    // For AAC the decoder's element places win over the count table; when placeAacChannels
    // declines, the count decides as for PCM.
    if (!isPCM && decoder && placeAacChannels(*decoder, inputChannels, placement))
        return describeAac(placement, layout);
    ChannelConfig config;
    // Counts 3, 9, 11, 12 and above 14 have no order and fail; 10, 13 and 14 use the AAC orders
    // for PCM too.
    switch (inputChannels) {
    case 4:
        layout.layoutName = "four_dot_0_vexo";
        config = isPCM ? ChannelConfig::Quad : ChannelConfig::QuadAAC;
        break;
    case 5:
        layout.layoutName = "five_dot_0_vexo";
        config = isPCM ? ChannelConfig::Five : ChannelConfig::FiveAAC;
        break;
    // Six channels render as five: FiveOneAAC {1, 2, 0, 3, 4} feeds stream channel 0 from input 1
    // and channel 2 from input 0 and never reads input 5, matching the five-channel name.
    case 6:
        layout.layoutName = "five_dot_0_vexo";
        config = isPCM ? ChannelConfig::FiveOne : ChannelConfig::FiveOneAAC;
        break;
    case 7:
        layout.layoutName = "seven_dot_0_vexo";
        config = isPCM ? ChannelConfig::Seven : ChannelConfig::SevenAAC;
        break;
    case 8:
        // Eight AAC channels without a program config element are configuration 7, a 7.1.
        layout.layoutName = "seven_dot_0_vexo";
        // SevenOne {0, 2, 1, 4, 5, 6, 7} skips input 3 and SevenOneAAC {1, 0, 2, 3, 4, 5, 6} skips
        // input 7, leaving seven stream channels either way.
        config = isPCM ? ChannelConfig::SevenOne : ChannelConfig::SevenOneAAC;
        break;
    case 10:
        layout.layoutName = "ten_dot_0_vexo";
        config = ChannelConfig::TenAAC;
        break;
    case 13:
        layout.layoutName = "thirteen_dot_0_vexo";
        config = ChannelConfig::ThirteenAAC;
        break;
    case 14:
        layout.layoutName = "fourteen_dot_0_vexo";
        config = ChannelConfig::FourteenAAC;
        break;
    default:
        return StreamLayout::Kind::Failed;
    }
    layout.inputType = StreamLayout::InputLoudspeakers;
    // Every config chosen above has an entry in kOrders, so the false return cannot occur here;
    // azimuth and elevation stay zero, as they are read for "custom" only.
    applyChannelConfig(config, layout);
    return StreamLayout::Kind::Processor;
}

} // namespace

// A linear scan; only channelCount and inputChannel are written, so layoutName, inputType and the
// positions stay as the caller left them.
bool applyChannelConfig(ChannelConfig config, StreamLayout& layout)
{
    for (const Order& order : kOrders) {
        if (order.config != config)
            continue;
        layout.channelCount = order.count;
        for (int k = 0; k < order.count; ++k)
            layout.inputChannel[k] = order.input[k];
        return true;
    }
    return false;
}

StreamLayout::Kind describeStream(const AudioMetadataMap* metadata, PlaybackMode mode, int inputChannels,
    int outputChannels, bool isPCM, StreamLayout& layout, const AacChannelLayout* decoder)
{
    // Starting from a default layout keeps nothing from an earlier call; the appends below rely on
    // channelCount starting at zero.
    layout = StreamLayout();
    const AudioMetadataContainer* head
        = metadata && !metadata->isEmpty() ? metadata->begin().getValue() : nullptr;
    // Only the first container's type is read; null or empty metadata counts as Cleared and falls
    // through to the channel count.
    const int32_t type = head ? head->getType() : AudioMetadataContainer::Cleared;
    if (type == AudioMetadataContainer::Loudspeaker) {
        if (mode == PlaybackMode::Loudspeakers)
            return StreamLayout::Kind::Failed;
        describeLoudspeakers(*metadata, inputChannels, layout);
    } else if (type == AudioMetadataContainer::CaptureDeviceSource) {
        // A microphone array passes its inputs through in order, 0 ... min(inputChannels, 24) - 1,
        // with no positions.
        layout.inputType = StreamLayout::InputMicrophoneArray;
        const int count = std::min(inputChannels, StreamLayout::MaxChannels);
        for (int i = 0; i < count; ++i)
            layout.inputChannel[layout.channelCount++] = i;
    } else {
        return describeByCount(mode, inputChannels, outputChannels, isPCM, decoder, layout);
    }
    // Metadata that yields no stream channel (an unknown defined layout, or no usable positions)
    // bypasses instead of failing, whatever the output count.
    return layout.channelCount == 0 ? StreamLayout::Kind::Bypass : StreamLayout::Kind::Processor;
}

const char* outputLayoutName(int outputChannels)
{
    // Six and eight outputs share the names of five and seven; 1, 3, 9, 11, 12 and counts above 14
    // have none.
    switch (outputChannels) {
    case 2:
        return "two_dot_0_vexo";
    case 4:
        return "four_dot_0_vexo";
    case 5:
    case 6:
        return "five_dot_0_vexo";
    case 7:
    case 8:
        return "seven_dot_0_vexo";
    case 10:
        return "ten_dot_0_vexo";
    case 13:
        return "thirteen_dot_0_vexo";
    case 14:
        return "fourteen_dot_0_vexo";
    default:
        return nullptr;
    }
}

} // namespace KVR
