// Decorrelation: each ambient channel is convolved with its own long filter (overlap-add with a
// tail) and added into one output channel chosen by a target map; a changed target cross-fades.
#pragma once

#include <dsp/fft.h>

#include <cstdint>

struct DecorrData {
    int32_t* targetMap; // per decorrelator: output channel that receives it
    int32_t* previousTargetMap; // per decorrelator: output before its last change of target
    uint8_t* changeFlags; // set: the next call cross-fades from previous to new target
    float* fadeIn; // hop values, sin² rising from 0
    float* fadeOut; // 1 - fadeIn
    DSPSplitComplex* filters; // per decorrelator: plain DFT of the filter, F/2 + 1 bins
    FFTData* fft;
    float** tails; // per decorrelator: F - hop samples; the first hop holds the part of the last
                   // partition sum that reaches into the next hop
    DSPSplitComplex work;
    DSPSplitComplex product;
    float* frame; // F samples; only the first hop is ever written
    float* time; // F samples
    int decorrelators;
    int hop;
    int fftSize;

    // The filters run as a uniformly partitioned convolution on transforms of 2·hop points:
    // F / hop partitions of hop taps each, prepared from `filters` at the first call.
    int partitionCount;
    int prepared;
    int activePartitions; // partitions up to the last nonzero tap of any filter
    int historyHead; // slot of the newest input spectrum
    FFTData* partitionFft;
    DSPSplitComplex* partitions; // decorrelator i, partition p at i·partitionCount + p
    DSPSplitComplex* history; // the last partitionCount input spectra, same layout
    DSPSplitComplex accumulator;
};

// Creates the record for `decorrelators` filters with an FFT of fftSize points (a power of two, at
// least 2·hop). virtualLoudspeakers set chooses the target maps of the 36 virtual loudspeakers
// (8 and 12 decorrelators have their own), clear maps decorrelator i to output i. Filters start at
// zero. Null through out on bad sizes or exhaustion. Filters of up to F - hop + 1 taps fit.
void initDecorrData(DecorrData** out, int hop, int fftSize, int decorrelators, int virtualLoudspeakers);
// Adds the decorrelated hop of inputs[i] to outputs[targetMap[i]] (and, while its change flag is
// set, fades it out of outputs[previousTargetMap[i]]). The caller guarantees every target index
// addresses one of its outputs. The filters are read at the first call: load them before it.
// Audio thread; allocates nothing.
void decorrelateAndAdd(DecorrData* data, float** outputs, float** inputs);
void freeDecorrData(DecorrData* data);
// Impulse response of decorrelator i as decorrelateAndAdd applies it (F taps; taps below a
// millionth of its peak are the rounding of the stored spectrum and read 0) into taps; returns the
// index of its last nonzero tap, -1 for none. Uses the record's work space: not while it processes.
int decorrelatorResponse(DecorrData* data, int i, float* taps);
