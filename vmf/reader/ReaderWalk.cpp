// Reader lifecycle and the root walk of a whole file.
#include "vmf/reader/VMFFileReaderImpl.h"

#include "vmf/boxes/LogStream.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>

namespace VMF {

namespace {

// Bound used by peekBoxHeader so that a box's start plus its size can never overflow a signed
// 64-bit offset.
constexpr int64_t kMaxInt64 = std::numeric_limits<int64_t>::max();

} // namespace

// The reader lives in memory from customAllocate and is built there with placement new. An
// Exception thrown while allocating or constructing yields nullptr instead of propagating.
VMFFileReaderInterface* VMFFileReaderInterface::create()
{
    try {
        void* block = customAllocate(sizeof(VMFFileReaderImpl));
        return new (block) VMFFileReaderImpl();
    } catch (const Exception&) {
        return nullptr;
    }
}

// Pairs with create: because the memory came from customAllocate, the object is destroyed
// explicitly and the block goes back through customFree rather than delete. A null reader is
// ignored.
void VMFFileReaderInterface::destroy(VMFFileReaderInterface* reader)
{
    if (reader != nullptr) {
        reader->~VMFFileReaderInterface();
        customFree(reader);
    }
}

VMFFileReaderImpl::~VMFFileReaderImpl() = default;

// Counts entries the way ReaderBudget does. Each track contributes the larger of its sample count
// and its time count, plus its run records. With this, a new walk's budget subtracts what earlier
// walks already hold.
uint64_t VMFFileReaderImpl::heldEntries() const
{
    uint64_t held = 0;
    for (const auto& segment : segments) {
        for (const auto& track : segment.second.tracks) {
            held += std::max<uint64_t>(track.second.size(), track.second.timeTotal())
                + track.second.runRecords().size();
        }
    }
    return held;
}

// A segment whose stream size is unknown or not positive backs no entries. The sum saturates
// instead of wrapping.
uint64_t VMFFileReaderImpl::streamBytes() const
{
    uint64_t bytes = 0;
    for (const auto& segment : segments) {
        const uint64_t size = segment.second.streamSize > 0 ? uint64_t(segment.second.streamSize) : 0;
        bytes = addSaturating(bytes, size);
    }
    return bytes;
}

// The new stream is opened before the old one is dropped, so a file that cannot be opened leaves
// the reader's current stream and segments alone. A walk that fails drops the stream it just
// opened.
int32_t VMFFileReaderImpl::initialize(const char* fileName)
{
    try {
        UniquePtr<FileStream> stream = makeUnique<FileStream>(fileName);
        dropOwnFileStream();
        ownFileStream = std::move(stream);
    } catch (const Exception&) {
        return FILE_READ_ERROR;
    }
    const int32_t result = initialize(ownFileStream.get());
    if (result != OK) {
        dropOwnFileStream();
    }
    return result;
}

// Segment readers that point into this stream are reset first, so none is left holding a dangling
// stream pointer after the reset below.
void VMFFileReaderImpl::dropOwnFileStream()
{
    if (!ownFileStream) {
        return;
    }
    // No segment may keep reading through a stream that is gone.
    for (auto& entry : segments) {
        if (entry.second.streamReader && entry.second.streamReader->stream() == ownFileStream.get()) {
            entry.second.streamReader.reset();
        }
    }
    ownFileStream.reset();
}

// A copy of the time line is taken so that a failed walk can put it back through endFailedWalk.
int32_t VMFFileReaderImpl::initialize(StreamInterface* stream)
{
    TimeLine before = timeLine;
    try {
        UniquePtr<StreamReader> reader = makeUnique<StreamReader>(stream);
        if (!reader->good()) {
            return FILE_OPEN_ERROR;
        }
        // Segment id 0 stands for a whole file. Indexing creates it or reuses it, replacing any
        // earlier stream reader it had.
        SegmentInfo& segment = segments[0];
        segment.streamReader = std::move(reader);
        segment.streamSize = segment.streamReader->size();
        startWalk();
        // Another file read into a reader that holds nothing else has a time line of its own.
        if (std::all_of(
                initSegments.begin(), initSegments.end(), [](const auto& init) { return init.first == 0; })) {
            timeLine = TimeLine();
            timeLineHasMoved();
            before = timeLine;
        }
        // Read-ahead is ended on every path, success or failure, before the result is handed back.
        const int32_t result = readStream(0);
        endReadAhead(0);
        if (result != OK) {
            endFailedWalk(before, 0);
        }
        return result;
    } catch (const Exception& error) {
        logError() << "Error: " << error.what() << std::endl;
    } catch (const std::exception& error) {
        logError() << "Error: " << error.what() << std::endl;
    }
    endReadAhead(0);
    endFailedWalk(before, 0);
    return FILE_READ_ERROR;
}

// Does nothing when the segment is unknown or has no stream reader.
void VMFFileReaderImpl::endReadAhead(uint32_t segmentId)
{
    auto segment = segments.find(segmentId);
    if (segment != segments.end() && segment->second.streamReader) {
        segment->second.streamReader->endReadAhead();
    }
}

// Dropping segment 0 removes the whole file read by initialize, along with its initialization
// segment when no other segment depends on it. The result code is not used.
void VMFFileReaderImpl::close()
{
    state = 0;
    invalidateSegment(0);
}

// Of all the compatible brands, only kvr1 is reported.
void VMFFileReaderImpl::logBrands(const BrandBox& box)
{
    logInfo() << "Compatible brands found:" << std::endl;
    if (box.checkCompatibleBrand("kvr1")) {
        logInfo() << " [kvr1] " << std::endl;
    }
}

// The parsed box replaces any file type box kept before for this initialization segment.
void VMFFileReaderImpl::keepFileType(uint32_t initSegmentId, BitStream& box)
{
    FileTypeBox fileType;
    fileType.parseBox(box);
    logBrands(fileType);
    initSegments[initSegmentId].fileTypeBox = fileType;
}

// The walk is one loop over root boxes. The result is checked at the top of each pass, so any box
// that fails, including a failing header peek via continue, invalidates segment id and returns. A
// header that marks trailing bytes ends the loop instead.
int32_t VMFFileReaderImpl::readStream(uint32_t id)
{
    tablesChanged();
    state = 1;
    SegmentInfo& segment = segments[id];
    segment.initSegmentId = id;
    StreamReader& reader = *segment.streamReader;
    bool fileTypeSeen = false;
    bool metaSeen = false;
    bool movieSeen = false;
    bool markerFound = false;
    int32_t result = OK;
    for (;;) {
        if (result != OK) {
            invalidateSegment(id);
            return result;
        }
        if (reader.atEnd()) {
            break;
        }
        FourCCInt type = 0;
        uint64_t size = 0;
        bool tail = false;
        // Passing tail lets bytes after the last box end the walk instead of failing it.
        result = peekBoxHeader(id, type, size, &tail);
        if (result != OK) {
            continue;
        }
        if (tail) {
            break;
        }
        BitStream box;
        switch (type) {
        case fourCC("ftyp"): {
            if (fileTypeSeen) {
                return FILE_READ_ERROR;
            }
            fileTypeSeen = true;
            if ((result = readBox(id, box)) == OK) {
                keepFileType(id, box);
            }
            break;
        }
        case fourCC("styp"):
            if ((result = readBox(id, box)) == OK) {
                SegmentTypeBox segmentType;
                segmentType.parseBox(box);
                logBrands(segmentType);
            }
            break;
        // The segment index is parsed, but nothing from it is kept by this walk.
        case fourCC("sidx"):
            if ((result = readBox(id, box)) == OK) {
                SegmentIndexBox index(0);
                index.parseBox(box);
            }
            break;
        // The metadata box is read, so its bytes are consumed and checked, but it is not parsed
        // here.
        case fourCC("meta"):
            if (metaSeen) {
                return FILE_READ_ERROR;
            }
            metaSeen = true;
            result = readBox(id, box);
            break;
        case fourCC("moov"):
            if (movieSeen) {
                return FILE_READ_ERROR;
            }
            movieSeen = true;
            if ((result = readBox(id, box)) == OK) {
                readMovieBox(id, id, box, markerFound);
                // Registers the movie box with fragment sequence number 0 for this initialization
                // segment.
                registerFragmentSequence(id, 0);
            }
            break;
        case fourCC("moof"): {
            // The offset is taken before readBox moves the reader past the box. It is the
            // fragment's first byte, which its data offsets are measured from.
            const int64_t firstByte = reader.tell();
            if ((result = readBox(id, box)) == OK) {
                readMovieFragment(id, id, box, firstByte, nullptr);
            }
            break;
        }
        case fourCC("mdat"):
            // Media data is only skipped. Its samples are reached later through the offsets
            // recorded in the tables.
            result = skipBox(id);
            break;
        default:
            logWarning() << "Skipping root level box of unknown type '" << fourCCToString(type) << "'"
                         << std::endl;
            result = skipBox(id);
            break;
        }
    }
    // The brand is added only after the whole walk, once the user data marker has been seen in the
    // movie box.
    if (markerFound) {
        initSegments[id].fileTypeBox.addCompatibleBrand("vxvs");
    }
    return endWalk(id, true);
}

// Read-ahead ends and the times are distributed before the stream state is checked. Only an error
// other than reaching the end fails the walk. State 2 marks a finished walk.
int32_t VMFFileReaderImpl::endWalk(uint32_t segmentId, bool deriveFeatures)
{
    StreamReader& reader = *segments.at(segmentId).streamReader;
    reader.endReadAhead();
    chargeRetiming();
    distributePresentationTimes(segmentId);
    if (!reader.good() && !reader.eof()) {
        return FILE_READ_ERROR;
    }
    reader.clearFlags();
    if (deriveFeatures) {
        deriveFileFeatures(initSegments[segmentId]);
    }
    state = 2;
    return OK;
}

// Fragment duration and track defaults are reset first, so a movie box without an extends box
// leaves none from earlier.
void VMFFileReaderImpl::readMovieBox(
    uint32_t initSegmentId, uint32_t segmentId, BitStream& bitStream, bool& markerFound)
{
    MovieBox movie;
    movie.parseBox(bitStream);
    InitSegmentInfo& init = initSegments[initSegmentId];
    init.fragmentDuration = 0;
    init.trackExtends.clear();
    if (movie.isMovieExtendsBoxPresent()) {
        const MovieExtendsBox& extends = movie.getMovieExtendsBox();
        if (extends.isMovieExtendsHeaderBoxPresent()) {
            init.fragmentDuration = extends.getMovieExtendsHeaderBox().getFragmentDuration();
        }
        // Defaults are kept in the order of the track extends boxes. MovieFragmentBox receives
        // this list as is.
        for (const TrackExtendsBox* trex : extends.getTrackExtendsBoxes()) {
            init.trackExtends.push_back(trex->getFragmentSampleDefaults());
        }
    }
    segments[segmentId].initSegmentId = initSegmentId;
    WriteOnceMap<uint32_t, TrackInfo> infos = buildMovieTables(initSegmentId, segmentId, movie);
    initSegments[initSegmentId].trackInfos = std::move(infos);
    // Fragments continue the movie box's samples, which count from 0.
    for (const auto& track : segments[segmentId].tracks) {
        if (!track.second.empty() && timeLine.note(0, 1)) {
            timeLineHasMoved();
        }
    }
    markerFound = movie.hasUserDataMarker();
}

// The sample limit handed to the fragment is whatever the walk's budget still has left at this
// point.
void VMFFileReaderImpl::readMovieFragment(uint32_t initSegmentId, uint32_t segmentId, BitStream& bitStream,
    int64_t firstByte, const Map<uint32_t, uint64_t>* startTimes)
{
    InitSegmentInfo& init = initSegments.at(initSegmentId);
    MovieFragmentBox fragment(init.trackExtends);
    fragment.setMoofFirstByteOffset(static_cast<uint64_t>(firstByte));
    fragment.setSampleLimit(budget.entriesLeft());
    fragment.parseBox(bitStream);
    addMovieFragment(segmentId, fragment, startTimes);
}

// Reads and checks one box header, then seeks back to the box's start, so that readBox and skipBox
// both begin from the header. Trailing bytes may end the boxes only when tail is given and the box
// is not the stream's first.
int32_t VMFFileReaderImpl::peekBoxHeader(uint32_t segmentId, FourCCInt& type, uint64_t& size, bool* tail)
{
    SegmentInfo& segment = segments.at(segmentId);
    StreamReader& reader = *segment.streamReader;
    const int64_t start = reader.tell();
    // Some download tools and recorders leave a few bytes after a file's last box. Bytes with a
    // box before them that cannot be a box header end the boxes, as the end of the data would.
    // A header that fits in the data is a box whatever its type: a damaged one is skipped by its
    // size, so that the boxes after it are kept.
    const bool mayEnd = tail != nullptr && start > 0;
    // -1 marks a stream whose size is unknown. With a size of 1000 and a box starting at 996, left
    // is 4 and the header check below ends the boxes.
    const int64_t left = segment.streamSize > 0 ? segment.streamSize - start : -1;
    auto endOfBoxes = [&](const char* why) {
        *tail = true;
        logWarning() << "Leaving alone the bytes from " << start << " on, after the last box: " << why
                     << std::endl;
        reader.clearFlags();
        if (reader.tell() != start) {
            reader.seek(start);
        }
        return reader.good() ? OK : FILE_READ_ERROR;
    };
    if (tail != nullptr) {
        *tail = false;
    }
    if (mayEnd && left >= 0 && left < 8) {
        return endOfBoxes("too few for a box header");
    }
    // Reads a big-endian size one byte at a time, stopping as soon as the stream fails.
    auto readSize = [&reader](int bytes, uint64_t& value) {
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = (value << 8) | reader.readByte();
            if (!reader.good()) {
                return false;
            }
        }
        return true;
    };
    if (!readSize(4, size)) {
        return FILE_READ_ERROR;
    }
    char text[4] = {};
    reader.read(text, 4);
    if (!reader.good()) {
        // A stream that does not tell its size shows its end only here.
        return mayEnd && left < 0 && reader.eof() ? endOfBoxes("too few for a box header") : FILE_READ_ERROR;
    }
    // The four type bytes are joined big-endian into one integer, first character highest.
    type = (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16)
        | (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
    // Box types are four printable characters: bytes of another type are no box unless their
    // size fits in the data, which a stream of unknown size cannot show.
    const bool printable
        = std::all_of(std::begin(text), std::end(text), [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (mayEnd) {
        if (!printable && left < 0) {
            return endOfBoxes("no box type");
        }
        // A box of size 0 would run to the end of the data: it is the last one whatever it
        // holds, and is not read.
        if (size == 0) {
            return endOfBoxes("a box of size 0");
        }
    }
    // A 64-bit size cut short by the end of the data is part of a header that claims more than
    // the data holds.
    if (size == 1 && (!readSize(8, size) || reader.eof())) {
        return mayEnd && !printable ? endOfBoxes("no box type") : FILE_READ_ERROR;
    }
    if (mayEnd && size < 8) {
        return endOfBoxes("a box size below 8");
    }
    if (mayEnd && !printable && size > uint64_t(left)) {
        return endOfBoxes("no box type");
    }
    // A first box of size 0 (to the end of the file) is refused, and so is any end that would not
    // fit.
    if (size < 8 || size > uint64_t(kMaxInt64) || start < 0 || int64_t(size) > kMaxInt64 - start) {
        return FILE_READ_ERROR;
    }
    // With a known stream size, the whole box must lie inside the stream.
    if (segment.streamSize > 0
        && (start > segment.streamSize || int64_t(size) > segment.streamSize - start)) {
        return FILE_READ_ERROR;
    }
    if (reader.tell() != start) {
        reader.seek(start);
    }
    return reader.good() ? OK : FILE_READ_ERROR;
}

// The whole box, header included, is loaded into memory. On a stream of unknown size, the root box
// size is capped by kMaxUnsizedRootBox, since no bound can be taken from the data.
int32_t VMFFileReaderImpl::readBox(uint32_t segmentId, BitStream& bitStream)
{
    FourCCInt type = 0;
    uint64_t size = 0;
    const int32_t result = peekBoxHeader(segmentId, type, size);
    if (result != OK) {
        return result;
    }
    SegmentInfo& segment = segments.at(segmentId);
    if (segment.streamSize <= 0 && size > kMaxUnsizedRootBox) {
        return FILE_READ_ERROR;
    }
    Vector<uint8_t> bytes;
    try {
        // An allocation failure for a huge claimed size becomes a read error rather than an
        // exception.
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const AllocationError&) {
        return FILE_READ_ERROR;
    }
    segment.streamReader->read(reinterpret_cast<char*>(bytes.data()), static_cast<int64_t>(size));
    if (!segment.streamReader->good()) {
        return FILE_READ_ERROR;
    }
    bitStream = BitStream(std::move(bytes));
    return OK;
}

// start + size cannot overflow, because peekBoxHeader has already checked size against kMaxInt64 -
// start.
int32_t VMFFileReaderImpl::skipBox(uint32_t segmentId)
{
    StreamReader& reader = *segments.at(segmentId).streamReader;
    const int64_t start = reader.tell();
    FourCCInt type = 0;
    uint64_t size = 0;
    const int32_t result = peekBoxHeader(segmentId, type, size);
    if (result != OK) {
        return result;
    }
    const int64_t end = start + int64_t(size);
    if (reader.tell() != end) {
        reader.seek(end);
    }
    return reader.good() ? OK : FILE_READ_ERROR;
}

// An initialization segment is refused while another segment still belongs to it, and nothing is
// removed in that case.
int32_t VMFFileReaderImpl::invalidateSegment(uint32_t id)
{
    tablesChanged();
    auto segment = segments.find(id);
    auto init = initSegments.find(id);
    const bool hadSegment = segment != segments.end();
    const bool hadInit = init != initSegments.end();
    if (hadInit) {
        for (const auto& entry : segments) {
            if (entry.first != id && entry.second.initSegmentId == id) {
                return INVALID_SEGMENT;
            }
        }
    }
    if (hadSegment) {
        auto owner = initSegments.find(segment->second.initSegmentId);
        if (owner != initSegments.end()) {
            // Only the numbers this segment brought; another segment's entry stays. When the
            // initialization segment goes too (a whole file), its map goes with it.
            Map<uint32_t, uint32_t>& bySequence = owner->second.segmentsBySequence;
            // When the segment is its own initialization segment, the whole sequence map is erased
            // along with it below, so per-number removal is skipped.
            if (!hadInit || owner != init) {
                for (uint32_t number : segment->second.sequenceNumbers) {
                    auto entry = bySequence.find(number);
                    if (entry != bySequence.end() && entry->second == id) {
                        bySequence.erase(entry);
                    }
                }
            }
            for (const auto& track : segment->second.tracks) {
                auto properties = owner->second.trackProperties.find(track.first);
                if (properties != owner->second.trackProperties.end()) {
                    // Sample totals are reduced by the segment's samples, clamped at 0 so they
                    // cannot wrap.
                    uint64_t& total = properties->second.sampleTotal;
                    total -= std::min<uint64_t>(total, track.second.size());
                }
            }
            segments.erase(segment);
        } else if (segment->second.streamReader) {
            // The segment stays, and reads its samples straight from its stream.
            segment->second.streamReader->endReadAhead();
        }
    }
    if (hadInit) {
        for (const auto& track : init->second.trackProperties) {
            idKinds.erase(IdPair(id, track.first));
        }
        initSegments.erase(init);
    }
    // INVALID_SEGMENT is returned only when the id named neither a segment nor an initialization
    // segment.
    return (hadSegment || hadInit) ? OK : INVALID_SEGMENT;
}

// The given segment's features are rebuilt from the tracks of every initialization segment the
// reader holds, not only its own. Clearing first drops features that no track has any more.
void VMFFileReaderImpl::deriveFileFeatures(InitSegmentInfo& initSegment)
{
    initSegment.fileFeatures.clear();
    for (auto& entry : initSegments) {
        for (auto& track : entry.second.trackInfos) {
            const TrackInfo& info = track.second;
            if (info.features.count(HasAlternatives) != 0) {
                initSegment.fileFeatures.insert(HasAlternateTracks);
            }
            if (info.vrFeatures.count(IsOrientationMetadataTrack) != 0) {
                initSegment.fileFeatures.insert(HasOrientationTracks);
            }
            if (info.vrFeatures.count(HasVRVideoMetadata) != 0) {
                initSegment.fileFeatures.insert(HasVRVideoTracks);
            }
            if (info.vrFeatures.count(HasAudioObjectMetadata) != 0
                || info.vrFeatures.count(HasSpatialAudioMetadata) != 0) {
                initSegment.fileFeatures.insert(HasSpatialAudioTracks);
            }
        }
    }
}

} // namespace VMF
