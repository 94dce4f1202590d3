// Temporal noise shaping: all-pole filtering of spectral ranges by the transmitted predictors.
#include "spectral_tools.h"

namespace aac {

namespace {

// The highest band TNS may reach, per sampling frequency index, for long and for short windows.
const int kTnsMaxBandsLong[12] = {31, 31, 34, 40, 42, 51, 46, 46, 42, 42, 42, 39};
const int kTnsMaxBandsShort[12] = {9, 9, 10, 14, 14, 14, 14, 14, 14, 14, 14, 14};

// Reflection coefficients to direct-form predictor a[0..order] (a[0] = 1).
void stepUp(const float* coef, int order, float* a)
{
    // Step-up recursion: order m sets a[m] to the m-th coefficient and updates a[1..m-1] from a
    // copy of the previous order. Coefficients k1 and k2 give a = {1, k1 + k2 k1, k2}.
    float prev[32];
    a[0] = 1.0f;
    for (int m = 1; m <= order; ++m) {
        for (int i = 0; i < m; ++i) {
            prev[i] = a[i];
        }
        a[m] = coef[m - 1];
        for (int i = 1; i < m; ++i) {
            a[i] = prev[i] + coef[m - 1] * prev[m - i];
        }
    }
}

// y[n] = x[n] - a[1] y[n-1] - ... - a[order] y[n-order], upward or downward, zero state.
void tns_ar_filter(float* spec, int size, int inc, const float* a, int order)
{
    // With inc -1 the filter walks from the top line downward.
    float state[32] = {};  // state[i] = y[n - 1 - i]
    for (int n = 0; n < size; ++n, spec += inc) {
        float y = *spec;
        for (int i = 0; i < order; ++i) {
            y -= a[i + 1] * state[i];
        }
        for (int i = order - 1; i > 0; --i) {
            state[i] = state[i - 1];
        }
        state[0] = y;
        *spec = y;
    }
}

}  // namespace

// Filters each window's 128-line slice, so spec must be in window order. It starts at band numSwb
// and works downward, each filter covering length bands below the previous filter's bottom. Both
// ends are clamped to the smaller of maxSfb and the TNS band limit. The order is clamped to 7 for
// short windows or profile 4 and above, and to 12 otherwise.
void tns_decode_channel(const INDIVIDUALCHANNELSTREAM* ics, const TNSINFO* tns, int sfIndex, int profile, float* spec)
{
    const bool isShort = ics->windowSequence == EIGHT_SHORT_SEQUENCE;
    const int maxOrder = isShort || profile >= 4 ? 7 : 12;
    const int tnsMax = isShort ? kTnsMaxBandsShort[sfIndex] : kTnsMaxBandsLong[sfIndex];
    const int mmax = ics->maxSfb < tnsMax ? ics->maxSfb : tnsMax;
    float a[33];
    for (int w = 0; w < ics->numWindows; ++w) {
        int top = ics->numSwb;
        for (int f = 0; f < tns->nFilt[w]; ++f) {
            const int bottom = top - tns->length[w][f] > 0 ? top - tns->length[w][f] : 0;
            const int order = tns->order[w][f] < maxOrder ? tns->order[w][f] : maxOrder;
            const int start = ics->swbOffset[bottom < mmax ? bottom : mmax];
            const int end = ics->swbOffset[top < mmax ? top : mmax];
            if (end > start && order > 0) {
                stepUp(tns->coef[w][f], order, a);
                float* s = spec + w * 128;
                if (tns->direction[w][f]) {
                    tns_ar_filter(s + end - 1, end - start, -1, a, order);
                } else {
                    tns_ar_filter(s + start, end - start, 1, a, order);
                }
            }
            top = bottom;
        }
    }
}

}  // namespace aac
