// Asset files below the resource folder, over the POSIX file layer.
#include <kvr/AssetFileManager.h>

#include "PosixFile.h"

#include <fcntl.h>

namespace KVR {

namespace {

// Stays empty until a setResourcePath succeeds, and while empty every asset path fails to resolve.
FixedString<1024> s_resourcePath;

bool fullPath(const char* relativePath, PosixFile::Path& out)
{
    return !s_resourcePath.isEmpty() && PosixFile::resolve(s_resourcePath, relativePath, out);
}

} // namespace

const AssetFileManager::FileHandle AssetFileManager::InvalidFileHandle = nullptr;

// When assign fails the path is cleared rather than kept, so afterwards no asset resolves until a
// later call succeeds.
bool AssetFileManager::setResourcePath(const char* path)
{
    if (!s_resourcePath.assign(path)) {
        s_resourcePath.clear();
        return false;
    }
    return true;
}

FixedString<1024> AssetFileManager::getResourcePath()
{
    return s_resourcePath;
}

bool AssetFileManager::FileExists(const char* relativePath)
{
    PosixFile::Path path;
    // A relative path that cannot be joined to the resource folder counts as absent, the same as a
    // missing file.
    return fullPath(relativePath, path) && PosixFile::existsNotDirectory(path);
}

AssetFileManager::FileHandle AssetFileManager::Open(const char* relativePath, FileSystem::AccessMode mode)
{
    int flags = 0;
    // The mode is checked before the path is resolved, so an unknown mode returns an invalid
    // handle without touching the file layer.
    switch (mode) {
    case FileSystem::Read:
        flags = O_RDONLY;
        break;
    case FileSystem::Write:
        // Without O_TRUNC, an existing file is opened in place and keeps any bytes beyond those
        // written.
        flags = O_WRONLY | O_CREAT;
        break;
    case FileSystem::Update:
        flags = O_RDWR | O_CREAT;
        break;
    default:
        return InvalidFileHandle;
    }
    PosixFile::Path path;
    if (!fullPath(relativePath, path))
        return InvalidFileHandle;
    return PosixFile::open(path, flags);
}

void AssetFileManager::Close(FileHandle handle)
{
    PosixFile::close(handle);
}

int64_t AssetFileManager::Read(FileHandle handle, void* destination, size_t count)
{
    return PosixFile::read(handle, destination, count);
}

bool AssetFileManager::Seek(FileHandle handle, int64_t offset)
{
    return PosixFile::seekRelative(handle, offset);
}

int64_t AssetFileManager::Tell(FileHandle handle)
{
    return PosixFile::tell(handle);
}

int64_t AssetFileManager::GetSize(FileHandle handle)
{
    return PosixFile::size(handle);
}

} // namespace KVR
