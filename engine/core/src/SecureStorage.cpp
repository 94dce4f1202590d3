// Records as storage files, read with a bound of the record's capacity.
#include <kvr/SecureStorage.h>

#include <kvr/StorageFileManager.h>

namespace KVR {

bool SecureStorage::RecordExists(const char* name)
{
    return StorageFileManager::FileExists(name);
}

bool SecureStorage::Read(const char* name, Record& record)
{
    // Replace adds O_TRUNC only for writing modes, so opening for Read leaves the file intact.
    StorageFileManager::FileHandle file
        = StorageFileManager::Open(name, FileSystem::Read, FileSystem::Replace);
    if (file == StorageFileManager::InvalidFileHandle)
        return false;
    // Never more than the record can hold, whatever the file's size.
    char text[Record::getCapacity()];
    // One byte is kept for the terminator; a failed read (negative) yields empty text.
    const int64_t bytes = StorageFileManager::Read(file, text, sizeof(text) - 1);
    StorageFileManager::Close(file);
    text[bytes > 0 ? bytes : 0] = '\0';
    // The text goes after whatever record already holds; a NUL byte inside the file ends it early.
    record.append(text);
    return true;
}

bool SecureStorage::Write(const char* name, const Record& record)
{
    StorageFileManager::FileHandle file
        = StorageFileManager::Open(name, FileSystem::Write, FileSystem::Replace);
    if (file == StorageFileManager::InvalidFileHandle)
        return false;
    const int64_t size = static_cast<int64_t>(record.getSize());
    // An empty record skips the write and leaves the file truncated to zero bytes; a short write
    // returns false.
    const bool written
        = size == 0 || StorageFileManager::Write(file, record.getData(), record.getSize()) == size;
    StorageFileManager::Close(file);
    return written;
}

bool SecureStorage::Remove(const char* name)
{
    // False when the record is missing.
    return StorageFileManager::FileExists(name) && StorageFileManager::Delete(name);
}

} // namespace KVR
