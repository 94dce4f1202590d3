// Process per 512-sample frame of the spherical-harmonic and loudspeaker processors beside
// libspatialaudio on the same frames in the same run, one thread each:
// - ShBinauralProcessor, its yaw changed every frame, beside the peer's rotation and first-order
//   binaural decoder;
// - LsSpacProcessor (eight microphones to 5.0) beside the peer encoding the eight signals at the
//   microphones' directions and decoding first order to 5.0 (not the same method: for scale);
// - LsShProcessor with 14 inputs beside the peer's 14 encoders summed.
#include "binaural_render.h"
#include "frame_timing.h"
#include "spatialaudio_peer.h"

#include <processor/ls_sh_processor.h>
#include <processor/ls_spac_processor.h>
#include <processor/sh_binaural_processor.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace vexotest;
using vexobench::bestPerCall;

constexpr int kFrames = 200;

// Channel c is seeded with 200 + c, so the 4-, 8- and 14-channel sets share their first signals;
// each holds kFrames frames.
std::vector<std::vector<float>> signals(int channels)
{
    std::vector<std::vector<float>> s;
    for (int c = 0; c < channels; ++c)
        s.push_back(pinkNoise(size_t(kFrames) * kFrame, uint32_t(200 + c)));
    return s;
}

// Our processor through its interface: inputs of frame f, output discarded.
double oursPerFrame(vrprocessor::IProcessor* p, const std::vector<std::vector<float>>& in)
{
    // One contiguous buffer of kFrame floats per configured output, for example 5 × 512 = 2560
    // floats for 5.0, passed as the single output pointer.
    std::vector<float> out(size_t(kFrame) * size_t(p->GetConfig().outputChannelCount));
    std::vector<const void*> inputs(in.size());
    const void* outs[] = { out.data() };
    // Unlike processorPerFrame, no listener orientation is changed here.
    return bestPerCall(kFrames, [&](int f) {
        for (size_t c = 0; c < in.size(); ++c)
            inputs[c] = in[c].data() + size_t(f) * kFrame;
        p->SetInputBuffer(inputs.data());
        p->SetOutputBuffer(outs);
        p->Process();
    });
}

ProcessorPtr make(vrprocessor::IProcessor* p, const vrprocessor::ProcessorConfig& config)
{
    // The pointer is owned before the checks; a null pointer or a nonzero Init ends the run with
    // status 1.
    ProcessorPtr owned(p);
    if (!owned || owned->Init(config) != 0) {
        std::fprintf(stderr, "cannot initialise a processor\n");
        std::exit(1);
    }
    return owned;
}

// The two sides interleaved, three rounds, so load drifts hit both; best of each.
void compare(const char* name, const std::function<double()>& ours, const std::function<double()>& peer,
    const char* goal)
{
    double a = 1e30, b = 1e30;
    for (int round = 0; round < 3; ++round) {
        a = std::min(a, ours());
        b = std::min(b, peer());
    }
    // peer/ours above 1 means ours is faster; the goal text is appended as given.
    std::printf(
        "%s: ours %.1f us per frame, libspatialaudio %.1f us, peer/ours %.2f%s\n", name, a, b, b / a, goal);
}

void shBinaural()
{
    const auto field = signals(4);
    compare(
        "ShBinauralProcessor, yaw every frame",
        [&] {
            // Creation and Init happen inside the lambda, so every round times a fresh processor
            // but not its setup.
            ProcessorPtr p = make(vrprocessor::ShBinauralProcessor::Create(), binauralConfig(4));
            return vexobench::processorPerFrame(p.get(), field, kFrames);
        },
        [&] {
            // The peer is configured per round as well, before its timed calls.
            PeerFieldRenderer peer;
            if (!peer.configure())
                std::exit(1);
            std::vector<float> left(kFrame), right(kFrame);
            return bestPerCall(kFrames, [&](int f) {
                const float* in[4];
                for (size_t c = 0; c < 4; ++c)
                    in[c] = field[c].data() + size_t(f) * kFrame;
                // Same yaw per frame as processorPerFrame gives our processor, so both sides turn
                // alike.
                peer.setYaw(float(f % 360));
                peer.process(in, left.data(), right.data());
            });
        },
        " (goal at least 2)");
}

void lsSpac()
{
    const auto mics = signals(8);
    // The trelk1 cube's directions, as the peer encodes the signals.
    const float up = 35.26439f;
    // Microphones 0 to 3 take elevation −up and 4 to 7 take +up, each group at these four
    // azimuths.
    const float azimuths[8] = { 45, -45, -135, 135, 45, -45, -135, 135 };
    compare(
        "LsSpacProcessor, 8 microphones to 5.0",
        [&] {
            vrprocessor::ProcessorConfig c = spacConfig("trelk1");
            // The configuration's output count is overridden to five for the 5.0 output.
            c.outputChannelCount = 5;
            ProcessorPtr p = make(vrprocessor::LsSpacProcessor::Create(), c);
            return oursPerFrame(p.get(), mics);
        },
        [&] {
            std::vector<CAmbisonicEncoder> encoders(8);
            for (size_t m = 0; m < 8; ++m) {
                encoders[m].Configure(1, true, 0);
                encoders[m].SetPosition(PolarPoint {
                    azimuths[m] * float(M_PI) / 180.0f, (m < 4 ? -up : up) * float(M_PI) / 180.0f, 1.0f });
                encoders[m].Refresh();
            }
            // one receives each encoder's output in turn and sum accumulates them; both hold
            // kFrame samples.
            CBFormat sum, one;
            sum.Configure(1, true, kFrame);
            one.Configure(1, true, kFrame);
            CAmbisonicDecoder decoder;
            decoder.Configure(1, true, kAmblib_50);
            // The speaker buffers are sized from the decoder's own speaker count.
            std::vector<std::vector<float>> speakers(decoder.GetSpeakerCount(), std::vector<float>(kFrame));
            std::vector<float*> out;
            for (auto& s : speakers)
                out.push_back(s.data());
            return bestPerCall(kFrames, [&](int f) {
                // sum is cleared at the start of every frame so that earlier frames do not
                // accumulate into it.
                sum.Reset();
                for (size_t m = 0; m < 8; ++m) {
                    // The encoder's Process takes a non-const pointer, hence the cast on frame f
                    // of microphone m.
                    encoders[m].Process(
                        const_cast<float*>(mics[m].data()) + size_t(f) * kFrame, kFrame, &one);
                    sum += one;
                }
                // Decoding the summed field gives this side's loudspeaker signals.
                decoder.Process(&sum, kFrame, out.data());
            });
        },
        " (not the same method: for scale)");
}

void lsSh()
{
    const auto channels = signals(14);
    compare(
        "LsShProcessor, 14 inputs",
        [&] {
            vrprocessor::ProcessorConfig c = binauralConfig(14);
            // Four output channels, so oursPerFrame allocates 4 × kFrame floats.
            c.outputChannelCount = 4;
            ProcessorPtr p = make(vrprocessor::LsShProcessor::Create(), c);
            return oursPerFrame(p.get(), channels);
        },
        [&] {
            std::vector<CAmbisonicEncoder> encoders(14);
            for (size_t i = 0; i < 14; ++i) {
                encoders[i].Configure(1, true, 0);
                // Source i sits at azimuth 0.4 i rad and elevation 0.1 × (i % 3) rad; for example
                // i = 13 gives 5.2 rad and 0.1 rad.
                encoders[i].SetPosition(PolarPoint { float(i) * 0.4f, 0.1f * float(i % 3), 1.0f });
                encoders[i].Refresh();
            }
            CBFormat sum, one;
            sum.Configure(1, true, kFrame);
            one.Configure(1, true, kFrame);
            // This side stops at the summed field, with no decoder, the work the peer does for 14
            // inputs.
            return bestPerCall(kFrames, [&](int f) {
                sum.Reset();
                for (size_t i = 0; i < 14; ++i) {
                    encoders[i].Process(
                        const_cast<float*>(channels[i].data()) + size_t(f) * kFrame, kFrame, &one);
                    sum += one;
                }
            });
        },
        "");
}

} // namespace

int main()
{
    shBinaural();
    lsSpac();
    lsSh();
    return 0;
}
