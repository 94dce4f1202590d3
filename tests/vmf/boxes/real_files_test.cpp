// Fragmented files and DASH segments made by ffmpeg, parsed box by box and compared with
// ffprobe's per-packet output: per track fragment the sample counts, sizes, sync flags, data
// offsets and decode/presentation times must agree.
#include "box_bytes.h"
#include "ffprobe.h"

#include "vmf/boxes/EditListBox.h"
#include "vmf/boxes/MovieExtendsBox.h"
#include "vmf/boxes/MovieFragmentBox.h"
#include "vmf/boxes/SegmentIndexBox.h"
#include "vmf/reader/base/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One sample, whether ffprobe reported it or it was derived from the boxes; times are in the
// track's time scale.
struct Packet {
    int64_t pts = 0;
    int64_t dts = 0;
    uint64_t size = 0;
    uint64_t pos = 0;
    bool key = false;
};

// Builds up one track's samples across fragments.
struct TrackSamples {
    int64_t editShift = 0; // media time where the presentation starts
    // Running decode time: tfdt resets it, and every sample's duration advances it.
    int64_t nextDecodeTime = 0;
    std::vector<Packet> samples;
};

// Per track id, ffprobe's packets in decoding order.
std::map<uint32_t, std::vector<Packet>> probePackets(const std::string& path)
{
    std::map<int, uint32_t> trackOfStream;
    std::stringstream streams(runProgram(
        {"ffprobe", "-v", "error", "-show_entries", "stream=index,id", "-of", "csv=p=0", path}));
    for (std::string line; std::getline(streams, line);) {
        std::vector<std::string> f = splitCsv(line);
        if (f.size() >= 2) {
            trackOfStream[std::stoi(f[0])] = uint32_t(std::stoul(f[1], nullptr, 16));
        }
    }
    std::map<uint32_t, std::vector<Packet>> packets;
    std::stringstream lines(runProgram({"ffprobe", "-v", "error", "-show_entries",
        "packet=stream_index,pts,dts,size,pos,flags", "-of", "csv=p=0", path}));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f = splitCsv(line);
        if (f.size() < 6) {
            continue;
        }
        Packet p;
        p.pts = std::stoll(f[1]);
        p.dts = std::stoll(f[2]);
        p.size = std::stoull(f[3]);
        p.pos = std::stoull(f[4]);
        p.key = f[5].find('K') != std::string::npos;
        // at() throws std::out_of_range for a packet whose stream had no id row.
        packets[trackOfStream.at(std::stoi(f[0]))].push_back(p);
    }
    return packets;
}

// The box-level view of a file: track defaults and edit shifts from the movie box, every
// movie fragment's samples with the data offset rules of ISO/IEC 14496-12.
class FragmentedFile {
public:
    explicit FragmentedFile(const std::vector<uint8_t>& bytes) : mFile(bytes.data(), bytes.size()) {}

    // The moov box must come before the fragments, because they use its trex defaults and edit
    // shifts; only the first sidx box is read.
    void walk()
    {
        bool firstSegmentIndex = true;
        while (mFile.getRemainingBytes() > 0) {
            // Taken before the box is read, so a moof's recorded start is its first byte, the base
            // that default-base-is-moof refers to.
            const uint64_t start = mFile.getPosition();
            uint32_t type = 0;
            BitStream box = mFile.readSubBoxBitStream(type);
            if (type == fourCC("moov")) {
                parseMovie(box);
            } else if (type == fourCC("moof")) {
                parseFragment(box, start);
            } else if (type == fourCC("sidx") && firstSegmentIndex) {
                firstSegmentIndex = false;
                SegmentIndexBox index;
                index.parseBox(box);
                // The position just after the sidx box is the anchor that its first_offset counts
                // from.
                indexAnchor = mFile.getPosition();
                references = index.getReferences();
                indexFirstOffset = index.getFirstOffset();
            }
            if (type == fourCC("moof")) {
                fragmentStarts.push_back(start);
            } else if (type == fourCC("mdat")) {
                // Overwritten at every mdat, so after the walk it holds the end of the last one.
                lastMediaDataEnd = mFile.getPosition();
            }
        }
        fileSize = mFile.getSize();
    }

    // Filled by both parseTrack and parseFragment; a track id seen only in a fragment still gets
    // an entry, with shift 0.
    std::map<uint32_t, TrackSamples> tracks;
    std::vector<uint64_t> fragmentStarts;
    VMF::Vector<SegmentIndexBox::SegmentReference> references;
    uint64_t indexAnchor = 0;
    uint64_t indexFirstOffset = 0;
    uint64_t fileSize = 0;
    uint64_t lastMediaDataEnd = 0;
    // Counts moof boxes, each parsed once.
    size_t fragmentCount = 0;

private:
    void parseMovie(BitStream& movie)
    {
        // Skips moov's own 8-byte header so that the loop reads its child boxes.
        movie.skipBytes(8);
        while (movie.getRemainingBytes() > 0) {
            uint32_t type = 0;
            BitStream child = movie.readSubBoxBitStream(type);
            if (type == fourCC("mvex")) {
                MovieExtendsBox extends;
                extends.parseBox(child);
                // The defaults are kept in the order of the trex boxes and passed to every
                // MovieFragmentBox.
                for (const TrackExtendsBox* trex : extends.getTrackExtendsBoxes()) {
                    mDefaults.push_back(trex->getFragmentSampleDefaults());
                }
            } else if (type == fourCC("trak")) {
                parseTrack(child);
            }
        }
    }

    void parseTrack(BitStream& track)
    {
        track.skipBytes(8);
        uint32_t trackId = 0;
        int64_t shift = 0;
        while (track.getRemainingBytes() > 0) {
            uint32_t type = 0;
            BitStream child = track.readSubBoxBitStream(type);
            if (type == fourCC("tkhd")) {
                child.skipBytes(8);
                const uint8_t version = child.read8Bits();
                // Skips the 3 flag bytes and the creation and modification times, which are 4
                // bytes each in version 0 and 8 each in version 1, to reach track_ID.
                child.skipBytes(3 + (version == 1 ? 16 : 8));
                trackId = child.read32Bits();
            } else if (type == fourCC("edts")) {
                EditBox edits;
                edits.parseBox(child);
                auto list = edits.getEditListBox();
                if (list && list->getEntryCount() > 0) {
                    // The first entry that is not an empty edit gives the start.
                    for (uint32_t i = 0; i < list->getEntryCount(); ++i) {
                        int64_t mediaTime = list->getVersion() == 1 ? list->getEntriesVersion1()[i].mediaTime
                                                                    : list->getEntriesVersion0()[i].mediaTime;
                        // Empty edits have a media time of -1; the first non-negative media time,
                        // such as 1024, becomes the shift taken off every decode time.
                        if (mediaTime >= 0) {
                            shift = mediaTime;
                            break;
                        }
                    }
                }
            }
        }
        tracks[trackId].editShift = shift;
    }

    void parseFragment(BitStream& bytes, uint64_t moofStart)
    {
        MovieFragmentBox moof(mDefaults);
        moof.parseBox(bytes);
        moof.setMoofFirstByteOffset(moofStart);
        ++fragmentCount;
        uint64_t previousEnd = moofStart;
        bool first = true;
        for (const TrackFragmentBox* traf : moof.getTrackFragmentBoxes()) {
            const TrackFragmentHeaderBox& tfhd = traf->getTrackFragmentHeaderBox();
            TrackSamples& track = tracks[tfhd.getTrackId()];
            // Base offset rules: an explicit base_data_offset wins; otherwise the first traf, or
            // one flagged default-base-is-moof, starts at the moof; otherwise it starts where the
            // previous traf's data ended.
            uint64_t base = previousEnd;
            if (tfhd.getFlags() & TrackFragmentHeaderBox::BaseDataOffsetPresent) {
                base = tfhd.getBaseDataOffset();
            } else if (first || (tfhd.getFlags() & TrackFragmentHeaderBox::DefaultBaseIsMoof)) {
                base = moof.getMoofFirstByteOffset();
            }
            // Without a tfdt box, decode times carry on from the end of the track's previous
            // fragment.
            if (traf->getTrackFragmentDecodeTimeBox() != nullptr) {
                track.nextDecodeTime = int64_t(traf->getTrackFragmentDecodeTimeBox()->getBaseMediaDecodeTime());
            }
            uint64_t offset = base;
            for (const TrackRunBox* run : traf->getTrackRunBoxes()) {
                // A data_offset is signed and relative to the base; a run without one continues
                // where the previous run's samples ended.
                if (run->getFlags() & TrackRunBox::DataOffsetPresent) {
                    offset = uint64_t(int64_t(base) + run->getDataOffset());
                }
                for (const SampleDetails& sample : run->getSampleDetails()) {
                    Packet p;
                    // For example, a decode time of 2048 with an edit shift of 1024 gives a dts of
                    // 1024, so the edit's start becomes time 0 as it does in ffprobe.
                    p.dts = track.nextDecodeTime - track.editShift;
                    // Version 1 runs store signed composition offsets, so the value is read
                    // through int32_t; version 0 offsets are unsigned.
                    int64_t cto = run->getVersion() == 1 ? int64_t(int32_t(sample.sampleCompositionTimeOffset))
                                                         : int64_t(sample.sampleCompositionTimeOffset);
                    p.pts = p.dts + cto;
                    p.size = sample.sampleSize;
                    p.pos = offset;
                    p.key = !sample.sampleFlags.isNonSyncSample();
                    track.samples.push_back(p);
                    offset += sample.sampleSize;
                    track.nextDecodeTime += sample.sampleDuration;
                }
            }
            // Where the next traf starts when it has neither a base offset nor the moof flag.
            previousEnd = offset;
            first = false;
        }
    }

    BitStream mFile;
    VMF::Vector<SampleDefaults> mDefaults;
};

// Checks that a video sample at pos is a sequence of 4-byte length-prefixed NAL units filling
// exactly size bytes: an independent test that the data offsets point at the samples.
bool holdsLengthPrefixedUnits(const std::vector<uint8_t>& bytes, const Packet& p)
{
    // A sample that reaches past the file fails at once, before any length is read.
    if (p.pos + p.size > bytes.size()) {
        return false;
    }
    uint64_t at = p.pos;
    const uint64_t end = p.pos + p.size;
    // Each 4-byte big-endian length skips its NAL unit; for example, a 10-byte sample holding
    // length 6 ends exactly at pos + 10 and passes, while any overshoot or leftover of 1 to 3
    // bytes fails. A zero-size sample passes.
    while (at + 4 <= end) {
        uint64_t length = (uint64_t(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
        at += 4 + length;
    }
    return at == end;
}

struct Expectations {
    // When false, key flags are not compared.
    bool keyFlagsAsProbed = true;
    // When false, the NAL unit check on video samples is skipped.
    bool offsetsPointAtSamples = true;
    // Track ids start at 1, so 0 matches no track and turns off the NAL unit check.
    uint32_t videoTrackId = 1; // 0: no video track
    // When false, each track may differ from ffprobe by one constant pts offset.
    bool samePresentationStart = true;
};

void compareWithProbe(
    const std::string& path, const std::vector<uint8_t>& bytes, FragmentedFile& file, Expectations expect = {})
{
    file.walk();
    // The file must hold more than one fragment, so the carrying of state between fragments is
    // exercised.
    EXPECT_GT(file.fragmentCount, 1u);
    std::map<uint32_t, std::vector<Packet>> probed = probePackets(path);
    // The box walk must find exactly the tracks that ffprobe reports.
    ASSERT_EQ(probed.size(), file.tracks.size());
    for (const auto& [trackId, expected] : probed) {
        SCOPED_TRACE("track " + std::to_string(trackId));
        const std::vector<Packet>& samples = file.tracks.at(trackId).samples;
        ASSERT_EQ(samples.size(), expected.size());
        // Presentation times may differ by one constant per track (ffmpeg shifts tracks with
        // negative composition offsets); the differences between samples must agree.
        const int64_t ptsShift = expected.empty() ? 0 : expected[0].pts - samples[0].pts;
        if (expect.samePresentationStart) {
            EXPECT_EQ(ptsShift, 0);
        }
        const bool video = trackId == expect.videoTrackId;
        size_t mismatches = 0;
        for (size_t i = 0; i < samples.size() && mismatches < 5; ++i) {
            const Packet& a = samples[i];
            const Packet& e = expected[i];
            bool same = a.size == e.size && a.pos == e.pos && a.dts == e.dts && a.pts + ptsShift == e.pts
                && (!expect.keyFlagsAsProbed || a.key == e.key);
            if (video && expect.offsetsPointAtSamples && !holdsLengthPrefixedUnits(bytes, a)) {
                ADD_FAILURE() << "sample " << i << " at " << a.pos << " is not a run of NAL units";
                // The sample is already counted and reported, so same is set to true to avoid a
                // second message for it.
                same = true;
                ++mismatches;
            }
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "sample " << i << ": boxes (dts " << a.dts << ", pts " << a.pts << ", size " << a.size
                              << ", pos " << a.pos << ", key " << a.key << ") ffprobe (dts " << e.dts << ", pts "
                              << e.pts << ", size " << e.size << ", pos " << e.pos << ", key " << e.key << ")";
            }
        }
    }
}

class RealFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (mediaDir().empty()) {
            GTEST_SKIP() << "VEXO_TEST_MEDIA not set";
        }
    }
};

TEST_F(RealFilesTest, FragmentedVariantsAgreeWithFfprobe)
{
    // ffmpeg's global_sidx writes absolute base data offsets before it inserts the index
    // boxes, so they point 224 bytes early. Parsed as written, offsets agree with ffprobe's
    // (which then reads the wrong bytes and derives its own key flags).
    const Expectations staleOffsets {false, false, 1};
    const std::vector<std::pair<const char*, Expectations>> files = {
        {"frag_empty_moov.mp4", {}},
        {"frag_default_base_moof.mp4", {}},
        {"frag_omit_tfhd_offset.mp4", {}},
        {"frag_global_sidx.mp4", staleOffsets},
        {"frag_negative_cts.mp4", {true, true, 1, false}},
        // Smooth streaming keeps fragment times in its own uuid boxes, which ffprobe applies.
        {"plain.ismv", {true, true, 1, false}},
    };
    for (const auto& [name, expect] : files) {
        SCOPED_TRACE(name);
        std::string path = mediaDir() + "/" + name;
        std::vector<uint8_t> bytes = readFile(path);
        ASSERT_FALSE(bytes.empty());
        FragmentedFile file(bytes);
        compareWithProbe(path, bytes, file, expect);
    }
}

TEST_F(RealFilesTest, TruncatedFilesFailCleanly)
{
    const std::vector<uint8_t> whole = readFile(mediaDir() + "/frag_empty_moov.mp4");
    ASSERT_GT(whole.size(), 20000u);
    size_t failures = 0;
    for (size_t cut = 0; cut < 20000; cut += 13) {
        // A cut at 0 leaves no bytes, so walk does nothing and that cut does not count as a
        // failure.
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + cut);
        FragmentedFile file(bytes);
        try {
            file.walk();
        } catch (const Exception&) {
            ++failures;
        } catch (const std::out_of_range&) {
            ++failures;
        }
    }
    // Nearly every cut lands inside a box; each must end in one of the library's errors.
    EXPECT_GT(failures, 1400u);
}

TEST_F(RealFilesTest, GlobalSegmentIndexCoversTheFragments)
{
    std::string path = mediaDir() + "/frag_global_sidx.mp4";
    std::vector<uint8_t> bytes = readFile(path);
    FragmentedFile file(bytes);
    file.walk();
    ASSERT_FALSE(file.references.empty());
    // Each reference spans one fragment (moof and mdat) from the first offset after the index.
    uint64_t offset = file.indexAnchor + file.indexFirstOffset;
    ASSERT_EQ(file.references.size(), file.fragmentStarts.size());
    for (size_t i = 0; i < file.references.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(offset, file.fragmentStarts[i]);
        EXPECT_TRUE(file.references[i].startsWithSAP);
        // Each referenced size moves to the next moof, so after the last reference the offset must
        // equal the end of the last mdat.
        offset += file.references[i].referencedSize;
    }
    EXPECT_EQ(offset, file.lastMediaDataEnd);
}

TEST_F(RealFilesTest, DashSegmentsAgreeWithFfprobe)
{
    // Stream 0 holds video track 1; stream 1 has no video, so it gets videoTrackId 0.
    for (int stream : {0, 1}) {
        SCOPED_TRACE(stream);
        std::string dir = mediaDir() + "/dash/";
        std::vector<uint8_t> bytes = readFile(dir + "init-stream" + std::to_string(stream) + ".m4s");
        ASSERT_FALSE(bytes.empty());
        // Chunks are numbered from 00001, as in chunk-stream0-00001.m4s, until a file reads back
        // empty.
        for (int chunk = 1;; ++chunk) {
            char name[64];
            std::snprintf(name, sizeof(name), "chunk-stream%d-%05d.m4s", stream, chunk);
            std::vector<uint8_t> segment = readFile(dir + name);
            if (segment.empty()) {
                break;
            }
            bytes.insert(bytes.end(), segment.begin(), segment.end());
        }
        // ffprobe reads the same bytes as one file, so positions line up.
        char tmpl[] = "/tmp/vmf_dash_XXXXXX";
        // mkstemp replaces the XXXXXX in place, so tmpl becomes the path of the created file and
        // is passed to ffprobe.
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
        FragmentedFile file(bytes);
        Expectations expect;
        expect.videoTrackId = stream == 0 ? 1 : 0;
        compareWithProbe(tmpl, bytes, file, expect);
        // Reached even when a check inside compareWithProbe fails, because an ASSERT there returns
        // only from that function.
        unlink(tmpl);
    }
}

} // namespace
