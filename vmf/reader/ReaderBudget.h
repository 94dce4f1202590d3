// What one reader may hold and one walk may do. A file of a few kilobytes can claim millions of
// samples in any number of tracks (a sample of size 0 costs no file bytes): every claim is
// checked here before its memory is taken, and one past the budget fails the walk (result 3).
#pragma once

#include "vmf/reader/base/Exceptions.h"

#include <algorithm>
#include <cstdint>

namespace VMF {

class ReaderBudget {
public:
    // Table entries of one reader, every initialization segment, segment and track together: a
    // sample counts one, whatever its size, and so does each presentation time beyond a sample's
    // first. The bytes of the reader's streams back them: kFreeEntries, and one more for every
    // kBytesPerEntry bytes (a stream whose size is unknown backs none). A sample of a real file
    // takes more than that of it: a silent AAC frame is 4 bytes, and its size entry 4 more.
    static constexpr uint64_t kFreeEntries = 0x10000;
    static constexpr uint64_t kBytesPerEntry = 4;
    // However large the streams: at some 16 bytes an entry the tables stay near 256 MB (the
    // records the queries hand out take 36 bytes a sample more).
    static constexpr uint64_t kMaxEntries = 0x1000000;
    // Steps of one walk (initialize, or the parse of one initialization segment or segment):
    // entries made, and edits of an edit list tried against track run samples.
    static constexpr uint64_t kMaxWork = 0x2000000;

    // Entries that streams of this many bytes back.
    static constexpr uint64_t entriesBackedBy(uint64_t bytes)
    {
        return std::min(kMaxEntries, kFreeEntries + bytes / kBytesPerEntry);
    }

    ReaderBudget() = default;
    // The budget of a walk over a reader that already holds `held` entries, its streams
    // (the one walked included) holding `bytes` bytes.
    ReaderBudget(uint64_t held, uint64_t bytes)
        : mEntriesLeft(held < entriesBackedBy(bytes) ? entriesBackedBy(bytes) - held : 0)
    {
    }

    uint64_t entriesLeft() const { return mEntriesLeft; }
    // RuntimeError when more than are left.
    void takeEntries(uint64_t count)
    {
        if (count > mEntriesLeft) {
            throw RuntimeError("VMFFileReaderImpl: more samples than a reader may hold");
        }
        mEntriesLeft -= count;
    }
    // RuntimeError when the walk would take more than kMaxWork steps in all.
    void chargeWork(uint64_t steps)
    {
        if (steps > kMaxWork - mWork) {
            throw RuntimeError("VMFFileReaderImpl: more work than one walk may do");
        }
        mWork += steps;
    }

private:
    uint64_t mEntriesLeft = kFreeEntries;
    uint64_t mWork = 0;
};

} // namespace VMF
