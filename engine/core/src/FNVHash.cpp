// FNV-1a hash of texts (shader attribute, uniform and constant names).
#include <kvr/FNVHash.h>

namespace KVR {

uint64_t FNVHash::operator()(const char* text) const
{
    uint64_t h = offset;
    if (!text)
        return h;
    for (const char* p = text; *p; ++p) {
        const int64_t c = static_cast<signed char>(*p);
        h = (h ^ static_cast<uint64_t>(c)) * prime;
    }
    return h;
}

} // namespace KVR
