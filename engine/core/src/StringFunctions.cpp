// UTF-8 text functions; matching always compares whole code points.
#include <kvr/StringFunctions.h>

namespace KVR {

size_t StringLength(const char* text)
{
    if (!text)
        return 0;
    size_t count = 0;
    for (const char* p = text; *p; ++p) {
        // Counts only lead bytes, so a two-byte "é" adds 1; null gives 0.
        if (!IsContinuationByte(*p))
            ++count;
    }
    return count;
}

size_t StringByteLength(const char* text)
{
    if (!text)
        return 0;
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

size_t StringByteLength(const char* text, size_t n)
{
    if (!text)
        return 0;
    size_t characters = 0;
    size_t i = 0;
    // Stops at the lead byte after n+1 characters have been counted, so the result covers
    // characters 0 through n: for "éa" and n 0 it is 2 bytes.
    for (; text[i]; ++i) {
        if (!IsContinuationByte(text[i])) {
            if (characters == n + 1)
                break;
            ++characters;
        }
    }
    return i;
}

size_t CharacterPosition(const char* text, size_t index)
{
    size_t characters = 0;
    for (size_t i = 0; text[i]; ++i) {
        if (!IsContinuationByte(text[i])) {
            if (characters == index)
                return i;
            ++characters;
        }
    }
    // An index past the end gives 0, the same as index 0.
    return 0;
}

size_t StringFindFirst(const char* text, const char* pattern, size_t start)
{
    if (!text || !pattern || !*text)
        return InvalidPosition;
    if (start >= StringLength(text))
        return InvalidPosition;
    const char* from = text + start;
    if (!*from)
        return InvalidPosition;
    if (!*pattern)
        return 0;

    for (size_t k = 0; from[k]; ++k) {
        // A match starts on a character boundary and covers every byte of the pattern, so a
        // multi-byte last character is never matched on its lead byte alone.
        if (IsContinuationByte(from[k]))
            continue;
        size_t j = 0;
        // Byte-wise comparison; the text's NUL mismatches any pattern byte, so a match never runs
        // past the end.
        while (pattern[j] && from[k + j] == pattern[j])
            ++j;
        if (!pattern[j] && !IsContinuationByte(from[k + j]))
            return k;
    }
    return InvalidPosition;
}

int32_t StringCompare(const char* a, const char* b)
{
    if (!a || !b)
        return -1;
    const size_t lengthA = StringLength(a);
    const size_t lengthB = StringLength(b);
    // Length in characters decides first, so "b" orders before "aa"; results are 0 for less, 1 for
    // equal, 2 for greater, and -1 for null.
    if (lengthA < lengthB)
        return 0;
    if (lengthA > lengthB)
        return 2;
    for (size_t i = 0; a[i] || b[i]; ++i) {
        // Equal lengths compare bytes as signed char, so any byte of a multi-byte character (0x80
        // and up) orders before ASCII.
        const signed char ca = static_cast<signed char>(a[i]);
        const signed char cb = static_cast<signed char>(b[i]);
        if (ca != cb)
            return ca < cb ? 0 : 2;
    }
    return 1;
}

} // namespace KVR
