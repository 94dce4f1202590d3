// Scheme dispatch of engine file URIs to asset and storage streams.
#include <kvr/FileSystem.h>

#include <kvr/AssetFileStream.h>
#include <kvr/MemorySystem.h>
#include <kvr/StorageFileStream.h>
#include <kvr/StringFunctions.h>
#include <kvr/Uri.h>

#include <new>

namespace KVR {

namespace {

template <typename Stream> FileStream* openStream(const char* path, FileSystem::AccessMode mode)
{
    MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator();
    // Alignment 8 is requested for the stream object; with no default heap allocator nothing is
    // opened.
    void* block = allocator ? allocator->Allocate(sizeof(Stream), 8) : nullptr;
    if (!block)
        return nullptr;
    FileStream* stream = new (block) Stream();
    // On a failed open the object is destroyed through the virtual destructor and its block goes
    // back to the same allocator, so the caller gets null and owns nothing.
    if (!stream->open(path, mode)) {
        stream->~FileStream();
        allocator->Free(block);
        return nullptr;
    }
    return stream;
}

} // namespace

bool FileSystem::fileExists(const char* uri)
{
    const UriText scheme = getUriScheme(uri);
    const UriText path = stripUriScheme(uri);
    // StringCompare returns 1 for equal texts; getUriScheme keeps the "://", so the whole scheme
    // text is compared.
    if (StringCompare(scheme, SCHEME_PREFIX_ASSET) == 1)
        return AssetFileManager::FileExists(path);
    if (StringCompare(scheme, SCHEME_PREFIX_FILE) == 1)
        return StorageFileManager::FileExists(path);
    // A uri with any other scheme, or none, does not exist for the engine.
    return false;
}

FileStream* FileSystem::open(const char* uri, AccessMode mode)
{
    const UriText scheme = getUriScheme(uri);
    const UriText path = stripUriScheme(uri);
    if (StringCompare(scheme, SCHEME_PREFIX_ASSET) == 1)
        return openStream<AssetFileStream>(path, mode);
    if (StringCompare(scheme, SCHEME_PREFIX_FILE) == 1)
        return openStream<StorageFileStream>(path, mode);
    // Streams opened here are released with FileSystem::close, which frees them through the
    // default heap allocator.
    return nullptr;
}

void FileSystem::close(FileStream* stream)
{
    if (!stream)
        return;
    // The stream is closed through its public interface before destruction, then its block is
    // returned to the default heap allocator.
    stream->close();
    stream->~FileStream();
    if (MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator())
        allocator->Free(stream);
}

} // namespace KVR
