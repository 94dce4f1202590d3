// Direction trace group of the spatial processors.
#include "meta_traces.h"

#include <dsp/spatial_metadata.h>
#include <dsp/trace_file.h>

#include <vector>

namespace vrprocessor {

namespace {

// Opened once per group entry. group->item selects the entry, and every entry points at the same
// SpatialMetaData, so entry i traces element i of each direction array. The first nonzero open
// result stops the loop and is returned.
int openDirectionTraces(FIO_GROUP* group)
{
    auto* metadata = static_cast<SpatialMetaData*>(group->objects[size_t(group->item)]);
    const int i = group->item;
    struct Trace {
        const char* suffix;
        float* data;
    } const traces[] = {
        { ".azi.wav", metadata->azimuth + i },
        { ".ele.wav", metadata->elevation + i },
        { ".rotatedAzi.wav", metadata->rotatedAzimuth + i },
        { ".rotatedEle.wav", metadata->rotatedElevation + i },
    };
    for (const Trace& t : traces)
        if (int r = group->open(kMetaTraceType, t.suffix, t.data, 1, kMetaTraceRate, group->value))
            return r;
    return 0;
}

} // namespace

void addDirectionTraces(FIO_TRACE* trace, SpatialMetaData* metadata, int entries)
{
    // A zero or negative entry count registers a group with no objects. Otherwise there is one
    // slot per entry, each holding the same metadata pointer.
    trace->add(".meta", kMetaTraceType, openDirectionTraces,
        std::vector<void*>(size_t(entries > 0 ? entries : 0), metadata), FIO_MODE_WRITE);
}

} // namespace vrprocessor
