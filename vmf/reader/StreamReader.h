// Thin reader over a StreamInterface adding single-byte reads, an end probe and two sticky
// flags (failed, end of file) that the box walk tests after every step.
#pragma once

#include "vmf/reader/StreamInterface.h"

#include <cstdint>

namespace VMF {

// Does not own the stream. Placed in a block from customAllocate by the reader.
class StreamReader {
public:
    // failed when the stream is null or cannot be rewound to 0.
    explicit StreamReader(StreamInterface* stream);

    // A short read sets failed and endOfFile.
    void read(char* destination, int64_t count);
    // 0 and endOfFile (only) when no byte could be read.
    uint8_t readByte();
    // True when no further byte can be read; the position and flags are kept.
    bool atEnd();
    // A failed seek sets failed and endOfFile.
    void seek(int64_t offset);
    int64_t tell();
    int64_t size();
    void clearFlags();
    bool good() const { return !mFailed; }
    bool eof() const { return mEndOfFile; }
    StreamInterface* stream() const { return mStream; }

private:
    StreamInterface* mStream;
    bool mFailed = false;
    bool mEndOfFile = false;
};

} // namespace VMF
