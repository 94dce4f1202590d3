// Samples that movie fragments add to a segment's tables, the order of segments by fragment
// sequence numbers, and the time line of a track across segments.
#include "vmf/reader/VMFFileReaderImpl.h"

#include "vmf/boxes/DecodePts.h"
#include "vmf/reader/PresentationTimes.h"
#include "vmf/reader/base/Exceptions.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace VMF {

namespace {

constexpr int64_t kMaxTime = std::numeric_limits<int64_t>::max();

using RunTimes = Vector<std::pair<int64_t, uint32_t>>;

// Presentation times (milliseconds) of a run's samples by index within the run, in ascending
// time: equal media times count once, and of times falling into one millisecond the earliest
// shown stays. Edits showing samples again and the edits tried are charged to the budget.
// output: per sample, whether the edits present it from 0 on (given a time, or passed over for
// another in its millisecond); the others are only decoded.
RunTimes runPresentationTimes(const TrackRunBox& run, int64_t firstDecodeTime, const TrackProperties& track,
    ReaderBudget& budget, Vector<bool>& output)
{
    const Vector<SampleDetails>& samples = run.getSampleDetails();
    const bool hasOffsets = (run.getFlags() & TrackRunBox::SampleCompositionTimeOffsetsPresent) != 0;
    const bool signedOffsets = run.getVersion() == 1;
    auto mediaTime = [&](std::size_t i, int64_t decodeTime) {
        const uint32_t stored = samples[i].sampleCompositionTimeOffset;
        const int64_t offset = !hasOffsets ? 0 : signedOffsets ? int64_t(int32_t(stored)) : int64_t(stored);
        return DecodePts::addTimes(decodeTime, offset);
    };
    const RunEditList& edits = track.runEdits;
    RunTimes times;
    times.reserve(samples.size());
    output.assign(samples.size(), false);
    // The usual run: media times in decoding order and at most one edit that shows them.
    const bool oneEdit = edits.present && edits.edits.size() == 1 && !edits.edits[0].dwell;
    if (!edits.present || oneEdit) {
        int64_t decodeTime = firstDecodeTime;
        int64_t previous = 0;
        bool ordered = true;
        for (std::size_t i = 0; i < samples.size() && ordered; ++i) {
            const int64_t time = mediaTime(i, decodeTime);
            decodeTime = DecodePts::addTimes(decodeTime, samples[i].sampleDuration);
            ordered = i == 0 || time >= previous;
            if (i > 0 && time == previous) {
                continue;
            }
            previous = time;
            int64_t presented = time;
            if (oneEdit) {
                const RunEditList::Edit& edit = edits.edits[0];
                if (time < edit.mediaStart || time >= edit.mediaEnd) {
                    continue;
                }
                presented = DecodePts::addTimes(edit.presentationStart, time - edit.mediaStart);
            }
            const int64_t milliseconds = DecodePts::toMilliseconds(presented, track.timeScale);
            output[i] = milliseconds >= 0;
            if (times.empty() || milliseconds != times.back().first) {
                times.emplace_back(milliseconds, uint32_t(i));
            }
        }
        if (ordered) {
            return times;
        }
        times.clear();
        output.assign(samples.size(), false);
    }
    WriteOnceMap<int64_t, uint64_t> media;
    media.reserve(samples.size());
    int64_t decodeTime = firstDecodeTime;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        media.append({ mediaTime(i, decodeTime), i });
        decodeTime = DecodePts::addTimes(decodeTime, samples[i].sampleDuration);
    }
    budget.chargeWork(uint64_t(samples.size()) * edits.edits.size());
    WriteOnceMap<int64_t, uint64_t> shown;
    shown.reserve(samples.size());
    auto show = [&](int64_t milliseconds, uint64_t index) {
        if (shown.storedCount() >= samples.size()) {
            budget.takeEntries(1);
        }
        output[index] = output[index] || milliseconds >= 0;
        shown.append({ milliseconds, index });
    };
    for (const auto& [time, index] : media) {
        if (!edits.present) {
            show(DecodePts::toMilliseconds(time, track.timeScale), index);
            continue;
        }
        for (const RunEditList::Edit& edit : edits.edits) {
            if (edit.dwell ? time == edit.mediaStart : (time >= edit.mediaStart && time < edit.mediaEnd)) {
                const int64_t presented = edit.dwell
                    ? edit.presentationStart
                    : DecodePts::addTimes(edit.presentationStart, time - edit.mediaStart);
                show(DecodePts::toMilliseconds(presented, track.timeScale), index);
            }
        }
    }
    for (const auto& [time, index] : shown) {
        times.emplace_back(time, uint32_t(index));
    }
    return times;
}

// Keeps of a run's times what the start at 0 shows (TrackStart). In place: a time held back was not
// kept, so what is shown never passes what is read. The samples given times are output where the
// start shows them.
void showFromStart(const Vector<SampleDetails>& samples, RunTimes& times, Vector<bool>& output)
{
    std::size_t kept = 0;
    TrackStart start;
    auto show = [&](int64_t time, uint64_t index) {
        output[index] = true;
        times[kept++] = { time, uint32_t(index) };
    };
    for (const auto& [time, index] : times) {
        output[index] = false;
    }
    for (std::size_t i = 0; i < times.size(); ++i) {
        const bool sync = !samples[times[i].second].sampleFlags.isNonSyncSample();
        start.next(times[i].first, times[i].second, sync, show);
    }
    start.finish(show);
    times.resize(kept);
}

// Hands a run's times to its samples. While every run's times follow the ones before, they go
// straight to the samples; otherwise all of this segment's wait in the table's presentation
// times until the segment's data has been read, so that of times in one millisecond the
// first given stays.
void addRunTimes(TrackSegmentInfo& table, const RunTimes& times, uint32_t firstIndex)
{
    const bool inOrder = !times.empty() && times.front().first >= 0
        && times.back().first <= int64_t(UINT32_MAX)
        && (!table.hasRunTimes() || times.front().first > table.lastRunTime());
    if (table.directRunTimes() && (times.empty() || inOrder)) {
        for (const auto& [time, index] : times) {
            table.addPresentationTime(index + firstIndex, tableMilliseconds(time));
        }
        if (!times.empty()) {
            table.noteRunTime(times.back().first);
        }
        return;
    }
    table.moveRunTimesToPending();
    for (const auto& [time, index] : times) {
        table.presentationTimes.insert({ time, uint64_t(index) + firstIndex });
    }
}

// The table's next decode time counted from the base (in the track's units), saturating.
int64_t decodeTimeFrom(const TimeBase& base, const TrackSegmentInfo& table, uint32_t timeScale)
{
    const uint64_t from = base.in(timeScale);
    const uint64_t time = table.nextDecodeTime;
    return time >= from ? int64_t(std::min<uint64_t>(time - from, uint64_t(kMaxTime)))
                        : -int64_t(std::min<uint64_t>(from - time, uint64_t(kMaxTime)));
}

// Appends a run's samples to the track's table (ids from runFirstId on), with their byte
// ranges, which must lie inside the stream (limit: its size, or no limit when unknown). Its
// times count from the base.
void appendTrackRun(TrackSegmentInfo& table, TrackProperties& track, const TimeBase& base,
    uint64_t dataOffset, uint32_t descriptionIndex, uint32_t runFirstId, const TrackRunBox& run,
    uint64_t limit, ReaderBudget& budget)
{
    const Vector<SampleDetails>& samples = run.getSampleDetails();
    if (track.sampleTotal + samples.size() > VMFFileReaderImpl::kMaxTrackSamples) {
        throw RuntimeError("VMFFileReaderImpl: track fragments hold more samples than a track may");
    }
    budget.takeEntries(samples.size());
    budget.chargeWork(samples.size());
    if (track.timeScale == 0) {
        throw RuntimeError("DecodePts::getTimeTrackRun: timeScale == 0");
    }
    const int64_t firstDecodeTime = decodeTimeFrom(base, table, track.timeScale);
    const uint32_t firstIndex = runFirstId - table.firstSampleId;
    Vector<bool> output;
    RunTimes times = runPresentationTimes(run, firstDecodeTime, track, budget, output);
    showFromStart(samples, times, output);
    SampleKind kind;
    kind.sampleEntryType = track.sampleEntryType;
    kind.sampleDescriptionIndex = descriptionIndex;
    kind.width = track.width;
    kind.height = track.height;
    uint64_t offset = dataOffset;
    uint64_t total = 0;
    for (const SampleDetails& sample : samples) {
        if (offset > limit || sample.sampleSize > limit - offset) {
            throw RuntimeError(
                "VMFFileReaderImpl::readStream sample data offset outside of movie fragment data");
        }
        table.appendSample(
            offset, sample.sampleSize, sample.sampleDuration, kind, !sample.sampleFlags.isNonSyncSample());
        offset += sample.sampleSize;
        total += sample.sampleDuration;
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!output[i]) {
            table.setOutput(firstIndex + uint32_t(i), false);
        }
    }
    addRunTimes(table, times, firstIndex);
    table.nextDecodeTime = addSaturating(table.nextDecodeTime, total);
    table.duration = addSaturating(table.duration, total);
    track.sampleTotal += samples.size();
}

// Where a track fragment's samples start, in the track's units: its decode time box; else where
// the track's samples read so far in the segment end; else the start given for the track (a media
// segment's), else 0.
uint64_t fragmentDecodeStart(const TrackFragmentBox& fragment, const TrackSegmentInfo* table,
    const Map<uint32_t, uint64_t>* startTimes, uint32_t trackId)
{
    if (const TrackFragmentBaseMediaDecodeTimeBox* decodeTime = fragment.getTrackFragmentDecodeTimeBox()) {
        return decodeTime->getBaseMediaDecodeTime();
    }
    if (table != nullptr && !table->empty()) {
        return table->nextDecodeTime;
    }
    if (startTimes != nullptr) {
        auto start = startTimes->find(trackId);
        if (start != startTimes->end()) {
            return start->second;
        }
    }
    return 0;
}

// Where a track fragment's data starts when a run gives no offset of its own: the header's base
// data offset; the movie fragment's first byte for the first track fragment, or with
// default-base-is-moof; else the end of the previous track fragment's data.
uint64_t fragmentDataBase(
    const TrackFragmentHeaderBox& header, bool firstFragment, uint64_t moofOffset, uint64_t previousEnd)
{
    if (header.getFlags() & TrackFragmentHeaderBox::BaseDataOffsetPresent) {
        return header.getBaseDataOffset();
    }
    if (firstFragment || (header.getFlags() & TrackFragmentHeaderBox::DefaultBaseIsMoof)) {
        return moofOffset;
    }
    return previousEnd;
}

// Fixes the initialization segment's base, when still open, from the earliest first decode time
// of the movie fragment's tracks that have samples in it. Tracks of no known time scale are
// passed over.
void decideFragmentBase(InitSegmentInfo& init, const SegmentInfo& segment, const MovieFragmentBox& box,
    const Map<uint32_t, uint64_t>* startTimes)
{
    if (init.timeBase.decided) {
        return;
    }
    bool found = false;
    uint64_t earliest = 0;
    uint32_t earliestScale = 1;
    for (const TrackFragmentBox* fragment : box.getTrackFragmentBoxes()) {
        const uint32_t trackId = fragment->getTrackFragmentHeaderBox().getTrackId();
        auto track = init.trackProperties.find(trackId);
        const Vector<const TrackRunBox*> runs = fragment->getTrackRunBoxes();
        const bool hasSamples = std::any_of(runs.begin(), runs.end(),
            [](const TrackRunBox* run) { return !run->getSampleDetails().empty(); });
        if (track == init.trackProperties.end() || track->second.timeScale == 0 || !hasSamples) {
            continue;
        }
        auto table = segment.tracks.find(trackId);
        const uint64_t time = fragmentDecodeStart(
            *fragment, table != segment.tracks.end() ? &table->second : nullptr, startTimes, trackId);
        const uint32_t scale = track->second.timeScale;
        // time / scale < earliest / earliestScale, by whole units and then by the remainders.
        const uint64_t whole = time / scale;
        const uint64_t earliestWhole = earliest / earliestScale;
        if (!found || whole < earliestWhole
            || (whole == earliestWhole
                && (time % scale) * earliestScale < (earliest % earliestScale) * scale)) {
            earliest = time;
            earliestScale = scale;
            found = true;
        }
    }
    if (found) {
        decideTimeBase(init.timeBase, earliest, earliestScale);
    }
}

// Where the data of a track fragment of a track the movie box left out ends (previousEnd when it
// has no samples), as the base of the fragment after it. Its samples are not kept: reading them
// counts as work only.
uint64_t skippedFragmentEnd(const TrackFragmentBox& fragment, bool firstFragment, uint64_t moofOffset,
    uint64_t previousEnd, ReaderBudget& budget)
{
    const uint64_t base
        = fragmentDataBase(fragment.getTrackFragmentHeaderBox(), firstFragment, moofOffset, previousEnd);
    uint64_t end = previousEnd;
    uint64_t runOffset = base;
    for (const TrackRunBox* run : fragment.getTrackRunBoxes()) {
        const Vector<SampleDetails>& samples = run->getSampleDetails();
        budget.chargeWork(samples.size());
        if (run->getFlags() & TrackRunBox::DataOffsetPresent) {
            const int64_t offset = run->getDataOffset();
            runOffset = offset < 0 ? base - std::min(base, uint64_t(-offset)) : addSaturating(base, uint64_t(offset));
        }
        for (const SampleDetails& sample : samples) {
            runOffset = addSaturating(runOffset, sample.sampleSize);
        }
        if (!samples.empty()) {
            end = runOffset;
        }
    }
    return end;
}

} // namespace

void VMFFileReaderImpl::registerFragmentSequence(uint32_t segmentId, uint32_t sequenceNumber)
{
    tablesChanged();
    SegmentInfo& segment = segments[segmentId];
    // Fragments come in ascending order: placed at the end, a number costs no search of the tree.
    segment.sequenceNumbers.insert(segment.sequenceNumbers.end(), sequenceNumber);
    Map<uint32_t, uint32_t>& bySequence = initSegments.at(segment.initSegmentId).segmentsBySequence;
    bySequence.emplace_hint(bySequence.end(), sequenceNumber, segmentId);
}

void VMFFileReaderImpl::addMovieFragment(
    uint32_t segmentId, const MovieFragmentBox& box, const Map<uint32_t, uint64_t>* startTimes)
{
    SegmentInfo& segment = segments[segmentId];
    registerFragmentSequence(segmentId, box.getMovieFragmentHeaderBox().getSequenceNumber());
    InitSegmentInfo& init = initSegments.at(segment.initSegmentId);
    const uint64_t limit = segment.streamSize > 0 ? uint64_t(segment.streamSize) : UINT64_MAX;
    decideFragmentBase(init, segment, box, startTimes);
    const uint64_t moofOffset = box.getMoofFirstByteOffset();
    uint64_t previousEnd = 0;
    bool firstFragment = true;
    for (const TrackFragmentBox* fragment : box.getTrackFragmentBoxes()) {
        const TrackFragmentHeaderBox& header = fragment->getTrackFragmentHeaderBox();
        const uint32_t trackId = header.getTrackId();
        auto known = init.trackProperties.find(trackId);
        if (known == init.trackProperties.end()) {
            previousEnd = skippedFragmentEnd(*fragment, firstFragment, moofOffset, previousEnd, budget);
            firstFragment = false;
            continue;
        }
        TrackProperties& track = known->second;
        if (segment.tracks.count(trackId) == 0) {
            tablesChanged();
        }
        TrackSegmentInfo& table = segment.tracks[trackId];
        if (table.empty()) {
            table.firstSampleId = findFirstSampleId(segmentId, trackId);
        }
        table.nextDecodeTime = fragmentDecodeStart(*fragment, &table, startTimes, trackId);
        const uint64_t base = fragmentDataBase(header, firstFragment, moofOffset, previousEnd);
        // A run without a data offset starts where the previous run of the fragment ended.
        uint64_t runOffset = base;
        for (const TrackRunBox* run : fragment->getTrackRunBoxes()) {
            if (run->getFlags() & TrackRunBox::DataOffsetPresent) {
                const int64_t offset = run->getDataOffset();
                if (offset < 0 && uint64_t(-offset) > base) {
                    throw RuntimeError("VMFFileReaderImpl: track run data before the start of the stream");
                }
                runOffset = offset < 0 ? base - uint64_t(-offset) : base + uint64_t(offset);
                if (runOffset < base && offset > 0) {
                    throw RuntimeError("VMFFileReaderImpl: track run data offset out of range");
                }
            }
            appendTrackRun(table, track, init.timeBase, runOffset, header.getSampleDescriptionIndex(),
                table.nextSampleId(), *run, limit, budget);
            if (!table.empty()) {
                runOffset = table.dataOffset(table.size() - 1) + table.dataSize(table.size() - 1);
            }
        }
        if (!table.empty()) {
            previousEnd = table.dataOffset(table.size() - 1) + table.dataSize(table.size() - 1);
        }
        firstFragment = false;
    }
}

bool VMFFileReaderImpl::getPrecedingSegment(uint32_t segmentId, uint32_t& preceding)
{
    const SegmentInfo& segment = segments.at(segmentId);
    const InitSegmentInfo& init = initSegments.at(segment.initSegmentId);
    if (segment.sequenceNumbers.empty()) {
        return false;
    }
    auto entry = init.segmentsBySequence.find(*segment.sequenceNumbers.begin());
    if (entry == init.segmentsBySequence.end() || entry == init.segmentsBySequence.begin()) {
        return false;
    }
    preceding = std::prev(entry)->second;
    return true;
}

TrackSegmentInfo* VMFFileReaderImpl::findPrecedingTrackSegment(uint32_t trackId, uint32_t segmentId)
{
    uint32_t current = segmentId;
    uint32_t preceding = 0;
    while (getPrecedingSegment(current, preceding)) {
        auto found = segments.find(preceding);
        if (found == segments.end()) {
            return nullptr;
        }
        auto track = found->second.tracks.find(trackId);
        if (track != found->second.tracks.end()) {
            return &track->second;
        }
        current = preceding;
    }
    return nullptr;
}

uint32_t VMFFileReaderImpl::findFirstSampleId(uint32_t segmentId, uint32_t trackId)
{
    uint32_t current = segmentId;
    uint32_t preceding = 0;
    while (getPrecedingSegment(current, preceding)) {
        auto found = segments.find(preceding);
        if (found == segments.end()) {
            return 0;
        }
        auto track = found->second.tracks.find(trackId);
        const uint32_t next = track != found->second.tracks.end() ? track->second.nextSampleId() : 0;
        if (next != 0) {
            return next;
        }
        current = preceding;
    }
    return 0;
}

void VMFFileReaderImpl::updateEndTime(uint32_t trackId, uint32_t segmentId)
{
    TrackSegmentInfo& table = segments.at(segmentId).tracks.at(trackId);
    const TrackSegmentInfo* preceding = findPrecedingTrackSegment(trackId, segmentId);
    // The track's own duration: other tracks count in other time scales.
    const uint64_t end = addSaturating(table.duration, preceding != nullptr ? preceding->endTime : 0);
    if (end > table.endTime) {
        table.endTime = end;
    }
}

void VMFFileReaderImpl::distributePresentationTimes(uint32_t segmentId)
{
    for (auto& entry : segments.at(segmentId).tracks) {
        TrackSegmentInfo& table = entry.second;
        for (const auto& [time, index] : table.presentationTimes) {
            if (index < table.timedCount()) {
                continue;
            }
            if (index >= table.size()) {
                throw std::out_of_range("presentation time of a missing sample");
            }
            table.addPresentationTime(static_cast<uint32_t>(index), tableMilliseconds(time));
        }
        table.finishTimes();
        table.presentationTimes = TrackSegmentInfo::PresentationTimes();
        table.endRunTimes();
    }
}

void VMFFileReaderImpl::renumberSamples(uint32_t initSegmentId)
{
    tablesChanged();
    auto init = initSegments.find(initSegmentId);
    if (init == initSegments.end()) {
        return;
    }
    const Vector<SegmentInfo*>& order = segmentsOf(initSegmentId);
    for (const auto& track : init->second.trackProperties) {
        Set<const SegmentInfo*> visited;
        bool started = false;
        uint32_t next = 0;
        for (SegmentInfo* segment : order) {
            if (!visited.insert(segment).second) {
                continue;
            }
            auto table = segment->tracks.find(track.first);
            if (table == segment->tracks.end()) {
                continue;
            }
            if (started) {
                table->second.firstSampleId = next;
            }
            started = true;
            next = table->second.nextSampleId();
        }
    }
    tablesChanged();
}

} // namespace VMF
