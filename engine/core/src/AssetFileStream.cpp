// Stream slots forwarded to AssetFileManager.
#include <kvr/AssetFileStream.h>

namespace KVR {

// Closing here lets a stream be destroyed while open without leaving its handle behind.
AssetFileStream::~AssetFileStream()
{
    closeImpl();
}

bool AssetFileStream::openImpl(const char* path, FileSystem::AccessMode mode)
{
    // A stream that is reopened first releases its previous handle.
    closeImpl();
    m_handle = AssetFileManager::Open(path, mode);
    return m_handle != AssetFileManager::InvalidFileHandle;
}

void AssetFileStream::closeImpl()
{
    if (m_handle != AssetFileManager::InvalidFileHandle)
        AssetFileManager::Close(m_handle);
    // Resetting the handle makes a second close, or the destructor after close, do nothing.
    m_handle = AssetFileManager::InvalidFileHandle;
}

int64_t AssetFileStream::readImpl(void* destination, size_t count)
{
    return AssetFileManager::Read(m_handle, destination, count);
}

// Asset streams write nothing and report zero bytes written for every request.
int64_t AssetFileStream::writeImpl(const void*, size_t)
{
    return 0;
}

bool AssetFileStream::seekImpl(int64_t offset)
{
    return AssetFileManager::Seek(m_handle, offset);
}

int64_t AssetFileStream::tellImpl()
{
    return AssetFileManager::Tell(m_handle);
}

bool AssetFileStream::isOpenImpl()
{
    return AssetFileManager::IsOpen(m_handle);
}

int64_t AssetFileStream::getSizeImpl()
{
    return AssetFileManager::GetSize(m_handle);
}

FileStream::Type AssetFileStream::getTypeImpl()
{
    return Asset;
}

} // namespace KVR
