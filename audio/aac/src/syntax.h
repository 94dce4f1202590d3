// Readers of the raw_data_block() syntax into the records of ics.h. Every reader returns 0
// or a frame error code; none of them indexes past a record or the input, whatever it reads.
#pragma once

#include <cstdint>

#include "bitstream.h"
#include "ics.h"
#include "spectral_tools.h"

namespace aac {

// Where one channel's spectral data goes. Without pulse data the values are inverse
// quantised and scaled as they are read (spec, in the syntax's line order, and
// specReady set); with pulse data they stay in quant for the pulses to be added first.
// spec may be null (parsing only): then everything goes to quant.
struct SpectralOut {
    int16_t* quant;
    float* spec;
    const SpectralTables* tables;
    bool specReady;
};

// profile: 0 Main, 1 LC, 2 SSR, 3 LTP; sfIndex 0 to 11 (checked by the caller).
int single_lfe_channel_element(ChannelElement* e, CBitstream& bs, SpectralOut* out, int sfIndex, int profile);
int channel_pair_element(ChannelElement* e, CBitstream& bs, SpectralOut* out0, SpectralOut* out1, int sfIndex,
                         int profile);
int individual_channel_stream(ChannelElement* e, CBitstream& bs, INDIVIDUALCHANNELSTREAM* ics, SpectralOut* out,
                              int sfIndex, int profile);
int ics_info(INDIVIDUALCHANNELSTREAM* ics, CBitstream& bs, int commonWindow, int sfIndex, int profile);
int kel_window_grouping_info(INDIVIDUALCHANNELSTREAM* ics, int sfIndex);
void kel_pulse_decode(const INDIVIDUALCHANNELSTREAM* ics, int16_t* quant);
void tns_data(const INDIVIDUALCHANNELSTREAM* ics, TNSINFO* tns, CBitstream& bs);
// Returns the bytes the payload declares, or -1 when its exclusion groups overflow.
int dynamic_range_info(CBitstream& bs, DRCINFO* drc);

}  // namespace aac
