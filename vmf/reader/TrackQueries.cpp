// Queries that describe what a loaded file holds: brands, features, tracks, samples, times.
#include "vmf/reader/VMFFileReaderImpl.h"

#include "vmf/reader/TrackId.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace VMF {

namespace {

// The first four characters of a brand text, zeros where it is shorter.
FourCC brandToFourCC(const String& brand)
{
    FourCC code;
    for (std::size_t i = 0; i < 4 && i < brand.size(); ++i) {
        code.value[i] = brand[i];
    }
    return code;
}

// Copies each type's id list into the output in the map's key order.
DynArray<TypeToTrackIDs> typedIdLists(const Map<uint32_t, Vector<uint32_t>>& lists)
{
    DynArray<TypeToTrackIDs> result(lists.size());
    std::size_t k = 0;
    for (const auto& [type, ids] : lists) {
        result[k].type = FourCC(type);
        DynArray<uint32_t> copied(ids.size());
        std::copy(ids.begin(), ids.end(), copied.begin());
        result[k++].trackIds = std::move(copied);
    }
    return result;
}

// Sorts (time, sample id) pairs by time; stable, so equal times keep the order they were met
// in; with keepFirst only the first pair of each time stays. Returns the pairs kept.
uint64_t sortByTime(TimestampIDPair* pairs, uint64_t count, bool keepFirst)
{
    // Only a strictly increasing list is returned untouched; equal neighbouring times force the
    // sort, so keepFirst can drop them.
    bool ordered = true;
    for (uint64_t i = 1; i < count && ordered; ++i) {
        ordered = pairs[i - 1].timeStamp < pairs[i].timeStamp;
    }
    if (ordered) {
        return count;
    }
    Vector<std::array<uint32_t, 3>> keyed;
    keyed.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        // The original index is the second key, so equal times keep the order they were met in.
        // For example, (5,0,a), (3,1,b), (5,2,c) becomes b at 3, a at 5, c at 5, and with
        // keepFirst c is dropped.
        keyed.push_back({ pairs[i].timeStamp, static_cast<uint32_t>(i), pairs[i].itemId });
    }
    std::sort(keyed.begin(), keyed.end());
    uint64_t kept = 0;
    for (const auto& entry : keyed) {
        if (keepFirst && kept > 0 && pairs[kept - 1].timeStamp == entry[0]) {
            continue;
        }
        // Writing back over pairs works because keyed holds its own copy of every pair.
        pairs[kept++] = { entry[0], entry[2] };
    }
    return kept;
}

void sortByTime(Vector<TimestampIDPair>& pairs, bool keepFirst)
{
    pairs.resize(sortByTime(pairs.data(), pairs.size(), keepFirst));
}

} // namespace

// An id that names an initialization segment yields its 'ftyp' box, and any other known segment
// yields its 'styp'. The id must be in segments either way.
int32_t VMFFileReaderImpl::brandBoxOf(uint32_t id, const BrandBox*& box) const
{
    if (const int32_t result = checkInitialized()) {
        return result;
    }
    auto segment = segments.find(id);
    if (segment == segments.end()) {
        return INVALID_SEGMENT;
    }
    auto init = initSegments.find(id);
    box = init != initSegments.end() ? static_cast<const BrandBox*>(&init->second.fileTypeBox)
                                     : &segment->second.segmentTypeBox;
    return OK;
}

int32_t VMFFileReaderImpl::getMajorBrand(FourCC& majorBrand, uint32_t id)
{
    return guarded([&]() -> int32_t {
        const BrandBox* box = nullptr;
        if (const int32_t result = brandBoxOf(id, box)) {
            return result;
        }
        majorBrand = brandToFourCC(box->getMajorBrand());
        return OK;
    });
}

int32_t VMFFileReaderImpl::getMinorVersion(uint32_t& minorVersion, uint32_t id)
{
    return guarded([&]() -> int32_t {
        const BrandBox* box = nullptr;
        if (const int32_t result = brandBoxOf(id, box)) {
            return result;
        }
        minorVersion = box->getMinorVersion();
        return OK;
    });
}

int32_t VMFFileReaderImpl::getCompatibleBrands(DynArray<FourCC>& compatibleBrands, uint32_t id)
{
    return guarded([&]() -> int32_t {
        const BrandBox* box = nullptr;
        if (const int32_t result = brandBoxOf(id, box)) {
            return result;
        }
        const Vector<String> brands = box->getCompatibleBrands();
        DynArray<FourCC> result(brands.size());
        // Each brand is cut or zero-padded to four characters by brandToFourCC.
        for (std::size_t i = 0; i < brands.size(); ++i) {
            result[i] = brandToFourCC(brands[i]);
        }
        compatibleBrands = std::move(result);
        return OK;
    });
}

int32_t VMFFileReaderImpl::getFileFeatures(uint32_t& fileFeatures, uint32_t initSegmentId)
{
    return guarded([&]() -> int32_t {
        if (const int32_t result = checkInitialized()) {
            return result;
        }
        auto init = initSegments.find(initSegmentId);
        if (init == initSegments.end() || segments.count(initSegmentId) == 0) {
            return INVALID_SEGMENT;
        }
        uint32_t features = 0;
        // The features recorded for the initialization segment are merged into one bit mask.
        for (uint32_t feature : init->second.fileFeatures) {
            features |= feature;
        }
        fileFeatures = features;
        return OK;
    });
}

// Builds one entry per track of every initialization segment, after settleTimes so the timestamps
// are current. Slots are counted from trackProperties but filled from trackInfos. Samples are
// counted per track over the segments, then written in sequence order, run by run of sample kind.
// trackInfos is replaced only when the whole build completes.
int32_t VMFFileReaderImpl::getTrackInformations(DynArray<TrackInformation>& trackInfos)
{
    return guarded([&]() -> int32_t {
        if (const int32_t result = checkInitialized()) {
            return result;
        }
        settleTimes();
        uint64_t count = 0;
        for (const auto& init : initSegments) {
            count += init.second.trackProperties.size();
        }
        DynArray<TrackInformation> result(count);
        uint64_t next = 0;
        for (auto& [initId, init] : initSegments) {
            // Where each track of this initialization segment lies in the result.
            Map<uint32_t, TrackInformation*> placed;
            for (auto& [trackId, info] : init.trackInfos) {
                // Stops if trackInfos holds more tracks than trackProperties, which sized the
                // result.
                if (next == count) {
                    break;
                }
                TrackInformation& out = result[next++];
                placed[trackId] = &out;
                // A track id above 0xFFFF keeps its slot, left default-valued, since
                // makePublicTrackId would throw for it.
                if (trackId > 0xFFFF) {
                    continue;
                }
                out.trackId = makePublicTrackId(initId, trackId);
                out.alternateGroupId = info.alternateGroup;
                for (uint32_t feature : info.features) {
                    out.features |= feature;
                }
                for (uint32_t feature : info.vrFeatures) {
                    out.vrFeatures |= feature;
                }
                DynArray<char> uri(info.trackUri.size() + 1);
                std::copy(info.trackUri.begin(), info.trackUri.end(), uri.begin());
                out.trackURI = std::move(uri);
                DynArray<uint32_t> alternates(info.alternateTrackIds.size());
                std::copy(info.alternateTrackIds.begin(), info.alternateTrackIds.end(), alternates.begin());
                out.alternateTrackIds = std::move(alternates);
                out.referenceTrackIds = typedIdLists(info.trackReferences);
                out.trackGroupIds = typedIdLists(info.trackGroups);
            }
            // Each track's samples: counted per segment first, then filled in sequence order.
            Map<uint32_t, uint64_t> totals;
            // Segments are visited in id order here, since only the totals matter; only tracks
            // that got a slot are counted.
            for (const auto& [segmentId, segment] : segments) {
                if (segment.initSegmentId != initId) {
                    continue;
                }
                for (const auto& [trackId, table] : segment.tracks) {
                    if (placed.count(trackId) != 0) {
                        totals[trackId] += table.size();
                    }
                }
            }
            Map<uint32_t, uint64_t> filled;
            for (const auto& [trackId, total] : totals) {
                if (total > 0) {
                    // The arrays are left uninitialized; every element not written below is zeroed
                    // at the end.
                    placed[trackId]->sampleProperties = DynArray<SampleInformation>::uninitialized(total);
                }
            }
            for (SegmentInfo* segment : segmentsOf(initId)) {
                for (const auto& [trackId, table] : segment->tracks) {
                    auto target = placed.find(trackId);
                    if (target == placed.end()) {
                        continue;
                    }
                    TrackInformation& out = *target->second;
                    // used counts what this track has written so far. With a total of 8 from
                    // segments of 5 and 3 samples, a first segment met a second time finds used at
                    // 8 and takes 0.
                    uint64_t& used = filled[trackId];
                    // A segment met twice in sequence order must not write past the counted samples.
                    const uint32_t taken
                        = uint32_t(std::min<uint64_t>(table.size(), out.sampleProperties.size - used));
                    const auto& runs = table.kindRuns().runs();
                    // Each run covers sample indexes from its first up to the next run's first or
                    // taken, whichever is smaller. With runs at 0 and 4 and taken 6, samples 0 to
                    // 3 get the first kind and 4 to 5 the second.
                    for (std::size_t r = 0; r < runs.size() && runs[r].first < taken; ++r) {
                        const SampleKind& kind = table.kindTable()[runs[r].value];
                        const FourCC entryType(kind.sampleEntryType);
                        const uint32_t end = r + 1 < runs.size() ? std::min(runs[r + 1].first, taken) : taken;
                        SampleInformation* sample = out.sampleProperties.elements + used + runs[r].first;
                        for (uint32_t i = runs[r].first; i < end; ++i, ++sample) {
                            sample->sampleId = table.firstSampleId + i;
                            std::memcpy(sample->sampleEntryType.value, entryType.value, 5);
                            sample->sampleDescriptionIndex = kind.sampleDescriptionIndex;
                            sample->sampleType = table.sampleType(i);
                            sample->segmentId = segment->segmentId;
                            sample->earliestTimestamp = table.firstTime(i);
                        }
                    }
                    // maxSampleSize grows over every sample written, across all segments of the
                    // track.
                    for (uint32_t i = 0; i < taken; ++i) {
                        out.maxSampleSize = std::max(out.maxSampleSize, table.dataSize(i));
                    }
                    used += taken;
                }
            }
            // Samples counted but not met in sequence order stay zero.
            for (const auto& [trackId, total] : totals) {
                const uint64_t used = filled[trackId];
                // With a total of 8 and 5 written, elements 5 to 7 are zeroed.
                if (used < total) {
                    std::memset(static_cast<void*>(placed[trackId]->sampleProperties.elements + used), 0,
                        sizeof(SampleInformation) * (total - used));
                }
            }
        }
        trackInfos = std::move(result);
        return OK;
    });
}

int32_t VMFFileReaderImpl::getDisplayWidth(uint32_t trackId, uint32_t& displayWidth)
{
    return displaySize(trackId, displayWidth, true);
}

int32_t VMFFileReaderImpl::getDisplayHeight(uint32_t trackId, uint32_t& displayHeight)
{
    return displaySize(trackId, displayHeight, false);
}

// Reads the track-level display size from the track properties. A track that passes checkTrack but
// has no properties gives INVALID_CONTEXT_ID.
int32_t VMFFileReaderImpl::displaySize(uint32_t trackId, uint32_t& size, bool width)
{
    return guarded([&]() -> int32_t {
        IdPair pair;
        if (const int32_t result = checkTrack(trackId, pair)) {
            return result;
        }
        const TrackProperties* track = findTrackProperties(pair);
        if (track == nullptr) {
            return INVALID_CONTEXT_ID;
        }
        size = width ? track->width : track->height;
        return OK;
    });
}

int32_t VMFFileReaderImpl::getWidth(uint32_t trackId, uint32_t sampleId, uint32_t& width)
{
    return sampleSize(trackId, sampleId, width, true);
}

int32_t VMFFileReaderImpl::getHeight(uint32_t trackId, uint32_t sampleId, uint32_t& height)
{
    return sampleSize(trackId, sampleId, height, false);
}

// Width and height come from the sample's kind, so samples of one track can differ.
int32_t VMFFileReaderImpl::sampleSize(uint32_t trackId, uint32_t sampleId, uint32_t& size, bool width)
{
    return guarded([&]() -> int32_t {
        SampleLocation location;
        if (const int32_t result = locateSample(trackId, sampleId, location)) {
            return result;
        }
        const SampleKind& kind = location.track->kind(location.index);
        size = width ? kind.width : kind.height;
        return OK;
    });
}

// Looks up the sample first, then checks that the id's kind is 1. A sample found under an id of
// another kind still gives INVALID_CONTEXT_ID.
int32_t VMFFileReaderImpl::locateSample(uint32_t trackId, uint32_t sampleId, SampleLocation& location)
{
    if (const int32_t result = checkInitialized()) {
        return result;
    }
    const IdPair pair(initSegmentIdOf(trackId), localTrackIdOf(trackId));
    if (const int32_t result = findSegmentOfSample(pair, sampleId, location)) {
        return result;
    }
    uint32_t kind = 0;
    if (getIdKind(pair, kind) != OK || kind != 1) {
        return INVALID_CONTEXT_ID;
    }
    return OK;
}

// Takes the largest timestamp of the last sample in each of the track's segments and reads it as
// milliseconds, so 12500 gives 12.5. Segments without the track, or with an empty table, add
// nothing; a track with no samples reports 0.
int32_t VMFFileReaderImpl::getPlaybackDurationInSecs(uint32_t trackId, float& durationInSecs)
{
    return guarded([&]() -> int32_t {
        IdPair pair;
        if (const int32_t result = checkTrack(trackId, pair)) {
            return result;
        }
        settleTimes();
        uint64_t latest = 0;
        for (const auto& [segmentId, segment] : segments) {
            if (segment.initSegmentId != pair.first) {
                continue;
            }
            auto table = segment.tracks.find(pair.second);
            if (table == segment.tracks.end() || table->second.empty()) {
                continue;
            }
            table->second.forEachTime(table->second.size() - 1,
                [&latest](uint32_t time) { latest = std::max<uint64_t>(latest, time); });
        }
        durationInSecs = static_cast<float>(double(latest) / 1000.0);
        return OK;
    });
}

// Checks run in this order: the id kind as getTrackSampleIds sees it (it throws only when a
// segment exists), the kind being 1, the presence of segments, then the list type. Apart from all
// samples in decoding order, each list is built segment by segment in sequence order.
int32_t VMFFileReaderImpl::getTrackSampleListByType(
    uint32_t trackId, SampleListType sampleType, DynArray<uint32_t>& sampleIds)
{
    return guarded([&]() -> int32_t {
        if (const int32_t result = checkInitialized()) {
            return result;
        }
        settleTimes();
        const IdPair pair(initSegmentIdOf(trackId), localTrackIdOf(trackId));
        Vector<uint32_t> all;
        try {
            getTrackSampleIds(pair, all);
        } catch (const FileReaderException& error) {
            return error.getErrorCode();
        }
        uint32_t kind = 0;
        if (getIdKind(pair, kind) != OK || kind != 1) {
            return INVALID_CONTEXT_ID;
        }
        const Vector<SegmentInfo*>& order = segmentsOf(pair.first);
        if (order.empty()) {
            return INVALID_CONTEXT_ID;
        }
        if (sampleType > AllSamplesInDecodingOrder) {
            return INVALID_FUNCTION_PARAMETER;
        }
        Vector<uint32_t> answer;
        if (sampleType == AllSamplesInDecodingOrder) {
            answer = std::move(all);
        } else {
            for (SegmentInfo* segment : order) {
                auto found = segment->tracks.find(pair.second);
                if (found == segment->tracks.end()) {
                    continue;
                }
                const TrackSegmentInfo& table = found->second;
                // Presentation order is sorted within each segment only, with segments following
                // one another in sequence order. A sample with several times appears once per
                // time, equal ones included, since keepFirst is false.
                if (sampleType == OutputFramesInPresentationOrder) {
                    Vector<TimestampIDPair> shown;
                    for (uint32_t i = 0; i < table.size(); ++i) {
                        if (table.sampleType(i) <= 1) {
                            const uint32_t id = table.firstSampleId + i;
                            table.forEachTime(i, [&shown, id](uint32_t time) {
                                shown.push_back({ time, id });
                            });
                        }
                    }
                    sortByTime(shown, false);
                    for (const TimestampIDPair& entry : shown) {
                        answer.push_back(entry.itemId);
                    }
                    continue;
                }
                // Sync samples are listed whether or not they are shown: a sync sample before the
                // first one shown is where decoding starts.
                const uint32_t wanted = sampleType == NonReferenceFrames ? 0 : 2;
                // ReferenceFrames uses the sync flag; NonReferenceFrames takes sample type 0, and
                // the remaining list type takes sample type 2.
                for (uint32_t i = 0; i < table.size(); ++i) {
                    if (sampleType == ReferenceFrames ? table.isSync(i) : table.sampleType(i) == wanted) {
                        answer.push_back(table.firstSampleId + i);
                    }
                }
            }
        }
        // sampleIds is assigned only after every check has passed, so on error it is left as it
        // was.
        DynArray<uint32_t> result(answer.size());
        std::copy(answer.begin(), answer.end(), result.begin());
        sampleIds = std::move(result);
        return OK;
    });
}

int32_t VMFFileReaderImpl::getSampleEntryType(uint32_t trackId, uint32_t sampleId, FourCC& sampleEntryType)
{
    return guarded([&]() -> int32_t {
        SampleLocation location;
        if (const int32_t result = locateSample(trackId, sampleId, location)) {
            return result;
        }
        sampleEntryType = FourCC(location.track->kind(location.index).sampleEntryType);
        return OK;
    });
}

int32_t VMFFileReaderImpl::getTrackTimestamps(uint32_t trackId, DynArray<TimestampIDPair>& timestamps)
{
    return guarded([&]() -> int32_t {
        IdPair pair;
        if (const int32_t result = checkTrack(trackId, pair)) {
            return result;
        }
        // keepFirst true: of the samples sharing a time, only the first one met stays.
        timestamps = collectTimestamps(pair, true);
        return OK;
    });
}

int32_t VMFFileReaderImpl::getTrackTimestampsInSampleOrder(
    uint32_t trackId, DynArray<TimestampIDPair>& timestamps)
{
    return guarded([&]() -> int32_t {
        IdPair pair;
        if (const int32_t result = checkTrack(trackId, pair)) {
            return result;
        }
        // keepFirst false: every time of every sample stays, and equal times keep the order they
        // were met in.
        timestamps = collectTimestamps(pair, false);
        return OK;
    });
}

// Segments are visited in id order, not sequence order, and each sample gives one pair per time it
// has. The array is sized from timeTotal first so the fill needs no growth. The stable sort makes
// "first met" mean lowest segment id, then lowest sample index.
DynArray<TimestampIDPair> VMFFileReaderImpl::collectTimestamps(const IdPair& pair, bool keepFirst)
{
    settleTimes();
    uint64_t total = 0;
    for (const auto& [segmentId, segment] : segments) {
        auto table = segment.tracks.find(pair.second);
        if (segment.initSegmentId == pair.first && table != segment.tracks.end()) {
            total += table->second.timeTotal();
        }
    }
    DynArray<TimestampIDPair> pairs = DynArray<TimestampIDPair>::uninitialized(total);
    uint64_t next = 0;
    for (const auto& [segmentId, segment] : segments) {
        auto table = segment.tracks.find(pair.second);
        if (segment.initSegmentId != pair.first || table == segment.tracks.end()) {
            continue;
        }
        const TrackSegmentInfo& samples = table->second;
        for (uint32_t i = 0; i < samples.size(); ++i) {
            const uint32_t id = samples.firstSampleId + i;
            samples.forEachTime(i, [&pairs, &next, id](uint32_t time) { pairs[next++] = { time, id }; });
        }
    }
    const uint64_t kept = sortByTime(pairs.elements, next, keepFirst);
    // When nothing was dropped the array is returned as it is; otherwise the kept prefix is copied
    // into a shorter one.
    if (kept == total) {
        return pairs;
    }
    DynArray<TimestampIDPair> shorter(kept);
    std::copy(pairs.begin(), pairs.begin() + kept, shorter.begin());
    return shorter;
}

int32_t VMFFileReaderImpl::getTimestampsOfSample(
    uint32_t trackId, uint32_t sampleId, DynArray<uint32_t>& timestamps)
{
    return guarded([&]() -> int32_t {
        SampleLocation location;
        if (const int32_t result = locateSample(trackId, sampleId, location)) {
            return result;
        }
        settleTimes();
        // A sample can have several timestamps, and the array is sized by their count.
        DynArray<uint32_t> result(location.track->timeCount(location.index));
        uint64_t k = 0;
        location.track->forEachTime(location.index, [&result, &k](uint32_t time) { result[k++] = time; });
        timestamps = std::move(result);
        return OK;
    });
}

// Looks for a sync sample starting from the given one, crossing into neighbouring segments of the
// track in sequence order for NEXT and PREVIOUS. PREVIOUS may return the sample itself, while NEXT
// starts after it when it is sync. When none is found the result is 0xFFFFFFFF and the code is
// still OK. Any other direction walks forward inside the sample's own table only.
int32_t VMFFileReaderImpl::getSyncSampleId(
    uint32_t trackId, uint32_t sampleId, SeekDirection direction, uint32_t& syncSampleId)
{
    return guarded([&]() -> int32_t {
        SampleLocation location;
        if (const int32_t result = locateSample(trackId, sampleId, location)) {
            return result;
        }
        syncSampleId = 0xFFFFFFFFu;
        const uint32_t localId = localTrackIdOf(trackId);
        const Vector<SegmentInfo*>& order = segmentsOf(initSegmentIdOf(trackId));
        // When the segment is not in the list, current equals order.size(), and no neighbouring
        // segment is searched.
        std::size_t current = std::find(order.begin(), order.end(), location.segment) - order.begin();
        const TrackSegmentInfo* table = location.track;
        int64_t position = location.index;
        // Sync samples count whether or not they are shown: decoding starts at one before the
        // first sample shown.
        if (direction == NEXT && table->isSync(location.index)) {
            ++position;
        }
        for (;;) {
            if (position < 0 || position >= int64_t(table->size())) {
                if (direction != NEXT && direction != PREVIOUS) {
                    break;
                }
                // The next or previous segment in sequence order that holds the track.
                const TrackSegmentInfo* found = nullptr;
                while (found == nullptr) {
                    // Stops at either end of the list; segments without the track are passed over.
                    if (direction == NEXT ? current + 1 >= order.size()
                                          : (current == 0 || current >= order.size())) {
                        break;
                    }
                    current = direction == NEXT ? current + 1 : current - 1;
                    auto track = order[current]->tracks.find(localId);
                    if (track != order[current]->tracks.end()) {
                        found = &track->second;
                    }
                }
                if (found == nullptr) {
                    break;
                }
                table = found;
                // NEXT enters a table at its first sample and PREVIOUS at its last. An empty table
                // gives 0 or -1, both out of range, so the search moves on.
                position = direction == NEXT ? 0 : int64_t(table->size()) - 1;
                continue;
            }
            if (table->isSync(static_cast<uint32_t>(position))) {
                syncSampleId = table->firstSampleId + static_cast<uint32_t>(position);
                break;
            }
            position += direction == PREVIOUS ? -1 : 1;
        }
        return OK;
    });
}

// Unlike the other per-sample queries, this one does not require the id's kind to be 1.
int32_t VMFFileReaderImpl::getDecoderCodeType(uint32_t trackId, uint32_t sampleId, FourCC& decoderCodeType)
{
    return guarded([&]() -> int32_t {
        if (const int32_t result = checkInitialized()) {
            return result;
        }
        const IdPair pair(initSegmentIdOf(trackId), localTrackIdOf(trackId));
        SampleLocation location;
        if (const int32_t result = findSegmentOfSample(pair, sampleId, location)) {
            return result;
        }
        // Every sample's entry type is recorded with it.
        decoderCodeType = FourCC(location.track->kind(location.index).sampleEntryType);
        return OK;
    });
}

// Converts the sample's duration from the track's time scale to whole milliseconds, truncating, so
// 1001 at 30000 gives 33. Results beyond 32 bits are capped at 0xFFFFFFFF.
int32_t VMFFileReaderImpl::getSampleDuration(uint32_t trackId, uint32_t sampleId, uint32_t& sampleDuration)
{
    return guarded([&]() -> int32_t {
        SampleLocation location;
        if (const int32_t result = locateSample(trackId, sampleId, location)) {
            return result;
        }
        const uint32_t timeScale
            = initSegments.at(initSegmentIdOf(trackId)).trackProperties.at(localTrackIdOf(trackId)).timeScale;
        // 64-bit, and a time scale of 0 gives 0 rather than a division by zero.
        const uint64_t milliseconds = timeScale == 0
            ? 0
            : uint64_t(location.track->sampleDuration(location.index)) * 1000 / timeScale;
        sampleDuration = milliseconds > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(milliseconds);
        return OK;
    });
}

} // namespace VMF
