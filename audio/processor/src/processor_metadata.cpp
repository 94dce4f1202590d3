// Zeroed metadata records sized by their counts.
#include <processor/processor_metadata.h>

#include <algorithm>

namespace vrprocessor {
namespace metadatacontrol {

namespace {

// Negative counts become zero, so a vector is never sized from a wrapped size_t. For example, -3
// gives 0 and 5 gives 5.
size_t countOf(int n)
{
    return size_t(std::max(n, 0));
}

} // namespace

// The raw counts are stored exactly as given, negative ones included. Band vectors get
// countOf(bands) value-initialised entries and channel vectors get countOf(channels).
StaticMetadata::StaticMetadata(int bands, int timeSlots, int channels)
    : bandCount(bands)
    , channelCount(channels)
    , timeSlotCount(timeSlots)
    , bandUpperLimit(countOf(bands))
    , ambientGain(countOf(bands))
    , directGain(countOf(bands))
    , channelAzimuth(countOf(channels))
    , channelElevation(countOf(channels))
    , channelDistance(countOf(channels))
{
}

// Each table is countOf(timeSlots) rows, each of countOf(bands) zero floats, indexed [slot][band].
DynamicMetadata::DynamicMetadata(int bands, int timeSlots)
    : bandCount(bands)
    , timeSlotCount(timeSlots)
    , azimuth(countOf(timeSlots), std::vector<float>(countOf(bands)))
    , elevation(countOf(timeSlots), std::vector<float>(countOf(bands)))
    , ratio(countOf(timeSlots), std::vector<float>(countOf(bands)))
{
}

} // namespace metadatacontrol
} // namespace vrprocessor
