// The reader's own byte stream over a C file, used by initialize with a file name, with a
// buffer of 8192 bytes of its own.
#pragma once

#include "vmf/reader/StreamInterface.h"

#include <cstdint>
#include <cstdio>

namespace VMF {

// Placed in a block from customAllocate by its owner. A file that cannot be opened or measured
// leaves an empty stream: read 0, absoluteSeek false, tell 0, size -1.
class FileStream : public StreamInterface {
public:
    explicit FileStream(const char* fileName);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    int64_t read(char* buffer, int64_t size) override;
    bool absoluteSeek(int64_t offset) override;
    int64_t tell() override;
    int64_t size() override;

private:
    // Fills the buffer with the bytes from the position on; false when none could be read.
    bool fill();

    std::FILE* mFile = nullptr;
    int64_t mPosition = 0;
    int64_t mSize = -1;
    // The bytes [mBufferStart, mBufferStart + mBufferLength) of the file. Reads are served from
    // here, so that the walk's short reads and seeks back within one buffer cost no system call.
    char mBuffer[8192];
    int64_t mBufferStart = 0;
    int64_t mBufferLength = 0;
};

} // namespace VMF
