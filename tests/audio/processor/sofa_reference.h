// The SOFA set's own ear pair for a direction, as a peer for the rendered cues. Tests only.
#pragma once

#include "binaural_render.h"

#include <mysofa.h>

#include <cmath>
#include <vector>

namespace vexotest {

inline const char* sofaPath()
{
    return "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
}

// The set at 48 kHz, opened once (its resampling is slow).
struct SofaSet {
    SofaSet()
    {
        int err = 0;
        easy = mysofa_open(sofaPath(), float(kRate), &length, &err);
    }
    ~SofaSet() { mysofa_close(easy); }
    MYSOFA_EASY* easy = nullptr;
    int length = 0;
};

// The nearest measurement to (azimuth, elevation) in degrees applied to x, both ears.
inline Ears sofaEars(const std::vector<float>& x, float azimuth, float elevation)
{
    static SofaSet set;
    Ears e { std::vector<float>(x.size()), std::vector<float>(x.size()) };
    if (!set.easy)
        return e;
    float c[3] = { azimuth, elevation, 1.4f };
    mysofa_s2c(c);
    std::vector<float> hl(size_t(set.length), 0.0f), hr(size_t(set.length), 0.0f);
    float dl = 0, dr = 0;
    mysofa_getfilter_float_nointerp(set.easy, c[0], c[1], c[2], hl.data(), hr.data(), &dl, &dr);
    // Linear convolution through one transform long enough for signal and response.
    size_t n = 1;
    while (n < x.size() + hl.size())
        n <<= 1;
    std::vector<Complexd> sx(n), sl(n), sr(n);
    for (size_t k = 0; k < x.size(); ++k)
        sx[k] = x[k];
    for (size_t k = 0; k < hl.size(); ++k) {
        sl[k] = hl[k];
        sr[k] = hr[k];
    }
    referenceFft(sx, -1);
    referenceFft(sl, -1);
    referenceFft(sr, -1);
    for (size_t k = 0; k < n; ++k) {
        sl[k] *= sx[k];
        sr[k] *= sx[k];
    }
    referenceFft(sl, +1);
    referenceFft(sr, +1);
    for (size_t k = 0; k < x.size(); ++k) {
        e.left[k] = float(sl[k].real() / double(n));
        e.right[k] = float(sr[k].real() / double(n));
    }
    return e;
}

} // namespace vexotest
