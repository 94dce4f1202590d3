// The reader's own byte stream over a C file, used by initialize with a file name.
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
    std::FILE* mFile = nullptr;
    int64_t mPosition = 0;
    int64_t mSize = -1;
    char mBuffer[8192];
};

} // namespace VMF
