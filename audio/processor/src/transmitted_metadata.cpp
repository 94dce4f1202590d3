// Transmitted directions and ratios into the kernels' spatial metadata record.
#include "transmitted_metadata.h"

#include <dsp/spatial_metadata.h>

#include <algorithm>

namespace vrprocessor {

void applyDynamicMetadata(const metadatacontrol::DynamicMetadata* dynamic, SpatialMetaData* md)
{
    if (!dynamic || !md)
        return;
    // Negative counts clamp to zero. With timeSlotCount 4 but only 3 azimuth rows, three slots are
    // applied.
    const size_t slots = std::min({ size_t(std::max(dynamic->timeSlotCount, 0)), dynamic->azimuth.size(),
        dynamic->elevation.size(), dynamic->ratio.size() });
    for (size_t t = 0; t < slots; ++t) {
        // With 32 record entries and a 20-value row, bands 0–19 take the new values and bands
        // 20–31 keep whatever the record held before.
        const size_t bands
            = std::min({ size_t(std::max(dynamic->bandCount, 0)), size_t(std::max(md->entries, 0)),
                dynamic->azimuth[t].size(), dynamic->elevation[t].size(), dynamic->ratio[t].size() });
        for (size_t b = 0; b < bands; ++b) {
            md->azimuth[b] = dynamic->azimuth[t][b];
            md->elevation[b] = dynamic->elevation[t][b];
            md->ratio[b] = dynamic->ratio[t][b];
        }
    }
}

} // namespace vrprocessor
