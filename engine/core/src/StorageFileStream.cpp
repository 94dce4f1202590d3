// Stream slots forwarded to StorageFileManager.
#include <kvr/StorageFileStream.h>

namespace KVR {

// Closes any handle still open, so a stream dropped without close does not keep its descriptor.
StorageFileStream::~StorageFileStream()
{
    closeImpl();
}

bool StorageFileStream::openImpl(const char* path, FileSystem::AccessMode mode)
{
    // Reopening first closes the previous file, so one stream never holds two descriptors.
    closeImpl();
    // Replace truncates an existing file when mode is Write or Update; Read opens it unchanged.
    m_handle = StorageFileManager::Open(path, mode, FileSystem::Replace);
    return m_handle != StorageFileManager::InvalidFileHandle;
}

void StorageFileStream::closeImpl()
{
    if (m_handle != StorageFileManager::InvalidFileHandle)
        StorageFileManager::Close(m_handle);
    // Reset unconditionally so a second closeImpl does nothing.
    m_handle = StorageFileManager::InvalidFileHandle;
}

int64_t StorageFileStream::readImpl(void* destination, size_t count)
{
    return StorageFileManager::Read(m_handle, destination, count);
}

int64_t StorageFileStream::writeImpl(const void*, size_t)
{
    return 0;
}

bool StorageFileStream::seekImpl(int64_t offset)
{
    // Relative to the current position, clamped at 0.
    return StorageFileManager::Seek(m_handle, offset);
}

int64_t StorageFileStream::tellImpl()
{
    return StorageFileManager::Tell(m_handle);
}

bool StorageFileStream::isOpenImpl()
{
    return StorageFileManager::IsOpen(m_handle);
}

int64_t StorageFileStream::getSizeImpl()
{
    return StorageFileManager::GetSize(m_handle);
}

FileStream::Type StorageFileStream::getTypeImpl()
{
    return Storage;
}

} // namespace KVR
