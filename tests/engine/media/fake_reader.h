// A file reader standing in for the real one: tracks and their time-sorted timestamps given by the
// test; every other query answers "not initialised".
#pragma once

#include "vmf/reader/VMFFileReaderInterface.h"

#include <cstdint>
#include <map>
#include <vector>

namespace mediatest {

// A track of samples with the given segment ids and sample description indexes (sample ids count
// from 0; every 3rd sample is a sync sample).
inline VMF::TrackInformation track(uint32_t trackId, const std::vector<uint32_t>& segments,
    const std::vector<uint32_t>& descriptions = {}, uint32_t maxSampleSize = 64)
{
    // Value-initialising the record leaves every field not set below at zero.
    VMF::TrackInformation info {};
    info.trackId = trackId;
    info.maxSampleSize = maxSampleSize;
    // One sample per entry of segments, so the sample count is segments.size() and the segment of
    // sample i is segments[i].
    info.sampleProperties = VMF::DynArray<VMF::SampleInformation>(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        VMF::SampleInformation& s = info.sampleProperties[i];
        s.sampleId = uint32_t(i);
        s.segmentId = segments[i];
        // A descriptions list shorter than segments, including the empty default, gives the
        // remaining samples description index 1; for example segments {0,0,1} with descriptions
        // {2} gives indexes 2, 1, 1.
        s.sampleDescriptionIndex = i < descriptions.size() ? descriptions[i] : 1;
        // Samples 0, 3, 6 and so on are reference (sync) frames and the rest are not; five samples
        // give sync samples 0 and 3 only.
        s.sampleType = i % 3 == 0 ? VMF::OUTPUT_REFERENCE_FRAME : VMF::OUTPUT_NON_REFERENCE_FRAME;
    }
    return info;
}

// Only getTrackTimestamps gives real data; every other query returns UNINITIALIZED without
// touching its outputs, and close does nothing, so code reaching any of them sees a reader that
// failed to open.
class FakeReader : public VMF::VMFFileReaderInterface {
public:
    // (time in ms, sample id) pairs of a track, already sorted by time.
    std::map<uint32_t, std::vector<VMF::TimestampIDPair>> timestamps;
    // Counts every call to getTrackTimestamps, including calls for tracks with no entry in
    // timestamps, so a test can check how often the timestamps were read.
    int timestampCalls = 0;

    // Copies the stored pairs into out in the order they were given; nothing here sorts them, so
    // the test must store them already sorted by time.
    int32_t getTrackTimestamps(uint32_t trackId, VMF::DynArray<VMF::TimestampIDPair>& out) override
    {
        ++timestampCalls;
        const auto found = timestamps.find(trackId);
        // A track id with no entry fails with INVALID_CONTEXT_ID and leaves out as the caller
        // passed it; the call is still counted.
        if (found == timestamps.end())
            return VMF::INVALID_CONTEXT_ID;
        // out is replaced by a fresh array of the stored size, so an entry with an empty vector
        // succeeds with a zero-size array.
        out = VMF::DynArray<VMF::TimestampIDPair>(found->second.size());
        for (size_t i = 0; i < found->second.size(); ++i)
            out[i] = found->second[i];
        return VMF::OK;
    }

    // Both initialize overloads fail, so this reader can only be used by code that is handed it
    // and asks for timestamps.
    int32_t initialize(const char*) override { return VMF::UNINITIALIZED; }
    int32_t initialize(VMF::StreamInterface*) override { return VMF::UNINITIALIZED; }
    void close() override { }
    int32_t getMajorBrand(VMF::FourCC&, uint32_t) override { return VMF::UNINITIALIZED; }
    int32_t getMinorVersion(uint32_t&, uint32_t) override { return VMF::UNINITIALIZED; }
    int32_t getCompatibleBrands(VMF::DynArray<VMF::FourCC>&, uint32_t) override { return VMF::UNINITIALIZED; }
    int32_t getFileFeatures(uint32_t&, uint32_t) override { return VMF::UNINITIALIZED; }
    // No track information is ever returned; track descriptions come from the track helper above
    // instead.
    int32_t getTrackInformations(VMF::DynArray<VMF::TrackInformation>&) override
    {
        return VMF::UNINITIALIZED;
    }
    int32_t getDisplayWidth(uint32_t, uint32_t&) override { return VMF::UNINITIALIZED; }
    int32_t getDisplayHeight(uint32_t, uint32_t&) override { return VMF::UNINITIALIZED; }
    int32_t getWidth(uint32_t, uint32_t, uint32_t&) override { return VMF::UNINITIALIZED; }
    int32_t getHeight(uint32_t, uint32_t, uint32_t&) override { return VMF::UNINITIALIZED; }
    int32_t getPlaybackDurationInSecs(uint32_t, float&) override { return VMF::UNINITIALIZED; }
    int32_t getTrackSampleListByType(uint32_t, VMF::SampleListType, VMF::DynArray<uint32_t>&) override
    {
        return VMF::UNINITIALIZED;
    }
    int32_t getSampleEntryType(uint32_t, uint32_t, VMF::FourCC&) override { return VMF::UNINITIALIZED; }
    int32_t getTrackSampleData(uint32_t, uint32_t, char*, uint32_t&, bool) override
    {
        return VMF::UNINITIALIZED;
    }
    int32_t getDecoderConfiguration(uint32_t, uint32_t, VMF::DynArray<VMF::DecoderSpecificInfo>&) override
    {
        return VMF::UNINITIALIZED;
    }
    int32_t getTimestampsOfSample(uint32_t, uint32_t, VMF::DynArray<uint32_t>&) override
    {
        return VMF::UNINITIALIZED;
    }
    int32_t getTrackTimestampsInSampleOrder(uint32_t, VMF::DynArray<VMF::TimestampIDPair>&) override
    {
        return VMF::UNINITIALIZED;
    }
    int32_t getSyncSampleId(uint32_t, uint32_t, VMF::SeekDirection, uint32_t&) override
    {
        return VMF::UNINITIALIZED;
    }
    int32_t getDecoderCodeType(uint32_t, uint32_t, VMF::FourCC&) override { return VMF::UNINITIALIZED; }
    int32_t getSampleDuration(uint32_t, uint32_t, uint32_t&) override { return VMF::UNINITIALIZED; }
    int32_t getPropertyVRVideoConfig(uint32_t, uint32_t, VMF::DynArray<uint16_t>&) override
    {
        return VMF::UNINITIALIZED;
    }
    int32_t getPropertySpatialAudio(uint32_t, uint32_t, VMF::SpatialAudioProperty&) override
    {
        return VMF::UNINITIALIZED;
    }
    int32_t getPropertyChnl(uint32_t, uint32_t, VMF::chnlProperty&) override { return VMF::UNINITIALIZED; }
    int32_t parseInitializationSegment(VMF::StreamInterface*, uint32_t) override
    {
        return VMF::UNINITIALIZED;
    }
    int32_t parseSegment(VMF::StreamInterface*, uint32_t, uint32_t) override { return VMF::UNINITIALIZED; }
    int32_t invalidateSegment(uint32_t) override { return VMF::UNINITIALIZED; }
    int32_t getSegmentIndex(uint32_t, VMF::DynArray<VMF::SegmentInformation>&) override
    {
        return VMF::UNINITIALIZED;
    }
};

} // namespace mediatest
