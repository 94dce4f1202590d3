// Fuzzes the spatial-audio payload reader: the first input byte splits the data into a
// configuration payload and a sample payload read against it.
#include <cstddef>
#include <cstdint>

#include "processor/vr_spac_meta_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 20) {
        return 0;
    }
    const size_t split = 1 + (static_cast<size_t>(data[0]) * (size - 1)) / 255;
    const uint8_t* config = data + 1;
    const int configLength = static_cast<int>(split - 1);
    vraudiometa::VRSpacMetaReader reader;
    reader.init(config, configLength);
    vraudio::SPACConfigBox sizes {};
    if (reader.readConfigSizes(&sizes) != 0) {
        return 0;
    }
    vraudio::SPACConfigBox* box = nullptr;
    vraudio::SPACSample* sample = nullptr;
    if (vraudio::createSpacBoxes(&sample, &box, &sizes)) {
        if (reader.readConfigbox(box) == 0) {
            reader.init(data + split, static_cast<int>(size - split));
            reader.readSamplebox(sample, box);
        }
        vraudio::freeSpacSample(sample);
        vraudio::freeSpacConfigBox(box);
    }
    return 0;
}
