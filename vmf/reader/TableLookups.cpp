// Lookups the queries share: ids to table keys, the segments of an initialization segment in
// sequence order, and the segment that holds a sample.
#include "vmf/reader/VMFFileReaderImpl.h"

#include "vmf/reader/TrackId.h"

#include <algorithm>

namespace VMF {

// Lists the segments of an initialization segment in sequence order, as pointers into segments,
// cached until generation changes. A run of equal segment ids in segmentsBySequence yields one
// entry, and ids no longer in segments are skipped. An unknown initSegmentId caches an empty list.
const Vector<SegmentInfo*>& VMFFileReaderImpl::segmentsOf(uint32_t initSegmentId)
{
    SequenceOrder& cached = sequenceOrders[initSegmentId];
    if (cached.generation == generation) {
        return cached.segments;
    }
    cached.generation = generation;
    cached.segments.clear();
    auto init = initSegments.find(initSegmentId);
    if (init == initSegments.end()) {
        return cached.segments;
    }
    bool first = true;
    uint32_t previous = 0;
    for (const auto& entry : init->second.segmentsBySequence) {
        if (!first && entry.second == previous) {
            continue;
        }
        first = false;
        previous = entry.second;
        auto segment = segments.find(entry.second);
        if (segment != segments.end()) {
            cached.segments.push_back(&segment->second);
        }
    }
    return cached.segments;
}

// Pairs each segment that holds the track with its sample table, in sequence order, cached like
// segmentsOf. ascending stays true only while firstSampleId never decreases from one table to the
// next; it lets findSegmentOfSample search by halving.
const VMFFileReaderImpl::TrackOrder& VMFFileReaderImpl::trackOrderOf(const IdPair& pair)
{
    TrackOrder& cached = trackOrders[pair];
    if (cached.generation == generation) {
        return cached;
    }
    cached.generation = generation;
    cached.tables.clear();
    cached.ascending = true;
    for (SegmentInfo* segment : segmentsOf(pair.first)) {
        auto track = segment->tracks.find(pair.second);
        if (track == segment->tracks.end()) {
            continue;
        }
        if (!cached.tables.empty()
            && cached.tables.back().second->firstSampleId > track->second.firstSampleId) {
            cached.ascending = false;
        }
        cached.tables.emplace_back(segment, &track->second);
    }
    return cached;
}

int32_t VMFFileReaderImpl::getIdKind(const IdPair& pair, uint32_t& kind) const
{
    auto found = idKinds.find(pair);
    if (found == idKinds.end()) {
        return INVALID_CONTEXT_ID;
    }
    kind = found->second;
    return OK;
}

int32_t VMFFileReaderImpl::checkTrack(uint32_t trackId, IdPair& pair) const
{
    if (const int32_t result = checkInitialized()) {
        return result;
    }
    pair = IdPair(initSegmentIdOf(trackId), localTrackIdOf(trackId));
    uint32_t kind = 0;
    // Only an id whose kind is 1 is accepted as a track here.
    if (initSegments.count(pair.first) == 0 || getIdKind(pair, kind) != OK || kind != 1) {
        return INVALID_CONTEXT_ID;
    }
    return OK;
}

int32_t VMFFileReaderImpl::findSegmentOfSample(
    const IdPair& pair, uint32_t sampleId, SampleLocation& location)
{
    if (initSegments.count(pair.first) == 0) {
        return INVALID_CONTEXT_ID;
    }
    // Only a segment that holds the track can be the candidate; none found means no sample.
    // The candidate is the last table before the first one starting after the sample.
    const TrackOrder& order = trackOrderOf(pair);
    std::size_t end = 0;
    // Take tables starting at ids 0 (10 samples), 10 (5 samples) and 20. Sample 12 gives end 2, so
    // the table at 10 is the candidate with index 2. Sample 17 lies past that table's 5 samples
    // and gives INVALID_ITEM_ID.
    if (order.ascending) {
        end = std::size_t(std::upper_bound(order.tables.begin(), order.tables.end(), sampleId,
                              [](uint32_t id, const std::pair<SegmentInfo*, TrackSegmentInfo*>& table) {
                                  return id < table.second->firstSampleId;
                              })
            - order.tables.begin());
    } else {
        // Out of order, the scan stops at the first table that starts after the sample, so only
        // the prefix before it is considered.
        while (end < order.tables.size() && order.tables[end].second->firstSampleId <= sampleId) {
            ++end;
        }
    }
    SegmentInfo* candidate = end == 0 ? nullptr : order.tables[end - 1].first;
    TrackSegmentInfo* candidateTrack = end == 0 ? nullptr : order.tables[end - 1].second;
    if (candidate == nullptr || sampleId - candidateTrack->firstSampleId >= candidateTrack->size()) {
        return INVALID_ITEM_ID;
    }
    location.segment = candidate;
    location.track = candidateTrack;
    location.index = sampleId - candidateTrack->firstSampleId;
    return OK;
}

// Ids come in sequence order, each table contributing firstSampleId up to firstSampleId plus its
// size. The idKinds check runs only inside the loop, so a track with no segments simply gets an
// empty list.
void VMFFileReaderImpl::getTrackSampleIds(const IdPair& pair, Vector<uint32_t>& ids)
{
    ids.clear();
    for (SegmentInfo* segment : segmentsOf(pair.first)) {
        if (idKinds.count(pair) == 0) {
            throw FileReaderException(INVALID_CONTEXT_ID);
        }
        auto track = segment->tracks.find(pair.second);
        if (track != segment->tracks.end()) {
            for (uint32_t i = 0; i < track->second.size(); ++i) {
                ids.push_back(track->second.firstSampleId + i);
            }
        }
    }
}

// Null when either the initialization segment or the track within it is unknown.
TrackProperties* VMFFileReaderImpl::findTrackProperties(const IdPair& pair)
{
    auto init = initSegments.find(pair.first);
    if (init == initSegments.end()) {
        return nullptr;
    }
    auto track = init->second.trackProperties.find(pair.second);
    return track == init->second.trackProperties.end() ? nullptr : &track->second;
}

} // namespace VMF
