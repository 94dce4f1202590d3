// Per-channel gain and mute table.
#include <dsp/channel_gain.h>

#include <dsp/kernel_alloc.h>

#include <cassert>
#include <cstdlib>

using namespace dsp_internal;

namespace {

// True only when all three arrays exist and index lies in [0, channels). Every getter and setter
// checks it first, so a bad index is ignored on set and reads as 0 on get.
bool validEntry(const ChannelGainData* data, int index)
{
    return data && data->gains && data->mutes && data->effectiveGains && index >= 0 && index < data->channels;
}

// Keeps effectiveGains in step with gains and mutes. Any nonzero mute gives 0 whatever the gain;
// otherwise the entry is the gain itself. Both setters call it after writing.
void updateEffective(ChannelGainData* data, int index)
{
    data->effectiveGains[index] = data->mutes[index] ? 0.0f : data->gains[index];
}

} // namespace

void initChannelGainData(ChannelGainData** out, int channels)
{
    assert(out);
    *out = nullptr;
    if (channels < 0)
        return;
    auto* data = allocZeroed<ChannelGainData>(1);
    if (!data)
        return;
    data->channels = channels;
    data->gains = allocZeroed<float>(size_t(channels));
    data->mutes = allocZeroed<int16_t>(size_t(channels));
    data->effectiveGains = allocZeroed<float>(size_t(channels));
    if (!data->gains || !data->mutes || !data->effectiveGains) {
        freeChannelGainData(data);
        return;
    }
    // Channels start at unity gain and unmuted, since mutes stay zeroed, so the effective table
    // also starts at 1.
    for (int c = 0; c < channels; ++c)
        data->gains[c] = data->effectiveGains[c] = 1.0f;
    *out = data;
}

void freeChannelGainData(ChannelGainData* data)
{
    if (!data)
        return;
    std::free(data->gains);
    std::free(data->mutes);
    std::free(data->effectiveGains);
    std::free(data);
}

double getChannelGain(const ChannelGainData* data, int index)
{
    return validEntry(data, index) ? data->gains[index] : 0.0;
}

void setChannelGain(ChannelGainData* data, int index, double gain)
{
    if (!validEntry(data, index))
        return;
    // The double is narrowed to float for storage, so getChannelGain returns the float value, not
    // the argument.
    data->gains[index] = static_cast<float>(gain);
    updateEffective(data, index);
}

int getChannelMute(const ChannelGainData* data, int index)
{
    return validEntry(data, index) ? data->mutes[index] : 0;
}

void setChannelMute(ChannelGainData* data, int index, int16_t mute)
{
    if (!validEntry(data, index))
        return;
    data->mutes[index] = mute;
    updateEffective(data, index);
}

// Returns the post-mute table of channels entries, not the raw gains, or null if any array is
// missing.
const float* getChannelGains(const ChannelGainData* data)
{
    return data && data->gains && data->mutes && data->effectiveGains ? data->effectiveGains : nullptr;
}
