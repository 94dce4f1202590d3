// Generates the processors' constant tables into a C++ source file:
// - HRTFs of the 36 virtual loudspeakers: each direction's nearest measurement of a SOFA set,
//   read through libmysofa at 48 kHz, cut to 513 taps with a faded tail (onset delays kept), as
//   the plain 1024-point DFT;
// - the panning gains of those loudspeakers on the 2°×5° direction grid, from our VBAP set up in
//   microphone-selection mode (triplets may cross the horizon, no virtual loudspeakers);
// - two decorrelator banks (12 and 8 filters): unit-magnitude, random-phase, decaying responses
//   of at most 3585 taps from a fixed seed, as the plain 4096-point DFT.
// Usage: gen_processor_tables SOFA_FILE OUTPUT.cpp
#include "spectral_support.h"
#include "table_writer.h"

#include <spac/vbap.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Complex = std::complex<double>;

constexpr int kSpeakers = 36;
constexpr int kSampleRate = 48000;
constexpr int kHrtfTaps = 513; // the most a 1024-point frame with hop 512 convolves without wrap
constexpr int kHrtfFade = 64;
constexpr int kHrtfFft = 1024;
constexpr int kDirections = 6660;
constexpr int kDecorrelatorFft = 4096;
constexpr int kDecorrelatorTaps = 2560; // five partitions of 512 (4096 - 512 + 1 fit)

// Directions of the virtual loudspeakers, degrees (azimuth to the left, elevation up).
const float kAzimuths[kSpeakers] = { -90, 148, 30, -30, -68, -107, -151, 167, 128, 96, 51, 11, 4, -30, -62,
    -88, -122, -148, 179, 153, 121, 95, 57, 31, -10, -48, -86, -127, -170, 148, 110, 72, 32, -30, -147, 98 };
const float kElevations[kSpeakers] = { -46, -46, -47, -22, -22, -22, -21, -22, -22, -23, -23, -23, -1, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 22, 22, 21, 21, 22, 22, 22, 22, 22, 44, 43, 45 };

// Bins 0..N/2 of the plain DFT of a response zero-padded to n points.
void appendSpectrum(
    const std::vector<double>& response, int n, std::vector<float>& re, std::vector<float>& im)
{
    std::vector<Complex> a(size_t(n), 0.0);
    for (size_t i = 0; i < response.size() && i < a.size(); ++i)
        a[i] = response[i];
    fft(a, -1);
    for (int k = 0; k <= n / 2; ++k) {
        re.push_back(float(a[size_t(k)].real()));
        im.push_back(float(k == 0 || k == n / 2 ? 0.0 : a[size_t(k)].imag()));
    }
}

struct Hrtfs {
    std::vector<float> leftRe, leftIm, rightRe, rightIm;
};

// Index of the measurement nearest in direction to (azimuth, elevation).
unsigned nearestMeasurement(const MYSOFA_HRTF* hrtf, float azimuth, float elevation)
{
    const double a = azimuth * M_PI / 180.0, e = elevation * M_PI / 180.0;
    const double tx = std::cos(a) * std::cos(e), ty = std::sin(a) * std::cos(e), tz = std::sin(e);
    unsigned best = 0;
    double bestDot = -2.0;
    for (unsigned m = 0; m < hrtf->M; ++m) {
        const float* p = hrtf->SourcePosition.values + 3 * m;
        const double r = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
        const double d = r > 0 ? (p[0] * tx + p[1] * ty + p[2] * tz) / r : -2.0;
        if (d > bestDot) {
            bestDot = d;
            best = m;
        }
    }
    return best;
}

// The first 513 taps, the last 64 of them faded by a half cosine.
std::vector<double> cutResponse(const float* ir, int length)
{
    std::vector<double> h(kHrtfTaps, 0.0);
    for (int i = 0; i < kHrtfTaps && i < length; ++i)
        h[size_t(i)] = ir[i];
    for (int i = 0; i < kHrtfFade; ++i) {
        const double w = 0.5 * (1.0 + std::cos(M_PI * (i + 1) / double(kHrtfFade + 1)));
        h[size_t(kHrtfTaps - kHrtfFade + i)] *= w;
    }
    return h;
}

bool readHrtfs(const char* sofaPath, Hrtfs& out)
{
    int length = 0;
    MYSOFA_EASY* easy = openSofa("gen_processor_tables", sofaPath, kSampleRate, &length);
    if (!easy)
        return false;
    const MYSOFA_HRTF* hrtf = easy->hrtf;
    std::vector<float> left(static_cast<size_t>(length)), right(static_cast<size_t>(length));
    for (int s = 0; s < kSpeakers; ++s) {
        const unsigned m = nearestMeasurement(hrtf, kAzimuths[s], kElevations[s]);
        const float* p = hrtf->SourcePosition.values + 3 * m;
        float delayLeft = 0, delayRight = 0;
        mysofa_getfilter_float_nointerp(
            easy, p[0], p[1], p[2], left.data(), right.data(), &delayLeft, &delayRight);
        float spherical[3] = { p[0], p[1], p[2] };
        mysofa_c2s(spherical);
        std::printf("loudspeaker %2d (%6.1f, %5.1f): measurement (%6.1f, %5.1f)\n", s, double(kAzimuths[s]),
            double(kElevations[s]), double(spherical[0]), double(spherical[1]));
        appendSpectrum(cutResponse(left.data(), length), kHrtfFft, out.leftRe, out.leftIm);
        appendSpectrum(cutResponse(right.data(), length), kHrtfFft, out.rightRe, out.rightIm);
    }
    mysofa_close(easy);
    return true;
}

bool panningGains(std::vector<float>& table)
{
    VBAPData* vbap = nullptr;
    VBAPinitInternal(&vbap, kAzimuths, kElevations, kSpeakers, 0, 1);
    if (!vbap) {
        std::fprintf(stderr, "gen_processor_tables: no VBAP triplets\n");
        return false;
    }
    table.assign(size_t(kSpeakers) * kDirections, 0.0f);
    float gains[kSpeakers];
    for (int e = 0; e < 37; ++e)
        for (int a = 0; a < 180; ++a) {
            VBAPgetAll(vbap, gains, float(2 * a), float(5 * e - 90));
            for (int s = 0; s < kSpeakers; ++s)
                table[size_t(s) * kDirections + size_t(e * 180 + a)] = gains[s];
        }
    VBAPfree(vbap);
    return true;
}

// Uniform in (0, 1) from the raw generator output, the same on every platform.
double uniform(std::mt19937& rng)
{
    return (double(rng()) + 0.5) / 4294967296.0;
}

// A decaying noise burst (60 dB over the length) whose magnitude spectrum is flattened by
// alternating projections: unit magnitude in frequency, the tap limit in time.
std::vector<double> decorrelator(std::mt19937& rng)
{
    std::vector<double> h(kDecorrelatorTaps);
    const double tau = kDecorrelatorTaps / (1.0 * std::log(10.0));
    for (int n = 0; n < kDecorrelatorTaps; ++n) {
        const double gaussian
            = std::sqrt(-2.0 * std::log(uniform(rng))) * std::cos(2.0 * M_PI * uniform(rng));
        h[size_t(n)] = gaussian * std::exp(-n / tau);
    }
    std::vector<Complex> a(kDecorrelatorFft);
    for (int iteration = 0; iteration < 200; ++iteration) {
        std::fill(a.begin(), a.end(), 0.0);
        std::copy(h.begin(), h.end(), a.begin());
        fft(a, -1);
        for (Complex& v : a)
            v = std::abs(v) > 0 ? v / std::abs(v) : 1.0;
        fft(a, +1);
        for (int n = 0; n < kDecorrelatorTaps; ++n)
            h[size_t(n)] = a[size_t(n)].real() / kDecorrelatorFft;
    }
    double energy = 0.0;
    for (double v : h)
        energy += v * v;
    for (double& v : h)
        v /= std::sqrt(energy);
    return h;
}

void decorrelatorBank(int count, uint32_t seed, std::vector<float>& re, std::vector<float>& im)
{
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i)
        appendSpectrum(decorrelator(rng), kDecorrelatorFft, re, im);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_processor_tables SOFA_FILE OUTPUT.cpp\n");
        return 2;
    }
    Hrtfs hrtfs;
    std::vector<float> gains, re12, im12, re8, im8;
    if (!readHrtfs(argv[1], hrtfs) || !panningGains(gains))
        return 1;
    decorrelatorBank(12, 0x5eed0012u, re12, im12);
    decorrelatorBank(8, 0x5eed0008u, re8, im8);

    const std::string preamble = std::string("// Generated by gen_processor_tables from ") + argv[1]
        + "; do not edit.\n#include <processor/processor_tables.h>\n\n";
    const bool ok = writeTableFile("gen_processor_tables", argv[2], preamble, [&](TableWriter& w) {
        w.table("PROCESSOR_HRTF_AZIMUTH", std::vector<float>(kAzimuths, kAzimuths + kSpeakers));
        w.table("PROCESSOR_HRTF_ELEVATION", std::vector<float>(kElevations, kElevations + kSpeakers));
        w.table("PROCESSOR_HRTF_LEFT_RE", hrtfs.leftRe);
        w.table("PROCESSOR_HRTF_LEFT_IM", hrtfs.leftIm);
        w.table("PROCESSOR_HRTF_RIGHT_RE", hrtfs.rightRe);
        w.table("PROCESSOR_HRTF_RIGHT_IM", hrtfs.rightIm);
        w.table("PROCESSOR_GAINTABLE_36CH", gains);
        w.table("PROCESSOR_DECORRELATOR_12CH_RE", re12);
        w.table("PROCESSOR_DECORRELATOR_12CH_IM", im12);
        w.table("PROCESSOR_DECORRELATOR_8CH_RE", re8);
        w.table("PROCESSOR_DECORRELATOR_8CH_IM", im8);
    });
    return ok ? 0 : 1;
}
