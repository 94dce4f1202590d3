// BinauralProcessorLC::Process per 512-sample frame beside BinauralProcessor on the same frames of
// 5.0 and 7.0 pink noise in the same run (the yaw changed every frame), with the low-complexity
// renderer's parts; then the compact-device encoder's FFT at 2048 points beside FFTW's double
// transforms of that size.
#include "binaural_render.h"
#include "frame_timing.h"

#include <processor/binaural_processor_lc.h>

#include <spac/spac_fft.h>

#include <dsp/discrete_binaural.h>
#include <dsp/hrtf_interpolator.h>
#include <dsp/reverb.h>

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <vector>

namespace {

using namespace vexotest;
using vexobench::bestPerCall;

constexpr int kFrames = 256;
// One frame of 512 samples at 48 kHz lasts 512 / 48000 s ≈ 10666.7 us, so kGoalUs is about 1 % of
// it.
constexpr double kFrameUs = 512.0 / 48000.0 * 1e6;
constexpr double kGoalUs = 107.0; // 1 % of a core

// The renderer's parts on their own states: every source's new position, then a whole frame, then
// the reverb alone.
void timeParts(const std::vector<std::vector<float>>& in)
{
    const int n = int(in.size());
    DiscreteBinaural* d = nullptr;
    // Creation can leave d null; the null check comes only after the reverb is also created.
    discrete_binaural_init(&d, kRate, kFrame, n);
    float gains[kDiscreteReverbBands];
    // The reverb's per-band gains come from the HRTF interpolator's equalization, asked for with a
    // null interpolator.
    hrtfInterpolatorGetEqualizationGains(nullptr, kDiscreteReverbBands, kDiscreteReverbBandHz, gains);
    Reverb* reverb = nullptr;
    reverb_init(&reverb, kRate, kDiscreteReverbBands, kDiscreteReverbBandHz, kDiscreteReverbBandT60, gains,
        40.0f, 1, 2, kFrame, 1);
    // Without both states nothing is timed and no parts line is printed.
    if (!d || !reverb)
        return;
    std::vector<float> left(kFrame), right(kFrame);
    float* outs[] = { left.data(), right.data() };
    std::vector<const float*> inputs(static_cast<size_t>(n));
    // Every call moves each source to azimuth f % 360 + 20 i, so at f = 0 five sources sit at 0,
    // 20, 40, 60 and 80 degrees; positions change on every call.
    const double positions = bestPerCall(kFrames, [&](int f) {
        for (int i = 0; i < n; ++i)
            discrete_binaural_set_position(d, i, float(f % 360 + 20 * i), 0.0f, 1.0f, 1.0f);
    });
    // The frame pass starts from the positions left by the last position call (f = 255, so 255 +
    // 20 i).
    const double frame = bestPerCall(kFrames, [&](int f) {
        for (int i = 0; i < n; ++i)
            inputs[size_t(i)] = in[size_t(i)].data() + size_t(f) * kFrame;
        discrete_binaural_process(d, inputs.data(), n, outs);
    });
    // Only channel 0's frame goes through the reverb, into the same outputs; its time is
    // subtracted from the whole frame's to give the direct paths.
    const double reverbOnly = bestPerCall(kFrames, [&](int f) {
        const float* mix = in[0].data() + size_t(f) * kFrame;
        reverb_process(reverb, &mix, outs);
    });
    std::printf(
        "  positions %.1f us (%d x 129 HRTF look-ups), frame %.1f us of which reverb %.1f us and direct "
        "paths %.1f us\n",
        positions, n, frame, reverbOnly, frame - reverbOnly);
    reverb_free(reverb);
    discrete_binaural_free(d);
}

void compareFft()
{
    constexpr int n = 2048;
    SpacFft* ours = spac_impl_init_fft(n, 1);
    std::vector<float> x(n), re(n), im(n);
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = float((i * 7919) % 2048) / 1024.0f - 1.0f;
    std::vector<std::complex<double>> cin(n), cout(n);
    std::vector<double> rin(n);
    std::vector<std::complex<double>> rout(n / 2 + 1);
    // FFTW_MEASURE planning may overwrite the arrays, so the inputs are filled only after both
    // plans exist.
    fftw_plan complexPlan = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(cin.data()),
        reinterpret_cast<fftw_complex*>(cout.data()), FFTW_FORWARD, FFTW_MEASURE);
    // The real-input plan writes n / 2 + 1 = 1025 bins.
    fftw_plan realPlan
        = fftw_plan_dft_r2c_1d(n, rin.data(), reinterpret_cast<fftw_complex*>(rout.data()), FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
        cin[size_t(i)] = rin[size_t(i)] = x[size_t(i)];
    constexpr int kCalls = 2000;
    double spac = 1e30, complexFftw = 1e30, realFftw = 1e30;
    // The three transforms run interleaved over three rounds, and each keeps its best.
    for (int round = 0; round < 3; ++round) {
        spac = std::min(spac,
            bestPerCall(kCalls, [&](int) { spac_impl_real_fft(ours, x.data(), re.data(), im.data()); }));
        complexFftw = std::min(complexFftw, bestPerCall(kCalls, [&](int) { fftw_execute(complexPlan); }));
        realFftw = std::min(realFftw, bestPerCall(kCalls, [&](int) { fftw_execute(realPlan); }));
    }
    // A ratio above 1 means the encoder's FFT is slower than FFTW's.
    std::printf("Encoder FFT at 2048: %.2f us; FFTW double complex %.2f us (ratio %.1f), real %.2f us "
                "(ratio %.1f)\n",
        spac, complexFftw, spac / complexFftw, realFftw, spac / realFftw);
    fftw_destroy_plan(complexPlan);
    fftw_destroy_plan(realPlan);
    spac_impl_close_fft(ours);
}

} // namespace

int main()
{
    struct Layout {
        const char* name;
        int channels;
    };
    for (const Layout& layout : { Layout { "5.0", 5 }, Layout { "7.0", 7 } }) {
        std::vector<std::vector<float>> in;
        for (int c = 0; c < layout.channels; ++c)
            in.push_back(pinkNoise(size_t(kFrames) * kFrame, uint32_t(c + 1)));
        double lc = 1e30, full = 1e30;
        for (int round = 0; round < 3; ++round) { // interleaved so load drifts hit both
            // Each round builds and initialises fresh processors; Init is not part of the timed
            // frames.
            ProcessorPtr p(vrprocessor::BinauralProcessorLC::Create());
            if (!p || p->Init(binauralConfig(layout.channels)) != 0)
                return 1;
            lc = std::min(lc, vexobench::processorPerFrame(p.get(), in, kFrames));
            ProcessorPtr b = makeBinaural(layout.channels);
            if (!b)
                return 1;
            full = std::min(full, vexobench::processorPerFrame(b.get(), in, kFrames));
        }
        // For example lc = 107 us gives 107 / 10666.7 ≈ 1.00 % of a core and "met", since the test
        // is lc <= kGoalUs.
        std::printf("%s: BinauralProcessorLC %.1f us per frame (%.2f%% of a core; goal %.0f us: %s), "
                    "BinauralProcessor %.1f us, ratio %.2f\n",
            layout.name, lc, 100.0 * lc / kFrameUs, kGoalUs, lc <= kGoalUs ? "met" : "missed", full,
            lc / full);
        timeParts(in);
    }
    // The encoder FFT comparison runs once, after both layouts.
    compareFft();
    return 0;
}
