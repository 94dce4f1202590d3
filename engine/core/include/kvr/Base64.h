// Base64 encoder (RFC 4648 standard alphabet, '=' padding to whole groups of four).
#pragma once

#include <kvr/String.h>

namespace KVR {

class Base64 {
public:
    // Replaces output with the encoding of input's text bytes (an input without text or with
    // the empty text gives the empty text). Output is left without text when memory runs out.
    static void encode(const String& input, String& output);

    Base64() = delete;
};

} // namespace KVR
