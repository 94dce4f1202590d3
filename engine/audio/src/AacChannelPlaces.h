// Where each channel of an AAC stream stands, from the elements its decoder puts out: the channel
// configurations 3 to 7, and program config elements read by their classes (front, side, back,
// LFE) and order, with the element lists ffmpeg writes read in ffmpeg's own channel order.
#pragma once

#include "AacChannelLayout.h"

namespace KVR {

struct AacChannelPlace {
    double azimuth = 0; // degrees, positive to the left
    bool lfe = false; // a low-frequency channel: not rendered
};

struct AacChannelPlacement {
    static constexpr int MaxChannels = 24;

    int count = 0; // decoded channels placed, in the decoder's output order
    AacChannelPlace places[MaxChannels];
    // Some channel's place did not follow from the stream and was chosen (a front channel for an
    // unknown one); what it was, for the log. Null when every place followed.
    const char* approximation = nullptr;
};

// Places the first min(channels, 24) decoded channels of a stream laid out as layout says. False,
// with nothing placed, when layout was not read or holds a configuration outside 3 to 7 and 0.
bool placeAacChannels(const AacChannelLayout& layout, int channels, AacChannelPlacement& placement);

} // namespace KVR
