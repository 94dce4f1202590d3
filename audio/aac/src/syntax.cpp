// Channel element syntax: ics_info, window grouping, section, scalefactor, pulse, TNS and
// spectral data.
#include "syntax.h"

#include <cmath>
#include <cstring>

#include "aac_tables.h"
#include "huffman.h"
#include "spectral_decode.h"

namespace aac {

namespace {

// Reads section_data for every window group. Each section is a 4-bit codebook followed by a length
// sent in lenBits-wide pieces, and a piece equal to escape adds another piece. For a long window,
// pieces 31 then 4 give a 35-band section. The sections cover bands 0 to maxSfb-1 exactly, and
// each band also gets its codebook in sfbCb for the scalefactor reader.
int readSectionData(CBitstream& bs, INDIVIDUALCHANNELSTREAM* ics)
{
    // Short windows code lengths in 3 bits, so escape is 7; long windows use 5 bits, so escape is
    // 31.
    const int lenBits = ics->windowSequence == EIGHT_SHORT_SEQUENCE ? 3 : 5;
    const int escape = (1 << lenBits) - 1;
    for (int g = 0; g < ics->numWindowGroups; ++g) {
        int k = 0;
        int i = 0;
        while (k < ics->maxSfb) {
            // A zero-length section leaves k unchanged, so the kMaxSections bound on i is what
            // ends a run of them. The overrun test also stops the reading once the input is
            // exhausted.
            if (i >= kMaxSections || bs.Overrun()) {
                return kErrBitstream;
            }
            const int cb = static_cast<int>(bs.GetBits(4));
            int len = 0;
            int incr;
            do {
                incr = static_cast<int>(bs.GetBits(lenBits));
                len += incr;
            } while (incr == escape && !bs.Overrun());
            const int end = k + len;
            // A section may not run past maxSfb, which keeps the sfbCb writes below inside the
            // transmitted bands.
            if (end > ics->maxSfb) {
                return kErrBitstream;
            }
            ics->sectCb[g][i] = static_cast<uint8_t>(cb);
            ics->sectStart[g][i] = static_cast<uint8_t>(k);
            ics->sectEnd[g][i] = static_cast<uint8_t>(end);
            for (; k < end; ++k) {
                ics->sfbCb[g][k] = static_cast<uint8_t>(cb);
            }
            ++i;
        }
        // readSpectralData walks exactly numSec[g] sections of this group.
        ics->numSec[g] = i;
    }
    return kErrNone;
}

// Decodes one value per transmitted band, in group-then-band order, using three separate running
// sums that each move by a Huffman delta minus 60. The scalefactor starts from globalGain, the
// intensity position from 0, and the noise energy from globalGain - 90. The first noise step is
// instead a raw 9-bit value minus 256, so with globalGain 100 and a first read of 260 the noise
// energy is 100 - 90 + 4 = 14.
int readScalefactorData(CBitstream& bs, INDIVIDUALCHANNELSTREAM* ics)
{
    int sf = ics->globalGain;
    int isPosition = 0;
    int noiseEnergy = ics->globalGain - 90;
    bool firstNoise = true;
    for (int g = 0; g < ics->numWindowGroups; ++g) {
        for (int b = 0; b < ics->maxSfb; ++b) {
            switch (ics->sfbCb[g][b]) {
            // Zero bands read no delta and leave every running sum untouched.
            case ZERO_HCB:
                ics->scaleFactors[g][b] = 0;
                break;
            case RESERVED_HCB:
                return kErrCodebook12;
            case NOISE_HCB:
                ics->noiseUsed = 1;
                if (firstNoise) {
                    noiseEnergy += static_cast<int>(bs.GetBits(9)) - 256;
                    firstNoise = false;
                } else {
                    noiseEnergy += huffman_scale_factor(bs) - 60;
                }
                ics->scaleFactors[g][b] = noiseEnergy;
                break;
            case INTENSITY_HCB:
            case INTENSITY_HCB2:
                ics->intensityUsed = 1;
                isPosition += huffman_scale_factor(bs) - 60;
                ics->scaleFactors[g][b] = isPosition;
                break;
            default:
                sf += huffman_scale_factor(bs) - 60;
                // Only the ordinary scalefactor is held non-negative; intensity positions and
                // noise energies may go below zero.
                if (sf < 0) {
                    return kErrNegativeScalefactor;
                }
                ics->scaleFactors[g][b] = sf;
                break;
            }
        }
    }
    return kErrNone;
}

// numberPulse holds the count minus one, so one to four offset/amplitude pairs follow. Nothing is
// range-checked here; pulsesInRange does that after the spectral data has been read.
void readPulseData(CBitstream& bs, INDIVIDUALCHANNELSTREAM* ics)
{
    ics->numberPulse = static_cast<int>(bs.GetBits(2));
    ics->pulseStartSfb = static_cast<int>(bs.GetBits(6));
    for (int i = 0; i <= ics->numberPulse; ++i) {
        ics->pulseOffset[i] = static_cast<int>(bs.GetBits(5));
        ics->pulseAmp[i] = static_cast<int>(bs.GetBits(4));
    }
}

// Pulses must land inside the long window's bands.
bool pulsesInRange(const INDIVIDUALCHANNELSTREAM* ics)
{
    // Checked first because pulseStartSfb is used as an index into swbOffset.
    if (ics->pulseStartSfb >= ics->numSwb) {
        return false;
    }
    int k = ics->swbOffset[ics->pulseStartSfb];
    for (int i = 0; i <= ics->numberPulse; ++i) {
        k += ics->pulseOffset[i];
    }
    return k < 1024;
}

// The sign bits of the nonzero values, one read for all.
inline void applySigns(CBitstream& bs, int* v, int count)
{
    int nonzero = 0;
    for (int j = 0; j < count; ++j) {
        nonzero += v[j] != 0;
    }
    // With no nonzero value there are no sign bits to read, so the call is skipped.
    if (nonzero != 0) {
        huffman_apply_signs(bs, v, count, nonzero);
    }
}

// Reads one section's codewords into its lines [start, end) of `q`.
int readSpectralSection(CBitstream& bs, int cb, int16_t* q, int count)
{
    // Codebooks up to 4 code four lines per codeword and the rest code two. Codebooks 1, 2, 5 and
    // 6 give signed values directly; the others give magnitudes whose sign bits follow each
    // codeword. An escape failure only sets bad, so the section is read to its end and the error
    // reported once.
    int v[4];
    bool bad = false;
    if (cb <= 4) {
        const bool isSigned = cb <= 2;
        for (int i = 0; i < count; i += 4) {
            huffman_spectral_data(cb, bs, v);
            if (!isSigned) {
                applySigns(bs, v, 4);
            }
            q[i] = static_cast<int16_t>(v[0]);
            q[i + 1] = static_cast<int16_t>(v[1]);
            q[i + 2] = static_cast<int16_t>(v[2]);
            q[i + 3] = static_cast<int16_t>(v[3]);
        }
    } else {
        const bool isSigned = cb <= 6;
        for (int i = 0; i < count; i += 2) {
            huffman_spectral_data(cb, bs, v);
            if (!isSigned) {
                applySigns(bs, v, 2);
                // Escape sequences follow the sign bits in the stream, so they are read only after
                // applySigns.
                if (cb == ESC_HCB) {
                    v[0] = huffman_getescape(bs, v[0], &bad);
                    v[1] = huffman_getescape(bs, v[1], &bad);
                }
            }
            q[i] = static_cast<int16_t>(v[0]);
            q[i + 1] = static_cast<int16_t>(v[1]);
        }
    }
    return bad ? kErrBitstream : kErrNone;
}

int readSpectralData(CBitstream& bs, const INDIVIDUALCHANNELSTREAM* ics, int16_t* quant)
{
    // Clearing all 1024 lines first leaves bands without codewords, and every line above maxSfb,
    // at zero.
    std::memset(quant, 0, 1024 * sizeof(int16_t));
    int window = 0;
    for (int g = 0; g < ics->numWindowGroups; ++g) {
        int16_t* base = quant + window * 128;
        for (int s = 0; s < ics->numSec[g]; ++s) {
            const int cb = ics->sectCb[g][s];
            // Zero sections and sections with a codebook at or above NOISE_HCB have no spectral
            // codewords to read.
            if (cb == ZERO_HCB || cb >= NOISE_HCB) {
                continue;
            }
            const int start = ics->sectSfbOffset[g][ics->sectStart[g][s]];
            const int end = ics->sectSfbOffset[g][ics->sectEnd[g][s]];
            const int err = readSpectralSection(bs, cb, base + start, end - start);
            if (err != kErrNone) {
                return err;
            }
            // Checked after each section so that a truncated stream stops at the first section it
            // cannot fill.
            if (bs.Overrun()) {
                return kErrBitstream;
            }
        }
        // Advancing by the group length steps past all of the group's windows before the next
        // group's base is computed.
        window += ics->windowGroupLength[g];
    }
    return kErrNone;
}

// The standard's inverse quantisation of TNS coefficients, for resolutions 3 and 4.
struct TnsTables {
    float res3[8];   // q = -4 .. 3
    float res4[16];  // q = -8 .. 7
    // Fills both tables once, offsetting each index so that the most negative q lands at entry 0.
    TnsTables()
    {
        for (int q = -4; q < 4; ++q) {
            res3[q + 4] = coef(q, 3);
        }
        for (int q = -8; q < 8; ++q) {
            res4[q + 8] = coef(q, 4);
        }
    }
    // coef(q, r) is sin(q / f), with f = (2^(r-1) - 0.5) / (pi/2) for q >= 0 and (2^(r-1) + 0.5) /
    // (pi/2) for q < 0, so both ends map just inside ±1. For r = 3, q = 3 gives sin(1.346) ≈ 0.975
    // and q = -4 gives sin(-1.396) ≈ -0.985.
    static float coef(int q, int r)
    {
        const double half = static_cast<double>(1 << (r - 1));
        const double f = q >= 0 ? (half - 0.5) / (M_PI / 2) : (half + 0.5) / (M_PI / 2);
        return static_cast<float>(std::sin(q / f));
    }
};

// Built during static initialisation, so the tables are ready before any tns_data call.
const TnsTables kTnsTables;

}  // namespace

// For long sequences this sets one group of one window and copies the long band offsets. For short
// sequences, bits 6 down to 0 of scaleFactorGrouping belong to windows 1 to 7, and a set bit joins
// the window to the group before it, so grouping 0x5B gives groups of 2, 3 and 3 windows. Each
// group's sectSfbOffset counts a band once per window in the group, so a 4-line band in a 3-window
// group spans 12 lines. It always returns 0.
int kel_window_grouping_info(INDIVIDUALCHANNELSTREAM* ics, int sfIndex)
{
    if (ics->windowSequence != EIGHT_SHORT_SEQUENCE) {
        ics->numWindows = 1;
        ics->numWindowGroups = 1;
        ics->windowGroupLength[0] = 1;
        ics->numSwb = num_swb_long_window[sfIndex];
        ics->swbOffset = swb_offset_long_window[sfIndex];
        for (int k = 0; k <= ics->numSwb; ++k) {
            ics->sectSfbOffset[0][k] = ics->swbOffset[k];
        }
        return 0;
    }
    ics->numWindows = 8;
    ics->numWindowGroups = 1;
    ics->windowGroupLength[0] = 1;
    ics->numSwb = num_swb_short_window[sfIndex];
    ics->swbOffset = swb_offset_short_window[sfIndex];
    for (int w = 1; w < 8; ++w) {
        if (ics->scaleFactorGrouping & (1 << (6 - (w - 1)))) {
            ics->windowGroupLength[ics->numWindowGroups - 1] += 1;
        } else {
            ics->windowGroupLength[ics->numWindowGroups++] = 1;
        }
    }
    for (int g = 0; g < ics->numWindowGroups; ++g) {
        int offset = 0;
        for (int k = 0; k < ics->numSwb; ++k) {
            ics->sectSfbOffset[g][k] = static_cast<uint16_t>(offset);
            offset += (ics->swbOffset[k + 1] - ics->swbOffset[k]) * ics->windowGroupLength[g];
        }
        ics->sectSfbOffset[g][ics->numSwb] = static_cast<uint16_t>(offset);
    }
    return 0;
}

// Short sequences carry a 4-bit maxSfb and the 7 grouping bits; long ones carry a 6-bit maxSfb and
// the predictor flag. Under profile 3 the predictor flag is followed by LTP fields that are
// skipped; under any other profile a set predictor flag is refused. The band layout is then built
// and maxSfb is checked against it.
int ics_info(INDIVIDUALCHANNELSTREAM* ics, CBitstream& bs, int commonWindow, int sfIndex, int profile)
{
    bs.GetBit();  // ics_reserved_bit
    ics->windowSequence = static_cast<int>(bs.GetBits(2));
    ics->windowShape = static_cast<int>(bs.GetBit());
    if (ics->windowSequence == EIGHT_SHORT_SEQUENCE) {
        ics->maxSfb = static_cast<int>(bs.GetBits(4));
        ics->scaleFactorGrouping = static_cast<int>(bs.GetBits(7));
    } else {
        ics->maxSfb = static_cast<int>(bs.GetBits(6));
        ics->scaleFactorGrouping = 0;
        ics->predictorDataPresent = static_cast<int>(bs.GetBit());
        if (profile == 3) {
            // LTP data is read to keep the syntax in step, never applied.
            for (int stream = 0; stream < (commonWindow ? 2 : 1); ++stream) {
                // With a common window the LTP fields are read twice, and ltpDataPresent keeps the
                // second flag. Each present block skips an 11-bit field, a 3-bit field and one bit
                // per band up to 40.
                ics->ltpDataPresent = static_cast<int>(bs.GetBit());
                if (ics->ltpDataPresent) {
                    bs.GetBits(11);
                    bs.GetBits(3);
                    bs.SkipBits(static_cast<size_t>(ics->maxSfb < 40 ? ics->maxSfb : 40));
                }
            }
        } else if (ics->predictorDataPresent) {
            return kErrMainProfile;
        }
    }
    ics->maxSfbCopy = ics->maxSfb;
    kel_window_grouping_info(ics, sfIndex);
    // numSwb is only known after kel_window_grouping_info, so the maxSfb test has to come last.
    return ics->maxSfb > ics->numSwb ? kErrBitstream : kErrNone;
}

// Reads TNS side data for every window, with narrower fields for short windows. Each coefficient
// is a two's-complement value of coefRes minus coefCompress bits, turned straight into its float
// from kTnsTables. With resolution 4 and compression, the 3-bit range -4..3 still indexes res4 at
// entries 4 to 11.
void tns_data(const INDIVIDUALCHANNELSTREAM* ics, TNSINFO* tns, CBitstream& bs)
{
    const bool isShort = ics->windowSequence == EIGHT_SHORT_SEQUENCE;
    const int nFiltBits = isShort ? 1 : 2;
    const int lengthBits = isShort ? 4 : 6;
    const int orderBits = isShort ? 3 : 5;
    for (int w = 0; w < ics->numWindows; ++w) {
        tns->nFilt[w] = static_cast<uint8_t>(bs.GetBits(nFiltBits));
        if (tns->nFilt[w] == 0) {
            continue;
        }
        tns->coefRes[w] = static_cast<uint8_t>(3 + bs.GetBit());
        for (int f = 0; f < tns->nFilt[w]; ++f) {
            tns->length[w][f] = static_cast<uint8_t>(bs.GetBits(lengthBits));
            tns->order[w][f] = static_cast<uint8_t>(bs.GetBits(orderBits));
            if (tns->order[w][f] == 0) {
                continue;
            }
            tns->direction[w][f] = static_cast<uint8_t>(bs.GetBit());
            tns->coefCompress[w][f] = static_cast<uint8_t>(bs.GetBit());
            const int bits = tns->coefRes[w] - tns->coefCompress[w][f];
            for (int i = 0; i < tns->order[w][f]; ++i) {
                int q = static_cast<int>(bs.GetBits(bits));
                // Sign extension: with 3 bits, a read of 6 becomes 6 - 8 = -2.
                if (q & (1 << (bits - 1))) {
                    q -= 1 << bits;
                }
                tns->coef[w][f][i] = tns->coefRes[w] == 3 ? kTnsTables.res3[q + 4] : kTnsTables.res4[q + 8];
            }
        }
    }
}

// Moves each pulse line's value away from zero by its amplitude: 3 with amplitude 2 becomes 5,
// while -1 becomes -3 and 0 becomes -2. It relies on pulsesInRange having passed and on quant
// being in long-window line order.
void kel_pulse_decode(const INDIVIDUALCHANNELSTREAM* ics, int16_t* quant)
{
    int k = ics->swbOffset[ics->pulseStartSfb];
    for (int i = 0; i <= ics->numberPulse; ++i) {
        k += ics->pulseOffset[i];
        if (quant[k] > 0) {
            quant[k] = static_cast<int16_t>(quant[k] + ics->pulseAmp[i]);
        } else {
            quant[k] = static_cast<int16_t>(quant[k] - ics->pulseAmp[i]);
        }
    }
}

// Reads one individual_channel_stream in bitstream order. The order is global gain, ics_info
// unless the pair shares it, sections, scalefactors, the pulse, TNS and gain-control flags, then
// spectral data. Gain control is refused, and the overrun test runs before the spectral read so
// truncated side information is never used to drive it.
int individual_channel_stream(ChannelElement* e, CBitstream& bs, INDIVIDUALCHANNELSTREAM* ics, SpectralOut* out,
                              int sfIndex, int profile)
{
    ics->globalGain = static_cast<int>(bs.GetBits(8));
    if (!e->commonWindow) {
        const int err = ics_info(ics, bs, 0, sfIndex, profile);
        if (err != kErrNone) {
            return err;
        }
    }
    int err = readSectionData(bs, ics);
    if (err == kErrNone) {
        err = readScalefactorData(bs, ics);
    }
    if (err != kErrNone) {
        return err;
    }
    ics->pulseDataPresent = static_cast<int>(bs.GetBit());
    if (ics->pulseDataPresent) {
        readPulseData(bs, ics);
    }
    ics->tnsDataPresent = static_cast<int>(bs.GetBit());
    if (ics->tnsDataPresent) {
        tns_data(ics, &ics->tns, bs);
    }
    ics->gainControlDataPresent = static_cast<int>(bs.GetBit());
    if (ics->gainControlDataPresent) {
        return kErrGainControl;
    }
    if (bs.Overrun()) {
        return kErrBitstream;
    }
    // Pulses are added to quantised values, so with pulse data the scaled path cannot be taken.
    out->specReady = out->spec != nullptr && !ics->pulseDataPresent;
    err = out->specReady ? readSpectralDataScaled(bs, ics, out->spec, *out->tables)
                         : readSpectralData(bs, ics, out->quant);
    if (err != kErrNone) {
        return err;
    }
    int16_t* quant = out->quant;
    if (ics->pulseDataPresent) {
        if (ics->windowSequence == EIGHT_SHORT_SEQUENCE) {
            return kErrPulseInShort;
        }
        // The pulse range is checked before kel_pulse_decode indexes quant with it.
        if (!pulsesInRange(ics)) {
            return kErrBitstream;
        }
        kel_pulse_decode(ics, quant);
    }
    return kErrNone;
}

// With commonWindow 0, individual_channel_stream reads this stream's own ics_info.
int single_lfe_channel_element(ChannelElement* e, CBitstream& bs, SpectralOut* out, int sfIndex, int profile)
{
    e->elementInstanceTag = static_cast<int>(bs.GetBits(4));
    e->commonWindow = 0;
    return individual_channel_stream(e, bs, &e->ics[0], out, sfIndex, profile);
}

// With a common window, ics_info and the mid/side mask are read once into the left stream, and the
// window layout is copied to the right stream. msMaskPresent is cleared first, so a pair without a
// common window never keeps an earlier mask, and only value 1 reads per-band flags. The right
// stream is parsed only after the left one succeeds.
int channel_pair_element(ChannelElement* e, CBitstream& bs, SpectralOut* out0, SpectralOut* out1, int sfIndex,
                         int profile)
{
    e->elementInstanceTag = static_cast<int>(bs.GetBits(4));
    e->commonWindow = static_cast<int>(bs.GetBit());
    INDIVIDUALCHANNELSTREAM* left = &e->ics[0];
    INDIVIDUALCHANNELSTREAM* right = &e->ics[1];
    left->msMaskPresent = 0;
    if (e->commonWindow) {
        const int err = ics_info(left, bs, 1, sfIndex, profile);
        if (err != kErrNone) {
            return err;
        }
        left->msMaskPresent = static_cast<int>(bs.GetBits(2));
        if (left->msMaskPresent == 1) {
            for (int g = 0; g < left->numWindowGroups; ++g) {
                for (int b = 0; b < left->maxSfb; ++b) {
                    left->msUsed[g][b] = static_cast<uint8_t>(bs.GetBit());
                }
            }
        }
        // Copied so that the right stream's section, scalefactor and spectral reads use the same
        // groups and band offsets as the left.
        right->maxSfb = left->maxSfb;
        right->maxSfbCopy = left->maxSfbCopy;
        right->numSwb = left->numSwb;
        right->numWindowGroups = left->numWindowGroups;
        right->numWindows = left->numWindows;
        right->windowSequence = left->windowSequence;
        right->windowShape = left->windowShape;
        right->scaleFactorGrouping = left->scaleFactorGrouping;
        std::memcpy(right->windowGroupLength, left->windowGroupLength, sizeof(left->windowGroupLength));
        std::memcpy(right->sectSfbOffset, left->sectSfbOffset, sizeof(left->sectSfbOffset));
        right->swbOffset = left->swbOffset;
        right->predictorDataPresent = left->predictorDataPresent;
    }
    int err = individual_channel_stream(e, bs, left, out0, sfIndex, profile);
    if (err == kErrNone) {
        err = individual_channel_stream(e, bs, right, out1, sfIndex, profile);
    }
    return err;
}

// Counts the payload bytes while reading: one to start, one for a PCE tag, one per exclusion
// group, one plus one per band for band tops, one for the reference level, and one per band for
// sign and control. With no options and one band the result is 2. With band tops for 3 bands it is
// 1 + 4 + 3 = 8.
int dynamic_range_info(CBitstream& bs, DRCINFO* drc)
{
    int n = 1;
    drc->numBands = 1;
    if (bs.GetBit()) {
        drc->pceInstanceTag = static_cast<int>(bs.GetBits(4));
        bs.GetBits(4);
        ++n;
    }
    drc->excludedChnsPresent = static_cast<int>(bs.GetBit());
    if (drc->excludedChnsPresent) {
        int group = 0;
        do {
            // At most nine groups fit, with group 8 filling entries 56 to 62; a tenth group would
            // need entries up to 69.
            if (group * 7 + 7 > 64) {
                return -1;  // more exclusion groups than channels that can be named
            }
            for (int i = 0; i < 7; ++i) {
                drc->excludeMask[group * 7 + i] = static_cast<int>(bs.GetBit());
            }
            drc->additionalExcludedChns[group] = static_cast<int>(bs.GetBit());
            ++n;
        } while (drc->additionalExcludedChns[group++] && !bs.Overrun());
    }
    if (bs.GetBit()) {
        const int incr = static_cast<int>(bs.GetBits(4));
        bs.GetBits(4);  // drc_interpolation_scheme
        // numBands becomes 1 plus a 4-bit increment, so 1 to 16 bands.
        drc->numBands += incr;
        for (int i = 0; i < drc->numBands; ++i) {
            drc->drcBandTop[i] = static_cast<int>(bs.GetBits(8));
        }
        n += 1 + drc->numBands;
    }
    if (bs.GetBit()) {
        drc->progRefLevel = static_cast<int>(bs.GetBits(7));
        bs.GetBit();
        ++n;
    }
    for (int i = 0; i < drc->numBands; ++i) {
        drc->dynRngSgn[i] = static_cast<int>(bs.GetBit());
        drc->dynRngCtl[i] = static_cast<int>(bs.GetBits(7));
        ++n;
    }
    return n;
}

}  // namespace aac
