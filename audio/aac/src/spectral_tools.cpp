// Inverse quantisation, scalefactors, short-window reordering and stereo tools.
#include "spectral_tools.h"

#include <cmath>
#include <cstring>

namespace aac {

void build_tables(SpectralTables* t)
{
    for (int x = 0; x < kPow43Size; ++x) {
        t->pow43[x] = static_cast<float>(std::pow(static_cast<double>(x), 4.0 / 3.0));
    }
    for (int i = 0; i < kGainSize; ++i) {
        // Index 100 is unity and each step of 4 doubles the gain. Example: i = 104 gives 2, and i
        // = 96 gives 0.5.
        t->gain[i] = static_cast<float>(std::exp2((i - 100) / 4.0));
    }
    buildSpectralCodebooks(&t->codebooks, t->pow43);
}

float scalefactorGainOutside(int s)
{
    // Computes the same formula as the table directly, so any s works, including values outside
    // kGainSize.
    return static_cast<float>(std::exp2((s - 100) / 4.0));
}

void inverse_quantization(const INDIVIDUALCHANNELSTREAM* ics, float* spec, const int16_t* quant,
                          const SpectralTables& t)
{
    int window = 0;
    for (int g = 0; g < ics->numWindowGroups; ++g) {
        const int base = window * 128;
        const uint16_t* offsets = ics->sectSfbOffset[g];
        // Works band by band through sfbCb rather than by sections. quant must be in the same
        // group-interleaved order as the output.
        for (int b = 0; b < ics->maxSfb; ++b) {
            const int cb = ics->sfbCb[g][b];
            const int start = base + offsets[b];
            const int end = base + offsets[b + 1];
            if (cb == ZERO_HCB || cb >= NOISE_HCB) {
                std::memset(spec + start, 0, sizeof(float) * static_cast<size_t>(end - start));
                continue;
            }
            const float gain = scalefactorGain(t, ics->scaleFactors[g][b]);
            for (int i = start; i < end; ++i) {
                const int q = quant[i];
                const int a = q < 0 ? -q : q;
                // The sign is applied after the lookup because pow43 holds magnitudes only.
                const float v = t.pow43[a] * gain;  // |q| <= 8191 by the escape bound
                spec[i] = q < 0 ? -v : v;
            }
        }
        const int zeroFrom = base + offsets[ics->maxSfb];
        const int zeroTo = base + offsets[ics->numSwb];
        std::memset(spec + zeroFrom, 0, sizeof(float) * static_cast<size_t>(zeroTo - zeroFrom));
        window += ics->windowGroupLength[g];
    }
}

void quant_to_spec(const INDIVIDUALCHANNELSTREAM* ics, float* spec)
{
    float tmp[1024];
    int window = 0;
    int src = 0;
    for (int g = 0; g < ics->numWindowGroups; ++g) {
        for (int b = 0; b < ics->numSwb; ++b) {
            const int width = ics->swbOffset[b + 1] - ics->swbOffset[b];
            for (int w = 0; w < ics->windowGroupLength[g]; ++w) {
                std::memcpy(tmp + (window + w) * 128 + ics->swbOffset[b], spec + src,
                            sizeof(float) * static_cast<size_t>(width));
                src += width;
            }
        }
        window += ics->windowGroupLength[g];
    }
    // The copy through tmp is needed because the source and destination lines overlap in place.
    std::memcpy(spec, tmp, sizeof(tmp));
}

void map_mask(INDIVIDUALCHANNELSTREAM* left, INDIVIDUALCHANNELSTREAM* right)
{
    // Mask value 2 turns M/S on in every band. The memset covers all kMaxBands entries of each
    // group.
    if (left->msMaskPresent == 2) {
        for (int g = 0; g < left->numWindowGroups; ++g) {
            std::memset(left->msUsed[g], 1, sizeof(left->msUsed[g]));
        }
    }
    // Without intensity or noise bands in the right channel, the mask needs no adjustment.
    if (!right->intensityUsed && !right->noiseUsed) {
        return;
    }
    for (int g = 0; g < left->numWindowGroups; ++g) {
        for (int b = 0; b < left->maxSfb; ++b) {
            if (!left->msUsed[g][b]) {
                continue;
            }
            uint8_t& cb = right->sfbCb[g][b];
            if (cb == INTENSITY_HCB || cb == INTENSITY_HCB2) {
                // Intensity bands are taken out of M/S. With an explicit mask (value 1), the mask
                // bit inverts the intensity direction, which kel_is_decode applies as a negative
                // scale.
                left->msUsed[g][b] = 0;
                if (left->msMaskPresent == 1) {
                    cb = cb == INTENSITY_HCB ? INTENSITY_HCB2 : INTENSITY_HCB;
                }
            } else if (cb == NOISE_HCB) {
                left->msUsed[g][b] = 0;
                // M/S on a noise band asks for correlated noise. PNS then replays the left
                // channel's state for this band instead of drawing fresh noise.
                cb = NOISE_HCB_CORRELATED;
            }
        }
    }
}

void kel_ms_decode(const INDIVIDUALCHANNELSTREAM* left, const INDIVIDUALCHANNELSTREAM* right, float* l, float* r)
{
    (void)right;
    int window = 0;
    for (int g = 0; g < left->numWindowGroups; ++g) {
        for (int w = 0; w < left->windowGroupLength[g]; ++w, ++window) {
            float* lw = l + window * 128;
            float* rw = r + window * 128;
            for (int b = 0; b < left->maxSfb; ++b) {
                // Depends on map_mask having run, since that call clears msUsed for intensity and
                // noise bands. Left noise bands are also skipped here.
                if (!left->msUsed[g][b] || left->sfbCb[g][b] == NOISE_HCB) {
                    continue;
                }
                for (int i = left->swbOffset[b]; i < left->swbOffset[b + 1]; ++i) {
                    const float m = lw[i];
                    const float s = rw[i];
                    // M = (L + R)/2 and S = (L − R)/2 recover L and R without extra scaling.
                    lw[i] = m + s;
                    rw[i] = m - s;
                }
            }
        }
    }
}

void kel_is_decode(const INDIVIDUALCHANNELSTREAM* right, const float* l, float* r, const SpectralTables& t)
{
    int window = 0;
    for (int g = 0; g < right->numWindowGroups; ++g) {
        for (int w = 0; w < right->windowGroupLength[g]; ++w, ++window) {
            const float* lw = l + window * 128;
            float* rw = r + window * 128;
            for (int b = 0; b < right->maxSfb; ++b) {
                const int cb = right->sfbCb[g][b];
                if (cb != INTENSITY_HCB && cb != INTENSITY_HCB2) {
                    continue;
                }
                // 0.5^(pos/4) = 2^((100 - pos - 100) / 4)
                float scale = scalefactorGain(t, 100 - right->scaleFactors[g][b]);
                if (cb == INTENSITY_HCB2) {
                    scale = -scale;
                }
                for (int i = right->swbOffset[b]; i < right->swbOffset[b + 1]; ++i) {
                    rw[i] = lw[i] * scale;
                }
            }
        }
    }
}

void CDrc::Init(DRCINFO* drc, int enabled, float cut, float boost)
{
    // Zeroing first leaves received at 0 and clears every band table.
    std::memset(drc, 0, sizeof(*drc));
    drc->cutFactor = cut;
    drc->boostFactor = boost;
    drc->enabled = enabled;
    // Defaults to a single band whose top is 255, with sign 1 and control 0.
    drc->numBands = 1;
    drc->drcBandTop[0] = 255;
    drc->dynRngSgn[0] = 1;
    drc->dynRngCtl[0] = 0;
}

}  // namespace aac
