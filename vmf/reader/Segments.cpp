// Initialization segments and media segments delivered in streams of their own, and the
// segment index of a "sidx".
#include "vmf/reader/VMFFileReaderImpl.h"

#include "vmf/boxes/LogStream.h"
#include "vmf/reader/base/Exceptions.h"

#include <algorithm>
#include <stdexcept>

namespace VMF {

// Binds the stream to the entry for segmentId in segments, making the entry through operator[]
// when there is none. A stream that cannot be rewound or holds no byte is refused. Then state
// returns to previousState, the reader is dropped, and the entry is erased when the caller says it
// was made for this call; false is returned. On success the stream's reported size is stored,
// which may be zero or negative when the stream does not know it.
bool VMFFileReaderImpl::attachStream(
    uint32_t segmentId, StreamInterface* stream, bool createdSegment, uint32_t previousState)
{
    tablesChanged();
    SegmentInfo& segment = segments[segmentId];
    segment.streamReader = makeUnique<StreamReader>(stream);
    if (!segment.streamReader->good() || segment.streamReader->atEnd()) {
        state = previousState;
        segment.streamReader.reset();
        // A retry with a stream that holds data must find no entry in its way.
        if (createdSegment) {
            segments.erase(segmentId);
        }
        return false;
    }
    segment.streamSize = segment.streamReader->size();
    return true;
}

// Walks the top-level boxes of an initialization segment into the tables under id. An id already
// in initSegments returns OK without touching the stream. The time line is copied first so that
// endFailedWalk can restore it if the walk fails, either by an error code or by an exception.
int32_t VMFFileReaderImpl::parseInitializationSegment(StreamInterface* stream, uint32_t id)
{
    if (initSegments.count(id) != 0) {
        return OK;
    }
    const uint32_t previousState = state;
    state = 1;
    const TimeLine before = timeLine;
    try {
        // An entry may already exist in segments under this id without being an initialization
        // segment; only an entry this call creates is erased when the stream is refused.
        const bool created = segments.count(id) == 0;
        if (!attachStream(id, stream, created, previousState)) {
            return FILE_READ_ERROR;
        }
        startWalk();
        SegmentInfo& segment = segments.at(id);
        segment.initSegmentId = id;
        segment.segmentId = id;
        StreamReader& reader = *segment.streamReader;
        bool fileTypeSeen = false;
        bool movieSeen = false;
        bool markerFound = false;
        int32_t result = OK;
        while (result == OK && !reader.atEnd()) {
            FourCCInt type = 0;
            uint64_t size = 0;
            bool tail = false;
            // A failed header read ends the walk with its code; a header flagged as tail ends the
            // loop with result still OK, keeping what was read so far.
            if ((result = peekBoxHeader(id, type, size, &tail)) != OK || tail) {
                break;
            }
            BitStream box;
            if (type == fourCC("ftyp")) {
                if (fileTypeSeen) {
                    result = FILE_READ_ERROR;
                } else if ((result = readBox(id, box)) == OK) {
                    fileTypeSeen = true;
                    keepFileType(id, box);
                }
            } else if (type == fourCC("sidx")) {
                if ((result = readBox(id, box)) == OK) {
                    SegmentIndexBox index(0);
                    index.parseBox(box);
                    // The anchor is the offset just after the 'sidx' box, from which its first
                    // offset counts. This also creates the initSegments entry if there is none
                    // yet, and a later 'sidx' replaces the stored index.
                    keepSegmentIndex(index, uint64_t(reader.tell()), initSegments[id]);
                    // Its earliest time starts the time line of the segments it indexes.
                    if (timeLine.note(index.getEarliestPresentationTime(), index.getTimescale())) {
                        timeLineHasMoved();
                    }
                }
            } else if (type == fourCC("moov")) {
                if (movieSeen) {
                    result = FILE_READ_ERROR;
                } else if ((result = readBox(id, box)) == OK) {
                    movieSeen = true;
                    // readMovieBox may set markerFound, which adds a compatible brand only once
                    // the whole walk has succeeded.
                    readMovieBox(id, id, box, markerFound);
                }
            } else {
                if (type == fourCC("moof")) {
                    logWarning() << "Skipping root level 'moof' box - not allowed in Initialization Segment"
                                 << std::endl;
                } else if (type != fourCC("mdat")) {
                    logWarning() << "Skipping root level box of unknown type '" << fourCCToString(type) << "'"
                                 << std::endl;
                }
                // Every box other than 'ftyp', 'sidx' and 'moov' is skipped; 'moof' and unknown
                // types are logged, 'mdat' is skipped silently.
                result = skipBox(id);
            }
        }
        if (result != OK) {
            invalidateSegment(id);
            endFailedWalk(before, id);
            return result;
        }
        if (markerFound) {
            initSegments[id].fileTypeBox.addCompatibleBrand("vxvs");
        }
        for (const auto& track : segment.tracks) {
            updateEndTime(track.first, id);
        }
        return endWalk(id, true);
    } catch (const Exception& error) {
        logError() << "parseInitializationSegment Exception Error: " << error.what() << std::endl;
    } catch (const std::exception& error) {
        logError() << "parseInitializationSegment std::exception Error:: " << error.what() << std::endl;
    }
    invalidateSegment(id);
    endFailedWalk(before, id);
    return FILE_READ_ERROR;
}

// Walks a media segment that belongs to an initialization segment already parsed. A segmentId
// already present is not read again: it answers OK when initSegmentId is known and INVALID_SEGMENT
// otherwise. An unknown initSegmentId is refused before the stream is touched.
int32_t VMFFileReaderImpl::parseSegment(StreamInterface* stream, uint32_t initSegmentId, uint32_t segmentId)
{
    if (segments.count(segmentId) != 0) {
        return initSegments.count(initSegmentId) != 0 ? OK : INVALID_SEGMENT;
    }
    auto init = initSegments.find(initSegmentId);
    if (init == initSegments.end()) {
        return INVALID_SEGMENT;
    }
    const uint32_t previousState = state;
    state = 1;
    const TimeLine before = timeLine;
    try {
        if (!attachStream(segmentId, stream, true, previousState)) {
            return FILE_READ_ERROR;
        }
        startWalk();
        SegmentInfo& segment = segments.at(segmentId);
        segment.initSegmentId = initSegmentId;
        segment.segmentId = segmentId;
        StreamReader& reader = *segment.streamReader;
        // A track's first decode time, when no "tfdt" gives it: its own "sidx", else the end of
        // the preceding segment's samples of it, counted from the time line's base now.
        Map<uint32_t, uint64_t> startTimes;
        bool segmentTypeKept = false;
        int32_t result = OK;
        while (result == OK && !reader.atEnd()) {
            FourCCInt type = 0;
            uint64_t size = 0;
            bool tail = false;
            if ((result = peekBoxHeader(segmentId, type, size, &tail)) != OK || tail) {
                break;
            }
            BitStream box;
            if (type == fourCC("styp")) {
                if ((result = readBox(segmentId, box)) == OK) {
                    SegmentTypeBox segmentType;
                    segmentType.parseBox(box);
                    // Every 'styp' is read and parsed, but only the first becomes the segment's
                    // type box.
                    if (!segmentTypeKept) {
                        segment.segmentTypeBox = segmentType;
                        segmentTypeKept = true;
                    }
                }
            } else if (type == fourCC("sidx")) {
                if ((result = readBox(segmentId, box)) == OK) {
                    SegmentIndexBox index(0);
                    index.parseBox(box);
                    // A zero time scale is refused by throwing, which ends the walk through the
                    // catch blocks with FILE_READ_ERROR.
                    if (index.getTimescale() == 0) {
                        throw RuntimeError("parseSegment: segment index with time scale 0");
                    }
                    auto track = init->second.trackProperties.find(index.getReferenceId());
                    // Only a 'sidx' whose reference id names a track of the initialization segment
                    // counts, and only the first such 'sidx' for that track. Its earliest time,
                    // brought from the index's time scale to the track's, is the track's start.
                    if (track != init->second.trackProperties.end() && startTimes.count(track->first) == 0) {
                        startTimes[track->first] = rescaleTime(index.getEarliestPresentationTime(),
                            index.getTimescale(), track->second.timeScale);
                    }
                }
            } else if (type == fourCC("moof")) {
                // Taken before readBox moves past the box, so the fragment knows where its 'moof'
                // begins in the stream.
                const int64_t firstByte = reader.tell();
                if ((result = readBox(segmentId, box)) == OK) {
                    MovieFragmentBox fragment(init->second.trackExtends);
                    fragment.setMoofFirstByteOffset(static_cast<uint64_t>(firstByte));
                    fragment.setSampleLimit(budget.entriesLeft());
                    fragment.parseBox(box);
                    // Known before the start times are taken, so that the preceding segment is found.
                    registerFragmentSequence(
                        segmentId, fragment.getMovieFragmentHeaderBox().getSequenceNumber());
                    // A track with no start time from a 'sidx' or an earlier 'moof' of this
                    // segment gets the time line's base in its own time scale, plus the preceding
                    // segment's end time for it, or plus 0 when none precedes. The sum saturates
                    // instead of wrapping, and once set it is not recomputed for later fragments.
                    for (const auto& track : init->second.trackProperties) {
                        if (startTimes.count(track.first) == 0) {
                            const TrackSegmentInfo* preceding
                                = findPrecedingTrackSegment(track.first, segmentId);
                            const uint64_t base = timeLine.base().in(track.second.timeScale);
                            startTimes[track.first]
                                = addSaturating(base, preceding != nullptr ? preceding->endTime : 0);
                        }
                    }
                    addMovieFragment(segmentId, fragment, &startTimes);
                }
            } else {
                if (type != fourCC("mdat")) {
                    logWarning() << "Skipping root level box of unknown type '" << fourCCToString(type) << "'"
                                 << std::endl;
                }
                result = skipBox(segmentId);
            }
        }
        // A failed box drops the segment and restores the time line just as the catch path does,
        // but it returns the box's own code.
        if (result != OK) {
            invalidateSegment(segmentId);
            endFailedWalk(before, segmentId);
            return result;
        }
        for (const auto& track : segment.tracks) {
            updateEndTime(track.first, segmentId);
        }
        // Before the samples are numbered anew: a segment refused for that work leaves the others'
        // ids as they were.
        chargeRetiming();
        // The sample ids of every segment of the initialization segment are renumbered once this
        // one has joined them.
        renumberSamples(initSegmentId);
        return endWalk(segmentId, false);
    } catch (const Exception& error) {
        logError() << "parseSegment Exception Error: " << error.what() << std::endl;
    } catch (const std::exception& error) {
        logError() << "parseSegment std::exception Error:: " << error.what() << std::endl;
    }
    invalidateSegment(segmentId);
    endFailedWalk(before, segmentId);
    return FILE_READ_ERROR;
}

// Turns a 'sidx' into per-reference entries: positions numbered from 1, durations in milliseconds
// capped at UINT32_MAX, and byte ranges laid end to end. Start times stay in the index's own time
// scale, stored beside it, so getSegmentIndex can count them from whatever base the time line has
// then. A zero time scale throws before anything is stored, which leaves any earlier index in
// place.
void VMFFileReaderImpl::keepSegmentIndex(const SegmentIndexBox& box, uint64_t anchor, InitSegmentInfo& init)
{
    const uint32_t timeScale = box.getTimescale();
    if (timeScale == 0) {
        throw RuntimeError("makeSegmentIndex: segment index with time scale 0");
    }
    const Vector<SegmentIndexBox::SegmentReference> references = box.getReferences();
    DynArray<SegmentInformation> index(references.size());
    Vector<uint64_t> times;
    times.reserve(references.size());
    // With anchor 1000, first offset 0 and references of 500 and 700 bytes, the entries start at
    // 1000 and 1500, and a third would start at 2200.
    uint64_t offset = box.getFirstOffset() + anchor;
    uint64_t time = box.getEarliestPresentationTime();
    for (std::size_t k = 0; k < references.size(); ++k) {
        const SegmentIndexBox::SegmentReference& reference = references[k];
        SegmentInformation& info = index[k];
        info.segmentId = static_cast<uint32_t>(k + 1);
        info.duration = static_cast<uint32_t>(
            std::min<uint64_t>(rescaleTime(reference.subsegmentDuration, timeScale, 1000), UINT32_MAX));
        info.startDataOffset = offset;
        info.dataSize = reference.referencedSize;
        info.startsWithSAP = reference.startsWithSAP ? 1 : 0;
        info.sapType = reference.sapType;
        times.push_back(time);
        offset += reference.referencedSize;
        time = addSaturating(time, reference.subsegmentDuration);
    }
    init.segmentIndex = std::move(index);
    init.segmentIndexTimes = std::move(times);
    init.segmentIndexTimeScale = timeScale;
}

// Returns a copy of the stored index with each earliest presentation time filled in now, in
// milliseconds from the time line's base. An unknown initSegmentId gives INVALID_SEGMENT and
// leaves segmentIndex untouched.
int32_t VMFFileReaderImpl::getSegmentIndex(uint32_t initSegmentId, DynArray<SegmentInformation>& segmentIndex)
{
    auto init = initSegments.find(initSegmentId);
    if (init == initSegments.end()) {
        return INVALID_SEGMENT;
    }
    const InitSegmentInfo& info = init->second;
    DynArray<SegmentInformation> index = info.segmentIndex;
    // Counted from the time line's base as it stands.
    const uint32_t timeScale = info.segmentIndexTimeScale;
    const uint64_t from = timeLine.base().in(timeScale);
    for (std::size_t k = 0; k < index.size && k < info.segmentIndexTimes.size(); ++k) {
        const uint64_t time = info.segmentIndexTimes[k];
        // A time before the base counts as 0: with base 500 and time 300, time - min(time, from)
        // is 0 rather than wrapping.
        index[k].earliestPresentationTime = static_cast<uint32_t>(
            std::min<uint64_t>(rescaleTime(time - std::min(time, from), timeScale, 1000), UINT32_MAX));
    }
    segmentIndex = std::move(index);
    return OK;
}

// Ends a walk that failed. The moved-time-line flag is cleared either way. The earlier time line
// is restored, and times are marked for settling again, only when the segment's entry is no longer
// in segments.
void VMFFileReaderImpl::endFailedWalk(const TimeLine& before, uint32_t segmentId)
{
    // What was timed from the failed walk's time line went with its segment; the others were
    // paid for before.
    timeLineMoved = false;
    if (segments.count(segmentId) == 0) {
        timeLine = before;
        timesUnsettled = true;
    }
}

} // namespace VMF
