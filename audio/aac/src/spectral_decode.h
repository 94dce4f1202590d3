// Spectral data straight to scaled values: one table access per codeword takes the codeword
// and its sign bits together and yields values already raised to the 4/3 power, so a band
// costs a gain multiply per codeword.
#pragma once

#include <cstdint>

#include "bitstream.h"
#include "ics.h"

namespace aac {

struct SpectralTables;

// Bits of the one-access lookup. Codewords whose length plus sign bits exceed it, and book
// 11's escapes, take the two-level Huffman lookup instead.
constexpr int kSpectralFastBits = 10;

struct SpectralCodebooks {
    // By book and the next kSpectralFastBits bits: 0 for the slow path, else bits 0-3 the bits
    // consumed, bits 4-7 (quads) or 4-5 (pairs) the negative lanes, and the codebook index
    // from bit 8 (quads) or 6 (pairs).
    uint16_t fast[12][1 << kSpectralFastBits];
    // sign(v) |v|^(4/3) of each index's values (magnitudes for the unsigned books).
    float quadValues[5][81][4];     // books 1-4
    float pairValues[12][289][2];   // books 5-11
};

void buildSpectralCodebooks(SpectralCodebooks* c, const float* pow43);

// The spectral data of one channel stream without pulse data, inverse quantised and scaled
// (group-interleaved line order; lines past max_sfb zero). Returns 0 or kErrBitstream.
int readSpectralDataScaled(CBitstream& stream, const INDIVIDUALCHANNELSTREAM* ics, float* spec,
                           const SpectralTables& t);

}  // namespace aac
