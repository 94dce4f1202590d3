// Lookups the queries share: ids to table keys, the segments of an initialization segment in
// sequence order, and the segment that holds a sample.
#include "vmf/reader/VMFFileReaderImpl.h"

#include "vmf/reader/TrackId.h"

namespace VMF {

Vector<SegmentInfo*> VMFFileReaderImpl::segmentsOf(uint32_t initSegmentId)
{
    Vector<SegmentInfo*> order;
    auto init = initSegments.find(initSegmentId);
    if (init == initSegments.end()) {
        return order;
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
            order.push_back(&segment->second);
        }
    }
    return order;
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
    SegmentInfo* candidate = nullptr;
    TrackSegmentInfo* candidateTrack = nullptr;
    for (SegmentInfo* segment : segmentsOf(pair.first)) {
        auto track = segment->tracks.find(pair.second);
        if (track == segment->tracks.end()) {
            continue;
        }
        if (track->second.firstSampleId > sampleId) {
            break;
        }
        candidate = segment;
        candidateTrack = &track->second;
    }
    if (candidate == nullptr || sampleId - candidateTrack->firstSampleId >= candidateTrack->size()) {
        return INVALID_ITEM_ID;
    }
    location.segment = candidate;
    location.track = candidateTrack;
    location.index = sampleId - candidateTrack->firstSampleId;
    return OK;
}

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
