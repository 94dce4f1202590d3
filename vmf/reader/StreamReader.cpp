// StreamReader over the caller's stream, with the walk's read-ahead window.
#include "vmf/reader/StreamReader.h"

#include <algorithm>
#include <cstring>

namespace VMF {

StreamReader::StreamReader(StreamInterface* stream)
    : mStream(stream)
{
    mFailed = mStream == nullptr || !mStream->absoluteSeek(0);
    // The rewind tells where the stream stands: the window starts there, empty.
    mAhead = !mFailed;
}

void StreamReader::read(char* destination, int64_t count)
{
    if (mStream == nullptr) {
        mFailed = mEndOfFile = true;
        return;
    }
    if (!mAhead) {
        if (mStream->read(destination, count) < count) {
            mFailed = mEndOfFile = true;
        }
        return;
    }
    int64_t done = 0;
    while (done < count) {
        const int64_t held = std::min(count - done, windowEnd() - mPosition);
        if (held > 0) {
            std::memcpy(destination + done, mWindow.data() + (mPosition - mWindowStart), std::size_t(held));
            mPosition += held;
            done += held;
            continue;
        }
        if (count - done >= kMaxFill) {
            // A large box body: straight into the caller's memory, the window left empty behind it.
            const int64_t got = std::max<int64_t>(0, mStream->read(destination + done, count - done));
            done += got;
            mPosition += got;
            mWindowStart = mPosition;
            mWindowLength = 0;
            break;
        }
        if (!fill(count - done)) {
            break;
        }
    }
    if (done < count) {
        mFailed = mEndOfFile = true;
    }
}

uint8_t StreamReader::readByteSlowly()
{
    if (mAhead && fill(1)) {
        return readByte();
    }
    char byte = 0;
    if (mAhead || mStream == nullptr || mStream->read(&byte, 1) != 1) {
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
    if (mAhead) {
        return mPosition == windowEnd() && !fill(1);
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
    if (mAhead && offset >= mWindowStart && offset <= windowEnd()) {
        mPosition = offset;
        return;
    }
    if (mAhead) {
        // Shortly after the window the boxes are small: read further ahead. Past a large box
        // (media data) read little, so that the data after the next header is not read in vain.
        const int64_t gap = offset - windowEnd();
        mFillSize = gap > 0 && gap < mFillSize ? std::min(2 * mFillSize, kMaxFill) : kMinFill;
    }
    if (mStream == nullptr || !mStream->absoluteSeek(offset)) {
        mFailed = mEndOfFile = true;
        // The reader stays where it stood, and so does the stream when it can be put back there.
        if (mAhead && mStream->absoluteSeek(mPosition)) {
            mWindowStart = mPosition;
            mWindowLength = 0;
        } else {
            dropWindow();
        }
        return;
    }
    if (mAhead) {
        mWindowStart = mPosition = offset;
        mWindowLength = 0;
    }
}

int64_t StreamReader::tell()
{
    if (mAhead) {
        return mPosition;
    }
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

void StreamReader::endReadAhead()
{
    if (mAhead && mPosition != windowEnd()) {
        mStream->absoluteSeek(mPosition);
    }
    dropWindow();
}

bool StreamReader::fill(int64_t wanted)
{
    if (mWindow.empty()) {
        mWindow.resize(std::size_t(kKeep + kMaxFill));
    }
    // Going on from the bytes just read: the boxes are small, read further ahead next time.
    const bool goingOn = mWindowLength > 0;
    const int64_t keep = std::min(kKeep, mWindowLength);
    std::memmove(mWindow.data(), mWindow.data() + (mWindowLength - keep), std::size_t(keep));
    mWindowStart = mPosition - keep;
    mWindowLength = keep;
    const int64_t count = std::min(std::max(wanted, mFillSize), kMaxFill);
    const int64_t got = std::max<int64_t>(0, mStream->read(mWindow.data() + keep, count));
    mWindowLength += got;
    if (goingOn) {
        mFillSize = std::min(2 * mFillSize, kMaxFill);
    }
    return got > 0;
}

void StreamReader::dropWindow()
{
    mAhead = false;
    mWindow = Vector<char>();
    mWindowStart = mWindowLength = mPosition = 0;
}

} // namespace VMF
