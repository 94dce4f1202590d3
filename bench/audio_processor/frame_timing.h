// Timing helpers of the processor benchmarks: the best time per call over passes, and a
// processor's time per 512-sample frame with the yaw changed every frame.
#pragma once

#include "binaural_render.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace vexobench {

using Clock = std::chrono::steady_clock;

inline double microseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Best time per call over three passes of `count` calls (call(i), i = 0..count-1).
template <typename F> double bestPerCall(int count, F&& call)
{
    double best = 1e30;
    for (int pass = 0; pass < 3; ++pass) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i)
            call(i);
        best = std::min(best, microseconds(start) / count);
    }
    return best;
}

// Process over `frames` frames of the input channels, the listener's yaw turning a degree a frame.
inline double processorPerFrame(
    vrprocessor::IProcessor* p, const std::vector<std::vector<float>>& in, int frames)
{
    std::vector<float> out(2 * vexotest::kFrame);
    std::vector<const void*> inputs(in.size());
    const void* outs[] = { out.data() };
    vrprocessor::IListenerControl* listener = p->GetListenerControl();
    return bestPerCall(frames, [&](int f) {
        for (size_t c = 0; c < in.size(); ++c)
            inputs[c] = in[c].data() + size_t(f) * vexotest::kFrame;
        listener->SetYaw(double(f % 360));
        p->SetInputBuffer(inputs.data());
        p->SetOutputBuffer(outs);
        p->Process();
    });
}

} // namespace vexobench
