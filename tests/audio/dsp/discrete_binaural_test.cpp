// Discrete binaural renderer and reverb: the stored response against its published figures, the
// flat start, the HRTF glide and send ramp, the pre-delay, the reverberation time at 1 kHz
// (Schroeder integration) and the frame sizes that build nothing.
#include <dsp/discrete_binaural.h>
#include <dsp/hrtf_interpolator.h>
#include <dsp/reverb.h>

#include "support/reference_dft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kFrame = 512;

struct Renderer {
    explicit Renderer(int inputs, int frameSize = kFrame)
        : frame(frameSize)
    {
        discrete_binaural_init(&d, kRate, frameSize, inputs);
    }
    ~Renderer() { discrete_binaural_free(d); }

    // Runs whole frames of the inputs (all the same length); returns left and right.
    std::vector<std::vector<float>> run(const std::vector<std::vector<float>>& inputs)
    {
        const size_t length = inputs[0].size();
        std::vector<std::vector<float>> ears(2, std::vector<float>(length));
        std::vector<const float*> in(inputs.size());
        for (size_t start = 0; start + size_t(frame) <= length; start += size_t(frame)) {
            for (size_t i = 0; i < inputs.size(); ++i)
                in[i] = inputs[i].data() + start;
            float* out[] = { ears[0].data() + start, ears[1].data() + start };
            discrete_binaural_process(d, in.data(), int(inputs.size()), out);
        }
        return ears;
    }

    DiscreteBinaural* d = nullptr;
    int frame;
};

// Normalised cross-spectrum of the two channels between loHz and hiHz (their correlation there).
double coherence(const float* left, const float* right, double loHz, double hiHz)
{
    std::vector<vexotest::Complexd> l(left, left + kReverbResponseLength),
        r(right, right + kReverbResponseLength);
    vexotest::referenceFft(l, -1);
    vexotest::referenceFft(r, -1);
    double cross = 0, el = 0, er = 0;
    for (size_t k = 0; k <= kReverbResponseLength / 2; ++k) {
        const double hz = double(k) * kRate / kReverbResponseLength;
        if (hz < loHz || hz > hiHz)
            continue;
        cross += (l[k] * std::conj(r[k])).real();
        el += std::norm(l[k]);
        er += std::norm(r[k]);
    }
    return cross / std::sqrt(el * er);
}

TEST(Reverb, StoredResponseHasThePublishedFigures)
{
    const float* left = defaultReverbSeq;
    const float* right = defaultReverbSeq + kReverbResponseLength;
    const float firstLeft[] = { 1.0947f, 1.2997f, -1.2190f };
    const float firstRight[] = { 1.6666f, -1.0099f, -0.9877f };
    for (int n = 0; n < 3; ++n) {
        EXPECT_NEAR(left[n], firstLeft[n], 1e-4f) << n;
        EXPECT_NEAR(right[n], firstRight[n], 1e-4f) << n;
    }
    const double rms[] = { 0.318, 0.082, 0.037, 0.019, 0.011, 0.0063, 0.0032, 0.0018 };
    for (int s = 0; s < 8; ++s) {
        double sum = 0;
        for (int n = s * 2048; n < (s + 1) * 2048; ++n)
            sum += double(left[n]) * left[n];
        EXPECT_NEAR(std::sqrt(sum / 2048), rms[s], 0.05 * rms[s]) << "segment " << s;
    }
    // Coherent at the lowest frequencies, independent above 2700 Hz.
    EXPECT_GT(coherence(left, right, 0, 40), 0.9);
    EXPECT_LT(std::fabs(coherence(left, right, 3000, 24000)), 0.1);
}

TEST(DiscreteBinaural, UnsetSourcesSoundFlatAndAlikeOnBothEars)
{
    Renderer r(2);
    ASSERT_TRUE(r.d);
    std::vector<std::vector<float>> inputs(2, std::vector<float>(4 * kFrame));
    inputs[1][0] = 1.0f;
    const auto ears = r.run(inputs);
    // The direct path leaves the filter bank 9 blocks later; the reverb's pre-delay of 1919 samples
    // keeps it out of every block before the one that sample falls in.
    const size_t beforeReverb = 1919 / 128 * 128;
    for (size_t n = 0; n < beforeReverb; ++n)
        ASSERT_NEAR(ears[0][n], ears[1][n], 1e-9f) << n;
    const auto peak = std::max_element(ears[0].begin(), ears[0].begin() + long(beforeReverb),
        [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_EQ(peak - ears[0].begin(), 9 * 128);
    EXPECT_NEAR(*peak, 1.0f, 0.02f);
}

TEST(DiscreteBinaural, PositionGlidesOverOneFrameAndSendRampsPerSample)
{
    Renderer r(1);
    ASSERT_TRUE(r.d);
    std::vector<std::vector<float>> ones(1, std::vector<float>(kFrame, 1.0f));
    discrete_binaural_set_position(r.d, 0, 60.0f, 10.0f, 0.5f, 0.25f);
    r.run(ones);
    // The send fell from 1 to 0.25 one sample at a time.
    for (int n : { 0, 1, 255, 511 })
        EXPECT_NEAR(r.d->reverbMix[n], 1.0f - 0.75f * float(n) / kFrame, 1e-5f) << n;
    EXPECT_NEAR(r.d->reverbGains[0], 0.25f, 1e-5f);
    // The pair reached the equalised HRTF of the new direction, and stays there.
    for (int pass = 0; pass < 2; ++pass)
        for (int k : { 0, 5, 64, 128 }) {
            float lr, li, rr, ri;
            hrtfInterpolatorGetHrtf(r.d->interpolator, k, &lr, &li, &rr, &ri, 60.0f * float(M_PI) / 180.0f,
                10.0f * float(M_PI) / 180.0f);
            const float g = 0.5f * r.d->eqGains[k];
            SCOPED_TRACE(testing::Message() << "pass " << pass << " bin " << k);
            EXPECT_NEAR(r.d->hrtfCurrent[0].realp[k], g * lr, 1e-5f);
            EXPECT_NEAR(r.d->hrtfCurrent[1].realp[k], g * rr, 1e-5f);
            if (k < 128) {
                EXPECT_NEAR(r.d->hrtfCurrent[1].imagp[k], g * ri, 1e-5f);
            }
            EXPECT_EQ(r.d->moving[0], 0.0f);
            r.run(ones);
        }
}

TEST(Reverb, StaysSilentThroughThePredelay)
{
    float t60[kDiscreteReverbBands], gains[kDiscreteReverbBands];
    std::fill(t60, t60 + kDiscreteReverbBands, 0.3f);
    std::fill(gains, gains + kDiscreteReverbBands, 1.0f);
    Reverb* reverb = nullptr;
    EXPECT_EQ(reverb_init(&reverb, kRate, kDiscreteReverbBands, kDiscreteReverbBandHz, t60, gains, 40.0f, 1,
                  2, kFrame, 1),
        2);
    ASSERT_TRUE(reverb);
    std::vector<float> in(kFrame), left(8 * kFrame), right(8 * kFrame);
    in[0] = 1.0f;
    const float* inputs[] = { in.data() };
    for (int f = 0; f < 8; ++f) {
        float* outputs[] = { left.data() + f * kFrame, right.data() + f * kFrame };
        reverb_process(reverb, inputs, outputs);
        in[0] = 0.0f;
    }
    // Audible (above -120 dB of the peak) only after the pre-delay.
    const float peak = std::fabs(*std::max_element(
        left.begin(), left.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    const auto first
        = std::find_if(left.begin(), left.end(), [peak](float v) { return std::fabs(v) > 1e-6f * peak; });
    EXPECT_GE(first - left.begin(), 1919);
    EXPECT_LT(first - left.begin(), 4 * kFrame);
    reverb_free(reverb);
}

// The 1 kHz octave (707-1414 Hz) with raised-cosine edges half an octave wide, so the filter
// rings too briefly to lift the decay's tail.
double octaveWeight(double hz)
{
    const double lo = 707.0, hi = 1414.0;
    if (hz >= lo && hz <= hi)
        return 1.0;
    const double octaves = hz < lo ? std::log2(lo / std::max(hz, 1.0)) : std::log2(hz / hi);
    return octaves >= 0.5 ? 0.0 : std::pow(std::cos(M_PI * octaves), 2.0);
}

// Schroeder backward integration of the 1 kHz octave, T30 fit (-5 to -35 dB).
double t60At1kHz(const std::vector<float>& h)
{
    size_t n = 1;
    while (n < h.size())
        n <<= 1;
    std::vector<vexotest::Complexd> x(n);
    for (size_t k = 0; k < h.size(); ++k)
        x[k] = h[k];
    vexotest::referenceFft(x, -1);
    for (size_t k = 0; k < n; ++k)
        x[k] *= octaveWeight(double(std::min(k, n - k)) * kRate / double(n));
    vexotest::referenceFft(x, +1);
    std::vector<double> decay(n + 1, 0.0);
    for (size_t k = n; k-- > 0;)
        decay[k] = decay[k + 1] + std::norm(x[k]);
    std::vector<double> t, level;
    for (size_t k = 0; k < n; ++k) {
        const double db = 10.0 * std::log10(decay[k] / decay[0]);
        if (db <= -5.0 && db >= -35.0) {
            t.push_back(double(k) / kRate);
            level.push_back(db);
        }
    }
    double mt = 0, ml = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        mt += t[i];
        ml += level[i];
    }
    mt /= double(t.size());
    ml /= double(t.size());
    double stt = 0, stl = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        stt += (t[i] - mt) * (t[i] - mt);
        stl += (t[i] - mt) * (level[i] - ml);
    }
    return -60.0 / (stl / stt);
}

TEST(DiscreteBinaural, ReverbDecaysInItsT60At1kHz)
{
    Renderer r(1);
    ASSERT_TRUE(r.d);
    // Direct path off: the pair glides to nothing during a silent first frame.
    discrete_binaural_set_position(r.d, 0, 0.0f, 0.0f, 0.0f, 1.0f);
    std::vector<std::vector<float>> input(1, std::vector<float>(96 * kFrame));
    input[0][kFrame] = 1.0f;
    const auto ears = r.run(input);
    for (int ear = 0; ear < 2; ++ear) {
        const double t60 = t60At1kHz(ears[size_t(ear)]);
        EXPECT_NEAR(t60, 0.3125, 0.2 * 0.3125) << "ear " << ear;
    }
}

TEST(DiscreteBinaural, OnlyPowersOfTwoFrom128To4096BuildARenderer)
{
    float gains[kDiscreteReverbBands];
    std::fill(gains, gains + kDiscreteReverbBands, 1.0f);
    for (int frame : { 100, 384, 64, 8192, 0, -512 }) {
        SCOPED_TRACE(frame);
        Renderer r(2, frame);
        EXPECT_EQ(r.d, nullptr);
        Reverb* reverb = reinterpret_cast<Reverb*>(&frame);
        reverb_init(&reverb, kRate, kDiscreteReverbBands, kDiscreteReverbBandHz, kDiscreteReverbBandT60,
            gains, 40.0f, 1, 2, frame, 1);
        EXPECT_EQ(reverb, nullptr);
    }
    for (int frame : { 128, 1024, 4096 }) {
        Renderer r(2, frame);
        EXPECT_NE(r.d, nullptr) << frame;
    }
}

} // namespace
