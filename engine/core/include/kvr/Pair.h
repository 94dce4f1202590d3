// Key and value entry of the engine's hash map.
#pragma once

namespace KVR {

template <typename Key, typename Value> struct Pair {
    Key first {};
    Value second {};
};

} // namespace KVR
