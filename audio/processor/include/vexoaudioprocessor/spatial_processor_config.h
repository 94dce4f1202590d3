// What a spatial processor is asked to produce: playback mode, output channels and layout, frame
// size and rate.
#pragma once

#include <vexoaudioprocessor/loudspeaker_config.h>

namespace vexoaudioprocessor {

// Values of SpatialProcessorConfig::playbackMode. Any other value plays as headphones without
// the listener control.
enum PlaybackMode {
    PlaybackHeadphones = 0, // binaural on 2 channels
    PlaybackHeadphonesTracked = 1, // as 0, with the listener orientation control
    PlaybackLoudspeakers = 2, // on the loudspeakers of outputLayout
    PlaybackSphericalHarmonics = 3, // first-order spherical harmonics on 4 channels
};

struct SpatialProcessorConfig {
    LoudspeakerConfig outputLayout; // loudspeaker playback only; empty otherwise
    int inputChannelCount = 0; // at most 32; only bounded (the stream's count is used)
    int outputChannelCount = 0; // 2 headphones, at most 22 loudspeakers, 4 spherical harmonics
    int reserved = 0; // must be 0
    int playbackMode = 0; // a PlaybackMode value
    int frameSize = 0; // samples per channel per Process: 512 (headphones also 1024)
    int sampleRate = 0; // Hz; only 48000
};

} // namespace vexoaudioprocessor
