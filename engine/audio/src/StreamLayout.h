// Where each input channel's loudspeaker stands, worked out from the stream's spatial-audio or
// loudspeaker metadata, or else from its channel count: the one input stream that the
// interleaved processor configures for the spatial processor.
#pragma once

#include "AacChannelLayout.h"

#include <kvr/AudioInputBuffer.h>
#include <kvr/AudioOutput.h>

#include <cstdint>

namespace KVR {

// Input channel orders of streams described by their channel count alone (PCM and AAC orders).
enum class ChannelConfig : int32_t {
    Quad = 400,
    QuadAAC = 401,
    Five = 500,
    FiveAAC = 501,
    FiveOne = 510,
    FiveOneAAC = 511,
    Seven = 700,
    SevenAAC = 701,
    SevenOne = 710,
    SevenOneAAC = 711,
    EightAAC = 801,
    TenAAC = 1001,
    ThirteenAAC = 1301,
    FourteenAAC = 1401,
};

struct StreamLayout {
    static constexpr int MaxChannels = 24;

    enum class Kind {
        Failed, // no processor can take this stream with this output
        Bypass, // mono or stereo to stereo, or no channel to render: no processor
        Processor,
    };
    // The processor API's input types used here.
    enum InputType : int32_t { InputMicrophoneArray = 0, InputLoudspeakers = 2 };

    int channelCount = 0; // stream channels given to the processor
    int32_t inputType = InputLoudspeakers;
    // A named layout of the processor API, "custom" with the positions below, or "" for none.
    const char* layoutName = "";
    double azimuth[MaxChannels] = {}; // degrees, positive to the left ("custom" only)
    double elevation[MaxChannels] = {}; // degrees, positive upwards ("custom" only)
    int inputChannel[MaxChannels] = {}; // the input channel that feeds each stream channel
    // Set when some channel's place did not follow from the stream and was chosen: what it was.
    const char* approximation = nullptr;
};

// Fills layout for inputChannels interleaved channels and outputChannels outputs. metadata may be
// null. decoder: how the AAC decoder lays out its channels (null when unknown; not used for PCM).
// Never more stream channels than min(24, inputChannels), each fed by an existing input.
StreamLayout::Kind describeStream(const AudioMetadataMap* metadata, PlaybackMode mode, int inputChannels,
    int outputChannels, bool isPCM, StreamLayout& layout, const AacChannelLayout* decoder = nullptr);

// Feeds the stream channels in the order config gives; false for a value outside the enum.
bool applyChannelConfig(ChannelConfig config, StreamLayout& layout);

// The processor API's loudspeaker layout for outputChannels outputs; null when there is none.
const char* outputLayoutName(int outputChannels);

} // namespace KVR
