// Presentation times of a movie box track's samples, handed straight to its sample table.
#pragma once

#include "vmf/boxes/EditListBox.h"
#include "vmf/boxes/SampleTableBox.h"
#include "vmf/reader/TrackSegmentInfo.h"

#include <cstdint>

namespace VMF {

// Holds back times before 0 (negative composition offsets): the last sample that starts before 0
// is shown at 0 unless a sample starts there, as a sample an edit begins inside is; earlier ones
// are not shown. A sync sample held back is shown at 0 in place of both, unless the sample at 0 is
// a sync sample itself: seeks into the first group of pictures start from its key frame, which
// needs a time. Times are given in ascending order; `show` (milliseconds, sample) receives what
// is shown, in the same order.
class TrackStart {
public:
    template <class Show> void next(int64_t milliseconds, uint64_t sample, bool sync, Show&& show)
    {
        if (milliseconds < 0) {
            mHeld = true;
            mSample = sample;
            if (sync) {
                mHeldSync = true;
                mSync = sample;
            }
            return;
        }
        if (mHeld) {
            mHeld = false;
            const bool keyFrameFirst = mHeldSync && !sync;
            if (milliseconds > 0 || keyFrameFirst) {
                show(int64_t(0), mHeldSync ? mSync : mSample);
            }
            if (milliseconds == 0 && keyFrameFirst) {
                return;
            }
        }
        show(milliseconds, sample);
    }
    // After the last time.
    template <class Show> void finish(Show&& show)
    {
        if (mHeld) {
            mHeld = false;
            show(int64_t(0), mHeldSync ? mSync : mSample);
        }
    }

private:
    bool mHeld = false;
    uint64_t mSample = 0;
    bool mHeldSync = false;
    uint64_t mSync = 0;
};

// What the track duration estimate needs of the times.
struct TimesSummary {
    uint64_t count = 0; // (time, sample) entries kept
    int64_t greatest = 0; // milliseconds; meaningful when count > 0
};

// The times DecodePts gives (decode times, composition offsets, the edit list, milliseconds
// truncated, of samples in one millisecond the earliest shown), computed without its tables for
// tracks with at most one edit that shows media at normal speed. False, with nothing added, for
// every other track.
bool addQuickPresentationTimes(const SampleTableBox& table, const EditListBox* edits, uint32_t movieTimeScale,
    uint32_t mediaTimeScale, TrackSegmentInfo& samples, TimesSummary& summary);

// The same through DecodePts, for any track, making at most entryLimit (time, sample) entries.
// False when the composition offsets and the decode times disagree; the boxes' errors pass
// through, and RuntimeError comes before an edit list shows more than entryLimit.
bool addDecodePtsPresentationTimes(const SampleTableBox& table, const EditListBox* edits,
    uint32_t movieTimeScale, uint32_t mediaTimeScale, uint64_t entryLimit, TrackSegmentInfo& samples,
    TimesSummary& summary);

} // namespace VMF
