// Spectral data decoding with dequantisation folded into the codeword tables.
#include "spectral_decode.h"

#include <cstring>

#include "float4.h"
#include "huffman.h"
#include "spectral_tools.h"

namespace aac {

namespace {

typedef uint32_t UInt4 __attribute__((vector_size(16)));

// Only the IEEE sign bit. XOR with it flips a float's sign, and flipping zero gives -0.
constexpr uint32_t kNeg = 0x80000000u;

// Sign masks by the 4-bit set of negative lanes.
const UInt4 kLaneSigns[16] = {
    {0, 0, 0, 0},          {kNeg, 0, 0, 0},       {0, kNeg, 0, 0},       {kNeg, kNeg, 0, 0},
    {0, 0, kNeg, 0},       {kNeg, 0, kNeg, 0},    {0, kNeg, kNeg, 0},    {kNeg, kNeg, kNeg, 0},
    {0, 0, 0, kNeg},       {kNeg, 0, 0, kNeg},    {0, kNeg, 0, kNeg},    {kNeg, kNeg, 0, kNeg},
    {0, 0, kNeg, kNeg},    {kNeg, 0, kNeg, kNeg}, {0, kNeg, kNeg, kNeg}, {kNeg, kNeg, kNeg, kNeg},
};

// Only bit 0 of negative survives the shift. Callers pass 0 or 1.
inline float withSign(float m, uint32_t negative)
{
    uint32_t bits;
    std::memcpy(&bits, &m, sizeof(bits));
    bits ^= negative << 31;
    std::memcpy(&m, &bits, sizeof(m));
    return m;
}

// sign(v) |v|^(4/3) gain, branch-free: the sign bit of v moves into the product.
inline float dequantise(int v, float gain, const float* pow43)
{
    // a indexes pow43, so it must stay below kPow43Size. Escapes are bounded to 8191 before they
    // reach here.
    const int a = v < 0 ? -v : v;
    return withSign(pow43[a] * gain, static_cast<uint32_t>(v) >> 31);
}

// One quadruple codeword through the two-level lookup (long codewords and sign runs).
void slowQuad(CBitstream& bs, int cb, float* out, float gain, const float* pow43)
{
    // Books 1 and 2 hold signed values in the symbol. Books 3 and 4 hold magnitudes and need sign
    // bits. huffman_apply_signs is skipped for an all-zero quad because it requires at least one
    // sign bit.
    const uint32_t sym = huffman_decode_symbol(*kSpectralBooks[cb], bs);
    int v[4] = {symbolValue4(sym, 0), symbolValue4(sym, 1), symbolValue4(sym, 2), symbolValue4(sym, 3)};
    const int nonzero = symbolNonzero(sym);
    if (cb > 2 && nonzero != 0) {
        huffman_apply_signs(bs, v, 4, nonzero);
    }
    for (int k = 0; k < 4; ++k) {
        out[k] = dequantise(v[k], gain, pow43);
    }
}

// One pair codeword through the two-level lookup, with book 11's escapes. False for an
// escape beyond its bound.
bool slowPair(CBitstream& bs, int cb, float* out, float gain, const float* pow43)
{
    const uint32_t sym = huffman_decode_symbol(*kSpectralBooks[cb], bs);
    int v[2] = {symbolValue2(sym, 0), symbolValue2(sym, 1)};
    const int nonzero = symbolNonzero(sym);
    bool bad = false;
    // Sign bits follow the codeword and come before the escape words. Reading them first keeps the
    // bit position right for huffman_getescape. Since the sign has already been applied, a
    // negative escape keeps its sign.
    if (cb > 6 && nonzero != 0) {
        huffman_apply_signs(bs, v, 2, nonzero);
        if (cb == ESC_HCB) {
            // bad is shared, so a failure in either escape makes the pair fail.
            v[0] = huffman_getescape(bs, v[0], &bad);
            v[1] = huffman_getescape(bs, v[1], &bad);
        }
    }
    out[0] = dequantise(v[0], gain, pow43);
    out[1] = dequantise(v[1], gain, pow43);
    return !bad;
}

bool readQuadBand(CBitstream& bs, int cb, const SpectralCodebooks& c, float* out, int count, float gain,
                  const float* pow43)
{
    const uint16_t* fast = c.fast[cb];
    const Float4 g = splat4(gain);
    for (int i = 0; i < count; i += 4) {
        // A fast entry always has length ≥ 1, so 0 can safely mark the slow path. count is the
        // band width; the loop assumes it is a multiple of 4.
        const uint32_t e = fast[bs.PeekBits32() >> (32 - kSpectralFastBits)];
        if (e == 0) {
            slowQuad(bs, cb, out + i, gain, pow43);
            continue;
        }
        bs.SkipBits(e & 15u);
        // Example: e = 10325 = 5 | 5 << 4 | 40 << 8 consumes 5 bits, takes the scaled values of
        // index 40, and negates lanes 0 and 2.
        const Float4 v = load4(c.quadValues[cb][e >> 8]) * g;
        store4(out + i, reinterpret_cast<Float4>(reinterpret_cast<UInt4>(v) ^ kLaneSigns[(e >> 4) & 15u]));
    }
    return true;
}

bool readPairBand(CBitstream& bs, int cb, const SpectralCodebooks& c, float* out, int count, float gain,
                  const float* pow43)
{
    const uint16_t* fast = c.fast[cb];
    for (int i = 0; i < count; i += 2) {
        const uint32_t e = fast[bs.PeekBits32() >> (32 - kSpectralFastBits)];
        if (e == 0) {
            // Only a slow pair can fail, since book 11 codewords with an escape value never get a
            // fast entry.
            if (!slowPair(bs, cb, out + i, gain, pow43)) {
                return false;
            }
            continue;
        }
        bs.SkipBits(e & 15u);
        const float* v = c.pairValues[cb][e >> 6];
        // Bits 4 and 5 carry the signs of lanes 0 and 1. The index starts at bit 6 because pairs
        // need only two sign bits.
        out[i] = withSign(v[0] * gain, (e >> 4) & 1u);
        out[i + 1] = withSign(v[1] * gain, (e >> 5) & 1u);
    }
    return true;
}

int readScaledWith(CBitstream& bs, const INDIVIDUALCHANNELSTREAM* ics, float* spec, const SpectralTables& t)
{
    int window = 0;
    for (int g = 0; g < ics->numWindowGroups; ++g) {
        // Group g's lines begin after all windows of the earlier groups. offsets are relative to
        // that start and span every window of the group.
        float* base = spec + window * 128;
        const uint16_t* offsets = ics->sectSfbOffset[g];
        for (int s = 0; s < ics->numSec[g]; ++s) {
            const int cb = ics->sectCb[g][s];
            const int first = ics->sectStart[g][s];
            const int last = ics->sectEnd[g][s];
            // Zero, noise and intensity sections (13 to 15) carry no spectral codewords. They are
            // zeroed here and filled later by PNS or intensity stereo.
            if (cb == ZERO_HCB || cb >= NOISE_HCB) {
                std::memset(base + offsets[first], 0, sizeof(float) * static_cast<size_t>(offsets[last] - offsets[first]));
                continue;
            }
            for (int b = first; b < last; ++b) {
                const float gain = scalefactorGain(t, ics->scaleFactors[g][b]);
                float* out = base + offsets[b];
                const int count = offsets[b + 1] - offsets[b];
                const bool ok = cb <= 4 ? readQuadBand(bs, cb, t.codebooks, out, count, gain, t.pow43)
                                        : readPairBand(bs, cb, t.codebooks, out, count, gain, t.pow43);
                if (!ok) {
                    return kErrBitstream;
                }
            }
            // The overrun is checked once per section, not per codeword. A section may run past
            // the end; it is then rejected before the next section starts.
            if (bs.Overrun()) {
                return kErrBitstream;
            }
        }
        // Bands from maxSfb up to numSwb are never coded, so they are cleared for each group.
        std::memset(base + offsets[ics->maxSfb], 0,
                    sizeof(float) * static_cast<size_t>(offsets[ics->numSwb] - offsets[ics->maxSfb]));
        window += ics->windowGroupLength[g];
    }
    return kErrNone;
}

}  // namespace

void buildSpectralCodebooks(SpectralCodebooks* c, const float* pow43)
{
    // Zeroing marks every fast slot as the slow path until a codeword claims it.
    std::memset(c->fast, 0, sizeof(c->fast));
    std::memset(c->quadValues, 0, sizeof(c->quadValues));
    std::memset(c->pairValues, 0, sizeof(c->pairValues));
    for (int cb = 1; cb <= 11; ++cb) {
        const HuffBook& book = *kSpectralBooks[cb];
        const int dim = cb <= 4 ? 4 : 2;
        const bool isSigned = cb <= 2 || cb == 5 || cb == 6;
        for (int i = 0; i < book.count; ++i) {
            const HuffListing& code = book.listing[i];
            const int8_t* v = book.values + dim * code.index;
            int nonzero = 0;
            bool escape = false;
            for (int k = 0; k < dim; ++k) {
                const int a = v[k] < 0 ? -v[k] : v[k];
                // Unsigned books store magnitudes, because the sign comes from the fast entry's
                // lane mask or from huffman_apply_signs.
                const float m = isSigned && v[k] < 0 ? -pow43[a] : pow43[a];
                if (dim == 4) {
                    c->quadValues[cb][code.index][k] = m;
                } else {
                    c->pairValues[cb][code.index][k] = m;
                }
                nonzero += v[k] != 0;
                escape |= cb == ESC_HCB && a == 16;
            }
            // Only the unsigned books send one sign bit per nonzero value. The fast entry folds
            // those bits into the lookup.
            const int signBits = isSigned ? 0 : nonzero;
            const int length = code.length + signBits;
            if (escape || length > kSpectralFastBits) {
                continue;  // slow path
            }
            for (uint32_t signs = 0; signs < (1u << signBits); ++signs) {
                // The first sign bit belongs to the first nonzero lane.
                uint32_t lanes = 0;
                int bit = signBits - 1;
                // Takes sign bits MSB first in lane order, matching huffman_apply_signs, which
                // consumes the top bit for the first nonzero value.
                for (int k = 0; k < dim; ++k) {
                    if (!isSigned && v[k] != 0) {
                        lanes |= ((signs >> bit) & 1u) << k;
                        --bit;
                    }
                }
                const uint32_t entry = static_cast<uint32_t>(length) | lanes << 4 |
                                       static_cast<uint32_t>(code.index) << (dim == 4 ? 8 : 6);
                // The codeword followed by its sign bits, left-aligned in kSpectralFastBits.
                // Example: a 4-bit unsigned quad codeword with two nonzero values has length 6. It
                // gets 4 sign patterns, each filling 2^4 = 16 slots.
                const uint32_t prefix = (code.codeword << signBits | signs) << (kSpectralFastBits - length);
                for (uint32_t tail = 0; tail < (1u << (kSpectralFastBits - length)); ++tail) {
                    c->fast[cb][prefix | tail] = static_cast<uint16_t>(entry);
                }
            }
        }
    }
}

int readSpectralDataScaled(CBitstream& stream, const INDIVIDUALCHANNELSTREAM* ics, float* spec, const SpectralTables& t)
{
    // A local copy of the reader lets its position live in a register through the loops.
    CBitstream bs = stream;
    // The copy goes back even on error, so the caller sees the position where decoding stopped.
    const int err = readScaledWith(bs, ics, spec, t);
    stream = bs;
    return err;
}

}  // namespace aac
