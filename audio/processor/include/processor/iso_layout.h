// Table of ISO loudspeaker layouts, looked up by name or channel count.
#pragma once

#include <cstdint>

struct IsoLayoutPosition {
    int16_t azimuth;   // degrees, counter-clockwise from the front
    int8_t elevation;  // degrees, upwards
};

struct IsoLayout {
    const char* name;
    int channels;
    IsoLayoutPosition positions[14];
};

// With a name: the entry of exactly that name; with null: the first entry with that channel
// count. Null when nothing matches. The result points into a static table.
const IsoLayout* iso_find_layout(const char* name, int channels);
