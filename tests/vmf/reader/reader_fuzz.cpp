// libFuzzer target over the whole reader: the input is a file for initialize, or, after a
// leading 'S', an initialization segment and media segments separated by "#SEG". Every query
// is then asked of every track and of its samples (the first 4096 and the last of each track).
#include "reader_support.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Matched as exactly four bytes by memcmp; the array's terminating zero is never compared.
constexpr char kSeparator[] = "#SEG";
constexpr uint32_t kSampleQueries = 4096;

// Always returns at least one piece, and separators are dropped: "ab#SEGcd" gives {"ab","cd"}. A
// leading separator gives an empty first piece, and back-to-back separators give empty pieces
// between them.
std::vector<std::vector<uint8_t>> splitSegments(const uint8_t* data, size_t size)
{
    std::vector<std::vector<uint8_t>> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        // The i + 4 <= size test keeps memcmp from reading past the input when fewer than four
        // bytes remain.
        if (i + 4 <= size && std::memcmp(data + i, kSeparator, 4) == 0) {
            pieces.emplace_back();
            // Together with the loop's ++i, this skips all four separator bytes.
            i += 3;
            continue;
        }
        pieces.back().push_back(data[i]);
    }
    return pieces;
}

// Every result is ignored; each query is only driven over the reader's state for this track and
// sample.
void askSample(
    VMF::VMFFileReaderInterface& reader, uint32_t track, uint32_t sample, std::vector<char>& buffer)
{
    uint32_t value = 0;
    float seconds = 0;
    VMF::FourCC code;
    reader.getWidth(track, sample, value);
    reader.getHeight(track, sample, value);
    reader.getSampleEntryType(track, sample, code);
    reader.getDecoderCodeType(track, sample, code);
    reader.getSampleDuration(track, sample, value);
    reader.getSyncSampleId(track, sample, VMF::PREVIOUS, value);
    reader.getSyncSampleId(track, sample, VMF::NEXT, value);
    reader.getPlaybackDurationInSecs(track, seconds);
    VMF::DynArray<uint32_t> times;
    reader.getTimestampsOfSample(track, sample, times);
    VMF::DynArray<VMF::DecoderSpecificInfo> configuration;
    reader.getDecoderConfiguration(track, sample, configuration);
    VMF::DynArray<uint16_t> vrVideo;
    reader.getPropertyVRVideoConfig(track, sample, vrVideo);
    VMF::SpatialAudioProperty spatial;
    reader.getPropertySpatialAudio(track, sample, spatial);
    VMF::chnlProperty layout;
    reader.getPropertyChnl(track, sample, layout);
    uint32_t size = 0;
    // The first call passes no buffer to learn the size. Only a BUFFER_SIZE_TOO_SMALL answer of at
    // most 1 MiB leads to a real read, into a buffer reused across samples.
    if (reader.getTrackSampleData(track, sample, nullptr, size, true) == VMF::BUFFER_SIZE_TOO_SMALL
        && size <= (1u << 20)) {
        buffer.resize(size);
        reader.getTrackSampleData(track, sample, buffer.data(), size, true);
    }
}

void askEverything(VMF::VMFFileReaderInterface& reader, const std::vector<uint32_t>& segmentIds)
{
    // File-level queries are asked once for each segment id passed in.
    for (uint32_t id : segmentIds) {
        VMF::FourCC brand;
        uint32_t value = 0;
        VMF::DynArray<VMF::FourCC> brands;
        reader.getMajorBrand(brand, id);
        reader.getMinorVersion(value, id);
        reader.getCompatibleBrands(brands, id);
        reader.getFileFeatures(value, id);
        VMF::DynArray<VMF::SegmentInformation> index;
        reader.getSegmentIndex(id, index);
    }
    // The sample ids asked about; the records of every sample go before the other queries, so
    // that a file at the reader's sample budget stays within the fuzzer's memory limit.
    struct Asked {
        uint32_t trackId;
        uint64_t count;
        std::vector<uint32_t> sampleIds;
    };
    std::vector<Asked> asked;
    {
        VMF::DynArray<VMF::TrackInformation> tracks;
        // Any nonzero result ends the call before any track or sample query.
        if (reader.getTrackInformations(tracks) != 0) {
            return;
        }
        for (const VMF::TrackInformation& track : tracks) {
            Asked entry { track.trackId, track.sampleProperties.size, {} };
            for (uint64_t i = 0; i < entry.count; ++i) {
                // Past the first 4096 positions the loop jumps straight to the last one. With a
                // count of 10000, positions 0..4095 and then 9999 are taken, so 4097 ids are
                // asked. A count of 4096 or fewer keeps every position.
                if (i >= kSampleQueries && i + 1 < entry.count) {
                    i = entry.count - 1;
                }
                // Positions index sampleProperties; the stored value is that entry's sampleId.
                entry.sampleIds.push_back(track.sampleProperties[i].sampleId);
            }
            asked.push_back(std::move(entry));
        }
    }
    std::vector<char> buffer;
    for (const Asked& track : asked) {
        uint32_t value = 0;
        reader.getDisplayWidth(track.trackId, value);
        reader.getDisplayHeight(track.trackId, value);
        VMF::DynArray<VMF::TimestampIDPair> timestamps;
        reader.getTrackTimestamps(track.trackId, timestamps);
        reader.getTrackTimestampsInSampleOrder(track.trackId, timestamps);
        // Each of the values 0 through 5 is cast to SampleListType and asked.
        for (uint32_t type = 0; type <= 5; ++type) {
            VMF::DynArray<uint32_t> ids;
            reader.getTrackSampleListByType(track.trackId, VMF::SampleListType(type), ids);
        }
        for (uint32_t sampleId : track.sampleIds) {
            askSample(reader, track.trackId, sampleId, buffer);
        }
        // The track's sample count is also asked as a sample id.
        askSample(reader, track.trackId, uint32_t(track.count), buffer);
    }
    // A fixed track id of 0xFFFF with sample 0 is asked once per call.
    askSample(reader, 0xFFFF, 0, buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReaderPtr reader = makeReader();
    // A leading 'S' selects segment mode; the rest of the input is split into segments.
    if (size > 0 && data[0] == 'S') {
        std::vector<std::vector<uint8_t>> pieces = splitSegments(data + 1, size - 1);
        // The reader is given raw stream pointers, so every stream is kept here until the function
        // returns.
        std::vector<std::unique_ptr<MemoryStream>> streams;
        // The initialization segment takes id 1. Media segment i takes id 100 + i (101, 102, ...),
        // and each is parsed against initialization segment 1.
        std::vector<uint32_t> ids = { 1 };
        streams.push_back(std::make_unique<MemoryStream>(pieces[0]));
        reader->parseInitializationSegment(streams.back().get(), 1);
        for (size_t i = 1; i < pieces.size(); ++i) {
            streams.push_back(std::make_unique<MemoryStream>(pieces[i]));
            ids.push_back(uint32_t(100 + i));
            reader->parseSegment(streams.back().get(), 1, ids.back());
        }
        askEverything(*reader, ids);
        // Dropping segments again, the initialization segment last.
        for (size_t i = ids.size(); i-- > 0;) {
            reader->invalidateSegment(ids[i]);
        }
        // The same queries are asked again of a reader whose segments have all been invalidated.
        askEverything(*reader, ids);
        return 0;
    }
    MemoryStream stream(std::vector<uint8_t>(data, data + size));
    reader->initialize(&stream);
    // The whole file is asked about under segment id 0.
    askEverything(*reader, { 0 });
    return 0;
}
