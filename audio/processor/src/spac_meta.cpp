// Allocation and release of the spatial-audio configuration and sample records.
#include "processor/spac_meta.h"

#include <cstdlib>
#include <cstring>

namespace vraudio {

namespace {

// Even a zero or negative count allocates one word, so a null result can only mean the allocation
// failed.
uint32_t* zeroedWords(int count)
{
    return static_cast<uint32_t*>(std::calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(uint32_t)));
}

} // namespace

// *out is null on any failure. Sizes are copied from `sizes`, and each array gets its own zeroed
// allocation; a missing one frees the partial box before returning false.
bool createSpacConfigBox(SPACConfigBox** out, const SPACConfigBox* sizes)
{
    *out = nullptr;
    auto* box = static_cast<SPACConfigBox*>(std::calloc(1, sizeof(SPACConfigBox)));
    if (box == nullptr) {
        return false;
    }
    box->frameSize = sizes->frameSize;
    box->reserved = sizes->reserved;
    box->timeSlots = sizes->timeSlots;
    box->bands = sizes->bands;
    box->groups = sizes->groups;
    std::memcpy(box->groupChannels, sizes->groupChannels, sizeof(box->groupChannels));
    box->channels = sizes->channels;
    box->bandUpper = zeroedWords(box->bands);
    box->bandAmbientGain = zeroedWords(box->bands);
    box->bandDirectGain = zeroedWords(box->bands);
    box->channelAzimuth = zeroedWords(box->channels);
    box->channelElevation = zeroedWords(box->channels);
    box->channelDistance = zeroedWords(box->channels);
    if (!box->bandUpper || !box->bandAmbientGain || !box->bandDirectGain || !box->channelAzimuth
        || !box->channelElevation || !box->channelDistance) {
        freeSpacConfigBox(box);
        return false;
    }
    // For example, 32 bands, 2 groups and 8 channels give 8 + 384 + 2 + 96 = 490.
    box->expectedSize = 8 + 12 * box->bands + box->groups + 12 * box->channels;
    *out = box;
    return true;
}

// Counts must each be 1 to 32767, and their product at most kSpacMaxSampleEntries; otherwise false
// is returned before anything is allocated.
bool createSpacSample(SPACSample** out, int bands, int timeSlots)
{
    *out = nullptr;
    if (bands < 1 || bands > 32767 || timeSlots < 1 || timeSlots > 32767
        || static_cast<long long>(bands) * timeSlots > kSpacMaxSampleEntries) {
        return false;
    }
    auto* sample = static_cast<SPACSample*>(std::calloc(1, sizeof(SPACSample)));
    if (sample == nullptr) {
        return false;
    }
    sample->timeSlots = timeSlots;
    sample->rows = static_cast<uint32_t**>(std::calloc(static_cast<size_t>(timeSlots), sizeof(uint32_t*)));
    if (sample->rows == nullptr) {
        // The row table is calloc-zeroed, so freeing a partially filled one only frees null or
        // allocated rows.
        freeSpacSample(sample);
        return false;
    }
    for (int t = 0; t < timeSlots; ++t) {
        sample->rows[t] = zeroedWords(bands);
        if (sample->rows[t] == nullptr) {
            freeSpacSample(sample);
            return false;
        }
    }
    // For example, 32 bands and 4 time slots give 384.
    sample->totalValues = 3 * bands * timeSlots;
    *out = sample;
    return true;
}

// The sample is sized from the box just built. If the sample fails, the box is freed and *boxOut
// reset, so both outputs end null.
bool createSpacBoxes(SPACSample** sampleOut, SPACConfigBox** boxOut, const SPACConfigBox* sizes)
{
    *sampleOut = nullptr;
    if (!createSpacConfigBox(boxOut, sizes)) {
        return false;
    }
    if (!createSpacSample(sampleOut, (*boxOut)->bands, (*boxOut)->timeSlots)) {
        freeSpacConfigBox(*boxOut);
        *boxOut = nullptr;
        return false;
    }
    return true;
}

// Null is a no-op. Each array is freed before the box that points to them.
void freeSpacConfigBox(SPACConfigBox* box)
{
    if (box == nullptr) {
        return;
    }
    std::free(box->bandUpper);
    std::free(box->bandAmbientGain);
    std::free(box->bandDirectGain);
    std::free(box->channelAzimuth);
    std::free(box->channelElevation);
    std::free(box->channelDistance);
    std::free(box);
}

// Null is a no-op. Rows are freed up to timeSlots before the row table and then the sample.
void freeSpacSample(SPACSample* sample)
{
    if (sample == nullptr) {
        return;
    }
    if (sample->rows != nullptr) {
        for (int t = 0; t < sample->timeSlots; ++t) {
            std::free(sample->rows[t]);
        }
        std::free(sample->rows);
    }
    std::free(sample);
}

} // namespace vraudio
