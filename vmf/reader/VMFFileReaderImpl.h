// The reader behind VMFFileReaderInterface: walks files and segments into its tables once and
// answers every query from them. Private to vmf_reader (tests include it to reach the tables).
#pragma once

#include "vmf/boxes/MovieBox.h"
#include "vmf/boxes/MovieFragmentBox.h"
#include "vmf/boxes/SegmentIndexBox.h"
#include "vmf/reader/FileStream.h"
#include "vmf/reader/ReaderBudget.h"
#include "vmf/reader/ReaderTables.h"
#include "vmf/reader/VMFFileReaderInterface.h"

#include <cstdint>
#include <exception>

namespace VMF {

class VMFFileReaderImpl : public VMFFileReaderInterface {
public:
    using FileReaderException = VMF::FileReaderException;

    // Most samples one track may hold across the segments of its initialization segment.
    static constexpr uint64_t kMaxTrackSamples = 0x400000;
    // Largest root box read into memory from a stream whose size is unknown.
    static constexpr uint64_t kMaxUnsizedRootBox = 256ull << 20;

    VMFFileReaderImpl() = default;
    ~VMFFileReaderImpl() override;
    VMFFileReaderImpl(const VMFFileReaderImpl&) = delete;
    VMFFileReaderImpl& operator=(const VMFFileReaderImpl&) = delete;

    int32_t initialize(const char* fileName) override;
    int32_t initialize(StreamInterface* stream) override;
    void close() override;

    int32_t getMajorBrand(FourCC& majorBrand, uint32_t initSegmentOrSegmentId) override;
    int32_t getMinorVersion(uint32_t& minorVersion, uint32_t initSegmentOrSegmentId) override;
    int32_t getCompatibleBrands(DynArray<FourCC>& compatibleBrands, uint32_t initSegmentOrSegmentId) override;
    int32_t getFileFeatures(uint32_t& fileFeatures, uint32_t initSegmentId) override;
    int32_t getTrackInformations(DynArray<TrackInformation>& trackInfos) override;
    int32_t getDisplayWidth(uint32_t trackId, uint32_t& displayWidth) override;
    int32_t getDisplayHeight(uint32_t trackId, uint32_t& displayHeight) override;
    int32_t getWidth(uint32_t trackId, uint32_t sampleId, uint32_t& width) override;
    int32_t getHeight(uint32_t trackId, uint32_t sampleId, uint32_t& height) override;
    int32_t getPlaybackDurationInSecs(uint32_t trackId, float& durationInSecs) override;
    int32_t getTrackSampleListByType(
        uint32_t trackId, SampleListType sampleType, DynArray<uint32_t>& sampleIds) override;
    int32_t getSampleEntryType(uint32_t trackId, uint32_t sampleId, FourCC& sampleEntryType) override;
    int32_t getTrackSampleData(uint32_t trackId, uint32_t sampleId, char* buffer, uint32_t& bufferSize,
        bool videoByteStreamHeaders) override;
    int32_t getDecoderConfiguration(
        uint32_t trackId, uint32_t sampleId, DynArray<DecoderSpecificInfo>& decoderInfos) override;
    int32_t getTrackTimestamps(uint32_t trackId, DynArray<TimestampIDPair>& timestamps) override;
    int32_t getTimestampsOfSample(
        uint32_t trackId, uint32_t sampleId, DynArray<uint32_t>& timestamps) override;
    int32_t getTrackTimestampsInSampleOrder(uint32_t trackId, DynArray<TimestampIDPair>& timestamps) override;
    int32_t getSyncSampleId(
        uint32_t trackId, uint32_t sampleId, SeekDirection direction, uint32_t& syncSampleId) override;
    int32_t getDecoderCodeType(uint32_t trackId, uint32_t sampleId, FourCC& decoderCodeType) override;
    int32_t getSampleDuration(uint32_t trackId, uint32_t sampleId, uint32_t& sampleDuration) override;
    int32_t getPropertyVRVideoConfig(
        uint32_t trackId, uint32_t sampleId, DynArray<uint16_t>& metadataTypes) override;
    int32_t getPropertySpatialAudio(
        uint32_t trackId, uint32_t sampleId, SpatialAudioProperty& spatialAudioProperty) override;
    int32_t getPropertyChnl(uint32_t trackId, uint32_t sampleId, chnlProperty& chnl) override;
    int32_t parseInitializationSegment(StreamInterface* stream, uint32_t initSegmentId) override;
    int32_t parseSegment(StreamInterface* stream, uint32_t initSegmentId, uint32_t segmentId) override;
    int32_t invalidateSegment(uint32_t initSegmentOrSegmentId) override;
    int32_t getSegmentIndex(uint32_t initSegmentId, DynArray<SegmentInformation>& segmentIndex) override;

    // The tables, for tests.
    const Map<uint32_t, SegmentInfo>& getSegments() const { return segments; }
    const Map<uint32_t, InitSegmentInfo>& getInitSegments() const { return initSegments; }

private:
    // A sample located by findSegmentOfSample.
    struct SampleLocation {
        SegmentInfo* segment = nullptr;
        TrackSegmentInfo* track = nullptr;
        uint32_t index = 0; // in the segment's table
    };
    // The segments of an initialization segment in sequence order (runs of one segment once);
    // valid until the tables change.
    const Vector<SegmentInfo*>& segmentsOf(uint32_t initSegmentId);
    // Marks every cached order stale; called whenever segments, their sequence numbers or
    // their track tables change.
    void tablesChanged() { ++generation; }
    // A walk starts with what the reader holds charged to its budget, and the bytes of every
    // stream the reader reads (the one it walks attached already) as what backs it.
    void startWalk() { budget = ReaderBudget(heldEntries(), streamBytes()); }
    uint64_t heldEntries() const;
    uint64_t streamBytes() const;

    // Walk (ReaderWalk.cpp).
    // Destroys the own file stream and detaches every segment that reads through it.
    void dropOwnFileStream();
    int32_t readStream(uint32_t initSegmentId);
    // The end of a walk that read its stream: times handed out, flags checked and cleared,
    // file features derived anew when asked, state 2.
    int32_t endWalk(uint32_t segmentId, bool deriveFeatures);
    // Ends the read-ahead of the segment's stream reader, when it has one.
    void endReadAhead(uint32_t segmentId);
    // The header of the box at the stream position, which stays there. Given tail, the look of a
    // walk for its next box: after a box, bytes that are no box (too few for a header, a type of
    // other than printable characters, a size of 0 or below 8) set it and end the boxes.
    int32_t peekBoxHeader(uint32_t segmentId, FourCCInt& type, uint64_t& size, bool* tail = nullptr);
    int32_t readBox(uint32_t segmentId, BitStream& bitStream);
    int32_t skipBox(uint32_t segmentId);
    void readMovieBox(uint32_t initSegmentId, uint32_t segmentId, BitStream& bitStream, bool& markerFound);
    void readMovieFragment(uint32_t initSegmentId, uint32_t segmentId, BitStream& bitStream,
        int64_t firstByte, const Map<uint32_t, uint64_t>* startTimes);
    void deriveFileFeatures(InitSegmentInfo& initSegment);
    static void logBrands(const BrandBox& box);
    // Parses a file type box and keeps a copy as the initialization segment's.
    void keepFileType(uint32_t initSegmentId, BitStream& box);
    // Attaches a new stream reader to the segment; false (state put back, entry dropped when this
    // call made it) when the stream is empty or unusable.
    bool attachStream(
        uint32_t segmentId, StreamInterface* stream, bool createdSegment, uint32_t previousState);
    // Keeps the segment index of an initialization segment's own "sidx", anchored at the end of
    // the box.
    static void keepSegmentIndex(const SegmentIndexBox& box, uint64_t anchor, InitSegmentInfo& init);
    // After a walk that failed: what it added to the time line goes when its segment went with it
    // (before: the time line at its start).
    void endFailedWalk(const TimeLine& before, uint32_t segmentId);

    // Tables of a movie box (MovieTables.cpp).
    WriteOnceMap<uint32_t, TrackInfo> buildMovieTables(
        uint32_t initSegmentId, uint32_t segmentId, MovieBox& movie);

    // Tables of movie fragments (FragmentTables.cpp).
    void registerFragmentSequence(uint32_t segmentId, uint32_t sequenceNumber);
    void addMovieFragment(
        uint32_t segmentId, const MovieFragmentBox& box, const Map<uint32_t, uint64_t>* startTimes);
    bool getPrecedingSegment(uint32_t segmentId, uint32_t& preceding);
    TrackSegmentInfo* findPrecedingTrackSegment(uint32_t trackId, uint32_t segmentId);
    uint32_t findFirstSampleId(uint32_t segmentId, uint32_t trackId);
    void updateEndTime(uint32_t trackId, uint32_t segmentId);
    void distributePresentationTimes(uint32_t segmentId);
    // A table whose recorded track runs count from another base than the time line's.
    struct StaleTable {
        TrackSegmentInfo* table;
        const TrackProperties* track;
    };
    Vector<StaleTable> staleTables();
    void timeLineHasMoved()
    {
        timeLineMoved = true;
        timesUnsettled = true;
    }
    // At the end of a walk that moved the time line: charges the walk's budget with timing the
    // stale tables anew (RuntimeError when it cannot pay), before anything else changes.
    void chargeRetiming();
    // Before a query reads times or sample types: times the stale tables anew, once for every
    // move of the time line, however many segments came in between.
    void settleTimes();
    void renumberSamples(uint32_t initSegmentId);

    // Runs a query; an exception (a table the walk left incomplete, memory) becomes result 3,
    // so none reaches the caller.
    template <class Body> static int32_t guarded(Body body) noexcept
    {
        try {
            return body();
        } catch (const Exception&) {
        } catch (const std::exception&) {
        }
        return FILE_READ_ERROR;
    }
    // The file type box of an initialization segment, else the segment type box of a segment.
    int32_t brandBoxOf(uint32_t id, const BrandBox*& box) const;
    // The track header's or the sample entry's width or height.
    int32_t displaySize(uint32_t trackId, uint32_t& size, bool width);
    int32_t sampleSize(uint32_t trackId, uint32_t sampleId, uint32_t& size, bool width);
    // State, findSegmentOfSample and the kind check of the sample queries.
    int32_t locateSample(uint32_t trackId, uint32_t sampleId, SampleLocation& location);
    // Every (time, sample id) pair of a track, in segment-table order, sorted by time (stable);
    // with keepFirst one pair per time.
    DynArray<TimestampIDPair> collectTimestamps(const IdPair& pair, bool keepFirst);
    // locateSample, then the track's properties (9 when missing).
    int32_t locateDescription(
        uint32_t trackId, uint32_t sampleId, SampleLocation& location, TrackProperties*& track);

    // Lookups (TableLookups.cpp).
    int32_t checkInitialized() const { return (state == 1 || state == 2) ? 0 : UNINITIALIZED; }
    int32_t getIdKind(const IdPair& pair, uint32_t& kind) const;
    // The common steps of the track queries: state, split, kind; 0 or the result code.
    int32_t checkTrack(uint32_t trackId, IdPair& pair) const;
    int32_t findSegmentOfSample(const IdPair& pair, uint32_t sampleId, SampleLocation& location);
    void getTrackSampleIds(const IdPair& pair, Vector<uint32_t>& ids);
    TrackProperties* findTrackProperties(const IdPair& pair);

    Map<uint32_t, SegmentInfo> segments;
    Map<uint32_t, InitSegmentInfo> initSegments;
    UniquePtr<FileStream> ownFileStream;
    uint32_t state = 0;
    Map<IdPair, uint32_t> idKinds;
    ReaderBudget budget;
    TimeLine timeLine;
    // Set when the time line moves: until the walk has paid for timing the tables anew, and
    // until they have been.
    bool timeLineMoved = false;
    bool timesUnsettled = false;

    // Caches of the lookups, rebuilt when `generation` has moved on.
    struct SequenceOrder {
        uint64_t generation = UINT64_MAX;
        Vector<SegmentInfo*> segments;
    };
    // A track's tables in sequence order, for finding the one that holds a sample.
    struct TrackOrder {
        uint64_t generation = UINT64_MAX;
        Vector<std::pair<SegmentInfo*, TrackSegmentInfo*>> tables;
        bool ascending = true; // first sample ids ascend, so a binary search finds the table
    };
    const TrackOrder& trackOrderOf(const IdPair& pair);
    uint64_t generation = 0;
    Map<uint32_t, SequenceOrder> sequenceOrders;
    Map<IdPair, TrackOrder> trackOrders;
};

} // namespace VMF
