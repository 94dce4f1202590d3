// Table-driven Huffman decoding of the scalefactor and spectral codebooks and the escape code.
#pragma once

#include "aac_tables.h"
#include "bitstream.h"

namespace aac {

// Decodes one codeword of `book`; returns its symbol (see HuffBook).
inline uint32_t huffman_decode_symbol(const HuffBook& book, CBitstream& bs)
{
    const uint32_t peek = bs.PeekBits32();
    uint32_t e = book.lookup[peek >> (32 - kHuffPrimaryBits)];
    if (e & kHuffSubtableFlag) {
        const int sub = static_cast<int>(e & 31u);
        e = book.lookup[(e >> 8) + ((peek << kHuffPrimaryBits) >> (32 - sub))];
    }
    bs.SkipBits(e & 31u);
    return e >> 8;
}

// The codebook index of the next codeword.
inline int huffman_decode(const HuffBook& book, CBitstream& bs)
{
    return static_cast<int>(huffman_decode_symbol(book, bs) & 0x1FFu);
}

// Value k of a spectral symbol (books 1-4: k < 4; 5-11: k < 2) and its nonzero count.
inline int symbolValue4(uint32_t symbol, int k)
{
    return static_cast<int>(symbol << (32 - 9 - 3 * (k + 1))) >> 29;
}
inline int symbolValue2(uint32_t symbol, int k)
{
    return static_cast<int>(symbol << (32 - 9 - 6 * (k + 1))) >> 26;
}
inline int symbolNonzero(uint32_t symbol)
{
    return static_cast<int>(symbol >> 21);
}

// The scalefactor codebook index, 0 to 120 (60 means a difference of 0).
inline int huffman_scale_factor(CBitstream& bs)
{
    return huffman_decode(bookscl, bs);
}

// One codeword of spectral book 1 to 11 into out[4] (books 1-4) or out[2] (books 5-11):
// the signed values for books 1, 2, 5, 6, magnitudes for the others (16: escape in book 11).
inline void huffman_spectral_data(int book, CBitstream& bs, int* out)
{
    const HuffBook& b = *kSpectralBooks[book];
    const int index = huffman_decode(b, bs);
    if (book <= 4) {
        const int8_t* v = b.values + 4 * index;
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
        out[3] = v[3];
    } else {
        const int8_t* v = b.values + 2 * index;
        out[0] = v[0];
        out[1] = v[1];
    }
}

// Applies the sign bits of the `nonzero` nonzero values of v (count values), read in one go
// (1 means negative). `nonzero` must be at least 1.
inline void huffman_apply_signs(CBitstream& bs, int* v, int count, int nonzero)
{
    // Branch-free: signs are unpredictable.
    uint32_t signs = bs.GetBits(nonzero) << (32 - nonzero);
    for (int j = 0; j < count; ++j) {
        const uint32_t isNonzero = v[j] != 0;
        const int negative = static_cast<int>((signs >> 31) & isNonzero);
        v[j] = (v[j] ^ -negative) + negative;
        signs <<= isNonzero;
    }
}

// For +-16 reads the escape sequence and returns +-(2^(N+4) + word); other values pass.
// A prefix of more than 8 ones (values above 8191) sets *bad and returns 0.
inline int huffman_getescape(CBitstream& bs, int value, bool* bad)
{
    if (value != 16 && value != -16) {
        return value;
    }
    int n = 0;
    while (bs.GetBit() != 0) {
        if (++n > 8) {
            *bad = true;
            return 0;
        }
    }
    const int magnitude = (1 << (n + 4)) + static_cast<int>(bs.GetBits(n + 4));
    return value < 0 ? -magnitude : magnitude;
}

}  // namespace aac
