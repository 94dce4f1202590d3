// Sample flags in file order.
#include "vmf/boxes/SampleFlags.h"

namespace {
// Field widths in file order; the packed value takes them from its least significant bit up.
constexpr uint32_t kWidths[] = {4, 2, 2, 2, 2, 3, 1, 16};
}

SampleFlags SampleFlags::readSampleFlags(BitStream& stream)
{
    uint32_t packed = 0;
    uint32_t shift = 0;
    for (uint32_t width : kWidths) {
        packed |= stream.readBits(width) << shift;
        shift += width;
    }
    return SampleFlags {packed};
}

void SampleFlags::writeSampleFlags(BitStream& stream, const SampleFlags& flags)
{
    uint32_t shift = 0;
    for (uint32_t width : kWidths) {
        stream.writeBits((flags.flagsAsUInt >> shift) & ((1ull << width) - 1u), width);
        shift += width;
    }
}
