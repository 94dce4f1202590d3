// Read stream over one application resource, through AssetFileManager.
#pragma once

#include <kvr/AssetFileManager.h>
#include <kvr/FileStream.h>

namespace KVR {

class AssetFileStream : public FileStream {
public:
    AssetFileStream() = default;
    // Closes the file when still open.
    ~AssetFileStream() override;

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
    AssetFileManager::FileHandle m_handle = AssetFileManager::InvalidFileHandle;
};

} // namespace KVR
