// The ring of frames of the low-complexity synthesis: delay, hybrid filter bank, ear spectra with
// the crossfade between microphone pairs, and the per-band statistics.
#include <dsp/synthesis_frames.h>

#include <dsp/kernel_alloc.h>

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

namespace {

// Length of the analysis window in samples; windowFrames is 4096 / frameSize, for example 4 frames
// of 1024.
constexpr int kWindowSamples = 4096;
// lookAhead is this rounded up to whole frames, and delayLength is the surplus. Frame 1024 gives 1
// frame and 128 samples; frame 2048 gives 1 frame and 1152.
constexpr int kLookAheadSamples = 896;

// Zeroes all five per-band accumulators of a slot, bands entries each.
void clearStatistics(SynthesisFrame& f, int bands)
{
    const size_t bytes = size_t(bands) * sizeof(float);
    std::memset(f.energies[0], 0, bytes);
    std::memset(f.energies[1], 0, bytes);
    std::memset(f.crossRe, 0, bytes);
    std::memset(f.crossIm, 0, bytes);
    std::memset(f.totalEnergy, 0, bytes);
}

// Bin m of an ear's spectrum during a sweep: bins below the sweep take the next microphone, the
// sweep's bin a blend, the bins above the current microphone.
void earSpectrum(const SynthesisFramesBuffer* b, const DSPSplitComplex& current, const DSPSplitComplex& next,
    DSPSplitComplex& out)
{
    // sweepBin 0 means no switch is under way, so the current microphone's spectrum is copied
    // unchanged.
    if (b->sweepBin == 0) {
        std::memcpy(out.realp, current.realp, kSynthesisBins * sizeof(float));
        std::memcpy(out.imagp, current.imagp, kSynthesisBins * sizeof(float));
        return;
    }
    // sweepBin is one past the blended bin. For example, sweepBin 3 with fraction 0.5 gives bins 0
    // and 1 from next, bin 2 as half of each, and bin 3 upward from current.
    const int blended = b->sweepBin - 1;
    for (int m = 0; m < kSynthesisBins; ++m) {
        if (m < blended) {
            out.realp[m] = next.realp[m];
            out.imagp[m] = next.imagp[m];
        } else if (m == blended) {
            const float f = b->sweepFraction;
            out.realp[m] = current.realp[m] * (1.0f - f) + next.realp[m] * f;
            out.imagp[m] = current.imagp[m] * (1.0f - f) + next.imagp[m] * f;
        } else {
            out.realp[m] = current.realp[m];
            out.imagp[m] = current.imagp[m];
        }
    }
}

// Called once per block. With sweepStep 0.25 each bin takes four blocks to fade before the sweep
// moves up; once sweepBin is kSynthesisBins - 1 and its fade completes, next becomes current and
// sweeping stops.
void advanceSweep(SynthesisFramesBuffer* b)
{
    if (b->sweepBin == 0)
        return;
    b->sweepFraction += b->sweepStep;
    if (b->sweepFraction < 1.0f)
        return;
    b->sweepFraction = 0.0f;
    if (b->sweepBin < kSynthesisBins - 1) {
        ++b->sweepBin;
        return;
    }
    b->currentLeft = b->nextLeft;
    b->currentRight = b->nextRight;
    b->sweepBin = 0;
}

// Sums energy over the inclusive bin range; an empty band (first > last) gives 0.
float bandEnergy(const DSPSplitComplex& z, int first, int last)
{
    float e = 0;
    for (int m = first; m <= last; ++m)
        e += z.realp[m] * z.realp[m] + z.imagp[m] * z.imagp[m];
    return e;
}

// Adds one block's per-band data to slot: the energy of each ear, the cross term L·conj(R) split
// into crossRe and crossIm, and the summed energy of every channel spectrum.
void addStatistics(const SynthesisFramesBuffer* b, const CommonSynthesisData* c,
    const SynthesisBlockSpectra& ears, SynthesisFrame& slot)
{
    for (int i = 0; i < c->numBands; ++i) {
        const int first = c->bandFirstBin[i], last = c->bandLastBin[i];
        float cr = 0, ci = 0, total = 0;
        for (int m = first; m <= last; ++m) {
            const float lr = ears.left.realp[m], li = ears.left.imagp[m];
            const float rr = ears.right.realp[m], ri = ears.right.imagp[m];
            cr += lr * rr + li * ri;
            ci += li * rr - lr * ri;
        }
        for (int ch = 0; ch < b->numChannels; ++ch)
            total += bandEnergy(b->channelSpectra[ch], first, last);
        slot.energies[0][i] += bandEnergy(ears.left, first, last);
        slot.energies[1][i] += bandEnergy(ears.right, first, last);
        slot.crossRe[i] += cr;
        slot.crossIm[i] += ci;
        slot.totalEnergy[i] += total;
    }
}

} // namespace

// Zeroes the slot first, so that after a false return every field is either allocated or zero and
// freeSynthesisFrameData can release the slot. Each of the metadataPerFrame records has numBands
// entries.
bool initSynthesisFrameData(SynthesisFrame* slot, int numBands, int blocksPerFrame, int metadataPerFrame)
{
    std::memset(slot, 0, sizeof(*slot));
    slot->blockSpectra = allocZeroed<SynthesisBlockSpectra>(size_t(blocksPerFrame));
    slot->metadata = allocZeroed<SpatialMetaData*>(size_t(metadataPerFrame));
    for (float*& v : slot->energies)
        v = allocZeroed<float>(size_t(numBands));
    slot->crossRe = allocZeroed<float>(size_t(numBands));
    slot->crossIm = allocZeroed<float>(size_t(numBands));
    slot->totalEnergy = allocZeroed<float>(size_t(numBands));
    if (!slot->blockSpectra || !slot->metadata || !slot->energies[0] || !slot->energies[1] || !slot->crossRe
        || !slot->crossIm || !slot->totalEnergy)
        return false;
    for (int k = 0; k < blocksPerFrame; ++k)
        if (!allocSplit(slot->blockSpectra[k].left, kSynthesisBins)
            || !allocSplit(slot->blockSpectra[k].right, kSynthesisBins))
            return false;
    for (int m = 0; m < metadataPerFrame; ++m) {
        initSpatialMetaData(&slot->metadata[m], numBands);
        if (!slot->metadata[m])
            return false;
        // Until the first frame: straight ahead, all direct sound.
        for (int i = 0; i < numBands; ++i) {
            slot->metadata[m]->azimuth[i] = 0.0f;
            slot->metadata[m]->elevation[i] = 0.0f;
            slot->metadata[m]->ratio[i] = 1.0f;
        }
    }
    return true;
}

// Takes metadataPerFrame before blocksPerFrame, the reverse of initSynthesisFrameData; both counts
// must match the ones used there. The slot is zeroed at the end.
void freeSynthesisFrameData(SynthesisFrame* slot, int metadataPerFrame, int blocksPerFrame)
{
    if (!slot)
        return;
    if (slot->blockSpectra)
        for (int k = 0; k < blocksPerFrame; ++k) {
            freeSplit(slot->blockSpectra[k].left);
            freeSplit(slot->blockSpectra[k].right);
        }
    std::free(slot->blockSpectra);
    if (slot->metadata)
        for (int m = 0; m < metadataPerFrame; ++m)
            freeSpatialMetaData(slot->metadata[m]);
    std::free(slot->metadata);
    std::free(slot->energies[0]);
    std::free(slot->energies[1]);
    std::free(slot->crossRe);
    std::free(slot->crossIm);
    std::free(slot->totalEnergy);
    std::memset(slot, 0, sizeof(*slot));
}

// *out stays null for fewer than two channels, since the ears start on channels 0 and 1, or for a
// frame outside 256..2048. For frame 1024 this gives windowFrames 4, lookAhead 1, numFrames 5,
// metadataPos 1, outputOffset 1, outputPos 2 and delayLength 128.
void initSynthesisFramesBuffer(
    SynthesisFramesBuffer** out, const CommonSynthesisData* c, int metadataPerFrame)
{
    assert(out);
    *out = nullptr;
    if (!c || c->numChannels < 2 || metadataPerFrame < 1 || c->frameSize < 256 || c->frameSize > 2048)
        return;
    auto* b = allocZeroed<SynthesisFramesBuffer>(1);
    if (!b)
        return;
    const int frame = c->frameSize;
    const int lookAhead = (kLookAheadSamples + frame - 1) / frame; // E
    b->blocksPerFrame = c->blocksPerFrame;
    b->metadataPerFrame = metadataPerFrame;
    b->windowFrames = kWindowSamples / frame;
    b->numFrames = b->windowFrames + lookAhead;
    b->metadataPos = lookAhead;
    b->outputOffset = b->windowFrames / 2 - 1;
    b->outputPos = (b->metadataPos + b->outputOffset) % b->numFrames;
    b->delayLength = lookAhead * frame - kLookAheadSamples;
    b->numChannels = c->numChannels;
    b->currentLeft = 0;
    b->currentRight = 1;
    b->sweepStep = 0.25f;
    b->frames = allocZeroed<SynthesisFrame>(size_t(b->numFrames));
    b->delayLines = allocChannels(b->numChannels, size_t(b->delayLength));
    b->blockInputs = allocChannels(b->numChannels, kSynthesisBlockSize);
    b->channelSpectra = allocSplits(b->numChannels, kSynthesisBins);
    // One filter bank covers all channels, one block of kSynthesisBlockSize samples each.
    aliasFreeSTFTinit(&b->filterBank, kSynthesisBlockSize, b->numChannels, 0, 0, 1);
    bool ok = b->frames && b->delayLines && b->blockInputs && b->channelSpectra && b->filterBank;
    for (int f = 0; ok && f < b->numFrames; ++f) {
        ok = initSynthesisFrameData(&b->frames[f], c->numBands, b->blocksPerFrame, metadataPerFrame);
        // Links the slots into a ring. The loop stops at the first failure, and the remaining
        // zeroed slots are still released.
        b->frames[f].next = &b->frames[(f + 1) % b->numFrames];
    }
    if (!ok) {
        freeSynthesisFramesBuffer(b);
        return;
    }
    *out = b;
}

// inputs must hold frameSize samples per channel and are cleaned in place, with non-finite samples
// set to 0. Metadata goes to the slot at metadataPos and the ear spectra to the slot at writePos;
// then every position steps on by one frame.
void inputOneSynthesisFrame(SynthesisFramesBuffer* b, const CommonSynthesisData* c, float* const* inputs,
    const SpatialMetaData* metadata, const int32_t* earSelection)
{
    const int frame = c->frameSize, channels = b->numChannels;
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < frame; ++n)
            if (!std::isfinite(inputs[ch][n]))
                inputs[ch][n] = 0.0f;

    // Only the first metadata record of the slot is written. Only NaN is replaced, so an infinite
    // angle or ratio is copied through.
    SpatialMetaData* md = b->frames[b->metadataPos].metadata[0];
    const int bands = c->numBands < md->entries ? c->numBands : md->entries;
    for (int i = 0; i < bands && i < metadata->entries; ++i) {
        const float az = metadata->azimuth[i], el = metadata->elevation[i], r = metadata->ratio[i];
        md->azimuth[i] = std::isnan(az) ? 0.0f : az;
        md->elevation[i] = std::isnan(el) ? 0.0f : el;
        md->ratio[i] = std::isnan(r) ? 0.0f : r;
    }
    SynthesisFrame& slot = b->frames[b->writePos];
    // The next slot is cleared because the blocks of this frame's second half add their statistics
    // into it.
    clearStatistics(*slot.next, c->numBands);

    const int left = earSelection[0], right = earSelection[1];
    const bool valid = left >= 0 && left < channels && right >= 0 && right < channels;
    // A new selection starts a sweep only when none is running and both indices are valid
    // channels. A selection that arrives mid-sweep is dropped, so a later frame has to repeat it.
    if (b->sweepBin == 0 && valid && (left != b->currentLeft || right != b->currentRight)) {
        b->sweepBin = 1;
        b->sweepFraction = 0.0f;
        b->nextLeft = left;
        b->nextRight = right;
    }

    const int d = b->delayLength;
    for (int k = 0; k < b->blocksPerFrame; ++k) {
        const int start = b->delayPos;
        for (int ch = 0; ch < channels; ++ch) {
            const float* in = inputs[ch] + size_t(k) * kSynthesisBlockSize;
            float* line = b->delayLines[ch];
            float* block = b->blockInputs[ch];
            int pos = start;
            // Each sample is read before it is overwritten, so the block is the input from
            // delayLength samples earlier (128 for frame 1024).
            for (int n = 0; n < kSynthesisBlockSize; ++n) {
                block[n] = line[pos];
                line[pos] = in[n];
                pos = pos + 1 == d ? 0 : pos + 1;
            }
        }
        // delayLength is 128 or 1152 for the accepted frame sizes, never 0, so the modulo is
        // defined.
        b->delayPos = int((start + kSynthesisBlockSize) % d);
        aliasFreeSTFTforward(b->filterBank, b->blockInputs, b->channelSpectra);

        SynthesisBlockSpectra& ears = slot.blockSpectra[k];
        // Without a sweep, the next microphone is the current one.
        const int nextLeft = b->sweepBin ? b->nextLeft : b->currentLeft;
        const int nextRight = b->sweepBin ? b->nextRight : b->currentRight;
        earSpectrum(b, b->channelSpectra[b->currentLeft], b->channelSpectra[nextLeft], ears.left);
        earSpectrum(b, b->channelSpectra[b->currentRight], b->channelSpectra[nextRight], ears.right);
        // Advanced only after both ears, so left and right use the same sweep position within a
        // block.
        advanceSweep(b);
        // Blocks in the first half of the frame count towards this slot, the rest towards the next
        // one.
        addStatistics(b, c, ears, k < b->blocksPerFrame / 2 ? slot : *slot.next);
    }

    b->writePos = (b->writePos + 1) % b->numFrames;
    b->metadataPos = (b->metadataPos + 1) % b->numFrames;
    // writePos starts at 0 and metadataPos at lookAhead, so they keep that distance; outputPos
    // stays outputOffset frames after metadataPos.
    b->windowStart = b->metadataPos;
    b->outputPos = (b->metadataPos + b->outputOffset) % b->numFrames;
}

const SynthesisBlockSpectra* getCurrentOutputAudioFrame(const SynthesisFramesBuffer* b)
{
    // Returns the blocksPerFrame ear spectra of the slot outputOffset frames after the metadata
    // slot. Their contents change when inputOneSynthesisFrame writes that slot again.
    return b->frames[b->outputPos].blockSpectra;
}

void freeSynthesisFramesBuffer(SynthesisFramesBuffer* b)
{
    if (!b)
        return;
    if (b->frames)
        for (int f = 0; f < b->numFrames; ++f)
            freeSynthesisFrameData(&b->frames[f], b->metadataPerFrame, b->blocksPerFrame);
    std::free(b->frames);
    freeChannels(b->delayLines, b->numChannels);
    freeChannels(b->blockInputs, b->numChannels);
    freeSplits(b->channelSpectra, b->numChannels);
    aliasFreeSTFTfree(b->filterBank);
    std::free(b);
}
