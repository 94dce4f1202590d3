// Real FFT wrapper over the vDSP-style packed split transform.
#include <dsp/fft.h>

#include <dsp/kernel_alloc.h>

#include <cassert>
#include <cstdlib>

using namespace dsp_internal;

namespace {

// The platform layer goes straight between real samples and the split half spectrum, on the same
// transform and with the same scale as its packed form (2·X forward, plain sum back).
void forwardTransform(FFTData* fft, const float* input, float* real, float* imag)
{
    vexo_fft_forward_real(*fft->setup, input, real, imag);
}

void inverseTransform(FFTData* fft, float* real, float* imag, float* output)
{
    vexo_fft_inverse_real(*fft->setup, real, imag, output);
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
