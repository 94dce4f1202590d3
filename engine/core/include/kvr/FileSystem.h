// Opens engine file URIs as streams and answers existence queries by scheme.
#pragma once

#include <cstdint>

namespace KVR {

class FileStream;

class FileSystem {
public:
    enum AccessMode : int32_t {
        Read = 1,
        Write = 2,
        Update = 3, // read and write
    };
    // Storage files only.
    enum CreateMode : int32_t {
        Replace = 0, // an existing file is emptied before opening for write or update
        Append = 1, // an existing file remains; write access starts at its end
    };

    // True when uri names an existing file that is not a directory; false for other schemes,
    // plain paths, ".." components and URIs of 1024 bytes or more.
    static bool fileExists(const char* uri);
    // A new stream from the default heap allocator, to be ended with close; null for an unknown
    // scheme or access mode, a refused path or a file that cannot be opened.
    static FileStream* open(const char* uri, AccessMode mode);
    // Closes and frees a stream of open; null is ignored.
    static void close(FileStream* stream);

    FileSystem() = delete;
};

} // namespace KVR
