// Mixed-radix decimation-in-time FFT: the input is permuted into digit-reversed order of the
// factors, then one pass per factor applies the twiddles and the radix's butterfly in place.
#include <spac/spac_fft.h>

#include <dsp/kernel_alloc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using dsp_internal::allocZeroed;

namespace {

constexpr int kMaxFactors = 40; // 2^31 has 31 factors of 2 at most
constexpr int kMaxRadix = kSpacFftMaxPrime > 10 ? kSpacFftMaxPrime : 10;

} // namespace

struct SpacFft {
    float* imagInput; // n, cleared before every real transform
    int n;
    int mode; // stored only
    double* reIn; // n each: the input and output in double precision
    double* imIn;
    double* reOut;
    double* imOut;
    int32_t* permutation; // n: input index -> position before the first pass
    double* twiddleRe; // n: e^(-i2πm/n)
    double* twiddleIm;
    int factors[kMaxFactors]; // in processing order
    int numFactors;
    // One butterfly's values and the current odd radix's cos and sin of 2πj/radix.
    double workRe[kMaxRadix], workIm[kMaxRadix];
    double trigCos[kMaxRadix], trigSin[kMaxRadix];
    int trigRadix;
};

namespace {

// Radices 10, 8, 5, 4, 3, 2 taken out greedily, 8·2 at the end turned into 4·4, what is left
// split by trial division; returned in the order of finding. n = 1 has the factor 1.
int factorise(int n, int* found)
{
    static const int kRadices[] = { 10, 8, 5, 4, 3, 2 };
    int count = 0;
    int rest = n;
    for (int radix : kRadices)
        while (rest > 1 && rest % radix == 0) {
            found[count++] = radix;
            rest /= radix;
        }
    if (count > 0 && found[count - 1] == 2)
        for (int j = count - 2; j >= 0; --j)
            if (found[j] == 8) {
                found[j] = 4;
                found[count - 1] = 4;
                break;
            }
    for (int m = 2; rest > 1 && m < std::sqrt(double(rest)) + 1; ++m)
        while (rest % m == 0) {
            found[count++] = m;
            rest /= m;
        }
    if (rest > 1)
        found[count++] = rest;
    if (count == 0)
        found[count++] = 1;
    return count;
}

void setOddTrig(SpacFft* f, int radix)
{
    if (f->trigRadix == radix)
        return;
    for (int j = 0; j < radix; ++j) {
        const double a = 2.0 * M_PI * j / radix;
        f->trigCos[j] = std::cos(a);
        f->trigSin[j] = std::sin(a);
    }
    f->trigRadix = radix;
}

// y[k] = sum_j x[j]·e^(-i2πjk/r) for odd r from the half-sums u_j = x_j + x_(r-j) and
// half-differences v_j = x_j - x_(r-j); x and y are strided views that must not overlap.
void oddDft(
    const SpacFft* f, int r, const double* xr, const double* xi, int xs, double* yr, double* yi, int ys)
{
    const int h = r / 2;
    double ur[kMaxRadix / 2 + 1], ui[kMaxRadix / 2 + 1], vr[kMaxRadix / 2 + 1], vi[kMaxRadix / 2 + 1];
    double sumR = xr[0], sumI = xi[0];
    for (int j = 1; j <= h; ++j) {
        ur[j] = xr[j * xs] + xr[(r - j) * xs];
        ui[j] = xi[j * xs] + xi[(r - j) * xs];
        vr[j] = xr[j * xs] - xr[(r - j) * xs];
        vi[j] = xi[j * xs] - xi[(r - j) * xs];
        sumR += ur[j];
        sumI += ui[j];
    }
    yr[0] = sumR;
    yi[0] = sumI;
    for (int k = 1; k <= h; ++k) {
        double ar = xr[0], ai = xi[0], br = 0.0, bi = 0.0;
        for (int j = 1; j <= h; ++j) {
            const int m = (j * k) % r;
            ar += ur[j] * f->trigCos[m];
            ai += ui[j] * f->trigCos[m];
            // -i·v·sin
            br += vi[j] * f->trigSin[m];
            bi -= vr[j] * f->trigSin[m];
        }
        yr[k * ys] = ar + br;
        yi[k * ys] = ai + bi;
        yr[(r - k) * ys] = ar - br;
        yi[(r - k) * ys] = ai - bi;
    }
}

void dft4(const double* xr, const double* xi, int xs, double* yr, double* yi, int ys)
{
    const double t0r = xr[0] + xr[2 * xs], t0i = xi[0] + xi[2 * xs];
    const double t1r = xr[0] - xr[2 * xs], t1i = xi[0] - xi[2 * xs];
    const double t2r = xr[xs] + xr[3 * xs], t2i = xi[xs] + xi[3 * xs];
    const double t3r = xr[xs] - xr[3 * xs], t3i = xi[xs] - xi[3 * xs];
    yr[0] = t0r + t2r;
    yi[0] = t0i + t2i;
    yr[2 * ys] = t0r - t2r;
    yi[2 * ys] = t0i - t2i;
    // t1 ∓ i·t3
    yr[ys] = t1r + t3i;
    yi[ys] = t1i - t3r;
    yr[3 * ys] = t1r - t3i;
    yi[3 * ys] = t1i + t3r;
}

// e^(-iπk/h) for the radix-2h splits, k below h.
struct HalfTurn {
    double c[5], s[5];
    explicit HalfTurn(int h)
    {
        for (int k = 0; k < h; ++k) {
            c[k] = std::cos(M_PI * k / h);
            s[k] = -std::sin(M_PI * k / h);
        }
    }
};
const HalfTurn kTurn8(4);
const HalfTurn kTurn10(5);

// Radix 2·h from two DFTs of h points (even and odd inputs) and the twiddles e^(-iπk/h).
template <typename HalfDft> void splitDft(int h, const HalfTurn& turn, double* wr, double* wi, HalfDft half)
{
    double er[5], ei[5], orr[5], oi[5];
    half(wr, wi, 2, er, ei, 1);
    half(wr + 1, wi + 1, 2, orr, oi, 1);
    for (int k = 0; k < h; ++k) {
        const double c = turn.c[k], s = turn.s[k];
        const double tr = orr[k] * c - oi[k] * s, ti = orr[k] * s + oi[k] * c;
        wr[k] = er[k] + tr;
        wi[k] = ei[k] + ti;
        wr[k + h] = er[k] - tr;
        wi[k + h] = ei[k] - ti;
    }
}

// Transforms the radix values in the handle's work vectors in place.
void butterfly(SpacFft* f, int radix)
{
    double* wr = f->workRe;
    double* wi = f->workIm;
    switch (radix) {
    case 1:
        return;
    case 2: {
        const double r0 = wr[0], i0 = wi[0];
        wr[0] = r0 + wr[1];
        wi[0] = i0 + wi[1];
        wr[1] = r0 - wr[1];
        wi[1] = i0 - wi[1];
        return;
    }
    case 4: {
        double yr[4], yi[4];
        dft4(wr, wi, 1, yr, yi, 1);
        for (int k = 0; k < 4; ++k) {
            wr[k] = yr[k];
            wi[k] = yi[k];
        }
        return;
    }
    case 8:
        splitDft(4, kTurn8, wr, wi, dft4);
        return;
    case 10:
        setOddTrig(f, 5);
        splitDft(5, kTurn10, wr, wi,
            [f](const double* xr, const double* xi, int xs, double* yr, double* yi, int ys) {
                oddDft(f, 5, xr, xi, xs, yr, yi, ys);
            });
        return;
    default: {
        setOddTrig(f, radix);
        double yr[kMaxRadix], yi[kMaxRadix];
        oddDft(f, radix, wr, wi, 1, yr, yi, 1);
        for (int k = 0; k < radix; ++k) {
            wr[k] = yr[k];
            wi[k] = yi[k];
        }
        return;
    }
    }
}

// Position before the first pass of input index i: its digits in the factors, reversed.
void buildPermutation(SpacFft* f)
{
    for (int i = 0; i < f->n; ++i) {
        int rest = i, block = f->n, position = 0;
        for (int t = f->numFactors - 1; t >= 0; --t) {
            const int r = f->factors[t];
            block /= r;
            position += (rest % r) * block;
            rest /= r;
        }
        f->permutation[i] = position;
    }
}

void runPasses(SpacFft* f)
{
    const int n = f->n;
    double* re = f->reOut;
    double* im = f->imOut;
    int done = 1; // product of the radices already applied
    for (int t = 0; t < f->numFactors; ++t) {
        const int r = f->factors[t];
        const int span = done * r;
        const int step = n / span; // twiddle index per unit of j·k
        for (int j = 0; j < done; ++j)
            for (int base = j; base < n; base += span) {
                for (int k = 0; k < r; ++k) {
                    const int idx = base + k * done;
                    const int w = j * k * step;
                    const double xr = re[idx], xi = im[idx];
                    if (w == 0) {
                        f->workRe[k] = xr;
                        f->workIm[k] = xi;
                        continue;
                    }
                    f->workRe[k] = xr * f->twiddleRe[w] - xi * f->twiddleIm[w];
                    f->workIm[k] = xr * f->twiddleIm[w] + xi * f->twiddleRe[w];
                }
                butterfly(f, r);
                for (int k = 0; k < r; ++k) {
                    re[base + k * done] = f->workRe[k];
                    im[base + k * done] = f->workIm[k];
                }
            }
        done = span;
    }
}

} // namespace

SpacFft* spac_impl_init_fft(int n, int mode)
{
    if (n <= 0)
        return nullptr;
    int found[kMaxFactors];
    const int count = factorise(n, found);
    // Processed in reverse order of finding: the last found (the largest prime) comes first.
    if (found[count - 1] > kSpacFftMaxPrime)
        return nullptr;
    auto* f = allocZeroed<SpacFft>(1);
    if (!f)
        return nullptr;
    f->n = n;
    f->mode = mode;
    f->numFactors = count;
    for (int t = 0; t < count; ++t)
        f->factors[t] = found[count - 1 - t];
    const size_t size = size_t(n);
    f->imagInput = allocZeroed<float>(size);
    f->reIn = allocZeroed<double>(size);
    f->imIn = allocZeroed<double>(size);
    f->reOut = allocZeroed<double>(size);
    f->imOut = allocZeroed<double>(size);
    f->permutation = allocZeroed<int32_t>(size);
    f->twiddleRe = allocZeroed<double>(size);
    f->twiddleIm = allocZeroed<double>(size);
    if (!f->imagInput || !f->reIn || !f->imIn || !f->reOut || !f->imOut || !f->permutation || !f->twiddleRe
        || !f->twiddleIm) {
        spac_impl_close_fft(f);
        return nullptr;
    }
    for (int m = 0; m < n; ++m) {
        const double a = 2.0 * M_PI * m / n;
        f->twiddleRe[m] = std::cos(a);
        f->twiddleIm[m] = -std::sin(a);
    }
    buildPermutation(f);
    return f;
}

void spac_impl_mixed_radix_fft(SpacFft* f, const float* reIn, const float* imIn, float* reOut, float* imOut)
{
    const int n = f->n;
    for (int i = 0; i < n; ++i) {
        f->reIn[i] = reIn[i];
        f->imIn[i] = imIn[i];
    }
    for (int i = 0; i < n; ++i) {
        f->reOut[f->permutation[i]] = f->reIn[i];
        f->imOut[f->permutation[i]] = f->imIn[i];
    }
    runPasses(f);
    for (int i = 0; i < n; ++i) {
        reOut[i] = float(f->reOut[i]);
        imOut[i] = float(f->imOut[i]);
    }
}

int spac_impl_real_fft(SpacFft* f, const float* input, float* re, float* im)
{
    for (int i = 0; i < f->n; ++i)
        f->imagInput[i] = 0.0f;
    spac_impl_mixed_radix_fft(f, input, f->imagInput, re, im);
    return 0;
}

int spac_impl_close_fft(SpacFft* f)
{
    if (!f)
        return 0;
    std::free(f->imagInput);
    std::free(f->reIn);
    std::free(f->imIn);
    std::free(f->reOut);
    std::free(f->imOut);
    std::free(f->permutation);
    std::free(f->twiddleRe);
    std::free(f->twiddleIm);
    std::free(f);
    return 0;
}
