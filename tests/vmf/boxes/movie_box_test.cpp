// File type, movie, track and media boxes from small hand-made byte streams: brands, the kept
// tracks, the user-data marker, 64-bit headers, edit boxes, references, groups and data entries.
#include "sample_table_fixtures.h"

#include "vmf/boxes/FileTypeBox.h"
#include "vmf/boxes/MovieBox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Shortens VMF::String construction in the brand and name checks.
VMF::String text(const char* value)
{
    return VMF::String(value);
}

void addHandler(BoxBytes& b, const char (&handler)[5])
{
    b.openFull("hdlr", 0, 0).u32(0).u32(fourCC(handler)).u32(0).u32(0).u32(0).text("name").close();
}

void addTkhd(BoxBytes& b, uint8_t version, uint32_t trackId, uint64_t duration)
{
    // Version 1 stores the two times and the duration in 64 bits, while version 0 stores them in
    // 32 bits and cuts the duration short.
    b.openFull("tkhd", version, 7);
    if (version == 1) {
        b.u64(1).u64(2).u32(trackId).u32(0).u64(duration);
    } else {
        b.u32(1).u32(2).u32(trackId).u32(0).u32(uint32_t(duration));
    }
    b.u32(0).u32(0).u16(0).u16(5).u16(0x100).u16(0);
    for (uint32_t value : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) {
        b.u32(value);
    }
    // Width and height are 16.16 fixed-point values, which the tests shift right by 16 to get 384
    // and 192.
    b.u32(384u << 16).u32(192u << 16).close();
}

// A track whose media box has the handler and a sample table of three samples.
void addTrack(BoxBytes& b, const char (&handler)[5], uint32_t trackId, const std::function<void(BoxBytes&)>& extra = {})
{
    // The extra callback writes boxes between tkhd and mdia. The media header gives timescale 1000
    // and duration 3000.
    b.open("trak");
    addTkhd(b, 0, trackId, 3000);
    if (extra) {
        extra(b);
    }
    b.open("mdia");
    b.openFull("mdhd", 0, 0).u32(0).u32(0).u32(1000).u32(3000).u16(0x55C4).u16(0).close();
    addHandler(b, handler);
    b.open("minf");
    addSimpleTable(b, 3, 1000);
    b.close().close().close();
}

// A sample entry of the type with zeros for the fields its class reads ("mp4v" visual, "mp4a"
// audio, "urim" with its URI box); any other type gets a few bytes.
void addEntry(BoxBytes& b, const std::string& type)
{
    // 78 and 28 bytes are the fixed fields of a visual and of an audio sample entry after their
    // 8-byte header. Any other type gets 8 zero bytes.
    std::vector<uint8_t> payload(type == "mp4v" ? 78 : type == "mp4a" ? 28 : 8, 0);
    if (type == "urim") {
        BoxBytes uri;
        uri.openFull("uri ", 0, 0).text("urn:x").close();
        payload.insert(payload.end(), uri.bytes().begin(), uri.bytes().end());
    }
    // The size counts the 8-byte header. The type is written as four bytes with no terminator.
    b.u32(uint32_t(8 + payload.size())).text(type, false).raw(payload);
}

// A track of the handler with one "stsd" per list of entry types and a table of count samples.
void addTrackOfEntries(BoxBytes& b, const std::string& handler, uint32_t trackId,
    const std::vector<std::vector<std::string>>& descriptions, uint32_t count)
{
    b.open("trak");
    addTkhd(b, 0, trackId, 3000);
    b.open("mdia");
    // The handler is written raw as four bytes and the name is empty. There is no media header
    // box.
    b.openFull("hdlr", 0, 0).u32(0).text(handler, false).u32(0).u32(0).u32(0).text("").close();
    b.open("minf").open("stbl");
    // Each inner list becomes its own stsd box, with the entry count taken from the list size. An
    // empty list therefore gives an empty description box.
    for (const std::vector<std::string>& entries : descriptions) {
        b.openFull("stsd", 0, 0).u32(uint32_t(entries.size()));
        for (const std::string& type : entries) {
            addEntry(b, type);
        }
        b.close();
    }
    // One run of count samples with delta 1, constant size 4, and all samples in a single chunk at
    // offset 1000, so the tables agree with each other.
    addStts(b, {{count, 1}});
    addStsz(b, 4, count);
    addStsc(b, {{1, count, 1}});
    addStco(b, {1000});
    b.close().close().close().close();
}

void addUserData(BoxBytes& b, const std::string& payload, size_t totalSize)
{
    // Pads with spaces so the box totals totalSize. For example, 199 minus 8 minus 11 gives 180
    // spaces. totalSize must be at least 8 plus the payload size.
    b.open("udta").text(payload, false).raw(std::vector<uint8_t>(totalSize - 8 - payload.size(), ' ')).close();
}

TEST(FileTypeBoxTest, BrandsAndTrailingBytes)
{
    BoxBytes b;
    // 8 header bytes, the major brand, minor version 512 and two brands make 24 bytes. The two
    // trailing bytes are too few for a brand, so only two compatible brands are read.
    b.open("ftyp").text("isom", false).u32(512).text("mp41", false).text("avc1", false).u16(0).close();
    ASSERT_EQ(b.bytes().size(), 26u);
    FileTypeBox ftyp = parsedAs<FileTypeBox>(b);
    EXPECT_EQ(ftyp.getMajorBrand(), text("isom"));
    EXPECT_EQ(ftyp.getMinorVersion(), 512u);
    EXPECT_EQ(ftyp.getCompatibleBrands(), (VMF::Vector<VMF::String> {text("mp41"), text("avc1")}));
    // The major brand is not counted among the compatible ones; only the listed brands are
    // checked.
    EXPECT_FALSE(ftyp.checkCompatibleBrand(text("isom")));
    EXPECT_TRUE(ftyp.checkCompatibleBrand(text("avc1")));
}

TEST(MovieBoxTest, KeepsVideoSoundAndMetadataTracksInOrder)
{
    BoxBytes b;
    b.open("moov");
    addTrack(b, "soun", 2);
    addTrack(b, "hint", 3);
    b.open("trak").close(); // no media box: handler 0
    // Kept tracks come out in file order, not id order, so track 2 is listed before track 1.
    addTrack(b, "vide", 1);
    addTrack(b, "meta", 4);
    b.open("meta").u32(0).close(); // skipped
    b.close();
    MovieBox movie = parsedAs<MovieBox>(b);
    std::vector<uint32_t> ids;
    for (const TrackBox* track : movie.getTrackBoxes()) {
        ids.push_back(track->getTrackHeaderBox().getTrackID());
    }
    EXPECT_EQ(ids, (std::vector<uint32_t> {2, 1, 4}));
    EXPECT_FALSE(movie.isMovieExtendsBoxPresent());
    // The moov here has no mvhd, yet the header still gives a nine-entry matrix.
    EXPECT_EQ(movie.getMovieHeaderBox().getMatrix().size(), 9u);

    BoxBytes fragmented;
    // A trex inside mvex is enough for the movie to count as having a movie extends box.
    fragmented.open("moov").open("mvex").openFull("trex", 0, 0).u32(1).u32(1).u32(0).u32(0).u32(0).close().close();
    fragmented.close();
    MovieBox extended = parsedAs<MovieBox>(fragmented);
    EXPECT_TRUE(extended.isMovieExtendsBoxPresent());
    EXPECT_TRUE(extended.getTrackBoxes().empty());
}

// A track is kept when its first sample entry is one the box model reads for its handler; one
// left out is not parsed further, so its tables cannot refuse the movie.
TEST(MovieBoxTest, TracksOfEntriesNotReadForTheirHandlerAreLeftOut)
{
    // Kept means the track appears, LeftOut means it is silently dropped, and Refused means the
    // whole movie fails to parse.
    enum Outcome { Kept, LeftOut, Refused };
    const struct {
        const char* name;
        const char* handler;
        std::vector<std::vector<std::string>> descriptions;
        uint32_t samples;
        Outcome outcome;
    } rows[] = {
        {"MPEG-4 visual video", "vide", {{"mp4v"}}, 3, Kept},
        {"AAC sound", "soun", {{"mp4a"}}, 3, Kept},
        {"URI metadata", "meta", {{"urim"}}, 3, Kept},
        {"AC-3 sound", "soun", {{"ac-3"}}, 3, LeftOut},
        {"camera telemetry", "meta", {{"gpmd"}}, 3, LeftOut},
        {"video of a sound entry", "vide", {{"mp4a"}}, 3, LeftOut},
        {"sound of a metadata entry", "soun", {{"urim"}}, 3, LeftOut},
        {"subtitles", "text", {{"tx3g"}}, 3, LeftOut},
        {"an unknown entry before a known one", "soun", {{"Opus", "mp4a"}}, 3, LeftOut},
        {"a known entry before an unknown one", "soun", {{"mp4a", "Opus"}}, 3, Kept},
        {"entries after an empty description box", "soun", {{}, {"mp4a"}}, 3, Kept},
        {"an unknown entry after an empty description box", "soun", {{}, {"alac"}}, 3, LeftOut},
        {"no entry", "soun", {}, 3, Kept},
        {"PCM sound past the samples a track may hold", "soun", {{"sowt"}}, 4194305, LeftOut},
        {"AAC sound past the samples a track may hold", "soun", {{"mp4a"}}, 4194305, Refused},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BoxBytes b;
        b.open("moov");
        // Video track 1 always comes first, so a left-out track 2 leaves exactly {1}.
        addTrack(b, "vide", 1);
        addTrackOfEntries(b, row.handler, 2, row.descriptions, row.samples);
        b.close();
        MovieBox movie;
        // movie is assigned only when parsing succeeds; an empty failure text means success.
        const std::string failure = failureText([&] { movie = parsedAs<MovieBox>(b); });
        if (row.outcome == Refused) {
            // 4194305 is one sample past 0x400000. An AAC track is parsed in full, so its tables
            // refuse the movie. The PCM row with the same count is left out before its tables are
            // read, so it parses.
            EXPECT_EQ(failure, "Over max sample counts from stts to rest of sample table");
            continue;
        }
        EXPECT_EQ(failure, "");
        std::vector<uint32_t> ids;
        for (const TrackBox* track : movie.getTrackBoxes()) {
            ids.push_back(track->getTrackHeaderBox().getTrackID());
        }
        EXPECT_EQ(ids, row.outcome == Kept ? (std::vector<uint32_t> {1, 2}) : (std::vector<uint32_t> {1}));
    }
}

TEST(MovieBoxTest, UserDataMarker)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, size_t>> userData; // payload, box size
        bool marker;
    };
    // The marker is found in a user data box of 199 bytes but not in one of 200. It is not found
    // when split across two boxes, and it is found in a later box.
    const std::vector<Case> cases = {
        {"199 bytes", {{"..KeltoPC..", 199}}, true},
        {"200 bytes", {{"..KeltoPC..", 200}}, false},
        {"split over two boxes", {{"Kelto", 40}, {"PC", 40}}, false},
        {"in the second box", {{"nothing", 40}, {"KeltoPC", 40}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxBytes b;
        b.open("moov");
        for (const auto& [payload, size] : c.userData) {
            addUserData(b, payload, size);
        }
        b.close();
        EXPECT_EQ(parsedAs<MovieBox>(b).hasUserDataMarker(), c.marker);
    }
}

TEST(MovieBoxTest, HeadersOfVersionsZeroAndOne)
{
    for (uint8_t version : {0, 1}) {
        SCOPED_TRACE(int(version));
        // The version 1 duration needs more than 32 bits, while the version 0 duration fits in 32.
        const uint64_t duration = version == 1 ? 0x123456789ull : 0x12345678ull;
        BoxBytes movie;
        movie.openFull("mvhd", version, 0);
        if (version == 1) {
            movie.u64(1).u64(2).u32(600).u64(duration);
        } else {
            movie.u32(1).u32(2).u32(600).u32(uint32_t(duration));
        }
        // Rate, volume and reserved fields come first, then a matrix holding 0 to 8, so entry 8
        // reads 8. After that come 24 pre_defined bytes and next track id 3.
        movie.u32(0x10000).u16(0x100).u16(0).u32(0).u32(0);
        for (int i = 0; i < 9; ++i) {
            movie.u32(uint32_t(i));
        }
        movie.raw(std::vector<uint8_t>(24, 0)).u32(3).close();
        MovieHeaderBox mvhd = parsedAs<MovieHeaderBox>(movie);
        EXPECT_EQ(mvhd.getTimeScale(), 600u);
        EXPECT_EQ(mvhd.getDuration(), duration);
        EXPECT_EQ(mvhd.getMatrix()[8], 8u);
        EXPECT_EQ(mvhd.getNextTrackId(), 3u);

        BoxBytes track;
        addTkhd(track, version, 9, duration);
        TrackHeaderBox tkhd = parsedAs<TrackHeaderBox>(track);
        EXPECT_EQ(tkhd.getTrackID(), 9u);
        EXPECT_EQ(tkhd.getDuration(), duration);
        EXPECT_EQ(tkhd.getWidth() >> 16, 384u);
        EXPECT_EQ(tkhd.getHeight() >> 16, 192u);
        EXPECT_EQ(tkhd.getAlternateGroup(), 5);

        BoxBytes media;
        media.openFull("mdhd", version, 0);
        if (version == 1) {
            media.u64(1).u64(2).u32(48000).u64(duration);
        } else {
            media.u32(1).u32(2).u32(48000).u32(uint32_t(duration));
        }
        media.u16(0x55C4).u16(0).close();
        MediaHeaderBox mdhd = parsedAs<MediaHeaderBox>(media);
        EXPECT_EQ(mdhd.getTimeScale(), 48000u);
        EXPECT_EQ(mdhd.getDuration(), duration);
    }
    BoxBytes version2;
    // Version 2 is refused even though 120 bytes are present.
    version2.openFull("mvhd", 2, 0).raw(std::vector<uint8_t>(120, 0)).close();
    EXPECT_EQ(failureText([&] { parsedAs<MovieHeaderBox>(version2); }),
        "MovieHeaderBox::parseBox() supports only 'mvhd' version 0 or 1");
}

TEST(TrackBoxTest, EditBoxOfTheTrackWinsOverTheSampleTables)
{
    auto editBox = [](BoxBytes& b, int64_t mediaTime) {
        b.open("edts");
        // One edit whose media time is the given value, which lets each test tell which edit box
        // was read.
        addElst(b, {{1000, mediaTime, 1}});
        b.close();
    };
    auto mediaTimeOf = [](const TrackBox& track) {
        auto edits = track.getEditBox();
        // -99 marks a track with no edit box at all.
        return edits ? edits->getEditListBox()->getEntriesVersion0().at(0).mediaTime : -99;
    };
    // Puts an edit box inside the sample table box, and optionally another at track level, to show
    // which one the track reports.
    auto withTableEdits = [&](BoxBytes& b, bool trackEdits) {
        b.open("trak");
        if (trackEdits) {
            editBox(b, 11);
        }
        // This mdia has no header or handler box, only the sample table.
        b.open("mdia").open("minf").open("stbl");
        addStts(b, {{1, 1}});
        addStsz(b, 8, 1);
        editBox(b, 22);
        b.close().close().close().close();
    };
    BoxBytes trackOnly;
    addTrack(trackOnly, "vide", 1, [&](BoxBytes& b) { editBox(b, 11); });
    BoxBytes tableOnly;
    withTableEdits(tableOnly, false);
    BoxBytes both;
    withTableEdits(both, true);
    BoxBytes none;
    addTrack(none, "vide", 1);
    // The track-level edit box wins when present; otherwise the one inside the sample table is
    // used.
    EXPECT_EQ(mediaTimeOf(parsedAs<TrackBox>(trackOnly)), 11);
    EXPECT_EQ(mediaTimeOf(parsedAs<TrackBox>(tableOnly)), 22);
    EXPECT_EQ(mediaTimeOf(parsedAs<TrackBox>(both)), 11);
    EXPECT_EQ(mediaTimeOf(parsedAs<TrackBox>(none)), -99);
}

TEST(TrackBoxTest, ReferencesGroupsAndDataEntries)
{
    BoxBytes b;
    addTrack(b, "meta", 3, [](BoxBytes& t) {
        // The auxl reference points to tracks 1 and 2, and cdsc points to track 3. The msrc track
        // group has id 7, and the meta box is empty.
        t.open("tref").open("auxl").u32(1).u32(2).close().open("cdsc").u32(3).close().close();
        t.open("trgr").openFull("msrc", 0, 0).u32(7).close().close();
        t.open("meta").close();
    });
    TrackBox track = parsedAs<TrackBox>(b);
    ASSERT_TRUE(track.getHasTrackReferences());
    const auto& references = track.getTrackReferenceBox().getTrefTypeBoxes();
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[0].getType(), fourCC("auxl"));
    EXPECT_EQ(references[0].getTrackIds(), (VMF::Vector<uint32_t> {1, 2}));
    EXPECT_TRUE(track.getTrackReferenceBox().isReferenceTypePresent(fourCC("cdsc")));
    EXPECT_FALSE(track.getTrackReferenceBox().isReferenceTypePresent(fourCC("thmb")));
    ASSERT_TRUE(track.getHasTrackGroup());
    ASSERT_EQ(track.getTrackGroupBox().getTrackGroupTypeBoxes().size(), 1u);
    EXPECT_EQ(track.getTrackGroupBox().getTrackGroupTypeBoxes()[0].getType(), fourCC("msrc"));
    EXPECT_EQ(track.getTrackGroupBox().getTrackGroupTypeBoxes()[0].getTrackGroupId(), 7u);
    EXPECT_EQ(track.getMediaBox().getHandlerBox().getName(), text("name"));

    BoxBytes emptyInfo;
    emptyInfo.open("dinf").close();
    // A dinf without a dref gives an empty list of entries.
    EXPECT_TRUE(parsedAs<DataInformationBox>(emptyInfo).getDataReferenceBox().getDataEntries().empty());

    BoxBytes entries;
    entries.open("dinf").openFull("dref", 0, 0).u32(3);
    // Flag 1 marks the data as in the same file, so no location is stored and it reads as empty.
    entries.openFull("url ", 0, 1).close();
    entries.openFull("url ", 0, 0).text("http://a").close();
    // A urn entry stores a name and then a location; getLocation returns the location, "l".
    entries.openFull("urn ", 0, 0).text("n").text("l").close();
    entries.close().close();
    const auto dataEntries = parsedAs<DataInformationBox>(entries).getDataReferenceBox().getDataEntries();
    ASSERT_EQ(dataEntries.size(), 3u);
    EXPECT_EQ(dataEntries[0]->getLocation(), text(""));
    EXPECT_EQ(dataEntries[1]->getLocation(), text("http://a"));
    EXPECT_EQ(dataEntries[2]->getLocation(), text("l"));

    BoxBytes unknown;
    // Only url and urn entries are accepted inside dref.
    unknown.openFull("dref", 0, 0).u32(1).openFull("abcd", 0, 0).close().close();
    EXPECT_EQ(failureText([&] { parsedAs<DataReferenceBox>(unknown); }), "An unknown box inside dref");
}

} // namespace
