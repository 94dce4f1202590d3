// Tables of the low-complexity renderers, generated at build time by gen_lc_tables: the alias-free
// filter bank's two prototypes with their window normalisers, and the compact HRTF set.
#pragma once

constexpr int kProtoFilterTaps = 10240;
constexpr int kHrtfGridFrequencies = 24;
constexpr int kHrtfGridAzimuths = 90; // 4° steps from 0, positive to the left
constexpr int kHrtfGridElevations = 37; // 5° steps from -90

// Symmetric prototype: tap k equals tap 10240 - k, peak 1.0 at tap 5120.
extern const float protoFilter1024[kProtoFilterTaps];
// Low-delay prototype: tap k equals tap 5119 - k up to tap 5119, zero after.
extern const float protoFilter1024LD[kProtoFilterTaps];
// Factors on sqrt(0.5 / (2 N)) that give the bank unity gain: [0] symmetric, [1] low delay.
extern const float PROTO_FILTER_NORMALISER[2];
// Left-ear amplitude by frequency, azimuth and elevation index.
extern const float HRTF_AMPLITUDE[kHrtfGridFrequencies * kHrtfGridAzimuths * kHrtfGridElevations];
// Interaural time difference in ms by azimuth and elevation index; negative on the left.
extern const float HRTF_ITD_MILLISECONDS[kHrtfGridAzimuths * kHrtfGridElevations];
