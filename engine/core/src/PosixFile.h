// POSIX file layer under the asset and storage file managers. A handle is an opaque non-null
// pointer that carries the file descriptor; null is the invalid handle.
#pragma once

#include <kvr/FixedString.h>

#include <cstddef>
#include <cstdint>

namespace KVR {
namespace PosixFile {

using Handle = void*;
using Path = FixedString<4096>;

// Joins root and relative into out: empty and "." components are dropped, a ".." component,
// a relative path without components or a result that does not fit is refused (false).
bool resolve(const char* root, const char* relative, Path& out);

// Opens a regular file with open(2) flags (O_CLOEXEC added); null on failure or when the path
// names anything but a regular file.
Handle open(const char* path, int flags);
void close(Handle handle);
int64_t read(Handle handle, void* destination, size_t count);
int64_t write(Handle handle, const void* source, size_t count);
bool seekRelative(Handle handle, int64_t offset);
bool seekToEnd(Handle handle);
int64_t tell(Handle handle);
int64_t size(Handle handle);
// True when path exists and is not a directory.
bool existsNotDirectory(const char* path);
bool remove(const char* path);

} // namespace PosixFile
} // namespace KVR
