// Movie boxes of files made by ffmpeg, compared with ffprobe: per track the id, handler, time
// scale, picture size and decoder configuration; per sample the size, file offset, sync flag
// and presentation time through the edit list.
#include "box_bytes.h"
#include "ffprobe.h"
#include "track_samples.h"

#include "vmf/boxes/AudioSampleEntryBox.h"
#include "vmf/boxes/FileTypeBox.h"
#include "vmf/boxes/ItemProperties.h"
#include "vmf/boxes/MetaBox.h"
#include "vmf/boxes/MovieBox.h"
#include "vmf/boxes/VisualSampleEntryBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Holds one [STREAM] section of ffprobe output: every key=value line as a field, plus the
// extradata bytes read back from its hex dump.
struct ProbedStream {
    std::map<std::string, std::string> fields;
    std::vector<uint8_t> extradata;

    // A missing key gives an empty string, so a field that ffprobe did not print is compared as
    // "".
    std::string get(const std::string& key) const
    {
        auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    }
};

// One CSV row of ffprobe's packet output; key comes from a 'K' in the flags column and discard
// from a 'D'.
struct ProbedPacket {
    int64_t pts = 0;
    uint64_t size = 0;
    uint64_t pos = 0;
    bool key = false;
    bool discard = false;
};

// Copies exactly size() characters, so gtest compares the contents and not a pointer.
std::string str(const VMF::String& text)
{
    return std::string(text.data(), text.size());
}

// Hex dump lines of ffprobe -show_data: "00000000: 0164 000d ...  ascii".
void appendHexDump(const std::string& line, std::vector<uint8_t>& bytes)
{
    // Skips the 10-character offset prefix "00000000: " and takes the next 40 columns, which hold
    // the space-separated hex groups but not the ASCII column; for example "0164 000d" gives the
    // bytes 01 64 00 0d.
    std::string hex;
    for (char c : line.substr(10, 40)) {
        if (c != ' ') {
            hex += c;
        }
    }
    // Pairs are parsed two digits at a time; an odd trailing digit is dropped because of i + 1 <
    // size.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
}

std::vector<ProbedStream> probeStreams(const std::string& path)
{
    // Lines before the first [STREAM] are ignored because there is no stream yet to attach them
    // to.
    std::vector<ProbedStream> streams;
    std::stringstream lines(runProgram({"ffprobe", "-v", "error", "-show_streams", "-show_data", path}));
    bool inExtradata = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "[STREAM]") {
            streams.emplace_back();
            continue;
        }
        if (streams.empty()) {
            continue;
        }
        // A hex dump line is recognised by the colon after its 8-digit offset, and only while the
        // extradata block is open.
        if (inExtradata && line.size() > 10 && line[8] == ':') {
            appendHexDump(line, streams.back().extradata);
            continue;
        }
        // Only the exact line "extradata=" opens the block, and any other non-hex line closes it,
        // so dumps of other fields are never appended; "extradata=" itself is also stored as an
        // empty field below.
        inExtradata = line == "extradata=";
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            streams.back().fields[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return streams;
}

// Per stream index, ffprobe's packets in decoding order.
std::map<int, std::vector<ProbedPacket>> probePackets(const std::string& path)
{
    // The map is keyed by stream index and keeps ffprobe's packet order within each stream.
    std::map<int, std::vector<ProbedPacket>> packets;
    std::stringstream lines(runProgram({"ffprobe", "-v", "error", "-show_entries",
        "packet=stream_index,pts,size,pos,flags", "-of", "csv=p=0", path}));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f = splitCsv(line);
        // Rows with fewer than five columns, such as blank lines, are skipped rather than parsed.
        if (f.size() < 5) {
            continue;
        }
        ProbedPacket p;
        p.pts = std::stoll(f[1]);
        p.size = std::stoull(f[2]);
        p.pos = std::stoull(f[3]);
        p.key = f[4].find('K') != std::string::npos;
        p.discard = f[4].find('D') != std::string::npos;
        packets[std::stoi(f[0])].push_back(p);
    }
    return packets;
}

// The first root box of the type, as its own stream (media data is never copied).
BitStream rootBox(const std::vector<uint8_t>& file, FourCCInt wanted)
{
    // Walks top-level boxes by their 32-bit size; a size of 1 means a 64-bit size follows the
    // type.
    uint64_t at = 0;
    while (at + 8 <= file.size()) {
        BitStream header(file.data() + at, 16);
        uint64_t size = header.read32Bits();
        const FourCCInt type = header.read32Bits();
        if (size == 1) {
            size = header.read64Bits();
        }
        // A size below 8 (including 0) or one that runs past the end of the file ends the walk,
        // which then reports the box as missing.
        if (size < 8 || size > file.size() - at) {
            break;
        }
        if (type == wanted) {
            // The stream covers only this box, so the parser never sees the boxes that follow it.
            return BitStream(file.data() + at, size);
        }
        at += size;
    }
    ADD_FAILURE() << "no root box " << fourCCToString(wanted);
    return BitStream();
}

// Writes the box and drops its 8-byte size-and-type header, leaving the configuration record that
// ffmpeg keeps as extradata for AVC and HEVC.
std::vector<uint8_t> payloadOf(Box& box)
{
    BitStream written;
    box.writeBox(written);
    std::vector<uint8_t> bytes = bytesOf(written);
    return std::vector<uint8_t>(bytes.begin() + 8, bytes.end());
}

// The track's decoder configuration as ffmpeg's extradata lays it out.
std::vector<uint8_t> decoderConfiguration(const TrackBox& track)
{
    // Tries sample entry 1 as AVC, then HEVC, then MP4 audio; any other entry gives an empty
    // vector, which matches a stream without extradata.
    const SampleDescriptionBox& descriptions =
        track.getMediaBox().getMediaInformationBox().getSampleTableBox().getSampleDescriptionBox();
    if (const auto* avc = descriptions.getSampleEntry<AvcSampleEntry>(1)) {
        AvcConfigurationBox box = avc->getAvcConfigurationBox();
        return payloadOf(box);
    }
    if (const auto* hevc = descriptions.getSampleEntry<HevcSampleEntry>(1)) {
        HevcConfigurationBox box = hevc->getHevcConfigurationBox();
        return payloadOf(box);
    }
    if (const auto* audio = descriptions.getSampleEntry<MP4AudioSampleEntryBox>(1)) {
        // For audio the expected bytes are whatever getOneParameterSet fills in from the ES
        // descriptor box.
        VMF::Vector<uint8_t> info;
        audio->getESDBox().getOneParameterSet(info);
        return std::vector<uint8_t>(info.begin(), info.end());
    }
    return {};
}

void compareTrack(const TrackBox& track, const ProbedStream& stream)
{
    const MediaBox& media = track.getMediaBox();
    const std::string type = stream.get("codec_type");
    // A video stream must have handler "vide"; every other codec_type is expected to have "soun".
    EXPECT_EQ(str(fourCCToString(media.getHandlerBox().getHandlerType())), type == "video" ? "vide" : "soun");
    // ffprobe prints the time base as "1/N", where N must be the media header's time scale.
    EXPECT_EQ("1/" + std::to_string(media.getMediaHeaderBox().getTimeScale()), stream.get("time_base"));
    const SampleEntryBox* entry =
        media.getMediaInformationBox().getSampleTableBox().getSampleDescriptionBox().getSampleEntry<SampleEntryBox>(1);
    ASSERT_NE(entry, nullptr);
    // ffprobe's codec tag must be the sample entry's four-character type, for example avc1, hev1
    // or mp4a.
    EXPECT_EQ(str(fourCCToString(entry->getType())), stream.get("codec_tag_string"));
    if (type == "video") {
        const auto* visual = dynamic_cast<const VisualSampleEntryBox*>(entry);
        ASSERT_NE(visual, nullptr);
        EXPECT_EQ(std::to_string(visual->getWidth()), stream.get("width"));
        EXPECT_EQ(std::to_string(visual->getHeight()), stream.get("height"));
        // Track header sizes are 16.16 fixed point, so shifting right by 16 keeps the integer
        // pixels: 1920 << 16 gives 1920.
        EXPECT_EQ(std::to_string(track.getTrackHeaderBox().getWidth() >> 16), stream.get("width"));
        EXPECT_EQ(std::to_string(track.getTrackHeaderBox().getHeight() >> 16), stream.get("height"));
    } else {
        const auto* audio = dynamic_cast<const AudioSampleEntryBox*>(entry);
        // A failed ASSERT here returns only from compareTrack; the caller goes on with the next
        // stream.
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(std::to_string(audio->getSampleRate()), stream.get("sample_rate"));
    }
    EXPECT_EQ(decoderConfiguration(track), stream.extradata);
}

// Per sample: size, offset and sync flag as ffprobe reads them; the presentation time is
// ffprobe's pts in milliseconds, truncated, with samples before the edit (ffprobe's negative pts)
// at 0, and discarded samples have none.
void compareSamples(TrackBox& track, uint32_t movieTimeScale, const std::vector<ProbedPacket>& packets)
{
    const uint32_t timeScale = track.getMediaBox().getMediaHeaderBox().getTimeScale();
    const TrackSamples samples = trackSamples(track, movieTimeScale);
    // Every sample must have one ffprobe packet at the same decoding-order index.
    ASSERT_EQ(samples.size(), packets.size());
    size_t mismatches = 0;
    // Stops after five mismatching samples so that one bad track cannot flood the output.
    for (size_t i = 0; i < samples.size() && mismatches < 5; ++i) {
        const ProbedPacket& p = packets[i];
        std::vector<int64_t> expectedTimes;
        if (!p.discard) {
            // For example, pts 3003 with time scale 90000 gives 3003 * 1000 / 90000 = 33 ms,
            // truncated; a negative pts counts as 0, and a discarded packet expects an empty list.
            expectedTimes.push_back(std::max<int64_t>(0, p.pts) * 1000 / timeScale);
        }
        const std::vector<int64_t> times = samples.timesOf(i);
        const bool sync = samples.sync[i] != 0;
        // A sample fails when any one of size, offset, sync flag or times differs; the message
        // prints -1 when the box gives no time.
        if (samples.sizes[i] != p.size || samples.offsets[i] != p.pos || sync != p.key || times != expectedTimes) {
            ++mismatches;
            ADD_FAILURE() << "sample " << i << ": boxes (size " << samples.sizes[i] << ", pos " << samples.offsets[i]
                          << ", sync " << sync << ", first time " << (times.empty() ? -1 : times[0])
                          << ") ffprobe (size " << p.size << ", pos " << p.pos << ", key " << p.key << ", pts "
                          << p.pts << ", discard " << p.discard << ")";
        }
    }
}

// Every test skips instead of failing when mediaDir() is empty.
class MovieFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (mediaDir().empty()) {
            GTEST_SKIP() << "VEXO_TEST_MEDIA not set";
        }
    }
};

TEST_F(MovieFilesTest, MovieBoxesAgreeWithFfprobe)
{
    // Each file runs under its own SCOPED_TRACE, so a failure names the file it came from.
    for (const char* name : {"plain.mp4", "faststart.mp4", "hevc.mp4", "hev1.mp4", "plain.ismv", "edit_cut.mp4",
             "edit_delayed.mp4", "negative_cts.mp4"}) {
        SCOPED_TRACE(name);
        const std::string path = mediaDir() + "/" + name;
        const std::vector<uint8_t> file = readFile(path);
        ASSERT_FALSE(file.empty());
        BitStream moov = rootBox(file, fourCC("moov"));
        MovieBox movie;
        movie.parseBox(moov);
        // Written and read again, the movie box must tell the same.
        BitStream written;
        // The two written forms are compared with each other and not with the file's moov bytes,
        // so the writer's layout may differ from ffmpeg's but must be stable.
        movie.writeBox(written);
        MovieBox again;
        again.parseBox(written);
        BitStream writtenAgain;
        again.writeBox(writtenAgain);
        EXPECT_EQ(bytesOf(writtenAgain), bytesOf(written));

        const std::vector<ProbedStream> streams = probeStreams(path);
        std::map<int, std::vector<ProbedPacket>> packets = probePackets(path);
        // Both the parsed box and the reparsed box are checked against ffprobe, so any field the
        // writer loses shows up as a mismatch in the second pass.
        for (MovieBox* box : {&movie, &again}) {
            SCOPED_TRACE(box == &movie ? "as read" : "written and read again");
            const uint32_t movieTimeScale = box->getMovieHeaderBox().getTimeScale();
            // There must be exactly one track per ffprobe stream.
            ASSERT_EQ(box->getTrackBoxes().size(), streams.size());
            for (const ProbedStream& stream : streams) {
                SCOPED_TRACE("stream " + stream.get("index"));
                // ffprobe prints the id as hex such as "0x1"; std::stoul with base 16 accepts the
                // 0x prefix.
                const uint32_t trackId = uint32_t(std::stoul(stream.get("id"), nullptr, 16));
                TrackBox* track = nullptr;
                // If two tracks share an id, the last one found is compared.
                for (TrackBox* candidate : box->getTrackBoxes()) {
                    if (candidate->getTrackHeaderBox().getTrackID() == trackId) {
                        track = candidate;
                    }
                }
                ASSERT_NE(track, nullptr);
                compareTrack(*track, stream);
                // When an mvex box is present, the sample table must be empty because the samples
                // are listed in the fragments.
                if (box->isMovieExtendsBoxPresent()) {
                    // Fragmented: the samples live in the movie fragments.
                    EXPECT_EQ(
                        track->getMediaBox().getMediaInformationBox().getSampleTableBox().getSampleSizeBox().getSampleCount(),
                        0u);
                } else {
                    // operator[] creates an empty list for a stream that has no packets, which
                    // then fails the count check.
                    compareSamples(*track, movieTimeScale, packets[std::stoi(stream.get("index"))]);
                }
            }
        }
    }
}

// An item's spatial extents through its property associations, or (0, 0).
std::pair<uint32_t, uint32_t> extentsOf(const MetaBox& meta, uint32_t itemId)
{
    // Looks up the item's association list; an item with no associations gives (0, 0).
    const auto& associations = meta.getItemPropertiesBox().getItemPropertyAssociation().getAssociations();
    auto found = associations.find(itemId);
    if (found == associations.end()) {
        return {0, 0};
    }
    for (const auto& association : found->second) {
        const Box* property = meta.getItemPropertiesBox().getItemPropertyContainer().getProperty(association.propertyIndex);
        // The first associated property that is an ImageSpatialExtentsProperty wins; later ones
        // are ignored.
        if (const auto* extents = dynamic_cast<const ImageSpatialExtentsProperty*>(property)) {
            return {extents->getDisplayWidth(), extents->getDisplayHeight()};
        }
    }
    return {0, 0};
}

TEST_F(MovieFilesTest, HeifItemsAgreeWithHeifInfo)
{
    // Unlike the movie test, this test reads a single file, still.heic.
    const std::string path = mediaDir() + "/still.heic";
    const std::vector<uint8_t> file = readFile(path);
    ASSERT_FALSE(file.empty());
    BitStream ftypBytes = rootBox(file, fourCC("ftyp"));
    FileTypeBox ftyp;
    ftyp.parseBox(ftypBytes);
    BitStream metaBytes = rootBox(file, fourCC("meta"));
    MetaBox meta;
    // Only the meta box is parsed and round-tripped; ftyp is used only for the major brand.
    meta.parseBox(metaBytes);
    // Written back and read again, the meta box tells the same (the writer puts its members in
    // its own order and adds an empty data information box).
    BitStream written;
    meta.writeBox(written);
    MetaBox again;
    again.parseBox(written);
    BitStream writtenAgain;
    again.writeBox(writtenAgain);
    EXPECT_EQ(bytesOf(writtenAgain), bytesOf(written));

    // heif-info: "main brand: heic", "image: 256x128 (id=1), primary", "  thumbnail: 64x32".
    std::stringstream lines(runProgram({"heif-info", path}));
    // The images are kept in heif-info's order, each with its id and size; the thumbnails are
    // keyed by the id of the image they follow.
    std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> images;
    std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> thumbnails;
    uint32_t primary = 0;
    for (std::string line; std::getline(lines, line);) {
        unsigned width = 0;
        unsigned height = 0;
        unsigned id = 0;
        // An image line must give width, height and id; if it also contains "primary", its id is
        // the expected primary item.
        if (std::sscanf(line.c_str(), "image: %ux%u (id=%u)", &width, &height, &id) == 3) {
            images.push_back({id, {width, height}});
            if (line.find("primary") != std::string::npos) {
                primary = id;
            }
        } else if (std::sscanf(line.c_str(), " thumbnail: %ux%u", &width, &height) == 2 && !images.empty()) {
            thumbnails[images.back().first].push_back({width, height});
        } else if (line.rfind("main brand: ", 0) == 0) {
            EXPECT_EQ(str(ftyp.getMajorBrand()), line.substr(12));
        }
    }
    // The file must list at least one image and at least one thumbnail, or the checks below would
    // pass without testing anything.
    ASSERT_FALSE(images.empty());
    ASSERT_FALSE(thumbnails.empty());

    for (const MetaBox* box : {&meta, &again}) {
        SCOPED_TRACE(box == &meta ? "as read" : "written and read again");
        EXPECT_EQ(box->getPrimaryItemBox().getItemId(), primary);
        EXPECT_EQ(str(fourCCToString(box->getHandlerBox().getHandlerType())), "pict");
        std::vector<uint32_t> itemIds;
        for (const ItemInfoEntry& entry : box->getItemInfoBox().getItemInfoEntries()) {
            itemIds.push_back(entry.getItemID());
        }
        for (const auto& [id, size] : images) {
            SCOPED_TRACE("image " + std::to_string(id));
            // Each image heif-info lists must also appear as an entry in the item info box.
            EXPECT_NE(std::find(itemIds.begin(), itemIds.end(), id), itemIds.end());
            EXPECT_EQ(extentsOf(*box, id), size);
            // Each thumbnail heif-info lists is an item referring to the image by "thmb".
            std::vector<std::pair<uint32_t, uint32_t>> found;
            // Thumbnails are compared as an ordered list, so the order of the "thmb" references
            // must match heif-info's order.
            for (const SingleItemTypeReferenceBox& reference : box->getItemReferenceBox().getReferences()) {
                const auto& to = reference.getToItemIds();
                if (reference.getType() == fourCC("thmb") && std::find(to.begin(), to.end(), id) != to.end()) {
                    found.push_back(extentsOf(*box, reference.getFromItemID()));
                }
            }
            EXPECT_EQ(found, thumbnails[id]);
        }
        // Every extent lies inside the file, or inside the item data for construction method 1.
        const uint64_t itemDataSize = box->getItemDataBox().getData().size();
        for (const ItemLocation& location : box->getItemLocationBox().getItemLocations()) {
            for (const ItemLocationExtent& extent : location.extents) {
                const uint64_t end = location.baseOffset + extent.extentOffset + extent.extentLength;
                EXPECT_LE(end, location.constructionMethod == 1 ? itemDataSize : file.size()) << location.itemId;
            }
        }
    }
}

} // namespace
