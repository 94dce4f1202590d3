// The compact HRTF set's frequency grid, shared by the interpolator and its equalisation gains
// (which the reverb's build-time generator also uses).
#pragma once

#include <dsp/lc_tables.h>

extern const float kHrtfGridHz[kHrtfGridFrequencies];

// The first grid index whose frequency is at least f (1..23 for f inside the grid).
int hrtfUpperGridIndex(float f);
