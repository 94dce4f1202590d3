// Transmitted spatial-audio metadata in the form the synthesis kernels read.
#pragma once

#include <processor/processor_metadata.h>

struct SpatialMetaData;

namespace vrprocessor {

// Copies each time slot's per-band azimuth, elevation and ratio into the record, slot after
// slot, so the last slot's values stand; bands beyond the record or the rows are skipped. Null
// dynamic metadata (none received yet) leaves the record as it is.
void applyDynamicMetadata(const metadatacontrol::DynamicMetadata* dynamic, SpatialMetaData* metadata);

} // namespace vrprocessor
