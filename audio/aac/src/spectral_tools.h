// Spectral tools between the syntax and the filter bank: inverse quantisation with
// scalefactors, short-window reordering, mid/side and intensity stereo, noise substitution,
// temporal noise shaping and the dynamic range record.
#pragma once

#include <cstdint>

#include "ics.h"
#include "spectral_decode.h"

namespace aac {

constexpr int kPow43Size = 8192;  // |q| above 8191 never reaches the tools (escape bound)
constexpr int kGainSize = 200;    // gain[i] = 2^((i - 100) / 4)

struct SpectralTables {
    float pow43[kPow43Size];
    float gain[kGainSize];
    SpectralCodebooks codebooks;
};

void build_tables(SpectralTables* t);
float scalefactorGainOutside(int s);
// gain(s) = 2^((s - 100) / 4), from the table where it covers s.
inline float scalefactorGain(const SpectralTables& t, int s)
{
    return s >= 0 && s < kGainSize ? t.gain[s] : scalefactorGainOutside(s);
}

// Inverse quantisation and scalefactors in one pass: spec = sign(q) |q|^(4/3) 2^((sf-100)/4),
// in the syntax's (group-interleaved) line order; lines past max_sfb are zero.
void inverse_quantization(const INDIVIDUALCHANNELSTREAM* ics, float* spec, const int16_t* quant,
                          const SpectralTables& t);
// Interleaved short-window lines to window order (EIGHT_SHORT_SEQUENCE only).
void quant_to_spec(const INDIVIDUALCHANNELSTREAM* ics, float* spec);

void map_mask(INDIVIDUALCHANNELSTREAM* left, INDIVIDUALCHANNELSTREAM* right);
void kel_ms_decode(const INDIVIDUALCHANNELSTREAM* left, const INDIVIDUALCHANNELSTREAM* right, float* l, float* r);
void kel_is_decode(const INDIVIDUALCHANNELSTREAM* right, const float* l, float* r, const SpectralTables& t);

// Process-wide noise generator value: seeded from the clock by PNS_InitNumberGenerator
// (each decoder's Open). PNS_SetNumberGenerator is the seed hook for repeatable output:
// it sets the value now and makes every later Open start from it instead of the clock.
void PNS_InitNumberGenerator();
void PNS_SetNumberGenerator(uint32_t value);
void PNS_Init(int64_t* noiseSeed);
void kel_pns_decode(INDIVIDUALCHANNELSTREAM* ics, float* spec, int64_t* noiseSeed, int64_t* bandStates,
                    const SpectralTables& t);

// Temporal noise shaping of one channel's window-ordered spectrum.
void tns_decode_channel(const INDIVIDUALCHANNELSTREAM* ics, const TNSINFO* tns, int sfIndex, int profile, float* spec);

class CTns {
public:
    // tns_decode_channel when the stream has tns_data_present, else nothing.
    static void DecodeFrame(const INDIVIDUALCHANNELSTREAM* ics, const TNSINFO* tns, int sfIndex, int profile,
                            float* spec)
    {
        if (ics->tnsDataPresent) {
            tns_decode_channel(ics, tns, sfIndex, profile, spec);
        }
    }
};

class CDrc {
public:
    // Clears the record and sets the factors: one band up to 255, sign 1, control 0.
    static void Init(DRCINFO* drc, int enabled, float cut, float boost);
};

}  // namespace aac
