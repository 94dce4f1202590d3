// Random-access byte source the reader reads every file byte through; the player engine
// implements it over its own files, the reader's FileStream over a C file.
#pragma once

#include <cstdint>

namespace VMF {

// Used from one thread at a time. The reader requires: absoluteSeek(0) succeeds on a usable
// stream; read never returns a negative count and returns fewer bytes than asked only at the
// end of the data or on error; tell is the offset of the next byte; size <= 0 means unknown.
class StreamInterface {
public:
    StreamInterface() = default;
    virtual ~StreamInterface() = default;

    // Copies up to size bytes into buffer; returns the count delivered, 0 at the end.
    virtual int64_t read(char* buffer, int64_t size) = 0;
    // Moves to offset bytes from the start; true when the position was set.
    virtual bool absoluteSeek(int64_t offset) = 0;
    virtual int64_t tell() = 0;
    // Total size in bytes; zero or negative when unknown.
    virtual int64_t size() = 0;
};

} // namespace VMF
