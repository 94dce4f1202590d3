// Our vDSP-style signal-processing layer on Debian: the real FFT on the packed split form and
// the few vector operations the DSP kernels use, backed by FFTW3 single precision.
#pragma once

#include <cstddef>

typedef unsigned long vDSP_Length;
typedef long vDSP_Stride;

// One complex value in interleaved form.
struct DSPComplex {
    float real;
    float imag;
};

// A complex vector held as two float arrays (real parts, imaginary parts); the caller owns both.
struct DSPSplitComplex {
    float* realp;
    float* imagp;
};

typedef int FFTDirection;
enum { kFFTDirection_Forward = +1, kFFTDirection_Inverse = -1 };

typedef int FFTRadix;
enum { kFFTRadix2 = 0 };

struct OpaqueFFTSetup;
typedef OpaqueFFTSetup* FFTSetup;

// Prepares real transforms of 2^log2n points (1 <= log2n <= 24, radix 2 only). Planning is
// deterministic (no measurement) and serialised internally, so any thread may call this.
// Returns null for an unsupported size or radix, or when memory runs out.
FFTSetup vDSP_create_fftsetup(vDSP_Length log2n, FFTRadix radix);
// Releases a setup; null is ignored. Any thread, but not while the setup is in use.
void vDSP_destroy_fftsetup(FFTSetup setup);

// In-place real FFT of N = 2^log2n points on the packed split form (stride must be 1, log2n must
// be the setup's own size; anything else leaves the data untouched).
// Forward: the N real samples enter as N/2 complex values (even samples in realp, odd in imagp);
// on return realp[0] = 2·X[0], imagp[0] = 2·X[N/2] and element k = 2·X[k] for 0 < k < N/2,
// with X[k] = sum_n x[n]·e^(-j2πkn/N).
// Inverse: takes that packing and returns the unnormalised sum over the Hermitian-extended
// spectrum, packed the same way as the forward input (so forward then inverse gives 2N·x).
// A setup keeps work storage: it serves one thread at a time.
void vDSP_fft_zrip(
    FFTSetup setup, const DSPSplitComplex* c, vDSP_Stride stride, vDSP_Length log2n, FFTDirection direction);

// Our own additions for transforms that start or end in real samples: the same plans and scale
// as vDSP_fft_zrip, without its packing passes. Bins 0..N/2 of a split spectrum (N/2 + 1 values
// per array). Forward: 2·X[k], imaginary parts of DC and Nyquist 0. Inverse: the plain sum over the
// Hermitian-extended spectrum into N samples, imaginary parts of DC and Nyquist ignored. One
// thread per setup at a time.
void vexo_fft_forward_real(FFTSetup setup, const float* input, float* real, float* imag);
void vexo_fft_inverse_real(FFTSetup setup, const float* real, const float* imag, float* output);

// Interleaved complex to split: z[k·iz] = c[k] for k < n. ic counts floats and must be even
// (2 reads consecutive complex values).
void vDSP_ctoz(const DSPComplex* c, vDSP_Stride ic, const DSPSplitComplex* z, vDSP_Stride iz, vDSP_Length n);
// Split to interleaved complex, the reverse of vDSP_ctoz.
void vDSP_ztoc(const DSPSplitComplex* z, vDSP_Stride iz, DSPComplex* c, vDSP_Stride ic, vDSP_Length n);

// c[k] = a[k]·b[k] (complex) for k < n; conjugate -1 uses conj(a[k]) instead, +1 the plain product.
void vDSP_zvmul(const DSPSplitComplex* a, vDSP_Stride ia, const DSPSplitComplex* b, vDSP_Stride ib,
    const DSPSplitComplex* c, vDSP_Stride ic, vDSP_Length n, int conjugate);

// c[k] = a[k] + b[k] and c[k] = a[k]·b[k] for k < n; in place (c equal to a or b) is allowed.
void vDSP_vadd(
    const float* a, vDSP_Stride ia, const float* b, vDSP_Stride ib, float* c, vDSP_Stride ic, vDSP_Length n);
void vDSP_vmul(
    const float* a, vDSP_Stride ia, const float* b, vDSP_Stride ib, float* c, vDSP_Stride ic, vDSP_Length n);
