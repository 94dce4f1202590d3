// Base64 encoding of a String's text bytes.
#include <kvr/Base64.h>

#include <cstdint>

namespace KVR {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

void Base64::encode(const String& input, String& output)
{
    // The String size counts the NUL, so n is the number of text bytes; a string without text
    // gives n of 0.
    const size_t n = input.getSize() > 0 ? input.getSize() - 1 : 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(input.getData());
    // Each started group of three bytes yields four characters: n = 5 gives 4 * (7 / 3) = 8.
    const size_t length = 4 * ((n + 2) / 3);
    // One byte more for the NUL; when resize fails the output keeps its previous contents.
    char* out = output.resize(length + 1);
    if (!out)
        return;

    for (size_t i = 0, o = 0; i < n; i += 3, o += 4) {
        const uint32_t b0 = bytes[i];
        // Bytes past the end enter the group as zero; the characters they produce are replaced by
        // '=' below.
        const uint32_t b1 = i + 1 < n ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < n ? bytes[i + 2] : 0;
        const uint32_t group = (b0 << 16) | (b1 << 8) | b2;
        out[o] = kAlphabet[(group >> 18) & 0x3F];
        out[o + 1] = kAlphabet[(group >> 12) & 0x3F];
        out[o + 2] = kAlphabet[(group >> 6) & 0x3F];
        out[o + 3] = kAlphabet[group & 0x3F];
    }
    // n = 4 leaves one byte in the last group, so its final two characters become "=="; two
    // leftover bytes give one '='.
    if (n % 3 == 1) {
        out[length - 2] = '=';
        out[length - 1] = '=';
    } else if (n % 3 == 2) {
        out[length - 1] = '=';
    }
    out[length] = '\0';
}

} // namespace KVR
