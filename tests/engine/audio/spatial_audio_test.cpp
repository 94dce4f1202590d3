// Spatial-audio streams: the decoder registries, the "spac" decoder's blocks and refusals, the
// packet queue in front of it, and the renderer's spatial path from packets to the ears: the
// transmitted direction and ratio and the listener's head decide what each ear hears.
#include "AudioRendererPrivate.h"
#include "VexoAudioDecoder.h"
#include "VexoAudioSpacDecoder.h"

#include "engine/core/test_allocator.h"
#include "spatial_clip.h"
#include "support/ear_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using audiotest::InputEvents;
using audiotest::SpatialPacket;
using KVR::AudioState;
using vexotest::SpacEntry;

// Multiplying by this converts degrees to radians, so 90 * kDeg is π/2; the metadata directions
// below are written in degrees this way.
constexpr float kDeg = float(M_PI) / 180.0f;

// Both decoder kinds are released through their own destroy() rather than delete, so both
// unique_ptr aliases below use this deleter, with one overload per base type.
struct DecoderDeleter {
    void operator()(vexoaudiodecoder::VexoAudioDecoder* d) const { d->destroy(); }
    void operator()(vexoaudiodecoder::AudioDecoder* d) const { d->destroy(); }
};
using SpatialDecoderPtr = std::unique_ptr<vexoaudiodecoder::VexoAudioDecoder, DecoderDeleter>;
using CodecPtr = std::unique_ptr<vexoaudiodecoder::AudioDecoder, DecoderDeleter>;

// Names are matched exactly. "spac" yields the VexoAudioSpacDecoder subclass and "spac-raw" yields
// some other decoder, while upper case, empty, unknown and null names all yield null. The AAC
// codec comes from a separate factory that knows "aac" but not "mp3".
TEST(AudioDecoderRegistries, DecodersByName)
{
    // The temporary unique_ptr destroys the decoder at the end of this full expression, after the
    // cast has been tested.
    EXPECT_TRUE(dynamic_cast<vexoaudiodecoder::VexoAudioSpacDecoder*>(
        SpatialDecoderPtr(vexoaudiodecoder::VexoAudioDecoder::create("spac")).get()));
    SpatialDecoderPtr raw(vexoaudiodecoder::VexoAudioDecoder::create("spac-raw"));
    EXPECT_TRUE(raw && !dynamic_cast<vexoaudiodecoder::VexoAudioSpacDecoder*>(raw.get()));
    for (const char* name : { "SPAC", "", "aac" })
        EXPECT_EQ(vexoaudiodecoder::VexoAudioDecoder::create(name), nullptr) << name;
    EXPECT_EQ(vexoaudiodecoder::VexoAudioDecoder::create(nullptr), nullptr);
    CodecPtr aac(kelaudiodecoder::KelAudioDecoder::create("aac"));
    ASSERT_TRUE(aac);
    EXPECT_STREQ(aac->codecName(), "aac");
    EXPECT_EQ(kelaudiodecoder::KelAudioDecoder::create("mp3"), nullptr);
}

// A "spac" decoder for the clip with metadata blocks of blockLength.
struct SpacRig {
    // One spatial decoder and its own AAC codec are built per rig. init's code is kept in result
    // rather than asserted, so tests can check refusals. outputs defaults to the two channels that
    // binaural output needs.
    SpacRig(const audiotest::SpatialClip& clip, int blockLength, int outputs = 2)
        : decoder(vexoaudiodecoder::VexoAudioDecoder::create("spac"))
        , codec(kelaudiodecoder::KelAudioDecoder::create("aac"))
        , asc(clip.asc)
        , payload(audiotest::spatialConfig(clip, blockLength))
    {
        config.outputChannelCount = int16_t(outputs);
        config.outputSampleFormat = vexoaudiocodec::SampleFormatInt16;
        config.outputKind = "binaural";
        // These views point into the asc and payload members, so config is only valid while this
        // rig lives. A copied rig's config would still point at the original vectors.
        config.codec = { asc.data(), int32_t(asc.size()) };
        config.spatialConfigs[0] = { payload.data(), int32_t(payload.size()) };
        // init fills info with the stream description: the channel count and sample rate here, and
        // for the raw decoder a per-frame sampleCount.
        result = decoder->init(config, info, codec.get());
    }
    // entryCount reports every metadata sample passed in, but only the first four are placed in
    // entries.
    int decode(const std::vector<uint8_t>& unit, const std::vector<std::vector<uint8_t>>& metadata)
    {
        vexoaudiocodec::AudioDataContainer c;
        c.data = unit.data();
        c.size = uint32_t(unit.size());
        c.entryCount = int16_t(metadata.size());
        for (size_t i = 0; i < metadata.size() && i < 4; ++i)
            c.entries[i] = { metadata[i].data(), uint32_t(metadata[i].size()) };
        // frame is reset before each call, so the checks after a refused decode see only what this
        // call wrote.
        frame = {};
        return decoder->decode(c, frame);
    }
    SpatialDecoderPtr decoder;
    CodecPtr codec;
    std::vector<uint8_t> asc, payload;
    vexoaudiodecoder::VexoAudioDecoderConfig config;
    vexoaudiodecoder::AudioFrameInfo info, frame;
    int result = 0;
};

// Sums squared int16 values over [first, first + count) of the interleaved output. The result is
// zero only when every value in the range is zero. The int16 read matches the SampleFormatInt16
// the rig requests.
double blockEnergy(const vexoaudiodecoder::AudioFrameInfo& frame, size_t first, size_t count)
{
    const auto* pcm = static_cast<const int16_t*>(frame.data);
    double e = 0;
    for (size_t i = first; i < first + count; ++i)
        e += double(pcm[i]) * pcm[i];
    return e;
}

// With 512-sample blocks a 1024-sample frame needs exactly two metadata samples. Fewer, an empty
// one, or an empty access unit is refused with -9.
TEST(SpacDecoder, FramesSplitIntoMetadataBlocks)
{
    const audiotest::SpatialClip& clip = audiotest::spatialClip(4, 0.5);
    ASSERT_TRUE(clip.ok);
    SpacRig rig(clip, 512);
    ASSERT_EQ(rig.result, 0);
    EXPECT_EQ(rig.info.channelCount, 4);
    EXPECT_EQ(rig.info.sampleRate, 48000);
    const std::vector<uint8_t> sample = vexotest::spacSamplePayload(SpacEntry { 0.3f, 0.1f, 0.7f });
    EXPECT_EQ(rig.decode(clip.units[1], { sample }), -9); // one sample where two are due
    EXPECT_EQ(rig.decode(clip.units[1], { sample, {} }), -9);
    EXPECT_EQ(rig.decode({}, { sample, sample }), -9);
    // Units 0 to 5 decode in order with two samples each, so the codec has history before the
    // block-by-block checks.
    for (size_t u = 0; u < 6; ++u)
        ASSERT_EQ(rig.decode(clip.units[u], { sample, sample }), 0) << u;
    // 2048 = 2 blocks × 512 frames × 2 output channels, so sampleCount counts interleaved values,
    // not frames.
    EXPECT_EQ(rig.frame.sampleCount, 2 * 512 * 2);
    EXPECT_EQ(rig.frame.channelCount, 2);
    // A refused sample silences its block alone, and says so.
    const std::vector<uint8_t> short95(sample.begin(), sample.begin() + 95);
    // A sample cut to 95 bytes is refused with -3, while the frame is still delivered.
    EXPECT_EQ(rig.decode(clip.units[6], { sample, short95 }), -3);
    // In the interleaved output, values 0 to 1023 are the first block (512 stereo frames) and
    // values 1024 to 2047 are the second.
    EXPECT_GT(blockEnergy(rig.frame, 0, 1024), 0.0);
    EXPECT_EQ(blockEnergy(rig.frame, 1024, 1024), 0.0);
    // Swapping the order moves the silence to the first block, so the silence follows the refused
    // sample's position.
    EXPECT_EQ(rig.decode(clip.units[7], { short95, sample }), -3);
    EXPECT_EQ(blockEnergy(rig.frame, 0, 1024), 0.0);
    EXPECT_GT(blockEnergy(rig.frame, 1024, 1024), 0.0);
    // An access unit of another stream does not fit the blocks.
    const audiotest::SpatialClip& stereo = audiotest::spatialClip(2, 0.5);
    ASSERT_TRUE(stereo.ok);
    // A stereo access unit fed to the four-channel decoder gives -5. The next correct unit decodes
    // with 0, so the mismatch does not disable the decoder.
    EXPECT_EQ(rig.decode(stereo.units[3], { sample, sample }), -5);
    EXPECT_EQ(rig.decode(clip.units[8], { sample, sample }), 0);
}

TEST(SpacDecoder, RefusesWhatItCannotServe)
{
    const audiotest::SpatialClip& clip = audiotest::spatialClip(4, 0.5);
    ASSERT_TRUE(clip.ok);
    EXPECT_EQ(SpacRig(clip, 512, 6).result, -9); // binaural output is two channels
    SpacRig twice(clip, 1024);
    ASSERT_EQ(twice.result, 0);
    // A second init on an initialized decoder is refused with -4.
    EXPECT_EQ(twice.decoder->init(twice.config, twice.info, twice.codec.get()), -4);
    SpacRig noSpatial(clip, 1024);
    // The rig constructor already initialized this decoder, so it is replaced with an
    // uninitialized one before the refusals are tested.
    noSpatial.decoder.reset(vexoaudiodecoder::VexoAudioDecoder::create("spac"));
    // A zero-size spatial configuration is refused with -9, with or without an AAC codec.
    noSpatial.config.spatialConfigs[0].size = 0;
    EXPECT_EQ(noSpatial.decoder->init(noSpatial.config, noSpatial.info, noSpatial.codec.get()), -9);
    EXPECT_EQ(noSpatial.decoder->init(noSpatial.config, noSpatial.info, nullptr), -9);
    noSpatial.config.outputSampleFormat = vexoaudiocodec::SampleFormatFloat;
    // The spatial size is still zero here, yet -11 comes back, so the float-output refusal takes
    // precedence over the missing configuration.
    EXPECT_EQ(noSpatial.decoder->init(noSpatial.config, noSpatial.info, noSpatial.codec.get()), -11);
    // setOrientation before a successful init returns -4, the same code as a double init.
    EXPECT_EQ(noSpatial.decoder->setOrientation(0, 0, 0), -4);

    // The raw decoder is initialized without an AAC codec and takes int16 PCM as its input format.
    SpatialDecoderPtr raw(vexoaudiodecoder::VexoAudioDecoder::create("spac-raw"));
    vexoaudiodecoder::VexoAudioDecoderConfig config;
    config.inputSampleFormat = config.outputSampleFormat = vexoaudiocodec::SampleFormatInt16;
    config.outputChannelCount = 2;
    config.outputKind = "binaural";
    const uint8_t fiveBytes[] = { 0, 0, 0xBB, 0x80, 0 };
    config.codec = { fiveBytes, 5 };
    const std::vector<uint8_t> payload = vexotest::spacConfigPayload(512, 4);
    config.spatialConfigs[0] = { payload.data(), int32_t(payload.size()) };
    vexoaudiodecoder::AudioFrameInfo info;
    // The five-byte codec block is refused; the six-byte one below is accepted.
    EXPECT_EQ(raw->init(config, info, nullptr), -9);
    const uint8_t rateAndCount[] = { 0, 0, 0xBB, 0x80, 0, 4 };
    config.codec = { rateAndCount, 6 };
    ASSERT_EQ(raw->init(config, info, nullptr), 0);
    // After init, sampleCount equals the 512-sample block length given to spacConfigPayload.
    EXPECT_EQ(info.sampleCount, 512);
    // 512 frames × 4 channels of the constant value 1000.
    const std::vector<int16_t> pcm(512 * 4, 1000);
    const std::vector<uint8_t> sample = vexotest::spacSamplePayload(SpacEntry { 0, 0, 1 });
    vexoaudiocodec::AudioDataContainer unit;
    unit.data = reinterpret_cast<const uint8_t*>(pcm.data());
    unit.size = uint32_t(pcm.size() * 2 - 2); // a sample short
    unit.entryCount = 1;
    unit.entries[0] = { sample.data(), uint32_t(sample.size()) };
    // A unit two bytes short of 512 × 4 int16 values is refused with -9. Restoring the two bytes
    // makes it decode.
    EXPECT_EQ(raw->decode(unit, info), -9);
    unit.size += 2;
    EXPECT_EQ(raw->decode(unit, info), 0);
    // 1024 = 512 frames × 2 binaural channels, matching the interleaved count seen with the "spac"
    // decoder.
    EXPECT_EQ(info.sampleCount, 1024);
}

// One stream setup. Each 1024-sample frame carries 1024 / blockLength metadata samples, so a block
// length of 512 gives two.
struct Encoding {
    const char* name;
    int channels, blockLength;
};

TEST(VexoAudioDecoderQueue, QueueLimitsMetadataAndGain)
{
    kvrtest::MemorySystemScope engine;
    const audiotest::SpatialClip& clip = audiotest::spatialClip(2, 0.5);
    ASSERT_TRUE(clip.ok);
    KVR::VexoAudioDecoder queue;
    std::vector<uint8_t> asc = clip.asc, payload = audiotest::spatialConfig(clip, 1024);
    int16_t channels = 0;
    int32_t rate = 0;
    ASSERT_EQ(queue.init(asc.data(), int(asc.size()), payload.data(), int(payload.size()), channels, rate,
                  KVR::PlaybackMode::HeadphonesTracked, 2, KVR::AudioOutputRange::Int16Scaled, false),
        KVR::OK);
    EXPECT_EQ(channels, 2);
    const std::vector<uint8_t> sample = vexotest::spacSamplePayload(SpacEntry { 0, 0, 1 });
    // Six metadata packets: the first four travel with the unit, two stay in the queue.
    SpatialPacket six(clip.units[0], { sample, sample, sample, sample, sample, sample });
    ASSERT_EQ(queue.write(six.packet.get()), KVR::OK);
    // The decoder handed the four samples it took back to the packet's own MetaQueue, where they
    // appear on the empty side.
    EXPECT_EQ(six.queue.filled.size(), 2u);
    EXPECT_EQ(six.queue.empty.size(), 4u);
    int samples = 0;
    EXPECT_EQ(queue.decode(samples), KVR::UNKNOWN_ERROR); // four samples where one is due
    // A refused decode reports zero samples.
    EXPECT_EQ(samples, 0);

    SpatialPacket one(clip.units[1], { sample });
    // The same packet object is written QueueSize times; the next write gets BUFFER_FULL, so
    // capacity counts writes.
    for (size_t i = 0; i < KVR::VexoAudioDecoder::QueueSize; ++i)
        ASSERT_EQ(queue.write(one.packet.get()), KVR::OK);
    EXPECT_EQ(queue.write(one.packet.get()), KVR::BUFFER_FULL);
    // flush empties the queue and returns a count, 1024 here, after which hasInput reports nothing
    // pending.
    EXPECT_EQ(queue.flush(), 1024);
    EXPECT_FALSE(queue.hasInput());

    // Past the synthesis window's latency, then one frame at each gain.
    for (size_t u = 2; u < 8; ++u) {
        SpatialPacket p(clip.units[u], { sample });
        ASSERT_EQ(queue.write(p.packet.get()), KVR::OK);
        ASSERT_EQ(queue.decode(samples), KVR::OK);
    }
    // Pulled, not flushed: a flush would start the synthesis over.
    std::vector<int16_t> warmUp(2048);
    size_t pulled = 0;
    // Drains everything produced so far with 2048-value reads until getNextProcessed returns
    // false.
    while (queue.getNextProcessed(warmUp.data(), warmUp.size(), pulled)) { }
    // Each gain decodes one more unit. Only gain 0.0 must produce an all-zero frame; 1.0 and 0.5
    // must not.
    for (const double gain : { 1.0, 0.0, 0.5 }) {
        SCOPED_TRACE(gain);
        queue.setGain(gain);
        SpatialPacket p(clip.units[8], { sample });
        ASSERT_EQ(queue.write(p.packet.get()), KVR::OK);
        ASSERT_EQ(queue.decode(samples), KVR::OK);
        // 2048 interleaved values = 1024 frames × 2 channels.
        EXPECT_EQ(samples, 2048);
        EXPECT_EQ(queue.getNrProcessedSamples(), 2048u);
        std::vector<int16_t> out(2048);
        size_t got = 0;
        // Reads may be split. 1000 values first, then a request for 2000 returns the remaining
        // 1048 and leaves processedCount at zero.
        ASSERT_TRUE(queue.getNextProcessed(out.data(), 1000, got));
        ASSERT_TRUE(queue.getNextProcessed(out.data() + 1000, 2000, got));
        EXPECT_EQ(got, 1048u);
        EXPECT_EQ(queue.processedCount(), 0u);
        bool silent = true;
        for (int16_t v : out)
            silent = silent && v == 0;
        EXPECT_EQ(silent, gain == 0.0);
    }
    // Two components equal 0.7071068, which is both sin 45° and cos 45°. That is a 90° rotation,
    // which yaw() reports as 90.
    queue.onHeadtransformUpdated(KVR::Quaternion { 0.0f, 0.7071068f, 0.0f, 0.7071068f });
    EXPECT_NEAR(queue.yaw(), 90.0, 0.01);
}

// After a flush (a seek) packets render as a fresh decoder renders them: neither the AAC core's
// overlap nor the synthesis' history of the packets before it may sound at the new place. Eight
// transport channels (the full synthesis, two blocks a frame) and four (the compact one, with its
// automatic gain).
TEST(VexoAudioDecoderQueue, AfterAFlushPacketsRenderAsAStreamsFirst)
{
    kvrtest::MemorySystemScope engine;
    const Encoding encodings[] = { { "eight channels", 8, 512 }, { "four channels", 4, 1024 } };
    for (const Encoding& e : encodings) {
        SCOPED_TRACE(e.name);
        const audiotest::SpatialClip& clip = audiotest::spatialClip(e.channels, 0.5);
        ASSERT_TRUE(clip.ok);
        // Units 4 to 8, 10 to 20 and the queued unit 20 are used, so at least 21 are needed.
        ASSERT_GE(clip.units.size(), 21u);
        std::vector<uint8_t> asc = clip.asc, payload = audiotest::spatialConfig(clip, e.blockLength);
        // One sample per block: two per frame for 512-sample blocks, one for 1024.
        const std::vector<std::vector<uint8_t>> metadata(size_t(1024 / e.blockLength),
            vexotest::spacSamplePayload(SpacEntry { 60 * kDeg, 10 * kDeg, 0.6f }));
        // Writes and decodes each unit in [from, to). After each decode it makes one pull sized by
        // the decoded count and appends whatever that pull returns.
        const auto render = [&](KVR::VexoAudioDecoder& decoder, size_t from, size_t to) {
            std::vector<int16_t> out;
            for (size_t u = from; u < to; ++u) {
                SpatialPacket p(clip.units[u], metadata);
                EXPECT_EQ(decoder.write(p.packet.get()), KVR::OK);
                int samples = 0;
                EXPECT_EQ(decoder.decode(samples), KVR::OK) << u;
                std::vector<int16_t> frame(static_cast<size_t>(samples));
                size_t got = 0;
                if (decoder.getNextProcessed(frame.data(), frame.size(), got))
                    out.insert(out.end(), frame.begin(), frame.begin() + long(got));
            }
            return out;
        };
        int16_t channels = 0;
        int32_t rate = 0;
        // Both decoders get the same init. fresh plays units 4 to 7 from the start, while sought
        // first plays 10 to 19 to build history in the core and the synthesis.
        KVR::VexoAudioDecoder fresh, sought;
        for (KVR::VexoAudioDecoder* decoder : { &fresh, &sought })
            ASSERT_EQ(
                decoder->init(asc.data(), int(asc.size()), payload.data(), int(payload.size()), channels,
                    rate, KVR::PlaybackMode::HeadphonesTracked, 2, KVR::AudioOutputRange::Int16Scaled, false),
                KVR::OK);
        const std::vector<int16_t> expected = render(fresh, 4, 8);
        render(sought, 10, 20);
        // One packet still queued at the flush is dropped with it.
        SpatialPacket queued(clip.units[20], metadata);
        ASSERT_EQ(sought.write(queued.packet.get()), KVR::OK);
        // flush returns 1, the single packet still waiting.
        EXPECT_EQ(sought.flush(), 1);
        const std::vector<int16_t> after = render(sought, 4, 8);
        ASSERT_EQ(after.size(), expected.size());
        // 4 × 2048 means each of the four packets after the flush produced a full frame.
        ASSERT_EQ(after.size(), 4u * 2048);
        size_t differing = 0;
        for (size_t i = 0; i < after.size(); ++i)
            differing += after[i] != expected[i];
        // Every int16 value must match the fresh decoder's exactly; the count of differing values
        // is printed on failure.
        EXPECT_EQ(differing, 0u) << "of " << after.size() << " values";
    }
}

// The renderer with its output pulled directly; each packet carries `blocks` metadata samples.
struct SpatialRig {
    kvrtest::MemorySystemScope engine;
    audiotest::RendererEvents events;
    InputEvents input;
    // Members are constructed in declaration order and destroyed in reverse. The renderer
    // therefore goes first, while the memory scope, events and observer it was given still exist.
    KVR::AudioRendererPrivate renderer { &events };

    SpatialRig()
    {
        renderer.setObserver(&input);
        // Two output channels, tracked headphones, and int16 output.
        renderer.init(2, KVR::PlaybackMode::HeadphonesTracked, KVR::AudioOutputRange::Int16Scaled);
    }
    KVR::Error load(const audiotest::SpatialClip& clip, int blockLength)
    {
        std::vector<uint8_t> asc = clip.asc, payload = audiotest::spatialConfig(clip, blockLength);
        const KVR::Error result
            = renderer.initializeForVexoInput(1, asc.data(), asc.size(), payload.data(), payload.size());
        auto plain = audiotest::MetadataMap::plainSource();
        renderer.setMetadata(1, plain->build(), 0);
        return result;
    }
    // Writes every unit with metadataFor(unit index), offering refused packets again.
    bool write(const audiotest::SpatialClip& clip,
        const std::function<std::vector<std::vector<uint8_t>>(size_t)>& metadataFor)
    {
        for (size_t u = 0; u < clip.units.size(); ++u) {
            SpatialPacket p(clip.units[u], metadataFor(u));
            // waitFor retries the write while the renderer answers BUFFER_FULL. If the write is
            // never accepted, the remaining units are skipped and false is returned.
            if (!audiotest::waitFor([&] { return renderer.write(0, p.packet.get()) != KVR::BUFFER_FULL; }))
                return false;
        }
        return true;
    }
    std::vector<int16_t> playToTheEnd()
    {
        // Playing followed by EndOfInput lets the renderer play out everything written;
        // pullToTheEnd then collects the whole output.
        renderer.setState(AudioState::Playing);
        renderer.setState(AudioState::EndOfInput);
        return audiotest::pullToTheEnd(renderer, renderer);
    }
};

struct Ears {
    std::vector<float> left, right;
};

// Sum of squares of the ear samples, which are already scaled by earsOf to [-1, 1).
double energy(const std::vector<float>& x)
{
    double e = 0;
    for (float v : x)
        e += double(v) * v;
    return e;
}

// De-interleaves stereo int16 from frame fromFrame onward and divides by 32768. The 2*i+1 bound
// drops a trailing unpaired value. For example, fromFrame 24000 at 48 kHz skips the first half
// second.
Ears earsOf(const std::vector<int16_t>& stereo, size_t fromFrame)
{
    Ears e;
    for (size_t i = fromFrame; 2 * i + 1 < stereo.size(); ++i) {
        e.left.push_back(float(stereo[2 * i]) / 32768.0f);
        e.right.push_back(float(stereo[2 * i + 1]) / 32768.0f);
    }
    return e;
}

TEST(AudioRendererSpatial, RefusedConfigurationsLeaveTheRendererNotReady)
{
    const audiotest::SpatialClip& clip = audiotest::spatialClip(4, 0.5);
    ASSERT_TRUE(clip.ok);
    const std::vector<uint8_t> good = audiotest::spatialConfig(clip, 1024);
    // The first three bad payloads are empty, the good one minus its last 3 bytes, and only its
    // first 7 bytes.
    std::vector<std::vector<uint8_t>> bad { {}, std::vector<uint8_t>(good.begin(), good.end() - 3),
        std::vector<uint8_t>(good.begin(), good.begin() + 7) };
    // Flipped bits: the frame size, the band count, a band limit's sign, the group count.
    const std::pair<size_t, uint8_t> flips[]
        = { { 0, 0x40 }, { 6, 0x20 }, { 7, 0x80 }, { 7 + 32 * 12, 0x04 } };
    for (const auto& flip : flips) {
        bad.push_back(good);
        bad.back()[flip.first] ^= flip.second;
    }
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        SpatialRig rig;
        std::vector<uint8_t> asc = clip.asc;
        EXPECT_EQ(
            rig.renderer.initializeForVexoInput(1, asc.data(), asc.size(), bad[i].data(), bad[i].size()),
            KVR::NOT_AVAILABLE);
        // Each refusal reaches the observer as exactly one NOT_AVAILABLE error.
        EXPECT_EQ(rig.input.errors(), std::vector<int64_t> { KVR::NOT_AVAILABLE });
        EXPECT_FALSE(rig.renderer.isReady());
        EXPECT_EQ(rig.events.ready, 0);
        SpatialPacket p(clip.units[0], {});
        // A write to a renderer that never became ready returns NOT_INITIALIZED.
        EXPECT_EQ(rig.renderer.write(0, p.packet.get()), KVR::NOT_INITIALIZED);
    }
}

// Packets that fail keep their place as silence, and every failure is heard of.
TEST(AudioRendererSpatial, FailedPacketsKeepTheTimeline)
{
    const audiotest::SpatialClip& clip = audiotest::spatialClip(4, 0.4);
    ASSERT_TRUE(clip.ok);
    SpatialRig rig;
    ASSERT_EQ(rig.load(clip, 512), KVR::OK);
    EXPECT_TRUE(rig.renderer.isReady());
    EXPECT_EQ(rig.events.ready, 1);
    EXPECT_TRUE(rig.input.errors().empty()) << "the stream's metadata is no error";
    EXPECT_EQ(rig.renderer.getInputSampleRate(), 48000u);
    const std::vector<uint8_t> sample = vexotest::spacSamplePayload(SpacEntry { 0, 0, 0.5f });
    const std::vector<uint8_t> short95(sample.begin(), sample.begin() + 95);
    ASSERT_TRUE(rig.write(clip, [&](size_t u) -> std::vector<std::vector<uint8_t>> {
        if (u == 5)
            return { sample }; // one where two are due: the whole packet fails
        if (u == 7)
            return {}; // none
        if (u == 9)
            return { sample, short95 }; // the second block fails
        return { sample, sample };
    }));
    const std::vector<int16_t> out = rig.playToTheEnd();
    // Every unit, failed ones included, contributes 2048 interleaved values, so unit u starts at u
    // × 2048.
    EXPECT_EQ(out.size(), clip.units.size() * 2048);
    // Exactly three errors, one for each of units 5, 7 and 9.
    EXPECT_EQ(rig.input.errors(), std::vector<int64_t>(3, KVR::UNKNOWN_ERROR));
    // The last packet's report comes from the mixing thread, after its samples were played.
    audiotest::waitFor([&] { return rig.input.count(InputEvents::Consumed) >= int(clip.units.size()); });
    EXPECT_EQ(rig.input.count(InputEvents::Consumed), int(clip.units.size()));
    const auto silent = [&](size_t first, size_t count) {
        for (size_t i = first; i < first + count; ++i)
            if (out[i] != 0)
                return false;
        return true;
    };
    // Units 5 and 7 are wholly silent. In unit 9, only the second 1024 values, the block with the
    // cut sample, are silent.
    EXPECT_TRUE(silent(5 * 2048, 2048));
    EXPECT_TRUE(silent(7 * 2048, 2048));
    EXPECT_FALSE(silent(9 * 2048, 1024));
    EXPECT_TRUE(silent(9 * 2048 + 1024, 1024));
}

class SpatialDirections : public ::testing::TestWithParam<Encoding> { };

// A source at +90° (the listener's left) and at -90°, all direct; all ambience; the source at +90°
// with the head turned 90° to the left.
TEST_P(SpatialDirections, TheEarsFollowTheMetadataAndTheHead)
{
    const Encoding& e = GetParam();
    // A 1.5-second clip leaves a full second of output after the 24000 frames skipped below.
    const audiotest::SpatialClip& clip = audiotest::spatialClip(e.channels, 1.5);
    ASSERT_TRUE(clip.ok);
    // The number of metadata samples each packet carries.
    const int blocks = 1024 / e.blockLength;
    const struct {
        const char* name;
        SpacEntry entry;
        bool turned;
    } cases[] = {
        { "+90", { 90 * kDeg, 0, 1 }, false },
        { "-90", { -90 * kDeg, 0, 1 }, false },
        { "ambient", { 0, 0, 0 }, false },
        { "+90, head turned to it", { 90 * kDeg, 0, 1 }, true },
    };
    // One level difference and one coherence value per case, compared after the loop.
    double ild[4], coherence[4];
    for (size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(cases[c].name);
        SpatialRig rig;
        ASSERT_EQ(rig.load(clip, e.blockLength), KVR::OK);
        if (cases[c].turned)
            rig.renderer.setHeadTransform(KVR::Quaternion { 0.0f, 0.7071f, 0.0f, 0.7071f });
        const std::vector<uint8_t> sample = vexotest::spacSamplePayload(cases[c].entry);
        ASSERT_TRUE(rig.write(
            clip, [&](size_t) { return std::vector<std::vector<uint8_t>>(size_t(blocks), sample); }));
        const std::vector<int16_t> out = rig.playToTheEnd();
        ASSERT_EQ(out.size(), clip.units.size() * 2048);
        // After the filter banks and the synthesis window have filled.
        const Ears ears = earsOf(out, 24000);
        ild[c] = vexotest::levelDifferenceDb(ears.left, ears.right);
        // Computed over the same output as the level difference, with 48000 as the rate.
        coherence[c] = vexotest::interauralCoherence(ears.left, ears.right, 48000, 1000);
        EXPECT_GT(energy(ears.left), 1.0) << "sound reaches the ears";
    }
    std::printf(
        "%s: ILD +90 %.1f dB, -90 %.1f dB, ambient %.1f dB (coherence above 1 kHz %.2f, direct %.2f), "
        "+90 with the head turned %.1f dB\n",
        e.name, ild[0], ild[1], ild[2], coherence[2], coherence[0], ild[3]);
    // The two ±90 cases must be at least 6 dB apart in opposite directions. Ambience must stay
    // within 2 dB and below 0.5 coherence. Turning the head to the source must bring its level
    // difference within 1.5 dB.
    EXPECT_GE(ild[0], 6.0);
    EXPECT_LE(ild[1], -6.0);
    EXPECT_LE(std::fabs(ild[2]), 2.0);
    EXPECT_LT(coherence[2], 0.5);
    EXPECT_LE(std::fabs(ild[3]), 1.5);
}

// The name generator uses each Encoding's name as the test-name suffix. That is why these names
// use underscores, since gtest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Encodings, SpatialDirections,
    ::testing::Values(Encoding { "eight_channels_512", 8, 512 }, Encoding { "four_channels_512", 4, 512 },
        Encoding { "four_channels_1024", 4, 1024 }, Encoding { "two_channels_1024", 2, 1024 }),
    [](const ::testing::TestParamInfo<Encoding>& encoding) { return std::string(encoding.param.name); });

} // namespace
