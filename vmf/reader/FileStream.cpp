// FileStream: buffered C file reads with the position kept by the object.
#include "vmf/reader/FileStream.h"

#include <algorithm>
#include <cstring>

namespace VMF {

FileStream::FileStream(const char* fileName)
{
    // A null name leaves mFile null, so the object behaves as an empty stream.
    if (fileName == nullptr) {
        return;
    }
    mFile = std::fopen(fileName, "rb");
    if (mFile == nullptr) {
        return;
    }
    // The size is found by seeking to the end; if the seek or the tell fails, the file is closed
    // so the stream reads as empty.
    if (fseeko(mFile, 0, SEEK_END) != 0) {
        std::fclose(mFile);
        mFile = nullptr;
        return;
    }
    off_t end = ftello(mFile);
    if (end < 0) {
        std::fclose(mFile);
        mFile = nullptr;
        return;
    }
    mSize = static_cast<int64_t>(end);
    // Reads seek again to mPosition themselves, so the file's own position here only matters as a
    // start.
    fseeko(mFile, 0, SEEK_SET);
    // The object buffers itself; the C library's buffer would only copy the bytes once more.
    std::setvbuf(mFile, nullptr, _IONBF, 0);
}

FileStream::~FileStream()
{
    if (mFile != nullptr) {
        std::fclose(mFile);
    }
}

bool FileStream::fill()
{
    // The file's position can differ from mPosition after seeks or direct reads, so each fill
    // seeks first.
    if (fseeko(mFile, static_cast<off_t>(mPosition), SEEK_SET) != 0) {
        mBufferLength = 0;
        return false;
    }
    mBufferStart = mPosition;
    mBufferLength = static_cast<int64_t>(std::fread(mBuffer, 1, sizeof(mBuffer), mFile));
    // A fill at or past the end of the file reads nothing and ends the caller's read loop.
    return mBufferLength > 0;
}

int64_t FileStream::read(char* buffer, int64_t size)
{
    // A negative position, left by absoluteSeek, makes every read return 0.
    if (mFile == nullptr || size <= 0 || mPosition < 0) {
        return 0;
    }
    int64_t got = 0;
    while (got < size) {
        // The buffer is refilled only on a miss; with bytes 0 to 8191 buffered, position 8192
        // refills.
        if (mPosition < mBufferStart || mPosition >= mBufferStart + mBufferLength) {
            // Large reads go straight to the caller's memory.
            if (size - got >= int64_t(sizeof(mBuffer))) {
                if (fseeko(mFile, static_cast<off_t>(mPosition), SEEK_SET) != 0) {
                    break;
                }
                const int64_t direct = static_cast<int64_t>(
                    std::fread(buffer + got, 1, static_cast<std::size_t>(size - got), mFile));
                got += direct;
                mPosition += direct;
                break;
            }
            if (!fill()) {
                break;
            }
        }
        // With 8192 bytes buffered from 8192 on and the position at 10000, 6384 bytes are
        // available.
        const int64_t available = mBufferStart + mBufferLength - mPosition;
        const int64_t count = std::min(available, size - got);
        std::memcpy(buffer + got, mBuffer + (mPosition - mBufferStart), static_cast<std::size_t>(count));
        got += count;
        mPosition += count;
    }
    return got;
}

bool FileStream::absoluteSeek(int64_t offset)
{
    if (mFile == nullptr) {
        return false;
    }
    // The offset is only stored, not checked against the size; reads past the end return fewer
    // bytes.
    mPosition = offset;
    return offset >= 0;
}

int64_t FileStream::tell()
{
    return mFile == nullptr ? 0 : mPosition;
}

int64_t FileStream::size()
{
    return mSize;
}

} // namespace VMF
