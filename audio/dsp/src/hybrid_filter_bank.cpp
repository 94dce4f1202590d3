// The hybrid stage of the alias-free STFT: bins 1 to 4 each split into two sub-bins by a short
// filter over the last seven frames; every bin comes out three frames late.
#include <dsp/alias_free_stft.h>

#include <dsp/kernel_alloc.h>

#include <cassert>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

namespace {

constexpr int kSlots = 7;
constexpr int kDelay = 3;
constexpr int kSplitBins = 4;
constexpr float kC1 = 0.03127314f;
constexpr float kC2 = 0.28127313f;

int slotBack(int position, int frames)
{
    return (position - frames + kSlots) % kSlots;
}

} // namespace

void hybridFilterBankInit(HybridFilterBank** out, int hopSize, int numInputs, int numOutputs)
{
    assert(out);
    *out = nullptr;
    if (hopSize < 2 * kSplitBins || numInputs < 0 || numOutputs < 0)
        return;
    auto* bank = allocZeroed<HybridFilterBank>(1);
    if (!bank)
        return;
    bank->numInputs = numInputs;
    bank->numOutputs = numOutputs;
    bank->hopSize = hopSize;
    bank->history = allocSplits(numInputs * kSlots, size_t(hopSize + 1));
    if (!bank->history) {
        hybridFilterBankFree(bank);
        return;
    }
    *out = bank;
}

void hybridFilterBankForward(HybridFilterBank* bank, DSPSplitComplex* spectra)
{
    const int n = bank->hopSize;
    const size_t bins = size_t(n + 1);
    bank->historyPos = (bank->historyPos + 1) % kSlots;
    const int now = bank->historyPos;
    for (int c = 0; c < bank->numInputs; ++c) {
        DSPSplitComplex* slots = bank->history + size_t(c) * kSlots;
        std::memcpy(slots[now].realp, spectra[c].realp, bins * sizeof(float));
        std::memcpy(slots[now].imagp, spectra[c].imagp, bins * sizeof(float));
        const DSPSplitComplex& delayed = slots[slotBack(now, kDelay)];
        float* re = spectra[c].realp;
        float* im = spectra[c].imagp;
        // Rebuilt from the bins of three frames back: bins 5..N move up to 9..N + 4.
        std::memcpy(re + 9, delayed.realp + 5, size_t(n - 4) * sizeof(float));
        std::memcpy(im + 9, delayed.imagp + 5, size_t(n - 4) * sizeof(float));
        re[0] = delayed.realp[0];
        im[0] = delayed.imagp[0];
        for (int k = 0; k < kSplitBins; ++k) {
            const int bin = k + 1;
            const float yr = kC1 * (slots[now].realp[bin] - slots[slotBack(now, 6)].realp[bin])
                + kC2 * (slots[slotBack(now, 2)].realp[bin] - slots[slotBack(now, 4)].realp[bin]);
            const float yi = kC1 * (slots[now].imagp[bin] - slots[slotBack(now, 6)].imagp[bin])
                + kC2 * (slots[slotBack(now, 2)].imagp[bin] - slots[slotBack(now, 4)].imagp[bin]);
            const float halfRe = 0.5f * delayed.realp[bin], halfIm = 0.5f * delayed.imagp[bin];
            // j·Y adds -Yi to the real part and Yr to the imaginary part; bins 1, 2 (k = 0) and
            // 5, 6 (k = 2) take -jY then +jY, the other two pairs the opposite.
            const float sign = (k % 2 == 0) ? 1.0f : -1.0f;
            re[2 * k + 1] = halfRe + sign * yi;
            im[2 * k + 1] = halfIm - sign * yr;
            re[2 * k + 2] = halfRe - sign * yi;
            im[2 * k + 2] = halfIm + sign * yr;
        }
    }
}

void hybridFilterBankFree(HybridFilterBank* bank)
{
    if (!bank)
        return;
    freeSplits(bank->history, bank->numInputs * kSlots);
    std::free(bank);
}
