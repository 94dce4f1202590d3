// Presentation times of movie box tracks: the common timing computed in one pass over the
// samples, anything else through DecodePts.
#include "vmf/reader/PresentationTimes.h"

#include "vmf/boxes/DecodePts.h"
#include "vmf/reader/ReaderTables.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace VMF {

namespace {

// The one edit that shows media, with the presentation time it starts at.
struct SingleEdit {
    bool present = false;
    int64_t start = 0;
    int64_t end = 0;
    int64_t presentationStart = 0;
};

// False when the list has a dwell or more than one edit that shows media.
bool singleEdit(const EditListBox* list, uint32_t movieTimeScale, uint32_t mediaTimeScale, SingleEdit& edit)
{
    if (list == nullptr) {
        return true;
    }
    int64_t cursor = 0;
    for (uint32_t i = 0; i < list->getEntryCount(); ++i) {
        const EditListBox::Entry entry = list->getEntry(i);
        const int64_t mediaTime = entry.mediaTime;
        const uint64_t segmentDuration = entry.segmentDuration;
        const int16_t rate = entry.mediaRateInteger;
        const int64_t duration
            = DecodePts::movieToMediaUnits(segmentDuration, movieTimeScale, mediaTimeScale);
        if (mediaTime == -1) {
            cursor = DecodePts::addTimes(cursor, duration);
        } else if (rate == 0) {
            return false;
        } else if (mediaTime >= 0) {
            if (edit.present) {
                return false;
            }
            edit.present = true;
            edit.start = mediaTime;
            edit.end = DecodePts::addTimes(mediaTime, duration);
            edit.presentationStart = cursor;
            cursor = DecodePts::addTimes(cursor, duration);
        }
    }
    // Without an edit that shows media nothing is shown; the general path says so.
    return edit.present || list->getEntryCount() == 0;
}

// Walks (media time, sample) in ascending media time, lowest sample first among equal times,
// and adds each shown sample's time as DecodePts's tables would keep it.
class TimeEmitter {
public:
    TimeEmitter(const SingleEdit& edit, bool edited, uint32_t timeScale, TrackSegmentInfo& samples,
        TimesSummary& summary)
        : mEdit(edit)
        , mEdited(edited)
        , mTimeScale(timeScale)
        , mSamples(samples)
        , mSummary(summary)
    {
    }

    void next(int64_t media, uint32_t sample)
    {
        if (mHasPrevious && media == mPreviousMedia) {
            // Of samples composed at one time the first is presented; the others are only decoded.
            mSamples.setOutput(sample, false);
            return;
        }
        mHasPrevious = true;
        mPreviousMedia = media;
        if (!mEdited) {
            emit(media, sample);
            return;
        }
        // Samples outside the edit are decoded (those before it lead up to its first picture) and
        // not shown.
        if (media < mEdit.start) {
            mHasBefore = true;
            mBefore = sample;
            mSamples.setOutput(sample, false);
            return;
        }
        if (media >= mEdit.end) {
            mSamples.setOutput(sample, false);
            return;
        }
        if (!mInside) {
            mInside = true;
            // The edit begins inside the sample before the first one it contains: that one is
            // shown first. Without one, the first sample the edit contains opens it.
            mBase = media;
            if (media != mEdit.start && mHasBefore) {
                emit(mEdit.presentationStart, mBefore);
                mBase = mEdit.start;
            }
        }
        emit(DecodePts::addTimes(mEdit.presentationStart, media - mBase), sample);
    }

    // After the last sample.
    void finish()
    {
        mStart.finish([this](int64_t milliseconds, uint64_t sample) { store(milliseconds, uint32_t(sample)); });
    }

private:
    // presentation * 1000 / time scale, truncated as DecodePts truncates; consecutive times a
    // step apart that was seen before need no division.
    int64_t milliseconds(int64_t presentation)
    {
        const int64_t step = presentation - mLastPresentation;
        if (mHasLast && step >= 0 && presentation < (int64_t(1) << 40)) {
            if (step != mStep) {
                mStep = step;
                mStepQuotient = uint64_t(step) * 1000 / mTimeScale;
                mStepRemainder = uint64_t(step) * 1000 % mTimeScale;
            }
            mLastQuotient += mStepQuotient;
            mLastRemainder += mStepRemainder;
            if (mLastRemainder >= mTimeScale) {
                mLastRemainder -= mTimeScale;
                ++mLastQuotient;
            }
            mLastPresentation = presentation;
            return int64_t(mLastQuotient);
        }
        mHasLast = presentation >= 0 && presentation < (int64_t(1) << 40);
        if (mHasLast) {
            mLastPresentation = presentation;
            mLastQuotient = uint64_t(presentation) * 1000 / mTimeScale;
            mLastRemainder = uint64_t(presentation) * 1000 % mTimeScale;
            return int64_t(mLastQuotient);
        }
        return DecodePts::toMilliseconds(presentation, mTimeScale);
    }

    void emit(int64_t presentation, uint32_t sample)
    {
        // Of samples in one millisecond the earliest shown stays, before 0 too; the others are
        // still output from 0 on.
        const int64_t milliseconds = this->milliseconds(presentation);
        if (mHasEmitted && milliseconds == mLastEmitted) {
            mSamples.setOutput(sample, milliseconds >= 0);
            return;
        }
        mHasEmitted = true;
        mLastEmitted = milliseconds;
        // Output where the start shows it.
        mSamples.setOutput(sample, false);
        mStart.next(milliseconds, sample, mSamples.isSync(sample),
            [this](int64_t shownAt, uint64_t shown) { store(shownAt, uint32_t(shown)); });
    }

    void store(int64_t milliseconds, uint32_t sample)
    {
        mSamples.setOutput(sample, true);
        if (mSummary.count > 0 && milliseconds == mSummary.greatest) {
            return;
        }
        // Each sample comes here once at most: equal media times were passed over.
        mSamples.addFirstPresentationTime(sample, tableMilliseconds(milliseconds));
        mSummary.greatest = milliseconds;
        ++mSummary.count;
    }

    const SingleEdit& mEdit;
    bool mEdited;
    uint32_t mTimeScale;
    TrackSegmentInfo& mSamples;
    TimesSummary& mSummary;
    TrackStart mStart;
    bool mHasEmitted = false;
    int64_t mLastEmitted = 0;
    bool mHasPrevious = false;
    int64_t mPreviousMedia = 0;
    bool mHasBefore = false;
    uint32_t mBefore = 0;
    bool mInside = false;
    int64_t mBase = 0; // media time shown at the edit's start
    // The last conversion to milliseconds as quotient and remainder, and the last step's.
    bool mHasLast = false;
    int64_t mLastPresentation = 0;
    uint64_t mLastQuotient = 0;
    uint64_t mLastRemainder = 0;
    int64_t mStep = -1;
    uint64_t mStepQuotient = 0;
    uint64_t mStepRemainder = 0;
};

// Sorts (media time, sample) pairs that are nearly in order, as B-frames leave them.
void sortNearlyOrdered(Vector<std::pair<int64_t, uint32_t>>& times)
{
    uint64_t budget = 8 * uint64_t(times.size()) + 64;
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (!(times[i] < times[i - 1])) {
            continue;
        }
        const auto moving = times[i];
        std::size_t j = i;
        while (j > 0 && moving < times[j - 1]) {
            times[j] = times[j - 1];
            --j;
            if (budget-- == 0) {
                times[j] = moving;
                std::sort(times.begin(), times.end());
                return;
            }
        }
        times[j] = moving;
    }
}

} // namespace

bool addQuickPresentationTimes(const SampleTableBox& table, const EditListBox* edits, uint32_t movieTimeScale,
    uint32_t mediaTimeScale, TrackSegmentInfo& samples, TimesSummary& summary)
{
    const TimeToSampleBox& decodeTimes = table.getTimeToSampleBox();
    const std::shared_ptr<const CompositionOffsetBox> offsets = table.getCompositionOffsetBox();
    const uint32_t count = decodeTimes.getSampleCount();
    SingleEdit edit;
    if (mediaTimeScale == 0 || count != samples.size() || count > kMaxTrackSampleCount
        || !singleEdit(edits, movieTimeScale, mediaTimeScale, edit)
        || (offsets && (offsets->getVersion() > 1 || offsets->getSampleCount() != count))) {
        return false;
    }
    TimeEmitter emitter(edit, edits != nullptr, mediaTimeScale, samples, summary);
    if (!offsets) {
        int64_t decode = 0;
        uint32_t sample = 0;
        for (const TimeToSampleBox::Entry& entry : decodeTimes.getEntries()) {
            for (uint32_t k = 0; k < entry.sampleCount; ++k, ++sample) {
                emitter.next(decode, sample);
                decode = DecodePts::addTimes(decode, entry.sampleDelta);
            }
        }
    } else {
        Vector<std::pair<int64_t, uint32_t>> media;
        media.reserve(count);
        const bool signedOffsets = offsets->getVersion() == 1;
        const auto& unsignedRuns = offsets->getEntriesVersion0();
        const auto& signedRuns = offsets->getEntriesVersion1();
        std::size_t run = 0;
        uint32_t used = 0;
        int64_t decode = 0;
        for (const TimeToSampleBox::Entry& entry : decodeTimes.getEntries()) {
            for (uint32_t k = 0; k < entry.sampleCount; ++k) {
                while (
                    used == (signedOffsets ? signedRuns[run].sampleCount : unsignedRuns[run].sampleCount)) {
                    ++run;
                    used = 0;
                }
                ++used;
                const int64_t offset = signedOffsets ? int64_t(signedRuns[run].sampleOffset)
                                                     : int64_t(unsignedRuns[run].sampleOffset);
                media.emplace_back(DecodePts::addTimes(decode, offset), static_cast<uint32_t>(media.size()));
                decode = DecodePts::addTimes(decode, entry.sampleDelta);
            }
        }
        sortNearlyOrdered(media);
        for (const auto& [time, sample] : media) {
            emitter.next(time, sample);
        }
    }
    emitter.finish();
    samples.finishTimes();
    return true;
}

bool addDecodePtsPresentationTimes(const SampleTableBox& table, const EditListBox* edits,
    uint32_t movieTimeScale, uint32_t mediaTimeScale, uint64_t entryLimit, TrackSegmentInfo& samples,
    TimesSummary& summary)
{
    DecodePts pts;
    pts.setEntryLimit(entryLimit);
    pts.setTimeToSampleBox(&table.getTimeToSampleBox());
    pts.setCompositionOffsetBox(table.getCompositionOffsetBox().get());
    if (edits != nullptr) {
        pts.setEditListBox(edits, movieTimeScale, mediaTimeScale);
    }
    if (!pts.unpack()) {
        return false;
    }
    DecodePts::PresentationTimes times = pts.getTime(mediaTimeScale);
    // Output are the samples the start shows, and those the edits present from 0 on that are
    // passed over for another in their millisecond (the table in media units has them).
    for (uint32_t i = 0; i < samples.size(); ++i) {
        samples.setOutput(i, false);
    }
    pts.forEachPresentation([&](int64_t time, uint64_t index) {
        if (index < samples.size() && DecodePts::toMilliseconds(time, mediaTimeScale) >= 0) {
            samples.setOutput(static_cast<uint32_t>(index), true);
        }
    });
    for (const auto& [time, index] : times) {
        if (index < samples.size()) {
            samples.setOutput(static_cast<uint32_t>(index), false);
        }
    }
    auto show = [&](int64_t time, uint64_t index) {
        samples.setOutput(static_cast<uint32_t>(index), true);
        samples.addPresentationTime(static_cast<uint32_t>(index), tableMilliseconds(time));
        summary.greatest = time;
        ++summary.count;
    };
    TrackStart start;
    for (const auto& [time, index] : times) {
        if (index >= samples.size()) {
            throw std::out_of_range("presentation time of a missing sample");
        }
        start.next(time, index, samples.isSync(static_cast<uint32_t>(index)), show);
    }
    start.finish(show);
    samples.finishTimes();
    return true;
}

} // namespace VMF
