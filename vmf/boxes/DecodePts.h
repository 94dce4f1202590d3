// Presentation times of a track's samples: decode times, composition offsets and the edit list
// of a non-fragmented track, or the samples of one track run, turned into a table from
// presentation time in milliseconds to 0-based sample index (decode order).
#pragma once

#include "vmf/boxes/EditListBox.h"
#include "vmf/boxes/TimeToSampleBox.h"
#include "vmf/boxes/TrackRunBox.h"
#include "vmf/reader/base/WriteOnceMap.h"

#include <cstdint>

// One object serves one computation: set the boxes (owned by the caller and kept alive), call
// unpack or unpackTrackRun once, then getTime or getTimeTrackRun. Times inside are signed 64-bit
// media time units and never wrap.
class DecodePts {
public:
    // Presentation time (milliseconds, or media units inside) to sample index.
    using PresentationTimes = WriteOnceMap<int64_t, uint64_t>;

    DecodePts() = default;
    virtual ~DecodePts() = default;

    void setTimeToSampleBox(const TimeToSampleBox* box) { mTimeToSampleBox = box; }
    // Optional.
    void setCompositionOffsetBox(const CompositionOffsetBox* box) { mCompositionOffsetBox = box; }
    // Optional. Segment durations are in the movie time scale and are converted to the media's;
    // a time scale of 0 leaves them as they stand. Rates other than 0 are taken as 1.
    void setEditListBox(const EditListBox* box, uint32_t movieTimeScale, uint32_t mediaTimeScale);
    void setTrackRunBox(const TrackRunBox* box) { mTrackRunBox = box; }
    // Optional: the most entries the presentation time table may hold (never more than
    // kMaxTrackSampleCount), so that edits showing samples again stop before they are made.
    void setEntryLimit(uint64_t limit) { mEntryLimit = limit; }

    // False, with nothing changed, when the composition offsets cover another number of samples
    // than the decode times. Errors of the boxes (sample counts, edit list version) pass through;
    // RuntimeError when the edits would show more samples in all than the entry limit.
    bool unpack();
    void unpackTrackRun();

    // RuntimeError for a time scale of 0. Times are truncated toward zero; of samples falling
    // into one millisecond the earliest presented stays.
    PresentationTimes getTime(uint32_t timeScale);
    // Appends the run's samples to target, numbered on from the sample of target's greatest
    // time; baseOffset is the run's start in media units. RuntimeError for a time scale of 0.
    void getTimeTrackRun(uint32_t timeScale, int64_t baseOffset, PresentationTimes& target);

    // Calls visit(presentation time in media units, sample index) for every entry of the
    // presentation table in ascending time; after unpack.
    template <class Visit> void forEachPresentation(Visit visit)
    {
        for (const auto& entry : mPresentationTimes) {
            visit(entry.first, entry.second);
        }
    }

    // Presentation time in media units after the last edit.
    int64_t getCursor() const { return mCursor; }

    // A media time in milliseconds as the tables give it: truncated toward zero, saturating.
    // The time scale must not be 0.
    static int64_t toMilliseconds(int64_t mediaTime, uint32_t timeScale);
    // a + b, saturating: hostile durations never wrap.
    static int64_t addTimes(int64_t a, int64_t b);
    // An edit duration in the movie time scale as media units, truncated and saturating; a time
    // scale of 0 leaves it as it stands.
    static int64_t movieToMediaUnits(uint64_t duration, uint32_t movieTimeScale, uint32_t mediaTimeScale);

private:
    void applyEditList();
    void applyNormalEdit(int64_t mediaTime, int64_t duration);
    // RuntimeError when count more entries would take the table past the entry limit.
    void requirePresentationRoom(uint64_t count) const;
    int64_t toMediaUnits(uint64_t movieDuration) const;

    const EditListBox* mEditListBox = nullptr;
    const TimeToSampleBox* mTimeToSampleBox = nullptr;
    const CompositionOffsetBox* mCompositionOffsetBox = nullptr;
    const TrackRunBox* mTrackRunBox = nullptr;
    uint32_t mMovieTimeScale = 0;
    uint32_t mMediaTimeScale = 0;
    int64_t mCursor = 0;
    uint64_t mEntryLimit = kMaxTrackSampleCount;
    PresentationTimes mMediaTimes;
    PresentationTimes mPresentationTimes;
};
