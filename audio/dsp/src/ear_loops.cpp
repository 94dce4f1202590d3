// The ear renderer's inner loops. Each works a block of values at a time so the sums stay in
// registers while every term or source passes once.
#include "ear_loops.h"

#include <cstring>

namespace dsp_internal {

namespace {

// Floats per vector are 4, 8 or 16 for these widths. A block covers Unroll·kLanes bins, so Float8
// with Unroll 2 covers 16 bins.
typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef float Float16 __attribute__((vector_size(64)));

// Bins [base, base + Unroll·lanes of V) of every term into the ears.
template <typename V, int Unroll>
__attribute__((always_inline)) inline void accumulateBlock(
    const EarTerm* terms, int count, DSPSplitComplex& left, DSPSplitComplex& right, int base)
{
    constexpr int kLanes = int(sizeof(V) / sizeof(float));
    // The sums start at zero and are stored only once all terms are in. The ears' arrays are
    // therefore overwritten, not added to, and with no terms the block becomes zero.
    V lr[Unroll] = {}, li[Unroll] = {}, rr[Unroll] = {}, ri[Unroll] = {};
    for (int t = 0; t < count; ++t) {
        const EarTerm& e = terms[t];
        for (int u = 0; u < Unroll; ++u) {
            const int k = base + u * kLanes;
            V xr, xi, ar, ai, br, bi;
            // memcpy loads put no alignment demand on the term arrays or on base.
            std::memcpy(&xr, e.re + k, sizeof(V));
            std::memcpy(&xi, e.im + k, sizeof(V));
            std::memcpy(&ar, e.leftRe + k, sizeof(V));
            std::memcpy(&ai, e.leftIm + k, sizeof(V));
            std::memcpy(&br, e.rightRe + k, sizeof(V));
            std::memcpy(&bi, e.rightIm + k, sizeof(V));
            // One multiply-add each, so fused instructions need no extra add.
            lr[u] += xr * ar;
            // This is the complex product x·left: the real part is xr·ar − xi·ai and the imaginary
            // part is xr·ai + xi·ar. The right ear takes the same form with br and bi.
            lr[u] -= xi * ai;
            li[u] += xr * ai;
            li[u] += xi * ar;
            rr[u] += xr * br;
            rr[u] -= xi * bi;
            ri[u] += xr * bi;
            ri[u] += xi * br;
        }
    }
    for (int u = 0; u < Unroll; ++u) {
        const int k = base + u * kLanes;
        // Each ear's block is written once here, after every term has passed.
        std::memcpy(left.realp + k, &lr[u], sizeof(V));
        std::memcpy(left.imagp + k, &li[u], sizeof(V));
        std::memcpy(right.realp + k, &rr[u], sizeof(V));
        std::memcpy(right.imagp + k, &ri[u], sizeof(V));
    }
}

// The scalar form of a single bin, used for the bins left over after the vector blocks.
void accumulateOne(const EarTerm* terms, int count, DSPSplitComplex& left, DSPSplitComplex& right, int k)
{
    float lr = 0, li = 0, rr = 0, ri = 0;
    for (int t = 0; t < count; ++t) {
        const EarTerm& e = terms[t];
        lr += e.re[k] * e.leftRe[k] - e.im[k] * e.leftIm[k];
        li += e.re[k] * e.leftIm[k] + e.im[k] * e.leftRe[k];
        rr += e.re[k] * e.rightRe[k] - e.im[k] * e.rightIm[k];
        ri += e.re[k] * e.rightIm[k] + e.im[k] * e.rightRe[k];
    }
    left.realp[k] = lr;
    left.imagp[k] = li;
    right.realp[k] = rr;
    right.imagp[k] = ri;
}

template <typename V, int Unroll>
__attribute__((always_inline)) inline void accumulateAll(
    const EarTerm* terms, int count, DSPSplitComplex& left, DSPSplitComplex& right, int bins)
{
    // Bins are taken in full unrolled blocks, then single vectors, then one at a time. With
    // Float4, Unroll 2 and 21 bins: bins 0–15 go as two 8-bin blocks, 16–19 as one 4-bin block,
    // and bin 20 through accumulateOne.
    constexpr int kBlock = Unroll * int(sizeof(V) / sizeof(float));
    int base = 0;
    for (; base + kBlock <= bins; base += kBlock)
        accumulateBlock<V, Unroll>(terms, count, left, right, base);
    for (; base + kBlock / Unroll <= bins; base += kBlock / Unroll)
        accumulateBlock<V, 1>(terms, count, left, right, base);
    for (; base < bins; ++base)
        accumulateOne(terms, count, left, right, base);
}

// Channels [c0, c0 + Group) over values [base, base + 2 lanes of V).
template <typename V, int Group>
__attribute__((always_inline)) inline void mixBlock(const float* const* sources, const float* const* weights,
    int count, float* const* outputs, int c0, int base)
{
    constexpr int kLanes = int(sizeof(V) / sizeof(float));
    // Each channel keeps two vectors, so each 2·kLanes-sample load from a source feeds all Group
    // channels before the next source is read.
    V sum[Group][2] = {};
    for (int j = 0; j < count; ++j) {
        V a, b;
        std::memcpy(&a, sources[j] + base, sizeof(V));
        std::memcpy(&b, sources[j] + base + kLanes, sizeof(V));
        // This is row j's weights for the group's channels. Each weight is broadcast over every
        // lane.
        const float* w = weights[j] + c0;
        for (int g = 0; g < Group; ++g) {
            sum[g][0] += a * w[g];
            sum[g][1] += b * w[g];
        }
    }
    for (int g = 0; g < Group; ++g) {
        std::memcpy(outputs[c0 + g] + base, &sum[g][0], sizeof(V));
        std::memcpy(outputs[c0 + g] + base + kLanes, &sum[g][1], sizeof(V));
    }
}

void mixOne(
    const float* const* sources, const float* const* weights, int count, float* const* outputs, int c, int k)
{
    float sum = 0.0f;
    for (int j = 0; j < count; ++j)
        sum += sources[j][k] * weights[j][c];
    outputs[c][k] = sum;
}

template <typename V>
__attribute__((always_inline)) inline void mixAll(const float* const* sources, const float* const* weights,
    int count, float* const* outputs, int channels, int n)
{
    // Samples go in steps of two vectors, and channels in groups of four, then one by one.
    // Leftover samples go singly for every channel. With Float4, n 10 and 6 channels: samples 0–7
    // take one group of four plus two single channels, and samples 8 and 9 go through mixOne.
    constexpr int kGroup = 4, kBlock = 2 * int(sizeof(V) / sizeof(float));
    int base = 0;
    for (; base + kBlock <= n; base += kBlock) {
        int c = 0;
        for (; c + kGroup <= channels; c += kGroup)
            mixBlock<V, kGroup>(sources, weights, count, outputs, c, base);
        for (; c < channels; ++c)
            mixBlock<V, 1>(sources, weights, count, outputs, c, base);
    }
    for (; base < n; ++base)
        for (int c = 0; c < channels; ++c)
            mixOne(sources, weights, count, outputs, c, base);
}

// This set carries no target attribute, so it needs only the compiler's baseline instruction set.
void accumulatePlain(const EarTerm* terms, int count, DSPSplitComplex& left, DSPSplitComplex& right, int bins)
{
    accumulateAll<Float4, 2>(terms, count, left, right, bins);
}

void mixPlain(const float* const* sources, const float* const* weights, int count, float* const* outputs,
    int channels, int n)
{
    mixAll<Float4>(sources, weights, count, outputs, channels, n);
}

#if defined(__x86_64__)
// AVX2 and FMA are enabled only inside this function, so the rest of the library keeps the
// baseline set. It is reached only through the table that chooseLoops fills after checking the
// processor.
__attribute__((target("avx2,fma"))) void accumulateAvx2(
    const EarTerm* terms, int count, DSPSplitComplex& left, DSPSplitComplex& right, int bins)
{
    accumulateAll<Float8, 2>(terms, count, left, right, bins);
}

__attribute__((target("avx2,fma"))) void mixAvx2(const float* const* sources, const float* const* weights,
    int count, float* const* outputs, int channels, int n)
{
    mixAll<Float8>(sources, weights, count, outputs, channels, n);
}

// This sixteen-lane set is added by chooseLoops only when the processor reports AVX-512F.
__attribute__((target("avx512f"))) void accumulateAvx512(
    const EarTerm* terms, int count, DSPSplitComplex& left, DSPSplitComplex& right, int bins)
{
    accumulateAll<Float16, 2>(terms, count, left, right, bins);
}

__attribute__((target("avx512f"))) void mixAvx512(const float* const* sources, const float* const* weights,
    int count, float* const* outputs, int channels, int n)
{
    mixAll<Float16>(sources, weights, count, outputs, channels, n);
}
#endif

// Plain first, then each wider set this processor runs.
EarLoops variants[3] = { { "plain", accumulatePlain, mixPlain } };
int variantCount = 1;
// The plain loops until the library's initialisation picks the widest, so a renderer made during
// another library's initialisation runs too.
EarLoops activeLoops = { "plain", accumulatePlain, mixPlain };

// Appends each wider set the processor supports after the plain one, in order of width, so the
// last entry is the widest. The three slots hold the plain set plus both x86-64 sets.
bool chooseLoops()
{
#if defined(__x86_64__)
    // Readies the processor data that __builtin_cpu_supports reads. This is needed because the
    // function runs during static initialisation.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        variants[variantCount++] = { "avx2", accumulateAvx2, mixAvx2 };
    if (__builtin_cpu_supports("avx512f"))
        variants[variantCount++] = { "avx512", accumulateAvx512, mixAvx512 };
#endif
    activeLoops = variants[variantCount - 1];
    return true;
}

// Initialising this constant runs chooseLoops once, when this file's statics are initialised.
const bool loopsChosen = chooseLoops();

} // namespace

void accumulateEarTerms(
    const EarTerm* terms, int count, DSPSplitComplex& left, DSPSplitComplex& right, int bins)
{
    // The chosen set is read on each call, so a caller that runs before chooseLoops gets the plain
    // loops.
    activeLoops.accumulate(terms, count, left, right, bins);
}

void mixChannels(const float* const* sources, const float* const* weights, int count, float* const* outputs,
    int channels, int n)
{
    activeLoops.mix(sources, weights, count, outputs, channels, n);
}

// out points at the table itself, and the count covers only the filled entries.
int earLoopVariants(const EarLoops** out)
{
    *out = variants;
    return variantCount;
}

} // namespace dsp_internal
