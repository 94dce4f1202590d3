// The first-order SH-to-binaural filters, generated at build time from a SOFA HRTF set
// (tools/processor_tables/gen_sh_tables).
#pragma once

constexpr int kShBinauralBins = 513; // of a 1024-point transform
constexpr int kShBinauralChannels = 4; // W, Y, Z, X
constexpr int kShBinauralEars = 2; // left, right
constexpr int kShBinauralTableSize = kShBinauralEars * kShBinauralChannels * kShBinauralBins;

// Real and imaginary parts of the plain DFT of each filter's response: filter (ear, channel)
// starts at (kShBinauralChannels·ear + channel)·kShBinauralBins. Bins 0 and 512 are real.
extern const float SH_TO_BINAURAL_FILTER_REAL[kShBinauralTableSize];
extern const float SH_TO_BINAURAL_FILTER_IMAG[kShBinauralTableSize];
