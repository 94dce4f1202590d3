// Drives the headphone processors through the processor interface and measures what reaches the
// ears: broadband level difference, and the time difference from the 100-1500 Hz
// cross-correlation peak. Tests only.
#pragma once

#include <processor/binaural_processor.h>
#include <processor/control_factory.h>

#include "support/reference_dft.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace vexotest {

constexpr int kRate = 48000;
constexpr int kFrame = 512;

// Pink noise from raw generator output (Kellet's filter), the same on every platform.
inline std::vector<float> pinkNoise(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    std::vector<float> x(n);
    for (float& v : x) {
        const double white = (double(rng()) + 0.5) / 4294967296.0 * 2.0 - 1.0;
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        v = float((b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362) * 0.11);
        b6 = white * 0.115926;
    }
    return x;
}

inline std::vector<float> tone(size_t n, double hz, double amplitude = 0.25)
{
    std::vector<float> x(n);
    for (size_t k = 0; k < n; ++k)
        x[k] = float(amplitude * std::sin(2.0 * M_PI * hz * double(k) / kRate));
    return x;
}

struct Ears {
    std::vector<float> left, right;
};

using ProcessorPtr = std::unique_ptr<vrprocessor::IProcessor>;

inline vrprocessor::ProcessorConfig binauralConfig(int inputs)
{
    vrprocessor::ProcessorConfig c;
    c.inputChannelCount = inputs;
    c.outputChannelCount = 2;
    c.format = 1;
    c.reserved = 0;
    c.frameSize = kFrame;
    c.sampleRate = kRate;
    return c;
}

// The eight-microphone camera array ("trelk0" or "trelk1") for the parametric processor.
inline vrprocessor::ProcessorConfig spacConfig(const char* device)
{
    vrprocessor::ProcessorConfig c = binauralConfig(8);
    c.deviceName = device;
    return c;
}

// A binaural processor initialised for `inputs` channels at their default layout, AGC off.
inline ProcessorPtr makeBinaural(int inputs)
{
    ProcessorPtr p(vrprocessor::BinauralProcessor::Create());
    if (p && p->Init(binauralConfig(inputs)) != 0)
        p.reset();
    return p;
}

inline void setPosition(vrprocessor::IProcessor* p, int channel, double azimuth, double elevation)
{
    vrprocessor::ControlFactory f;
    f.GetControl<vrprocessor::IInputSpatialControl>(p)->SetChannelPosition(channel, azimuth, elevation, 1.0);
}

inline void setYaw(vrprocessor::IProcessor* p, double yaw)
{
    vrprocessor::ControlFactory().GetControl<vrprocessor::IListenerControl>(p)->SetYaw(yaw);
}

// Runs whole frames of the per-channel signals (all the same length) and returns the ears.
inline Ears render(vrprocessor::IProcessor* p, const std::vector<std::vector<float>>& inputs)
{
    const size_t frames = inputs[0].size() / kFrame;
    Ears ears { std::vector<float>(frames * kFrame), std::vector<float>(frames * kFrame) };
    std::vector<float> out(2 * kFrame);
    std::vector<const void*> in(inputs.size());
    const void* outs[] = { out.data() };
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < inputs.size(); ++c)
            in[c] = inputs[c].data() + f * kFrame;
        p->SetInputBuffer(in.data());
        p->SetOutputBuffer(outs);
        p->Process();
        for (int k = 0; k < kFrame; ++k) {
            ears.left[f * kFrame + size_t(k)] = out[size_t(2 * k)];
            ears.right[f * kFrame + size_t(k)] = out[size_t(2 * k + 1)];
        }
    }
    return ears;
}

inline double energy(const std::vector<float>& x, size_t from = 0)
{
    double e = 0;
    for (size_t k = from; k < x.size(); ++k)
        e += double(x[k]) * x[k];
    return e;
}

inline double db(double ratio)
{
    return 10.0 * std::log10(ratio);
}

// Left over right level in dB, from sample `from` on.
inline double ild(const Ears& e, size_t from)
{
    return db(energy(e.left, from) / energy(e.right, from));
}

// Milliseconds by which the left ear leads the right (negative: the right leads), from the peak
// of the 100-1500 Hz cross-correlation within ±1.5 ms, refined by a parabola.
inline double itdMs(const Ears& e, size_t from)
{
    size_t n = 1;
    while (n < 2 * (e.left.size() - from))
        n <<= 1;
    std::vector<Complexd> l(n), r(n);
    for (size_t k = from; k < e.left.size(); ++k) {
        l[k - from] = e.left[k];
        r[k - from] = e.right[k];
    }
    referenceFft(l, -1);
    referenceFft(r, -1);
    std::vector<Complexd> x(n);
    for (size_t k = 0; k < n; ++k) {
        const double hz = double(std::min(k, n - k)) * kRate / double(n);
        x[k] = hz >= 100.0 && hz <= 1500.0 ? r[k] * std::conj(l[k]) : 0.0;
    }
    referenceFft(x, +1);
    // x[lag] peaks where the right ear equals the left delayed by lag.
    const int maxLag = int(0.0015 * kRate);
    int best = 0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
        if (x[size_t((lag + int(n)) % int(n))].real() > x[size_t((best + int(n)) % int(n))].real())
            best = lag;
    auto at = [&](int lag) { return x[size_t((lag + int(n)) % int(n))].real(); };
    const double a = at(best - 1), b = at(best), c = at(best + 1);
    const double offset = (a - 2 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
    return (best + offset) * 1000.0 / kRate;
}

} // namespace vexotest
