// vDSP-style real FFT on FFTW3 single precision. The packed split form is turned into FFTW's
// contiguous real and interleaved half-spectrum layouts in a work area of the setup.
#include <vdsp/vdsp.h>

#include <fftw3.h>

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

extern const char kVdspFftWisdom[]; // generated at build time

struct OpaqueFFTSetup {
    vDSP_Length log2n = 0;
    size_t half = 0; // N/2 complex values in the packed form
    float* time = nullptr; // N real samples
    fftwf_complex* spectrum = nullptr; // N/2 + 1 bins
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

namespace {

// FFTW's planner is not thread safe; execution of a finished plan is.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Plans measured when the program was built: every run of a build uses the same plans, and so
// rounds the same. A size the build did not measure (or a processor the measured plans do not
// suit) is planned by estimate, which is deterministic too. Called under the planner lock.
template <typename Plan> fftwf_plan planFromWisdom(Plan plan)
{
    static bool imported = false;
    if (!imported) {
        fftwf_import_wisdom_from_string(kVdspFftWisdom);
        imported = true;
    }
    if (fftwf_plan measured = plan(FFTW_MEASURE | FFTW_WISDOM_ONLY))
        return measured;
    return plan(FFTW_ESTIMATE);
}

void releaseSetup(OpaqueFFTSetup* setup)
{
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        if (setup->forward)
            fftwf_destroy_plan(setup->forward);
        if (setup->inverse)
            fftwf_destroy_plan(setup->inverse);
    }
    std::free(setup->time);
    std::free(setup->spectrum);
    delete setup;
}

// Cache-line aligned work arrays: a caller's array of the same alignment can take their place in
// a plan (FFTW requires the alignment it planned with).
constexpr uintptr_t kAlignment = 64;

template <typename T> T* allocAligned(size_t count)
{
    void* p = nullptr;
    return posix_memalign(&p, kAlignment, count * sizeof(T)) == 0 ? static_cast<T*>(p) : nullptr;
}

bool aligned(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % kAlignment == 0;
}

void forwardPacked(OpaqueFFTSetup* s, float* __restrict re, float* __restrict im)
{
    const size_t half = s->half;
    float* __restrict time = s->time;
    for (size_t k = 0; k < half; ++k) {
        time[2 * k] = re[k];
        time[2 * k + 1] = im[k];
    }
    fftwf_execute(s->forward);
    const float* __restrict bins = reinterpret_cast<const float*>(s->spectrum);
    for (size_t k = 0; k < half; ++k) {
        re[k] = 2.0f * bins[2 * k];
        im[k] = 2.0f * bins[2 * k + 1];
    }
    // DC and Nyquist are real; the Nyquist value travels in the imaginary slot of element 0.
    im[0] = 2.0f * bins[2 * half];
}

void inversePacked(OpaqueFFTSetup* s, float* __restrict re, float* __restrict im)
{
    const size_t half = s->half;
    float* __restrict bins = reinterpret_cast<float*>(s->spectrum);
    const float nyquist = im[0];
    for (size_t k = 0; k < half; ++k) {
        bins[2 * k] = re[k];
        bins[2 * k + 1] = im[k];
    }
    bins[1] = 0.0f;
    bins[2 * half] = nyquist;
    bins[2 * half + 1] = 0.0f;
    fftwf_execute(s->inverse);
    const float* __restrict time = s->time;
    for (size_t k = 0; k < half; ++k) {
        re[k] = time[2 * k];
        im[k] = time[2 * k + 1];
    }
}

// FFTW's interleaved half spectrum to split form with the forward factor 2, and split form back
// to interleaved, on the widest vectors the processor has (chosen when the library loads).
__attribute__((always_inline)) inline void splitScaled(
    const float* __restrict bins, float* __restrict re, float* __restrict im, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        re[k] = 2.0f * bins[2 * k];
        im[k] = 2.0f * bins[2 * k + 1];
    }
}

__attribute__((always_inline)) inline void interleaveBins(
    const float* __restrict re, const float* __restrict im, float* __restrict bins, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        bins[2 * k] = re[k];
        bins[2 * k + 1] = im[k];
    }
}

struct SpectrumLoops {
    void (*split)(const float*, float*, float*, size_t);
    void (*interleave)(const float*, const float*, float*, size_t);
};

void splitPlain(const float* bins, float* re, float* im, size_t count)
{
    splitScaled(bins, re, im, count);
}

void interleavePlain(const float* re, const float* im, float* bins, size_t count)
{
    interleaveBins(re, im, bins, count);
}

#if defined(__x86_64__)
__attribute__((target("avx512f"))) void splitAvx512(const float* bins, float* re, float* im, size_t count)
{
    splitScaled(bins, re, im, count);
}

__attribute__((target("avx512f"))) void interleaveAvx512(
    const float* re, const float* im, float* bins, size_t count)
{
    interleaveBins(re, im, bins, count);
}
#endif

// The plain loops until the library's initialisation picks wider ones, so even a transform made
// during another library's initialisation runs.
SpectrumLoops activeSpectrumLoops = { splitPlain, interleavePlain };

bool chooseSpectrumLoops()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        activeSpectrumLoops = { splitAvx512, interleaveAvx512 };
#endif
    return true;
}

const bool spectrumLoopsChosen = chooseSpectrumLoops();

} // namespace

FFTSetup vDSP_create_fftsetup(vDSP_Length log2n, FFTRadix radix)
{
    if (radix != kFFTRadix2 || log2n < 1 || log2n > 24)
        return nullptr;
    auto* setup = new (std::nothrow) OpaqueFFTSetup;
    if (!setup)
        return nullptr;
    const int n = 1 << log2n;
    setup->log2n = log2n;
    setup->half = static_cast<size_t>(n) / 2;
    setup->time = allocAligned<float>(static_cast<size_t>(n));
    setup->spectrum = allocAligned<fftwf_complex>(setup->half + 1);
    if (!setup->time || !setup->spectrum) {
        releaseSetup(setup);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        setup->forward = planFromWisdom(
            [&](unsigned flags) { return fftwf_plan_dft_r2c_1d(n, setup->time, setup->spectrum, flags); });
        setup->inverse = planFromWisdom(
            [&](unsigned flags) { return fftwf_plan_dft_c2r_1d(n, setup->spectrum, setup->time, flags); });
    }
    if (!setup->forward || !setup->inverse) {
        releaseSetup(setup);
        return nullptr;
    }
    return setup;
}

void vDSP_destroy_fftsetup(FFTSetup setup)
{
    if (setup)
        releaseSetup(setup);
}

void vDSP_fft_zrip(
    FFTSetup setup, const DSPSplitComplex* c, vDSP_Stride stride, vDSP_Length log2n, FFTDirection direction)
{
    assert(setup && c && stride == 1 && log2n == setup->log2n);
    if (!setup || !c || stride != 1 || log2n != setup->log2n)
        return;
    if (direction == kFFTDirection_Forward)
        forwardPacked(setup, c->realp, c->imagp);
    else if (direction == kFFTDirection_Inverse)
        inversePacked(setup, c->realp, c->imagp);
}

void vexo_fft_forward_real(FFTSetup setup, const float* input, float* __restrict re, float* __restrict im)
{
    const size_t half = setup->half;
    // The real-to-complex plan leaves its input untouched, so an aligned input is read in place.
    if (aligned(input)) {
        fftwf_execute_dft_r2c(setup->forward, const_cast<float*>(input), setup->spectrum);
    } else {
        std::memcpy(setup->time, input, 2 * half * sizeof(float));
        fftwf_execute(setup->forward);
    }
    activeSpectrumLoops.split(reinterpret_cast<const float*>(setup->spectrum), re, im, half + 1);
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void vexo_fft_inverse_real(
    FFTSetup setup, const float* __restrict re, const float* __restrict im, float* output)
{
    const size_t half = setup->half;
    float* bins = reinterpret_cast<float*>(setup->spectrum);
    activeSpectrumLoops.interleave(re, im, bins, half + 1);
    bins[1] = 0.0f;
    bins[2 * half + 1] = 0.0f;
    if (aligned(output)) {
        fftwf_execute_dft_c2r(setup->inverse, setup->spectrum, output);
        return;
    }
    fftwf_execute(setup->inverse);
    std::memcpy(output, setup->time, 2 * half * sizeof(float));
}
