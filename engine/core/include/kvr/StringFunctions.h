// Functions on NUL-terminated UTF-8 texts. A character is a code point, counted by its lead
// byte (every byte outside 0x80..0xBF starts one). All but CharacterPosition accept null.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KVR {

constexpr size_t InvalidPosition = static_cast<size_t>(-1);

// True for UTF-8 continuation bytes (0x80..0xBF).
inline bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Number of characters; 0 for null.
size_t StringLength(const char* text);
// Number of bytes before the NUL; 0 for null.
size_t StringByteLength(const char* text);
// Number of bytes taken by the first n + 1 characters (stops at the NUL); 0 for null.
size_t StringByteLength(const char* text, size_t n);
// Byte offset at which character number index starts; 0 when there is no such character.
size_t CharacterPosition(const char* text, size_t index);
// Byte offset, relative to start, of the first whole occurrence of pattern at or after byte
// offset start; 0 for an empty pattern; InvalidPosition when absent, when either text is null,
// when text is empty or when start is not below the character count of text.
size_t StringFindFirst(const char* text, const char* pattern, size_t start);
// Orders by character count first, then bytes as signed values: 0 when a orders before b,
// 1 when equal, 2 when a orders after b, -1 when either is null.
int32_t StringCompare(const char* a, const char* b);

} // namespace KVR
