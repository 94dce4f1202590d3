// Hash functors of the engine's hash map: an 8-bit key is its own hash, texts use FNVHash.
#pragma once

#include <kvr/FNVHash.h>

#include <cstddef>

namespace KVR {

template <typename Key> struct HashFunction;

template <> struct HashFunction<unsigned char> {
    size_t operator()(unsigned char key) const { return key; }
};

template <> struct HashFunction<const char*> {
    size_t operator()(const char* text) const { return static_cast<size_t>(FNVHash()(text)); }
};

} // namespace KVR
