// Generates the low-complexity renderers' tables into a C++ source file:
// - two prototype filters of 10240 taps for the alias-free filter bank (hop N, 2N-point FFT,
//   windows of 10 N taps decimated from them). Each starts as a sampled band-limited response
//   whose squared magnitude is power complementary at the bank's bin spacing (a smooth-step
//   transition), so that bins further than their neighbours see nothing; it is then refined
//   towards analysis and synthesis adding up to a pure delay. The main one is symmetric over the
//   whole length; the low-delay one over its first half, zero after. With each, the window
//   normaliser that gives the bank unity gain;
// - left-ear HRTF amplitudes at 24 frequencies and interaural time differences on the 4° × 5°
//   grid, from a SOFA set read through libmysofa at 48 kHz. Elevations below the set's lowest
//   take the lowest. The set's own response (the measurement loudspeaker's weak bass, the ear
//   canal's resonance) is removed by one diffuse-field gain per frequency, the same for every
//   direction and both ears, then the table is scaled so that the front at 50 Hz is 0.9962. The
//   ITD is the lag of the interaural cross-correlation below 1.5 kHz, negative on the left.
// Usage: gen_lc_tables SOFA_FILE OUTPUT.cpp
#include "spectral_support.h"
#include "table_writer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Complex = std::complex<double>;

constexpr int kTaps = 10240;
constexpr int kHop = 1024; // N of the full-length prototype
constexpr int kSampleRate = 48000;
constexpr int kAzimuths = 90;
constexpr int kElevations = 37;
constexpr int kFrequencies = 24;
constexpr double kGridHz[kFrequencies] = { 50, 150, 250, 350, 450, 570, 700, 840, 1000, 1170, 1370, 1600,
    1850, 2150, 2500, 2900, 3400, 4000, 4800, 5800, 7000, 8500, 10500, 13500 };
constexpr double kFrontAt50Hz = 0.9962;
constexpr double kTaper = 0.02; // share of each half of a prototype that fades out
constexpr int kRefineRounds = 30;
constexpr double kBandEdge = 1.1; // bin spacings
constexpr double kItdCutoffHz = 1500;
constexpr int kItdFft = 4096;
constexpr int kItdUpsample = 8;

// The quintic smooth step: 0 at 0, 1 at 1, s(x) + s(1 - x) = 1, flat to the second derivative at
// both ends. Smoother steps end more abruptly in time and leave more behind at 10 N taps.
double smoothStep(double x)
{
    x = std::min(1.0, std::max(0.0, x));
    return x * x * x * (10 - 15 * x + 6 * x * x);
}

// The response whose magnitude is cos(π/2·s(|f|/Δ)) inside ±Δ (Δ = 1/(2 hop) cycles per sample)
// and 0 outside, at t = k - centre for each tap k, kept where |t| < halfWidth with a cosine
// taper over the outer part, peak scaled to 1.
std::vector<double> bandLimitedPrototype(double centre, double halfWidth)
{
    const int grid = 1 << 20;
    const double delta = 1.0 / (2.0 * kHop);
    const double fraction = centre - std::floor(centre);
    std::vector<Complex> spectrum(grid);
    for (int i = 0; i < grid; ++i) {
        const double f = double(i <= grid / 2 ? i : i - grid) / grid;
        const double magnitude
            = std::fabs(f) < delta ? std::cos(M_PI / 2 * smoothStep(std::fabs(f) / delta)) : 0.0;
        // A fractional centre is a linear phase.
        spectrum[size_t(i)] = magnitude * std::exp(Complex(0, -2 * M_PI * f * fraction));
    }
    fft(spectrum, +1);
    const int whole = int(std::floor(centre));
    const double taper = kTaper * halfWidth;
    std::vector<double> h(kTaps, 0.0);
    for (int k = 0; k < kTaps; ++k) {
        const double edge = halfWidth - std::fabs(double(k) - centre);
        if (edge <= 0)
            continue;
        const int t = k - whole;
        h[size_t(k)] = spectrum[size_t((t % grid + grid) % grid)].real();
        if (edge < taper)
            h[size_t(k)] *= 0.5 * (1 - std::cos(M_PI * edge / taper));
    }
    double peak = 0;
    for (double v : h)
        peak = std::max(peak, std::fabs(v));
    for (double& v : h)
        v /= peak;
    return h;
}

// Mean over the phases of Σ_q h[1024 q + ρ]².
double meanPhasePower(const std::vector<double>& h)
{
    double sum = 0;
    for (double v : h)
        sum += v * v;
    return sum / kHop;
}

// Solves A x = b (n by n, small) by Gaussian elimination with partial pivoting.
std::vector<double> solve(std::vector<double> a, std::vector<double> b)
{
    const int n = int(b.size());
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[size_t(r * n + c)]) > std::fabs(a[size_t(pivot * n + c)]))
                pivot = r;
        for (int k = 0; k < n; ++k)
            std::swap(a[size_t(c * n + k)], a[size_t(pivot * n + k)]);
        std::swap(b[size_t(c)], b[size_t(pivot)]);
        for (int r = c + 1; r < n; ++r) {
            const double factor = a[size_t(r * n + c)] / a[size_t(c * n + c)];
            for (int k = c; k < n; ++k)
                a[size_t(r * n + k)] -= factor * a[size_t(c * n + k)];
            b[size_t(r)] -= factor * b[size_t(c)];
        }
    }
    std::vector<double> x(static_cast<size_t>(n));
    for (int r = n - 1; r >= 0; --r) {
        double sum = b[size_t(r)];
        for (int k = r + 1; k < n; ++k)
            sum -= a[size_t(r * n + k)] * x[size_t(k)];
        x[size_t(r)] = sum / a[size_t(r * n + r)];
    }
    return x;
}

// The bank adds up to a pure delay exactly when, for every phase ρ of the prototype, the ten
// taps v_q = h[1024 q + ρ] have an even-lag autocorrelation Σ v_q·v_(q+2p) of `power` at p = 0
// and 0 elsewhere (the time-alias terms of the 2N-point fold). Moves each phase's taps the least
// distance onto that set (Gauss-Newton, minimum-norm steps); taps at or beyond `blocks` stay 0
// and so does `frozen` (the lone tap 0 of the symmetric prototype). Mirror phases are made
// from their partners so the symmetry holds.
void projectOntoDelay(std::vector<double>& h, int blocks, double power, bool symmetricAbout5120)
{
    const int phases = kHop;
    for (int rho = 0; rho < phases; ++rho) {
        const int mirror = symmetricAbout5120 ? (phases - rho) % phases : phases - 1 - rho;
        if (mirror < rho)
            continue;
        std::vector<double> v(10, 0.0);
        for (int q = 0; q < blocks; ++q)
            v[size_t(q)] = h[size_t(q * phases + rho)];
        std::vector<int> free;
        for (int q = 0; q < blocks; ++q)
            if (!(symmetricAbout5120 && rho == 0 && q == 0))
                free.push_back(q);
        const int equations = (blocks + 1) / 2;
        for (int iteration = 0; iteration < 8; ++iteration) {
            std::vector<double> residual(static_cast<size_t>(equations)),
                jacobian(static_cast<size_t>(equations) * free.size());
            for (int p = 0; p < equations; ++p) {
                double r = 0;
                for (int q = 0; q + 2 * p < 10; ++q)
                    r += v[size_t(q)] * v[size_t(q + 2 * p)];
                residual[size_t(p)] = r - (p == 0 ? power : 0.0);
                for (size_t i = 0; i < free.size(); ++i) {
                    const int q = free[i];
                    const double up = q + 2 * p < 10 ? v[size_t(q + 2 * p)] : 0.0;
                    const double down = q - 2 * p >= 0 ? v[size_t(q - 2 * p)] : 0.0;
                    jacobian[size_t(p) * free.size() + i] = up + down;
                }
            }
            std::vector<double> jjt(size_t(equations * equations), 0.0);
            for (int a = 0; a < equations; ++a)
                for (int b = 0; b < equations; ++b)
                    for (size_t i = 0; i < free.size(); ++i)
                        jjt[size_t(a * equations + b)]
                            += jacobian[size_t(a) * free.size() + i] * jacobian[size_t(b) * free.size() + i];
            const std::vector<double> y = solve(jjt, residual);
            for (size_t i = 0; i < free.size(); ++i) {
                double step = 0;
                for (int p = 0; p < equations; ++p)
                    step += jacobian[size_t(p) * free.size() + i] * y[size_t(p)];
                v[size_t(free[i])] -= step;
            }
        }
        for (int q = 0; q < blocks; ++q)
            h[size_t(q * phases + rho)] = v[size_t(q)];
        if (mirror == rho)
            continue;
        // The partner phase holds the same taps in reverse block order.
        for (int q = 0; q < blocks; ++q) {
            const int k = q * phases + rho;
            const int partner = symmetricAbout5120 ? kTaps - k : (blocks * phases - 1) - k;
            if (partner >= 0 && partner < kTaps)
                h[size_t(partner)] = v[size_t(q)];
        }
    }
}

// Zeroes the response beyond `edge` bin spacings and outside taps [first, last).
void bandLimit(std::vector<double>& h, double edge, int first, int last)
{
    const int grid = 1 << 15;
    std::vector<Complex> a(grid, 0.0);
    for (size_t k = 0; k < h.size(); ++k)
        a[k] = h[k];
    fft(a, -1);
    for (int i = 0; i < grid; ++i) {
        const double bins = std::fabs(double(i <= grid / 2 ? i : i - grid)) / grid * 2.0 * kHop;
        if (bins > edge)
            a[size_t(i)] = 0.0;
    }
    fft(a, +1);
    for (int k = 0; k < kTaps; ++k)
        h[size_t(k)] = k >= first && k < last ? a[size_t(k)].real() / grid : 0.0;
}

// Alternates between the exact delay condition and the band limit (1.1 bin spacings, taps
// [first, last)). Ending on the band limit keeps the stopband low enough for the decimated banks
// (their stopbands fold) with the delay condition met to about -66 dB; ending on the delay
// condition meets it to rounding, at the cost of the stopband's floor.
void refine(std::vector<double>& h, int blocks, bool symmetricAbout5120, int first, int last, bool endOnDelay)
{
    for (int round = 0; round < kRefineRounds; ++round) {
        projectOntoDelay(h, blocks, meanPhasePower(h), symmetricAbout5120);
        bandLimit(h, kBandEdge, first, last);
    }
    if (endOnDelay)
        projectOntoDelay(h, blocks, meanPhasePower(h), symmetricAbout5120);
    double peak = 0;
    for (double v : h)
        peak = std::max(peak, std::fabs(v));
    for (double& v : h)
        v /= peak;
}

// Windows of the N = 1024 bank: the normaliser that makes the sum over the ten window blocks of
// the squared window one (the FFT round trip's 4N is in the bank's own scale factor), and the
// worst remaining error of that sum and of the time-alias sums, for the log.
struct BankFigures {
    double normaliser;
    double gainRipple;
    double aliasing;
    double snrDb; // round trip of white noise
};

BankFigures bankFigures(const std::vector<double>& w, int pairing)
{
    const int n = kHop, blocks = kTaps / kHop;
    double mean = 0;
    for (int r = 0; r < n; ++r)
        for (int q = 0; q < blocks; ++q)
            mean += w[size_t(q * n + r)] * w[size_t(q * n + r)];
    mean /= n;
    BankFigures figures { 1.0 / std::sqrt(mean), 0, 0, 0 };
    double errorPower = 0;
    for (int r = 0; r < n; ++r) {
        double sum = 0;
        for (int q = 0; q < blocks; ++q)
            sum += w[size_t(q * n + r)] * w[size_t(q * n + r)];
        figures.gainRipple = std::max(figures.gainRipple, std::fabs(sum / mean - 1));
        errorPower += (sum / mean - 1) * (sum / mean - 1);
        // Synthesis position q·N + r meets analysis position q·N + r + pairing + 2pN: only the
        // main pairing may add up.
        for (int p = -blocks; p <= blocks; ++p) {
            const int shift = pairing + 2 * p * n;
            if (shift == 0)
                continue;
            double alias = 0;
            for (int q = 0; q < blocks; ++q) {
                const int a = q * n + r + shift;
                if (a >= 0 && a < kTaps)
                    alias += w[size_t(q * n + r)] * w[size_t(a)];
            }
            figures.aliasing = std::max(figures.aliasing, std::fabs(alias / mean));
            errorPower += (alias / mean) * (alias / mean);
        }
    }
    figures.snrDb = -10 * std::log10(errorPower / n + 1e-300);
    return figures;
}

// Largest response at or beyond `edge` bin spacings of the N = 1024 bank, in dB under the peak:
// what a neighbouring bin's changing gain lets through as aliasing.
double stopbandDb(const std::vector<double>& h, double edge)
{
    const int grid = 1 << 18;
    std::vector<Complex> a(grid, 0.0);
    for (size_t k = 0; k < h.size(); ++k)
        a[k] = h[k];
    fft(a, -1);
    double peak = 0, stop = 0;
    for (int i = 0; i <= grid / 2; ++i) {
        const double bins = double(i) / grid * 2.0 * kHop;
        const double m = std::abs(a[size_t(i)]);
        peak = std::max(peak, m);
        if (bins >= edge)
            stop = std::max(stop, m);
    }
    return 20 * std::log10(stop / peak);
}

// Amplitude of a response at f Hz.
double amplitudeAt(const std::vector<float>& ir, double hz)
{
    Complex sum = 0;
    for (size_t n = 0; n < ir.size(); ++n)
        sum += double(ir[n]) * std::exp(Complex(0, -2 * M_PI * hz * double(n) / kSampleRate));
    return std::abs(sum);
}

// Left minus right arrival time in ms from the peak of the cross-correlation of the two
// responses below 1.5 kHz (8 times oversampled, refined by a parabola through the peak).
double interauralDelayMs(const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<Complex> l(kItdFft, 0.0), r(kItdFft, 0.0);
    for (size_t n = 0; n < left.size() && n < size_t(kItdFft); ++n) {
        l[n] = left[n];
        r[n] = right[n];
    }
    fft(l, -1);
    fft(r, -1);
    const int big = kItdFft * kItdUpsample;
    std::vector<Complex> cross(size_t(big), 0.0);
    for (int k = 0; k <= kItdFft / 2; ++k) {
        const double hz = double(k) * kSampleRate / kItdFft;
        if (hz > kItdCutoffHz)
            break;
        const Complex c = l[size_t(k)] * std::conj(r[size_t(k)]);
        cross[size_t(k)] = c;
        if (k > 0)
            cross[size_t(big - k)] = std::conj(c);
    }
    fft(cross, +1);
    const int maxLag = int(0.0012 * kSampleRate) * kItdUpsample;
    int best = 0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
        if (cross[size_t((lag + big) % big)].real() > cross[size_t((best + big) % big)].real())
            best = lag;
    const double ym = cross[size_t((best - 1 + big) % big)].real(),
                 y0 = cross[size_t((best + big) % big)].real(),
                 yp = cross[size_t((best + 1 + big) % big)].real();
    const double denominator = ym - 2 * y0 + yp;
    const double fraction = denominator != 0 ? 0.5 * (ym - yp) / denominator : 0.0;
    // c[τ] = Σ l[n + τ]·r[n] peaks where the left response lags the right one by τ.
    return (best + fraction) / kItdUpsample / kSampleRate * 1000.0;
}

struct HrtfTables {
    std::vector<float> amplitude; // [frequency][azimuth][elevation]
    std::vector<float> itd; // [azimuth][elevation]
};

float lowestElevation(const MYSOFA_HRTF* hrtf)
{
    float lowest = 90;
    for (unsigned m = 0; m < hrtf->M; ++m) {
        float p[3] = { hrtf->SourcePosition.values[3 * m], hrtf->SourcePosition.values[3 * m + 1],
            hrtf->SourcePosition.values[3 * m + 2] };
        mysofa_c2s(p);
        lowest = std::min(lowest, p[1]);
    }
    return lowest;
}

bool readHrtfs(const char* sofaPath, HrtfTables& out)
{
    int length = 0;
    MYSOFA_EASY* easy = openSofa("gen_lc_tables", sofaPath, kSampleRate, &length);
    if (!easy)
        return false;
    const float lowest = lowestElevation(easy->hrtf);
    std::printf("lowest measured elevation %.1f\n", double(lowest));
    std::vector<double> amplitude(size_t(kFrequencies) * kAzimuths * kElevations);
    out.itd.assign(size_t(kAzimuths) * kElevations, 0.0f);
    std::vector<float> left(static_cast<size_t>(length)), right(static_cast<size_t>(length));
    std::vector<double> diffuse(kFrequencies, 0.0);
    double weights = 0;
    for (int i = 0; i < kAzimuths; ++i)
        for (int j = 0; j < kElevations; ++j) {
            const float elevation = std::max(float(5 * j - 90), lowest);
            float c[3] = { float(4 * i), elevation, 1.0f };
            mysofa_s2c(c);
            float delayLeft = 0, delayRight = 0;
            mysofa_getfilter_float(
                easy, c[0], c[1], c[2], left.data(), right.data(), &delayLeft, &delayRight);
            const double weight = std::cos((5 * j - 90) * M_PI / 180.0) + 1e-3;
            weights += 2 * weight;
            for (int k = 0; k < kFrequencies; ++k) {
                const double a = amplitudeAt(left, kGridHz[k]);
                const double b = amplitudeAt(right, kGridHz[k]);
                amplitude[(size_t(k) * kAzimuths + size_t(i)) * kElevations + size_t(j)] = a;
                diffuse[size_t(k)] += weight * (a * a + b * b);
            }
            out.itd[size_t(i) * kElevations + size_t(j)] = float(interauralDelayMs(left, right));
        }
    mysofa_close(easy);
    // The set's two ears are mirror images: the same time difference with the sign turned at the
    // mirrored azimuth, 0 in the median plane.
    for (int i = 0; i <= kAzimuths / 2; ++i)
        for (int j = 0; j < kElevations; ++j) {
            float& a = out.itd[size_t(i) * kElevations + size_t(j)];
            float& b = out.itd[size_t((kAzimuths - i) % kAzimuths) * kElevations + size_t(j)];
            if (i == 0 || i == kAzimuths / 2) {
                a = 0.0f;
                continue;
            }
            a = (a - b) / 2;
            b = -a;
        }

    const size_t front = (0 * kAzimuths + 0) * kElevations + 18;
    std::printf("set's own response (front, 88 deg, 268 deg at 0 elevation; diffuse field):\n");
    for (int k = 0; k < kFrequencies; ++k) {
        diffuse[size_t(k)] = std::sqrt(diffuse[size_t(k)] / weights);
        const size_t row = size_t(k) * kAzimuths * kElevations;
        std::printf("  %5.0f Hz: %.4f %.4f %.4f  %.4f\n", kGridHz[k], amplitude[row + front],
            amplitude[row + 22 * kElevations + 18], amplitude[row + 67 * kElevations + 18],
            diffuse[size_t(k)]);
    }
    const double scale = kFrontAt50Hz / (amplitude[front] / diffuse[0]);
    out.amplitude.resize(amplitude.size());
    for (int k = 0; k < kFrequencies; ++k) {
        const size_t row = size_t(k) * kAzimuths * kElevations;
        for (size_t d = 0; d < size_t(kAzimuths) * kElevations; ++d)
            out.amplitude[row + d] = float(amplitude[row + d] / diffuse[size_t(k)] * scale);
    }
    return true;
}

// The telling entries beside the ones the tables were first published with.
void printTellingEntries(const HrtfTables& t)
{
    const auto a
        = [&](int k, int i) { return t.amplitude[(size_t(k) * kAzimuths + size_t(i)) * kElevations + 18]; };
    const auto itd = [&](int i) { return t.itd[size_t(i) * kElevations + 18]; };
    std::printf("telling entries (50 Hz, 13500 Hz, ITD ms):\n");
    std::printf("  az   0: %.4f %.4f %+.4f\n", double(a(0, 0)), double(a(23, 0)), double(itd(0)));
    std::printf("  az  88: %.4f %.4f %+.4f\n", double(a(0, 22)), double(a(23, 22)), double(itd(22)));
    std::printf("  az 268: %.4f %.4f %+.4f\n", double(a(0, 67)), double(a(23, 67)), double(itd(67)));
    const auto range = std::minmax_element(t.amplitude.begin(), t.amplitude.end());
    const auto itdRange = std::minmax_element(t.itd.begin(), t.itd.end());
    std::printf("  amplitudes %.4f to %.4f, ITD %.4f to %.4f ms\n", double(*range.first),
        double(*range.second), double(*itdRange.first), double(*itdRange.second));
}

std::vector<float> toFloat(const std::vector<double>& v)
{
    return std::vector<float>(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_lc_tables SOFA_FILE OUTPUT.cpp\n");
        return 2;
    }
    // Tap k equals tap 10240 - k, peak at 5120; the low-delay one: tap k equals tap 5119 - k.
    std::vector<double> proto = bandLimitedPrototype(kTaps / 2.0, kTaps / 2.0);
    std::vector<double> protoLowDelay = bandLimitedPrototype(kTaps / 4.0 - 0.5, kTaps / 4.0);
    // No caller uses the low-delay bank, whose short prototype cannot have both: it keeps the
    // delay condition.
    refine(proto, 10, true, 1, kTaps, false);
    refine(protoLowDelay, 5, false, 0, kTaps / 2, true);
    // The windows as the bank holds them at N = 1024, and the analysis offset their main terms
    // pair at (the low-delay bank swaps the halves of its frame).
    std::vector<double> window(proto.rbegin(), proto.rend());
    const BankFigures main = bankFigures(window, 0);
    const BankFigures lowDelay = bankFigures(protoLowDelay, 0);
    std::printf("prototype: normaliser %.7f, gain ripple %.2e, time aliasing %.2e, round trip %.1f dB SNR\n",
        main.normaliser, main.gainRipple, main.aliasing, main.snrDb);
    std::printf("prototype: stopband %.1f dB from 1 bin, %.1f dB from 1.5 bins, %.1f dB from 2 bins\n",
        stopbandDb(proto, 1.0), stopbandDb(proto, 1.5), stopbandDb(proto, 2.0));
    std::printf("low-delay prototype: stopband %.1f dB from 1 bin, %.1f dB from 1.5 bins\n",
        stopbandDb(protoLowDelay, 1.0), stopbandDb(protoLowDelay, 1.5));
    std::printf("low-delay prototype: normaliser %.7f, gain ripple %.2e, time aliasing %.2e\n",
        lowDelay.normaliser, lowDelay.gainRipple, lowDelay.aliasing);

    HrtfTables hrtf;
    if (!readHrtfs(argv[1], hrtf))
        return 1;
    printTellingEntries(hrtf);

    const std::string preamble = std::string("// Generated by gen_lc_tables from ") + argv[1]
        + "; do not edit.\n#include <dsp/lc_tables.h>\n\n";
    const bool ok = writeTableFile("gen_lc_tables", argv[2], preamble, [&](TableWriter& w) {
        w.table("protoFilter1024", toFloat(proto));
        w.table("protoFilter1024LD", toFloat(protoLowDelay));
        w.table("PROTO_FILTER_NORMALISER", { float(main.normaliser), float(lowDelay.normaliser) });
        w.table("HRTF_AMPLITUDE", hrtf.amplitude);
        w.table("HRTF_ITD_MILLISECONDS", hrtf.itd);
    });
    return ok ? 0 : 1;
}
