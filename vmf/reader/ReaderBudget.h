// What one reader may hold and one walk may do. A file of a few kilobytes can claim millions of
// samples in any number of tracks (a sample of size 0 costs no file bytes): every claim is
// checked here before its memory is taken, and one past the budget fails the walk (result 3).
#pragma once

#include "vmf/reader/base/Exceptions.h"

#include <cstdint>

namespace VMF {

class ReaderBudget {
public:
    // Table entries of one reader, every initialization segment, segment and track together: a
    // sample counts one, whatever its size, and so does each presentation time beyond a sample's
    // first. About five hours of 60 fps video with 48 kHz sound; with the records the queries
    // hand out they take some 125 MB.
    static constexpr uint64_t kMaxEntries = 0x200000;
    // Steps of one walk (initialize, or the parse of one initialization segment or segment):
    // entries made, and edits of an edit list tried against track run samples.
    static constexpr uint64_t kMaxWork = 16 * kMaxEntries;

    ReaderBudget() = default;
    // The budget of a walk over a reader that already holds `held` entries.
    explicit ReaderBudget(uint64_t held)
        : mEntriesLeft(held < kMaxEntries ? kMaxEntries - held : 0)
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
    uint64_t mEntriesLeft = kMaxEntries;
    uint64_t mWork = 0;
};

} // namespace VMF
