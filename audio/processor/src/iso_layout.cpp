// The ISO loudspeaker layouts known to the spatial-audio metadata decoder.
#include "processor/iso_layout.h"

#include <cstring>

namespace {

// Each entry holds a name, a channel count and one position pair per channel in channel order. Two
// entries share the count 4, and lookup by count finds "quad" first.
const IsoLayout kLayouts[] = {
    { "mono", 1, { { 0, 0 } } },
    { "stereo", 2, { { 30, 0 }, { -30, 0 } } },
    { "quad", 4, { { 45, 0 }, { -45, 0 }, { 135, 0 }, { -135, 0 } } },
    { "4.0", 4, { { 0, 0 }, { 45, 0 }, { -45, 0 }, { 180, 0 } } },
    { "5.0", 5, { { 30, 0 }, { -30, 0 }, { 0, 0 }, { 110, 0 }, { -110, 0 } } },
    { "7.0", 7, { { 30, 0 }, { 0, 0 }, { -30, 0 }, { 90, 0 }, { -90, 0 }, { 150, 0 }, { -150, 0 } } },
    { "8.0", 8,
        { { 0, 0 }, { -45, 0 }, { -90, 0 }, { -135, 0 }, { 180, 0 }, { 135, 0 }, { 90, 0 }, { 45, 0 } } },
    { "10.0", 10,
        { { 30, 0 }, { -30, 0 }, { 90, 0 }, { -90, 0 }, { 150, 0 }, { -150, 0 }, { 45, 30 }, { -45, 30 },
            { 135, 30 }, { -135, 30 } } },
    { "13.0", 13,
        { { 30, 0 }, { 0, 0 }, { -30, 0 }, { 90, 0 }, { -90, 0 }, { 150, 0 }, { -150, 0 }, { 30, 30 },
            { 0, 30 }, { -30, 30 }, { 110, 30 }, { -110, 30 }, { 0, 90 } } },
    { "14.0", 14,
        { { 30, 0 }, { -30, 0 }, { 90, 0 }, { -90, 0 }, { 150, 0 }, { -150, 0 }, { 45, 30 }, { -45, 30 },
            { 135, 30 }, { -135, 30 }, { 45, -25 }, { -45, -25 }, { 135, -25 }, { -135, -25 } } },
};

} // namespace

// A non-null name is matched exactly and the count is ignored; otherwise the first entry with that
// count wins. Unlisted names or counts, such as 3 or 6 channels, give nullptr.
const IsoLayout* iso_find_layout(const char* name, int channels)
{
    for (const IsoLayout& layout : kLayouts) {
        if (name != nullptr ? std::strcmp(layout.name, name) == 0 : layout.channels == channels) {
            return &layout;
        }
    }
    return nullptr;
}
