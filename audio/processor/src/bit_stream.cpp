// The shared most-significant-bit-first bit reader (wrapping at the end of its buffer).
#include "processor/bit_stream.h"

namespace {

// A reader needs a buffer and a nonzero length. Otherwise getbits returns 0, while skipbits and
// byte alignment do nothing.
bool readable(const bs_state* bs)
{
    return bs->buffer != nullptr && bs->modulus > 0;
}

// byteIndex wraps modulo the length, so reading past the last byte starts again at byte 0.
// bytesAdvanced keeps counting without wrapping.
void nextByte(bs_state* bs)
{
    bs->byteIndex = (bs->byteIndex + 1) % bs->modulus;
    bs->bitsLeft = 8;
    bs->bytesAdvanced++;
}

} // namespace

// A negative length is clamped to 0, and for an empty buffer init returns -1; every later read
// then yields 0.
int bs_init(bs_state* bs, const uint8_t* buffer, int length)
{
    bs->buffer = buffer;
    bs->bitsPerByte = 8;
    bs->length = length > 0 ? length : 0;
    bs->modulus = bs->length;
    bs_reset(bs);
    return length > 0 ? 0 : -1;
}

void bs_reset(bs_state* bs)
{
    bs->bitsLeft = 8;
    bs->byteIndex = 0;
    bs->bytesAdvanced = 0;
    bs->bitsProcessed = 0;
}

// Reads MSB-first in chunks of at most 8 bits, clamping n to 32. A chunk that crosses a byte
// boundary takes the low bits of the current byte and then the top bits of the next one. Example:
// with 3 bits left and n = 8, the 3 low bits are followed by the top 5 bits of the next byte,
// leaving 3 bits left.
uint32_t bs_getbits(bs_state* bs, int n)
{
    if (n <= 0 || !readable(bs)) {
        return 0;
    }
    if (n > 32) {
        n = 32;
    }
    // Counts the requested bits after clamping, whether or not the buffer wrapped.
    bs->bitsProcessed += n;
    uint64_t value = 0;
    while (n > 0) {
        const int chunk = n < 8 ? n : 8;
        const int fromThis = chunk < bs->bitsLeft ? chunk : bs->bitsLeft;
        const uint32_t cur = bs->buffer[bs->byteIndex];
        // bitsLeft counts the unread low bits of the current byte, so the next bits sit at the top
        // of those.
        uint32_t bits = (cur >> (bs->bitsLeft - fromThis)) & ((1u << fromThis) - 1u);
        bs->bitsLeft = static_cast<uint16_t>(bs->bitsLeft - fromThis);
        if (bs->bitsLeft == 0) {
            nextByte(bs);
        }
        const int fromNext = chunk - fromThis;
        // A remainder arises only when the current byte ran out; since a chunk is at most 8 bits,
        // it never spans more than two bytes.
        if (fromNext > 0) {
            const uint32_t nxt = bs->buffer[bs->byteIndex];
            bits = (bits << fromNext) | ((nxt >> (8 - fromNext)) & ((1u << fromNext) - 1u));
            bs->bitsLeft = static_cast<uint16_t>(8 - fromNext);
        }
        value = (value << chunk) | bits;
        n -= chunk;
    }
    return static_cast<uint32_t>(value);
}

void bs_skipbits(bs_state* bs, int n)
{
    if (n <= 0 || !readable(bs)) {
        return;
    }
    bs->bitsProcessed += n;
    // Whole bytes first, then the rest bit-wise through the same position rules.
    while (n >= bs->bitsLeft) {
        n -= bs->bitsLeft;
        nextByte(bs);
        // Skips whole passes over the buffer in one step instead of looping through them. Example:
        // with 4 bytes and n = 70, wraps = 2, n drops to 6 and bytesAdvanced grows by 8.
        if (n >= 8 * bs->modulus) {
            const int wraps = n / 8 / bs->modulus;
            n -= wraps * 8 * bs->modulus;
            bs->bytesAdvanced += wraps * bs->modulus;
        }
    }
    // The loop leaves n below bitsLeft, so the remainder fits within the current byte.
    bs->bitsLeft = static_cast<uint16_t>(bs->bitsLeft - n);
}

// Returns the number of bits skipped to reach the next byte, or 0 if the position is already
// byte-aligned (8 bits left).
int bs_read_byte_align(bs_state* bs)
{
    if (!readable(bs) || bs->bitsLeft == 8) {
        return 0;
    }
    const int skipped = bs->bitsLeft;
    bs->bitsProcessed += skipped;
    nextByte(bs);
    return skipped;
}

int bs_bits_processed(const bs_state* bs)
{
    return bs->bitsProcessed;
}
