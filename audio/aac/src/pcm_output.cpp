// 16-bit PCM output. The only file of the decoder with SSE2 intrinsics (the x86-64
// baseline): clamp, convert (round to nearest even) and pack with saturation, four or
// eight samples at a time. Other targets take the scalar path.
#include "pcm_output.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace aac {

namespace {

// Round to nearest (ties to even) and saturate, without a float-to-int conversion that
// could overflow: x + 1.5 x 2^23 holds round(x) in its low mantissa bits for |x| < 2^22,
// and outside that range (infinities and NaN included) the bit pattern still orders so
// that the clamp saturates.
inline int16_t toPcm16(float x)
{
    const float shifted = x + 12582912.0f;
    uint32_t bits;
    std::memcpy(&bits, &shifted, sizeof(bits));
    int32_t i = static_cast<int32_t>(bits - 0x4B400000u);
    i = i < -32768 ? -32768 : i;
    i = i > 32767 ? 32767 : i;
    return static_cast<int16_t>(i);
}

#if defined(__SSE2__)

// Four samples to int32 in the 16-bit range. minps returns its second operand for NaN, so
// NaN clamps to 32767 like the scalar path; cvtps2dq rounds to nearest even.
inline __m128i toInt4(const float* p)
{
    __m128 v = _mm_loadu_ps(p);
    v = _mm_min_ps(v, _mm_set1_ps(32767.0f));
    v = _mm_max_ps(v, _mm_set1_ps(-32768.0f));
    return _mm_cvtps_epi32(v);
}

// One channel into a contiguous run of 16-bit values; returns the samples done (a multiple of 8).
int convertRun(const float* in, int16_t* out, int samples)
{
    int n = 0;
    for (; n + 8 <= samples; n += 8) {
        const __m128i packed = _mm_packs_epi32(toInt4(in + n), toInt4(in + n + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), packed);
    }
    return n;
}

// Two channels interleaved; returns the samples done (a multiple of 4).
int convertPair(const float* l, const float* r, int16_t* out, int samples)
{
    int n = 0;
    for (; n + 4 <= samples; n += 4) {
        const __m128i a = toInt4(l + n);
        const __m128i b = toInt4(r + n);
        const __m128i packed = _mm_packs_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * n), packed);
    }
    return n;
}

// Two channels as 32-bit words of (left, right) 16-bit samples, four samples.
inline __m128i pairWords(const float* l, const float* r)
{
    const __m128i a = toInt4(l);
    const __m128i b = toInt4(r);
    return _mm_packs_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
}

// Six channels (5.1): three channel pairs' words woven A0 B0 C0 A1 | B1 C1 A2 B2 | C2 A3 B3 C3.
// Returns the samples done (a multiple of 4).
int convertSix(const float* const* time, int16_t* out, int samples)
{
    int n = 0;
    for (; n + 4 <= samples; n += 4) {
        const __m128 a = _mm_castsi128_ps(pairWords(time[0] + n, time[1] + n));
        const __m128 b = _mm_castsi128_ps(pairWords(time[2] + n, time[3] + n));
        const __m128 c = _mm_castsi128_ps(pairWords(time[4] + n, time[5] + n));
        const __m128 ab = _mm_unpacklo_ps(a, b);       // A0 B0 A1 B1
        const __m128 ca = _mm_unpacklo_ps(c, a);       // C0 A0 C1 A1
        const __m128 bc = _mm_unpacklo_ps(b, c);       // B0 C0 B1 C1
        const __m128 abHigh = _mm_unpackhi_ps(a, b);   // A2 B2 A3 B3
        const __m128 caHigh = _mm_unpackhi_ps(c, a);   // C2 A2 C3 A3
        const __m128 bcHigh = _mm_unpackhi_ps(b, c);   // B2 C2 B3 C3
        float* o = reinterpret_cast<float*>(out + 6 * n);
        _mm_storeu_ps(o, _mm_shuffle_ps(ab, ca, _MM_SHUFFLE(3, 0, 1, 0)));
        _mm_storeu_ps(o + 4, _mm_shuffle_ps(bc, abHigh, _MM_SHUFFLE(1, 0, 3, 2)));
        _mm_storeu_ps(o + 8, _mm_shuffle_ps(caHigh, bcHigh, _MM_SHUFFLE(3, 2, 3, 0)));
    }
    return n;
}

#else

int convertRun(const float*, int16_t*, int)
{
    return 0;
}

int convertSix(const float* const*, int16_t*, int)
{
    return 0;
}

int convertPair(const float*, const float*, int16_t*, int)
{
    return 0;
}

#endif

}  // namespace

int16_t* kel_output_to_PCM(const float* const* time, int16_t* out, int channels, int outputFormat, int samples)
{
    (void)outputFormat;
    if (channels == 2) {
        const float* l = time[0];
        const float* r = time[1];
        for (int n = convertPair(l, r, out, samples); n < samples; ++n) {
            out[2 * n] = toPcm16(l[n]);
            out[2 * n + 1] = toPcm16(r[n]);
        }
        return out;
    }
    int done = 0;
    if (channels == 6) {
        done = convertSix(time, out, samples);
        if (done == samples) {
            return out;
        }
    }
    // Convert a run of each channel pair (or the last odd channel), then interleave the
    // pairs as 32-bit words.
    int16_t row[2 * 1024];
    for (int c = 0; c < channels; c += 2) {
        const bool pair = c + 1 < channels;
        const float* t = time[c];
        int16_t* o = out + c;
        for (int start = done; start < samples; start += 1024) {
            const int count = samples - start < 1024 ? samples - start : 1024;
            if (pair) {
                const float* u = time[c + 1];
                for (int n = convertPair(t + start, u + start, row, count); n < count; ++n) {
                    row[2 * n] = toPcm16(t[start + n]);
                    row[2 * n + 1] = toPcm16(u[start + n]);
                }
                for (int n = 0; n < count; ++n) {
                    std::memcpy(o + (start + n) * channels, row + 2 * n, 2 * sizeof(int16_t));
                }
                continue;
            }
            for (int n = convertRun(t + start, row, count); n < count; ++n) {
                row[n] = toPcm16(t[start + n]);
            }
            if (channels == 1) {
                std::memcpy(o + start, row, sizeof(int16_t) * static_cast<size_t>(count));
                continue;
            }
            for (int n = 0; n < count; ++n) {
                o[(start + n) * channels] = row[n];
            }
        }
    }
    return out;
}

}  // namespace aac
