// Generates the first-order SH-to-binaural filters into a C++ source file: per ear and per bin of
// a 1024-point transform, the W, Y, Z, X spectra whose plane-wave mix best gives the SOFA set's
// HRTFs over all its measured directions (weighted least squares, each direction weighted by its
// share of the sphere, light regularisation). Below 1 kHz the complex responses are fitted, so
// the filters there are fixed mixes of the set's own responses; above 2 kHz, where first order
// cannot follow the phase of a head's responses (a plain fit loses 8 dB and bends the level
// differences), only the magnitudes are fitted, and between the two the fit turns over. The
// lowest bins, which hold the measurement loudspeaker's roll-off, are continued from 187.5 Hz.
// Each filter is cut to 513 taps (a 512-sample frame convolves without wrap in a 1024-point
// transform) and the whole table scaled so that the left W filter reads 0.6668 at DC. The log
// gives the fit errors per octave and the checks of symmetry and of low-frequency agreement on the
// horizontal plane.
// Usage: gen_sh_tables SOFA_FILE OUTPUT.cpp
#include "spectral_support.h"
#include "table_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Complex = std::complex<double>;
using Vec4 = std::array<double, 4>;

constexpr int kSampleRate = 48000;
constexpr int kFft = 1024;
constexpr int kBins = kFft / 2 + 1;
constexpr int kTaps = 513;
constexpr int kFade = 64;
constexpr int kChannels = 4; // W, Y, Z, X
constexpr int kEars = 2;
constexpr double kLeftWAtDc = 0.6668;
constexpr double kRegularisation = 1e-3; // of the mean diagonal of the normal matrix
constexpr int kSpherePoints = 40000;
constexpr double kMaxCellDegrees = 10.0; // sphere points farther from every measurement count for none
// Below this bin (187.5 Hz) the set carries its measurement loudspeaker's roll-off (about -20 dB at
// 50 Hz, nothing at DC), not the head: those bins are continued from it, as the head is about
// transparent there.
constexpr int kLowestMeasuredBin = 4;
// The continued bins' phase falls as a delay of about this many samples, so that the few-bin pulse
// they add lies inside the 513 taps: a shorter delay puts half of it before time 0, where the cut
// loses it.
constexpr double kContinuationDelay = 192.0;
// Between these bins (1 and 2 kHz) the fit turns from the complex responses to their magnitudes.
constexpr int kMagnitudeFromBin = 21;
constexpr int kMagnitudeOnlyBin = 43;
constexpr int kMagnitudePasses = 10;

struct Measurement {
    double azimuth, elevation; // degrees
    Vec4 gains; // plane-wave SH gains
    std::vector<Complex> ear[kEars]; // kBins of the plain DFT, the lowest bins continued
    std::vector<Complex> measured[kEars]; // as the set gives them
    double weight = 0.0;
};

Vec4 planeWave(double azimuthDeg, double elevationDeg)
{
    const double a = azimuthDeg * M_PI / 180.0, e = elevationDeg * M_PI / 180.0;
    return { 1.0, std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e) };
}

std::vector<Complex> spectrum(const float* ir, int length)
{
    std::vector<Complex> a(kFft, 0.0);
    for (int i = 0; i < length && i < kFft; ++i)
        a[size_t(i)] = ir[i];
    fft(a, -1);
    a.resize(kBins);
    return a;
}

// Taps 0..1023 of the real response whose bins 0..512 are given.
std::vector<double> response(const std::vector<Complex>& bins)
{
    std::vector<Complex> a(kFft);
    for (int k = 0; k < kBins; ++k)
        a[size_t(k)] = bins[size_t(k)];
    for (int k = 1; k < kFft / 2; ++k)
        a[size_t(kFft - k)] = std::conj(bins[size_t(k)]);
    fft(a, +1);
    std::vector<double> h(kFft);
    for (int n = 0; n < kFft; ++n)
        h[size_t(n)] = a[size_t(n)].real() / kFft;
    return h;
}

// Bins below kLowestMeasuredBin take that bin's magnitude and a phase falling linearly from 0 at
// DC to its phase, unwrapped to the turn nearest a delay of kContinuationDelay: real at DC.
std::vector<Complex> continueLowEnd(std::vector<Complex> h)
{
    constexpr int k0 = kLowestMeasuredBin;
    const double expected = -2.0 * M_PI * k0 * kContinuationDelay / kFft;
    double phase = std::arg(h[k0]);
    phase += 2.0 * M_PI * std::round((expected - phase) / (2.0 * M_PI));
    const double magnitude = std::abs(h[k0]);
    for (int k = 0; k < k0; ++k)
        h[size_t(k)] = std::polar(magnitude, phase * k / k0);
    return h;
}

bool readSet(const char* path, std::vector<Measurement>& set)
{
    int length = 0;
    MYSOFA_EASY* easy = openSofa("gen_sh_tables", path, kSampleRate, &length);
    if (!easy)
        return false;
    const MYSOFA_HRTF* hrtf = easy->hrtf;
    std::vector<float> left(static_cast<size_t>(length)), right(static_cast<size_t>(length));
    for (unsigned m = 0; m < hrtf->M; ++m) {
        const float* p = hrtf->SourcePosition.values + 3 * m;
        float delayLeft = 0, delayRight = 0;
        mysofa_getfilter_float_nointerp(
            easy, p[0], p[1], p[2], left.data(), right.data(), &delayLeft, &delayRight);
        float s[3] = { p[0], p[1], p[2] };
        mysofa_c2s(s);
        Measurement d;
        d.azimuth = s[0];
        d.elevation = s[1];
        d.gains = planeWave(s[0], s[1]);
        d.measured[0] = spectrum(left.data(), length);
        d.measured[1] = spectrum(right.data(), length);
        for (int ear = 0; ear < kEars; ++ear)
            d.ear[ear] = continueLowEnd(d.measured[ear]);
        set.push_back(std::move(d));
    }
    std::printf("%s: %zu measurements, %d taps at %d Hz\n", path, set.size(), length, kSampleRate);
    mysofa_close(easy);
    return !set.empty();
}

// Each measurement's share of the sphere: the fraction of evenly spread points nearest to it.
void weighBySphereShare(std::vector<Measurement>& set)
{
    std::vector<std::array<double, 3>> unit(set.size());
    for (size_t m = 0; m < set.size(); ++m)
        unit[m] = { set[m].gains[3], set[m].gains[1], set[m].gains[2] };
    const double minDot = std::cos(kMaxCellDegrees * M_PI / 180.0);
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    int covered = 0;
    for (int i = 0; i < kSpherePoints; ++i) {
        const double z = 1.0 - (2.0 * i + 1.0) / kSpherePoints, r = std::sqrt(1.0 - z * z);
        const double x = r * std::cos(golden * i), y = r * std::sin(golden * i);
        size_t best = 0;
        double bestDot = -2.0;
        for (size_t m = 0; m < set.size(); ++m) {
            const double d = unit[m][0] * x + unit[m][1] * y + unit[m][2] * z;
            if (d > bestDot) {
                bestDot = d;
                best = m;
            }
        }
        if (bestDot >= minDot) {
            set[best].weight += 4.0 * M_PI / kSpherePoints;
            ++covered;
        }
    }
    std::printf("sphere covered by the set: %.1f%%\n", 100.0 * covered / kSpherePoints);
}

// Solves (G + λI)·f = b by Gaussian elimination with partial pivoting (4 unknowns).
std::array<Complex, 4> solve(std::array<Vec4, 4> g, std::array<Complex, 4> b)
{
    std::array<std::array<Complex, 4>, 4> a;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a[size_t(i)][size_t(j)] = g[size_t(i)][size_t(j)];
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::abs(a[size_t(r)][size_t(c)]) > std::abs(a[size_t(pivot)][size_t(c)]))
                pivot = r;
        std::swap(a[size_t(c)], a[size_t(pivot)]);
        std::swap(b[size_t(c)], b[size_t(pivot)]);
        for (int r = c + 1; r < 4; ++r) {
            const Complex f = a[size_t(r)][size_t(c)] / a[size_t(c)][size_t(c)];
            for (int j = c; j < 4; ++j)
                a[size_t(r)][size_t(j)] -= f * a[size_t(c)][size_t(j)];
            b[size_t(r)] -= f * b[size_t(c)];
        }
    }
    std::array<Complex, 4> x;
    for (int r = 3; r >= 0; --r) {
        Complex s = b[size_t(r)];
        for (int j = r + 1; j < 4; ++j)
            s -= a[size_t(r)][size_t(j)] * x[size_t(j)];
        x[size_t(r)] = s / a[size_t(r)][size_t(r)];
    }
    return x;
}

// filters[ear][channel][bin]
using Filters = std::array<std::array<std::vector<Complex>, kChannels>, kEars>;

Complex rendered(const Filters& f, int ear, const Vec4& gains, int k)
{
    Complex s = 0.0;
    for (int j = 0; j < kChannels; ++j)
        s += gains[size_t(j)] * f[size_t(ear)][size_t(j)][size_t(k)];
    return s;
}

// 0 below kMagnitudeFromBin, rising as a half cosine to 1 at kMagnitudeOnlyBin.
double magnitudeShare(int k)
{
    if (k <= kMagnitudeFromBin)
        return 0.0;
    if (k >= kMagnitudeOnlyBin)
        return 1.0;
    return 0.5
        - 0.5 * std::cos(M_PI * (k - kMagnitudeFromBin) / double(kMagnitudeOnlyBin - kMagnitudeFromBin));
}

Filters fit(const std::vector<Measurement>& set)
{
    std::array<Vec4, 4> g {};
    for (const Measurement& d : set)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                g[size_t(i)][size_t(j)] += d.weight * d.gains[size_t(i)] * d.gains[size_t(j)];
    const double lambda = kRegularisation * (g[0][0] + g[1][1] + g[2][2] + g[3][3]) / 4.0;
    for (int i = 0; i < 4; ++i)
        g[size_t(i)][size_t(i)] += lambda;
    Filters f;
    for (int ear = 0; ear < kEars; ++ear) {
        for (auto& channel : f[size_t(ear)])
            channel.assign(kBins, 0.0);
        for (int k = 0; k < kBins; ++k) {
            // Above the limit only the magnitudes are fitted: starting from the plain fit, each pass
            // keeps the phase the filters give each direction and fits the set's magnitude with it.
            const double share = magnitudeShare(k);
            const int passes = share > 0.0 ? kMagnitudePasses : 0;
            for (int pass = 0; pass <= passes; ++pass) {
                std::array<Complex, 4> b {};
                for (const Measurement& d : set) {
                    Complex target = d.ear[ear][size_t(k)];
                    if (pass > 0)
                        target = (1.0 - share) * target
                            + share * std::polar(std::abs(target), std::arg(rendered(f, ear, d.gains, k)));
                    for (int i = 0; i < 4; ++i)
                        b[size_t(i)] += d.weight * d.gains[size_t(i)] * target;
                }
                const auto x = solve(g, b);
                for (int i = 0; i < 4; ++i)
                    f[size_t(ear)][size_t(i)][size_t(k)] = x[size_t(i)];
            }
        }
    }
    return f;
}

// Cuts each filter to its first 513 taps, the last 64 faded by a half cosine, and reports the
// energy that lay beyond.
void window(Filters& f)
{
    double worst = 0.0;
    for (auto& ear : f)
        for (auto& channel : ear) {
            std::vector<double> h = response(channel);
            double all = 0.0, cut = 0.0;
            for (int n = 0; n < kFft; ++n) {
                all += h[size_t(n)] * h[size_t(n)];
                if (n >= kTaps)
                    cut += h[size_t(n)] * h[size_t(n)];
            }
            worst = std::max(worst, all > 0 ? cut / all : 0.0);
            for (int n = kTaps; n < kFft; ++n)
                h[size_t(n)] = 0.0;
            for (int i = 0; i < kFade; ++i)
                h[size_t(kTaps - kFade + i)] *= 0.5 * (1.0 + std::cos(M_PI * (i + 1) / double(kFade + 1)));
            std::vector<float> taps(h.begin(), h.end());
            channel = spectrum(taps.data(), kFft);
            channel[0] = channel[0].real();
            channel[kBins - 1] = channel[kBins - 1].real();
        }
    std::printf("energy beyond tap %d before the cut: at most %.2e of a filter's\n", kTaps, worst);
}

void report(const Filters& f, const std::vector<Measurement>& set, double scale)
{
    const double binHz = double(kSampleRate) / kFft;
    std::printf("fit error per octave, weighted error energy over HRTF energy, both ears, of the responses "
                "(of their magnitudes):\n");
    for (double centre = 62.5; centre < 20000.0; centre *= 2.0) {
        double error = 0.0, magnitudeError = 0.0, total = 0.0;
        for (int k = 1; k < kBins; ++k) {
            const double hz = k * binHz;
            if (hz < centre / std::sqrt(2.0) || hz >= centre * std::sqrt(2.0))
                continue;
            for (const Measurement& d : set)
                for (int ear = 0; ear < kEars; ++ear) {
                    const Complex h = d.ear[ear][size_t(k)], r = rendered(f, ear, d.gains, k) / scale;
                    error += d.weight * std::norm(r - h);
                    magnitudeError += d.weight * std::pow(std::abs(r) - std::abs(h), 2);
                    total += d.weight * std::norm(h);
                }
        }
        std::printf("  %7.0f Hz: %6.1f dB (%6.1f dB)\n", centre, 10.0 * std::log10(error / total),
            10.0 * std::log10(magnitudeError / total));
    }
    // Below 500 Hz on the horizontal plane: per bin, and the level of the whole band.
    double worst = 0.0, worstMeasured = 0.0, worstBand = 0.0;
    for (const Measurement& d : set) {
        if (std::fabs(d.elevation) > 0.5)
            continue;
        for (int ear = 0; ear < kEars; ++ear) {
            double renderedBand = 0.0, setBand = 0.0;
            for (int k = 0; k * binHz <= 500.0; ++k) {
                const Complex r = rendered(f, ear, d.gains, k) / scale;
                const double dbs = 20.0 * std::log10(std::abs(r) / std::abs(d.ear[ear][size_t(k)]));
                worst = std::max(worst, std::fabs(dbs));
                if (k >= kLowestMeasuredBin) {
                    worstMeasured = std::max(worstMeasured,
                        std::fabs(20.0 * std::log10(std::abs(r) / std::abs(d.measured[ear][size_t(k)]))));
                    renderedBand += std::norm(r);
                    setBand += std::norm(d.measured[ear][size_t(k)]);
                }
            }
            worstBand = std::max(worstBand, std::fabs(10.0 * std::log10(renderedBand / setBand)));
        }
    }
    std::printf("horizontal plane below 500 Hz: rendered magnitudes per bin within %.2f dB of the set's "
                "(%.2f dB from %.1f Hz, where nothing is continued); %.1f-500 Hz band level within %.2f dB\n",
        worst, worstMeasured, kLowestMeasuredBin * binHz, kLowestMeasuredBin * binHz, worstBand);
    // Symmetry of the head: the ears' Y filters near negatives, W, Z and X near equal.
    const char* names[kChannels] = { "W", "Y", "Z", "X" };
    for (int j = 0; j < kChannels; ++j) {
        double diff = 0.0, energy = 0.0;
        const double sign = j == 1 ? -1.0 : 1.0;
        for (int k = 0; k < kBins; ++k) {
            diff += std::norm(f[0][size_t(j)][size_t(k)] - sign * f[1][size_t(j)][size_t(k)]);
            energy += std::norm(f[0][size_t(j)][size_t(k)]);
        }
        std::printf("left %s %s right %s: difference %.1f dB below the filter\n", names[j],
            j == 1 ? "vs -" : "vs", names[j], -10.0 * std::log10(diff / energy));
    }
    std::printf("scale %.6g; left W begins", scale);
    for (int k = 0; k < 4; ++k)
        std::printf(" (%.5f, %.5f)", f[0][0][size_t(k)].real(), f[0][0][size_t(k)].imag());
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_sh_tables SOFA_FILE OUTPUT.cpp\n");
        return 2;
    }
    std::vector<Measurement> set;
    if (!readSet(argv[1], set))
        return 1;
    weighBySphereShare(set);
    Filters f = fit(set);
    window(f);
    const double dc = f[0][0][0].real();
    if (!(std::fabs(dc) > 1e-9)) {
        std::fprintf(stderr, "gen_sh_tables: the left W filter has no DC to scale by\n");
        return 1;
    }
    const double scale = kLeftWAtDc / dc;
    for (auto& ear : f)
        for (auto& channel : ear)
            for (Complex& v : channel)
                v *= scale;
    report(f, set, scale);

    std::vector<float> re, im;
    for (const auto& ear : f)
        for (const auto& channel : ear)
            for (const Complex& v : channel) {
                re.push_back(float(v.real()));
                im.push_back(float(v.imag()));
            }
    const std::string preamble = std::string("// Generated by gen_sh_tables from ") + argv[1]
        + "; do not edit.\n#include <dsp/sh_tables.h>\n\n";
    const bool ok = writeTableFile("gen_sh_tables", argv[2], preamble, [&](TableWriter& w) {
        w.table("SH_TO_BINAURAL_FILTER_REAL", re);
        w.table("SH_TO_BINAURAL_FILTER_IMAG", im);
    });
    return ok ? 0 : 1;
}
