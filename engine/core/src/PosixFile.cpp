// POSIX descriptors behind opaque handles: handle = descriptor + 1, so descriptor 0 is valid.
#include "PosixFile.h"

#include <kvr/StringFunctions.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace KVR {
namespace PosixFile {

namespace {

// Undoes handleOf: handle value 1 gives descriptor 0; callers check for null first, since null
// would give -1.
int descriptor(Handle handle)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(handle) - 1);
}

// Shifts by one so descriptor 0 becomes pointer value 1 and no open descriptor maps to the null
// invalid handle.
Handle handleOf(int fd)
{
    return reinterpret_cast<Handle>(static_cast<intptr_t>(fd) + 1);
}

} // namespace

bool resolve(const char* root, const char* relative, Path& out)
{
    if (!relative)
        return false;
    // The root without trailing slashes, so that "/" as root gives "/name".
    size_t rootBytes = StringByteLength(root);
    // Example: root "/data//" shrinks to "/data"; a root of "/" or an empty root adds nothing, so
    // the first component is joined as "/name".
    while (rootBytes > 0 && root[rootBytes - 1] == '/')
        --rootBytes;
    out = "";
    if (rootBytes > 0 && !out.append(root, rootBytes))
        return false;

    size_t components = 0;
    const char* p = relative;
    // Each pass skips slashes and takes one component; trailing slashes give a zero-byte component
    // that is skipped.
    while (*p) {
        while (*p == '/')
            ++p;
        const char* start = p;
        while (*p && *p != '/')
            ++p;
        const size_t bytes = static_cast<size_t>(p - start);
        if (bytes == 0 || (bytes == 1 && start[0] == '.'))
            continue;
        // A ".." anywhere fails the whole join instead of being collapsed, e.g. "a/../b" is
        // refused.
        if (bytes == 2 && start[0] == '.' && start[1] == '.')
            return false;
        if (!out.append("/") || !out.append(start, bytes))
            return false;
        ++components;
    }
    // Example: root "/data" and relative "a//./b" give "/data/a/b" with 2 components; "." or "///"
    // give none and false.
    return components > 0;
}

Handle open(const char* path, int flags)
{
    int fd = -1;
    do {
        // O_NONBLOCK keeps open from waiting on a FIFO or device before fstat rejects it; 0644
        // only matters when the caller passes O_CREAT.
        fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat info { };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Blocking mode is restored for later reads and writes.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return handleOf(fd);
}

void close(Handle handle)
{
    if (handle)
        ::close(descriptor(handle));
}

int64_t read(Handle handle, void* destination, size_t count)
{
    if (!handle || !destination)
        return 0;
    size_t done = 0;
    // Loops because read may return fewer bytes; stops at end of file or an error, returning what
    // arrived, so a short count cannot tell the two apart.
    while (done < count) {
        const ssize_t n = ::read(descriptor(handle), static_cast<char*>(destination) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t write(Handle handle, const void* source, size_t count)
{
    if (!handle || !source)
        return 0;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(descriptor(handle), static_cast<const char*>(source) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool seekRelative(Handle handle, int64_t offset)
{
    if (!handle)
        return false;
    const off_t current = lseek(descriptor(handle), 0, SEEK_CUR);
    if (current < 0)
        return false;
    int64_t target = 0;
    // Clamped: at position 10, an offset of -20 seeks to 0; a sum past INT64_MAX seeks to
    // INT64_MAX.
    if (offset < 0)
        target = offset < -static_cast<int64_t>(current) ? 0 : current + offset;
    else
        target = offset > INT64_MAX - current ? INT64_MAX : current + offset;
    return lseek(descriptor(handle), static_cast<off_t>(target), SEEK_SET) == target;
}

bool seekToEnd(Handle handle)
{
    return handle && lseek(descriptor(handle), 0, SEEK_END) >= 0;
}

int64_t tell(Handle handle)
{
    if (!handle)
        return -1;
    return lseek(descriptor(handle), 0, SEEK_CUR);
}

int64_t size(Handle handle)
{
    struct stat info { };
    if (!handle || fstat(descriptor(handle), &info) != 0)
        return 0;
    return info.st_size;
}

bool existsNotDirectory(const char* path)
{
    struct stat info { };
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool remove(const char* path)
{
    return ::unlink(path) == 0;
}

} // namespace PosixFile
} // namespace KVR
