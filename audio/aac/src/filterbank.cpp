// IMDCT, windows, block switching and overlap-add, and PCM output.
#include "filterbank.h"

#include <cmath>
#include <cstring>

#include "float4.h"
#include "ics.h"

namespace aac {

namespace {

int log2Of(int n)
{
    int bits = 0;
    while ((1 << bits) < n) {
        ++bits;
    }
    return bits;
}

// A decimation-in-time FFT over bit-reversed input: the first pass's 4-point DFT of inputs
// r + {0, 1, 2, 3} n/4 lands at 4 m, where m is r bit-reversed over log2(n) - 2 bits.
void make_fft_order(FftPlan* p, int n)
{
    const int bits = log2Of(n) - 2;
    for (int r = 0; r < n / 4; ++r) {
        int m = 0;
        for (int b = 0; b < bits; ++b) {
            m |= ((r >> b) & 1) << (bits - 1 - b);
        }
        p->firstPos[r] = static_cast<uint16_t>(4 * m);
    }
}

void initFft(FftPlan* p, int n)
{
    p->n = n;
    make_fft_order(p, n);
    float* tw = p->tw;
    int len = 16;
    for (; len <= n; len *= 4) {
        const int q = len / 4;
        for (int k = 0; k < q; ++k) {
            for (int m = 1; m <= 3; ++m) {
                const double a = 2.0 * M_PI * m * k / len;
                tw[(2 * m - 2) * q + k] = static_cast<float>(std::cos(a));
                tw[(2 * m - 1) * q + k] = static_cast<float>(-std::sin(a));
            }
        }
        tw += 6 * q;
    }
    if (len / 2 == n) {
        for (int k = 0; k < n / 2; ++k) {
            const double a = 2.0 * M_PI * k / n;
            tw[k] = static_cast<float>(std::cos(a));
            tw[n / 2 + k] = static_cast<float>(-std::sin(a));
        }
    }
}

// (ar + j ai)(br + j bi)
inline void cmul(Float4 ar, Float4 ai, Float4 br, Float4 bi, Float4& r, Float4& i)
{
    r = ar * br - ai * bi;
    i = ar * bi + ai * br;
}

// Radix-4 stage of length len over blocks whose quarters hold the DFTs of the input's
// residues 0, 2, 1, 3 (mod 4), four lines per step.
void radix4Stage(float* re, float* im, int n, int len, const float* tw)
{
    const int q = len / 4;
    const float* w1r = tw;
    const float* w1i = tw + q;
    const float* w2r = tw + 2 * q;
    const float* w2i = tw + 3 * q;
    const float* w3r = tw + 4 * q;
    const float* w3i = tw + 5 * q;
    for (int i = 0; i < n; i += len) {
        float* r0 = re + i;
        float* i0 = im + i;
        for (int k = 0; k < q; k += 4) {
            Float4 br, bi, cr, ci, dr, di;
            cmul(load4(r0 + q + k), load4(i0 + q + k), load4(w2r + k), load4(w2i + k), br, bi);
            cmul(load4(r0 + 2 * q + k), load4(i0 + 2 * q + k), load4(w1r + k), load4(w1i + k), cr, ci);
            cmul(load4(r0 + 3 * q + k), load4(i0 + 3 * q + k), load4(w3r + k), load4(w3i + k), dr, di);
            const Float4 ar = load4(r0 + k);
            const Float4 ai = load4(i0 + k);
            const Float4 e1r = ar + br, e1i = ai + bi;
            const Float4 e2r = ar - br, e2i = ai - bi;
            const Float4 s1r = cr + dr, s1i = ci + di;
            const Float4 s2r = cr - dr, s2i = ci - di;
            store4(r0 + k, e1r + s1r);
            store4(i0 + k, e1i + s1i);
            store4(r0 + 2 * q + k, e1r - s1r);
            store4(i0 + 2 * q + k, e1i - s1i);
            // e2 -+ j s2
            store4(r0 + q + k, e2r + s2i);
            store4(i0 + q + k, e2i - s2r);
            store4(r0 + 3 * q + k, e2r - s2i);
            store4(i0 + 3 * q + k, e2i + s2r);
        }
    }
}

// The in-place radix-2 stage that closes the FFT over the whole length n.
void FFT2(float* re, float* im, int n, const float* tw)
{
    const int half = n / 2;
    for (int k = 0; k < half; k += 4) {
        Float4 tr, ti;
        cmul(load4(re + half + k), load4(im + half + k), load4(tw + k), load4(tw + half + k), tr, ti);
        const Float4 ar = load4(re + k);
        const Float4 ai = load4(im + k);
        store4(re + k, ar + tr);
        store4(im + k, ai + ti);
        store4(re + half + k, ar - tr);
        store4(im + half + k, ai - ti);
    }
}

// The N/4-point complex FFT behind the IMDCT, after its first pass (fused into the
// pre-rotation): the radix-4 stages. Returns the twiddles of the closing radix-2 stage (FFT2)
// that the caller runs or fuses into its post-rotation, or null when the size is a power of 4.
const float* IComp(const FftPlan* p, float* re, float* im)
{
    const float* tw = p->tw;
    int len = 16;
    for (; len <= p->n; len *= 4) {
        radix4Stage(re, im, p->n, len, tw);
        tw += 6 * (len / 4);
    }
    return len / 2 == p->n ? tw : nullptr;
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

// Pre-rotation of the folded input (X[2k] + j X[N/2-1-2k]) and the FFT's first pass: the
// 4-point DFTs of rotated inputs r + {0, 1, 2, 3} N/16, four r at a time, transposed into
// place.
void preRotateFirstPass(const ImdctPlan* plan, const float* in, float* re, float* im)
{
    const int n2 = plan->n / 2;
    const int q = plan->n / 16;
    const uint16_t* pos = plan->fft.firstPos;
    for (int r = 0; r < q; r += 4) {
        Float4 xr[4];
        Float4 xi[4];
        for (int s = 0; s < 4; ++s) {
            const int k = r + s * q;
            const Float4 a = evens4(load4(in + 2 * k), load4(in + 2 * k + 4));
            // in[N/2 - 1 - 2 (k + i)], i < 4
            const Float4 b = __builtin_shufflevector(load4(in + n2 - 8 - 2 * k), load4(in + n2 - 4 - 2 * k), 7, 5, 3, 1);
            const Float4 c = load4(plan->preCos + k);
            const Float4 sn = load4(plan->preSin + k);
            xr[s] = a * c + b * sn;
            xi[s] = b * c - a * sn;
        }
        const Float4 a0r = xr[0] + xr[2], a0i = xi[0] + xi[2];
        const Float4 a1r = xr[0] - xr[2], a1i = xi[0] - xi[2];
        const Float4 a2r = xr[1] + xr[3], a2i = xi[1] + xi[3];
        const Float4 a3r = xr[1] - xr[3], a3i = xi[1] - xi[3];
        Float4 y0r = a0r + a2r, y0i = a0i + a2i;
        Float4 y1r = a1r + a3i, y1i = a1i - a3r;  // a1 - j a3
        Float4 y2r = a0r - a2r, y2i = a0i - a2i;
        Float4 y3r = a1r - a3i, y3i = a1i + a3r;  // a1 + j a3
        transpose4(y0r, y1r, y2r, y3r);
        transpose4(y0i, y1i, y2i, y3i);
        store4(re + pos[r], y0r);
        store4(im + pos[r], y0i);
        store4(re + pos[r + 1], y1r);
        store4(im + pos[r + 1], y1i);
        store4(re + pos[r + 2], y2r);
        store4(im + pos[r + 2], y2i);
        store4(re + pos[r + 3], y3r);
        store4(im + pos[r + 3], y3i);
    }
}

// The DCT-IV behind the IMDCT, scaled by 2/N: y holds N/2 values.
void dct4(const ImdctPlan* plan, const float* in, float* y)
{
    const int n4 = plan->n / 4;
    float re[512];
    float im[512];
    preRotateFirstPass(plan, in, re, im);
    if (const float* tw = IComp(&plan->fft, re, im)) {
        FFT2(re, im, plan->fft.n, tw);
    }
    // Post-rotation: even lines from the real parts, odd lines (from the top) from the
    // imaginary parts; blocks p and n4 - 4 - p together fill y[2p, 2p + 8) and y[2(n4 - 4 - p), ...).
    for (int p = 0; p < n4 / 2; p += 4) {
        const int m = n4 - 4 - p;
        const Float4 cp = load4(plan->postCos + p), sp = load4(plan->postSin + p);
        const Float4 cm = load4(plan->postCos + m), sm = load4(plan->postSin + m);
        const Float4 rp = load4(re + p), ip = load4(im + p);
        const Float4 rm = load4(re + m), im4 = load4(im + m);
        const Float4 evenP = rp * cp + ip * sp;
        const Float4 oddP = reverse4(rp * sp - ip * cp);
        const Float4 evenM = rm * cm + im4 * sm;
        const Float4 oddM = reverse4(rm * sm - im4 * cm);
        store4(y + 2 * p, interleaveLow4(evenP, oddM));
        store4(y + 2 * p + 4, interleaveHigh4(evenP, oddM));
        store4(y + 2 * m, interleaveLow4(evenM, oddP));
        store4(y + 2 * m + 4, interleaveHigh4(evenM, oddP));
    }
}

// Radix-2 butterfly k of the closing stage of the long FFT (512 points): top and bottom outputs.
inline void closingButterfly(const float* re, const float* im, const float* tw, int k, Float4& tr, Float4& ti,
                             Float4& br, Float4& bi)
{
    Float4 wr, wi;
    cmul(load4(re + 256 + k), load4(im + 256 + k), load4(tw + k), load4(tw + 256 + k), wr, wi);
    const Float4 er = load4(re + k);
    const Float4 ei = load4(im + k);
    tr = er + wr;
    ti = ei + wi;
    br = er - wr;
    bi = ei - wi;
}

// Post-rotation of FFT outputs p and m = 508 - p (four each) into DCT-IV lines d[2p, 2p + 8)
// and d[2m, 2m + 8), unfolded into the IMDCT output, windowed and overlap-added. The lines
// land on output samples [504 - 2p, 512 - 2p) and [512 + 2p, 520 + 2p), of this block
// (x[n] = d[512 + n], x[1023 - n] = -d[512 + n]) and of the next block's overlap
// (x[1024 + n] = -d[511 - n], x[1536 + n] = -d[n]), n < 512.
inline void longSlot(const ImdctPlan* plan, int p, Float4 rp, Float4 ip, Float4 rm, Float4 im, const float* rise,
                     const float* fall, float* overlap, float* out)
{
    const int m = 508 - p;
    const Float4 cp = load4(plan->postCos + p), sp = load4(plan->postSin + p);
    const Float4 cm = load4(plan->postCos + m), sm = load4(plan->postSin + m);
    const Float4 evenP = rp * cp + ip * sp;
    const Float4 oddP = reverse4(rp * sp - ip * cp);
    const Float4 evenM = rm * cm + im * sm;
    const Float4 oddM = reverse4(rm * sm - im * cm);
    const Float4 low0 = interleaveLow4(evenP, oddM);  // d[2p, 2p + 8)
    const Float4 low1 = interleaveHigh4(evenP, oddM);
    const Float4 high0 = interleaveLow4(evenM, oddP);  // d[2m, 2m + 8)
    const Float4 high1 = interleaveHigh4(evenM, oddP);
    const int r1 = 504 - 2 * p;
    const int r2 = 512 + 2 * p;
    store4(out + r1, high0 * load4(rise + r1) + load4(overlap + r1));
    store4(out + r1 + 4, high1 * load4(rise + r1 + 4) + load4(overlap + r1 + 4));
    store4(out + r2, -reverse4(high1) * load4(rise + r2) + load4(overlap + r2));
    store4(out + r2 + 4, -reverse4(high0) * load4(rise + r2 + 4) + load4(overlap + r2 + 4));
    store4(overlap + r1, -reverse4(low1) * load4(fall + r1));
    store4(overlap + r1 + 4, -reverse4(low0) * load4(fall + r1 + 4));
    store4(overlap + r2, -low0 * load4(fall + r2));
    store4(overlap + r2 + 4, -low1 * load4(fall + r2 + 4));
}

// A long block (2048-point IMDCT) with the window halves rise (this block's first half)
// and fall (its second half), 1024 values each. The FFT's closing radix-2 stage, the
// post-rotation, windowing and overlap-add run as one pass: butterflies k and 252 - k give
// the outputs of slots k and 252 - k.
void longBlock(const ImdctPlan* plan, const float* in, const float* rise, const float* fall, float* overlap,
               float* out)
{
    float re[512];
    float im[512];
    preRotateFirstPass(plan, in, re, im);
    const float* tw = IComp(&plan->fft, re, im);
    for (int k = 0; k < 128; k += 4) {
        const int k2 = 252 - k;
        Float4 r0, i0, r1, i1, r2, i2, r3, i3;
        closingButterfly(re, im, tw, k, r0, i0, r1, i1);    // X[k], X[k + 256]
        closingButterfly(re, im, tw, k2, r2, i2, r3, i3);   // X[k2], X[k2 + 256]
        longSlot(plan, k, r0, i0, r3, i3, rise, fall, overlap, out);   // 508 - k = k2 + 256
        longSlot(plan, k2, r2, i2, r1, i1, rise, fall, overlap, out);  // 508 - k2 = k + 256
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
    for (int i = 0; i < n4; i += 4) {
        const Float4 v = load4(y + n4 + i);
        const Float4 u = load4(y + i);
        store4(out + i, v);
        store4(out + n2 - 4 - i, -reverse4(v));
        store4(out + 3 * n4 + i, -u);
        store4(out + 3 * n4 - 4 - i, -reverse4(u));
    }
}

void CFilterBank::Init(FILTERBANKINFO* info)
{
    initImdct(&info->longPlan, 2048);
    initImdct(&info->shortPlan, 256);
    for (int n = 0; n < 1024; ++n) {
        info->sineLong[n] = static_cast<float>(std::sin((n + 0.5) * M_PI / 2048.0));
    }
    for (int n = 0; n < 128; ++n) {
        info->sineShort[n] = static_cast<float>(std::sin((n + 0.5) * M_PI / 256.0));
    }
    kbdWindow(info->kbd_long, 2048, 4.0);
    kbdWindow(info->kbd_short, 256, 6.0);
    info->longWindow[0] = info->sineLong;
    info->longWindow[1] = info->kbd_long;
    info->shortWindow[0] = info->sineShort;
    info->shortWindow[1] = info->kbd_short;
    for (int shape = 0; shape < 2; ++shape) {
        for (int n = 0; n < 1024; ++n) {
            info->longFall[shape][n] = info->longWindow[shape][1023 - n];
            // Start and stop blocks: flat, a short window's half, zero.
            info->stopRise[shape][n] = n < 448 ? 0.0f : (n < 576 ? info->shortWindow[shape][n - 448] : 1.0f);
            info->startFall[shape][n] = n < 448 ? 1.0f : (n < 576 ? info->shortWindow[shape][575 - n] : 0.0f);
        }
        for (int n = 0; n < 128; ++n) {
            info->shortFall[shape][n] = info->shortWindow[shape][127 - n];
        }
    }
}

void CFilterBank::End(FILTERBANKINFO* info)
{
    (void)info;
}

void CFilterBank::IFilterBank(const FILTERBANKINFO* info, int windowSequence, int windowShape, int prevWindowShape,
                              float* spec, float* overlap, float* out)
{
    const int shape = windowShape & 1;
    const int prevShape = prevWindowShape & 1;
    if (windowSequence != EIGHT_SHORT_SEQUENCE) {
        const float* rise = windowSequence == LONG_STOP_SEQUENCE ? info->stopRise[prevShape] : info->longWindow[prevShape];
        const float* fall = windowSequence == LONG_START_SEQUENCE ? info->startFall[shape] : info->longFall[shape];
        longBlock(&info->longPlan, spec, rise, fall, overlap, out);
        return;
    }
    // Eight short windows overlap-add into samples [448, 1600) of the block and its successor.
    float buf[2048];
    float y[256];
    std::memcpy(buf, overlap, 1024 * sizeof(float));
    std::memset(buf + 1024, 0, 1024 * sizeof(float));
    const float* fall = info->shortFall[shape];
    for (int w = 0; w < 8; ++w) {
        IMDCT(&info->shortPlan, spec + w * 128, y);
        const float* rise = info->shortWindow[w == 0 ? prevShape : shape];
        float* b = buf + 448 + 128 * w;
        for (int n = 0; n < 128; n += 4) {
            store4(b + n, load4(b + n) + load4(y + n) * load4(rise + n));
            store4(b + 128 + n, load4(b + 128 + n) + load4(y + 128 + n) * load4(fall + n));
        }
    }
    std::memcpy(out, buf, 1024 * sizeof(float));
    std::memcpy(overlap, buf + 1024, 576 * sizeof(float));
    std::memset(overlap + 576, 0, 448 * sizeof(float));
}

}  // namespace aac
