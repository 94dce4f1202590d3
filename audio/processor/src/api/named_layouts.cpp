// Named layouts: the eight "_vexo" ones are the processors' own default positions.
#include "named_layouts.h"

#include <cstring>

namespace vexoaudioprocessor {

namespace {

// Used by the eight "_vexo" layouts and "bypass": the count is accepted but the processor keeps
// its own positions, and as a stream layout their positions are not passed on (inputPositions
// false).
constexpr OutputUse kDefault = OutputUse::DefaultPositions;
// Used by "five_dot_0_pt", "five_dot_0_iso", "seven_dot_0_nu" and "custom", whose positions reach
// the processor both as output and as input layout.
constexpr OutputUse kOwn = OutputUse::OwnPositions;
// All six "_dot_1" layouts are refused as output layouts, yet their positions still reach the
// processor as a stream layout.
constexpr OutputUse kRefused = OutputUse::Refused;

// In the order names are looked up.
const NamedLayout kLayouts[] = {
    { "two_dot_0_vexo", 2, { { 30, 0 }, { -30, 0 } }, kDefault, false },
    { "four_dot_0_vexo", 4, { { 45, 0 }, { -45, 0 }, { 135, 0 }, { -135, 0 } }, kDefault, false },
    { "five_dot_0_vexo", 5, { { 30, 0 }, { -30, 0 }, { 0, 0 }, { 110, 0 }, { -110, 0 } }, kDefault, false },
    { "five_dot_0_pt", 5, { { 30, 0 }, { 0, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 } }, kOwn, true },
    { "five_dot_0_iso", 5, { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 } }, kOwn, true },
    { "five_dot_1_iso", 6, { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 }, { 0, 0 } }, kRefused,
        true },
    { "five_dot_1_itu_bs775", 6, { { 30, 0 }, { -30, 0 }, { 0, 0 }, { 0, 0 }, { 110, 0 }, { -110, 0 } },
        kRefused, true },
    { "five_dot_1_pt", 6, { { 30, 0 }, { 0, 0 }, { -30, 0 }, { 110, 0 }, { -110, 0 }, { 0, 0 } }, kRefused,
        true },
    { "seven_dot_0_vexo", 7,
        { { 30, 0 }, { 0, 0 }, { -30, 0 }, { 90, 0 }, { -90, 0 }, { 150, 0 }, { -150, 0 } }, kDefault,
        false },
    { "seven_dot_0_nu", 7,
        { { 30, 0 }, { -30, 0 }, { 0, 0 }, { 150, 0 }, { -150, 0 }, { 90, 0 }, { -90, 0 } }, kOwn, true },
    { "seven_dot_1_nu", 8,
        { { 30, 0 }, { -30, 0 }, { 0, 0 }, { 0, 0 }, { 150, 0 }, { -150, 0 }, { 90, 0 }, { -90, 0 } },
        kRefused, true },
    { "seven_dot_1_pt", 8,
        { { 30, 0 }, { 0, 0 }, { -30, 0 }, { 90, 0 }, { -90, 0 }, { 150, 0 }, { -150, 0 }, { 0, 0 } },
        kRefused, true },
    { "seven_dot_1_iso", 8,
        { { 0, 0 }, { 30, 0 }, { -30, 0 }, { 45, 0 }, { -45, 0 }, { 110, 0 }, { -110, 0 }, { 0, 0 } },
        kRefused, true },
    { "eight_dot_0_vexo", 8,
        { { 0, 0 }, { -45, 0 }, { -90, 0 }, { -135, 0 }, { 180, 0 }, { 135, 0 }, { 90, 0 }, { 45, 0 } },
        kDefault, false },
    { "ten_dot_0_vexo", 10,
        { { 30, 0 }, { -30, 0 }, { 90, 0 }, { -90, 0 }, { 150, 0 }, { -150, 0 }, { 45, 30 }, { -45, 30 },
            { 135, 30 }, { -135, 30 } },
        kDefault, false },
    { "thirteen_dot_0_vexo", 13,
        { { 30, 0 }, { 0, 0 }, { -30, 0 }, { 90, 0 }, { -90, 0 }, { 150, 0 }, { -150, 0 }, { 30, 30 },
            { 0, 30 }, { -30, 30 }, { 110, 30 }, { -110, 30 }, { 0, 90 } },
        kDefault, false },
    { "fourteen_dot_0_vexo", 14,
        { { 30, 0 }, { -30, 0 }, { 90, 0 }, { -90, 0 }, { 150, 0 }, { -150, 0 }, { 45, 30 }, { -45, 30 },
            { 135, 30 }, { -135, 30 }, { 45, -25 }, { -45, -25 }, { 135, -25 }, { -135, -25 } },
        kDefault, false },
    { "custom", 0, {}, kOwn, true },
    { "bypass", 0, {}, kDefault, false },
};

} // namespace

// Linear search with exact, case-sensitive strcmp. The pointer refers to the static table, so it
// stays valid for the whole run. Every name is unique, so the order only affects search time.
const NamedLayout* findNamedLayout(const char* name)
{
    // Null finds nothing, and so does "" because no entry has an empty name; strcmp must not
    // receive null.
    if (!name)
        return nullptr;
    for (const NamedLayout& layout : kLayouts)
        if (std::strcmp(layout.name, name) == 0)
            return &layout;
    // SetLayout turns null into 13 (unknown); loudspeaker output validation turns it into 12.
    return nullptr;
}

} // namespace vexoaudioprocessor
