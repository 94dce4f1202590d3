// Files below the engine's storage path, named by paths relative to it (empty and "."
// components dropped, ".." refused). An empty storage path makes the names absolute.
#pragma once

#include <kvr/FileSystem.h>
#include <kvr/FixedString.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

class StorageFileManager {
public:
    // Opaque handle of an open file; the invalid handle is null.
    using FileHandle = void*;
    static const FileHandle InvalidFileHandle;

    // The storage path: the empty text at program start; written only by engine start-up
    // (through setStoragePath), before any file is opened.
    static FixedString<1024> gStoragePath;
    // False, with the storage path left empty, for a text that does not fit in 1023 bytes.
    static bool setStoragePath(const char* path);

    // True when the path exists and is not a directory.
    static bool FileExists(const char* relativePath);
    // Read opens an existing file (never creates one). Write and update create a missing file;
    // with Replace an existing one is emptied first; Append keeps it, and write access then
    // starts at its end. The invalid handle for other modes, refused paths and system refusals.
    static FileHandle Open(
        const char* relativePath, FileSystem::AccessMode mode, FileSystem::CreateMode createMode);
    static void Close(FileHandle handle);
    // Bytes read (0 at the end and for the invalid handle).
    static int64_t Read(FileHandle handle, void* destination, size_t count);
    // Writes at the current position; bytes written (0 for the invalid handle).
    static int64_t Write(FileHandle handle, const void* source, size_t count);
    // Relative seek clamped at 0; true when the new position is the target.
    static bool Seek(FileHandle handle, int64_t offset);
    // Current offset; -1 for the invalid handle.
    static int64_t Tell(FileHandle handle);
    static bool IsOpen(FileHandle handle) { return handle != InvalidFileHandle; }
    // Size in bytes; 0 for the invalid handle.
    static int64_t GetSize(FileHandle handle);
    // Removes a file (not a directory); true on success.
    static bool Delete(const char* relativePath);

    StorageFileManager() = delete;
};

} // namespace KVR
