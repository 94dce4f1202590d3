// Presentation times of a movie box track's samples, handed straight to its sample table.
#pragma once

#include "vmf/boxes/EditListBox.h"
#include "vmf/boxes/SampleTableBox.h"
#include "vmf/reader/TrackSegmentInfo.h"

#include <cstdint>

namespace VMF {

// Holds back times before 0 (negative composition offsets): the last sample that starts before 0
// is shown at 0 unless a sample starts there, as a sample an edit begins inside is; earlier ones
// are not shown. Times are given in ascending order; `show` (milliseconds, sample) receives
// what is shown, in the same order.
class TrackStart {
public:
    template <class Show> void next(int64_t milliseconds, uint64_t sample, Show&& show)
    {
        if (milliseconds < 0) {
            mHeld = true;
            mSample = sample;
            return;
        }
        if (mHeld && milliseconds > 0) {
            show(int64_t(0), mSample);
        }
        mHeld = false;
        show(milliseconds, sample);
    }
    // After the last time.
    template <class Show> void finish(Show&& show)
    {
        if (mHeld) {
            mHeld = false;
            show(int64_t(0), mSample);
        }
    }

private:
    bool mHeld = false;
    uint64_t mSample = 0;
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
