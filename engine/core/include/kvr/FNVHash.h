// FNV-1a over a text in 64-bit arithmetic with the 32-bit FNV constants; bytes are
// sign-extended before the exclusive-or. Renderer and backend must both hash names with it.
#pragma once

#include <cstdint>

namespace KVR {

struct FNVHash {
    static constexpr uint64_t offset = 2166136261u;
    static constexpr uint64_t prime = 16777619u;

    // Hash of text up to its NUL; the offset for an empty or null text.
    uint64_t operator()(const char* text) const;
};

} // namespace KVR
