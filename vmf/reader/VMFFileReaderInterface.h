// The reader's public interface: the player engine opens one reader per movie and asks it
// for brands, tracks, samples, timestamps, decoder configurations and VR/spatial-audio
// properties. Every query returns a ReaderErrorCode and writes its answer into an out-argument.
#pragma once

#include "vmf/reader/DynArray.h"
#include "vmf/reader/StreamInterface.h"
#include "vmf/reader/VMFErrorCodes.h"
#include "vmf/reader/VMFRecords.h"

#include <cstdint>

namespace VMF {

// Ids: a track id is (initialization segment id << 16) | the track's own id; a whole file is
// initialization segment 0 and segment 0; sample ids count a track's samples from 0.
// Not thread-safe: one thread at a time. Records handed out stay valid after destroy.
class VMFFileReaderInterface {
public:
    // A new reader placed in library memory; free it with destroy, never delete.
    static VMFFileReaderInterface* create();
    // Runs the destructor and frees the block; null is ignored. Call close first.
    static void destroy(VMFFileReaderInterface* reader);

    virtual ~VMFFileReaderInterface() = default;

    // 0, 1 when the file cannot be opened, 3 when it cannot be read.
    virtual int32_t initialize(const char* fileName) = 0;
    // The stream is not owned and must outlive the reader (sample bytes are read from it later).
    virtual int32_t initialize(StreamInterface* stream) = 0;
    virtual void close() = 0;

    virtual int32_t getMajorBrand(FourCC& majorBrand, uint32_t initSegmentOrSegmentId) = 0;
    virtual int32_t getMinorVersion(uint32_t& minorVersion, uint32_t initSegmentOrSegmentId) = 0;
    virtual int32_t getCompatibleBrands(DynArray<FourCC>& compatibleBrands, uint32_t initSegmentOrSegmentId)
        = 0;
    virtual int32_t getFileFeatures(uint32_t& fileFeatures, uint32_t initSegmentId) = 0;
    virtual int32_t getTrackInformations(DynArray<TrackInformation>& trackInfos) = 0;
    virtual int32_t getDisplayWidth(uint32_t trackId, uint32_t& displayWidth) = 0;
    virtual int32_t getDisplayHeight(uint32_t trackId, uint32_t& displayHeight) = 0;
    virtual int32_t getWidth(uint32_t trackId, uint32_t sampleId, uint32_t& width) = 0;
    virtual int32_t getHeight(uint32_t trackId, uint32_t sampleId, uint32_t& height) = 0;
    virtual int32_t getPlaybackDurationInSecs(uint32_t trackId, float& durationInSecs) = 0;
    virtual int32_t getTrackSampleListByType(
        uint32_t trackId, SampleListType sampleType, DynArray<uint32_t>& sampleIds)
        = 0;
    virtual int32_t getSampleEntryType(uint32_t trackId, uint32_t sampleId, FourCC& sampleEntryType) = 0;
    // bufferSize is in/out: 14 writes back the size needed.
    virtual int32_t getTrackSampleData(
        uint32_t trackId, uint32_t sampleId, char* buffer, uint32_t& bufferSize, bool videoByteStreamHeaders)
        = 0;
    virtual int32_t getDecoderConfiguration(
        uint32_t trackId, uint32_t sampleId, DynArray<DecoderSpecificInfo>& decoderInfos)
        = 0;
    virtual int32_t getTrackTimestamps(uint32_t trackId, DynArray<TimestampIDPair>& timestamps) = 0;
    virtual int32_t getTimestampsOfSample(uint32_t trackId, uint32_t sampleId, DynArray<uint32_t>& timestamps)
        = 0;
    virtual int32_t getTrackTimestampsInSampleOrder(uint32_t trackId, DynArray<TimestampIDPair>& timestamps)
        = 0;
    // Sync samples are found whether or not they are shown (type 2 included): the key frame
    // before a cut is where decoding the cut's first pictures starts.
    virtual int32_t getSyncSampleId(
        uint32_t trackId, uint32_t sampleId, SeekDirection direction, uint32_t& syncSampleId)
        = 0;
    virtual int32_t getDecoderCodeType(uint32_t trackId, uint32_t sampleId, FourCC& decoderCodeType) = 0;
    virtual int32_t getSampleDuration(uint32_t trackId, uint32_t sampleId, uint32_t& sampleDuration) = 0;
    virtual int32_t getPropertyVRVideoConfig(
        uint32_t trackId, uint32_t sampleId, DynArray<uint16_t>& metadataTypes)
        = 0;
    virtual int32_t getPropertySpatialAudio(
        uint32_t trackId, uint32_t sampleId, SpatialAudioProperty& spatialAudioProperty)
        = 0;
    virtual int32_t getPropertyChnl(uint32_t trackId, uint32_t sampleId, chnlProperty& chnl) = 0;
    virtual int32_t parseInitializationSegment(StreamInterface* stream, uint32_t initSegmentId) = 0;
    virtual int32_t parseSegment(StreamInterface* stream, uint32_t initSegmentId, uint32_t segmentId) = 0;
    virtual int32_t invalidateSegment(uint32_t initSegmentOrSegmentId) = 0;
    virtual int32_t getSegmentIndex(uint32_t initSegmentId, DynArray<SegmentInformation>& segmentIndex) = 0;
};

} // namespace VMF
