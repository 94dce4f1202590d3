// The binaural processor: configurations it refuses, direction cues against the measured set,
// surround layouts, listener rotation, gains, mutes, distance and gain-control modes.
#include "binaural_reference_chain.h"
#include "binaural_render.h"
#include "sofa_reference.h"

#include <processor/binaural_processor.h>
#include <processor/control_factory.h>

#include <dsp/trace_file.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace vexotest;
using vrprocessor::ControlFactory;
using vrprocessor::IAgcControl;
using vrprocessor::IInputChannelControl;
using vrprocessor::IInputSpatialControl;
using vrprocessor::IListenerControl;
using vrprocessor::IOutputChannelControl;

constexpr size_t kSettle = 12 * kFrame; // past the STFT delay and the decorrelator tails

// Largest absolute sample over both ears. Right is read at the indices of left, so it must be at
// least as long.
double peak(const Ears& e)
{
    float m = 0.0f;
    for (size_t k = 0; k < e.left.size(); ++k)
        m = std::max({ m, std::fabs(e.left[k]), std::fabs(e.right[k]) });
    return m;
}

// Largest per-sample difference over both ears. b must be at least as long as a.
double largestDifference(const Ears& a, const Ears& b)
{
    float m = 0.0f;
    for (size_t k = 0; k < a.left.size(); ++k)
        m = std::max({ m, std::fabs(a.left[k] - b.left[k]), std::fabs(a.right[k] - b.right[k]) });
    return m;
}

// Each case changes one field of a valid two-input config. Init must return 1 and build no input
// control. The low-complexity variant's name is refused here.
TEST(BinauralProcessor, RefusesConfigurationsItCannotRun)
{
    struct Case {
        const char* label;
        void (*change)(vrprocessor::ProcessorConfig&);
    };
    const Case cases[] = {
        { "device name", [](vrprocessor::ProcessorConfig& c) { c.deviceName = "binauralprocessorlc"; } },
        { "1024 samples", [](vrprocessor::ProcessorConfig& c) { c.frameSize = 1024; } },
        { "44100 Hz", [](vrprocessor::ProcessorConfig& c) { c.sampleRate = 44100; } },
        { "no inputs", [](vrprocessor::ProcessorConfig& c) { c.inputChannelCount = 0; } },
        { "one output", [](vrprocessor::ProcessorConfig& c) { c.outputChannelCount = 1; } },
        { "format 0", [](vrprocessor::ProcessorConfig& c) { c.format = 0; } },
        { "reserved 1", [](vrprocessor::ProcessorConfig& c) { c.reserved = 1; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh processor for each case, so no earlier refusal or success carries over.
        ProcessorPtr p(vrprocessor::BinauralProcessor::Create());
        vrprocessor::ProcessorConfig config = binauralConfig(2);
        c.change(config);
        EXPECT_EQ(p->Init(config), 1);
        EXPECT_EQ(p->GetInputChannelControl(), nullptr);
    }
}

// Mono pink noise every 30° on the horizon, beside the measured set's own pair for the same
// direction. Azimuth is positive to the left.
TEST(BinauralProcessor, DirectionCuesFollowTheMeasuredSet)
{
    // The same seed-1 noise is used for every azimuth, so differences come only from the
    // direction.
    const std::vector<float> noise = pinkNoise(28 * kFrame, 1);
    // Keyed by azimuth: the rendered ILD, the measured set's ILD, the rendered ITD, and the total
    // energy in dB.
    std::map<int, double> level, set, delay, power;
    std::printf("azimuth  ILD dB (set)     ITD ms (set)     energy dB\n");
    // -180 to 180 in steps of 30 gives 13 directions, with ±180 both rendered even though they are
    // the same direction.
    for (int az = -180; az <= 180; az += 30) {
        ProcessorPtr p = makeBinaural(1);
        ASSERT_TRUE(p);
        setPosition(p.get(), 0, az, 0);
        const Ears e = render(p.get(), { noise });
        // The measured set's own pair for this direction, used as the reference.
        const Ears s = sofaEars(noise, float(az), 0.0f);
        level[az] = ild(e, kSettle);
        set[az] = ild(s, kSettle);
        delay[az] = itdMs(e, kSettle);
        power[az] = db(energy(e.left, kSettle) + energy(e.right, kSettle));
        std::printf("%5d   %6.2f (%6.2f)  %6.3f (%6.3f)  %6.2f\n", az, level[az], set[az], delay[az],
            itdMs(s, kSettle), power[az]);
    }
    // The sides must differ by at least 6 dB. The front must stay within 1.5 dB and 0.05 ms.
    EXPECT_GE(level[90], 6.0);
    EXPECT_LE(level[-90], -6.0);
    EXPECT_LE(std::fabs(level[0]), 1.5);
    EXPECT_LE(std::fabs(delay[0]), 0.05);
    for (int az = 30; az <= 180; az += 30) {
        SCOPED_TRACE(az);
        // Mirror symmetry: the ILDs at az and -az cancel to within 2 dB.
        EXPECT_LE(std::fabs(level[az] + level[-az]), 2.0);
        // The rendering follows the set (whose own difference falls from 60° to 90°).
        EXPECT_NEAR(level[az], set[az], 3.0);
        EXPECT_NEAR(level[-az], set[-az], 3.0);
    }
    // Rising from the front to the side, within 1 dB.
    for (int az = 0; az < 90; az += 30)
        EXPECT_GE(level[az + 30], level[az] - 1.0) << az;
    EXPECT_GT(level[90], level[0] + 6.0);
    for (int side : { 90, -90 }) {
        SCOPED_TRACE(side);
        // The sign is flipped for -90, so in both cases a positive value means the nearer ear
        // leads. It must fall between 0.35 and 0.9 ms.
        const double leftLeads = side > 0 ? delay[side] : -delay[side];
        EXPECT_GE(leftLeads, 0.35);
        EXPECT_LE(leftLeads, 0.9);
    }
    // No direction's total energy may stray more than 3 dB from the front's.
    for (const auto& [az, e] : power)
        EXPECT_NEAR(e, power[0], 3.0) << az;
}

// One comb of tones per channel, all channels at once on interleaved bins: each channel reaches
// its own side louder, the centre both ears alike.
TEST(BinauralProcessor, SurroundChannelsLandOnTheirSide)
{
    // centre is the index of the 0° channel, which must reach both ears alike.
    struct Layout {
        const char* label;
        std::vector<int> azimuths;
        int centre;
    };
    const Layout layouts[] = {
        { "5.0", { 30, -30, 0, 110, -110 }, 2 },
        { "7.0", { 30, 0, -30, 90, -90, 150, -150 }, 1 },
    };
    constexpr size_t kLength = 16384; // the analysed stretch, after the settling frames
    constexpr size_t kStride = 8, kFirstBin = 100, kTones = 600; // about 290 Hz to 14 kHz
    // Integer division into whole frames. The analysed stretch is taken from the end of the
    // output, so any remainder falls into the settling part.
    const size_t frames = (kSettle + kLength) / kFrame;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.label);
        const int n = int(l.azimuths.size());
        std::mt19937 rng(9);
        std::vector<std::vector<float>> inputs;
        for (int c = 0; c < n; ++c) {
            // A periodic comb made in the frequency domain, repeated to cover the settling frames.
            std::vector<Complexd> spectrum(kLength);
            for (size_t t = 0; t < kTones; ++t) {
                // Channel c owns bins 100 + 8t + c. For example, channel 2 gets 102, 110 and so on
                // up to 4894, so up to seven channels never share a bin. All bins stay below
                // kLength / 2, so their mirrors do not collide.
                const size_t bin = kFirstBin + t * kStride + size_t(c);
                // Unit magnitude with a random phase. A 32-bit mt19937 value divided by 2^32 falls
                // in [0, 1) of a turn.
                spectrum[bin] = std::polar(1.0, double(rng()) / 4294967296.0 * 2.0 * M_PI);
                // Conjugate symmetry makes the time signal real, so taking the real part loses
                // nothing.
                spectrum[kLength - bin] = std::conj(spectrum[bin]);
            }
            // The +1 direction turns the spectrum into the time signal, and the -1 calls further
            // down analyse the ears.
            referenceFft(spectrum, +1);
            std::vector<float> x(frames * kFrame);
            for (size_t k = 0; k < x.size(); ++k)
                x[k] = float(spectrum[k % kLength].real() * 0.004);
            inputs.push_back(x);
        }
        ProcessorPtr p = makeBinaural(n);
        ASSERT_TRUE(p);
        const Ears e = render(p.get(), inputs);
        std::vector<Complexd> left(kLength), right(kLength);
        // The last kLength samples of each ear, which lie past the settling frames.
        for (size_t k = 0; k < kLength; ++k) {
            left[k] = e.left[e.left.size() - kLength + k];
            right[k] = e.right[e.right.size() - kLength + k];
        }
        referenceFft(left, -1);
        referenceFft(right, -1);
        for (int c = 0; c < n; ++c) {
            SCOPED_TRACE(l.azimuths[size_t(c)]);
            double el = 0, er = 0;
            for (size_t t = 0; t < kTones; ++t) {
                const size_t bin = kFirstBin + t * kStride + size_t(c);
                el += std::norm(left[bin]);
                er += std::norm(right[bin]);
            }
            // Left-over-right energy in this channel's own bins. A positive azimuth must give more
            // than 2 dB, and the centre must stay within 1.5 dB.
            const double d = db(el / er);
            if (c == l.centre)
                EXPECT_LE(std::fabs(d), 1.5);
            else if (l.azimuths[size_t(c)] > 0)
                EXPECT_GT(d, 2.0);
            else
                EXPECT_LT(d, -2.0);
        }
    }
}

TEST(BinauralProcessor, TurningTheListenerTurnsTheSources)
{
    const std::vector<float> noise = pinkNoise(16 * kFrame, 2);
    // Elevation 10 keeps the source off the horizon, so the test also covers turning away from the
    // horizontal plane.
    auto renderAt = [&](double azimuth, double yaw) {
        ProcessorPtr p = makeBinaural(1);
        setPosition(p.get(), 0, azimuth, 10);
        setYaw(p.get(), yaw);
        return render(p.get(), { noise });
    };
    struct Case {
        double azimuth, yaw, sameAzimuth, sameYaw;
    };
    // A yaw is taken off the azimuth: 50 with yaw 20 equals 30 facing front, -100 with yaw -45
    // equals -55, and a 360° turn equals none.
    const Case cases[] = {
        { 50, 20, 30, 0 },
        { -100, -45, -55, 0 },
        { 70, 360, 70, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.azimuth);
        const Ears turned = renderAt(c.azimuth, c.yaw), same = renderAt(c.sameAzimuth, c.sameYaw);
        // The tolerance is relative, 1e-4 of the reference's peak.
        EXPECT_LE(largestDifference(turned, same), 1e-4 * peak(same));
    }
}

// The processor renders straight into the ears; it must equal the chain of separate kernels it
// replaces while sources move and turn, gains, mutes and distance change and gain control works.
TEST(BinauralProcessor, EqualsTheChainOfSeparateKernels)
{
    struct Case {
        int inputs;
        int agcMode;
    };
    // With one input, last and other are both 0, so every position, gain and mute change falls on
    // the same channel.
    const Case cases[] = { { 5, 0 }, { 5, 3 }, { 14, 1 }, { 1, 0 } };
    constexpr int kBlocks = 48;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << " inputs, gain control mode " << c.agcMode);
        ProcessorPtr p = makeBinaural(c.inputs);
        ASSERT_TRUE(p);
        ReferenceChain reference(c.inputs);
        ControlFactory f;
        IInputChannelControl* input = f.GetControl<IInputChannelControl>(p.get());
        IInputSpatialControl* spatial = f.GetControl<IInputSpatialControl>(p.get());
        IListenerControl* listener = f.GetControl<IListenerControl>(p.get());
        IOutputChannelControl* output = f.GetControl<IOutputChannelControl>(p.get());
        f.GetControl<IAgcControl>(p.get())->SetMode(c.agcMode);
        output->SetGain(0.7);
        const int last = c.inputs - 1;
        spatial->SetChannelPosition(0, 30, 35, 0);
        // The reference is given every setting the processor gets. Its last argument says whether
        // distance counts.
        reference.setPosition(0, 30, 35, 0, false);
        // The metadata is switched first, so the 3 m distance is taken into account.
        spatial->SetChannelMetadata(last, vrprocessor::ChannelMetadataPositionWithDistance);
        spatial->SetChannelPosition(last, -70, -20, 3);
        reference.setPosition(last, -70, -20, 3, true);

        std::vector<std::vector<float>> signals;
        for (int i = 0; i < c.inputs; ++i) {
            signals.push_back(pinkNoise(size_t(kBlocks) * kFrame, uint32_t(40 + i)));
            // Scaled by 8 only when gain control is on, so it has something to limit.
            if (c.agcMode != 0)
                for (float& v : signals.back())
                    v *= 8.0f; // gives the gain control work
        }
        std::vector<float> out(2 * kFrame), left(kFrame), right(kFrame);
        std::vector<const void*> in(size_t(c.inputs));
        std::vector<const float*> refIn(size_t(c.inputs));
        const void* outs[] = { out.data() };
        double largest = 0, loudest = 0;
        for (int b = 0; b < kBlocks; ++b) {
            ChainControls controls;
            controls.agcMode = c.agcMode;
            controls.outputGain = 0.7;
            // Turning steps across the pan grid, a still stretch, then small steps every third block.
            const bool turning = b < 20;
            // Block 5 gives yaw 36.5. Blocks 20 to 30 stay at 140. From 31 the integer division (b
            // - 28) / 3 adds 0.4 every third block: blocks 31 to 33 give 140.4.
            controls.yaw = turning ? 7.3 * b : b < 28 ? 140.0 : 140.0 + 0.4 * ((b - 28) / 3);
            controls.pitch = turning ? 12.0 * std::sin(b / 5.0) : 5.0;
            controls.roll = turning ? 8.0 * std::cos(b / 7.0) : -3.0;
            // Output mute covers blocks 36, 37 and 38.
            controls.outputMute = b >= 36 && b < 39;
            listener->SetYaw(controls.yaw);
            listener->SetPitch(controls.pitch);
            listener->SetRoll(controls.roll);
            output->SetMute(controls.outputMute);
            // Channel 1, or 0 when there is only one input.
            const int other = std::min(1, last);
            if (b == 8) {
                input->SetChannelGain(other, 0.5);
                reference.setGain(other, 0.5);
            }
            // The last channel is muted at block 12 and unmuted at block 17.
            if (b == 12 || b == 17) {
                input->SetChannelMute(last, b == 12);
                reference.setMute(last, b == 12);
            }
            // Channel 0's gain drops to 0 at block 24 and goes back to 1 at block 30.
            if (b == 24 || b == 30) {
                input->SetChannelGain(0, b == 24 ? 0.0 : 1.0);
                reference.setGain(0, b == 24 ? 0.0 : 1.0);
            }
            for (int i = 0; i < c.inputs; ++i) {
                // Both sides read the same block of the same signals.
                in[size_t(i)] = refIn[size_t(i)] = signals[size_t(i)].data() + size_t(b) * kFrame;
            }
            p->SetInputBuffer(in.data());
            p->SetOutputBuffer(outs);
            ASSERT_EQ(p->Process(), 0);
            reference.process(refIn, controls, left.data(), right.data());
            // The processor's output is interleaved, and the reference writes separate left and
            // right arrays.
            for (int k = 0; k < kFrame; ++k) {
                largest = std::max({ largest, double(std::fabs(out[size_t(2 * k)] - left[size_t(k)])),
                    double(std::fabs(out[size_t(2 * k + 1)] - right[size_t(k)])) });
                loudest = std::max(
                    { loudest, double(std::fabs(left[size_t(k)])), double(std::fabs(right[size_t(k)])) });
            }
        }
        std::printf("%2d inputs, mode %d: largest difference %.3g, peak %.3g\n", c.inputs, c.agcMode, largest,
            loudest);
        // The reference must carry real sound, so a tiny difference is not just one silence
        // matching another.
        EXPECT_GT(loudest, 0.05);
        // The limit is an absolute 1e-5 for every sample over all blocks.
        EXPECT_LE(largest, 1e-5);
    }
}

TEST(BinauralProcessor, OutputGainScalesThroughTheGainStage)
{
    const std::vector<float> noise = pinkNoise(20 * kFrame, 3);
    auto renderWith = [&](double gain, int agcMode) {
        ProcessorPtr p = makeBinaural(1);
        ControlFactory f;
        f.GetControl<IOutputChannelControl>(p.get())->SetGain(gain);
        f.GetControl<IAgcControl>(p.get())->SetMode(agcMode);
        return render(p.get(), { noise });
    };
    // Half the gain gives a quarter of the energy: 10 log10(0.25) is about -6.02 dB.
    const Ears full = renderWith(1.0, 0), half = renderWith(0.5, 0);
    EXPECT_NEAR(
        db((energy(half.left) + energy(half.right)) / (energy(full.left) + energy(full.right))), -6.02, 0.05);
    // Adaptive gain control takes the output gain's place.
    EXPECT_EQ(largestDifference(renderWith(1.0, 3), renderWith(0.5, 3)), 0.0);
}

TEST(BinauralProcessor, GainControlModesOutsideOneToThreeAreOff)
{
    // Loud enough that the limiter of modes 1 to 3 has work to do.
    std::vector<float> loud = pinkNoise(16 * kFrame, 4);
    // A factor of 40 takes the peaks well above 1.0.
    for (float& v : loud)
        v *= 40.0f;
    auto renderWith = [&](int agcMode) {
        ProcessorPtr p = makeBinaural(1);
        ControlFactory().GetControl<IAgcControl>(p.get())->SetMode(agcMode);
        return render(p.get(), { loud });
    };
    const Ears off = renderWith(0);
    // With gain control off, peaks pass 1.0. Modes 4 and -1 must match that bit for bit, while
    // mode 1 holds the peak at 1.0 or below.
    EXPECT_GT(peak(off), 1.0);
    EXPECT_EQ(largestDifference(renderWith(4), off), 0.0);
    EXPECT_EQ(largestDifference(renderWith(-1), off), 0.0);
    EXPECT_LE(peak(renderWith(1)), 1.0);
}

TEST(BinauralProcessor, MutesFadeOutThroughTheTails)
{
    const std::vector<float> noise = pinkNoise(24 * kFrame, 5);
    struct Case {
        const char* label;
        void (*mute)(vrprocessor::IProcessor*);
    };
    const Case cases[] = {
        { "output mute", [](vrprocessor::IProcessor* p) { p->GetOutputChannelControl()->SetMute(true); } },
        { "input channel mute",
            [](vrprocessor::IProcessor* p) { p->GetInputChannelControl()->SetChannelMute(0, true); } },
        { "input channel gain 0",
            [](vrprocessor::IProcessor* p) { p->GetInputChannelControl()->SetChannelGain(0, 0.0); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessorPtr p = makeBinaural(1);
        // The same processor renders both halves, so the state from the first 12 frames carries
        // into the muted part.
        const std::vector<float> first(noise.begin(), noise.begin() + 12 * kFrame);
        const std::vector<float> second(noise.begin() + 12 * kFrame, noise.end());
        render(p.get(), { first });
        c.mute(p.get());
        const Ears after = render(p.get(), { second });
        // The first muted frame still carries the overlap; ten frames on, the tails are gone.
        EXPECT_GT(energy(std::vector<float>(after.left.begin(), after.left.begin() + kFrame)), 0.0);
        // From ten frames on, both ears must be exactly zero.
        EXPECT_EQ(energy(after.left, 10 * kFrame) + energy(after.right, 10 * kFrame), 0.0);
    }
}

TEST(BinauralProcessor, DistanceCountsOnlyForPositionsWithDistance)
{
    const std::vector<float> noise = pinkNoise(20 * kFrame, 6);
    // Sets the metadata kind, then a 50 m position, and switches back to direction only when
    // asked.
    auto renderAt = [&](vrprocessor::ChannelMetadata kind, bool backToDirectionOnly) {
        ProcessorPtr p = makeBinaural(1);
        IInputSpatialControl* spatial = ControlFactory().GetControl<IInputSpatialControl>(p.get());
        spatial->SetChannelMetadata(0, kind);
        spatial->SetChannelPosition(0, 40, 0, 50);
        if (backToDirectionOnly)
            spatial->SetChannelMetadata(0, vrprocessor::ChannelMetadataDirectionOnly);
        const Ears e = render(p.get(), { noise });
        return energy(e.left, kSettle) + energy(e.right, kSettle);
    };
    const double near = renderAt(vrprocessor::ChannelMetadataDirectionOnly, false);
    // At 50 m with distance counted, the energy must fall more than 10 dB below the direction-only
    // render.
    EXPECT_LT(db(renderAt(vrprocessor::ChannelMetadataPositionWithDistance, false) / near), -10.0);
    // The stored 50 m stays, but the distance flag is cleared at once.
    EXPECT_NEAR(renderAt(vrprocessor::ChannelMetadataPositionWithDistance, true), near, near * 1e-6);
}

TEST(BinauralProcessor, ObserverCallsReachTheChannelState)
{
    // Three inputs, so valid channel indices are 0 to 2.
    ProcessorPtr p = makeBinaural(3);
    ControlFactory f;
    IInputChannelControl* input = f.GetControl<IInputChannelControl>(p.get());
    IInputSpatialControl* spatial = f.GetControl<IInputSpatialControl>(p.get());
    double az = 0, el = 0, dist = -1;
    // The default layout for three channels is all at (0, 0).
    ASSERT_EQ(spatial->GetChannelPosition(2, az, el, dist), 0);
    EXPECT_EQ(az, 0.0);
    EXPECT_EQ(dist, 0.0); // direction only
    // 2.5 m is accepted, but distance reads back as 0 because the channel is still direction only.
    EXPECT_EQ(spatial->SetChannelPosition(1, 30, 10, 2.5), 0);
    ASSERT_EQ(spatial->GetChannelPosition(1, az, el, dist), 0);
    EXPECT_NEAR(az, 30.0, 1e-5);
    EXPECT_NEAR(el, 10.0, 1e-5);
    EXPECT_EQ(dist, 0.0);
    EXPECT_EQ(input->SetChannelGain(1, 0.25), 0);
    double gain = 0;
    EXPECT_EQ(input->GetChannelGain(1, gain), 0);
    EXPECT_EQ(gain, 0.25);
    bool mute = true;
    EXPECT_EQ(input->GetChannelMute(1, mute), 0);
    EXPECT_FALSE(mute);
    // Index 3 is out of range for three channels, so the call returns 1.
    EXPECT_EQ(input->SetChannelGain(3, 1.0), 1);
}

TEST(BinauralProcessor, AddTracesRegistersGainControlAndMetadataGroups)
{
    ProcessorPtr p = makeBinaural(2);
    FIO_TRACE trace;
    // AddTraces is reached through BaseProcessor, so the processor pointer is cast to it.
    dynamic_cast<vrprocessor::BaseProcessor*>(p.get())->AddTraces(&trace);
    std::vector<std::string> names;
    for (const auto& g : trace.groups)
        names.push_back(g->name);
    EXPECT_NE(std::find(names.begin(), names.end(), ".agc"), names.end());
    // At least two metadata groups are required. The last group is the per-input one checked
    // below.
    ASSERT_GE(std::count(names.begin(), names.end(), ".meta"), 2);
    // The per-input group has one item per input channel.
    EXPECT_EQ(trace.groups.back()->objects.size(), 2u);
}

} // namespace
