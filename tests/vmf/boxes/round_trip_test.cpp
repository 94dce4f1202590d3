// Write then parse: boxes in the form this library writes them are read and written back to the
// same bytes, and for movie and meta boxes the values read again are the values first read.
#include "sample_table_fixtures.h"

#include "vmf/boxes/FileTypeBox.h"
#include "vmf/boxes/MetaBox.h"
#include "vmf/boxes/MovieBox.h"
#include "vmf/boxes/UriMetaSampleEntryBox.h"
#include "vmf/boxes/VisualSampleEntryBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Build = std::function<void(BoxBytes&)>;

template <class T>
std::vector<uint8_t> rewritten(const BoxBytes& bytes)
{
    T box = parsedAs<T>(bytes);
    BitStream out;
    box.writeBox(out);
    return bytesOf(out);
}

// Writes the visual sample entry fields that follow the box header. These are six reserved zero
// bytes, data reference index 1, a 640 by 320 picture, and then the 32-byte compressor name field.
void visualFields(BoxBytes& b, const char* name)
{
    const std::string compressor(name);
    b.raw({0, 0, 0, 0, 0, 0}).u16(1).u16(0).u16(0).u32(0).u32(0).u32(0).u16(640).u16(320);
    b.u32(0x00480000).u32(0x00480000).u32(0).u16(1).u8(uint8_t(compressor.size())).text(compressor, false);
    // The name field is a length byte, then the name, then zero padding up to 31 bytes, so "AVC
    // Coding" (10 bytes) takes 21 zeros.
    b.raw(std::vector<uint8_t>(31 - compressor.size(), 0)).u16(24).u16(0xFFFF);
}

void avc1(BoxBytes& b)
{
    b.open("avc1");
    visualFields(b, "AVC Coding");
    // Each clap value is a numerator and denominator pair: width 640/1, height 320/1 and both
    // offsets 0/1.
    b.open("clap").u32(640).u32(1).u32(320).u32(1).u32(0).u32(1).u32(0).u32(1).close();
    // The byte 0xE1 keeps the reserved high bits and carries a count of one SPS of 3 bytes.
    // Profile 100 makes the four bytes after the PPS (chroma format, two bit depths, zero
    // extension sets) part of the record.
    b.open("avcC").u8(1).u8(100).u8(0).u8(31).u8(0xFF).u8(0xE1).u16(3).raw({0x67, 0x64, 0x1F});
    b.u8(1).u16(2).raw({0x68, 0xEF}).u8(0xFD).u8(0xF8).u8(0xF8).u8(0).close();
    b.openFull("ccst", 0, 0).u32(0x90000000).close();
    b.close();
}

void hvc1(BoxBytes& b)
{
    b.open("hvc1");
    visualFields(b, "HEVC Coding");
    // The record holds two arrays. 0x80|32 marks type 32 as complete, with one unit. Type 33
    // carries two units, of 2 bytes and 1 byte.
    b.open("hvcC").u8(1).u8(0x01).u32(0x60000000).raw({0x90, 0, 0, 0, 0, 0}).u8(90).u16(0xF000).u8(0xFC);
    b.u8(0xFD).u8(0xF8).u8(0xF8).u16(0).u8(0x0F).u8(2);
    b.u8(0x80 | 32).u16(1).u16(2).raw({0x40, 1});
    b.u8(33).u16(2).u16(2).raw({0x42, 1}).u16(1).raw({0x42});
    b.close().close();
}

void mp4a(BoxBytes& b)
{
    // This is a version 1 audio entry, so its srat child is read. The sample rate 48000 is written
    // in 16.16 fixed point.
    b.open("mp4a").raw({0, 0, 0, 0, 0, 0}).u16(1).u16(1).u16(0).u32(0).u16(2).u16(16).u16(0).u16(0).u32(48000u << 16);
    b.openFull("srat", 0, 0).u32(96000).close();
    // Defined layout 0 means one speaker is listed per channel for the entry's 2 channels. Speaker
    // 126 carries azimuth 0xFFE2, read as signed -30, and elevation 10.
    b.openFull("chnl", 0, 0).u8(1).u8(0).u8(2).u8(126).u16(0xFFE2).u8(10).close();
    // Every descriptor size is written in the four-byte form 80 80 80 nn. The rewrite matches only
    // if that same long form comes back.
    b.openFull("esds", 0, 0).u8(3).raw({0x80, 0x80, 0x80, 0x22}).u16(1).u8(0);
    b.u8(4).raw({0x80, 0x80, 0x80, 0x14}).u8(0x40).u8(0x15).raw({0, 0, 0}).u32(128000).u32(120000);
    b.u8(5).raw({0x80, 0x80, 0x80, 0x02}).raw({0x11, 0x90}).u8(6).raw({0x80, 0x80, 0x80, 0x01}).u8(2).close();
    b.close();
}

void urim(BoxBytes& b, bool spac)
{
    // The common entry fields come first, then one uri child. spac picks both the URN and which
    // init payload follows.
    b.open("urim").raw({0, 0, 0, 0, 0, 0}).u16(1);
    b.openFull("uri ", 0, 0).text(spac ? "urn:kelto:vr:metadata:spac:1:0" : "urn:kelto:vr:metadata:video:1:0").close();
    b.openFull("uriI", 0, 0);
    if (spac) {
        // There is one position of three floats (1.0, 0, 0) and one group holding one position,
        // followed by two trailing bytes.
        b.openFull("spaC", 0, 0).u16(1024).u8(0).u16(16).u16(1).u32(0x3F800000).u32(0).u32(0).u8(1).u8(1);
        b.u32(0).u32(0x3F800000).u32(0).raw({1, 2}).close();
    } else {
        b.openFull("vrvC", 0, 0).u16(1).u16(2).close();
    }
    b.close().close();
}

// Builds an stbl with one sample description from entries and three samples. stsc puts two samples
// in chunk 1 and one in chunk 2, which matches the three stsz sizes and the two chunk offsets.
void sampleTable(BoxBytes& b, const Build& entries, bool wideOffsets)
{
    b.open("stbl");
    b.openFull("stsd", 0, 0).u32(1);
    entries(b);
    b.close();
    addStts(b, {{3, 512}});
    addStsc(b, {{1, 2, 1}, {2, 1, 1}});
    if (wideOffsets) {
        // Offsets such as 0x100000000 exceed 32 bits, so only co64 can hold them.
        b.openFull("co64", 0, 0).u32(2).u64(0x100000000ull).u64(0x100001000ull).close();
    } else {
        addStco(b, {48, 4000});
    }
    addStsz(b, 0, 3, {100, 200, 300});
    addStss(b, {1, 3});
    // Version 1 lets uint32_t(-512) be read as a signed offset. The three runs of one sample each
    // cover all three samples.
    addCtts(b, 1, {{1, 512}, {1, uint32_t(-512)}, {1, 0}});
    b.openFull("cslg", 0, 0).u32(512).u32(uint32_t(-512)).u32(512).u32(0).u32(1536).close();
    b.open("edts");
    addElst(b, {{1000, 512, 1}}, 1);
    b.close();
    // In version 1 with default length 0, the single entry carries its own length of 9: a u32, a
    // u8 and a u32 make 4+1+4 bytes.
    b.openFull("sgpd", 1, 0).u32(fourCC("refs")).u32(0).u32(1).u32(9).u32(2).u8(1).u32(0).close();
    // One run maps all 3 samples to description 1 of grouping type refs.
    b.openFull("sbgp", 1, 0).u32(fourCC("refs")).u32(0).u32(1).u32(3).u32(1).close();
    b.close();
}

// version picks 32-bit or 64-bit times in both tkhd and mdhd. wideOffsets is passed down to choose
// co64 over stco.
void track(BoxBytes& b, uint8_t version, const char (&handler)[5], const char (&mediaHeader)[5], const Build& entries,
    bool wideOffsets = false)
{
    b.open("trak");
    b.openFull("tkhd", version, 3);
    if (version == 1) {
        // The duration 0x100000000 does not fit in 32 bits, so only the version 1 form can carry
        // it.
        b.u64(1).u64(2).u32(1).u32(0).u64(0x100000000ull);
    } else {
        b.u32(1).u32(2).u32(1).u32(0).u32(3000);
    }
    b.u32(0).u32(0).u16(0).u16(1).u16(0).u16(0);
    for (uint32_t value : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) {
        b.u32(value);
    }
    // Width and height are written in 16.16 fixed point, e.g. 640 << 16.
    b.u32(640u << 16).u32(320u << 16).close();
    b.open("tref").open("cdsc").u32(2).close().close();
    b.open("edts");
    // Media time -1 is written as 0xFFFFFFFF. It makes an empty edit of 500 ahead of the edit that
    // plays from media time 0.
    addElst(b, {{500, -1, 1}, {1000, 0, 1}});
    b.close();
    b.open("mdia");
    b.openFull("mdhd", version, 0);
    if (version == 1) {
        b.u64(1).u64(2).u32(15360).u64(0x100000000ull);
    } else {
        // 46080 at timescale 15360 is three seconds. This matches 3000 at timescale 1000 in tkhd
        // and mvhd.
        b.u32(1).u32(2).u32(15360).u32(46080);
    }
    b.u16(0).u16(0).close();
    b.openFull("hdlr", 0, 0).u32(0).u32(fourCC(handler)).u32(0).u32(0).u32(0).text("Handler").close();
    b.open("minf");
    b.openFull(mediaHeader, 0, 0);
    // Only vmhd and smhd get bodies here; nmhd is closed right after its version and flags.
    if (std::string(mediaHeader) == "vmhd") {
        b.u16(0).u16(0).u16(0).u16(0);
    } else if (std::string(mediaHeader) == "smhd") {
        b.u16(0x0100).u16(0);
    }
    b.close();
    // There are two dref entries: url with flag 1 and no string, then urn with a name and a
    // location.
    b.open("dinf").openFull("dref", 0, 0).u32(2).openFull("url ", 0, 1).close();
    b.openFull("urn ", 0, 0).text("name").text("place").close().close().close();
    sampleTable(b, entries, wideOffsets);
    b.close().close();
    b.open("trgr").openFull("msrc", 0, 0).u32(9).close().close();
    b.close();
}

void mvhd(BoxBytes& b, uint8_t version)
{
    b.openFull("mvhd", version, 0);
    if (version == 1) {
        b.u64(1).u64(2).u32(1000).u64(0x100000000ull);
    } else {
        b.u32(1).u32(2).u32(1000).u32(3000);
    }
    b.u32(0x10000).u16(0x100).u16(0).u32(0).u32(0);
    for (uint32_t value : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) {
        b.u32(value);
    }
    // 24 zero bytes come before the next track ID, which is 4.
    b.raw(std::vector<uint8_t>(24, 0)).u32(4).close();
}

void movie(BoxBytes& b, uint8_t version)
{
    b.open("moov");
    mvhd(b, version);
    // mehd is written as version 1, with a 64-bit fragment duration, whatever the movie's header
    // version.
    b.open("mvex").openFull("mehd", 1, 0).u64(5000).close();
    b.openFull("trex", 0, 0).u32(1).u32(1).u32(512).u32(0).u32(0x01010000).close().close();
    // Only this first track can get co64, and only with version 1 headers. The other four tracks
    // always write 32-bit stco offsets.
    track(b, version, "vide", "vmhd", avc1, version == 1);
    track(b, version, "vide", "vmhd", hvc1);
    track(b, version, "soun", "smhd", mp4a);
    track(b, version, "meta", "nmhd", [](BoxBytes& t) { urim(t, false); });
    track(b, version, "meta", "nmhd", [](BoxBytes& t) { urim(t, true); });
    b.close();
}

// referenceVersion sets the iref version. Through the id lambda, 0 writes 16-bit item IDs and any
// other value writes 32-bit ones.
void metaBox(BoxBytes& b, uint8_t referenceVersion)
{
    const bool large = referenceVersion != 0;
    auto id = [&](uint32_t value) { large ? b.u32(value) : b.u16(uint16_t(value)); };
    b.openFull("meta", 0, 0);
    b.openFull("hdlr", 0, 0).u32(0).u32(fourCC("pict")).u32(0).u32(0).u32(0).text("").close();
    b.openFull("pitm", 1, 0).u32(1).close();
    b.open("dinf").openFull("dref", 0, 0).u32(1).openFull("url ", 0, 1).close().close().close();
    // 0x44 gives 4-byte offsets and lengths. 0x40 gives a 4-byte base offset and index size 0. Two
    // items follow.
    b.openFull("iloc", 1, 0).u8(0x44).u8(0x40).u16(2);
    b.u16(1).u16(0).u16(0).u32(0).u16(1).u32(1000).u32(500);
    // Item 2 uses construction method 1 with extents (0,4) and (4,4), which cover the eight idat
    // bytes.
    b.u16(2).u16(1).u16(0).u32(0).u16(2).u32(0).u32(4).u32(4).u32(4).close();
    b.openFull("ipro", 0, 0).u16(1).open("sinf").u32(7).close().close();
    b.openFull("iinf", 1, 0).u32(4);
    // infe version 2 uses 16-bit item IDs (items 1, 3) and version 3 a 32-bit one (item 2). The
    // mime item adds a content type string.
    b.openFull("infe", 2, 0).u16(1).u16(0).u32(fourCC("hvc1")).text("").close();
    b.openFull("infe", 3, 0).u32(2).u16(0).u32(fourCC("grid")).text("grid").close();
    b.openFull("infe", 2, 0).u16(3).u16(0).u32(fourCC("mime")).text("xmp").text("application/rdf+xml").close();
    // The version 1 entry writes name, content type and encoding strings, then the four-byte
    // extension type and its fields.
    b.openFull("infe", 1, 0).u16(4).u16(0).text("n").text("t").text("e").text("fdel", false);
    b.text("loc").text("md5").u32(0).u32(10).u32(0).u32(12).u8(1).u32(5).close();
    b.close();
    // thmb links item 3 to item 1 and dimg links item 2 to item 1, each with a reference count of
    // 1.
    b.openFull("iref", referenceVersion, 0).open("thmb");
    id(3);
    b.u16(1);
    id(1);
    b.close().open("dimg");
    id(2);
    b.u16(1);
    id(1);
    b.close().close();
    b.open("idat").u32(0x01020304).u32(0x05060708).close();
    b.open("iprp").open("ipco");
    b.openFull("ispe", 0, 0).u32(256).u32(128).close();
    b.open("pixi").u32(0x03080808).close();
    b.open("irot").u8(1).close();
    b.open("imir").u8(1).close();
    b.openFull("rloc", 0, 0).u32(5).u32(6).close();
    b.openFull("auxC", 0, 0).text("urn:alpha").raw({1}).close();
    b.open("clap").u32(256).u32(1).u32(128).u32(1).u32(0).u32(1).u32(0).u32(1).close();
    b.close();
    // With version 0 and flags 0, each association is one byte: a 7-bit index plus a high
    // essential bit. So 0x81 is property 1 marked essential and 0x84 is property 4.
    b.openFull("ipma", 0, 0).u32(2).u16(1).u8(3).u8(0x81).u8(0x02).u8(0x03).u16(2).u8(1).u8(0x84).close();
    b.close();
    // The altr group 50 lists entities 1 and 2.
    b.open("grpl").openFull("altr", 0, 0).u32(50).u32(2).u32(1).u32(2).close().close();
    b.close();
}

// Each case builds its bytes, parses and rewrites them, and compares the result byte for byte.
// SCOPED_TRACE names the failing case.
TEST(RoundTripTest, BoxesWriteBackTheirBytes)
{
    struct Case {
        const char* name;
        Build build;
        std::function<std::vector<uint8_t>(const BoxBytes&)> rewrite;
    };
    // The ipma case uses version 1 with flags 1, which gives a 32-bit item ID and 16-bit
    // associations. That way index 300 with the essential bit 0x8000 fits, where 7 bits could not
    // hold it.
    const std::vector<Case> cases = {
        {"movie, version 0 headers", [](BoxBytes& b) { movie(b, 0); }, rewritten<MovieBox>},
        {"movie, version 1 headers", [](BoxBytes& b) { movie(b, 1); }, rewritten<MovieBox>},
        {"meta box, 16-bit references", [](BoxBytes& b) { metaBox(b, 0); }, rewritten<MetaBox>},
        {"meta box, 32-bit references", [](BoxBytes& b) { metaBox(b, 1); }, rewritten<MetaBox>},
        {"file type", [](BoxBytes& b) { b.open("ftyp").text("isom", false).u32(1).text("mp41", false).close(); },
            rewritten<FileTypeBox>},
        {"segment type", [](BoxBytes& b) { b.open("styp").text("msdh", false).u32(0).text("msix", false).close(); },
            rewritten<SegmentTypeBox>},
        {"MPEG-4 visual entry",
            [](BoxBytes& b) {
                b.open("mp4v");
                visualFields(b, "MPEG4 Visual Coding");
                // The ES descriptor holds a decoder configuration with no decoder-specific info,
                // followed by an SL descriptor (tag 6).
                b.openFull("esds", 0, 0).u8(3).raw({0x80, 0x80, 0x80, 0x1B}).u16(1).u8(0);
                b.u8(4).raw({0x80, 0x80, 0x80, 0x0D}).u8(0x20).u8(0x11).raw({0, 0, 0}).u32(0).u32(0);
                b.u8(6).raw({0x80, 0x80, 0x80, 0x01}).u8(2).close();
                b.close();
            },
            rewritten<MP4VisualSampleEntryBox>},
        {"sample-to-group, version 0", [](BoxBytes& b) { addSbgp(b, "roll", {{2, 1}, {3, 0}}); },
            rewritten<SampleToGroupBox>},
        {"item locations, version 2",
            [](BoxBytes& b) {
                // 0x88 twice makes the offset, length, base offset and index all 8 bytes wide.
                // Version 2 uses a 32-bit item count and ID, so 0x10001 fits. The item uses
                // construction method 2 with one extent: index 2, offset 3, length 4.
                b.openFull("iloc", 2, 0).u8(0x88).u8(0x88).u32(1).u32(0x10001).u16(2).u16(0).u64(1).u16(1);
                b.u64(2).u64(3).u64(4).close();
            },
            rewritten<ItemLocationBox>},
        {"property associations, wide",
            [](BoxBytes& b) { b.openFull("ipma", 1, 1).u32(1).u32(0x10000).u8(1).u16(0x8000 | 300).close(); },
            rewritten<ItemPropertyAssociation>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxBytes bytes;
        c.build(bytes);
        EXPECT_EQ(c.rewrite(bytes), bytes.bytes());
    }
}

} // namespace
