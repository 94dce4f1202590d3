// Test oracle: a plain double-precision radix-2 FFT with textbook scaling (no factor 2, no 1/N),
// independent of FFTW and of our packing. Tests only.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace vexotest {

using Complexd = std::complex<double>;

// In place: X[k] = sum_n x[n]·e^(sign·j2πkn/N); the size must be a power of two.
inline void referenceFft(std::vector<Complexd>& a, int sign)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    const double pi = std::acos(-1.0);
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = sign * 2.0 * pi / static_cast<double>(len);
        for (size_t i = 0; i < n; i += len) {
            for (size_t k = 0; k < len / 2; ++k) {
                const Complexd w = std::polar(1.0, angle * static_cast<double>(k));
                const Complexd u = a[i + k];
                const Complexd v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// DFT of real samples: bins 0 to N/2.
inline std::vector<Complexd> referenceRealDft(const std::vector<double>& x)
{
    std::vector<Complexd> a(x.begin(), x.end());
    referenceFft(a, -1);
    a.resize(x.size() / 2 + 1);
    return a;
}

// Unnormalised inverse over the Hermitian extension of bins 0 to N/2 (their imaginary parts at
// 0 and N/2 ignored): the real samples y[n] = sum_k Z[k]·e^(j2πkn/N).
inline std::vector<double> referenceRealInverse(const std::vector<Complexd>& bins, size_t n)
{
    std::vector<Complexd> a(n);
    a[0] = bins[0].real();
    a[n / 2] = bins[n / 2].real();
    for (size_t k = 1; k < n / 2; ++k) {
        a[k] = bins[k];
        a[n - k] = std::conj(bins[k]);
    }
    referenceFft(a, +1);
    std::vector<double> y(n);
    for (size_t i = 0; i < n; ++i)
        y[i] = a[i].real();
    return y;
}

// Linear convolution of x with h, first `length` samples.
inline std::vector<double> referenceConvolve(
    const std::vector<double>& x, const std::vector<double>& h, size_t length)
{
    std::vector<double> y(length, 0.0);
    for (size_t i = 0; i < length; ++i)
        for (size_t j = 0; j < h.size() && j <= i; ++j)
            if (i - j < x.size())
                y[i] += h[j] * x[i - j];
    return y;
}

} // namespace vexotest
