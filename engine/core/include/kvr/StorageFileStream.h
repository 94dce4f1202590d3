// Read stream over one storage file, through StorageFileManager.
#pragma once

#include <kvr/FileStream.h>
#include <kvr/StorageFileManager.h>

namespace KVR {

class StorageFileStream : public FileStream {
public:
    StorageFileStream() = default;
    // Closes the file when still open.
    ~StorageFileStream() override;

protected:
    bool openImpl(const char* path, FileSystem::AccessMode mode) override;
    void closeImpl() override;
    int64_t readImpl(void* destination, size_t count) override;
    int64_t writeImpl(const void* source, size_t count) override;
    bool seekImpl(int64_t offset) override;
    int64_t tellImpl() override;
    bool isOpenImpl() override;
    int64_t getSizeImpl() override;
    Type getTypeImpl() override;

private:
    StorageFileManager::FileHandle m_handle = StorageFileManager::InvalidFileHandle;
};

} // namespace KVR
