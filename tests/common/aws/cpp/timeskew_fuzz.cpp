// libFuzzer: storage-service error documents through the clock-skew reader.
#include "timeskew.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Sent at 2015-01-01T00:00:00Z.
    const qint64 sentAtMs = 1420070400000;
    qint64 offset = 0;
    if (readTimeSkew(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)), sentAtMs, &offset)) {
        if (offset > kMaxClockOffsetMs || offset < -kMaxClockOffsetMs) {
            __builtin_trap();
        }
    }
    return 0;
}
