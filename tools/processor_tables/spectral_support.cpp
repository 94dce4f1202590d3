// FFTW and libmysofa for the table generators.
#include "spectral_support.h"

#include <fftw3.h>

#include <cstdio>

// FFTW's transform is unnormalised, so an inverse after a forward scales by the length; callers
// divide by it.
void fft(std::vector<std::complex<double>>& a, int sign)
{
    // std::complex<double> has the same layout as fftw_complex, so the vector is transformed in
    // place.
    auto* data = reinterpret_cast<fftw_complex*>(a.data());
    // FFTW_ESTIMATE plans without touching the data.
    fftw_plan plan
        = fftw_plan_dft_1d(int(a.size()), data, data, sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
}

MYSOFA_EASY* openSofa(const char* tool, const char* path, int rate, int* length)
{
    int err = 0;
    MYSOFA_EASY* easy = mysofa_open(path, float(rate), length, &err);
    // A handle that comes with an error counts as failure too, and is closed here.
    if (!easy || err != MYSOFA_OK) {
        std::fprintf(stderr, "%s: cannot read %s (libmysofa error %d)\n", tool, path, err);
        if (easy)
            mysofa_close(easy);
        return nullptr;
    }
    return easy;
}
