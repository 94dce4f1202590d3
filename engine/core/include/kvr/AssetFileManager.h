// Files of the application's resource folder, named by paths relative to it. The folder is set
// by the application at engine start-up; until then no asset exists.
#pragma once

#include <kvr/FileSystem.h>
#include <kvr/FixedString.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

class AssetFileManager {
public:
    // Opaque handle of an open file; the invalid handle is null.
    using FileHandle = void*;
    static const FileHandle InvalidFileHandle;

    // Sets the resource folder (engine start-up, before any file is opened). False, with no
    // folder kept, for a text that does not fit in 1023 bytes.
    static bool setResourcePath(const char* path);
    static FixedString<1024> getResourcePath();

    // True when the path exists and is not a directory.
    static bool FileExists(const char* relativePath);
    // Read opens an existing file; write and update create it when missing. The invalid handle
    // for other modes, ".." components, a missing folder or a refusal of the system.
    static FileHandle Open(const char* relativePath, FileSystem::AccessMode mode);
    static void Close(FileHandle handle);
    // Bytes read (0 at the end and for the invalid handle).
    static int64_t Read(FileHandle handle, void* destination, size_t count);
    // Relative seek clamped at 0; true when the new position is the target.
    static bool Seek(FileHandle handle, int64_t offset);
    // Current offset; -1 for the invalid handle.
    static int64_t Tell(FileHandle handle);
    static bool IsOpen(FileHandle handle) { return handle != InvalidFileHandle; }
    // Size in bytes; 0 for the invalid handle.
    static int64_t GetSize(FileHandle handle);

    AssetFileManager() = delete;
};

} // namespace KVR
