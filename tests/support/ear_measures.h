// What reaches the two ears, measured the usual ways: level difference, and the interaural
// cross-correlation coefficient of a frequency range (the largest normalised cross-correlation
// within ±1 ms). Tests only.
#pragma once

#include "support/reference_dft.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vexotest {

// Left over right energy in dB.
inline double levelDifferenceDb(const std::vector<float>& left, const std::vector<float>& right)
{
    double l = 1e-30, r = 1e-30;
    for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
        l += double(left[i]) * left[i];
        r += double(right[i]) * right[i];
    }
    return 10 * std::log10(l / r);
}

// Interaural coherence of the components between loHz and hiHz.
inline double interauralCoherence(const std::vector<float>& left, const std::vector<float>& right,
    double rate, double loHz, double hiHz = 20000)
{
    size_t n = 1;
    while (n < 2 * left.size())
        n <<= 1;
    std::vector<Complexd> l(n), r(n);
    for (size_t k = 0; k < left.size() && k < right.size(); ++k) {
        l[k] = left[k];
        r[k] = right[k];
    }
    referenceFft(l, -1);
    referenceFft(r, -1);
    std::vector<Complexd> x(n);
    double el = 0, er = 0;
    for (size_t k = 0; k < n; ++k) {
        const double hz = double(std::min(k, n - k)) * rate / double(n);
        if (hz < loHz || hz > hiHz)
            continue;
        x[k] = l[k] * std::conj(r[k]);
        el += std::norm(l[k]);
        er += std::norm(r[k]);
    }
    referenceFft(x, +1);
    const int maxLag = int(0.001 * rate);
    double best = 0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
        best = std::max(best, std::fabs(x[size_t((lag + int(n)) % int(n))].real()));
    // The inverse transform of the cross-spectrum is n times the correlation; so are the energies.
    return el > 0 && er > 0 ? best / std::sqrt(el * er) : 0.0;
}

} // namespace vexotest
