// Bit reader, spatial-audio payload reader and ISO layout table.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "processor/bit_stream.h"
#include "processor/iso_layout.h"
#include "processor/vr_spac_meta_reader.h"

namespace {

// Packs values most significant bit first into a growing byte vector; m_used counts the bits
// written so far, so unused low bits of the last byte stay zero.
class BitWriter {
public:
    // Writes the low `bits` bits of value from the highest down, e.g. put(512, 16) appends the
    // bytes 0x02 and 0x00; any higher bits of value are ignored.
    void put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            // A fresh zero byte is appended whenever the bit count sits on a byte boundary,
            // including the very first bit, so back() below always exists.
            if (m_used % 8 == 0) {
                m_bytes.push_back(0);
            }
            if ((value >> i) & 1u) {
                // Sets the bit at its position within the current byte, e.g. the third bit of a
                // byte (m_used % 8 == 2) is 0x20.
                m_bytes.back() |= static_cast<uint8_t>(0x80u >> (m_used % 8));
            }
            ++m_used;
        }
    }
    // Writes the float's IEEE bit pattern as one 32-bit value; memcpy copies the bits without a
    // numeric conversion.
    void putFloat(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        put(w, 32);
    }
    std::vector<uint8_t> m_bytes;
    int m_used = 0;
};

// Configuration payload: frame size 512, the given F and K, one group of `channels`.
std::vector<uint8_t> configPayload(int slots, int bands, int channels)
{
    BitWriter w;
    // Layout: 16-bit frame size, an 8-bit value read back as reserved, 16-bit slots, 16-bit bands,
    // three floats per band, an 8-bit group count, an 8-bit channel count, three floats per
    // channel; that is 7 + 12 * bands + 2 + 12 * channels bytes.
    w.put(512, 16);
    w.put(7, 8);
    w.put(slots, 16);
    w.put(bands, 16);
    for (int k = 0; k < bands; ++k) {
        // The first band float grows with the band, so band 31 holds 3200; the test reads the
        // third float of each band back as bandDirectGain.
        w.putFloat(100.0f * (k + 1));
        w.putFloat(0.5f);
        w.putFloat(0.25f);
    }
    w.put(1, 8);
    w.put(channels, 8);
    for (int c = 0; c < channels; ++c) {
        // The first channel float is 0.1 * c and the third is 1.0; the test reads these back as
        // channelAzimuth and channelDistance.
        w.putFloat(0.1f * c);
        w.putFloat(-0.2f);
        w.putFloat(1.0f);
    }
    return w.m_bytes;
}

// Turns a raw 32-bit word from the box back into a float, the inverse of putFloat, so the test
// compares exact bit patterns.
float asFloat(uint32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

} // namespace

TEST(BitStream, ReadsAlignsAndWraps)
{
    const uint8_t ab[] = { 0xAB, 0xCD };
    bs_state bs;
    ASSERT_EQ(bs_init(&bs, ab, 2), 0);
    // Twelve bits of AB CD give 0xABC; four bits are then left before the byte boundary, so
    // aligning skips 4 and brings the count to 16, and a second align at the boundary skips
    // nothing.
    EXPECT_EQ(bs_getbits(&bs, 12), 0xABCu);
    EXPECT_EQ(bs_read_byte_align(&bs), 4);
    EXPECT_EQ(bs_bits_processed(&bs), 16);
    EXPECT_EQ(bs_read_byte_align(&bs), 0);

    bs_reset(&bs);
    EXPECT_EQ(bs_getbits(&bs, 24), 0xABCDABu); // the third byte is the first again
    EXPECT_EQ(bs_bits_processed(&bs), 24);
    bs_reset(&bs);
    // A zero-bit read returns 0 without moving, so the skip of 4 starts at the first byte and the
    // 32 bits wrap round as B C D A B C D A, leaving 36 bits processed.
    EXPECT_EQ(bs_getbits(&bs, 0), 0u);
    bs_skipbits(&bs, 4);
    EXPECT_EQ(bs_getbits(&bs, 32), 0xBCDABCDAu);
    EXPECT_EQ(bs_bits_processed(&bs), 36);
}

// A zero-length init returns -1, and the state it leaves gives 0 for reads while skips and aligns
// move nothing; the reader refuses the same empty buffer.
TEST(BitStream, EmptyBufferIsAnError)
{
    const uint8_t one = 0xFF;
    bs_state bs;
    EXPECT_EQ(bs_init(&bs, &one, 0), -1);
    EXPECT_EQ(bs_getbits(&bs, 8), 0u);
    bs_skipbits(&bs, 9);
    EXPECT_EQ(bs_read_byte_align(&bs), 0);

    vraudiometa::VRSpacMetaReader reader;
    EXPECT_EQ(reader.init(&one, 0), -1);
    vraudio::SPACConfigBox sizes {};
    EXPECT_EQ(reader.readConfigSizes(&sizes), -1);
}

TEST(SpacMetaReader, ConfigPayloadLengthMustMatch)
{
    const std::vector<uint8_t> good = configPayload(1, 32, 8);
    // 489 = 7 header bytes + 32 bands * 12 + 2 + 8 channels * 12.
    ASSERT_EQ(good.size(), 489u);
    struct Case {
        const char* name;
        int delta;
        int result;
    } cases[] = { { "exact", 0, 0 }, { "one byte more", 1, -2 }, { "one byte less", -1, -2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> payload = good;
        // Resizing pads with one zero byte or drops the last byte.
        payload.resize(payload.size() + c.delta, 0);
        vraudiometa::VRSpacMetaReader reader;
        ASSERT_EQ(reader.init(payload.data(), static_cast<int>(payload.size())), 0);
        vraudio::SPACConfigBox sizes {};
        const int first = reader.readConfigSizes(&sizes);
        vraudio::SPACConfigBox* box = nullptr;
        vraudio::SPACSample* sample = nullptr;
        // The boxes are sized from the counts that readConfigSizes read, so that call must come
        // first; readConfigbox then fills the box from the same buffer.
        ASSERT_TRUE(vraudio::createSpacBoxes(&sample, &box, &sizes));
        const int second = reader.readConfigbox(box);
        // Either step failing collapses to -2, so the table does not pin down which step refused
        // the wrong length.
        EXPECT_EQ(first == 0 && second == 0 ? 0 : -2, c.result);
        if (c.result == 0) {
            // expectedSize equals the whole payload length; band 31's upper edge is 100 * 32, and
            // 0.1f * 7 is not exact, hence EXPECT_FLOAT_EQ for the azimuth.
            EXPECT_EQ(box->expectedSize, 489);
            EXPECT_EQ(box->frameSize, 512);
            EXPECT_EQ(box->reserved, 7);
            EXPECT_EQ(box->channels, 8);
            EXPECT_EQ(asFloat(box->bandUpper[31]), 3200.0f);
            EXPECT_EQ(asFloat(box->bandDirectGain[3]), 0.25f);
            EXPECT_FLOAT_EQ(asFloat(box->channelAzimuth[7]), 0.7f);
            EXPECT_EQ(asFloat(box->channelDistance[0]), 1.0f);
        }
        vraudio::freeSpacSample(sample);
        vraudio::freeSpacConfigBox(box);
    }
}

TEST(SpacMetaReader, SamplePayloadDecodesCodes)
{
    const std::vector<uint8_t> config = configPayload(1, 32, 8);
    vraudiometa::VRSpacMetaReader reader;
    ASSERT_EQ(reader.init(config.data(), static_cast<int>(config.size())), 0);
    vraudio::SPACConfigBox sizes {};
    ASSERT_EQ(reader.readConfigSizes(&sizes), 0);
    vraudio::SPACConfigBox* box = nullptr;
    vraudio::SPACSample* sample = nullptr;
    ASSERT_TRUE(vraudio::createSpacBoxes(&sample, &box, &sizes));
    ASSERT_EQ(reader.readConfigbox(box), 0);

    BitWriter w;
    // Each band takes 9 + 7 + 8 = 24 bits, three bytes, so 32 bands in one slot make 96 bytes.
    for (int k = 0; k < 32; ++k) {
        // Band 0 carries the extreme codes (azimuth -256, elevation 63, ratio 255) and band 1 the
        // opposite signs (128, -63, 0); negatives are masked to two's complement, e.g. -256 &
        // 0x1FF = 0x100.
        const int az = k == 0 ? -256 : (k == 1 ? 128 : 0);
        const int el = k == 0 ? 63 : (k == 1 ? -63 : 0);
        const int ratio = k == 0 ? 255 : 0;
        w.put(static_cast<uint32_t>(az) & 0x1FF, 9);
        w.put(static_cast<uint32_t>(el) & 0x7F, 7);
        w.put(ratio, 8);
    }
    ASSERT_EQ(w.m_bytes.size(), 96u);
    ASSERT_EQ(reader.init(w.m_bytes.data(), 96), 0);
    ASSERT_EQ(reader.readSamplebox(sample, box), 0);
    EXPECT_EQ(sample->totalValues, 96);
    const auto decode = [](uint32_t word, float* az, float* el, float* ratio) {
        // Expects azimuth in bits 0-8, elevation in bits 9-15 and ratio in bits 16-23, each
        // sign-extended; e.g. elevation -63 is stored as 0x41 = 65, bit 15 is set, and 65 - 128 =
        // -63, which gives -pi/2.
        const int a = static_cast<int>(word & 0x1FF) - ((word & 0x100) ? 512 : 0);
        const int e = static_cast<int>((word >> 9) & 0x7F) - ((word & 0x8000) ? 128 : 0);
        *az = static_cast<float>(a * M_PI / 256);
        *el = static_cast<float>(e / 63.0 * M_PI / 2);
        *ratio = static_cast<float>((word >> 16) & 0xFF) / 255.0f;
    };
    float az, el, ratio;
    decode(sample->rows[0][0], &az, &el, &ratio);
    EXPECT_FLOAT_EQ(az, static_cast<float>(-M_PI));
    EXPECT_FLOAT_EQ(el, static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(ratio, 1.0f);
    decode(sample->rows[0][1], &az, &el, &ratio);
    EXPECT_FLOAT_EQ(az, static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(el, static_cast<float>(-M_PI / 2));
    EXPECT_FLOAT_EQ(ratio, 0.0f);

    // One byte short of the 96 the configuration implies gives -2; a null sample gives -1.
    std::vector<uint8_t> shortSample(w.m_bytes.begin(), w.m_bytes.end() - 1);
    ASSERT_EQ(reader.init(shortSample.data(), 95), 0);
    EXPECT_EQ(reader.readSamplebox(sample, box), -2);
    EXPECT_EQ(reader.readSamplebox(nullptr, box), -1);
    vraudio::freeSpacSample(sample);
    vraudio::freeSpacConfigBox(box);
}

// Zero bands or zero slots are refused; 1 x 32767 is accepted but 32767 x 32767 is refused.
TEST(SpacMetaRecords, SampleSizesAreBounded)
{
    struct Case {
        int bands, slots;
        bool ok;
    } cases[] = { { 0, 1, false }, { 1, 0, false }, { 32768, 1, false }, { 1, 32767, true },
        { 32767, 32767, false }, { 32, 16, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bands << " x " << c.slots);
        vraudio::SPACSample* sample = nullptr;
        // The return and the pointer agree: on refusal the sample stays null, and freeing null is
        // accepted below.
        EXPECT_EQ(vraudio::createSpacSample(&sample, c.bands, c.slots), c.ok);
        EXPECT_EQ(sample != nullptr, c.ok);
        vraudio::freeSpacSample(sample);
    }
    vraudio::freeSpacSample(nullptr);
    vraudio::freeSpacConfigBox(nullptr);
}

TEST(SpacMetaReader, HugeCountsInATinyPayloadAreRefused)
{
    // K = 65535 and F = 32767 claimed by 9 bytes: refused before anything is sized from it.
    const uint8_t payload[] = { 0x02, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00 };
    vraudiometa::VRSpacMetaReader reader;
    ASSERT_EQ(reader.init(payload, sizeof payload), 0);
    vraudio::SPACConfigBox sizes {};
    EXPECT_EQ(reader.readConfigSizes(&sizes), -2);
    // The band count is stored in sizes even though the call fails, so a caller must check the
    // return value before using sizes.
    EXPECT_EQ(sizes.bands, 65535);
}

// Lookup is by name with a count of 0 or by count with a null name; the name "5.1" together with 6
// and the count 3 alone each find nothing.
TEST(IsoLayout, FindsByNameOrCount)
{
    const IsoLayout* l40 = iso_find_layout("4.0", 0);
    ASSERT_NE(l40, nullptr);
    EXPECT_EQ(l40->channels, 4);
    EXPECT_EQ(l40->positions[3].azimuth, 180);
    const IsoLayout* quad = iso_find_layout(nullptr, 4);
    ASSERT_NE(quad, nullptr);
    EXPECT_STREQ(quad->name, "quad");
    EXPECT_EQ(iso_find_layout("5.1", 6), nullptr);
    EXPECT_EQ(iso_find_layout(nullptr, 3), nullptr);
    const IsoLayout* l13 = iso_find_layout("13.0", 0);
    ASSERT_NE(l13, nullptr);
    // Positions are indexed from 0, so [12] is the last of the 13 channels.
    EXPECT_EQ(l13->positions[12].elevation, 90);
    EXPECT_EQ(iso_find_layout("14.0", 0)->positions[13].elevation, -25);
}
