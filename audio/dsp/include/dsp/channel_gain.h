// Per-channel gain and mute table kept by the processors; its effective gains (0 for a muted
// channel, else the gain) feed the STFT and the gain kernels.
#pragma once

#include <cstdint>

struct ChannelGainData {
    float* gains; // 1.0 at creation
    int16_t* mutes; // 0 at creation
    float* effectiveGains; // 0 when muted, else the gain
    int channels;
};

// Creates the table for channels entries (null through out on failure or a negative count).
void initChannelGainData(ChannelGainData** out, int channels);
void freeChannelGainData(ChannelGainData* data);

// Accessors ignore (and getters return 0) a null table, a missing array or an index outside
// 0..channels-1. Called from the processor's control and processing calls, one thread at a time.
double getChannelGain(const ChannelGainData* data, int index);
void setChannelGain(ChannelGainData* data, int index, double gain);
int getChannelMute(const ChannelGainData* data, int index);
void setChannelMute(ChannelGainData* data, int index, int16_t mute);
// The effective gains, one per channel, or null.
const float* getChannelGains(const ChannelGainData* data);
