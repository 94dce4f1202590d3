// IMDCT, windows, block switching and overlap-add, and PCM output.
#include "filterbank.h"

#include <cmath>
#include <cstring>

#include "ics.h"

namespace aac {

namespace {

void initFft(FftPlan* p, int n)
{
    p->n = n;
    int bits = 0;
    while ((1 << bits) < n) {
        ++bits;
    }
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b) {
            r |= ((i >> b) & 1) << (bits - 1 - b);
        }
        p->bitrev[i] = static_cast<uint16_t>(r);
    }
    int offset = 0;
    for (int len = 8; len <= n; len <<= 1) {
        for (int j = 0; j < len / 2; ++j) {
            p->twCos[offset + j] = static_cast<float>(std::cos(2.0 * M_PI * j / len));
            p->twSin[offset + j] = static_cast<float>(-std::sin(2.0 * M_PI * j / len));
        }
        offset += len / 2;
    }
}

// One radix-2 stage's butterflies over a run of `half` pairs (vectorisable: no aliasing).
inline void butterflies(float* __restrict r0, float* __restrict i0, float* __restrict r1, float* __restrict i1,
                        const float* __restrict wr, const float* __restrict wi, int half)
{
    for (int j = 0; j < half; ++j) {
        const float tr = r1[j] * wr[j] - i1[j] * wi[j];
        const float ti = r1[j] * wi[j] + i1[j] * wr[j];
        r1[j] = r0[j] - tr;
        i1[j] = i0[j] - ti;
        r0[j] += tr;
        i0[j] += ti;
    }
}

// Two radix-2 stages (lengths L/2 and L) in one pass over a block of L: quarters a, b, c, d
// of q = L/4 values; w2 are the twiddles of length L/2, w1 those of length L.
inline void doubleStage(float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                        float* __restrict cr, float* __restrict ci, float* __restrict dr, float* __restrict di,
                        const float* __restrict w1r, const float* __restrict w1i, const float* __restrict w2r,
                        const float* __restrict w2i, int q)
{
    for (int k = 0; k < q; ++k) {
        const float tbr = br[k] * w2r[k] - bi[k] * w2i[k];
        const float tbi = br[k] * w2i[k] + bi[k] * w2r[k];
        const float e1r = ar[k] + tbr, e1i = ai[k] + tbi;
        const float e2r = ar[k] - tbr, e2i = ai[k] - tbi;
        const float tdr = dr[k] * w2r[k] - di[k] * w2i[k];
        const float tdi = dr[k] * w2i[k] + di[k] * w2r[k];
        const float f1r = cr[k] + tdr, f1i = ci[k] + tdi;
        const float f2r = cr[k] - tdr, f2i = ci[k] - tdi;
        const float t1r = f1r * w1r[k] - f1i * w1i[k];
        const float t1i = f1r * w1i[k] + f1i * w1r[k];
        // -j times w1 f2
        const float t2r = f2r * w1i[k] + f2i * w1r[k];
        const float t2i = -(f2r * w1r[k] - f2i * w1i[k]);
        ar[k] = e1r + t1r;
        ai[k] = e1i + t1i;
        cr[k] = e1r - t1r;
        ci[k] = e1i - t1i;
        br[k] = e2r + t2r;
        bi[k] = e2i + t2i;
        dr[k] = e2r - t2r;
        di[k] = e2i - t2i;
    }
}

// In-place decimation-in-time FFT over bit-reversed input: a radix-4 first pass with
// trivial twiddles, then radix-2 stages with contiguous twiddles.
void fft(const FftPlan* p, float* re, float* im)
{
    const int n = p->n;
    for (int i = 0; i < n; i += 4) {
        const float a0r = re[i] + re[i + 1], a0i = im[i] + im[i + 1];
        const float a1r = re[i] - re[i + 1], a1i = im[i] - im[i + 1];
        const float a2r = re[i + 2] + re[i + 3], a2i = im[i + 2] + im[i + 3];
        const float a3r = re[i + 2] - re[i + 3], a3i = im[i + 2] - im[i + 3];
        re[i] = a0r + a2r;
        im[i] = a0i + a2i;
        re[i + 2] = a0r - a2r;
        im[i + 2] = a0i - a2i;
        // a3 times -j
        re[i + 1] = a1r + a3i;
        im[i + 1] = a1i - a3r;
        re[i + 3] = a1r - a3i;
        im[i + 3] = a1i + a3r;
    }
    int offset = 0;
    int len = 8;
    for (; 2 * len <= n; len <<= 2) {
        const int q = len / 2;  // quarter of the merged length 2 len
        const float* w2r = p->twCos + offset;
        const float* w2i = p->twSin + offset;
        const float* w1r = p->twCos + offset + len / 2;
        const float* w1i = p->twSin + offset + len / 2;
        for (int i = 0; i < n; i += 2 * len) {
            doubleStage(re + i, im + i, re + i + q, im + i + q, re + i + 2 * q, im + i + 2 * q, re + i + 3 * q,
                        im + i + 3 * q, w1r, w1i, w2r, w2i, q);
        }
        offset += len / 2 + len;
    }
    if (len <= n) {
        const int half = len >> 1;
        for (int i = 0; i < n; i += len) {
            butterflies(re + i, im + i, re + i + half, im + i + half, p->twCos + offset, p->twSin + offset, half);
        }
    }
}

void initImdct(ImdctPlan* p, int n)
{
    p->n = n;
    initFft(&p->fft, n / 4);
    const double scale = 2.0 / n;
    for (int k = 0; k < n / 4; ++k) {
        const double a = 2.0 * M_PI * (k + 0.125) / n;
        p->preCos[k] = static_cast<float>(std::cos(a));
        p->preSin[k] = static_cast<float>(std::sin(a));
        p->postCos[k] = static_cast<float>(std::cos(a) * scale);
        p->postSin[k] = static_cast<float>(std::sin(a) * scale);
    }
}

double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Rising half (N/2 values) of the Kaiser-Bessel-derived window of length N.
void kbdWindow(float* out, int n, double alpha)
{
    const int half = n / 2;
    double kaiser[1025];
    double total = 0.0;
    for (int j = 0; j <= half; ++j) {
        const double r = (j - n / 4.0) / (n / 4.0);
        kaiser[j] = besselI0(M_PI * alpha * std::sqrt(1.0 - r * r));
        total += kaiser[j];
    }
    double acc = 0.0;
    for (int j = 0; j < half; ++j) {
        acc += kaiser[j];
        out[j] = static_cast<float>(std::sqrt(acc / total));
    }
}

}  // namespace

namespace {

// The DCT-IV behind the IMDCT, scaled by 2/N: y holds N/2 values.
void dct4(const ImdctPlan* plan, const float* in, float* y)
{
    const int n2 = plan->n / 2;
    const int n4 = plan->n / 4;
    float re[512];
    float im[512];
    // Pre-rotation of the folded input (X[2k] + j X[N/2-1-2k]) into bit-reversed order.
    for (int k = 0; k < n4; ++k) {
        const float a = in[2 * k];
        const float b = in[n2 - 1 - 2 * k];
        const float c = plan->preCos[k];
        const float s = plan->preSin[k];
        const int j = plan->fft.bitrev[k];
        re[j] = a * c + b * s;
        im[j] = b * c - a * s;
    }
    fft(&plan->fft, re, im);
    // Post-rotation: even lines from the real parts, odd lines (from the top) from the
    // imaginary parts.
    for (int p = 0; p < n4; ++p) {
        const float c = plan->postCos[p];
        const float s = plan->postSin[p];
        y[2 * p] = re[p] * c + im[p] * s;
        y[n2 - 1 - 2 * p] = re[p] * s - im[p] * c;
    }
}

}  // namespace

void IMDCT(const ImdctPlan* plan, const float* in, float* out)
{
    const int n2 = plan->n / 2;
    const int n4 = plan->n / 4;
    float y[1024];
    dct4(plan, in, y);
    // The IMDCT output unfolds from the DCT-IV by its symmetries.
    for (int i = 0; i < n4; ++i) {
        out[i] = y[n4 + i];
        out[n2 - 1 - i] = -y[n4 + i];
        out[3 * n4 + i] = -y[i];
        out[3 * n4 - 1 - i] = -y[i];
    }
}

void CFilterBank::Init(FilterBankInfo* info)
{
    initImdct(&info->longPlan, 2048);
    initImdct(&info->shortPlan, 256);
    for (int n = 0; n < 1024; ++n) {
        info->sineLong[n] = static_cast<float>(std::sin((n + 0.5) * M_PI / 2048.0));
    }
    for (int n = 0; n < 128; ++n) {
        info->sineShort[n] = static_cast<float>(std::sin((n + 0.5) * M_PI / 256.0));
    }
    kbdWindow(info->kbdLong, 2048, 4.0);
    kbdWindow(info->kbdShort, 256, 6.0);
    info->longWindow[0] = info->sineLong;
    info->longWindow[1] = info->kbdLong;
    info->shortWindow[0] = info->sineShort;
    info->shortWindow[1] = info->kbdShort;
}

void CFilterBank::End(FilterBankInfo* info)
{
    (void)info;
}

void CFilterBank::IFilterBank(const FilterBankInfo* info, int windowSequence, int windowShape, int prevWindowShape,
                              float* spec, float* overlap, float* out)
{
    const float* wlPrev = info->longWindow[prevWindowShape & 1];
    const float* wlCur = info->longWindow[windowShape & 1];
    const float* wsPrev = info->shortWindow[prevWindowShape & 1];
    const float* wsCur = info->shortWindow[windowShape & 1];
    float y[2048];
    if (windowSequence == EIGHT_SHORT_SEQUENCE) {
        float buf[2048];
        std::memcpy(buf, overlap, 1024 * sizeof(float));
        std::memset(buf + 1024, 0, 1024 * sizeof(float));
        for (int w = 0; w < 8; ++w) {
            IMDCT(&info->shortPlan, spec + w * 128, y);
            const float* rising = w == 0 ? wsPrev : wsCur;
            float* b = buf + 448 + 128 * w;
            for (int n = 0; n < 128; ++n) {
                b[n] += y[n] * rising[n];
                b[128 + n] += y[128 + n] * wsCur[127 - n];
            }
        }
        std::memcpy(out, buf, 1024 * sizeof(float));
        std::memcpy(overlap, buf + 1024, 576 * sizeof(float));
        std::memset(overlap + 576, 0, 448 * sizeof(float));
        return;
    }
    // Long blocks window straight from the DCT-IV d (1024 values): the IMDCT output is
    // x[n] = d[512 + n] and x[1023 - n] = -d[512 + n] for n < 512 (first half), and
    // x[1024 + n] = -d[511 - n], x[1536 + n] = -d[n] for n < 512 (second half).
    float* d = y;
    dct4(&info->longPlan, spec, d);
    float x[1024];  // first half of the IMDCT output
    for (int n = 0; n < 512; ++n) {
        x[n] = d[512 + n];
        x[1023 - n] = -d[512 + n];
    }
    if (windowSequence == LONG_STOP_SEQUENCE) {
        std::memcpy(out, overlap, 448 * sizeof(float));
        for (int n = 448; n < 576; ++n) {
            out[n] = x[n] * wsPrev[n - 448] + overlap[n];
        }
        for (int n = 576; n < 1024; ++n) {
            out[n] = x[n] + overlap[n];
        }
    } else {
        for (int n = 0; n < 1024; ++n) {
            out[n] = x[n] * wlPrev[n] + overlap[n];
        }
    }
    if (windowSequence == LONG_START_SEQUENCE) {
        for (int n = 0; n < 448; ++n) {
            overlap[n] = -d[511 - n];
        }
        for (int n = 448; n < 512; ++n) {
            overlap[n] = -d[511 - n] * wsCur[575 - n];
        }
        for (int n = 512; n < 576; ++n) {
            overlap[n] = -d[n - 512] * wsCur[575 - n];
        }
        std::memset(overlap + 576, 0, 448 * sizeof(float));
    } else {
        for (int n = 0; n < 512; ++n) {
            overlap[n] = -d[511 - n] * wlCur[1023 - n];
        }
        for (int n = 512; n < 1024; ++n) {
            overlap[n] = -d[n - 512] * wlCur[1023 - n];
        }
    }
}

}  // namespace aac
