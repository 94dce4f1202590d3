// Synthesis processors of transmitted spatial audio: the last time slot rules, mute and limiter,
// static metadata that is applied, ignored or rebuilt for, and silence before the low-complexity
// one is built. Independent pink noise in every transport channel stands for the array.
#include <processor/control_factory.h>
#include <processor/spac_synthesis_processor.h>
#include <processor/spac_synthesis_processor_lc.h>

#include "binaural_render.h"
#include "support/ear_measures.h"
#include "support/spac_payload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace vrprocessor;
using metadatacontrol::DynamicMetadata;
using metadatacontrol::StaticMetadata;
using vexotest::SpacEntry;

// Multiplying by this turns degrees into the radian angles passed as azimuth and elevation in the
// dynamic metadata below.
constexpr float kDeg = float(M_PI) / 180.0f;

// Builds the static metadata for `channels` transport channels with `bands` bands. Band limits
// cycle through the 32-entry support table (b % 32), so 31 or 16 bands take its first entries.
// Every band gets unit ambient and direct gain.
StaticMetadata staticOf(int channels, int bands = 32)
{
    StaticMetadata s(bands, 1, channels);
    const auto table = vexotest::spacBands();
    for (int b = 0; b < bands; ++b) {
        s.bandUpperLimit[size_t(b)] = table[size_t(b % 32)].upperHz;
        s.ambientGain[size_t(b)] = s.directGain[size_t(b)] = 1.0f;
    }
    // Each channel's azimuth, elevation and distance come from the support array of the same
    // channel count. The metadata therefore describes exactly the array whose noise `Rig` feeds
    // in.
    const auto array = vexotest::spacArray(channels);
    for (int c = 0; c < channels; ++c) {
        s.channelAzimuth[size_t(c)] = array[size_t(c)].azimuth;
        s.channelElevation[size_t(c)] = array[size_t(c)].elevation;
        s.channelDistance[size_t(c)] = array[size_t(c)].distance;
    }
    return s;
}

// One entry per time slot, the same in every band.
DynamicMetadata dynamicOf(const std::vector<SpacEntry>& slots)
{
    // The band count is fixed at 32 here, whatever `bands` the static metadata was built with.
    // There is one time slot per entry of `slots`.
    DynamicMetadata d(32, int(slots.size()));
    for (size_t t = 0; t < slots.size(); ++t)
        for (size_t b = 0; b < 32; ++b) {
            d.azimuth[t][b] = slots[t].azimuth;
            d.elevation[t][b] = slots[t].elevation;
            d.ratio[t][b] = slots[t].ratio;
        }
    return d;
}

// Only the frame size is overridden on the binaural test configuration, so the same channel layout
// can be tried with 512- and 1024-sample frames.
ProcessorConfig synthesisConfig(int inputs, int frame)
{
    ProcessorConfig c = vexotest::binauralConfig(inputs);
    c.frameSize = frame;
    return c;
}

// Owns one processor and drives it frame by frame. When creation or Init fails, `p` is left null,
// and tests must check `rig.p` before calling `control()` or `run()`.
struct Rig {
    Rig(IProcessor* (*create)(), int inputs, int frame, bool withStatic = true)
        : p(create())
        , frame(frame)
        , inputs(inputs)
    {
        // The `||` short-circuit means a null processor is never Init-ed. A non-zero Init result
        // drops the processor before any static metadata is set.
        if (!p || p->Init(synthesisConfig(inputs, frame)) != 0) {
            p.reset();
            return;
        }
        // Passing `withStatic` false keeps the processor in its state before any static metadata,
        // which the refusal and ignored-metadata tests rely on.
        if (withStatic)
            control()->SetStaticMetadata(staticOf(inputs));
    }
    // The control is looked up through a fresh factory on each call rather than cached, so it
    // always refers to the processor currently held in `p`.
    ISynthesisMetadataControl* control()
    {
        return ControlFactory().GetControl<ISynthesisMetadataControl>(p.get());
    }
    // Frames of fresh noise with the same dynamic metadata; returns the ears and the last result.
    vexotest::Ears run(int frames, const DynamicMetadata& dynamic, int* result = nullptr)
    {
        vexotest::Ears ears;
        // The output is interleaved stereo: 2 * frame floats, with left at even and right at odd
        // indices.
        std::vector<float> out(size_t(2 * frame));
        const void* outs[] = { out.data() };
        for (int f = 0; f < frames; ++f) {
            std::vector<std::vector<float>> in;
            std::vector<const void*> pointers;
            for (int c = 0; c < inputs; ++c) {
                // `seed` keeps counting across channels, frames and later `run` calls. Two rigs
                // built alike therefore receive identical noise, which lets tests compare their
                // outputs bit for bit. Every channel of every frame gets its own sequence.
                in.push_back(vexotest::pinkNoise(size_t(frame), seed++));
                // The gain is applied to the generated noise in place; the limiter test raises it
                // to 6 to push the output above full scale.
                for (float& v : in.back())
                    v *= gain;
            }
            for (auto& channel : in)
                pointers.push_back(channel.data());
            // Dynamic metadata is set again before every `Process`, not once per run.
            control()->SetDynamicMetadata(dynamic);
            p->SetInputBuffer(pointers.data());
            p->SetOutputBuffer(outs);
            // Each frame overwrites `*result`, so the caller sees only the last frame's code.
            const int r = p->Process();
            if (result)
                *result = r;
            // The interleaved output is split into the two ear signals, appended frame after
            // frame.
            for (int k = 0; k < frame; ++k) {
                ears.left.push_back(out[size_t(2 * k)]);
                ears.right.push_back(out[size_t(2 * k + 1)]);
            }
        }
        return ears;
    }

    vexotest::ProcessorPtr p;
    int frame, inputs;
    // Starts at 1 for every rig, which is what makes two rigs with the same arguments produce the
    // same input.
    uint32_t seed = 1;
    float gain = 1.0f;
};

struct Kind {
    const char* name;
    IProcessor* (*create)();
    int inputs, frame;
};

// Only the first entry uses the full chain. The mute test tells the kinds apart by comparing
// `create` with `SpacSynthesisProcessor::Create`.
const Kind kKinds[] = {
    { "eight channels", SpacSynthesisProcessor::Create, 8, 512 },
    { "four channels", SpacSynthesisProcessorLC::Create, 4, 512 },
    { "two channels at 1024", SpacSynthesisProcessorLC::Create, 2, 1024 },
};

TEST(SpacSynthesisProcessors, OnlyTheLastTimeSlotReachesTheFrame)
{
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        // Both rigs start from seed 1, so they receive identical noise. Only their dynamic
        // metadata differs: two slots, the last one left, against the single left slot.
        Rig two(k.create, k.inputs, k.frame), one(k.create, k.inputs, k.frame);
        ASSERT_TRUE(two.p && one.p);
        const SpacEntry left { 90 * kDeg, 0, 1 }, right { -90 * kDeg, 0, 1 };
        const vexotest::Ears a = two.run(12, dynamicOf({ right, left }));
        const vexotest::Ears b = one.run(12, dynamicOf({ left }));
        // Exact equality shows the first slot (right) has no effect on the frame at all.
        EXPECT_EQ(a.left, b.left);
        EXPECT_EQ(a.right, b.right);
        // The level difference measured from the halfway sample must exceed 3, so the surviving
        // slot really places the source to one side.
        EXPECT_GT(vexotest::ild(a, a.left.size() / 2), 3.0);
    }
}

TEST(SpacSynthesisProcessors, MuteFadesTheFullChainAndCutsTheLowComplexityOne)
{
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        Rig rig(k.create, k.inputs, k.frame);
        const DynamicMetadata d = dynamicOf({ { 30 * kDeg, 0, 0.5f } });
        // Eight unmuted frames build up the chain's state before the mute is set.
        rig.run(8, d);
        ControlFactory().GetControl<IOutputChannelControl>(rig.p.get())->SetMute(true);
        const vexotest::Ears after = rig.run(12, d);
        const size_t frame = size_t(k.frame);
        // This is the energy of the left ear over the first muted frame only.
        const double first
            = vexotest::energy(std::vector<float>(after.left.begin(), after.left.begin() + long(frame)));
        // This is the energy of the left ear over the final muted frame, which must be silent for
        // every kind.
        const double last = vexotest::energy(after.left, after.left.size() - frame);
        // The full chain still carries energy in its first muted frame, while the low-complexity
        // processor is silent from that frame on.
        if (k.create == SpacSynthesisProcessor::Create)
            EXPECT_GT(first, 0.0) << "the chain's tails";
        else
            EXPECT_EQ(first, 0.0);
        EXPECT_EQ(last, 0.0);
    }
}

TEST(SpacSynthesisProcessorLC, AnyGainControlModeButZeroLimitsTheOutput)
{
    // The modes include 3 and a negative value. Every mode other than 0 is expected to limit the
    // output.
    for (const int mode : { 0, 1, 3, -2 }) {
        SCOPED_TRACE(mode);
        Rig rig(SpacSynthesisProcessorLC::Create, 4, 512);
        // A sixfold input gain drives the unlimited output above 1.0, so the peak shows whether
        // limiting took place.
        rig.gain = 6.0f;
        ControlFactory().GetControl<IAgcControl>(rig.p.get())->SetMode(mode);
        const vexotest::Ears ears = rig.run(16, dynamicOf({ { 0, 0, 0.3f } }));
        float peak = 0;
        for (size_t i = 0; i < ears.left.size(); ++i)
            peak = std::max({ peak, std::fabs(ears.left[i]), std::fabs(ears.right[i]) });
        if (mode == 0)
            EXPECT_GT(peak, 1.0f);
        else
            EXPECT_LE(peak, 1.0f);
    }
}

TEST(SpacSynthesisProcessorLC, BeforeStaticMetadataItRefusesWithSilence)
{
    Rig rig(SpacSynthesisProcessorLC::Create, 4, 512, false);
    ASSERT_TRUE(rig.p);
    rig.gain = 1;
    int result = 0;
    // The rig was built without static metadata, so both frames are refused. `result` holds the
    // second frame's code.
    const vexotest::Ears ears = rig.run(2, dynamicOf({ { 0, 0, 1 } }), &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(vexotest::energy(ears.left) + vexotest::energy(ears.right), 0.0);
    // 31 bands build nothing; 32 bands for two channels do, and the chain then takes two inputs.
    rig.control()->SetStaticMetadata(staticOf(4, 31));
    rig.run(1, dynamicOf({ { 0, 0, 1 } }), &result);
    EXPECT_EQ(result, -1);
    rig.control()->SetStaticMetadata(staticOf(2));
    // The rig now builds two input buffers per frame. The processor was Init-ed for four, and the
    // rebuilt chain must take two.
    rig.inputs = 2;
    rig.run(1, dynamicOf({ { 0, 0, 1 } }), &result);
    EXPECT_EQ(result, 0);
}

// Static metadata the full chain cannot use (not 32 bands, not its 8 channels) changes nothing.
TEST(SpacSynthesisProcessor, UnusableStaticMetadataIsIgnored)
{
    // Every rig below starts from seed 1, so any output difference comes from the static metadata
    // alone.
    const DynamicMetadata d = dynamicOf({ { 60 * kDeg, 10 * kDeg, 0.7f } });
    Rig plain(SpacSynthesisProcessor::Create, 8, 512, false);
    const vexotest::Ears reference = plain.run(6, d);
    // staticOf(6) has the wrong channel count, and staticOf(8, 16) has the wrong band count.
    for (const StaticMetadata& s : { staticOf(6), staticOf(8, 16) }) {
        Rig rig(SpacSynthesisProcessor::Create, 8, 512, false);
        rig.control()->SetStaticMetadata(s);
        const vexotest::Ears ears = rig.run(6, d);
        EXPECT_EQ(ears.left, reference.left);
    }
    // The default rig applies staticOf(8), with 32 bands, which must change the output relative to
    // the reference.
    Rig applied(SpacSynthesisProcessor::Create, 8, 512);
    EXPECT_NE(applied.run(6, d).left, reference.left);
}

} // namespace
