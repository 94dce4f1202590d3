// Output mixer of the low-complexity synthesis: the matrices glide block by block to their target
// while they mix the two ear microphones' hybrid spectra; the alias-free STFT synthesises the ears.
#include <dsp/mixing.h>

#include <dsp/kernel_alloc.h>

#include <cassert>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

namespace {

bool allocMatrices(MixingMatrices& m, int bands)
{
    bool ok = true;
    for (auto& row : m.rows)
        for (float*& v : row)
            ok = (v = allocZeroed<float>(size_t(bands))) != nullptr && ok;
    return ok;
}

void freeMatrices(MixingMatrices& m)
{
    for (auto& row : m.rows)
        for (float* v : row)
            std::free(v);
}

// out += (re + j·im)·x over the bins of a band.
void multiplyAdd(DSPSplitComplex& out, const DSPSplitComplex& x, float re, float im, int first, int last)
{
    // first and last are both inclusive bin indices.
    for (int m = first; m <= last; ++m) {
        out.realp[m] += re * x.realp[m] - im * x.imagp[m];
        out.imagp[m] += re * x.imagp[m] + im * x.realp[m];
    }
}

} // namespace

void initOutputMixer(OutputMixer** out, const CommonSynthesisData* common)
{
    assert(out);
    *out = nullptr;
    // *out stays null on a missing common or on any failed allocation, including the filter bank.
    if (!common)
        return;
    auto* mixer = allocZeroed<OutputMixer>(1);
    if (!mixer)
        return;
    mixer->numBands = common->numBands;
    aliasFreeSTFTinit(&mixer->filterBank, kSynthesisBlockSize, 0, 2, 0, 1);
    const bool ok = allocMatrices(mixer->current, common->numBands)
        && allocMatrices(mixer->steps, common->numBands) && allocSplit(mixer->outSpectra[0], kSynthesisBins)
        && allocSplit(mixer->outSpectra[1], kSynthesisBins);
    if (!ok || !mixer->filterBank) {
        freeOutputMixer(mixer);
        return;
    }
    *out = mixer;
}

// Each entry moves by 1/blocksPerFrame of its remaining distance per block, and the step is added
// before use. With 4 blocks from 0 to 1, the blocks use 0.25, 0.5, 0.75 and 1.
void mixOutput(OutputMixer* mixer, const CommonSynthesisData* c, const MixingMatrices* target,
    const SynthesisBlockSpectra* blocks, float* const* outputs)
{
    const int bands = c->numBands < mixer->numBands ? c->numBands : mixer->numBands;
    const float perBlock = 1.0f / float(c->blocksPerFrame);
    for (int k = 0; k < 2; ++k)
        for (int e = 0; e < 4; ++e)
            for (int i = 0; i < bands; ++i)
                mixer->steps.rows[k][e][i]
                    = (target->rows[k][e][i] - mixer->current.rows[k][e][i]) * perBlock;

    for (int b = 0; b < c->blocksPerFrame; ++b) {
        // multiplyAdd accumulates, so both ear spectra are cleared at the start of every block.
        for (DSPSplitComplex& z : mixer->outSpectra) {
            std::memset(z.realp, 0, kSynthesisBins * sizeof(float));
            std::memset(z.imagp, 0, kSynthesisBins * sizeof(float));
        }
        const SynthesisBlockSpectra& in = blocks[b];
        for (int i = 0; i < bands; ++i) {
            const int first = c->bandFirstBin[i], last = c->bandLastBin[i];
            for (int k = 0; k < 2; ++k) {
                float* const* cur = mixer->current.rows[k];
                float* const* step = mixer->steps.rows[k];
                cur[0][i] += step[0][i];
                cur[1][i] += step[1][i];
                // Entries 0 and 1 weight the left microphone's spectrum and entries 2 and 3 the
                // right one's, both added into ear k.
                multiplyAdd(mixer->outSpectra[k], in.left, cur[0][i], cur[1][i], first, last);
                cur[2][i] += step[2][i];
                cur[3][i] += step[3][i];
                multiplyAdd(mixer->outSpectra[k], in.right, cur[2][i], cur[3][i], first, last);
            }
        }
        // Each output must hold blocksPerFrame · kSynthesisBlockSize samples; block b writes at
        // offset b · kSynthesisBlockSize.
        float* blockOut[2]
            = { outputs[0] + size_t(b) * kSynthesisBlockSize, outputs[1] + size_t(b) * kSynthesisBlockSize };
        aliasFreeSTFTinverse(mixer->filterBank, mixer->outSpectra, blockOut);
    }
    // Exactly the target from here on, whatever the rounding of the steps.
    for (int k = 0; k < 2; ++k)
        for (int e = 0; e < 4; ++e)
            std::memcpy(mixer->current.rows[k][e], target->rows[k][e], size_t(bands) * sizeof(float));
}

void freeOutputMixer(OutputMixer* mixer)
{
    // Accepts null and frees a partly built mixer from initOutputMixer.
    if (!mixer)
        return;
    aliasFreeSTFTfree(mixer->filterBank);
    freeMatrices(mixer->current);
    freeMatrices(mixer->steps);
    freeSplit(mixer->outSpectra[0]);
    freeSplit(mixer->outSpectra[1]);
    std::free(mixer);
}
