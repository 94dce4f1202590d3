// How an AAC stream's decoded channels are laid out, read from its AudioSpecificConfig: the
// channel configuration, or a program config element's front, side, back and LFE elements in
// the order the decoder puts them out (its listing order).
#pragma once

#include <cstddef>
#include <cstdint>

namespace KVR {

struct AacChannelLayout {
    enum Group { Front, Side, Back, GroupCount };
    static constexpr int MaxElements = 15; // the element counts are 4-bit

    int configuration = -1; // channel configuration; 0 with a program config element; -1 unread
    // With a program config element: channels of each listed element (1 single, 2 pair).
    int elementCount[GroupCount] = {};
    uint8_t elementChannels[GroupCount][MaxElements] = {};
    int lfeCount = 0;
};

// Reads an AudioSpecificConfig of AAC LC (also inside explicit SBR signalling). False, with
// layout unread, when the configuration is cut short or of another object type.
bool readAacChannelLayout(const uint8_t* config, size_t size, AacChannelLayout& layout);

} // namespace KVR
