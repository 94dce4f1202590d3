// Constant tables of the AAC LC syntax: Huffman codebooks and scalefactor band offsets
// (generated into aac_tables.cpp by tools/gen_aac_tables.py).
#pragma once

#include <cstdint>

namespace aac {

// One codeword of a codebook listing, sorted by length then index.
struct HuffListing {
    int16_t length;
    uint32_t codeword;
    int16_t index;
};

// A codebook: a two-level lookup over 9 primary bits, its listing and, for spectral books,
// the values of each index (4 per index for books 1-4, 2 for books 5-11).
// Lookup entry: leaf = symbol << 8 | code length; subtable = offset << 8 | 0x20 | sub bits.
// A scalefactor symbol is the index; a spectral symbol holds the index in bits 0-8, the
// values from bit 9 (four 3-bit or two 6-bit two's-complement fields) and the count of
// nonzero values from bit 21.
struct HuffBook {
    const uint32_t* lookup;
    const HuffListing* listing;
    int count;
    const int8_t* values;
};

constexpr int kHuffPrimaryBits = 9;
constexpr uint32_t kHuffSubtableFlag = 0x20;

extern const HuffBook book1, book2, book3, book4, book5, book6, book7, book8, book9, book10, book11;
extern const HuffBook* const kSpectralBooks[12];  // book1 to book11 by index (0 is null)
extern const HuffBook bookscl;                    // scalefactors

extern const uint8_t num_swb_long_window[12];
extern const uint8_t num_swb_short_window[12];
extern const uint16_t swb_offset_long_window[12][52];
extern const uint16_t swb_offset_short_window[12][16];

}  // namespace aac
