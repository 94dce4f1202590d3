// Process per 512-sample block of the binaural processor, fed as the renderer feeds it (5.1 as
// the five channels of "five_dot_0_vexo", LFE dropped; also 14 channels), with the yaw changed
// every block, beside libspatialaudio doing the same work (first-order encoders, rotation,
// binaural decoder) on the same blocks in the same run. Also Init beside the peer's Configure.
#include "binaural_render.h"
#include "spatialaudio_peer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vexotest;

constexpr int kBlocks = 200;

double microseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Blocks {
    explicit Blocks(int channels)
    {
        for (int c = 0; c < channels; ++c)
            signals.push_back(pinkNoise(size_t(kBlocks) * kFrame, uint32_t(100 + c)));
    }
    std::vector<std::vector<float>> signals;
};

// Best per-block time over several passes of kBlocks blocks.
template <typename F> double bestPerBlock(F&& runBlock)
{
    double best = 1e30;
    for (int pass = 0; pass < 5; ++pass) {
        const auto start = Clock::now();
        for (int b = 0; b < kBlocks; ++b)
            runBlock(b);
        best = std::min(best, microseconds(start) / kBlocks);
    }
    return best;
}

double oursPerBlock(int channels, const Blocks& in)
{
    ProcessorPtr p = makeBinaural(channels);
    if (!p)
        std::exit(1);
    std::vector<float> out(2 * kFrame);
    std::vector<const void*> inputs(static_cast<size_t>(channels));
    const void* outs[] = { out.data() };
    vrprocessor::IListenerControl* listener = p->GetListenerControl();
    return bestPerBlock([&](int b) {
        for (int c = 0; c < channels; ++c)
            inputs[size_t(c)] = in.signals[size_t(c)].data() + size_t(b) * kFrame;
        listener->SetYaw(double(b % 360));
        p->SetInputBuffer(inputs.data());
        p->SetOutputBuffer(outs);
        p->Process();
    });
}

double peerPerBlock(int channels, const Blocks& in)
{
    PeerRenderer peer;
    if (!peer.configure(channels))
        std::exit(1);
    for (int c = 0; c < channels; ++c)
        peer.setSource(c, float(30 * c), 0.0f);
    std::vector<float> left(kFrame), right(kFrame);
    std::vector<const float*> inputs(static_cast<size_t>(channels));
    return bestPerBlock([&](int b) {
        for (int c = 0; c < channels; ++c)
            inputs[size_t(c)] = in.signals[size_t(c)].data() + size_t(b) * kFrame;
        peer.setYaw(float(b % 360));
        peer.process(inputs.data(), left.data(), right.data());
    });
}

void compareBlocks(int channels)
{
    const Blocks in(channels);
    double ours = 1e30, theirs = 1e30;
    for (int round = 0; round < 3; ++round) { // interleaved so load drifts hit both
        ours = std::min(ours, oursPerBlock(channels, in));
        theirs = std::min(theirs, peerPerBlock(channels, in));
    }
    std::printf("%2d inputs: BinauralProcessor %.1f us per block, libspatialaudio %.1f us, ratio %.2f\n",
        channels, ours, theirs, ours / theirs);
}

void compareInit()
{
    double ours = 1e30, theirs = 1e30;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        ProcessorPtr p = makeBinaural(5);
        ours = std::min(ours, microseconds(start) / 1000.0);
        start = Clock::now();
        PeerRenderer peer;
        peer.configure(5);
        theirs = std::min(theirs, microseconds(start) / 1000.0);
    }
    std::printf("Init 5 inputs: %.1f ms, libspatialaudio Configure %.1f ms, ratio %.3f\n", ours, theirs,
        ours / theirs);
}

} // namespace

int main()
{
    compareBlocks(5);
    compareBlocks(14);
    compareInit();
    return 0;
}
