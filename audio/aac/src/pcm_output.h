// 16-bit PCM output of the AAC decoder: rounding, saturation and channel interleaving.
#pragma once

#include <cstdint>

namespace aac {

// Interleaves `channels` time buffers of `samples` floats into 16-bit PCM: rounded to
// nearest (ties to even), saturated (NaN gives 32767). Returns out. Output format 1 is the only
// one in use; every other format converts the same way.
int16_t* kel_output_to_PCM(const float* const* time, int16_t* out, int channels, int outputFormat, int samples);

}  // namespace aac
