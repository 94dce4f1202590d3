// Abstract read stream over one open file; used by one thread at a time.
#pragma once

#include <kvr/FileSystem.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

class FileStream {
public:
    enum Type : int32_t {
        Asset = 0,
        Storage = 1,
    };

    virtual ~FileStream();

    // path: relative to the scheme's root. False when the file cannot be opened.
    bool open(const char* path, FileSystem::AccessMode mode) { return openImpl(path, mode); }
    void close() { closeImpl(); }
    // Reads up to count bytes; returns how many were read (0 at the end and when not open).
    int64_t read(void* destination, size_t count) { return readImpl(destination, count); }
    // Moves by offset from the current position, clamped at 0; true when the new position is
    // that target. Absolute positioning: seek(target - tell()).
    bool seek(int64_t offset) { return seekImpl(offset); }
    // Current position; -1 when not open.
    int64_t tell() { return tellImpl(); }
    // Size in bytes; 0 when not open.
    int64_t getSize() { return getSizeImpl(); }
    bool isOpen() { return isOpenImpl(); }
    Type getType() { return getTypeImpl(); }

protected:
    virtual bool openImpl(const char* path, FileSystem::AccessMode mode) = 0;
    virtual void closeImpl() = 0;
    virtual int64_t readImpl(void* destination, size_t count) = 0;
    // Streams do not write: returns 0.
    virtual int64_t writeImpl(const void* source, size_t count) = 0;
    virtual bool seekImpl(int64_t offset) = 0;
    virtual int64_t tellImpl() = 0;
    virtual bool isOpenImpl() = 0;
    virtual int64_t getSizeImpl() = 0;
    virtual Type getTypeImpl() = 0;
};

} // namespace KVR
