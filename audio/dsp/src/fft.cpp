// Real FFT wrapper over the vDSP-style packed split transform.
#include <dsp/fft.h>

#include "dsp_alloc.h"

#include <cassert>
#include <cstdlib>

using namespace dsp_internal;

namespace {

void forwardTransform(FFTData* fft, const float* input, float* real, float* imag)
{
    const int half = fft->size / 2;
    DSPSplitComplex split { real, imag };
    // Even samples to the real array, odd samples to the imaginary array.
    vDSP_ctoz(reinterpret_cast<const DSPComplex*>(input), 2, &split, 1, vDSP_Length(half));
    vDSP_fft_zrip(*fft->setup, &split, 1, vDSP_Length(fft->log2Size), kFFTDirection_Forward);
    // The platform packs Nyquist into imaginary element 0; unpack it to its own bin.
    real[half] = imag[0];
    imag[0] = 0.0f;
    imag[half] = 0.0f;
}

void inverseTransform(FFTData* fft, float* real, float* imag, float* output)
{
    const int half = fft->size / 2;
    imag[0] = real[half];
    DSPSplitComplex split { real, imag };
    vDSP_fft_zrip(*fft->setup, &split, 1, vDSP_Length(fft->log2Size), kFFTDirection_Inverse);
    vDSP_ztoc(&split, 1, reinterpret_cast<DSPComplex*>(output), 2, vDSP_Length(half));
}

} // namespace

void fftCreate(FFTData** out, int n)
{
    assert(out);
    *out = nullptr;
    if (!isPowerOfTwo(n))
        return;
    auto* fft = allocZeroed<FFTData>(1);
    if (!fft)
        return;
    fft->size = n;
    for (int v = n; v >>= 1;)
        ++fft->log2Size;
    fft->forward = forwardTransform;
    fft->inverse = inverseTransform;
    fft->setup = allocZeroed<FFTSetup>(1);
    if (fft->setup)
        *fft->setup = vDSP_create_fftsetup(vDSP_Length(fft->log2Size), kFFTRadix2);
    if (!fft->setup || !*fft->setup) {
        fftFree(fft);
        return;
    }
    *out = fft;
}

void fftExecute(FFTData* fft, const float* input, float* real, float* imag)
{
    fft->forward(fft, input, real, imag);
}

void ifftExecute(FFTData* fft, float* real, float* imag, float* output)
{
    fft->inverse(fft, real, imag, output);
}

void fftFree(FFTData* fft)
{
    if (!fft)
        return;
    if (fft->setup)
        vDSP_destroy_fftsetup(*fft->setup);
    std::free(fft->setup);
    std::free(fft);
}
