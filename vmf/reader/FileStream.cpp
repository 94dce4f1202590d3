// FileStream: buffered C file reads with the position kept by the object.
#include "vmf/reader/FileStream.h"

namespace VMF {

FileStream::FileStream(const char* fileName)
{
    if (fileName == nullptr) {
        return;
    }
    mFile = std::fopen(fileName, "rb");
    if (mFile == nullptr) {
        return;
    }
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
    fseeko(mFile, 0, SEEK_SET);
    std::setvbuf(mFile, mBuffer, _IOFBF, sizeof(mBuffer));
}

FileStream::~FileStream()
{
    if (mFile != nullptr) {
        std::fclose(mFile);
    }
}

int64_t FileStream::read(char* buffer, int64_t size)
{
    if (mFile == nullptr || size <= 0) {
        return 0;
    }
    std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), mFile);
    mPosition += static_cast<int64_t>(got);
    return static_cast<int64_t>(got);
}

bool FileStream::absoluteSeek(int64_t offset)
{
    if (mFile == nullptr) {
        return false;
    }
    mPosition = offset;
    return offset >= 0 && fseeko(mFile, static_cast<off_t>(offset), SEEK_SET) == 0;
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
