// Readers of the raw_data_block() syntax into the records of ics.h. Every reader returns 0
// or a frame error code; none of them indexes past a record or the input, whatever it reads.
#pragma once

#include <cstdint>

#include "bitstream.h"
#include "ics.h"

namespace aac {

// profile: 0 Main, 1 LC, 2 SSR, 3 LTP; sfIndex 0 to 11 (checked by the caller).
int single_lfe_channel_element(ChannelElement* e, CBitstream& bs, int16_t* quant, int sfIndex, int profile);
int channel_pair_element(ChannelElement* e, CBitstream& bs, int16_t* quant0, int16_t* quant1, int sfIndex,
                         int profile);
int individual_channel_stream(ChannelElement* e, CBitstream& bs, Ics* ics, int16_t* quant, int sfIndex,
                              int profile);
int ics_info(Ics* ics, CBitstream& bs, int commonWindow, int sfIndex, int profile);
int kel_window_grouping_info(Ics* ics, int sfIndex);
void kel_pulse_decode(const Ics* ics, int16_t* quant);
void tns_data(const Ics* ics, TnsInfo* tns, CBitstream& bs);
// Returns the bytes the payload declares, or -1 when its exclusion groups overflow.
int dynamic_range_info(CBitstream& bs, DrcInfo* drc);

}  // namespace aac
