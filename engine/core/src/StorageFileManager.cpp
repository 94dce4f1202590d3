// Storage files below the storage path, over the POSIX file layer.
#include <kvr/StorageFileManager.h>

#include "PosixFile.h"

#include <fcntl.h>

namespace KVR {

namespace {

// Every relative path is joined below gStoragePath, so ".." components or paths with no components
// make the caller fail.
bool fullPath(const char* relativePath, PosixFile::Path& out)
{
    return PosixFile::resolve(StorageFileManager::gStoragePath, relativePath, out);
}

} // namespace

const StorageFileManager::FileHandle StorageFileManager::InvalidFileHandle = nullptr;
// Empty until setStoragePath succeeds.
FixedString<1024> StorageFileManager::gStoragePath("");

bool StorageFileManager::setStoragePath(const char* path)
{
    // A path too long for the buffer fails and empties the root rather than keeping a cut-off one;
    // null sets an empty root.
    if (!gStoragePath.assign(path ? path : "")) {
        gStoragePath = "";
        return false;
    }
    return true;
}

bool StorageFileManager::FileExists(const char* relativePath)
{
    PosixFile::Path path;
    return fullPath(relativePath, path) && PosixFile::existsNotDirectory(path);
}

StorageFileManager::FileHandle StorageFileManager::Open(
    const char* relativePath, FileSystem::AccessMode mode, FileSystem::CreateMode createMode)
{
    // Only Replace and Append are accepted; any other create mode opens nothing.
    if (createMode != FileSystem::Replace && createMode != FileSystem::Append)
        return InvalidFileHandle;
    // Truncation applies only with Replace and only in Write or Update, since Read uses O_RDONLY
    // alone.
    const int replace = createMode == FileSystem::Replace ? O_TRUNC : 0;
    int flags = 0;
    switch (mode) {
    case FileSystem::Read:
        flags = O_RDONLY;
        break;
    case FileSystem::Write:
        flags = O_WRONLY | O_CREAT | replace;
        break;
    case FileSystem::Update:
        flags = O_RDWR | O_CREAT | replace;
        break;
    default:
        return InvalidFileHandle;
    }
    PosixFile::Path path;
    if (!fullPath(relativePath, path))
        return InvalidFileHandle;
    FileHandle handle = PosixFile::open(path, flags);
    // Append seeks to the end once here, for Write only; Update with Append starts at offset 0,
    // and a failed seek closes the file.
    if (handle && mode == FileSystem::Write && createMode == FileSystem::Append
        && !PosixFile::seekToEnd(handle)) {
        PosixFile::close(handle);
        return InvalidFileHandle;
    }
    return handle;
}

void StorageFileManager::Close(FileHandle handle)
{
    PosixFile::close(handle);
}

// Returns the bytes actually read, fewer only at end of file or on error.
int64_t StorageFileManager::Read(FileHandle handle, void* destination, size_t count)
{
    return PosixFile::read(handle, destination, count);
}

int64_t StorageFileManager::Write(FileHandle handle, const void* source, size_t count)
{
    return PosixFile::write(handle, source, count);
}

bool StorageFileManager::Seek(FileHandle handle, int64_t offset)
{
    return PosixFile::seekRelative(handle, offset);
}

int64_t StorageFileManager::Tell(FileHandle handle)
{
    return PosixFile::tell(handle);
}

// 0 when the handle is null or fstat fails, the same as for an empty file.
int64_t StorageFileManager::GetSize(FileHandle handle)
{
    return PosixFile::size(handle);
}

bool StorageFileManager::Delete(const char* relativePath)
{
    PosixFile::Path path;
    return fullPath(relativePath, path) && PosixFile::remove(path);
}

} // namespace KVR
