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

// The nearest measurement to (azimuth, elevation) in degrees applied to x, both ears.
inline Ears sofaEars(const std::vector<float>& x, float azimuth, float elevation)
{
    int length = 0, err = 0;
    MYSOFA_EASY* easy = mysofa_open(sofaPath(), float(kRate), &length, &err);
    Ears e { std::vector<float>(x.size()), std::vector<float>(x.size()) };
    if (!easy)
        return e;
    float c[3] = { azimuth, elevation, 1.4f };
    mysofa_s2c(c);
    std::vector<float> hl(size_t(length), 0.0f), hr(size_t(length), 0.0f);
    float dl = 0, dr = 0;
    mysofa_getfilter_float_nointerp(easy, c[0], c[1], c[2], hl.data(), hr.data(), &dl, &dr);
    mysofa_close(easy);
    for (size_t k = 0; k < x.size(); ++k) {
        double l = 0, r = 0;
        for (size_t t = 0; t < hl.size() && t <= k; ++t) {
            l += double(hl[t]) * x[k - t];
            r += double(hr[t]) * x[k - t];
        }
        e.left[k] = float(l);
        e.right[k] = float(r);
    }
    return e;
}

} // namespace vexotest
