// Reader over a StreamInterface adding single-byte reads, an end probe and two sticky flags
// (failed, end of file) that the box walk tests after every step. While a walk runs it reads
// ahead through a window of its own, so that box headers, the end probe and seeks back after a
// peek cost no call of the stream each.
#pragma once

#include "vmf/reader/StreamInterface.h"
#include "vmf/reader/base/LibraryTypes.h"

#include <cstdint>

namespace VMF {

// Does not own the stream. Placed in a block from customAllocate by the reader. Starts reading
// ahead; after endReadAhead every operation goes straight to the stream (sample data reads).
class StreamReader {
public:
    // Bytes of a box header the window keeps when it moves on (size, type, 64-bit size), so
    // that the seek back to a header read across the window's end stays inside it.
    static constexpr int64_t kKeep = 16;
    // The window reads this much after a seek past a large box, doubling up to kMaxFill while
    // the walk goes on through the bytes it read or lands shortly after them. A read of at
    // least kMaxFill goes straight to the caller's memory.
    static constexpr int64_t kMinFill = 4096;
    static constexpr int64_t kMaxFill = 65536;

    // failed when the stream is null or cannot be rewound to 0.
    explicit StreamReader(StreamInterface* stream);

    // A short read sets failed and endOfFile.
    void read(char* destination, int64_t count);
    // 0 and endOfFile (only) when no byte could be read.
    uint8_t readByte()
    {
        if (mAhead && mPosition < windowEnd()) {
            return uint8_t(mWindow[std::size_t(mPosition++ - mWindowStart)]);
        }
        return readByteSlowly();
    }
    // True when no further byte can be read; the position and flags are kept.
    bool atEnd();
    // A failed seek sets failed and endOfFile.
    void seek(int64_t offset);
    int64_t tell();
    int64_t size();
    void clearFlags();
    bool good() const { return !mFailed; }
    bool eof() const { return mEndOfFile; }
    StreamInterface* stream() const { return mStream; }
    // Stops reading ahead: the stream is put back at the reader's position (a failure is left
    // to the next operation) and the window let go. For the end of a walk, whatever its result.
    void endReadAhead();

private:
    int64_t windowEnd() const { return mWindowStart + mWindowLength; }
    uint8_t readByteSlowly();
    // Reads at least wanted bytes (at most kMaxFill) on from the window's end, keeping the last
    // kKeep bytes before the position; false when the stream gave none.
    bool fill(int64_t wanted);
    // Reading ahead ends without a seek back (the stream's position is not known).
    void dropWindow();

    StreamInterface* mStream;
    bool mFailed = false;
    bool mEndOfFile = false;
    // While reading ahead the stream stands at windowEnd() and the reader at mPosition, inside
    // [mWindowStart, windowEnd()]; the window holds the stream's bytes from mWindowStart on.
    bool mAhead = false;
    Vector<char> mWindow;
    int64_t mWindowStart = 0;
    int64_t mWindowLength = 0;
    int64_t mPosition = 0;
    int64_t mFillSize = kMinFill;
};

} // namespace VMF
