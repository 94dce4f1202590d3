// Presentation times from decode times, composition offsets and edit lists.
#include "vmf/boxes/DecodePts.h"

#include "vmf/reader/base/Exceptions.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t kMaxTime = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinTime = std::numeric_limits<int64_t>::min();

// t * 1000 / timeScale, truncated toward zero, saturating.
int64_t millisecondsOf(int64_t t, uint32_t timeScale)
{
    // Common case, one table entry per sample: t * 1000 is exact in a double, so the double
    // quotient is within one of the integer one and a check corrects it.
    if (t >= 0 && t < (int64_t(1) << 43)) {
        // Below 2 to the 43rd the product stays under 2 to the 53rd, because 1000 is less than
        // 1024. For example, t 90000 at timeScale 90000 gives product 90000000 and quotient 1000;
        // the two loops correct a double quotient that rounding left one off.
        const uint64_t product = uint64_t(t) * 1000;
        uint64_t quotient = static_cast<uint64_t>(double(product) / double(timeScale));
        while (quotient * timeScale > product) {
            --quotient;
        }
        while ((quotient + 1) * timeScale <= product) {
            ++quotient;
        }
        return int64_t(quotient);
    }
    // Large and negative times are split into whole time units and a remainder, so t * 1000 is
    // never formed; rest * 1000 fits because rest is smaller than the 32-bit scale. For t -1 at
    // scale 3: whole is 0, rest is -1, and the result is -1000 / 3 = -333, truncated toward zero.
    const int64_t scale = timeScale;
    const int64_t whole = t / scale;
    const int64_t rest = t % scale;
    if (whole > kMaxTime / 1000) {
        return kMaxTime;
    }
    if (whole < kMinTime / 1000) {
        return kMinTime;
    }
    return whole * 1000 + rest * 1000 / scale;
}

int64_t clampToTime(uint64_t value)
{
    return value > uint64_t(kMaxTime) ? kMaxTime : int64_t(value);
}

// These empty tables bind the cursors when there is no composition offset box; the cursors are
// then never advanced, because hasOffsets is false.
const VMF::Vector<CompositionOffsetBox::EntryVersion0> kNoUnsignedOffsets;
const VMF::Vector<CompositionOffsetBox::EntryVersion1> kNoSignedOffsets;

// Walks a list of (sample count, value) runs one sample at a time.
template <class Entries> class RunCursor {
public:
    explicit RunCursor(const Entries& entries)
        : mEntries(entries)
    {
    }
    // The value of the next sample; the caller asks for no more samples than the runs hold.
    auto next()
    {
        // The loop also steps over runs whose sample count is 0.
        while (mUsed == mEntries[mEntry].sampleCount) {
            ++mEntry;
            mUsed = 0;
        }
        ++mUsed;
        return mEntries[mEntry].sampleOffset;
    }

private:
    const Entries& mEntries;
    std::size_t mEntry = 0;
    uint32_t mUsed = 0;
};

} // namespace

int64_t DecodePts::toMilliseconds(int64_t mediaTime, uint32_t timeScale)
{
    return millisecondsOf(mediaTime, timeScale);
}

int64_t DecodePts::addTimes(int64_t a, int64_t b)
{
    // Sums saturate at the int64 ends instead of overflowing; the checks compare before adding.
    if (b > 0 && a > kMaxTime - b) {
        return kMaxTime;
    }
    if (b < 0 && a < kMinTime - b) {
        return kMinTime;
    }
    return a + b;
}

int64_t DecodePts::movieToMediaUnits(uint64_t duration, uint32_t movieTimeScale, uint32_t mediaTimeScale)
{
    // A zero scale on either side leaves the duration unconverted.
    if (movieTimeScale == 0 || mediaTimeScale == 0) {
        return clampToTime(duration);
    }
    // The duration is split so that duration * mediaTimeScale is never formed. For example, 1500
    // at movie scale 1000 into media scale 90000 gives whole 1, rest 500, and 90000 + 45000 =
    // 135000.
    const uint64_t whole = duration / movieTimeScale;
    const uint64_t rest = duration % movieTimeScale;
    if (whole > uint64_t(kMaxTime) / mediaTimeScale) {
        return kMaxTime;
    }
    return clampToTime(whole * mediaTimeScale + rest * mediaTimeScale / movieTimeScale);
}

void DecodePts::setEditListBox(const EditListBox* box, uint32_t movieTimeScale, uint32_t mediaTimeScale)
{
    mEditListBox = box;
    mMovieTimeScale = movieTimeScale;
    mMediaTimeScale = mediaTimeScale;
}

int64_t DecodePts::toMediaUnits(uint64_t movieDuration) const
{
    return movieToMediaUnits(movieDuration, mMovieTimeScale, mMediaTimeScale);
}

bool DecodePts::unpack()
{
    const uint32_t sampleCount = mTimeToSampleBox->getSampleCount();
    if (sampleCount > kMaxTrackSampleCount) {
        throw RuntimeError("TimeToSampleBox::getDecodeTimes too many samples");
    }
    const bool hasOffsets = mCompositionOffsetBox != nullptr;
    // A composition offset table that covers a different number of samples is refused with false,
    // and nothing is unpacked.
    if (hasOffsets && mCompositionOffsetBox->getSampleCount() != sampleCount) {
        return false;
    }
    // Version 1 tables hold signed offsets and other versions unsigned ones; only the matching
    // cursor is advanced.
    const bool signedOffsets = hasOffsets && mCompositionOffsetBox->getVersion() == 1;
    RunCursor<VMF::Vector<CompositionOffsetBox::EntryVersion0>> unsignedOffsets(
        mCompositionOffsetBox ? mCompositionOffsetBox->getEntriesVersion0() : kNoUnsignedOffsets);
    RunCursor<VMF::Vector<CompositionOffsetBox::EntryVersion1>> signedOffsetRuns(
        mCompositionOffsetBox ? mCompositionOffsetBox->getEntriesVersion1() : kNoSignedOffsets);

    // Decode times are running sums of the deltas; media times add the composition offsets.
    mMediaTimes.reserve(mMediaTimes.storedCount() + sampleCount);
    int64_t decodeTime = 0;
    uint64_t index = 0;
    for (const TimeToSampleBox::Entry& entry : mTimeToSampleBox->getEntries()) {
        for (uint32_t i = 0; i < entry.sampleCount; ++i, ++index) {
            int64_t mediaTime = decodeTime;
            if (hasOffsets) {
                const int64_t offset
                    = signedOffsets ? int64_t(signedOffsetRuns.next()) : int64_t(unsignedOffsets.next());
                mediaTime = addTimes(decodeTime, offset);
            }
            mMediaTimes.append({ mediaTime, index });
            // The delta is added after the sample's own time is stored, so the first sample
            // decodes at 0.
            decodeTime = addTimes(decodeTime, entry.sampleDelta);
        }
    }
    if (mEditListBox == nullptr) {
        // The media times are not needed again.
        mPresentationTimes = std::move(mMediaTimes);
        mMediaTimes = PresentationTimes();
        return true;
    }
    applyEditList();
    return true;
}

void DecodePts::applyEditList()
{
    // Returning here also keeps the dwell branch from taking std::prev of an empty table's end.
    if (mMediaTimes.size() == 0) {
        return;
    }
    mPresentationTimes.reserve(mPresentationTimes.storedCount() + mMediaTimes.storedCount());
    for (uint32_t i = 0; i < mEditListBox->getEntryCount(); ++i) {
        const EditListBox::Entry entry = mEditListBox->getEntry(i);
        const int64_t mediaTime = entry.mediaTime;
        const uint64_t segmentDuration = entry.segmentDuration;
        const int16_t rate = entry.mediaRateInteger;
        // Segment durations are in movie units and media times in media units, so the duration is
        // converted before use.
        const int64_t duration = toMediaUnits(segmentDuration);
        // A media time of -1 is an empty edit: nothing is shown and the cursor moves on by the
        // whole segment.
        if (mediaTime == -1) {
            mCursor = addTimes(mCursor, duration);
        } else if (rate == 0) {
            // Dwell: one sample shown for the whole segment.
            auto found = mMediaTimes.find(mediaTime);
            // When no sample sits at exactly that media time, the last entry's sample is shown.
            const uint64_t index
                = found != mMediaTimes.end() ? found->second : std::prev(mMediaTimes.end())->second;
            requirePresentationRoom(1);
            mPresentationTimes.append({ mCursor, index });
            mCursor = addTimes(mCursor, duration);
        } else if (mediaTime >= 0) {
            // Only non-negative media times reach here; other negative values with a nonzero rate
            // add nothing and leave the cursor unchanged.
            applyNormalEdit(mediaTime, duration);
        }
    }
    // The media times are not needed again; their memory can serve the next table.
    mMediaTimes = PresentationTimes();
}

void DecodePts::requirePresentationRoom(uint64_t count) const
{
    // Edits may show samples more than once, but never make the table larger than a track, nor
    // than the caller has room for.
    const uint64_t limit = std::min<uint64_t>(mEntryLimit, kMaxTrackSampleCount);
    // This form keeps storedCount() + count from overflowing.
    if (count > limit || mPresentationTimes.storedCount() > limit - count) {
        throw RuntimeError("DecodePts: the edit list shows more samples than a track may hold");
    }
}

void DecodePts::applyNormalEdit(int64_t start, int64_t duration)
{
    const int64_t end = addTimes(start, duration);
    using Entry = PresentationTimes::Entry;
    const auto first = mMediaTimes.begin();
    const auto last = mMediaTimes.end();
    auto byTime = [](const Entry& entry, int64_t time) { return entry.first < time; };
    // lower_bound needs mMediaTimes ordered by media time. entry is the first sample at or after
    // start, and stop is the first at or after end.
    auto entry = std::lower_bound(first, last, start, byTime);
    const auto stop = std::lower_bound(entry, last, end, byTime);
    // The edit begins inside the sample before the first one it contains: that one is shown first.
    const bool beginsInside = entry != stop && entry != first && entry->first != start;
    requirePresentationRoom(uint64_t(stop - entry) + (beginsInside ? 1 : 0));
    if (beginsInside) {
        // For samples at 0, 100 and 200 and an edit from 150 lasting 100 (end 250), entry is the
        // sample at 200 and stop is the end. The sample at 100 is therefore shown for 50 units,
        // then the one at 200 for the 50 units up to 250.
        mPresentationTimes.append({ mCursor, std::prev(entry)->second });
        mCursor = addTimes(mCursor, entry->first - start);
    }
    for (; entry != stop; ++entry) {
        mPresentationTimes.append({ mCursor, entry->second });
        const auto next = std::next(entry);
        // Each sample lasts until the next sample's media time or the edit end, whichever comes
        // first; the last one runs to the edit end.
        const int64_t until = next == last ? end : std::min(next->first, end);
        mCursor = addTimes(mCursor, until - entry->first);
    }
}

void DecodePts::unpackTrackRun()
{
    const VMF::Vector<SampleDetails>& samples = mTrackRunBox->getSampleDetails();
    const bool hasOffsets
        = (mTrackRunBox->getFlags() & TrackRunBox::SampleCompositionTimeOffsetsPresent) != 0;
    const bool signedOffsets = mTrackRunBox->getVersion() == 1;
    mMediaTimes.reserve(mMediaTimes.storedCount() + samples.size());
    int64_t decodeTime = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const uint32_t stored = samples[i].sampleCompositionTimeOffset;
        // Version 1 reinterprets the stored 32 bits as signed, so 0xFFFFFFFF becomes -1. Without
        // the flag, every offset is 0.
        const int64_t offset = !hasOffsets ? 0 : signedOffsets ? int64_t(int32_t(stored)) : int64_t(stored);
        // Indexes count from 0 within this run; getTimeTrackRun shifts them.
        mMediaTimes.append({ addTimes(decodeTime, offset), i });
        decodeTime = addTimes(decodeTime, samples[i].sampleDuration);
    }
    // This is a copy: unlike in unpack, the media times stay stored.
    mPresentationTimes = mMediaTimes;
}

DecodePts::PresentationTimes DecodePts::getTime(uint32_t timeScale)
{
    if (timeScale == 0) {
        throw RuntimeError("DecodePts::getTime: timeScale == 0");
    }
    PresentationTimes result;
    result.reserve(mPresentationTimes.size());
    for (const auto& entry : mPresentationTimes) {
        result.append({ millisecondsOf(entry.first, timeScale), entry.second });
    }
    return result;
}

void DecodePts::getTimeTrackRun(uint32_t timeScale, int64_t baseOffset, PresentationTimes& target)
{
    if (timeScale == 0) {
        throw RuntimeError("DecodePts::getTimeTrackRun: timeScale == 0");
    }
    uint64_t firstIndex = 0;
    if (target.size() != 0) {
        // Numbering continues after the target's last index, so runs appended one after another
        // keep counting. A target ending at index 9 makes this run's first sample 10.
        firstIndex = std::prev(target.end())->second + 1;
    }
    target.reserve(target.storedCount() + mPresentationTimes.size());
    for (const auto& entry : mPresentationTimes) {
        target.append(
            { millisecondsOf(addTimes(entry.first, baseOffset), timeScale), firstIndex + entry.second });
    }
}
