// Most-significant-bit-first bit reader over a byte buffer, shared by the spatial-audio
// metadata reader and the AAC stream configuration reader. Reads wrap to the start of the
// buffer; callers detect over-reads by comparing bs_bits_processed with 8 x length.
#pragma once

#include <cstdint>

struct bs_state {
    const uint8_t* buffer;  // not owned; may be null
    uint16_t bitsPerByte;   // always 8
    int length;             // bytes
    uint16_t bitsLeft;      // unread bits of the current byte, 8 at a byte boundary
    int byteIndex;
    int modulus;            // the length again: the wrap-around modulus
    int bytesAdvanced;
    int bitsProcessed;
};

// Starts the reader at byte 0. Returns 0, or -1 when length is 0 or negative (nothing can be
// read then; every later read returns 0 bits without advancing).
int bs_init(bs_state* bs, const uint8_t* buffer, int length);
// Back to byte 0 with the counters cleared; buffer and length stay.
void bs_reset(bs_state* bs);
// The next n bits (0 to 32), most significant first; the processed count grows by n.
uint32_t bs_getbits(bs_state* bs, int n);
// Advances n bits (nothing for n <= 0).
void bs_skipbits(bs_state* bs, int n);
// Skips the rest of a partly read byte; returns the bits skipped (0 at a byte boundary).
int bs_read_byte_align(bs_state* bs);
int bs_bits_processed(const bs_state* bs);
