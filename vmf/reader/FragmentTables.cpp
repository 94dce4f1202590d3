// Samples that movie fragments add to a segment's tables, the order of segments by fragment
// sequence numbers, and the time line of a track across segments.
#include "vmf/reader/VMFFileReaderImpl.h"

#include "vmf/reader/RunTimes.h"
#include "vmf/reader/base/Exceptions.h"

#include <algorithm>
#include <stdexcept>

namespace VMF {

namespace {

// Appends a run's samples to the track's table (ids from runFirstId on), with their byte
// ranges, which must lie inside the stream (limit: its size, or no limit when unknown), and gives
// them their times counted from base (in the track's units). The run is recorded when asked, so
// that it can be timed again from another base. scratch: room the run's durations and offsets
// are copied to.
void appendTrackRun(TrackSegmentInfo& table, TrackProperties& track, uint64_t base, bool record,
    uint64_t dataOffset, uint32_t descriptionIndex, uint32_t runFirstId, const TrackRunBox& run,
    uint64_t limit, ReaderBudget& budget, Vector<uint32_t>& scratch)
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
    const uint32_t count = static_cast<uint32_t>(samples.size());
    const bool hasOffsets = (run.getFlags() & TrackRunBox::SampleCompositionTimeOffsetsPresent) != 0;
    scratch.resize(2 * std::size_t(count));
    RunSamples times;
    times.decodeTime = table.nextDecodeTime;
    times.firstIndex = runFirstId - table.firstSampleId;
    times.count = count;
    times.durations = scratch.data();
    times.offsets = hasOffsets ? scratch.data() + count : nullptr;
    times.signedOffsets = run.getVersion() == 1;
    SampleKind kind;
    kind.sampleEntryType = track.sampleEntryType;
    kind.sampleDescriptionIndex = descriptionIndex;
    kind.width = track.width;
    kind.height = track.height;
    uint64_t offset = dataOffset;
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const SampleDetails& sample = samples[i];
        if (offset > limit || sample.sampleSize > limit - offset) {
            throw RuntimeError(
                "VMFFileReaderImpl::readStream sample data offset outside of movie fragment data");
        }
        table.appendSample(
            offset, sample.sampleSize, sample.sampleDuration, kind, !sample.sampleFlags.isNonSyncSample());
        scratch[i] = sample.sampleDuration;
        scratch[count + i] = sample.sampleCompositionTimeOffset;
        offset += sample.sampleSize;
        total += sample.sampleDuration;
    }
    // Records cover a table from its first sample on, or not at all. Each takes an entry.
    if (record && (times.firstIndex == 0 || table.recordsRuns())) {
        budget.takeEntries(1);
        TrackSegmentInfo::RunRecord kept;
        kept.decodeTime = times.decodeTime;
        kept.firstIndex = times.firstIndex;
        kept.count = count;
        kept.offsets = !hasOffsets ? TrackSegmentInfo::Offsets::None
            : times.signedOffsets  ? TrackSegmentInfo::Offsets::Signed
                                   : TrackSegmentInfo::Offsets::Unsigned;
        table.recordRun(kept, times.offsets);
    }
    if (times.firstIndex == 0) {
        table.timedFrom = base;
    } else if (table.timedFrom != base) {
        table.mixedBases = true;
    }
    timeRun(table, track, base, times, budget);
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

// Notes the first decode time of each of the movie fragment's tracks that have samples in it;
// true when the time line moved. Tracks of no known time scale are passed over.
bool noteFragmentStarts(const InitSegmentInfo& init, const SegmentInfo& segment, const MovieFragmentBox& box,
    const Map<uint32_t, uint64_t>* startTimes, TimeLine& timeLine)
{
    bool moved = false;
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
        const uint64_t start = fragmentDecodeStart(
            *fragment, table != segment.tracks.end() ? &table->second : nullptr, startTimes, trackId);
        moved = timeLine.note(start, track->second.timeScale) || moved;
    }
    return moved;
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
    if (noteFragmentStarts(init, segment, box, startTimes, timeLine)) {
        timeLineHasMoved();
    }
    const TimeBase timeBase = timeLine.base();
    Vector<uint32_t> scratch;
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
            appendTrackRun(table, track, timeBase.in(track.timeScale), timeLine.far() || table.recordsRuns(),
                runOffset, header.getSampleDescriptionIndex(), table.nextSampleId(), *run, limit, budget,
                scratch);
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
        finishSegmentTimes(entry.second);
    }
}

Vector<VMFFileReaderImpl::StaleTable> VMFFileReaderImpl::staleTables()
{
    const TimeBase base = timeLine.base();
    Vector<StaleTable> stale;
    for (auto& [segmentId, segment] : segments) {
        auto init = initSegments.find(segment.initSegmentId);
        for (auto& [trackId, table] : segment.tracks) {
            if (!table.recordsRuns() || init == initSegments.end()) {
                continue;
            }
            auto track = init->second.trackProperties.find(trackId);
            if (track != init->second.trackProperties.end()
                && (table.mixedBases || table.timedFrom != base.in(track->second.timeScale))) {
                stale.push_back({ &table, &track->second });
            }
        }
    }
    return stale;
}

void VMFFileReaderImpl::chargeRetiming()
{
    if (!timeLineMoved) {
        return;
    }
    uint64_t work = 0;
    uint64_t entries = 0;
    for (const StaleTable& stale : staleTables()) {
        retimeCost(*stale.table, *stale.track, work, entries);
    }
    budget.chargeWork(work);
    budget.takeEntries(entries);
    timeLineMoved = false;
}

void VMFFileReaderImpl::settleTimes()
{
    if (!timesUnsettled) {
        return;
    }
    const TimeBase base = timeLine.base();
    // The walks that moved the time line paid for this, and no more.
    ReaderBudget paid(0, UINT64_MAX);
    for (const StaleTable& stale : staleTables()) {
        retimeRuns(*stale.table, *stale.track, base.in(stale.track->timeScale), paid);
    }
    // Near 0 the base stays where it is.
    if (!timeLine.far()) {
        for (auto& [segmentId, segment] : segments) {
            for (auto& [trackId, table] : segment.tracks) {
                table.dropRunRecords();
            }
        }
    }
    timesUnsettled = false;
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
