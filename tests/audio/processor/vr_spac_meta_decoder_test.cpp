// Spatial-audio metadata decoder: the registry, the processor chosen for a payload, refusals of
// hostile configuration and sample payloads, the value maps, the ISO layouts of loudspeaker
// output, and the sample format scaler.
#include <processor/processor_config.h>
#include <processor/sample_format_scaler.h>
#include <processor/vr_decoder.h>
#include <processor/vr_spac_meta_reader.h>

#include "support/spac_payload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using vexotest::spacConfigPayload;
using vexotest::spacSamplePayload;

// Every test builds a fresh decoder for the metadata mode, so no state carries over from an
// earlier init or decode.
std::unique_ptr<vraudio::VRDecoder> makeDecoder()
{
    return std::unique_ptr<vraudio::VRDecoder>(vraudio::VRDecoder::create(vraudio::DecodingModeSpacMetadata));
}

// Fills only what a binaural init needs: 48 kHz, two outputs and the payload borrowed by pointer,
// so the vector must outlive the init call. Loudspeaker tests change outputMode, layoutName and
// outputChannelCount afterwards.
vraudio::DecoderConfig binaural(int inputs, const std::vector<uint8_t>& payload)
{
    vraudio::DecoderConfig c;
    c.sampleRate = 48000;
    c.inputChannelCount = inputs;
    c.outputChannelCount = 2;
    c.payload = payload.data();
    c.payloadLength = int(payload.size());
    return c;
}

TEST(SpacPayloadWriter, TheReaderReadsBackWhatItWrites)
{
    const std::vector<uint8_t> config = spacConfigPayload(512, 8, 2);
    // 8 + 384 + 1 + 96 = 489; a byte more or less in this total is a change in the writer's
    // layout.
    ASSERT_EQ(config.size(), 8u + 384 + 1 + 96); // the 489 bytes of one group of eight
    vraudiometa::VRSpacMetaReader reader;
    ASSERT_EQ(reader.init(config.data(), int(config.size())), 0);
    vraudio::SPACConfigBox sizes {};
    ASSERT_EQ(reader.readConfigSizes(&sizes), 0);
    vraudio::SPACConfigBox* box = nullptr;
    vraudio::SPACSample* sample = nullptr;
    // The sizes read first decide how large the boxes are, so readConfigSizes must run before
    // createSpacBoxes, and both before readConfigbox.
    ASSERT_TRUE(vraudio::createSpacBoxes(&sample, &box, &sizes));
    ASSERT_EQ(reader.readConfigbox(box), 0);
    EXPECT_EQ(box->frameSize, 512);
    EXPECT_EQ(box->timeSlots, 2);
    EXPECT_EQ(box->channels, 8);
    float v;
    // Copies the four raw bytes into a float so the check does not depend on how bandUpper is
    // declared.
    std::memcpy(&v, &box->bandUpper[31], 4);
    // The last band's upper edge: 512.5 * 48000 / 1024 = 24023.4375 Hz.
    EXPECT_FLOAT_EQ(v, 512.5f * 48000 / 1024);
    // Azimuth -pi, elevation pi/2 and ratio 1 are the extreme codes of each field, so a wrong
    // shift or mask shows up in the word read back. With two time slots the payload is 2 * 96 =
    // 192 bytes.
    const std::vector<uint8_t> payload = spacSamplePayload({ -float(M_PI), float(M_PI / 2), 1.0f }, 2);
    ASSERT_EQ(payload.size(), 192u);
    ASSERT_EQ(reader.init(payload.data(), int(payload.size())), 0);
    ASSERT_EQ(reader.readSamplebox(sample, box), 0);
    // Second time slot, last band.
    const uint32_t word = sample->rows[1][31];
    // The low nine bits hold the azimuth code; 0x100 is -256 in nine-bit two's complement, which
    // the value map turns into -pi.
    EXPECT_EQ(word & 0x1FF, 0x100u); // -256
    // Seven bits above the azimuth hold the elevation code; 63 maps to pi/2.
    EXPECT_EQ((word >> 9) & 0x7F, 63u);
    // Bits 16 to 23 hold the ratio code; 255 maps to 1.
    EXPECT_EQ((word >> 16) & 0xFF, 255u);
    vraudio::freeSpacSample(sample);
    vraudio::freeSpacConfigBox(box);
}

TEST(SpacValueMaps, CodesGiveTheirAngles)
{
    // Azimuth codes step by pi/256: -256 gives -pi and 128 gives pi/2.
    EXPECT_FLOAT_EQ(vraudio::paramMapSpacAziI2F(-256), -3.1415927f);
    EXPECT_FLOAT_EQ(vraudio::paramMapSpacAziI2F(128), 1.5707964f);
    EXPECT_FLOAT_EQ(vraudio::paramMapSpacEleI2F(63), 1.5707964f);
    EXPECT_FLOAT_EQ(vraudio::paramMapSpacEleI2F(-63), -1.5707964f);
    // The ratio codes span exactly 0 to 1, so the ends are compared without tolerance.
    EXPECT_EQ(vraudio::paramMapSpacRatioI2F(0), 0.0f);
    EXPECT_EQ(vraudio::paramMapSpacRatioI2F(255), 1.0f);
}

TEST(SpacMetaDecoder, RegistryHasTheMetadataModeOnly)
{
    EXPECT_NE(makeDecoder(), nullptr);
    // Any mode other than the metadata one has no decoder, and asking for it must not spoil later
    // creation.
    EXPECT_EQ(vraudio::VRDecoder::create(vraudio::DecodingMode(1)), nullptr);
    EXPECT_NE(makeDecoder(), nullptr); // registering again changes nothing
}

TEST(SpacMetaDecoder, ThePayloadChoosesAndConfiguresTheProcessor)
{
    const struct {
        const char* name;
        // result is what init returns; frameOut is the frame size init reports back, which is also
        // set when init fails.
        int channels, frame, result, frameOut;
    } cases[] = {
        { "eight channels, full chain", 8, 512, 0, 512 },
        { "eight channels refuse 1024 frames", 8, 1024, -1, 1024 },
        { "four channels, low complexity at 1024", 4, 1024, 0, 1024 },
        { "two channels at 512", 2, 512, 0, 512 },
        { "three channels have no processor", 3, 512, -1, 512 },
        { "frame size 0", 4, 0, -5, 512 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoder = makeDecoder();
        const std::vector<uint8_t> payload = spacConfigPayload(c.frame, c.channels);
        int frame = 0;
        EXPECT_EQ(decoder->init(binaural(c.channels, payload), frame), c.result);
        EXPECT_EQ(frame, c.frameOut);
        // setOrientation succeeds exactly when init did, so a failed init leaves no usable
        // processor behind.
        EXPECT_EQ(decoder->setOrientation(10, 0, 0), c.result == 0);
    }
}

TEST(SpacMetaDecoder, AChannelCountOtherThanConfiguredIsRefusedBeforeTheFrameSize)
{
    auto decoder = makeDecoder();
    const std::vector<uint8_t> payload = spacConfigPayload(1024, 6);
    int frame = 0;
    // The config describes six channels but the caller offers four; the refusal (-2) comes before
    // the 1024 frame is read, which is why the reported frame stays at 512.
    EXPECT_EQ(decoder->init(binaural(4, payload), frame), -2);
    EXPECT_EQ(frame, 512);
    EXPECT_FALSE(decoder->setOrientation(0, 0, 0));
}

// Hostile configuration payloads: nothing of them reaches a processor.
TEST(SpacMetaDecoder, BadConfigurationPayloadsAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<vexotest::SpacBand> bands = vexotest::spacBands();
    std::vector<std::vector<uint8_t>> payloads;
    payloads.push_back({});
    // Drops the last band, so the band count no longer matches what the reader expects.
    payloads.push_back(spacConfigPayload(
        512, 1, std::vector<vexotest::SpacBand>(bands.begin(), bands.end() - 1), { vexotest::spacArray(4) }));
    for (const float bad : { nan, 0.0f, -100.0f, std::numeric_limits<float>::infinity() }) {
        auto b = bands;
        // Band 7's upper edge set to NaN, zero, negative and infinite; each must be refused as a
        // configuration error.
        b[7].upperHz = bad;
        payloads.push_back(spacConfigPayload(512, 1, b, { vexotest::spacArray(4) }));
    }
    auto gains = bands;
    gains[3].directGain = nan;
    payloads.push_back(spacConfigPayload(512, 1, gains, { vexotest::spacArray(4) }));
    auto array = vexotest::spacArray(4);
    array[2].elevation = nan;
    payloads.push_back(spacConfigPayload(512, 1, bands, { array }));
    // Same bands and array as above, but with the second argument set to 0.
    payloads.push_back(spacConfigPayload(512, 0, bands, { vexotest::spacArray(4) }));
    // Two groups of two make four channels, as one group would.
    const std::vector<uint8_t> good = spacConfigPayload(512, 4);
    // Truncated by one byte, cut to its first eight bytes, and lengthened by one zero byte: a
    // config must match its size exactly.
    payloads.push_back(std::vector<uint8_t>(good.begin(), good.end() - 1));
    payloads.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 8));
    auto longer = good;
    longer.push_back(0);
    payloads.push_back(longer);
    for (size_t i = 0; i < payloads.size(); ++i) {
        SCOPED_TRACE(i);
        auto decoder = makeDecoder();
        vraudio::DecoderConfig config = binaural(4, payloads[i]);
        // The empty case is passed as a null pointer with length 0 rather than as a dangling
        // vector pointer.
        if (payloads[i].empty())
            config.payload = nullptr;
        int frame = 0;
        EXPECT_EQ(decoder->init(config, frame), -2);
        EXPECT_FALSE(decoder->setOrientation(0, 0, 0));
    }
    // Every single-bit flip of a good payload is either refused or decodes a frame.
    std::vector<float> in(512 * 4, 0.1f), out(512 * 2);
    const std::vector<uint8_t> sample = spacSamplePayload({ 0.5f, 0.1f, 0.5f });
    // Stepping by 23 bits samples the payload at bits that fall in every position of a byte.
    for (size_t bit = 0; bit < good.size() * 8; bit += 23) {
        auto flipped = good;
        flipped[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
        auto decoder = makeDecoder();
        int frame = 0;
        const int result = decoder->init(binaural(4, flipped), frame);
        // A flip may change a field into another valid value (0), an unsupported channel or frame
        // combination (-1), a bad config (-2) or a bad frame size (-5); any other code is a
        // failure.
        ASSERT_TRUE(result == 0 || result == -1 || result == -2 || result == -5) << bit << " gave " << result;
        // The buffers are sized for 512-sample frames, so only inits that report 512 are decoded.
        if (result == 0 && frame == 512) {
            // A flipped time-slot count makes the sample payload the wrong length.
            const int decoded = decoder->decode(in.data(), out.data(), sample.data(), int(sample.size()));
            ASSERT_TRUE(decoded == 0 || decoded == -3) << bit;
        }
    }
}

TEST(SpacMetaDecoder, BadSamplePayloadsLeaveTheOutputAlone)
{
    auto decoder = makeDecoder();
    const std::vector<uint8_t> config = spacConfigPayload(512, 4);
    int frame = 0;
    std::vector<float> in(512 * 4, 0.1f), out(512 * 2, 7.0f);
    const std::vector<uint8_t> good = spacSamplePayload({ 0.5f, 0.1f, 0.5f });
    // Decoding before init is refused with -1.
    EXPECT_EQ(decoder->decode(in.data(), out.data(), good.data(), int(good.size())), -1); // not initialised
    ASSERT_EQ(decoder->init(binaural(4, config), frame), 0);
    const std::vector<uint8_t> short95(good.begin(), good.begin() + 95);
    // One time slot takes 96 bytes, so 95 is short; a null payload or zero length is refused the
    // same way (-3).
    EXPECT_EQ(decoder->decode(in.data(), out.data(), short95.data(), 95), -3);
    EXPECT_EQ(decoder->decode(in.data(), out.data(), nullptr, 96), -3);
    EXPECT_EQ(decoder->decode(in.data(), out.data(), good.data(), 0), -3);
    // Refused payloads must not write the output, so the 7.0 fill must survive.
    for (float v : out)
        ASSERT_EQ(v, 7.0f);
    // Null audio buffers give -4, distinct from payload errors.
    EXPECT_EQ(decoder->decode(nullptr, out.data(), good.data(), int(good.size())), -4);
    EXPECT_EQ(decoder->decode(in.data(), nullptr, good.data(), int(good.size())), -4);
    EXPECT_EQ(decoder->decode(in.data(), out.data(), good.data(), int(good.size())), 0);
    // A good decode overwrites every sample with a finite value.
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v) && v != 7.0f);
}

// Microphones that all face one way leave the full chain without a microphone selector: every
// frame is refused with silence, and the refusal reaches the caller.
TEST(SpacMetaDecoder, AProcessorThatCannotRenderIsReported)
{
    auto array = vexotest::spacArray(8);
    for (auto& channel : array)
        channel = vexotest::SpacChannel { 0.5f, 0.25f, 1.0f };
    const std::vector<uint8_t> payload = spacConfigPayload(512, 1, vexotest::spacBands(), { array });
    auto decoder = makeDecoder();
    int frame = 0;
    ASSERT_EQ(decoder->init(binaural(8, payload), frame), 0);
    std::vector<float> in(512 * 8, 0.1f), out(512 * 2, 7.0f);
    const std::vector<uint8_t> sample = spacSamplePayload({ 0.5f, 0.1f, 0.5f });
    // The processor's refusal is passed on as -1, and the output is zeroed rather than left at
    // 7.0.
    EXPECT_EQ(decoder->decode(in.data(), out.data(), sample.data(), int(sample.size())), -1);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

// Only the channels' directions place the microphones: a distance of 0 or below (from the file)
// renders as a distance of 1 would, binaurally and to loudspeakers, instead of silence or left and
// right swapped.
TEST(SpacMetaDecoder, ChannelDistancesDoNotMoveTheMicrophones)
{
    std::vector<float> in(512 * 8);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.2f * std::sin(0.37f * float(i % 8 + 1) * float(i / 8)) + 0.05f * float(i % 8);
    const std::vector<uint8_t> sample = spacSamplePayload({ 1.2f, 0.3f, 0.4f });
    auto render = [&](float distance, int outputs) {
        auto array = vexotest::spacArray(8);
        for (auto& channel : array)
            channel.distance = distance;
        const std::vector<uint8_t> payload = spacConfigPayload(512, 1, vexotest::spacBands(), { array });
        auto decoder = makeDecoder();
        vraudio::DecoderConfig config = binaural(8, payload);
        if (outputs != 2) {
            config.outputMode = 1;
            config.layoutName = "5.0";
            config.outputChannelCount = outputs;
        }
        int frame = 0;
        std::vector<float> out;
        EXPECT_EQ(decoder->init(config, frame), 0);
        // Six consecutive blocks are kept, so state carried from frame to frame is compared as
        // well.
        std::vector<float> block(size_t(512 * outputs));
        for (int f = 0; f < 6; ++f) {
            EXPECT_EQ(decoder->decode(in.data(), block.data(), sample.data(), int(sample.size())), 0);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    };
    for (const int outputs : { 2, 5 }) {
        const std::vector<float> reference = render(1.0f, outputs);
        double energy = 0;
        for (float v : reference)
            energy += double(v) * v;
        // The reference must carry energy; otherwise equal silences would pass.
        EXPECT_GT(energy, 1e-3);
        for (const float distance : { 0.0f, -1.0f }) {
            SCOPED_TRACE(testing::Message() << outputs << " outputs, distance " << distance);
            // Exact equality: distance 0 or -1 must give bit-identical output to distance 1.
            EXPECT_EQ(render(distance, outputs), reference);
        }
    }
}

TEST(SpacMetaDecoder, LoudspeakerOutputNeedsAnIsoLayoutOfItsCount)
{
    const struct {
        const char* layout;
        // result is init's return: -6 for a layout refusal, -1 when the layout passes but the
        // processor does not.
        int outputs, result;
    } cases[] = {
        { "9.1", 10, -6 },
        { "5.0", 6, -6 },
        { nullptr, 3, -6 },
        { "5.0", 5, -1 }, // the layout passes; the loudspeaker processor takes eight channels only
        { nullptr, 4, -1 },
    };
    const std::vector<uint8_t> payload = spacConfigPayload(512, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout ? c.layout : "by count");
        auto decoder = makeDecoder();
        vraudio::DecoderConfig config = binaural(4, payload);
        config.outputMode = 1;
        config.layoutName = c.layout;
        config.outputChannelCount = c.outputs;
        int frame = 0;
        EXPECT_EQ(decoder->init(config, frame), c.result);
    }
    vrprocessor::ProcessorConfig config;
    // The 4.0 layout's fourth loudspeaker sits behind, at azimuth +180 or -180 degrees; fabs
    // accepts either sign.
    ASSERT_TRUE(vraudio::SetLoudSpeakerConfig(config, "4.0", 4));
    double azimuth = 0, elevation = 0;
    config.layout.GetLoudspeakerPosition(3, azimuth, elevation);
    EXPECT_NEAR(std::fabs(azimuth), 180.0, 1e-4);
}

TEST(SampleFormatScaler, ConvertsByTheTable)
{
    using vexoaudioformat::SampleFormatScaler;
    const float floats[] = { 1.0f, -1.0f, 0.5f, -0.25f, 2.0f, std::numeric_limits<float>::quiet_NaN() };
    int16_t shorts[6];
    // Format 3 to format 1 is float to 16-bit: 0.5 scales by 32768 to 16384, while 1.0 and 2.0
    // clip to 32767 and NaN becomes 0.
    SampleFormatScaler toShort(3, 1);
    ASSERT_TRUE(toShort.convert(floats, shorts, 6));
    const int16_t expected[] = { 32767, -32768, 16384, -8192, 32767, 0 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shorts[i], expected[i]) << i;

    uint8_t packed[6];
    // Format 2 packs three bytes per sample, most significant first: 1.0 gives 7F FF FF and -1.0
    // gives 80 00 00.
    SampleFormatScaler to24(3, 2);
    ASSERT_TRUE(to24.convert(floats, packed, 2));
    EXPECT_EQ(
        std::vector<uint8_t>(packed, packed + 6), (std::vector<uint8_t> { 0x7F, 0xFF, 0xFF, 0x80, 0, 0 }));
    float back[2];
    SampleFormatScaler from24(2, 3);
    // The packed -1.0 converts back to exactly -1.0.
    ASSERT_TRUE(from24.convert(packed + 3, back, 1));
    EXPECT_EQ(back[0], -1.0f);
    int16_t top;
    // Packed to 16-bit keeps the top two bytes, 0x7FFF.
    ASSERT_TRUE(SampleFormatScaler(2, 1).convert(packed, &top, 1));
    EXPECT_EQ(top, 0x7FFF);
    // -8192 / 32768 = -0.25 exactly.
    ASSERT_TRUE(SampleFormatScaler(1, 3).convert(&expected[3], back, 1));
    EXPECT_EQ(back[0], -0.25f);

    int16_t untouched[2] = { 5, 5 };
    // The pair 1 to 2 and the default scaler have no conversion; both return false and leave the
    // buffer as it was.
    EXPECT_FALSE(SampleFormatScaler(1, 2).convert(untouched, untouched, 1));
    EXPECT_FALSE(SampleFormatScaler().convert(untouched, untouched, 1));
    EXPECT_EQ(untouched[0], 5);
    // Buffer sizes are bytes per sample: 3 for packed and 4 for float, while an unknown format 7
    // gives 0.
    EXPECT_EQ(SampleFormatScaler(2, 3).getInFormatBufferSize(), 3);
    EXPECT_EQ(SampleFormatScaler(2, 3).getOutFormatBufferSize(), 4);
    EXPECT_EQ(SampleFormatScaler(7, 0).getOutFormatBufferSize(), 0);
}

} // namespace
