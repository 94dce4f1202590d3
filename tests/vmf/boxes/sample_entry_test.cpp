// Sample entries from small hand-made byte streams: audio entries with their sampling rate,
// channel layout and elementary stream descriptor, the spatial-audio configuration, visual
// entries with their decoder configuration records, and the URI metadata entries.
#include "box_bytes.h"

#include "vmf/boxes/AudioSampleEntryBox.h"
#include "vmf/boxes/UriMetaSampleEntryBox.h"
#include "vmf/boxes/VisualSampleEntryBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Children = std::function<void(BoxBytes&)>;

// Writes the start shared by every entry: six reserved zero bytes and data reference index 1.
void sampleEntryFields(BoxBytes& b)
{
    b.raw({0, 0, 0, 0, 0, 0}).u16(1);
}

// version becomes the first u16 after the shared fields. channels and rate come back through
// getChannelCount and getSampleRate. The children are written before the box closes.
BoxBytes audioEntry(const char (&type)[5], uint16_t version, uint16_t channels, uint32_t rate, const Children& children)
{
    BoxBytes b;
    b.open(type);
    sampleEntryFields(b);
    // The rate is written in 16.16 fixed point, so 44100 becomes 44100 << 16.
    b.u16(version).u16(0).u32(0).u16(channels).u16(16).u16(0).u16(0).u32(rate << 16);
    children(b);
    b.close();
    return b;
}

// Builds a 384 by 192 entry. nameLength is only the name's length byte, while the 31 name bytes
// are always 'x', so the length can be pushed past the field to test the parser's limit.
BoxBytes visualEntry(const char (&type)[5], uint8_t nameLength, const Children& children)
{
    BoxBytes b;
    b.open(type);
    sampleEntryFields(b);
    b.u16(0).u16(0).u32(0).u32(0).u32(0).u16(384).u16(192).u32(0x00480000).u32(0x00480000).u32(0).u16(1);
    b.u8(nameLength).raw(std::vector<uint8_t>(31, 'x')).u16(24).u16(0xFFFF);
    children(b);
    b.close();
    return b;
}

void addEsds(BoxBytes& b, const std::vector<uint8_t>& afterDecoderConfig, uint8_t esFlags = 0)
{
    // Writes an ES descriptor: tag 3, size in the four-byte form 80 80 80 40, ES ID 1, then the
    // flags byte.
    b.openFull("esds", 0, 0).u8(3).u8(0x80).u8(0x80).u8(0x80).u8(40).u16(1).u8(esFlags);
    // 0x40 is the URL flag. A zero URL length byte follows it.
    if (esFlags & 0x40) {
        b.u8(0);
    }
    // The DecoderConfigDescriptor has tag 4 and a one-byte size of 20. 0x15 holds the stream type
    // in its top six bits: 0x15 >> 2 is 5, the value the mp4a test expects.
    b.u8(4).u8(20).u8(0x40).u8(0x15).raw({0, 0, 0}).u32(128000).u32(128000);
    // afterDecoderConfig holds whatever descriptors follow, e.g. tag 5 decoder info or tag 6.
    b.raw(afterDecoderConfig);
    b.close();
}

void addChnl(BoxBytes& b, uint8_t structure, uint8_t definedLayout, const std::vector<uint8_t>& rest)
{
    b.openFull("chnl", 0, 0).u8(structure);
    // The low bit of structure adds the defined layout byte. rest holds either the speaker list or
    // the omitted channels map and object count.
    if (structure & 1) {
        b.u8(definedLayout);
    }
    b.raw(rest).close();
}

void addSpac(BoxBytes& b)
{
    // Writes config word 1024, a zero byte, config word 16, then a position count of 2.
    b.openFull("spaC", 0, 0).u16(1024).u8(0).u16(16).u16(2);
    for (int i = 0; i < 6; ++i) {
        b.u32(0x3F800000); // 1.0f
    }
    // One group of three positions follows the six floats of the two positions.
    b.u8(1).u8(3);
    for (int i = 0; i < 9; ++i) {
        b.u32(0x40000000); // 2.0f
    }
    b.raw({0xAA, 0xBB}).close();
}

TEST(AudioSampleEntryTest, ChildrenOfAnMp4aEntry)
{
    // The entry is version 0 and carries esds, chnl and srat children.
    const BoxBytes entry = audioEntry("mp4a", 0, 2, 44100, [](BoxBytes& b) {
        addEsds(b, {5, 0x80, 0x80, 0x80, 0x02, 0x11, 0x90});
        // Defined layout 0 means speakers are listed, one per channel, using the entry's count of
        // 2. Speaker 126 adds azimuth bytes FF E2 and an elevation byte 10.
        addChnl(b, 1, 0, {2, 126, 0xFF, 0xE2, 10});
        b.openFull("srat", 0, 0).u32(96000).close();
    });
    MP4AudioSampleEntryBox audio = parsedAs<MP4AudioSampleEntryBox>(entry);
    EXPECT_EQ(audio.getSampleRate(), 44100u);
    EXPECT_EQ(audio.getChannelCount(), 2u);
    EXPECT_FALSE(audio.hasSamplingRateBox()); // only version 1 entries take "srat"
    ASSERT_TRUE(audio.hasChannelLayoutBox());
    const auto layouts = audio.getChannelLayoutBox().getChannelLayouts();
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0].speakerPosition, 2);
    EXPECT_EQ(layouts[1].speakerPosition, 126);
    EXPECT_EQ(layouts[1].azimuth, -30);
    EXPECT_EQ(layouts[1].elevation, 10);
    // info starts empty, so a success leaves exactly the two decoder-specific bytes in it.
    VMF::Vector<uint8_t> info;
    ASSERT_TRUE(audio.getESDBox().getOneParameterSet(info)); // its size was written 80 80 80 02
    EXPECT_EQ(info, (VMF::Vector<uint8_t> {0x11, 0x90}));
    EXPECT_EQ(audio.getESDBox().getObjectTypeIndication(), 0x40);
    EXPECT_EQ(audio.getESDBox().getStreamType(), 5);

    const BoxBytes version1 = audioEntry("mp4a", 1, 2, 48000, [](BoxBytes& b) {
        b.openFull("srat", 0, 0).u32(96000).close();
    });
    MP4AudioSampleEntryBox withRate = parsedAs<MP4AudioSampleEntryBox>(version1);
    ASSERT_TRUE(withRate.hasSamplingRateBox());
    EXPECT_EQ(withRate.getSamplingRateBox().getSamplingRate(), 96000u);
    // This entry has no esds child, so no decoder info is found.
    EXPECT_FALSE(withRate.getESDBox().getOneParameterSet(info));

    const BoxBytes version2 = audioEntry("mp4a", 2, 2, 48000, [](BoxBytes&) {});
    // failureText returns the message thrown while parsing. For version 2 the error names the
    // version 1 parser.
    EXPECT_EQ(failureText([&] { parsedAs<MP4AudioSampleEntryBox>(version2); }),
        "AudioSampleEntryV1Box::parseBox Error: trying to read version other than 0 or 1");
}

TEST(AudioSampleEntryTest, ChannelLayouts)
{
    BoxBytes predefined;
    // Structure 3 sets both low bits. That gives layout 5, an 8-byte omitted channels map ending
    // in 0x0C, then an object count of 4. With a defined layout no speaker list is read.
    addChnl(predefined, 3, 5, {0, 0, 0, 0, 0, 0, 0, 0x0C, 4});
    ChannelLayoutBox layout = parsedAs<ChannelLayoutBox>(predefined);
    EXPECT_EQ(layout.getDefinedLayout(), 5);
    EXPECT_EQ(layout.getOmittedChannelsMap(), 0x0Cu);
    EXPECT_EQ(layout.getObjectCount(), 4);
    EXPECT_TRUE(layout.getChannelLayouts().empty());

    // Listed positions: the count comes from the entry and must fit in the box.
    BoxBytes listed;
    addChnl(listed, 1, 0, {1, 2});
    ChannelLayoutBox tooMany;
    // parseBox is called directly, so the channel count is set by hand to 3 while only two speaker
    // bytes follow.
    tooMany.setChannelNumber(3);
    BitStream stream = listed.stream();
    EXPECT_EQ(failureText([&] { tooMany.parseBox(stream); }), "ChannelLayoutBox channel count exceeds the box");
}

TEST(AudioSampleEntryTest, ElementaryStreamDescriptors)
{
    struct Case {
        const char* name;
        std::function<void(BoxBytes&)> build;
        std::string error;
        bool hasInfo;
    };
    // error is the expected failure text, empty for success. hasInfo says whether decoder info
    // (tag 5) is found.
    const std::vector<Case> cases = {
        {"SL descriptor instead of decoder information", [](BoxBytes& b) { addEsds(b, {6, 1, 2}); }, "", false},
        {"nothing after the decoder configuration", [](BoxBytes& b) { addEsds(b, {}); }, "", false},
        {"URL flag with an empty URL", [](BoxBytes& b) { addEsds(b, {5, 1, 0x12}, 0x40); }, "", true},
        {"decoder information longer than the box", [](BoxBytes& b) { addEsds(b, {5, 9, 0x12}); },
            "BitStream::read8BitsArray trying to read outside of mStorage", false},
        {"first tag not 3", [](BoxBytes& b) { b.openFull("esds", 0, 0).u8(4).u8(0).close(); },
            "ElementaryStreamDescritorBox ES_Descriptor.ES_DescrTag not valid", false},
        {"second tag not 4", [](BoxBytes& b) { b.openFull("esds", 0, 0).u8(3).u8(5).u16(1).u8(0).u8(5).close(); },
            "ElementaryStreamDescritorBox DecoderConfigDescriptor.DecoderConfigDescrTag not valid", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxBytes b;
        c.build(b);
        ElementaryStreamDescriptorBox esds;
        BitStream stream = b.stream();
        EXPECT_EQ(failureText([&] { esds.parseBox(stream); }), c.error);
        if (!c.error.empty()) {
            // Only cases that parse go on to query the decoder info.
            continue; // a failed box is partly filled and discarded
        }
        // info is seeded with 9 so a case without info can show that getOneParameterSet left it
        // untouched.
        VMF::Vector<uint8_t> info {9};
        EXPECT_EQ(esds.getOneParameterSet(info), c.hasInfo);
        if (!c.hasInfo) {
            EXPECT_EQ(info, VMF::Vector<uint8_t> {9});
        }
    }
}

TEST(AudioSampleEntryTest, SpatialAudioConfiguration)
{
    BoxBytes b;
    addSpac(b);
    SPACConfigBox spac = parsedAs<SPACConfigBox>(b);
    EXPECT_EQ(spac.getConfigWord1(), 1024);
    EXPECT_EQ(spac.getConfigWord2(), 16);
    ASSERT_EQ(spac.getPositions().size(), 2u);
    // The second position's three floats are all 1.0.
    EXPECT_EQ(spac.getPositions()[1].z, 1.0f);
    ASSERT_EQ(spac.getPositionGroups().size(), 1u);
    ASSERT_EQ(spac.getPositionGroups()[0].size(), 3u);
    // The one group's three positions are read from floats of 2.0.
    EXPECT_EQ(spac.getPositionGroups()[0][2].x, 2.0f);
    VMF::Vector<uint8_t> data;
    spac.getConfigData(data);
    const std::vector<uint8_t> whole = b.bytes();
    // getConfigData returns the box body after its 12-byte header (8 bytes of size and type plus 4
    // of version and flags), which is why the comparison starts at whole.begin() + 12.
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), std::vector<uint8_t>(whole.begin() + 12, whole.end()));
}

void addAvcC(BoxBytes& b, uint8_t profile, const std::vector<std::vector<uint8_t>>& sps,
    const std::vector<uint8_t>& tail = {})
{
    // 0xE0 keeps the reserved bits, and the low five bits hold the SPS count.
    b.open("avcC").u8(1).u8(profile).u8(0).u8(30).u8(0xFF).u8(uint8_t(0xE0 | sps.size()));
    for (const auto& unit : sps) {
        b.u16(uint16_t(unit.size())).raw(unit);
    }
    // One PPS of 2 bytes follows the SPS list, then tail as given.
    b.u8(1).u16(2).raw({0x68, 0xEF}).raw(tail).close();
}

void addClap(BoxBytes& b)
{
    // The horizontal offset is written as uint32_t(-2) over 1.
    b.open("clap").u32(380).u32(1).u32(190).u32(1).u32(uint32_t(-2)).u32(1).u32(0).u32(1).close();
}

TEST(VisualSampleEntryTest, PictureSizeNameAndCleanAperture)
{
    // A length byte of 31 fills the name field exactly and parses. 32 is rejected with the message
    // shown.
    EXPECT_EQ(failureText([] { parsedAs<AvcSampleEntry>(visualEntry("avc1", 31, [](BoxBytes&) {})); }), "");
    EXPECT_EQ(failureText([] { parsedAs<AvcSampleEntry>(visualEntry("avc1", 32, [](BoxBytes&) {})); }),
        "Too long compressorname string length read from VisualSampleEntry (>31 bytes).");

    // A clap placed before avcC is returned. In clapSecond the same clap placed after avcC is not,
    // so child order changes the result.
    AvcSampleEntry clapFirst = parsedAs<AvcSampleEntry>(visualEntry("avc1", 4, [](BoxBytes& b) {
        addClap(b);
        addAvcC(b, 66, {{0x67, 1}});
    }));
    EXPECT_EQ(clapFirst.getWidth(), 384);
    EXPECT_EQ(clapFirst.getHeight(), 192);
    ASSERT_NE(clapFirst.getClap(), nullptr);
    EXPECT_EQ(clapFirst.getClap()->getHorizOffset(), CleanAperture::Fraction(uint32_t(-2), 1));
    EXPECT_EQ(clapFirst.getCodingConstraintsBox(), nullptr);

    AvcSampleEntry clapSecond = parsedAs<AvcSampleEntry>(visualEntry("avc1", 4, [](BoxBytes& b) {
        addAvcC(b, 66, {{0x67, 1}});
        addClap(b);
        // The ccst fields read as one bit, one bit and four bits. 0xB0 is 1011 0000, giving all
        // reference pictures intra 1, intra prediction 0 and 12 references per picture.
        b.openFull("ccst", 0, 0).u32(0xB0000000).close();
    }));
    EXPECT_EQ(clapSecond.getClap(), nullptr);
    ASSERT_NE(clapSecond.getCodingConstraintsBox(), nullptr);
    EXPECT_TRUE(clapSecond.getCodingConstraintsBox()->getAllRefPicsIntra());
    EXPECT_FALSE(clapSecond.getCodingConstraintsBox()->getIntraPredUsed());
    EXPECT_EQ(clapSecond.getCodingConstraintsBox()->getMaxRefPerPic(), 12);

    // Even with a ccst child, an mp4v entry returns no coding constraints box.
    MP4VisualSampleEntryBox mpeg4 = parsedAs<MP4VisualSampleEntryBox>(visualEntry("mp4v", 0, [](BoxBytes& b) {
        b.openFull("ccst", 0, 0).u32(0x80000000).close();
    }));
    EXPECT_EQ(mpeg4.getCodingConstraintsBox(), nullptr);
}

TEST(VisualSampleEntryTest, AvcDecoderConfiguration)
{
    BoxBytes twoSets;
    // There are two SPS units, of 3 and 2 bytes. Profile 66 leaves the tail FD F8 unread.
    addAvcC(twoSets, 66, {{0x67, 1, 2}, {0x67, 3}}, {0xFD, 0xF8});
    AvcConfigurationBox avc = parsedAs<AvcConfigurationBox>(twoSets);
    const NalUnitArray* sps = avc.getConfiguration().getNalUnitArrays().find(7);
    ASSERT_NE(sps, nullptr);
    EXPECT_EQ(sps->nalUnits.size(), 2u);
    VMF::Vector<uint8_t> bytes {0xEE};
    // The call appends a four-byte start code and the first unit of type 7 to what the vector
    // holds. 0xEE stays in front, giving 8 bytes.
    avc.getConfiguration().getOneParameterSet(bytes, 7);
    EXPECT_EQ(bytes, (VMF::Vector<uint8_t> {0xEE, 0, 0, 0, 1, 0x67, 1, 2}));
    avc.getConfiguration().getOneParameterSet(bytes, 13);
    EXPECT_EQ(bytes.size(), 8u); // no such unit: nothing appended
    EXPECT_EQ(avc.getConfiguration().getChromaFormat(), 0); // profile 66 ignores the tail

    BoxBytes highWithoutExtension;
    addAvcC(highWithoutExtension, 100, {{0x67, 0x64}});
    AvcConfigurationBox high = parsedAs<AvcConfigurationBox>(highWithoutExtension);
    EXPECT_EQ(high.getConfiguration().getChromaFormat(), 0);
    EXPECT_EQ(high.getConfiguration().getNalUnitArrays().find(13), nullptr);

    BoxBytes highWithExtension;
    // Profile 100 reads the tail. The low two bits of 0xFD give chroma format 1, and the low three
    // bits of 0xFA and 0xFB give bit depths 2 and 3. Then comes one extension set of one byte,
    // 0x6D, whose low five bits are NAL type 13.
    addAvcC(highWithExtension, 100, {{0x67, 0x64}}, {0xFD, 0xFA, 0xFB, 0x01, 0x00, 0x01, 0x6D});
    AvcConfigurationBox extended = parsedAs<AvcConfigurationBox>(highWithExtension);
    EXPECT_EQ(extended.getConfiguration().getChromaFormat(), 1);
    EXPECT_EQ(extended.getConfiguration().getBitDepthLumaMinus8(), 2);
    EXPECT_EQ(extended.getConfiguration().getBitDepthChromaMinus8(), 3);
    ASSERT_NE(extended.getConfiguration().getNalUnitArrays().find(13), nullptr);

    // Start codes are stripped when two or more zeros and a one lead the unit.
    AvcDecoderConfigurationRecord record;
    record.addNalUnit({0, 0, 1, 0x67, 9}, 7, 0);
    record.addNalUnit({0, 1, 0x68}, 8, 0);
    EXPECT_EQ(record.getNalUnitArrays().find(7)->nalUnits[0], (VMF::Vector<uint8_t> {0x67, 9}));
    EXPECT_EQ(record.getNalUnitArrays().find(8)->nalUnits[0], (VMF::Vector<uint8_t> {0, 1, 0x68}));
}

TEST(VisualSampleEntryTest, HevcArraysAndVrMetadataTypes)
{
    BoxBytes b;
    // Two arrays follow. Both have NAL type 33 with one 2-byte unit each, and only the first has
    // the completeness bit 0x80.
    b.open("hvcC").u8(1).u8(1).u32(0x60000000).raw({0x90, 0, 0, 0, 0, 0}).u8(90).u16(0xF000).u8(0xFC).u8(0xFD);
    b.u8(0xF8).u8(0xF8).u16(0).u8(0x0F).u8(2);
    b.u8(0x80 | 33).u16(1).u16(2).raw({0x42, 1});
    b.u8(33).u16(1).u16(2).raw({0x42, 2});
    b.close();
    HevcConfigurationBox hevc = parsedAs<HevcConfigurationBox>(b);
    const auto& arrays = hevc.getConfiguration().getNalUnitArrays();
    // Arrays of the same type come back as a single array of two units, which keeps the first
    // array's completeness.
    ASSERT_EQ(arrays.arrays().size(), 1u);
    EXPECT_EQ(arrays.arrayCount(), 1);
    EXPECT_EQ(arrays.arrays()[0].arrayCompleteness, 1);
    EXPECT_EQ(arrays.arrays()[0].nalUnits.size(), 2u);
    EXPECT_EQ(hevc.getConfiguration().getGeneralLevelIdc(), 90);
    VMF::Vector<uint8_t> sps;
    // sps starts empty, so it ends as a start code plus the first type-33 unit only.
    hevc.getConfiguration().getOneParameterSet(sps, 33);
    EXPECT_EQ(sps, (VMF::Vector<uint8_t> {0, 0, 0, 1, 0x42, 1}));

    BoxBytes odd;
    // Two metadata types are followed by one odd byte that is too short for a third; only 1 and 7
    // come back.
    odd.openFull("vrvC", 0, 0).u16(1).u16(7).u8(3).close();
    EXPECT_EQ(parsedAs<VRVideoMetadataConfigBox>(odd).getMetadataTypes(), (VMF::Vector<uint16_t> {1, 7}));
    BoxBytes empty;
    empty.openFull("vrvC", 0, 0).close();
    EXPECT_TRUE(parsedAs<VRVideoMetadataConfigBox>(empty).getMetadataTypes().empty());
}

const char* const kVideoUrn = "urn:kelto:vr:metadata:video:1:0";
const char* const kSpacUrn = "urn:kelto:vr:metadata:spac:1:0";

// Writes the shared fields, then the given children; urim adds no fields of its own here.
BoxBytes uriEntry(const Children& children)
{
    BoxBytes b;
    b.open("urim");
    sampleEntryFields(b);
    children(b);
    b.close();
    return b;
}

void addUri(BoxBytes& b, const std::string& uri)
{
    b.openFull("uri ", 0, 0).text(uri).close();
}

void addUriInit(BoxBytes& b, const Children& payload)
{
    b.openFull("uriI", 0, 0);
    payload(b);
    b.close();
}

void addVrvC(BoxBytes& b)
{
    b.openFull("vrvC", 0, 0).u16(1).u16(2).close();
}

TEST(UriMetaSampleEntryTest, KindFromTheUrn)
{
    struct Case {
        std::string uri;
        uint32_t kind;
    };
    // Only an exact, case-sensitive match of the whole URN gives a kind. An extra or a missing
    // trailing character gives 0.
    const std::vector<Case> cases = {
        {kVideoUrn, 1},
        {"urn:kelto:vr:metadata:audio:object:1:0", 2},
        {kSpacUrn, 3},
        {"urn:kelto:vr:metadata:orientation:1:0", 4},
        {std::string(kVideoUrn) + "x", 0},
        {"URN:KELTO:VR:METADATA:VIDEO:1:0", 0},
        {"urn:kelto:vr:metadata:video:1:", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        UriMetaSampleEntryBox entry = parsedAs<UriMetaSampleEntryBox>(uriEntry([&](BoxBytes& b) {
            addUri(b, c.uri);
            b.open("free").u32(0).close(); // unknown children are skipped
        }));
        EXPECT_EQ(entry.getVRMetadataType(), c.kind);
    }
}

TEST(UriMetaSampleEntryTest, InitializationBoxes)
{
    UriMetaSampleEntryBox video = parsedAs<UriMetaSampleEntryBox>(uriEntry([](BoxBytes& b) {
        addUri(b, kVideoUrn);
        addUriInit(b, addVrvC);
    }));
    // After a video URN, the vrvC child is typed as a video configuration.
    EXPECT_EQ(video.getUriInitBox().getInitDataType(), UriInitBox::VRVideoConfiguration);
    EXPECT_EQ(video.getUriInitBox().getVRVideoMetadataConfigBox().getMetadataTypes(), (VMF::Vector<uint16_t> {1, 2}));

    UriMetaSampleEntryBox spac = parsedAs<UriMetaSampleEntryBox>(uriEntry([](BoxBytes& b) {
        addUri(b, kSpacUrn);
        addUriInit(b, addSpac);
    }));
    EXPECT_EQ(spac.getVRMetadataType(), 3u);
    EXPECT_EQ(spac.getUriInitBox().getInitDataType(), UriInitBox::SpacConfiguration);
    EXPECT_EQ(spac.getUriInitBox().getSPACConfigBox().getConfigWord1(), 1024);

    // Before the "uri " box the child's own type still decides, but the type stays raw.
    UriMetaSampleEntryBox early = parsedAs<UriMetaSampleEntryBox>(uriEntry([](BoxBytes& b) {
        addUriInit(b, addVrvC);
        addUri(b, kVideoUrn);
    }));
    EXPECT_EQ(early.getUriInitBox().getInitDataType(), UriInitBox::RawData);
    EXPECT_EQ(early.getUriInitBox().getVRVideoMetadataConfigBox().getMetadataTypes().size(), 2u);

    UriMetaSampleEntryBox shortInit = parsedAs<UriMetaSampleEntryBox>(uriEntry([](BoxBytes& b) {
        addUri(b, kVideoUrn);
        // Seven bytes do not make a complete child box. The init box is still present, but its raw
        // data stays empty.
        addUriInit(b, [](BoxBytes& init) { init.raw({1, 2, 3, 4, 5, 6, 7}); });
    }));
    EXPECT_TRUE(shortInit.hasUriInitBox());
    EXPECT_TRUE(shortInit.getUriInitBox().getRawInitData().empty());

    UriMetaSampleEntryBox raw = parsedAs<UriMetaSampleEntryBox>(uriEntry([](BoxBytes& b) {
        addUri(b, "urn:other");
        addUriInit(b, [](BoxBytes& init) { init.open("abcd").u16(0x1234).close(); });
    }));
    // For an unknown URN the whole child box is kept raw: size 10 (8-byte header plus 2), type
    // abcd, then 0x1234.
    EXPECT_EQ(raw.getUriInitBox().getRawInitData(),
        (VMF::Vector<uint8_t> {0, 0, 0, 10, 'a', 'b', 'c', 'd', 0x12, 0x34}));

    // Parsing fails without a uri box, whether or not an init box is present.
    EXPECT_EQ(failureText([] { parsedAs<UriMetaSampleEntryBox>(uriEntry([](BoxBytes& b) { addUriInit(b, addVrvC); })); }),
        "UriMetaSampleEntryBox couldn't found URI box");
    EXPECT_EQ(failureText([] { parsedAs<UriMetaSampleEntryBox>(uriEntry([](BoxBytes&) {})); }),
        "UriMetaSampleEntryBox couldn't found URI box");
}

} // namespace
