// One track's samples in one segment, kept as columns: per sample only its byte range and first
// presentation time; what runs of samples share (durations, entry kinds) is kept once per run.
#pragma once

#include "vmf/reader/base/LibraryTypes.h"
#include "vmf/reader/base/WriteOnceMap.h"

#include <algorithm>
#include <cstdint>

namespace VMF {

// The sample description facts a sample takes from its entry.
struct SampleKind {
    uint32_t sampleEntryType = 0; // 0 when the entry is not of the track's kind
    uint32_t sampleDescriptionIndex = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const SampleKind& other) const
    {
        return sampleEntryType == other.sampleEntryType
            && sampleDescriptionIndex == other.sampleDescriptionIndex && width == other.width
            && height == other.height;
    }
};

// One sample as the queries see it; its presentation times are read apart.
struct SampleInfo {
    uint32_t sampleId = 0;
    uint64_t dataOffset = 0;
    uint32_t dataSize = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t duration = 0; // media time scale units
    uint32_t sampleEntryType = 0;
    uint32_t sampleDescriptionIndex = 0;
    uint32_t sampleType = 0; // 1 sync, 0 not, 2 decoded and not shown (sync or not)
};

// A per-sample value stored as runs of equal values.
template <class T> class RunColumn {
public:
    struct Run {
        uint32_t first;
        T value;
    };

    void append(uint32_t index, T value)
    {
        if (mRuns.empty() || !(mRuns.back().value == value)) {
            mRuns.push_back({ index, value });
        }
    }
    // The value of sample index; the column must cover it.
    T at(uint32_t index) const
    {
        auto run = std::upper_bound(
            mRuns.begin(), mRuns.end(), index, [](uint32_t i, const Run& r) { return i < r.first; });
        return std::prev(run)->value;
    }
    const Vector<Run>& runs() const { return mRuns; }

    // Reads the values of non-decreasing sample indexes without searching.
    class Cursor {
    public:
        explicit Cursor(const RunColumn& column)
            : mRuns(column.mRuns)
        {
        }
        T at(uint32_t index)
        {
            while (mNext < mRuns.size() && mRuns[mNext].first <= index) {
                ++mNext;
            }
            return mRuns[mNext - 1].value;
        }

    private:
        const Vector<Run>& mRuns;
        std::size_t mNext = 0;
    };

private:
    Vector<Run> mRuns;
};

// One bit per sample.
class BitColumn {
public:
    void reserve(std::size_t count) { mWords.reserve((count + 63) / 64); }
    // count bits, all of one value.
    void assign(std::size_t count, bool value)
    {
        mWords.assign((count + 63) / 64, value ? ~uint64_t(0) : 0);
        mCount = count;
    }
    void push(bool value)
    {
        if ((mCount & 63) == 0) {
            mWords.push_back(0);
        }
        ++mCount;
        set(mCount - 1, value);
    }
    void set(std::size_t index, bool value)
    {
        uint64_t& word = mWords[index >> 6];
        const uint64_t bit = uint64_t(1) << (index & 63);
        word = value ? (word | bit) : (word & ~bit);
    }
    bool get(std::size_t index) const { return (mWords[index >> 6] >> (index & 63)) & 1u; }

private:
    Vector<uint64_t> mWords;
    std::size_t mCount = 0;
};

class TrackSegmentInfo {
public:
    // Presentation time in milliseconds to the sample's index in this table.
    using PresentationTimes = WriteOnceMap<int64_t, uint64_t>;

    // How a track run gives its samples' composition offsets.
    enum class Offsets : uint8_t { None, Unsigned, Signed };
    // A track run as read: what its samples' times are made of besides their durations and sync
    // flags, which the table keeps.
    struct RunRecord {
        uint64_t decodeTime = 0; // of its first sample, in the track's units, as the stream gives it
        uint32_t firstIndex = 0;
        uint32_t count = 0;
        uint32_t firstOffset = 0; // of its composition offsets in runOffsets()
        Offsets offsets = Offsets::None;
    };

    uint32_t firstSampleId = 0;
    // Media time scale units; see the fragment tables for how each is kept.
    uint64_t duration = 0;
    uint64_t endTime = 0;
    uint64_t nextDecodeTime = 0;
    // Times of samples not yet handed their times (track runs of the segment being read, and
    // the movie box's table while the walk lasts, so that later samples meet its times).
    PresentationTimes presentationTimes;

    uint32_t size() const { return static_cast<uint32_t>(mOffsets.size()); }
    bool empty() const { return mOffsets.empty(); }
    // The id after the last sample, or firstSampleId when the table holds none.
    uint32_t nextSampleId() const { return firstSampleId + size(); }

    void reserve(std::size_t count);
    void appendSample(
        uint64_t dataOffset, uint32_t dataSize, uint32_t duration, const SampleKind& kind, bool sync);
    void setSync(uint32_t index, bool sync) { mSync.set(index, sync); }
    // Samples are shown unless set otherwise: the ones the edits leave out are only decoded.
    void setOutput(uint32_t index, bool output) { mHidden.set(index, !output); }
    // Runs of durations may be set in bulk for samples appended without their own.
    void appendDurationRun(uint32_t firstIndex, uint32_t duration)
    {
        mDurations.append(firstIndex, duration);
    }
    void appendKindRun(uint32_t firstIndex, const SampleKind& kind);
    // Appends a sample whose duration and kind come from runs already appended.
    void appendByteRange(uint64_t dataOffset, uint32_t dataSize, bool sync);
    // The byte ranges of a table that holds no samples yet, all at once, each sample's sync flag
    // set to sync; durations and kinds come from runs.
    void assignByteRanges(Vector<uint64_t>&& offsets, Vector<uint32_t>&& sizes, bool sync);

    SampleInfo sample(uint32_t index) const;
    uint64_t dataOffset(uint32_t index) const { return mOffsets[index]; }
    uint32_t dataSize(uint32_t index) const { return mSizes[index]; }
    // 2 for a sample that is not shown, whether or not it is a sync sample.
    uint32_t sampleType(uint32_t index) const { return mHidden.get(index) ? 2 : mSync.get(index) ? 1 : 0; }
    // Shown or not: a seek decodes from a sync sample before the first one shown.
    bool isSync(uint32_t index) const { return mSync.get(index); }
    bool isOutput(uint32_t index) const { return !mHidden.get(index); }
    uint32_t sampleDuration(uint32_t index) const { return mDurations.at(index); }
    const SampleKind& kind(uint32_t index) const { return mKindTable[mKinds.at(index)]; }
    const RunColumn<uint32_t>& durationRuns() const { return mDurations; }
    const RunColumn<uint32_t>& kindRuns() const { return mKinds; }
    const Vector<SampleKind>& kindTable() const { return mKindTable; }

    // The base the times of this table's track runs count from, in the track's units; not one
    // base for all of them when mixedBases.
    uint64_t timedFrom = 0;
    bool mixedBases = false;
    // Track runs are recorded, from the table's first sample on, while the base they count from
    // may still move; then they can be given their times again. offsets: the run's composition
    // offsets as stored, when it has them.
    void recordRun(const RunRecord& run, const uint32_t* offsets);
    bool recordsRuns() const { return !mRunRecords.empty(); }
    const Vector<RunRecord>& runRecords() const { return mRunRecords; }
    const uint32_t* runOffsets(const RunRecord& run) const { return mRunOffsets.data() + run.firstOffset; }
    void dropRunRecords();
    // No sample holds a time, and every sample is shown: the table as its samples were appended,
    // before they were given their times.
    void clearTimes();

    // Presentation times, milliseconds (the low 32 bits of each), in the order they were given.
    // Times are added in ascending time over all samples, then finishTimes makes them readable.
    void addPresentationTime(uint32_t index, uint32_t time);
    // The same for a sample known to hold no time yet.
    void addFirstPresentationTime(uint32_t index, uint32_t time)
    {
        mHasTime.set(index, true);
        mFirstTimes[index] = time;
        ++mTimeTotal;
    }
    // Track runs of the segment being read: whether their times went straight to the samples
    // so far, and the greatest of them.
    bool directRunTimes() const { return mDirectRunTimes; }
    bool hasRunTimes() const { return mHasRunTimes; }
    int64_t lastRunTime() const { return mLastRunTime; }
    void noteRunTime(int64_t time)
    {
        mHasRunTimes = true;
        mLastRunTime = time;
    }
    // Takes the times given straight to samples of this segment's runs back into
    // presentationTimes, in the order they were given, and keeps the later ones there too.
    void moveRunTimesToPending();
    // The segment's data has been read: the next runs start afresh.
    void endRunTimes()
    {
        mDirectRunTimes = true;
        mHasRunTimes = false;
    }
    // True when no sample holds more than one time.
    bool singleTimes() const { return mLaterTimes.empty(); }
    void finishTimes();
    // Samples below this index hold their final times.
    uint32_t timedCount() const { return mTimedCount; }
    bool hasTime(uint32_t index) const { return mHasTime.get(index); }
    // The first time, or 0 when the sample has none.
    uint32_t firstTime(uint32_t index) const { return mHasTime.get(index) ? mFirstTimes[index] : 0; }
    template <class Visit> void forEachTime(uint32_t index, Visit visit) const;
    uint32_t timeCount(uint32_t index) const;
    // Times of all samples together.
    uint64_t timeTotal() const { return mTimeTotal; }
    uint32_t lastTime(uint32_t index) const;

private:
    struct LaterTime {
        uint32_t index;
        uint32_t time;
    };
    const LaterTime* laterBegin(uint32_t index) const;

    Vector<uint64_t> mOffsets;
    Vector<uint32_t> mSizes;
    BitColumn mSync;
    BitColumn mHidden;
    RunColumn<uint32_t> mDurations;
    RunColumn<uint32_t> mKinds;
    Vector<SampleKind> mKindTable;
    BitColumn mHasTime;
    Vector<uint32_t> mFirstTimes;
    // Times after a sample's first, ordered by sample index (then as given) once finished.
    Vector<LaterTime> mLaterTimes;
    std::size_t mLaterSorted = 0;
    uint64_t mTimeTotal = 0;
    bool mDirectRunTimes = true;
    bool mHasRunTimes = false;
    int64_t mLastRunTime = 0;
    uint32_t mTimedCount = 0;
    Vector<RunRecord> mRunRecords;
    Vector<uint32_t> mRunOffsets;
};

template <class Visit> void TrackSegmentInfo::forEachTime(uint32_t index, Visit visit) const
{
    if (!mHasTime.get(index)) {
        return;
    }
    visit(mFirstTimes[index]);
    for (const LaterTime* later = laterBegin(index);
         later != mLaterTimes.data() + mLaterSorted && later->index == index; ++later) {
        visit(later->time);
    }
}

} // namespace VMF
