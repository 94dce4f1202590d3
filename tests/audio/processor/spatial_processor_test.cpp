// The spatial-processor API end to end: headphone streams set up as the audio post-processor
// does render exactly as the binaural processor driven directly, bypass on loudspeakers, the
// lifecycle of stream and processor, refused calls and the public controls.
#include "binaural_render.h"
#include "support/run_command.h"

#include "api/spatial_processor.h"

#include <processor/binaural_processor.h>
#include <processor/control_factory.h>
#include <vexoaudioprocessor/spatial_processor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vexoaudioprocessor;
using vexotest::kFrame;

struct Destroy {
    // Handles are released through DestroyProcessor rather than delete.
    void operator()(ISpatialProcessor* p) const { p->DestroyProcessor(); }
};
using ProcessorHandle = std::unique_ptr<ISpatialProcessor, Destroy>;

// The library init is called before every creation. Its result is only checked with EXPECT, so
// creation is still attempted after a failure.
ProcessorHandle makeProcessor()
{
    EXPECT_EQ(SpatialProcessorInit(), Ok);
    return ProcessorHandle(CreateProcessor());
}

// These are tracked headphones with five inputs by default, always two outputs, and the shared
// test frame size and rate.
SpatialProcessorConfig headphones(int mode = PlaybackHeadphonesTracked, int inputs = 5)
{
    SpatialProcessorConfig c;
    c.playbackMode = mode;
    c.inputChannelCount = inputs;
    c.outputChannelCount = 2;
    c.frameSize = kFrame;
    c.sampleRate = vexotest::kRate;
    return c;
}

SpatialProcessorConfig bypassLoudspeakers(int outputs)
{
    SpatialProcessorConfig c;
    c.playbackMode = PlaybackLoudspeakers;
    c.inputChannelCount = outputs;
    c.outputChannelCount = outputs;
    // The count must be set before "bypass", since the bypass layout keeps the count set before
    // it.
    c.outputLayout.SetChannelCount(outputs);
    c.outputLayout.SetLayout("bypass");
    c.frameSize = kFrame;
    c.sampleRate = vexotest::kRate;
    return c;
}

StreamConfig loudspeakerStream(int channels, const char* layout)
{
    StreamConfig s;
    s.channelCount = channels;
    s.inputType = InputLoudspeakers;
    // Only "bypass" and "custom" take the count set before them; named layouts set their own
    // count.
    if (std::string(layout) == "bypass" || std::string(layout) == "custom")
        s.layout.SetChannelCount(channels);
    s.layout.SetLayout(layout);
    return s;
}

// Per-channel buffers of one block and the array the API reads them through.
struct Block {
    // Output samples start as NaN, so a sample never written by Process stays detectable. The
    // output is interleaved, with `outputs` samples per frame index.
    Block(int channels, int outputs)
        : samples(size_t(channels), std::vector<float>(kFrame))
        , pointers(size_t(channels))
        , out(size_t(kFrame) * size_t(outputs), NAN)
    {
        for (size_t c = 0; c < samples.size(); ++c)
            pointers[c] = samples[c].data();
        outs[0] = out.data();
    }
    // Copies block number `block` of every channel, so each signal must hold at least (block + 1)
    // * kFrame samples.
    void fill(const std::vector<std::vector<float>>& signals, size_t block)
    {
        for (size_t c = 0; c < samples.size(); ++c)
            std::copy_n(signals[c].begin() + long(block * kFrame), kFrame, samples[c].begin());
    }
    std::vector<std::vector<float>> samples;
    std::vector<const void*> pointers;
    std::vector<float> out;
    const void* outs[1];
};

// Seeds are 100 plus the channel index, so every call with the same arguments returns the same
// signals.
std::vector<std::vector<float>> noise(int channels, size_t blocks)
{
    std::vector<std::vector<float>> x;
    for (int c = 0; c < channels; ++c)
        x.push_back(vexotest::pinkNoise(blocks * kFrame, 100 + uint32_t(c)));
    return x;
}

// Control values of one block, changing from block to block.
struct Settings {
    double yaw, pitch, roll, gain;
    bool mute;
    int agc;
};

// Worked example for block 5: yaw 95, pitch 15, roll 25, gain 0.4 (5 % 5 is 0) and AGC mode 1 (5 /
// 4 is 1). Block 6 is the only muted one. The AGC mode runs 0, 1, 2 in groups of four blocks, then
// returns to 0 at block 12.
Settings settingsFor(size_t block)
{
    const double b = double(block);
    return { 37.0 * b - 90.0, 9.0 * b - 30.0, 5.0 * b, 0.4 + 0.15 * double(block % 5), block == 6,
        int(block / 4) % 3 };
}

struct HeadphoneCase {
    const char* layout;
    int channels;
};

// 5.1 set up as the post-processor does: five channels of "five_dot_0_vexo" (LFE dropped) with
// the processor's own positions, and six channels whose "five_dot_1_itu_bs775" positions are
// passed on.
TEST(SpatialProcessor, HeadphoneStreamRendersAsTheBinauralProcessorDirectly)
{
    // These are the two 5.1 set-ups described above: five channels without the LFE, and six
    // channels whose layout positions are handed on.
    const HeadphoneCase cases[] = { { "five_dot_0_vexo", 5 }, { "five_dot_1_itu_bs775", 6 } };
    constexpr size_t kBlocks = 14;
    for (const HeadphoneCase& hc : cases) {
        SCOPED_TRACE(hc.layout);
        ProcessorHandle api = makeProcessor();
        // The channel count given to Init must equal the stream's channel count for the stream to
        // be admitted.
        ASSERT_EQ(api->Init(headphones(PlaybackHeadphonesTracked, hc.channels)), Ok);
        IStream* stream = api->CreateStream();
        ASSERT_NE(stream, nullptr);
        const StreamConfig streamConfig = loudspeakerStream(hc.channels, hc.layout);
        ASSERT_EQ(stream->Init(streamConfig), Ok);
        IListenerControl* listener = api->CreateListenerControl();
        IChannelControl* output = api->CreateOutputChannelControl();
        IAutomaticGainControl* agc = api->CreateAutomaticGainControl();
        ASSERT_TRUE(listener && output && agc);
        EXPECT_TRUE(stream->SupportInputChannelControl());
        // Position control is only offered for object streams, as ObjectStreamControls shows.
        EXPECT_FALSE(stream->SupportInputPositionControl()); // loudspeaker channels

        // The same processor driven directly, given what the API gives it.
        vexotest::ProcessorPtr direct = vexotest::makeBinaural(hc.channels);
        ASSERT_TRUE(direct);
        vrprocessor::ControlFactory f;
        auto* spatial = f.GetControl<vrprocessor::IInputSpatialControl>(direct.get());
        for (int c = 0; c < hc.channels; ++c) {
            // Every channel of the directly driven processor is set to direction-only metadata.
            spatial->SetChannelMetadata(c, vrprocessor::ChannelMetadataDirectionOnly);
            double azimuth = 0, elevation = 0;
            // For five_dot_0_vexo the direct processor keeps its own default positions. For the
            // other layout, each stream position is passed on at distance 1.
            if (std::string(hc.layout) != "five_dot_0_vexo") {
                ASSERT_EQ(streamConfig.layout.LoudspeakerPosition(c, azimuth, elevation), Ok);
                spatial->SetChannelPosition(c, azimuth, elevation, 1.0);
            }
        }

        const auto signals = noise(hc.channels, kBlocks);
        // Separate blocks keep either path from reading the other's output or input.
        Block viaApi(hc.channels, 2), viaProcessor(hc.channels, 2);
        for (size_t b = 0; b < kBlocks; ++b) {
            const Settings s = settingsFor(b);
            listener->SetYaw(s.yaw);
            listener->SetPitch(s.pitch);
            listener->SetRoll(s.roll);
            output->SetGain(s.gain);
            output->SetMute(s.mute);
            agc->SetMode(s.agc);
            // The API's getters must return exactly the values just set.
            EXPECT_EQ(listener->GetYaw(), s.yaw);
            EXPECT_EQ(listener->GetPitch(), s.pitch);
            EXPECT_EQ(listener->GetRoll(), s.roll);
            EXPECT_EQ(output->GetGain(), s.gain);
            EXPECT_EQ(output->GetMute(), s.mute);
            EXPECT_EQ(agc->GetMode(), s.agc);
            viaApi.fill(signals, b);
            stream->SetInputBuffer(viaApi.pointers.data());
            api->SetOutputBuffer(viaApi.outs);
            ASSERT_EQ(api->Process(), Ok);

            // The same settings are applied to the direct processor in the same order before its
            // own Process call.
            auto* l = f.GetControl<vrprocessor::IListenerControl>(direct.get());
            l->SetYaw(s.yaw);
            l->SetPitch(s.pitch);
            l->SetRoll(s.roll);
            f.GetControl<vrprocessor::IOutputChannelControl>(direct.get())->SetGain(s.gain);
            f.GetControl<vrprocessor::IOutputChannelControl>(direct.get())->SetMute(s.mute);
            f.GetControl<vrprocessor::IAgcControl>(direct.get())->SetMode(s.agc);
            viaProcessor.fill(signals, b);
            direct->SetInputBuffer(viaProcessor.pointers.data());
            direct->SetOutputBuffer(viaProcessor.outs);
            ASSERT_EQ(direct->Process(), 0);

            // The whole interleaved output block must match bit for bit.
            ASSERT_EQ(viaApi.out, viaProcessor.out) << "block " << b;
        }
        // This rules out the two paths agreeing only because both are silent.
        EXPECT_GT(vexotest::energy(viaApi.out), 0.0);
    }
}

// ffmpeg's 5.1 (FL FR FC LFE BL BR) with a comb of tones per channel, taken in the
// post-processor's PCM order (LFE dropped) onto "five_dot_0_vexo": each channel's comb comes out
// on the side the channel is named for. A comb, not one tone, so that no channel rests on a
// notch of the dummy head.
TEST(SpatialProcessor, FfmpegSurroundTonesComeOutOnTheirSide)
{
    struct Channel {
        const char* name;
        int side; // +1 left, -1 right, 0 centre
    };
    const Channel channels[]
        = { { "FL", 1 }, { "FR", -1 }, { "FC", 0 }, { "LFE", 0 }, { "BL", 1 }, { "BR", -1 } };
    constexpr int kTones = 24;
    // Tone j of channel c: whole cycles of the half-second analysis window, combs interleaved.
    auto toneHz = [](int c, int j) { return 300 + 40 * (6 * j + c); };
    constexpr size_t kBlocks = 60;
    std::string expression;
    // Channels of the expression are separated by "|". Each one sums 24 sines of amplitude 0.01,
    // so its peak stays at or below 0.24.
    for (int c = 0; c < 6; ++c) {
        expression += c ? "|" : "";
        for (int j = 0; j < kTones; ++j)
            expression += (j ? "+" : "") + ("0.01*sin(" + std::to_string(toneHz(c, j)) + "*2*PI*t)");
    }
    // Asks ffmpeg for one second of 5.1 at 48 kHz as interleaved signed 16-bit little-endian PCM
    // on standard output.
    const std::string raw = vexotest::runProgram({ "ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
        "aevalsrc=" + expression + ":s=48000:c=5.1", "-t", "1", "-f", "s16le", "-c:a", "pcm_s16le", "-" });
    std::vector<int16_t> pcm(kBlocks * kFrame * 6);
    // Only as many samples as ffmpeg actually delivered are copied. The assertion then rejects a
    // short or empty answer.
    const size_t got = std::min(raw.size(), pcm.size() * sizeof(int16_t)) / sizeof(int16_t);
    std::memcpy(pcm.data(), raw.data(), got * sizeof(int16_t));
    ASSERT_EQ(got, pcm.size()) << "ffmpeg gave no 5.1 samples";

    ProcessorHandle api = makeProcessor();
    ASSERT_EQ(api->Init(headphones(PlaybackHeadphonesTracked, 5)), Ok);
    IStream* stream = api->CreateStream();
    ASSERT_EQ(stream->Init(loudspeakerStream(5, "five_dot_0_vexo")), Ok);
    // The LFE column (3) is skipped. Stream channels 3 and 4 read the back channels from columns 4
    // and 5.
    const int order510[] = { 0, 1, 2, 4, 5 }; // stream channel <- input channel
    Block block(5, 2);
    vexotest::Ears ears { std::vector<float>(kBlocks * kFrame), std::vector<float>(kBlocks * kFrame) };
    for (size_t b = 0; b < kBlocks; ++b) {
        for (int c = 0; c < 5; ++c)
            for (int k = 0; k < kFrame; ++k)
                block.samples[size_t(c)][size_t(k)]
                    = float(pcm[(b * kFrame + size_t(k)) * 6 + size_t(order510[c])]) / 32768.0f;
        stream->SetInputBuffer(block.pointers.data());
        api->SetOutputBuffer(block.outs);
        ASSERT_EQ(api->Process(), Ok);
        for (int k = 0; k < kFrame; ++k) {
            ears.left[b * kFrame + size_t(k)] = block.out[size_t(2 * k)];
            ears.right[b * kFrame + size_t(k)] = block.out[size_t(2 * k + 1)];
        }
    }
    // Energy of one channel's comb over the last half second.
    auto level = [&](const std::vector<float>& x, int c) {
        const size_t n = 24000, from = x.size() - n;
        double sum = 0;
        for (int j = 0; j < kTones; ++j) {
            double re = 0, im = 0;
            for (size_t k = 0; k < n; ++k) {
                const double phase = 2.0 * M_PI * toneHz(c, j) * double(k) / vexotest::kRate;
                re += x[from + k] * std::cos(phase);
                im += x[from + k] * std::sin(phase);
            }
            sum += re * re + im * im;
        }
        return sum;
    };
    // The LFE is skipped here and checked on its own below.
    for (int c = 0; c < 6; ++c) {
        if (c == 3)
            continue;
        // This is the left-over-right energy ratio of one channel's comb, in dB.
        const double difference = vexotest::db(level(ears.left, c) / level(ears.right, c));
        // Stores the measured difference in the test report under the channel's name.
        RecordProperty(channels[c].name, std::to_string(difference));
        SCOPED_TRACE(testing::Message() << channels[c].name << " " << difference << " dB left over right");
        if (channels[c].side == 0) // the front loudspeaker sits at 4 degrees, a little left
            EXPECT_LT(std::fabs(difference), 2.0);
        else
            EXPECT_GT(difference * channels[c].side, 3.0);
    }
    // The LFE channel is not rendered.
    EXPECT_LT(
        level(ears.left, 3) + level(ears.right, 3), 1e-4 * (level(ears.left, 0) + level(ears.right, 0)));
}

TEST(SpatialProcessor, BypassCopiesEverySampleScaledByTheOutputGain)
{
    ProcessorHandle api = makeProcessor();
    ASSERT_EQ(api->Init(bypassLoudspeakers(6)), Ok);
    IStream* stream = api->CreateStream();
    ASSERT_EQ(stream->Init(loudspeakerStream(6, "bypass")), Ok);
    // Bypass offers neither listener nor AGC control; the output channel control is still
    // available.
    EXPECT_FALSE(api->SupportListenerControl());
    EXPECT_FALSE(api->SupportAutomaticGainControl());
    EXPECT_EQ(api->CreateListenerControl(), nullptr);
    IChannelControl* output = api->CreateOutputChannelControl();
    ASSERT_NE(output, nullptr);
    const auto signals = noise(6, 3);
    Block block(6, 6);
    const double gains[] = { 1.0, 0.5, 0.25 };
    for (size_t b = 0; b < 3; ++b) {
        output->SetGain(gains[b]);
        block.fill(signals, b);
        stream->SetInputBuffer(block.pointers.data());
        api->SetOutputBuffer(block.outs);
        ASSERT_EQ(api->Process(), Ok);
        for (int k = 0; k < kFrame; ++k)
            for (int c = 0; c < 6; ++c)
                ASSERT_EQ(block.out[size_t(k * 6 + c)], float(gains[b]) * block.samples[size_t(c)][size_t(k)])
                    << "block " << b << " sample " << k << " channel " << c;
    }
    output->SetMute(true);
    // The last block's input and output arrays are still set, so this run only shows the effect of
    // the mute.
    ASSERT_EQ(api->Process(), Ok);
    for (float v : block.out)
        ASSERT_EQ(v, 0.0f);

    // The stream must have the output count.
    ProcessorHandle other = makeProcessor();
    ASSERT_EQ(other->Init(bypassLoudspeakers(5)), Ok);
    // The processor expects five outputs, so a six-channel bypass stream is refused.
    EXPECT_EQ(other->CreateStream()->Init(loudspeakerStream(6, "bypass")), ErrorChannelCount);
}

TEST(SpatialProcessor, StreamLifecycle)
{
    ProcessorHandle api = makeProcessor();
    ProcessorHandle other = makeProcessor();
    // A stream before any configuration.
    IStream* early = api->CreateStream();
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->Init(loudspeakerStream(5, "five_dot_0_vexo")), ErrorProcessor);
    EXPECT_EQ(api->DestroyStream(*early), Ok);

    ASSERT_EQ(api->Init(headphones()), Ok);
    IStream* stream = api->CreateStream();
    ASSERT_NE(stream, nullptr);
    // Only one stream exists at a time, so a second CreateStream answers null.
    EXPECT_EQ(api->CreateStream(), nullptr);
    EXPECT_TRUE(stream->IsActive());
    stream->SetActive(false);
    EXPECT_FALSE(stream->IsActive());
    // Streams belong to the processor that made them. Destroying one through the other processor
    // is refused in both directions.
    IStream* foreign = other->CreateStream();
    EXPECT_EQ(api->DestroyStream(*foreign), ErrorForeignStream);
    EXPECT_EQ(other->DestroyStream(*stream), ErrorForeignStream);
    ASSERT_EQ(stream->Init(loudspeakerStream(5, "five_dot_0_vexo")), Ok);
    EXPECT_STREQ(stream->GetConfig().layout.Layout(), "five_dot_0_vexo");
    EXPECT_EQ(api->GetConfig().playbackMode, PlaybackHeadphonesTracked);

    // UnInit drops stream and processor; the configuration stays for a new stream.
    api->UnInit();
    EXPECT_FALSE(api->SupportListenerControl());
    EXPECT_FALSE(api->SupportOutputChannelControl());
    EXPECT_EQ(api->Process(), Ok);
    EXPECT_EQ(api->GetConfig().playbackMode, PlaybackHeadphonesTracked);
    stream = api->CreateStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->Init(loudspeakerStream(5, "five_dot_0_vexo")), Ok);
    // Admitting a new stream rebuilds the processor, so listener control is back.
    EXPECT_TRUE(api->SupportListenerControl());
    api->UnInit();
    // A different configuration can be given after UnInit, and a matching bypass stream then runs.
    ASSERT_EQ(api->Init(bypassLoudspeakers(2)), Ok);
    stream = api->CreateStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Init(loudspeakerStream(2, "bypass")), Ok);
    Block block(2, 2);
    stream->SetInputBuffer(block.pointers.data());
    api->SetOutputBuffer(block.outs);
    EXPECT_EQ(api->Process(), Ok);
}

TEST(SpatialProcessor, RefusedInitKeepsThePreviousConfigurationAndPolicy)
{
    ProcessorHandle api = makeProcessor();
    ASSERT_EQ(api->Init(bypassLoudspeakers(6)), Ok);
    SpatialProcessorConfig refused = headphones();
    // Headphone modes take only two outputs, so six outputs are refused.
    refused.outputChannelCount = 6;
    EXPECT_EQ(api->Init(refused), ErrorOutputCount);
    EXPECT_EQ(api->GetConfig().playbackMode, PlaybackLoudspeakers);
    EXPECT_EQ(api->GetConfig().outputChannelCount, 6);
    // Judged and built as loudspeaker playback of 6 outputs.
    IStream* stream = api->CreateStream();
    // The earlier six-output bypass configuration still governs which streams are admitted.
    EXPECT_EQ(stream->Init(loudspeakerStream(6, "bypass")), Ok);
    EXPECT_TRUE(api->SupportOutputChannelControl());
}

// The cases where Process must not run the processor, and what it then answers.
TEST(SpatialProcessor, ProcessRunsOnlyWithBothArraysAndAnAdmittedStream)
{
    ProcessorHandle api = makeProcessor();
    ASSERT_EQ(api->Init(headphones()), Ok);
    Block block(5, 2);
    // An output array set while no processor exists is not kept, as the next two ErrorProcessor
    // results show.
    api->SetOutputBuffer(block.outs); // no processor yet: not kept
    // With no stream admitted there is nothing to run; the NaN check shows the output was left
    // untouched.
    EXPECT_EQ(api->Process(), Ok); // nothing to run, nothing touched
    EXPECT_TRUE(std::isnan(block.out[0]));

    IStream* stream = api->CreateStream();
    ASSERT_EQ(stream->Init(loudspeakerStream(5, "five_dot_0_vexo")), Ok);
    // An admitted stream without both arrays is refused.
    EXPECT_EQ(api->Process(), ErrorProcessor); // no input, no output
    stream->SetInputBuffer(block.pointers.data());
    EXPECT_EQ(api->Process(), ErrorProcessor); // no output
    api->SetOutputBuffer(block.outs);
    // An output array whose only entry is null counts as missing and leaves the earlier output
    // untouched.
    const void* noEntry[] = { nullptr };
    api->SetOutputBuffer(noEntry);
    EXPECT_EQ(api->Process(), ErrorProcessor);
    EXPECT_TRUE(std::isnan(block.out[0]));
    api->SetOutputBuffer(block.outs);
    EXPECT_EQ(api->Process(), Ok);
    EXPECT_FALSE(std::isnan(block.out[0]));

    // The processor's own refusal: a missing channel buffer.
    std::vector<const void*> missing = block.pointers;
    // One null channel pointer is passed on, and the processor's own refusal comes back as
    // ErrorProcessor.
    missing[3] = nullptr;
    stream->SetInputBuffer(missing.data());
    EXPECT_EQ(api->Process(), ErrorProcessor);

    // A refused new configuration of the stream: the earlier processor is not given its array.
    stream->SetInputBuffer(block.pointers.data());
    // Six channels cannot take the five-channel named layout, so the stream configuration is
    // refused. After that Process refuses to run at all, even though both arrays are set.
    EXPECT_EQ(stream->Init(loudspeakerStream(6, "five_dot_0_vexo")), ErrorCountMismatch);
    std::fill(block.out.begin(), block.out.end(), NAN);
    EXPECT_EQ(api->Process(), ErrorProcessor);
    EXPECT_TRUE(std::isnan(block.out[0]));
    ASSERT_EQ(stream->Init(loudspeakerStream(5, "five_dot_0_vexo")), Ok);
    api->SetOutputBuffer(block.outs);
    EXPECT_EQ(api->Process(), Ok);

    // A destroyed stream's array is never read again (freed here: ASan would see a read).
    auto inputs = std::make_unique<Block>(5, 2);
    stream->SetInputBuffer(inputs->pointers.data());
    ASSERT_EQ(api->Process(), Ok);
    EXPECT_EQ(api->DestroyStream(*stream), Ok);
    inputs.reset();
    std::fill(block.out.begin(), block.out.end(), NAN);
    // After the stream is destroyed Process refuses and writes nothing.
    EXPECT_EQ(api->Process(), ErrorProcessor);
    EXPECT_TRUE(std::isnan(block.out[0]));
    // A stream that was created but not Init-ed is not admitted either.
    stream = api->CreateStream(); // not admitted yet
    EXPECT_EQ(api->Process(), ErrorProcessor);
}

// A processor that refuses its configuration is dropped: its controls answer defaults and
// Process has nothing to run.
TEST(SpatialProcessor, ProcessorThatFailsItsInitIsDropped)
{
    ProcessorHandle api = makeProcessor();
    ASSERT_EQ(api->Init(headphones()), Ok);
    IStream* stream = api->CreateStream();
    ASSERT_EQ(stream->Init(loudspeakerStream(5, "five_dot_0_vexo")), Ok);
    IListenerControl* listener = api->CreateListenerControl();
    IChannelControl* output = api->CreateOutputChannelControl();
    IChannelControl* input = stream->CreateInputChannelControl();
    ASSERT_TRUE(listener && output && input);
    listener->SetYaw(40);
    output->SetGain(0.5);
    input->SetChannelGain(1, 0.25);
    EXPECT_EQ(listener->GetYaw(), 40);
    EXPECT_EQ(input->GetChannelGain(1), 0.25);

    // Headphones take 1024-sample frames, the binaural processor does not.
    SpatialProcessorConfig longFrames = headphones();
    longFrames.frameSize = 1024;
    // The API accepts 1024-sample frames for headphones. The refusal only comes when the stream
    // builds the binaural processor.
    ASSERT_EQ(api->Init(longFrames), Ok);
    EXPECT_EQ(stream->Init(loudspeakerStream(5, "five_dot_0_vexo")), ErrorProcessor);
    // Controls created earlier stay usable but read defaults: yaw 0, output gain 0, unmuted, and
    // channel gain 1.
    EXPECT_EQ(listener->GetYaw(), 0.0);
    EXPECT_EQ(output->GetGain(), 0.0);
    EXPECT_FALSE(output->GetMute());
    EXPECT_EQ(input->GetChannelGain(1), 1.0);
    listener->SetYaw(10); // nothing to reach
    Block block(5, 2);
    stream->SetInputBuffer(block.pointers.data());
    api->SetOutputBuffer(block.outs);
    // With the processor dropped, Process answers Ok and leaves the NaN output untouched.
    EXPECT_EQ(api->Process(), Ok);
    EXPECT_TRUE(std::isnan(block.out[0]));
}

TEST(SpatialProcessor, ListenerControlOnlyForTrackedHeadphones)
{
    struct Case {
        int mode;
        bool listener;
    };
    for (const Case& c :
        { Case { PlaybackHeadphones, false }, Case { PlaybackHeadphonesTracked, true }, Case { 9, false } }) {
        SCOPED_TRACE(c.mode);
        ProcessorHandle api = makeProcessor();
        ASSERT_EQ(api->Init(headphones(c.mode)), Ok);
        EXPECT_EQ(api->CreateStream()->Init(loudspeakerStream(5, "five_dot_0_vexo")), Ok);
        EXPECT_EQ(api->SupportListenerControl(), c.listener);
        EXPECT_EQ(api->CreateListenerControl() != nullptr, c.listener);
        EXPECT_TRUE(api->SupportOutputChannelControl());
        // Output channel control and AGC are offered in all three modes.
        EXPECT_TRUE(api->SupportAutomaticGainControl());
    }
}

TEST(SpatialProcessor, AutomaticGainModes)
{
    ProcessorHandle api = makeProcessor();
    ASSERT_EQ(api->Init(headphones()), Ok);
    ASSERT_EQ(api->CreateStream()->Init(loudspeakerStream(5, "five_dot_0_vexo")), Ok);
    IAutomaticGainControl* agc = api->CreateAutomaticGainControl();
    ASSERT_NE(agc, nullptr);
    EXPECT_EQ(agc->GetMode(), 0);
    struct Step {
        int set, read;
    };
    // 3 is for 8-channel microphone streams only; values outside 0..3 are ignored.
    const Step steps[] = { { 1, 1 }, { 3, 1 }, { 2, 2 }, { 4, 2 }, { -1, 2 }, { 0, 0 } };
    for (const Step& s : steps) {
        agc->SetMode(s.set);
        EXPECT_EQ(agc->GetMode(), s.read) << s.set;
    }
    // A second control of the kind replaces the first and reads the same processor.
    agc->SetMode(2);
    // The new control reads the mode set through the old one, because both reach the same
    // processor.
    EXPECT_EQ(api->CreateAutomaticGainControl()->GetMode(), 2);
}

TEST(SpatialProcessor, GainModeThreeNeedsAnEightMicrophoneStreamOnHeadphones)
{
    struct Case {
        const char* label;
        int mode, inputType, channels;
        bool allowed;
    };
    const Case cases[] = {
        { "trelk0 tracked", PlaybackHeadphonesTracked, InputMicrophoneArray, 8, true },
        { "trelk0 untracked", PlaybackHeadphones, InputMicrophoneArray, 8, true },
        { "tarvik", PlaybackHeadphones, InputMicrophoneArray, 4, false },
        { "loudspeakers", PlaybackLoudspeakers, InputMicrophoneArray, 8, false },
        { "8 loudspeaker channels", PlaybackHeadphones, InputLoudspeakers, 8, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The internal class is driven directly so that AllowsAgcMode3 can be queried.
        spatialprocessorint::SpatialProcessor p;
        SpatialProcessorConfig config
            = c.mode == PlaybackLoudspeakers ? bypassLoudspeakers(6) : headphones(c.mode);
        ASSERT_EQ(p.Init(config), Ok);
        StreamConfig s;
        s.inputType = c.inputType;
        s.channelCount = c.channels;
        // Microphone streams are named "trelk0" with eight channels and "tarvik" otherwise.
        // Loudspeaker streams get no name.
        s.SetDeviceName(c.inputType == InputMicrophoneArray ? (c.channels == 8 ? "trelk0" : "tarvik") : "");
        p.CreateStream()->Init(s); // the array processors come later; the stream is kept
        // Only the headphone modes with an eight-channel microphone-array stream allow mode 3.
        EXPECT_EQ(p.AllowsAgcMode3(), c.allowed);
    }
    spatialprocessorint::SpatialProcessor none;
    // A processor that was never Init-ed allows nothing.
    EXPECT_FALSE(none.AllowsAgcMode3());
}

TEST(SpatialProcessor, ProcessorConfigurationBuiltForTheStream)
{
    struct Case {
        const char* label;
        SpatialProcessorConfig config;
        const char* device;
        const char* expectedDevice;
        double firstAzimuth; // output loudspeaker 0 as the processor receives it
    };
    auto loudspeakers = [](int n, const char* layout) {
        SpatialProcessorConfig c = bypassLoudspeakers(n);
        c.outputLayout.SetLayout(layout);
        return c;
    };
    // Setting "custom" keeps the four-channel count set before it. Only position 0 is then moved,
    // to 50 degrees.
    SpatialProcessorConfig custom = bypassLoudspeakers(4);
    custom.outputLayout.SetLayout("custom");
    custom.outputLayout.SetLoudspeakerPosition(0, 50, 0);
    const Case cases[] = {
        { "tarvik id", headphones(), "7C1D5E90-3A6B-4F27-8D41-B2E6F0A9C358", "tarvik", 0 },
        { "tarvik10 id", headphones(), "E5A09F13-6C74-4B8E-A2D0-91F7C3B6E42D", "tarvik10", 0 },
        { "name kept", headphones(), "skolvane", "skolvane", 0 },
        { "vexo defaults", loudspeakers(5, "five_dot_0_vexo"), "", "", 30 },
        { "iso positions", loudspeakers(5, "five_dot_0_iso"), "", "", 0 },
        { "nu positions", loudspeakers(7, "seven_dot_0_nu"), "", "", 30 },
        { "custom positions", custom, "", "", 50 },
        { "bypass defaults", bypassLoudspeakers(4), "", "", 45 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StreamConfig s;
        // The processor's input count must come from the stream (3), not from the configuration.
        s.channelCount = 3;
        s.SetDeviceName(c.device);
        // The configuration is built from the API configuration and the stream alone, with no
        // processor created.
        const vrprocessor::ProcessorConfig p = spatialprocessorint::buildProcessorConfig(c.config, s);
        EXPECT_EQ(p.inputChannelCount, 3);
        EXPECT_EQ(p.outputChannelCount, c.config.outputChannelCount);
        EXPECT_EQ(p.format, 1);
        EXPECT_EQ(p.reserved, 0);
        EXPECT_EQ(p.frameSize, kFrame);
        EXPECT_EQ(p.sampleRate, 48000);
        // The two ids are replaced by the names "tarvik" and "tarvik10"; any other device name is
        // passed on unchanged.
        EXPECT_EQ(p.deviceName, c.expectedDevice);
        EXPECT_EQ(p.layout.ChannelCount(), c.config.outputChannelCount);
        double azimuth = 0, elevation = 0;
        // The processor-side layout answers 0 for a readable position. Azimuth is compared only
        // with more than two outputs; worked values are 30 for vexo 5.0, 0 for iso, 50 for the
        // custom write and 45 for four bypass outputs.
        ASSERT_EQ(p.layout.GetLoudspeakerPosition(0, azimuth, elevation), 0);
        if (c.config.outputChannelCount > 2) {
            EXPECT_NEAR(azimuth, c.firstAzimuth, 1e-4);
        }
    }
}

// Object streams: channels start ahead at 1 m with their distance used, and the position and
// channel controls reach the processor.
TEST(SpatialProcessor, ObjectStreamControls)
{
    ProcessorHandle api = makeProcessor();
    ASSERT_EQ(api->Init(headphones()), Ok);
    IStream* stream = api->CreateStream();
    StreamConfig objects;
    objects.inputType = InputObjects;
    objects.channelCount = 3;
    ASSERT_EQ(stream->Init(objects), Ok);
    ASSERT_TRUE(stream->SupportInputPositionControl());
    IPositionControl* position = stream->CreateInputPositionControl();
    IChannelControl* input = stream->CreateInputChannelControl();
    ASSERT_TRUE(position && input);
    double azimuth = -1, elevation = -1, distance = -1;
    position->GetChannelPosition(2, azimuth, elevation, distance);
    // A fresh object channel sits straight ahead at 1 m.
    EXPECT_NEAR(azimuth, 0, 1e-6);
    EXPECT_NEAR(elevation, 0, 1e-6);
    EXPECT_NEAR(distance, 1, 1e-6);
    position->SetChannelPosition(1, 40, 10, 2);
    position->GetChannelPosition(1, azimuth, elevation, distance);
    EXPECT_NEAR(azimuth, 40, 1e-4);
    EXPECT_NEAR(elevation, 10, 1e-4);
    EXPECT_NEAR(distance, 2, 1e-6);
    // Channels outside the stream: nothing written, defaults read.
    azimuth = 7;
    position->GetChannelPosition(3, azimuth, elevation, distance);
    position->GetChannelPosition(UINT_MAX, azimuth, elevation, distance);
    // Reads for channel 3 and UINT_MAX write nothing into the arguments, so the 7 set just before
    // survives.
    EXPECT_EQ(azimuth, 7);
    input->SetChannelGain(0, 0.5);
    input->SetChannelMute(2, true);
    // A write to a channel outside the stream is ignored, and reads outside it answer gain 1.
    input->SetChannelGain(UINT_MAX, 0.1);
    EXPECT_EQ(input->GetChannelGain(0), 0.5);
    EXPECT_TRUE(input->GetChannelMute(2));
    EXPECT_EQ(input->GetChannelGain(3), 1.0);
    EXPECT_EQ(input->GetChannelGain(UINT_MAX), 1.0);
    IChannelControl* output = api->CreateOutputChannelControl();
    // The output control shares the same defaults pattern, with two channels here.
    EXPECT_EQ(output->GetChannelGain(0), 1.0);
    EXPECT_EQ(output->GetChannelGain(2), 0.0); // two outputs
    output->SetChannelMute(1, true);
    EXPECT_TRUE(output->GetChannelMute(1));

    // Objects rendered: the stream with one object moved left is louder on the left.
    Block block(3, 2);
    const auto signals = noise(3, 20);
    input->SetChannelMute(2, false);
    // Only object 1, moved to 90 degrees, still sounds. The output mute set above is lifted so
    // that both ears are heard.
    input->SetChannelGain(0, 0.0);
    input->SetChannelGain(2, 0.0);
    position->SetChannelPosition(1, 90, 0, 1);
    output->SetChannelMute(1, false);
    vexotest::Ears ears;
    for (size_t b = 0; b < 20; ++b) {
        block.fill(signals, b);
        stream->SetInputBuffer(block.pointers.data());
        api->SetOutputBuffer(block.outs);
        ASSERT_EQ(api->Process(), Ok);
        for (int k = 0; k < kFrame; ++k) {
            ears.left.push_back(block.out[size_t(2 * k)]);
            ears.right.push_back(block.out[size_t(2 * k + 1)]);
        }
    }
    // The level difference is measured from block 12 onward and must exceed 6; a positive value
    // means the left ear is louder.
    EXPECT_GT(vexotest::ild(ears, 12 * kFrame), 6.0);
}

} // namespace

namespace {

// The loudspeaker and spherical-harmonic processors behind the policies that choose them: each
// stream is admitted and renders.
TEST(SpatialProcessor, LoudspeakerAndHarmonicKindsRenderThroughTheApi)
{
    struct Case {
        const char* name;
        int mode, outputs;
        const char* outputLayout;
        int inputType, channels;
        const char* device;
        const char* layout;
    };
    // Each case pairs a playback mode with the input type whose policy picks a loudspeaker or
    // spherical-harmonic processor. Microphone cases carry a device name, and the 7.0 case carries
    // a named input layout.
    const Case cases[] = {
        { "harmonics on headphones", PlaybackHeadphonesTracked, 2, "", InputSphericalHarmonics, 4, "", "" },
        { "microphones on 5.0", PlaybackLoudspeakers, 5, "five_dot_0_vexo", InputMicrophoneArray, 8, "trelk0",
            "" },
        { "microphones to harmonics", PlaybackSphericalHarmonics, 4, "", InputMicrophoneArray, 8, "trelk1",
            "" },
        { "7.0 to harmonics", PlaybackSphericalHarmonics, 4, "", InputLoudspeakers, 7, "", "seven_dot_0_nu" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessorHandle api = makeProcessor();
        // The headphone helper supplies frame size, rate and the input count. The output count is
        // then overridden for loudspeaker and harmonic playback.
        SpatialProcessorConfig config = headphones(c.mode, c.channels);
        config.outputChannelCount = c.outputs;
        // An empty output layout name leaves the layout at its defaults.
        if (c.outputLayout[0]) {
            config.outputLayout.SetChannelCount(c.outputs);
            config.outputLayout.SetLayout(c.outputLayout);
        }
        ASSERT_EQ(api->Init(config), Ok);
        IStream* stream = api->CreateStream();
        StreamConfig s;
        s.inputType = c.inputType;
        s.channelCount = c.channels;
        s.SetDeviceName(c.device);
        // An empty input layout name is accepted and leaves the layout unnamed.
        s.layout.SetLayout(c.layout);
        ASSERT_EQ(stream->Init(s), Ok);
        // The output holds `outputs` interleaved samples per frame index and is prefilled with
        // NaN.
        Block block(c.channels, c.outputs);
        block.fill(noise(c.channels, 1), 0);
        stream->SetInputBuffer(block.pointers.data());
        api->SetOutputBuffer(block.outs);
        EXPECT_EQ(api->Process(), Ok);
        // Since every sample started as NaN, finiteness also shows that the processor wrote every
        // output sample.
        for (float v : block.out)
            ASSERT_TRUE(std::isfinite(v));
    }
}

} // namespace
