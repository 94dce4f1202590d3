// Input positions and distance kinds of the channel-based headphone processors.
#include "source_observers.h"

#include <dsp/binaural_common.h>
#include <dsp/spatial_metadata.h>

namespace vrprocessor {

// Values pass through floats and are widened. Without a record, the three outputs keep whatever
// the caller had in them.
void getSourcePosition(
    const SpatialMetaData* metadata, int channel, double& azimuth, double& elevation, double& distance)
{
    if (!metadata)
        return;
    float a = 0, e = 0, d = 0;
    getChannelPosition(metadata, channel, &a, &e, &d);
    azimuth = a;
    elevation = e;
    distance = d;
}

// The position is narrowed to float before it is stored.
void setSourcePosition(
    SpatialMetaData* metadata, int channel, double azimuth, double elevation, double distance)
{
    if (metadata)
        setChannelPosition(metadata, channel, float(azimuth), float(elevation), float(distance));
}

// Flag 1 only for ChannelMetadataPositionWithDistance, otherwise 0.
void setSourceDistanceKind(CommonBinauralData* common, int channel, ChannelMetadata kind)
{
    if (common && channel >= 0 && channel < common->numInputs)
        common->distanceEnabled[channel] = kind == ChannelMetadataPositionWithDistance ? 1 : 0;
}

} // namespace vrprocessor
