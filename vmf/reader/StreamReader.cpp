// StreamReader over the caller's stream.
#include "vmf/reader/StreamReader.h"

namespace VMF {

StreamReader::StreamReader(StreamInterface* stream)
    : mStream(stream)
{
    mFailed = mStream == nullptr || !mStream->absoluteSeek(0);
}

void StreamReader::read(char* destination, int64_t count)
{
    if (mStream == nullptr) {
        mFailed = mEndOfFile = true;
        return;
    }
    int64_t got = mStream->read(destination, count);
    if (got < count) {
        mFailed = mEndOfFile = true;
    }
}

uint8_t StreamReader::readByte()
{
    char byte = 0;
    if (mStream == nullptr || mStream->read(&byte, 1) != 1) {
        mEndOfFile = true;
        return 0;
    }
    return static_cast<uint8_t>(byte);
}

bool StreamReader::atEnd()
{
    if (mStream == nullptr) {
        return true;
    }
    int64_t position = mStream->tell();
    char byte = 0;
    if (mStream->read(&byte, 1) != 1) {
        return true;
    }
    mStream->absoluteSeek(position);
    return false;
}

void StreamReader::seek(int64_t offset)
{
    if (mStream == nullptr || !mStream->absoluteSeek(offset)) {
        mFailed = mEndOfFile = true;
    }
}

int64_t StreamReader::tell()
{
    return mStream == nullptr ? 0 : mStream->tell();
}

int64_t StreamReader::size()
{
    return mStream == nullptr ? 0 : mStream->size();
}

void StreamReader::clearFlags()
{
    mFailed = mEndOfFile = false;
}

} // namespace VMF
