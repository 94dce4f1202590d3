// Column storage of one track's samples in one segment.
#include "vmf/reader/TrackSegmentInfo.h"

#include <array>

namespace VMF {

// Only the per-sample columns are reserved; durations and kinds grow by run, and later times grow
// with the times given.
void TrackSegmentInfo::reserve(std::size_t count)
{
    mOffsets.reserve(count);
    mSizes.reserve(count);
    mFirstTimes.reserve(count);
    mSync.reserve(count);
    mHidden.reserve(count);
    mHasTime.reserve(count);
}

void TrackSegmentInfo::appendKindRun(uint32_t firstIndex, const SampleKind& kind)
{
    // Tracks have a handful of kinds; the last one used is the usual match.
    uint32_t found = static_cast<uint32_t>(mKindTable.size());
    // The last run's kind is checked first, then the whole table. Equal kinds share one table
    // index, so kinds A, B, A give the table {A, B} and runs with values 0, 1, 0.
    if (!mKinds.runs().empty() && mKindTable[mKinds.runs().back().value] == kind) {
        found = mKinds.runs().back().value;
    } else {
        for (uint32_t i = 0; i < mKindTable.size(); ++i) {
            if (mKindTable[i] == kind) {
                found = i;
                break;
            }
        }
    }
    // No match leaves found at the table size, which is the index the new kind gets.
    if (found == mKindTable.size()) {
        mKindTable.push_back(kind);
    }
    mKinds.append(firstIndex, found);
}

void TrackSegmentInfo::appendByteRange(uint64_t dataOffset, uint32_t dataSize, bool sync)
{
    // size() reads mOffsets, so every per-sample column grows here in step with it; a new sample
    // starts shown and with no time.
    mOffsets.push_back(dataOffset);
    mSizes.push_back(dataSize);
    mSync.push(sync);
    mHidden.push(false);
    mHasTime.push(false);
    mFirstTimes.push_back(0);
}

void TrackSegmentInfo::assignByteRanges(Vector<uint64_t>&& offsets, Vector<uint32_t>&& sizes, bool sync)
{
    // The count is read before the move, because offsets is not read after it; sizes must hold as
    // many entries as offsets.
    const std::size_t count = offsets.size();
    mOffsets = std::move(offsets);
    mSizes = std::move(sizes);
    mSync.assign(count, sync);
    mHidden.assign(count, false);
    mHasTime.assign(count, false);
    mFirstTimes.assign(count, 0);
}

void TrackSegmentInfo::appendSample(
    uint64_t dataOffset, uint32_t dataSize, uint32_t duration, const SampleKind& kind, bool sync)
{
    // This is the new sample's index, because size() still counts without it; its duration and
    // kind runs must start here before its byte range is appended.
    const uint32_t index = size();
    mDurations.append(index, duration);
    appendKindRun(index, kind);
    appendByteRange(dataOffset, dataSize, sync);
}

SampleInfo TrackSegmentInfo::sample(uint32_t index) const
{
    SampleInfo info;
    const SampleKind& facts = kind(index);
    // With firstSampleId 100, index 3 gives the id 103.
    info.sampleId = firstSampleId + index;
    info.dataOffset = mOffsets[index];
    info.dataSize = mSizes[index];
    info.width = facts.width;
    info.height = facts.height;
    info.duration = mDurations.at(index);
    info.sampleEntryType = facts.sampleEntryType;
    info.sampleDescriptionIndex = facts.sampleDescriptionIndex;
    info.sampleType = sampleType(index);
    return info;
}

void TrackSegmentInfo::addPresentationTime(uint32_t index, uint32_t time)
{
    // mTimeTotal counts every time. A sample's first time goes into its column; any further times
    // queue in mLaterTimes, unsorted until finishTimes.
    ++mTimeTotal;
    if (!mHasTime.get(index)) {
        mHasTime.set(index, true);
        mFirstTimes[index] = time;
    } else {
        mLaterTimes.push_back({ index, time });
    }
}

void TrackSegmentInfo::finishTimes()
{
    mTimedCount = size();
    if (mLaterSorted == mLaterTimes.size()) {
        return;
    }
    // Times come in ascending time over all samples; order the new ones by sample and keep
    // each sample's own order. They all belong to samples after the ones sorted before.
    const std::size_t first = mLaterSorted;
    Vector<std::array<uint32_t, 3>> keyed;
    keyed.reserve(mLaterTimes.size() - first);
    for (std::size_t i = first; i < mLaterTimes.size(); ++i) {
        // The given position breaks ties, so each sample keeps its own order: (5,a), (3,b), (5,c)
        // sort to 3:b, 5:a, 5:c.
        keyed.push_back({ mLaterTimes[i].index, static_cast<uint32_t>(i - first), mLaterTimes[i].time });
    }
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        mLaterTimes[first + i] = { keyed[i][0], keyed[i][2] };
    }
    mLaterSorted = mLaterTimes.size();
}

void TrackSegmentInfo::moveRunTimesToPending()
{
    // This runs once until endRunTimes or clearTimes sets mDirectRunTimes again.
    if (!mDirectRunTimes) {
        return;
    }
    mDirectRunTimes = false;
    // Each sample's times were given in ascending order, and every run's after the last.
    Vector<std::pair<int64_t, uint64_t>> given;
    // First times of untimed samples are undone along with their counts, so timeTotal drops by
    // each time moved.
    for (uint32_t index = mTimedCount; index < size(); ++index) {
        if (!mHasTime.get(index)) {
            continue;
        }
        given.emplace_back(mFirstTimes[index], index);
        mHasTime.set(index, false);
        mFirstTimes[index] = 0;
        --mTimeTotal;
    }
    for (std::size_t i = mLaterSorted; i < mLaterTimes.size(); ++i) {
        given.emplace_back(mLaterTimes[i].time, mLaterTimes[i].index);
        --mTimeTotal;
    }
    // This drops the unsorted later times just moved.
    mLaterTimes.resize(mLaterSorted);
    // Sorting by time, then index, inserts them in ascending time.
    std::sort(given.begin(), given.end());
    for (const auto& entry : given) {
        presentationTimes.insert({ entry.first, entry.second });
    }
}

void TrackSegmentInfo::recordRun(const RunRecord& run, const uint32_t* offsets)
{
    RunRecord kept = run;
    // A track holds fewer samples than 32 bits count.
    kept.firstOffset = static_cast<uint32_t>(mRunOffsets.size());
    if (run.offsets != Offsets::None) {
        mRunOffsets.insert(mRunOffsets.end(), offsets, offsets + run.count);
    }
    mRunRecords.push_back(kept);
}

void TrackSegmentInfo::dropRunRecords()
{
    // Both are replaced with empty vectors, so recordsRuns() turns false.
    mRunRecords = Vector<RunRecord>();
    mRunOffsets = Vector<uint32_t>();
}

void TrackSegmentInfo::clearTimes()
{
    // Byte ranges, sync flags, durations and kinds are kept; every time field returns to its
    // starting value.
    const std::size_t count = size();
    mHidden.assign(count, false);
    mHasTime.assign(count, false);
    mFirstTimes.assign(count, 0);
    mLaterTimes.clear();
    mLaterSorted = 0;
    mTimeTotal = 0;
    mDirectRunTimes = true;
    mHasRunTimes = false;
    mLastRunTime = 0;
    mTimedCount = 0;
    presentationTimes = PresentationTimes();
}

const TrackSegmentInfo::LaterTime* TrackSegmentInfo::laterBegin(uint32_t index) const
{
    // Only the sorted prefix is searched, so times not yet finished are not found. The result is
    // the sample's first later time, or the end of the prefix.
    return std::lower_bound(mLaterTimes.data(), mLaterTimes.data() + mLaterSorted, index,
        [](const LaterTime& later, uint32_t i) { return later.index < i; });
}

uint32_t TrackSegmentInfo::timeCount(uint32_t index) const
{
    uint32_t count = 0;
    forEachTime(index, [&count](uint32_t) { ++count; });
    return count;
}

uint32_t TrackSegmentInfo::lastTime(uint32_t index) const
{
    // A sample with no time gives 0, the same as one whose last time is 0.
    uint32_t last = 0;
    forEachTime(index, [&last](uint32_t time) { last = time; });
    return last;
}

} // namespace VMF
