// What the channel-based headphone processors do when their input controls report a change:
// positions in degrees on the per-input direction records, and the distance kind on the flags
// that make a source's gains follow its distance.
#pragma once

#include <processor/controls.h>

struct CommonBinauralData;
struct SpatialMetaData;

namespace vrprocessor {

// Degrees and distance of an input; the outputs stay untouched without a record.
void getSourcePosition(
    const SpatialMetaData* metadata, int channel, double& azimuth, double& elevation, double& distance);
// Ignored without a record.
void setSourcePosition(
    SpatialMetaData* metadata, int channel, double azimuth, double elevation, double distance);
// Kind 0 makes the input's gains follow its distance; any other kind its ratio. Ignored without
// the data or for a channel outside the inputs.
void setSourceDistanceKind(CommonBinauralData* common, int channel, ChannelMetadata kind);

} // namespace vrprocessor
